// A whole headless run driven by a script: pause at time scale 0, type a name into a field of a
// retained screen, tap the immediate-mode "Continue" by its text, then read the GUI dump back
// from the telemetry file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/app/app.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/gui/canvas.h"
#include "runtime/gui/gui.h"
#include "runtime/gui/widgets.h"
#include "runtime/input/input.h"

namespace rh {
namespace {

// A pause menu in the manner of the game's: Escape pauses, "Продолжить" resumes.
class PauseMenu : public Behaviour<PauseMenu> {
 public:
  static inline int onoff = 0;
  static inline int resumed = 0;
  void Update() override {
    if (Input::GetKeyDown(Key::Escape)) {
      onoff = 1;
      Time::SetScale(0);
    }
  }
  void OnGUI() override {
    if (onoff != 1) return;
    if (GUI::Button(Rect(0, 180, 360, 90), "Продолжить")) {
      onoff = 0;
      Time::SetScale(1);
      ++resumed;
    }
  }
};

void BuildScene() {
  GameObject::Create("menu")->AddComponent<PauseMenu>();
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>()->matchWidthOrHeight = 1;
  GameObject* field = GameObject::Create("UsernameInputField");
  field->transform().SetParent(&canvas->transform(), false);
  auto* rt = field->AddComponent<RectTransform>();
  rt->anchoredPosition = Vec2(0, -200);
  rt->sizeDelta = Vec2(600, 100);
  field->AddComponent<Image>();
  auto* input = field->AddComponent<InputField>();
  GameObject* label = GameObject::Create("Text");
  label->transform().SetParent(&field->transform(), false);
  auto* lrt = label->AddComponent<RectTransform>();
  lrt->anchorMin = Vec2(0);
  lrt->anchorMax = Vec2(1);
  lrt->sizeDelta = Vec2(0);
  auto* text = label->AddComponent<Text>();
  text->fontSize = 40;
  input->textComponent = text;
}

std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

const nlohmann::json* FindElement(const nlohmann::json& record, const std::string& name) {
  for (const auto& e : record["elements"])
    if (e.value("text", "") == name || e.value("object", "") == name) return &e;
  return nullptr;
}

TEST(PauseScenario, ScriptPausesTypesANameAndTapsContinueWhileTheDumpRecordsTheScreens) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "rh_pause_scenario";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "script.json") << R"({"events": [
      {"t": 0.2, "press": "Escape"},
      {"t": 0.5, "tap": "UsernameInputField"},
      {"t": 0.8, "text": "Иван"},
      {"t": 1.0, "press": "Return"},
      {"t": 1.2, "tap": "Продолжить"},
      {"t": 1.6, "quit": true}]})";
  PauseMenu::onoff = 0;
  PauseMenu::resumed = 0;
  SceneManager::SetBuilder(0, BuildScene);
  std::string error;
  bool help = false;
  auto o = ParseAppOptions({"--headless", "--size", "1280x720", "--data-dir", (dir / "data").string(),
                            "--content", dir.string(),
                            "--input", (dir / "script.json").string(), "--telemetry",
                            (dir / "run.jsonl").string(), "--gui-dump", "--frames", "200"},
                           &error, &help);
  ASSERT_TRUE(o) << error;
  ASSERT_TRUE(PrepareApp(*o));
  ASSERT_EQ(RunHeadless(*o), 0);
  EXPECT_EQ(PauseMenu::resumed, 1);
  EXPECT_EQ(Time::Scale(), 1);

  std::vector<nlohmann::json> gui;
  for (auto& line : ReadLines((dir / "run.jsonl").string()))
    if (line.value("kind", "") == "gui") gui.push_back(line);
  ASSERT_GE(gui.size(), 3u);

  // While paused the button is on the screen, game time stands still and real time runs on.
  const nlohmann::json* paused = nullptr;
  for (auto& g : gui)
    if (FindElement(g, "Продолжить")) paused = &g;
  ASSERT_NE(paused, nullptr) << "the pause page never showed";
  const nlohmann::json* button = FindElement(*paused, "Продолжить");
  EXPECT_EQ((*button)["kind"], "button");
  EXPECT_EQ((*button)["rect"], nlohmann::json({0, 180, 360, 90}));
  EXPECT_EQ((*button)["fontSize"], 14);
  EXPECT_LT((*paused)["t"].get<double>(), 0.35);
  EXPECT_GT((*paused)["real"].get<double>(), 1.0);

  // The last screen: the page is gone, the field holds the typed name and has lost focus.
  const nlohmann::json& last = gui.back();
  EXPECT_EQ(FindElement(last, "Продолжить"), nullptr);
  const nlohmann::json* field = FindElement(last, "UsernameInputField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ((*field)["kind"], "input");
  EXPECT_EQ((*field)["text"], "Иван");
  EXPECT_EQ((*field)["focused"], false);
  // Its text element shows the name at the canvas' scale (720 / 1080 of 40 units).
  bool shown = false;
  for (const auto& e : last["elements"])
    if (e["kind"] == "text" && e["text"] == "Иван") {
      shown = true;
      EXPECT_NEAR(e["fontSize"].get<double>(), 40.0 * 720 / 1080, 0.01);
    }
  EXPECT_TRUE(shown);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rh
