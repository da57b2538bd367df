// Every page of the menus in both languages at three screen sizes, read from the GUI dump of a
// headless run: every rectangle lies on the screen and every text fits inside its rectangle.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game_run.h"
#include "runtime/gui/gui.h"

namespace {

using nlohmann::json;

// The order of t is fixed by the enum in Events(), which picks labels by position, so a label
// added or moved here needs the same change there. Each entry must also turn up in the GUI dump by
// the end of the run.
struct Language {
  const char* name;
  int lang;
  // Menu, Settings, Cancel, Control, Reset progress, No, About the developer, Exit, Continue,
  // Let's go!, Multiplayer, Garage, Call 911
  std::vector<std::string> t;
};

const Language kLanguages[] = {
    {"en", 0, {"Menu", "Settings", "Cancel", "Control", "Reset progress", "No", "About the developer", "Exit", "Continue",
               "Let's go!", "Multiplayer\r\n(BETA)", "Garage", "Call 911"}},
    {"ru", 1, {"Меню", "Настройки", "Отменить", "Управление", "Сбросить прогресс", "Нет", "О разработчике", "Выход",
               "Продолжить", "Поехали!", "Мультиплеер\r\n(БЕТА)", "Гараж", "Вызвать 911"}},
};

// Builds the steps as comma-separated JSON objects; the caller adds the brackets. They run 0.25 s
// apart from 0.3 s, so the 26th and last falls at 6.55 s, inside the 8 s run. The order matters:
// ">" picks another car, so the first "Let's go!" opens the wrong car window, and "<" goes back,
// so the second one leaves for the town, where Escape opens the pause menu.
std::string Events(const Language& l) {
  enum { Menu, Settings, Cancel, Control, Reset, No, About, Exit, Continue, Go, Multi, Garage, Call };
  std::vector<std::pair<std::string, std::string>> taps = {
      {"tap", l.t[Menu]},  {"tap", l.t[Settings]}, {"tap", l.t[Cancel]}, {"tap", l.t[Control]}, {"tap", l.t[Cancel]},
      {"tap", l.t[Reset]}, {"tap", l.t[No]},       {"tap", l.t[About]},  {"tap", l.t[Cancel]},  {"tap", l.t[Exit]},
      {"tap", l.t[No]},    {"tap", l.t[Continue]}, {"tap", l.t[Multi]},  {"tap", "BackButton"},       {"tap", ">"},
      {"tap", l.t[Go]},    {"tap", "CancelButton"}, {"tap", "<"},        {"tap", l.t[Go]},      {"press", "Escape"},
      {"tap", l.t[Garage]}, {"tap", l.t[No]},      {"tap", l.t[Call]},   {"tap", l.t[No]},      {"tap", l.t[Exit]},
      {"tap", l.t[No]}};
  std::string out;
  double t = 0.3;
  for (auto& [kind, what] : taps) {
    if (!out.empty()) out += ", ";
    // dump() escapes the line break in the Multiplayer label, which would not be valid inside a
    // JSON string as it stands.
    out += json({{"t", t}, {kind, what}}).dump();
    t += 0.25;
  }
  return out;
}

bool Inside(const json& r, int W, int H) {
  const double x = r[0], y = r[1], w = r[2], h = r[3];
  return x >= -0.01 && y >= -0.01 && x + w <= W + 0.01 && y + h <= H + 0.01;
}

TEST(MenuLayout, EveryPageFitsTheScreenInBothLanguagesAtThreeSizes) {
  const int sizes[][2] = {{1280, 720}, {1920, 1080}, {1024, 768}};
  for (const Language& l : kLanguages) {
    for (const auto& sz : sizes) {
      const int W = sz[0], H = sz[1];
      const std::string name = std::string(l.name) + "_" + std::to_string(W) + "x" + std::to_string(H);
      SCOPED_TRACE(name);
      auto dir = scenario::Folder("menu_layout_" + name);
      // The progress belongs to car 1, the FPS counter is on, the language is set.
      scenario::WriteFile(dir / "option.kvz", "2\n2\n" + std::to_string(l.lang) + "\n1\n1\n1\n0\n1\n");
      scenario::WriteFile(dir / "script.json", "{\"events\": [" + Events(l) + "]}");
      scenario::Outcome r = scenario::Play(dir, "--seconds 8 --gui-dump --size " + std::to_string(W) + "x" + std::to_string(H) +
                                                    " --input \"" + (dir / "script.json").string() + "\" --data-dir \"" +
                                                    dir.string() + "\"");
      ASSERT_EQ(r.status, 0) << r.log;
      EXPECT_EQ(r.log.find("no element"), std::string::npos) << r.log;
      std::set<std::string> seen;
      int passes = 0;
      for (const json& j : r.lines) {
        if (j.value("kind", "") != "gui") continue;
        ++passes;
        for (const json& e : j["elements"]) {
          const std::string text = e.value("text", "");
          // Labels and object names share one set, filled before the skip below, so elements whose
          // text is not measured still count as seen.
          seen.insert(text);
          seen.insert(e.value("object", ""));
          EXPECT_TRUE(Inside(e["rect"], W, H)) << e.dump();
          if (text.empty() || e.value("kind", "") == "texture" || e.value("kind", "") == "input") continue;
          rh::GUIStyle style;
          style.fontSize = static_cast<int>(e.value("fontSize", 14.0));
          // With wrapping on and the width given to CalcSize, a text that is too long mostly grows
          // in height, so the height check is the one that catches it. One pixel of slack is
          // allowed each way.
          style.wordWrap = true;
          style.padding = e.contains("object") ? 0 : 4;
          const float w = e["rect"][2], h = e["rect"][3];
          rh::Vec2 size = rh::GUI::CalcSize(text, style, w);
          EXPECT_LE(size.x, w + 1) << e.dump();
          EXPECT_LE(size.y, h + 1) << e.dump();
        }
      }
      EXPECT_GT(passes, 20);
      // Every page was on the screen.
      for (const std::string& t : l.t) EXPECT_TRUE(seen.count(t)) << t;
      for (const char* object : {"TextWindowWrongCar", "AcceptButton", "BackButton"}) EXPECT_TRUE(seen.count(object)) << object;
      // Ending in scene 2 shows that the second "Let's go!" really left the garage, so the steps
      // from Escape on were played in the town.
      EXPECT_EQ(r.Events("scene_loaded").back()->at("index"), 2);
    }
  }
}

}  // namespace
