#pragma once
// The garage as the main menu.
//
// menu: "Let's go!" (top left) leaves for the town: with the car the progress belongs to at once
// (or behind an advertisement, departure.h), with another car through the wrong-car window,
// whose "Accept" moves the progress to the new car at the starting point and leaves, and whose
// "Cancel" brings the garage menu back (and forgets a network play mode). "Multiplayer (BETA)"
// opens the network play window. Hidden while the options menu is open or a scene loads.
//
// movenumbcar: "<" and ">" at the screen's left and right edges step spawn.numbcar through the
// cars with wrap-around; the spawner then shows the new car.
//
// controlGar: four icons along the bottom right edge (left signal, hazard, right signal, lights)
// and the keys L, Q, E, F switch the displayed car's lights (svet) and signals (povor: 0 off,
// 1 left, 2 right, 3 hazard; pressing the lit mode again switches it off).
//
// lightsGar (on the displayed car): the head lamps follow svet, the signal lamps blink 0.5 s lit,
// 0.5 s dark in the mode of povor, starting lit.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/ui/departure.h"
#include "game/ui/menu_links.h"
#include "game/vehicle/lamps.h"
#include "runtime/core/component.h"
#include "runtime/core/object.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/gui.h"

namespace rh::game {

class menu : public Behaviour<menu>, public departure {
 public:
  // --- fields ---
  std::shared_ptr<GUISkin> customSkin;
  int32_t wight = 0, size = 0;  // screen width at the last layout, the layout unit s
  // load, time, nextload from departure.
  Ref<GameObject> windowWrongCar;
  Ref<rh::Text> textWindowWrongCar, textAcceptButton, textCancelButton;
  Ref<Component> networkWindow;  // the network play window (OpenWindow)

  // --- operations ---
  void OnGoToTownButton();
  void GoToTownAndTryShowAd();
  void ShowWindowWrongCar();
  void HideWindowWrongCar();
  void AcceptChanges();
  void DiscardChanges();

  // The two buttons for a layout unit s.
  static Rect LetsGoRect(int32_t s);
  static Rect MultiplayerRect(int32_t s);

  // The network play screen's go-to-town buttons take this menu's way to the town (the
  // wrong-car window included).
  void Start() override;
  void OnDestroy() override;
  void OnGUI() override;
  const char* TypeName() const override { return "menu"; }
};

class movenumbcar : public Behaviour<movenumbcar> {
 public:
  std::shared_ptr<GUISkin> customSkin;
  int32_t wight = 0, size = 0;

  // True while the paint picker is open (the arrows hide then); set by the paint code.
  static inline std::function<bool()> PaintPickerOpen;
  // numbcar after one step of `delta` (+1 or -1), wrapped to 0 .. KolvoCar - 1.
  static int32_t Stepped(int32_t numbcar, int32_t delta);
  static Rect LeftRect(int32_t W, int32_t H, int32_t s);
  static Rect RightRect(int32_t W, int32_t H, int32_t s);

  void OnGUI() override;
  const char* TypeName() const override { return "movenumbcar"; }
};

class controlGar : public Behaviour<controlGar> {
 public:
  static inline bool svet = false;    // head lights of the displayed car
  static inline int32_t povor = 0;    // 0 off, 1 left, 2 right, 3 hazard
  std::shared_ptr<Texture> SVET, POVORL, POVORR, POVORA;
  Rect _svet, _povorl, _povorr, _povora;
  float wight = 0;

  // povor after pressing the button of `mode` (1, 2 or 3).
  static int32_t Toggled(int32_t povor, int32_t mode);
  // The four rectangles for a screen of W x H pixels.
  void Layout(int32_t W, int32_t H);

  void Update() override;
  void OnGUI() override;
  const char* TypeName() const override { return "controlGar"; }
};

class lightsGar : public Behaviour<lightsGar>, public blinker {
 public:
  Ref<GameObject> light, light2, povoL, povoR;
  Ref<GameObject> light_off, povoL_off, povoR_off;  // the unlit lamps; not switched here
  int32_t povorot = 0;
  // povormig, povmigotch, migtime1, migtime2 from blinker.
  // The displayed car of this scene (the garage has one).
  static inline Ref<lightsGar> Instance;

  // Takes the lamps over from the car's own light switch.
  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "lightsGar"; }
};

// The stand-in network play window until network play has its own: a window `Root` with one
// "Back" button that closes it.
class network_standin : public Behaviour<network_standin>, public network_window {
 public:
  Ref<GameObject> Root;
  std::vector<Ref<rh::Text>> texts;  // the window's texts that name a table entry
  std::vector<int32_t> textsID;
  void OpenWindow() override;  // ind = 999, Root shown
  void CloseWindow();  // ind = 0, Root hidden
  void Awake() override;
  const char* TypeName() const override { return "network_standin"; }
};

}  // namespace rh::game
