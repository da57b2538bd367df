#pragma once
// The menus: the text table in two languages, the options and their menu, the start screen and
// the scene loader, the garage menu, the pause menu with the emergency call.
//
// InstallUi also reports the menus' state in every telemetry frame line, read at the end of the
// frame: ui.scene (the scene loaded), ui.level, ui.loading, ui.ind, ui.lang, ui.onoff,
// ui.numbcar, ui.currentCarID, ui.svet, ui.povor (the garage switches), ui.lamps ([head lights,
// left, right] lit on the displayed car), ui.timeScale, ui.audioPaused, ui.quality (the level the
// renderer applies), ui.fpsTarget (the frame rate asked for, 0 none), ui.mapToggles (enlarged map
// toggles asked by the menus), physics.steps (fixed steps since start).
#include "runtime/app/app.h"

namespace rh::game {

void RegisterUiComponents();
// Idempotent; true.
bool InstallUi(const AppOptions& options);
// Back to a fresh process: the menus' statics (tests).
void ResetUiForTests();

}  // namespace rh::game
