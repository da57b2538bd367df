/*
 * Connects the environment classes to the engine: it registers the component types with the names
 * their scene fields go by, then hands the command-line settings to the classes that use them.
 * InstallEnvironment has to run before a GameTime starts, because GameTime::Start reads the
 * overrides stored here. Registration is a function of its own, so it can run without the scene
 * listener, the overrides or the report system.
 */
#include "game/environment/environment_module.h"

#include "game/environment/environment_report.h"
#include "game/environment/game_time.h"
#include "game/environment/lights_skr.h"
#include "game/environment/render_cubemap_reflection.h"
#include "game/environment/size_controller.h"
#include "game/environment/sky_camera_controller.h"
#include "game/environment/sky_glow_controller.h"
#include "game/environment/terr.h"
#include "game/environment/time_destroy.h"
#include "game/environment/times.h"
#include "game/environment/waterqual.h"
#include "runtime/core/engine.h"
#include "runtime/core/registry.h"
#include "runtime/core/scene.h"
#include "game/state/options.h"

namespace rh::game {

// Each Field string is the name a value goes by in scene data, and the pointer is where it lands.
// Renaming a member needs no scene change, while changing a string cuts the field off from scenes
// that use the old name.
void RegisterEnvironmentComponents() {
  ComponentRegistry::Register<GameTime>("GameTime")
      .Field("playerCamera", &GameTime::playerCamera)
      .Field("attachedTo", &GameTime::attachedTo)
      .Field("sun", &GameTime::sun)
      .Field("moon", &GameTime::moon)
      .Field("timeOfDayTransitions", &GameTime::timeOfDayTransitions)
      .Field("InitialStateIndex", &GameTime::InitialStateIndex)
      .Field("dayCycleInMinutes", &GameTime::dayCycleInMinutes)
      .Field("timeInHours", &GameTime::timeInHours)
      .Field("daysPassed", &GameTime::daysPassed);
  ComponentRegistry::Register<Times>("Times")
      .Field("H", &Times::H)
      .Field("S", &Times::S)
      .Field("Speed", &Times::Speed)
      .Field("skymat", &Times::skymat)
      .Field("sun", &Times::sun);
  ComponentRegistry::Register<SizeController>("SizeController")
      .Field("minSize", &SizeController::minSize)
      .Field("maxSize", &SizeController::maxSize);
  ComponentRegistry::Register<SkyGlowController>("SkyGlowController")
      .Field("degreeAboveHorizon", &SkyGlowController::degreeAboveHorizon);
  ComponentRegistry::Register<SkyCameraController>("SkyCameraController");
  ComponentRegistry::Register<Terr>("Terr");
  ComponentRegistry::Register<waterqual>("waterqual").Field("a1", &waterqual::a1).Field("a2", &waterqual::a2);
  ComponentRegistry::Register<RenderCubemapReflection>("RenderCubemapReflection")
      .Field("cubemapSize", &RenderCubemapReflection::cubemapSize)
      .Field("nearClip", &RenderCubemapReflection::nearClip)
      .Field("farClip", &RenderCubemapReflection::farClip)
      .Field("oneFacePerFrame", &RenderCubemapReflection::oneFacePerFrame)
      .Field("layerMask", &RenderCubemapReflection::layerMask)
      .Field("time", &RenderCubemapReflection::time);
  ComponentRegistry::Register<lightsSkr>("lightsSkr").Field("size", &lightsSkr::size);
  ComponentRegistry::Register<TimeDestroy>("TimeDestroy").Field("time", &TimeDestroy::time);
}

bool InstallEnvironment(const AppOptions& options) {
  RegisterEnvironmentComponents();
  static bool listening = false;
  // The flag lives as long as the process, so a repeated call adds no second listener, which would
  // load the options file twice per scene.
  if (!listening) {
    listening = true;
    // The water and the reflections read the options file's values in every scene with a car
    // (reading it again where the options menu also does is harmless).
    SceneManager::AddLoadedListener([](int index) {
      if (index == 1 || index == 2) options_file::Load();
    });
  }
  // Both overrides are replaced on every call, so an option that is absent now also clears a value
  // left by an earlier call.
  GameTime::overrides = {options.timeOfDay, options.dayCycleMinutes};
  // The five numbers are x, y, z, yaw and pitch, in the order CameraHold declares its members: 10
  // 5 -3 90 20 stands at (10, 5, -3), turned 90 degrees and pitched 20. Without the option an
  // empty hold is passed, which releases the camera.
  InstallEnvironmentReport(options.camera ? std::optional<CameraHold>(CameraHold{
                                                {(*options.camera)[0], (*options.camera)[1], (*options.camera)[2]},
                                                (*options.camera)[3], (*options.camera)[4]})
                                          : std::nullopt);
  return true;
}

}  // namespace rh::game
