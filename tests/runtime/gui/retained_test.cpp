#include <gtest/gtest.h>

#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"
#include "runtime/core/scene_file.h"
#include "runtime/gui/canvas.h"
#include "runtime/gui/gui_module.h"
#include "runtime/gui/widgets.h"
#include "runtime/input/input.h"
#include "runtime/input/input_module.h"
#include "runtime/render/screen.h"

namespace rh {
namespace {

class Retained : public ::testing::Test {
 protected:
  void SetUp() override {
    InputFeed::Reset();
    Screen::SetSize(1920, 1080);
    InstallInput(true);
    InstallGui(true);
    canvas_ = GameObject::Create("Canvas");
    canvas_->AddComponent<RectTransform>();
    canvas_->AddComponent<Canvas>();
  }
  void TearDown() override { InputFeed::Reset(); }
  GameObject* Element(GameObject* parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetParent(&parent->transform(), false);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchor);
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
  }
  void Frame() { Engine::RunFrame(1.0f / 60); }
  void Tap(Vec2 p) {
    InputFeed::TouchBegin(0, p);
    InputFeed::TouchEnd(0, p);
    Frame();
    Frame();
  }
  GameObject* canvas_;
};

TEST_F(Retained, AnchorsPivotAndCanvasScalePlaceElementsOnTheScreen) {
  // Mask anchored at the top-right corner, its centre 150 units in from both edges.
  GameObject* mask = Element(canvas_, "Mask", {1, 1}, {-150, -150}, {300, 300});
  GameObject* pic = Element(mask, "Pic", {1, 1}, {-150, -150}, {100, 100});
  Frame();
  Vec2 c[4];
  mask->GetComponent<RectTransform>()->GetScreenCorners(c);
  EXPECT_NEAR(c[0].x, 1620, 1e-3);  // bottom left
  EXPECT_NEAR(c[0].y, 780, 1e-3);
  EXPECT_NEAR(c[2].x, 1920, 1e-3);  // top right
  EXPECT_NEAR(c[2].y, 1080, 1e-3);
  auto* prt = pic->GetComponent<RectTransform>();
  EXPECT_TRUE(prt->ContainsScreenPoint({1770, 930}));  // centred in the mask

  // Half the reference size: everything halves.
  Screen::SetSize(960, 540);
  Frame();
  mask->GetComponent<RectTransform>()->GetScreenCorners(c);
  EXPECT_NEAR(c[0].x, 810, 1e-3);
  EXPECT_NEAR(c[0].y, 390, 1e-3);

  // Rotation and scale come from the Transform, about the pivot.
  Screen::SetSize(1920, 1080);
  pic->transform().SetLocalEulerAngles({0, 0, 45});
  pic->transform().SetLocalScale({2, 2, 1});
  Frame();
  prt->GetScreenCorners(c);
  Vec2 centre = (c[0] + c[2]) * 0.5f;
  EXPECT_NEAR(centre.x, 1770, 1e-2);
  EXPECT_NEAR(centre.y, 930, 1e-2);
  EXPECT_NEAR(glm::length(c[2] - c[0]), 200 * std::sqrt(2.0f), 1e-2);
  EXPECT_NEAR(c[1].y, 930, 1e-2);  // a corner turned to the side of the centre... (CCW)
  EXPECT_LT(c[1].x, 1770);
}

TEST_F(Retained, ButtonClickFiresOnTheTopmostButtonUnlessAMaskHidesIt) {
  GameObject* under = Element(canvas_, "Under", {0.5f, 0.5f}, {0, 0}, {400, 200});
  under->AddComponent<Image>();
  int underClicks = 0, topClicks = 0;
  under->AddComponent<Button>()->onClick.AddListener([&] { ++underClicks; });
  GameObject* top = Element(canvas_, "Top", {0.5f, 0.5f}, {100, 0}, {200, 200});
  top->AddComponent<Image>();
  top->AddComponent<Button>()->onClick.AddListener([&] { ++topClicks; });

  Tap({1060, 540});  // both are under the finger: the later-drawn one wins
  EXPECT_EQ(topClicks, 1);
  EXPECT_EQ(underClicks, 0);
  Tap({860, 540});
  EXPECT_EQ(underClicks, 1);

  // A child sticking out of a masked parent cannot be touched outside the mask.
  GameObject* win = Element(canvas_, "Window", {0, 0}, {200, 200}, {200, 200});
  win->AddComponent<Mask>();
  win->AddComponent<Image>()->raycastTarget = false;
  GameObject* wide = Element(win, "Wide", {0.5f, 0.5f}, {0, 0}, {600, 50});
  wide->AddComponent<Image>();
  int wideClicks = 0;
  wide->AddComponent<Button>()->onClick.AddListener([&] { ++wideClicks; });
  Tap({200, 200});
  EXPECT_EQ(wideClicks, 1);
  Tap({420, 200});  // inside Wide, outside the mask
  EXPECT_EQ(wideClicks, 1);

  // Hidden panels catch nothing.
  top->SetActive(false);
  Tap({1060, 540});
  EXPECT_EQ(underClicks, 2);
}

TEST_F(Retained, InputFieldTakesTypingWithinItsLimitAndReportsChanges) {
  GameObject* field = Element(canvas_, "Name", {0.5f, 0.5f}, {0, 0}, {400, 60});
  field->AddComponent<Image>();
  auto* f = field->AddComponent<InputField>();
  f->characterLimit = 5;
  std::vector<std::string> changes, ends;
  f->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
  f->onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });
  InputFeed::Text("abc");
  Frame();
  EXPECT_TRUE(changes.empty());  // not focused yet
  Tap({960, 540});
  EXPECT_TRUE(f->isFocused());
  InputFeed::Text("Ив");
  Frame();
  InputFeed::Text("ановна");
  Frame();
  EXPECT_EQ(f->text, "Ивано");  // five characters, not five bytes
  InputFeed::KeyDown(Key::Backspace);
  Frame();
  InputFeed::KeyUp(Key::Backspace);
  InputFeed::KeyDown(Key::Return);
  Frame();
  EXPECT_EQ(changes, (std::vector<std::string>{"Ив", "Ивано", "Иван"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"Иван"}));
  EXPECT_FALSE(f->isFocused());

  f->contentType = InputField::IntegerNumber;
  f->SetText("43a2x34");
  EXPECT_EQ(f->text, "43234");
}

