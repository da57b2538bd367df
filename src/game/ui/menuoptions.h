#pragma once
// The options menu and the options it changes.
//
// The eight option values are the statics of option_values, language_state and steering_option
// (game/state/options.h); menuoptions derives from them, so menuoptions::quallvl is the value the
// renderer, the traffic and the water read. Creating a menuoptions loads "option.kvz" and applies
// the quality level; its first frame closes the menu (ind 0).
//
// Pages (ind): 1 main (Continue, Settings, Control, Reset progress, About the developer, Privacy
// policy, Exit, and the language flags), 2 settings, 3 control, 4 reset confirmation, 5 the
// maker's pages, 6 exit confirmation. Only the garage's instance (`garage` true) draws the
// "Menu" button that opens page 1, and the backdrop behind the open menu. Rows lie at
// y = (H + k s) / 2, s the capped layout unit (menu_layout.h), each 0.5 s high.
//
// Setting buttons step their value (past the maximum, or below 0, to 0) and show the label
// followed by the value's name; a value without a name (an edited file) shows the bare label.
// "Accept" writes the file and applies the quality level, "Cancel" reads the file back; both
// return to page 1. The web pages are the addresses of "links.json" in the content folder.
//
// seefps measures the frame rate every updateInterval seconds of real time, shows " fps: N.NN"
// in the top left corner while sfps is 1, and asks for a target frame rate of 30, 60, 90 or 120
// for limitfps 0..3 whenever limitfps changes (any other value asks for the last rate again).
#include <cstdint>
#include <memory>
#include <string>

#include "game/state/options.h"
#include "game/ui/options_page.h"
#include "runtime/core/component.h"
#include "runtime/gui/gui.h"

namespace rh::game {

// The settings of pages 2 and 3.
enum class option_setting { quality, reflection, traffic, water, showfps, fpslimit, steering };

// The label entry, the largest value and the value names (entries) of a setting.
struct setting_info {
  int32_t label;
  int32_t max;
  int32_t names[6];
};
const setting_info& SettingInfo(option_setting s);
// The value after one press.
int32_t StepSetting(option_setting s, int32_t value);
// Label and value name in the current table ("Quality level: Simple"); the bare label when the
// value has no name.
std::string SettingText(option_setting s, int32_t value);

// The six web pages of the menu, from "links.json" in the content folder.
enum class menu_link { vk, facebook, twitter, youtube, googleplay, privacy };
// Opens the page (logs "Open URL: ..."); an address that is missing logs a warning instead.
void OpenMenuLink(menu_link link);

class menuoptions : public Behaviour<menuoptions>, public option_values, public steering_option,
                    public language_state, public options_page {
 public:
  // --- fields ---
  int32_t lastind = -1;  // the page of the previous GUI pass
  bool garage = false;   // the garage's instance draws the "Menu" button
  std::shared_ptr<GUISkin> customSkin;
  int32_t wight = 0;     // screen width at the last layout
  int32_t size = 0;      // the layout unit s
  int32_t i = 0;         // lines counted while loading

  // Loading: the file (defaults when it is not eight lines) into the statics, then the quality.
  static void LoadOptions();
  // "Accept": writes the file, applies the quality, back to page 1.
  static void SaveOptions();
  // "Cancel": reads the file again, applies the quality, back to page 1.
  static void DiscardOptions();

  // --- callbacks ---
  void Awake() override;
  void Start() override;
  void OnGUI() override;
  const char* TypeName() const override { return "menuoptions"; }

 private:
  void DrawPage(int32_t W, int32_t H);
};

class seefps : public Behaviour<seefps> {
 public:
  float updateInterval = 0.5f;  // seconds between measurements
  double lastInterval = 0;      // real time of the last measurement
  int32_t frames = 0;
  float fps = 0;
  int32_t lastlimitfps = -1;
  int32_t limitFPS = -1;        // the rate asked last (-1: none yet)

  // The target frame rate for a limitfps value, or -1 for a value without one.
  static int32_t TargetFor(int32_t limitfps);
  // " fps: 59.94"
  static std::string Label(float fps);

  void Start() override;
  void Update() override;
  void OnGUI() override;
  const char* TypeName() const override { return "seefps"; }
};

}  // namespace rh::game
