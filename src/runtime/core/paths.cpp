/*
 * Holds the content and data folders in function-local statics, which are built on first use, and
 * joins relative names onto whichever folder is set at the time of the call.
 */
#include "runtime/core/paths.h"

#include <unistd.h>

#include <filesystem>

#include "runtime/core/files.h"

namespace rh::Paths {
namespace {
std::string& ContentDir() {
  static std::string d = "content";
  return d;
}
std::string& DataDir() {
  static std::string d = ".";
  return d;
}
}  // namespace
const std::string& Content() { return ContentDir(); }
void SetContent(std::string dir) { ContentDir() = std::move(dir); }
const std::string& Data() { return DataDir(); }
void SetData(std::string dir) { DataDir() = std::move(dir); }
std::string ContentFile(const std::string& relative) { return files::Join(Content(), relative); }
std::string DataFile(const std::string& relative) { return files::Join(Data(), relative); }

std::vector<std::string> ContentCandidates(const std::string& exeFolder) {
  // "/opt/game/bin" gives "/opt/game/bin/content" and "/opt/game/share/roadhaul"; an empty folder
  // means the working directory. The ".." is removed from the text alone, without following
  // symbolic links.
  const std::filesystem::path exe = exeFolder.empty() ? "." : exeFolder;
  return {(exe / "content").lexically_normal().string(),
          (exe / ".." / "share" / "roadhaul").lexically_normal().string()};
}

std::optional<std::string> FirstReadableFolder(const std::vector<std::string>& folders) {
  for (const std::string& f : folders) {
    // With an error_code, a folder that cannot be examined counts as unusable instead of throwing.
    std::error_code ec;
    // Listing needs both read and search permission on the folder.
    if (std::filesystem::is_directory(f, ec) && access(f.c_str(), R_OK | X_OK) == 0) return f;
  }
  return std::nullopt;
}
}  // namespace rh::Paths
