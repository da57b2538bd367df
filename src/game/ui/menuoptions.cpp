/*
 * Draws the options menu, steps its values and measures the frame rate. The values are shared
 * statics, so pressing a setting changes them at once; accepting writes them out, and cancelling
 * undoes the presses by reading the file again. ind alone selects the page: OnGUI compares it with
 * lastind for the banner, draws the garage's button or backdrop and then calls DrawPage. seefps
 * works apart from the pages and picks up sfps and limitfps from the same statics.
 */
#include "game/ui/menuoptions.h"

#include <cstdio>
#include <map>

#include "game/state/save_progress.h"
#include "game/ui/languages.h"
#include "game/ui/menu_layout.h"
#include "game/vehicle/car_links.h"
#include "runtime/app/ads.h"
#include "runtime/app/platform.h"
#include "runtime/core/engine.h"
#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/time.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/screen.h"

namespace rh::game {

namespace {

// Indexed by the numeric value of option_setting, so the rows must keep the order of that enum.
// The second number is the last valid index into the names; -1 fills the places after it.
constexpr setting_info kSettings[] = {
    {12, 5, {6, 7, 8, 9, 10, 11}},      // quality: "Fastest" .. "Fantastic"
    {13, 4, {7, 8, 9, 10, 11, -1}},     // reflection: "Fast" .. "Fantastic"
    {21, 2, {22, 23, 24, -1, -1, -1}},  // traffic: "Low", "Medium", "High"
    {35, 2, {7, 9, 10, -1, -1, -1}},    // water: "Fast", "Good", "Beautiful"
    {36, 1, {1, 0, -1, -1, -1, -1}},    // show FPS: "No", "Yes"
    {45, 3, {22, 23, 24, 46, -1, -1}},  // FPS limit: "Low" .. "Ultra"
    {30, 1, {31, 32, -1, -1, -1, -1}},  // steering: "Buttons", "Accelerometer"
};

const char* LinkKey(menu_link l) {
  switch (l) {
    case menu_link::vk: return "vk";
    case menu_link::facebook: return "facebook";
    case menu_link::twitter: return "twitter";
    case menu_link::youtube: return "youtube";
    case menu_link::googleplay: return "googleplay";
    case menu_link::privacy: return "privacy";
  }
  return "";
}

// The addresses, read once from the content folder.
const std::map<std::string, std::string>& Links() {
  // The initializer runs on the first call only, so a failed read leaves the map empty until the
  // program restarts.
  static const std::map<std::string, std::string> links = [] {
    std::map<std::string, std::string> m;
    files::JsonFileError why;
    auto j = files::ReadJson(Paths::ContentFile("links.json"), &why);
    if (!j || !j->is_object()) {
      Log::Warning("links.json is missing or not a JSON object: the menu's web pages stay closed");
      return m;
    }
    for (auto it = j->begin(); it != j->end(); ++it)
      if (it->is_string()) m[it.key()] = it->get<std::string>();
    return m;
  }();
  return links;
}

// k moves a row by half a unit, which is also its height, so neighbouring rows touch. For 1280 x
// 720 and s = 180, k = -1 gives x 280, y 270, width 720 and height 90.
Rect Row(int32_t W, int32_t H, int32_t s, int32_t k) {
  return Rect(static_cast<float>((W - 4 * s) / 2), static_cast<float>((H + k * s) / 2),
              static_cast<float>(4 * s), 0.5f * static_cast<float>(s));
}

const std::string& T(int32_t i) { return languages::Text(i); }

}  // namespace

const setting_info& SettingInfo(option_setting s) { return kSettings[static_cast<int>(s)]; }

int32_t StepSetting(option_setting s, int32_t value) {
  int32_t v = value + 1;
  // Quality 5 steps to 6, above its maximum of 5, and wraps to 0; a value of -5 from an edited
  // file becomes -4 and is also set to 0.
  return (v > SettingInfo(s).max || v < 0) ? 0 : v;
}

std::string SettingText(option_setting s, int32_t value) {
  const setting_info& info = SettingInfo(s);
  std::string text = T(info.label);
  // The range test keeps a value from an edited file from indexing past the names.
  if (value >= 0 && value <= info.max) text += T(info.names[value]);
  return text;
}

void OpenMenuLink(menu_link l) {
  auto it = Links().find(LinkKey(l));
  if (it == Links().end() || it->second.empty()) {
    Log::Warning(std::string("links.json has no address for \"") + LinkKey(l) + "\"");
    return;
  }
  Platform::OpenURL(it->second);
}

// --- menuoptions ---

void menuoptions::LoadOptions() {
  options_file::Load();
  QualitySettings::SetQualityLevel(quallvl);
}

void menuoptions::SaveOptions() {
  // A failed write is only logged: the chosen values stay in the statics and the quality is still
  // applied.
  if (!options_file::Save()) Log::Error("Cannot write the options file " + options_file::Path());
  QualitySettings::SetQualityLevel(quallvl);
  ind = 1;
}

void menuoptions::DiscardOptions() {
  // The presses have already changed the statics, so the stored values must be read before the
  // quality level is set from them.
  options_file::ReadValues();
  QualitySettings::SetQualityLevel(quallvl);
  ind = 1;
}

void menuoptions::Awake() { LoadOptions(); }

void menuoptions::Start() { ind = 0; }

void menuoptions::OnGUI() {
  const int32_t W = Screen::width(), H = Screen::height();
  menu_layout::Relayout(&wight, &size, customSkin, false);
  if (ind != lastind) {
    // Shown once on leaving page 0. lastind starts at -1, so the first pass shows no banner, and
    // 999 is the value the network play window sets while it is open.
    if (lastind == 0 && ind != 999) Ads::Provider().Show(AdKind::Banner);
    lastind = ind;
  }
  if (garage) {
    const float s = static_cast<float>(size);
    if (ind == 0 && !scene_loading::loading) {
      // DrawPage runs after this, so page 1 already appears in the pass that takes the press.
      if (GUI::Button(Rect(static_cast<float>(W) - s, 0, s, s), T(2))) ind = 1;
    } else {
      GUI::Box(Rect(0, 0, static_cast<float>(W), static_cast<float>(H)));
    }
  }
  DrawPage(W, H);
}

void menuoptions::DrawPage(int32_t W, int32_t H) {
  const int32_t s = size;
  const float fs = static_cast<float>(s);
  // Changes the static in place; a stepped quality reaches the renderer only through SaveOptions.
  auto step = [](option_setting which, int32_t& v) { v = StepSetting(which, v); };
  auto acceptCancel = [&] {
    Rect accept((W - 4 * s) / 2, (H + 2 * s) / 2, 2 * fs, 0.5f * fs);
    Rect cancel(W / 2, accept.y, 2 * fs, 0.5f * fs);
    if (GUI::Button(accept, T(14))) SaveOptions();
    if (GUI::Button(cancel, T(15))) DiscardOptions();
  };
  // The page is chosen once per pass, so a case that sets ind changes what the next pass draws.
  switch (ind) {
    case 1:
      if (GUI::Button(Row(W, H, s, -3), T(3))) {
        ind = 0;
        Ads::Provider().Hide(AdKind::Banner);
      }
      if (GUI::Button(Row(W, H, s, -2), T(4))) ind = 2;
      if (GUI::Button(Row(W, H, s, -1), T(29))) ind = 3;
      if (GUI::Button(Row(W, H, s, 0), T(40))) ind = 4;
      if (GUI::Button(Row(W, H, s, 1), T(25))) ind = 5;
      if (GUI::Button(Row(W, H, s, 2), T(43))) OpenMenuLink(menu_link::privacy);
      if (GUI::Button(Row(W, H, s, 3), T(5))) ind = 6;
      break;
    case 2: {
      // Two columns of 3.5 units meet at the centre. With W = 1280 and s = 180 they run from 10 to
      // 640 and from 640 to 1270.
      const float left = static_cast<float>(W / 2) - 3.5f * fs, right = static_cast<float>(W / 2);
      struct Cell {
        option_setting which;
        int32_t* value;
        float x;
        int32_t k;
      } cells[] = {{option_setting::quality, &quallvl, left, -2},
                   {option_setting::reflection, &reflect, left, -1},
                   {option_setting::traffic, &bots, left, 0},
                   {option_setting::water, &water, right, -2},
                   {option_setting::showfps, &sfps, right, -1},
                   {option_setting::fpslimit, &limitfps, right, 0}};
      for (const Cell& c : cells) {
        Rect r(c.x, static_cast<float>((H + c.k * s) / 2), 3.5f * fs, 0.5f * fs);
        if (GUI::Button(r, SettingText(c.which, *c.value))) step(c.which, *c.value);
      }
      acceptCancel();
      break;
    }
    case 3:
      if (GUI::Button(Row(W, H, s, -2), SettingText(option_setting::steering, rulen)))
        step(option_setting::steering, rulen);
      acceptCancel();
      break;
    case 4:
      GUI::Label(Row(W, H, s, -2), T(16));
      if (GUI::Button(Row(W, H, s, -1), T(0))) {
        save_progress::ResetProgress();
        ind = 1;
      }
      if (GUI::Button(Row(W, H, s, 0), T(1))) ind = 1;
      break;
    case 5: {
      const struct {
        int32_t text;
        menu_link link;
      } pages[] = {{26, menu_link::vk}, {27, menu_link::facebook}, {37, menu_link::twitter},
                   {38, menu_link::youtube}, {39, menu_link::googleplay}};
      // k + 3 maps rows -3 to 1 onto entries 0 to 4, so a new page needs a new upper bound too.
      for (int32_t k = -3; k <= 1; ++k)
        if (GUI::Button(Row(W, H, s, k), T(pages[k + 3].text))) OpenMenuLink(pages[k + 3].link);
      Rect cancel = Row(W, H, s, 0);
      // Leaves a quarter unit below the last link: with H = 720 and s = 180 that row ends at 540
      // and this button starts at 585.
      cancel.y = (static_cast<float>(H) + 2.5f * fs) * 0.5f;
      if (GUI::Button(cancel, T(15))) ind = 1;
      break;
    }
    case 6:
      GUI::Label(Row(W, H, s, -2), T(16));
      if (GUI::Button(Row(W, H, s, -1), T(0))) Engine::Quit();
      if (GUI::Button(Row(W, H, s, 0), T(1))) ind = 1;
      break;
    default:
      break;
  }
}

// --- seefps ---

int32_t seefps::TargetFor(int32_t l) {
  static constexpr int32_t rates[] = {30, 60, 90, 120};
  return l >= 0 && l <= 3 ? rates[l] : -1;
}

std::string seefps::Label(float f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " fps: %.2f", static_cast<double>(f));
  return buf;
}

void seefps::Start() {
  lastInterval = Time::RealSinceStart();
  frames = 0;
}

void seefps::Update() {
  ++frames;
  const double now = Time::RealSinceStart();
  if (lastInterval + updateInterval < now) {
    // Divides by the time that really passed, not by updateInterval, since a frame seldom ends
    // exactly on the interval: 33 frames in 0.55 s give 60.
    fps = static_cast<float>(frames / (now - lastInterval));
    frames = 0;
    lastInterval = now;
  }
  if (option_values::limitfps != lastlimitfps) {
    lastlimitfps = option_values::limitfps;
    int32_t rate = TargetFor(lastlimitfps);
    // A limitfps without a rate leaves limitFPS as it was, so the previous rate is requested
    // again, or -1 if there was none.
    if (rate > 0) limitFPS = rate;
    QualitySettings::SetTargetFrameRate(limitFPS);
  }
}

void seefps::OnGUI() {
  if (option_values::sfps == 1) GUILayout::Label(Label(fps));
}

}  // namespace rh::game
