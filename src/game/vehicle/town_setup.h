#pragma once
// Scenes that show the car but were built without its spawner get one when they load: the
// garage (scene 1) and the town (scene 2) gain a car spawner at their start place ("StartPosition",
// or the garage's "Garage"), and the town's main camera gains the driver controls, the progress
// component and the chase camera where those types are registered and missing. A scene that
// holds them already is left as it is.
namespace rh::game {
// Adds the scene-load hook (InstallVehicle calls it). A second hook does no harm: a scene that
// has its spawner is left alone.
void InstallTownSetup();
// What the hook does, for the scene that just loaded.
void CompleteCarScene(int sceneIndex);
}  // namespace rh::game
