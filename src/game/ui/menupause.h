#pragma once
// The pause menu of the town and the emergency call, on the main camera beside the chase camera
// and the driving controls.
//
// Escape (or the pause button of the driving controls) opens it: game time and sound stop, the
// enlarged map opens, the pause panel and the banner show and the progress is saved. The menu at
// the left edge offers "Continue", "Garage" (confirmed: back to the garage, behind an
// advertisement when one is due, leaving network play), "Call 911" (confirmed: the emergency
// call, then the game resumes) and "Exit" (confirmed: the application ends). Escape on any page
// resumes.
//
// onoff: 0 running, 1 paused (main page), 2 confirm the garage, 3 confirm the emergency call,
// 10 confirm exit. A menupause that is created starts running (onoff 0), so a pause opened
// during the garage countdown does not reach the next town.
//
// Call911: the car of the chase camera goes to the nearest of RepairStations (the earlier one on
// a tie), takes its rotation and stops (its body sleeps); 5000$ are taken whatever the balance;
// fuel and health are raised to at least 10.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/ui/departure.h"
#include "game/vehicle/car_links.h"
#include "runtime/core/component.h"
#include "runtime/core/object.h"
#include "runtime/core/transform.h"
#include "runtime/gui/gui.h"

namespace rh::game {

class menupause : public Behaviour<menupause>, public pause_state, public pause_menu_link, public departure {
 public:
  // --- fields ---
  // onoff (static, from pause_state).
  std::vector<Ref<Transform>> RepairStations;  // where the emergency call may carry the car
  Ref<Component> go_minimap;                   // the map (OpenMap)
  Ref<GameObject> pausepanel;                  // shown while paused
  // load, time from departure.
  std::shared_ptr<GUISkin> customSkin;
  int32_t wight = 0, size = 0;

  static constexpr float kCallPrice = 5000;
  static constexpr float kMinFuel = 10, kMinHealth = 10;

  // --- operations ---
  void OpenPause() override;
  void ClosePause() override;
  void Call911();
  void ReturnToGarage();
  // The index of the nearest station to `p` (earlier on a tie), -1 when there is none.
  static int32_t NearestStation(const std::vector<Vec3>& stations, const Vec3& p);

  // The pause menu's rectangles: main page rows (0 Continue .. 3 Exit) and the confirmation
  // page (0 label, 1 Yes, 2 No).
  static Rect MainRow(int32_t W, int32_t H, int32_t s, int32_t row);
  static Rect ConfirmRow(int32_t W, int32_t H, int32_t s, int32_t row);

  // --- callbacks ---
  void Awake() override;
  void Update() override;
  void OnGUI() override;
  const char* TypeName() const override { return "menupause"; }

 private:
  void DrawPage(int32_t W, int32_t H);
};

}  // namespace rh::game
