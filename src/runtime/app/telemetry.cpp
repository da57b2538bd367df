/*
 * Collects named values during a frame and writes them as one JSON line at its end, while events
 * and records go out at once. All calls share one state, whose open file is the switch: without it
 * nothing is gathered or written. Open resets that state through Close, so SetRate has to come
 * after Open to take effect.
 */
#include "runtime/app/telemetry.h"

#include <cstdio>

#include "runtime/core/log.h"
#include "runtime/core/time.h"

namespace rh::Telemetry {
namespace {
struct State {
  std::FILE* file = nullptr;
  nlohmann::ordered_json frame = nlohmann::ordered_json::object();
  double interval = 0, lastLine = -1e9;
} s;

void WriteLine(const nlohmann::ordered_json& j) {
  // With replace, invalid UTF-8 becomes a substitute character; the default handler would throw.
  std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), s.file);
}

nlohmann::ordered_json Header() {
  nlohmann::ordered_json j;
  j["frame"] = Time::FrameCount();
  j["t"] = Time::Now();
  j["real"] = Time::RealSinceStart();
  return j;
}
}  // namespace

bool Open(const std::string& path) {
  Close();
  s.file = std::fopen(path.c_str(), "w");
  if (!s.file) {
    Log::Error("Cannot write telemetry to " + path);
    return false;
  }
  return true;
}

void Close() {
  if (s.file) std::fclose(s.file);
  s = State{};
}

void SetRate(double linesPerSecond) { s.interval = linesPerSecond > 0 ? 1.0 / linesPerSecond : 0; }

bool enabled() { return s.file != nullptr; }

void Set(const std::string& key, nlohmann::ordered_json value) {
  if (s.file) s.frame[key] = std::move(value);
}

namespace {
void WriteTagged(const char* tagKey, const std::string& tag, const nlohmann::ordered_json& fields) {
  nlohmann::ordered_json j;
  j[tagKey] = tag;
  // Named because items() keeps a reference to its object, which a temporary would leave dangling
  // in the loop.
  const nlohmann::ordered_json header = Header();
  for (auto& [k, v] : header.items()) j[k] = v;
  for (auto& [k, v] : fields.items()) j[k] = v;
  WriteLine(j);
}
}  // namespace

void Record(const std::string& kind, nlohmann::ordered_json fields) {
  if (s.file) WriteTagged("kind", kind, fields);
}

void Event(const std::string& name, nlohmann::ordered_json fields) {
  if (!s.file) return;
  WriteTagged("event", name, fields);
  std::fflush(s.file);
}

void EndFrame() {
  if (!s.file || s.frame.empty()) return;
  double now = Time::RealSinceStart();
  // At 10 lines a second with the last line at 5.00, values at 5.05 are dropped, not kept for
  // later, and 5.10 writes; the 1e-9 absorbs rounding.
  if (s.interval > 0 && now - s.lastLine < s.interval - 1e-9) {
    s.frame = nlohmann::ordered_json::object();
    return;
  }
  s.lastLine = now;
  nlohmann::ordered_json j = Header();
  for (auto& [k, v] : s.frame.items()) j[k] = v;
  s.frame = nlohmann::ordered_json::object();
  WriteLine(j);
}
}  // namespace rh::Telemetry
