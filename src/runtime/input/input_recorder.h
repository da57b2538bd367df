#pragma once
// Records a run's input as an input script (see input_script.h) that also holds the screen size
// and each frame's time step, so that `--input` of the file replays the run frame by frame:
//   {"screen": [w, h], "frames": [dt0, dt1, ...], "events": [{"t": s, "key": "W", "down": true}, ...]}
// An event's "t" is the unscaled time at which the frame that applied it began.
#include <string>

namespace rh::input_recorder {

// Starts recording (every input change from the next frame on) for `path`.
void Start(const std::string& path, int width, int height);
bool Active();
// The time step of the frame about to run (the frame loops call it before each frame).
void Frame(float dt);
// Writes the file atomically and stops; false, with an error line, if it cannot be written.
bool Finish();

}  // namespace rh::input_recorder
