/*
 * Sends a line first to an in-memory capture, when one exists, and then to one shared spdlog
 * logger that prints to stderr and, once a log file is open, to that file too. The capture buffer
 * is a global behind a mutex, so threads can log while a test reads it; it exists from the capture
 * object's constructor to its destructor.
 */
#include "runtime/core/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

namespace rh {
namespace {

std::mutex gCaptureMutex;
std::vector<LogLine>* gCapture = nullptr;

spdlog::logger& Logger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    auto l = std::make_shared<spdlog::logger>("roadhaul", sink);
    l->set_pattern("[%l] %v");
    l->set_level(spdlog::level::info);
    l->flush_on(spdlog::level::warn);
    return l;
  }();
  return *logger;
}

}  // namespace

namespace Log {

void Write(LogLevel level, std::string_view line) {
  {
    // Captured before any level filtering, so a quiet stderr does not hide lines from a capture.
    std::lock_guard lock(gCaptureMutex);
    if (gCapture) gCapture->push_back({level, std::string(line)});
  }
  switch (level) {
    // The line is passed as an argument, not as the format string, so braces in it print as they
    // are.
    case LogLevel::Info: Logger().info("{}", line); break;
    case LogLevel::Warning: Logger().warn("{}", line); break;
    case LogLevel::Error: Logger().error("{}", line); break;
  }
}

void Info(std::string_view line) { Write(LogLevel::Info, line); }
void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Error(std::string_view line) { Write(LogLevel::Error, line); }

void OpenFile(const std::string& folder) {
  // Set only after success, so a failed attempt can be repeated.
  static bool opened = false;
  if (opened) return;
  try {
    // The true truncates an existing file, so earlier contents are dropped.
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(folder + "/roadhaul.log", true);
    sink->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    sink->set_level(spdlog::level::info);
    Logger().sinks().push_back(sink);
    opened = true;
  } catch (const std::exception& e) {
    Logger().warn("Cannot open the log file in {}: {}", folder, e.what());
  }
}

// Relies on the stderr sink being first, which holds because OpenFile appends its sink.
void SetQuiet(bool quiet) {
  // Only the stderr sink goes quiet; the file keeps everything.
  Logger().sinks().front()->set_level(quiet ? spdlog::level::warn : spdlog::level::info);
}

void Flush() { Logger().flush(); }

}  // namespace Log

LogCapture::LogCapture() {
  std::lock_guard lock(gCaptureMutex);
  gCapture = new std::vector<LogLine>();
}

LogCapture::~LogCapture() {
  std::lock_guard lock(gCaptureMutex);
  delete gCapture;
  gCapture = nullptr;
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(gCaptureMutex);
  return gCapture ? *gCapture : std::vector<LogLine>{};
}

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  for (auto& l : Lines()) out.push_back(l.text);
  return out;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

// Counts lines equal to the whole text; a partial match does not count.
int LogCapture::Count(std::string_view text) const {
  auto lines = Lines();
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; }));
}

void LogCapture::Clear() {
  std::lock_guard lock(gCaptureMutex);
  if (gCapture) gCapture->clear();
}

}  // namespace rh
