/*
 * Collects a run's input changes and frame times in one static Recording and writes them out as
 * JSON. Start hooks a callback into InputFeed that stamps each change with the time, Frame adds
 * the time steps, and Finish unhooks the callback before writing.
 */
#include "runtime/input/input_recorder.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/input/input.h"

namespace rh::input_recorder {

namespace {
struct Recording {
  bool active = false;
  std::string path;
  int width = 0, height = 0;
  std::vector<float> frames;
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
};
Recording& R() {
  static Recording r;
  return r;
}
}  // namespace

void Start(const std::string& path, int width, int height) {
  // Drops whatever an unfinished earlier recording had collected.
  R() = Recording{};
  R().active = true;
  R().path = path;
  R().width = width;
  R().height = height;
  InputFeed::SetRecorder([](nlohmann::ordered_json ev) {
    nlohmann::ordered_json e;
    e["t"] = Time::RealSinceStart();
    for (auto& [k, v] : ev.items()) e[k] = v;
    R().events.push_back(std::move(e));
  });
}

bool Active() { return R().active; }

void Frame(float dt) {
  if (R().active) R().frames.push_back(dt);
}

bool Finish() {
  Recording& r = R();
  if (!r.active) return true;
  InputFeed::SetRecorder({});
  nlohmann::ordered_json doc;
  doc["screen"] = {r.width, r.height};
  doc["frames"] = r.frames;
  doc["events"] = std::move(r.events);
  std::string path = r.path;
  // The state is reset before the write, so the recording is over even if writing fails; the path
  // was copied out for that reason.
  r = Recording{};
  if (!files::WriteAtomic(path, doc.dump() + "\n")) {
    Log::Error("Cannot write the input recording " + path);
    return false;
  }
  Log::Info("Input recorded to " + path);
  return true;
}

}  // namespace rh::input_recorder
