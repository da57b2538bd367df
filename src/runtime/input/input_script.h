#pragma once
// Scripted input: a JSON timeline that plays keys, touches, tilt, scroll and text through the
// same feed as the devices, on unscaled time since start (Time::RealSinceStart), applied when
// each frame begins. The timeline runs on while the time scale is 0 (a paused game).
//
//   {"events": [
//     {"t": 1.5, "hold": "W", "for": 2.0},      key down at 1.5 s, up at 3.5 s
//     {"t": 3,   "press": "Escape"},            down at 3 s, up in the next frame
//     {"t": 4,   "touch": [x, y], "for": 0.2},  finger at (x, y) pixels, bottom-left origin;
//                                               optional "to": [x, y] drags there over "for";
//                                               touches that overlap in time are several
//                                               fingers at once (pinch, two-finger drag)
//     {"t": 4.5, "tap": "StartButton"},         a finger on the centre of a named element, lifted
//                                               after "for" (default: the next frame): a retained
//                                               element by object name or an immediate-mode
//                                               button by its text (as drawn in the last GUI pass)
//     {"t": 5,   "tilt": [x, y, z]},            accelerometer reading from then on
//     {"t": 6,   "scroll": 1},                  wheel notches for one frame
//     {"t": 7,   "text": "abc"},                typed text (goes to the focused input field)
//     {"t": 8,   "button": "A", "for": 0.5},    gamepad button
//     {"t": 9,   "quit": true}                  ends the application
//   ]}
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/core/math.h"

namespace rh {

// Finds a named element on the screen for "tap" (pixels, bottom-left origin; nullopt when no
// such element is shown). The GUI installs it; without one, taps log a warning and do nothing.
using ElementLocator = std::function<std::optional<Vec2>(const std::string& name)>;
void SetElementLocator(ElementLocator locator);

// Loads and starts a script file. On a bad file logs a clear error and returns false.
bool StartInputScript(const std::string& path);
// Same from parsed JSON (`where` names it in errors).
bool StartInputScriptJson(const nlohmann::json& doc, const std::string& where);
void StopInputScript();
bool InputScriptRunning();
// A recording's frame times, one per frame from the first (nullptr when the script has none):
// the frame loops run exactly these steps, and the run ends after the last.
const std::vector<float>* InputScriptFrameTimes();
// The screen size the recording was made at, when it says.
std::optional<std::pair<int, int>> InputScriptScreen();
// Plays the events that are due at `now` seconds (the input system calls it each frame).
void AdvanceInputScript(double now);

}  // namespace rh
