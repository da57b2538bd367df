#pragma once
// The diagnostic log: information, warning and error lines to stderr and to a file in the data
// folder. Tests capture lines with LogCapture and compare them exactly.
#include <string>
#include <string_view>
#include <vector>

namespace rh {

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Info(std::string_view line);
void Warning(std::string_view line);
void Error(std::string_view line);
void Write(LogLevel level, std::string_view line);
// Adds "<folder>/roadhaul.log" as a second destination (called once the data folder is known).
void OpenFile(const std::string& folder);
// Less noise on stderr (tests and benchmarks): only warnings and errors.
void SetQuiet(bool quiet);
void Flush();
}  // namespace Log

struct LogLine {
  LogLevel level;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

// Records every line logged while it lives (on any thread).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<LogLine> Lines() const;
  std::vector<std::string> Texts() const;
  bool Contains(std::string_view text) const;
  int Count(std::string_view text) const;
  void Clear();
};

}  // namespace rh