TEST_F(Retained, DraggingScrollsTheContentWithinItsBoundsAndDoesNotClick) {
  GameObject* view = Element(canvas_, "View", {0.5f, 0.5f}, {0, 0}, {400, 300});
  view->AddComponent<Image>();
  GameObject* content = Element(view, "Content", {0.5f, 1}, {0, 0}, {400, 1000});
  content->GetComponent<RectTransform>()->pivot = {0.5f, 1};
  auto* line = Element(content, "Line", {0.5f, 1}, {0, -50}, {400, 100});
  line->AddComponent<Image>();
  int clicks = 0;
  line->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  auto* sr = view->AddComponent<ScrollRect>();
  sr->content = content->GetComponent<RectTransform>();

  InputFeed::TouchBegin(0, {960, 640});
  Frame();
  InputFeed::TouchMove(0, {960, 840});  // up by 200
  Frame();
  InputFeed::TouchEnd(0, {960, 840});
  Frame();
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_NEAR(sr->content->anchoredPosition.y, 200, 1e-3);
  sr->ScrollBy({0, 5000});
  EXPECT_NEAR(sr->content->anchoredPosition.y, 700, 1e-3);  // 1000 - 300
  sr->ScrollBy({0, -5000});
  EXPECT_NEAR(sr->content->anchoredPosition.y, 0, 1e-3);
}

// A component whose method a scene binds to a button.
class Counter : public Behaviour<Counter> {
 public:
  int hits = 0;
  std::string last;
};

TEST_F(Retained, SceneFilesBindClicksAndChangesToNamedMethods) {
  RegisterGuiComponents();
  ComponentRegistry::Register<Counter>("Counter");
  UiMethods::Register("Counter", "Hit", [](Component& c) { ++static_cast<Counter&>(c).hits; });
  UiMethods::RegisterWithText("Counter", "Name", [](Component& c, const std::string& t) {
    static_cast<Counter&>(c).last = t;
  });
  auto doc = nlohmann::json::parse(R"({"objects": [
    {"name": "Logic", "components": [{"type": "Counter"}]},
    {"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
      {"name": "Ok", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
                                             "anchoredPosition": [100, 100], "sizeDelta": [200, 200]}},
        {"type": "Image"},
        {"type": "Button", "fields": {"onClick": [
          {"target": "Logic", "type": "Counter", "method": "Hit"},
          {"target": "Logic", "type": "Counter", "method": "Missing"}]}},
        {"type": "InputField", "fields": {"onValueChanged": [
          {"target": "Logic", "type": "Counter", "method": "Name"}]}}]}]}]})");
  SceneManager::SetBuilder(0, [&] { SceneFile::BuildScene(doc, "test"); });
  ASSERT_TRUE(SceneManager::LoadNow(0));
  Frame();
  ASSERT_NE(GameObject::Find("Logic"), nullptr);
  ASSERT_NE(GameObject::Find("UI/Ok"), nullptr);
  LogCapture log;
  Tap({100, 100});
  auto* counter = GameObject::Find("Logic")->GetComponent<Counter>();
  EXPECT_EQ(counter->hits, 1);
  EXPECT_TRUE(log.Contains("UI event: no Counter.Missing on Logic"));
  GameObject::Find("UI/Ok")->GetComponent<InputField>()->SetText("Server 1");
  EXPECT_EQ(counter->last, "Server 1");
}

}  // namespace
}  // namespace rh
