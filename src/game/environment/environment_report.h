#pragma once
// What checks from outside read of the environment, and the held camera of --camera.
//
// After each frame's render (in the GUI pass) the telemetry gets: env.timeInHours, env.seconds,
// env.daysPassed, env.transition (index, -1 none), env.progress (this frame's blend, null when
// none), env.state (the live lighting), env.fogEnabled, env.background (the main camera's
// background colour), env.sun and env.moon ({dir from the pivot, elevation in degrees, scale,
// glowAlpha}), env.cubemap ({count, size, nearClip, farClip, renders}), env.water ({a1, a2,
// mode}), env.flare ({distance, brightness} of the lamp nearest the main camera) and car.wheels
// ([{materialInd, frictionIntens, dmprate}] of the player's car).
#include <optional>

#include <nlohmann/json.hpp>

#include "runtime/core/math.h"

namespace rh::game {

struct CameraHold {
  Vec3 position{0};
  float yaw = 0, pitch = 0;  // degrees
};

// Adds the report (once) and sets or clears the camera hold.
void InstallEnvironmentReport(std::optional<CameraHold> hold);
// The environment part of this frame's report as one object (tests read it without a file).
nlohmann::ordered_json EnvironmentReport();

}  // namespace rh::game
