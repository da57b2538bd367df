#pragma once
// The warehouse network of the town, on the "Sklads" object: every window (the objects tagged
// "Sklad" two levels below it), the cargo and town tables, the order in progress (the statics,
// which outlive the town), the two order screens, the route refresh every 5 s of an order and
// the advertisement pause after a delivery.
//
// Created: collects the windows (in scene order) and registers itself in save_progress::based.
// First frame (before any window's): the tables, then the order of the progress file, if any:
// only its destination window stays on and the route is found at once. A saved order naming a
// window the town does not have, a cargo outside the table or a negative weight is dropped with
// a warning (the progress file keeps its lines until the next save writes "False").
//
// Accepting (openskladmenu.AccessZakaz) and delivering (EndZakaz) save the progress at once.
// Delivering pays zakaz_cost into Money::klvmoney and, when the advertising provider has a
// full-screen advertisement ready, freezes the game behind "WAIT..." for up to 3 s of real time
// and shows it near the end.
//
// Telemetry each frame: "cargo.order", "cargo.openmenu", "cargo.windows_on", "time_scale"; the
// event "offer" at every draw.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/state/live_values.h"
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh {
struct GUISkin;
}

namespace rh::game {

class Sklad;
class minimap_gps;

class Sklads : public Behaviour<Sklads> {
 public:
  // An offer: where the cargo goes, what it is and how heavy.
  struct unitzakaz {
    Ref<Sklad> finish;  // destination window; empty when the window has no offer
    int32_t type = 0;   // cargo index, 0..9
    int32_t ves = 0;    // kilograms
  };

  // --- the order in progress (one per process) ---
  static inline bool EstZakaz = false;
  static inline Ref<Sklad> zakaz_st, zakaz_fn;  // start and destination windows
  static inline float zakaz_distan = 0;         // metres, straight line between the windows
  static inline int32_t zakaz_type = 0;
  static inline int16_t zakaz_damage = 0;       // percent
  static inline int32_t zakaz_ves = 0;          // kilograms
  static inline int32_t zakaz_cost = 0;         // dollars

  // --- fields ---
  std::shared_ptr<GUISkin> customSkin;      // skin of the advertisement pause box
  std::vector<Ref<Sklad>> sklad;            // every window
  std::vector<std::string> types;           // cargo names
  std::vector<int16_t> damages;             // cargo damage ratings, percent
  std::vector<std::string> towns;           // town names
  Ref<GameObject> openbutton;               // the offer screen (openskladmenu)
  Ref<GameObject> openEndZakazMenu;         // the delivery screen (endzakazmenu)
  bool openmenu = false;                    // a window opened a screen that has not been closed
  Ref<minimap_gps> minimap;                 // the route finder
  float updatetimermimimap = 4.5f;          // route refresh timer, seconds
  bool loadAdInGame = false;                // the advertisement pause runs
  float time = 5;                           // its countdown, real seconds

  // --- operations ---
  // A fresh offer for window `skl`.
  unitzakaz GetZakaz(const Sklad& skl);
  // Only the destination window on; the GPS target there and the route found.
  void BuildWayToFinish();
  // Completes the order in progress and pays it (nothing without one).
  void EndZakaz();
  // Starts the advertisement pause when a full-screen advertisement is ready.
  void TryShowAd();
  // Hides both screens.
  void CloseScreens();
  // The window at (npunkt, nokno), or nullptr.
  Sklad* FindWindow(int32_t npunkt, int32_t nokno) const;

  // Copies the order in progress as the progress file keeps it (save_progress::ReadOrder).
  static void ReadOrderInto(saved_order& o);
  // No order, as at process start (tests).
  static void ResetStatics();

  // --- callbacks ---
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnGUI() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "Sklads"; }

 private:
  void RestoreOrder();
  void SetAllWindows(bool on);
  bool warnedNoDestination_ = false;
};

}  // namespace rh::game
