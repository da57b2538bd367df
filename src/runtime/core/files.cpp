/*
 * Reads whole files, replaces them through a temporary file, and parses JSON only after its
 * nesting has been measured. Failures come back as empty optionals or false rather than exceptions
 * from the file calls. A write first compares against the current content using the same reader,
 * then goes through write, flush and rename in that order, so the target path shows the old bytes
 * until the new ones are complete.
 */
#include "runtime/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "runtime/core/log.h"

namespace rh::files {

std::optional<std::string> ReadAll(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // One buffer of the file's size, read straight into: a town scene is megabytes. A read error
  // ends the text where it happened (a folder reads as empty).
  std::string text;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    text.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  bool failed = false;
  while (done < text.size()) {
    ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    failed = n < 0;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // If the file shrank after fstat, this cuts the unread tail: sized 100 but ended at 60, the text
  // keeps 60 bytes.
  text.resize(done);
  // Whatever is not a regular file, or grew since, is read on to its end.
  char more[16384];
  // A file reporting size 0 skips the first loop and is read entirely here. After a read error
  // this loop is skipped, so no bytes are appended past a gap.
  while (!failed) {
    ssize_t n = ::read(fd, more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(more, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

bool WriteAtomic(const std::string& path, std::string_view bytes) {
  // A file that already holds exactly these bytes stays as it is: no second write and flush
  // (the game saves its settings again unchanged).
  struct stat st;
  // Comparing sizes first avoids reading a file that cannot match.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<size_t>(st.st_size) == bytes.size())
    if (auto now = ReadAll(path); now && *now == bytes) return true;
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("Cannot write " + tmp + ": " + std::strerror(errno));
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop continues from done.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Log::Error("Cannot write " + tmp + ": " + std::strerror(errno));
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Close whatever fsync said, or the descriptor leaks.
  bool synced = ::fsync(fd) == 0;
  // Saved because close may overwrite errno before the message is built.
  int syncErrno = errno;
  bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    Log::Error("Cannot flush " + tmp + ": " + std::strerror(synced ? errno : syncErrno));
    ::unlink(tmp.c_str());
    return false;
  }
  // The temporary file sits beside the target, so rename stays in one folder and swaps the name in
  // a single step.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    Log::Error("Cannot replace " + path + ": " + std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  std::string dir = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent, hence ".". Failing to open the folder does not fail the
  // write, since the new content is already in place.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool Remove(const std::string& path) {
  std::error_code ec;
  return std::filesystem::remove(path, ec);
}

bool Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// A folder that already exists counts as success, because only the error code decides.
bool MakeDirectories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return !ec;
}

void LogTooDeep(const std::string& path) {
  Log::Error(path + ": arrays and objects nest deeper than " + std::to_string(kMaxJsonDepth) +
             " levels; the file is not used");
}

std::optional<nlohmann::json> ReadJson(const std::string& path, JsonFileError* why) {
  *why = JsonFileError::None;
  auto text = ReadAll(path);
  if (!text) {
    *why = JsonFileError::Unreadable;
    return std::nullopt;
  }
  // Checked before parsing, so text nested too deeply never reaches the parser.
  if (!JsonDepthWithin(*text)) {
    *why = JsonFileError::TooDeep;
    LogTooDeep(path);
    return std::nullopt;
  }
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded()) {
    *why = JsonFileError::Invalid;
    return std::nullopt;
  }
  return doc;
}

// Counts open brackets outside strings without validating the text; mismatched pairs are left to
// the parser. With limit 2, "[[1]]" passes, while the third bracket of "[[[" makes depth 3 and
// returns false.
bool JsonDepthWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

// Both "a" and "a/" joined with "b" give "a/b".
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace rh::files
