#pragma once
// The telemetry report: JSON lines that scenario tests and benchmarks read.
//
// Each frame that somebody set a value writes one line {"frame": N, "t": game s, "real": s, ...};
// Event writes a line at once {"event": name, "frame": N, "t": ..., ...}. Nothing is written
// unless a file was opened (--telemetry FILE).
#include <string>

#include <nlohmann/json.hpp>

namespace rh::Telemetry {
bool Open(const std::string& path);
void Close();
// Frame lines at most this often per second of real time (0: every frame that has values).
void SetRate(double linesPerSecond);
bool enabled();
// A value for this frame's line (the last value set in the frame wins).
void Set(const std::string& key, nlohmann::ordered_json value);
void Event(const std::string& name, nlohmann::ordered_json fields = nlohmann::ordered_json::object());
// A line written at once, for records kept every physics step: {"kind": kind, "frame", "t", ...}.
void Record(const std::string& kind, nlohmann::ordered_json fields);
// Writes this frame's line (the frame loop calls it at the end of each frame).
void EndFrame();
}  // namespace rh::Telemetry
