#pragma once
// Scripted input: a JSON timeline that plays keys, touches, tilt, scroll and text through the
// same feed as the devices, on unscaled time since start (Time::RealSinceStart), applied when
// each frame begins.
//
//   {"events": [
//     {"t": 1.5, "hold": "W", "for": 2.0},      key down at 1.5 s, up at 3.5 s
//     {"t": 3,   "press": "Escape"},            down at 3 s, up in the next frame
//     {"t": 4,   "touch": [x, y], "for": 0.2},  finger at (x, y) pixels, bottom-left origin;
//                                               optional "to": [x, y] drags there over "for"
//     {"t": 5,   "tilt": [x, y, z]},            accelerometer reading from then on
//     {"t": 6,   "scroll": 1},                  wheel notches for one frame
//     {"t": 7,   "text": "abc"},                typed text
//     {"t": 8,   "button": "A", "for": 0.5},    gamepad button
//     {"t": 9,   "quit": true}                  ends the application
//   ]}
#include <string>

#include <nlohmann/json.hpp>

namespace rh {

// Loads and starts a script file. On a bad file logs a clear error and returns false.
bool StartInputScript(const std::string& path);
// Same from parsed JSON (`where` names it in errors).
bool StartInputScriptJson(const nlohmann::json& doc, const std::string& where);
void StopInputScript();
bool InputScriptRunning();
// Plays the events that are due at `now` seconds (the input system calls it each frame).
void AdvanceInputScript(double now);

}  // namespace rh
