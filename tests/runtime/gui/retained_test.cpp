/*
 * Drives the retained GUI without a window: elements are built under a canvas, touches, keys and
 * text are queued in InputFeed, and Engine::RunFrame lets the GUI lay out, react and record
 * itself. Results are read from the rectangles' screen corners, from listeners that count events,
 * from GuiDump's record of the last pass and from ImGui's background draw list. A change to the
 * tree generally needs a frame before its geometry or dump is read. Touches and screen corners
 * have their origin at the bottom left, while dumped rectangles, immediate-mode rectangles and
 * ImGui clip rectangles count y from the top.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"
#include "runtime/core/scene_file.h"
#include <imgui.h>

#include "runtime/gui/canvas.h"
#include "runtime/gui/gui.h"
#include "runtime/gui/gui_dump.h"
#include "runtime/gui/gui_module.h"
#include "runtime/gui/widgets.h"
#include "runtime/input/input.h"
#include "runtime/input/input_module.h"
#include "runtime/render/camera.h"
#include "runtime/render/screen.h"

namespace rh {
namespace {

// Gives each test a fresh input feed and an empty canvas. The feed is static, so it is reset both
// before and after a test to keep one test's touches out of the next.
class Retained : public ::testing::Test {
 protected:
  void SetUp() override {
    InputFeed::Reset();
    // This equals the canvas's reference size, so one canvas unit is one pixel unless a test
    // changes the screen or the canvas. The coordinates in the tests rely on that.
    Screen::SetSize(1920, 1080);
    InstallInput(true);
    InstallGui(true);
    canvas_ = GameObject::Create("Canvas");
    canvas_->AddComponent<RectTransform>();
    canvas_->AddComponent<Canvas>();
  }
  void TearDown() override { InputFeed::Reset(); }
  // Puts both anchors at one point of the parent, which makes sizeDelta the element's full size.
  // The pivot stays at its default, the centre, so pos runs from the anchor point to the element's
  // centre.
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
  // Queues the press and the lift before the first frame, so the finger never moves and no drag
  // can start. The second frame means that checks after a tap see the state one full frame later.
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
  // The same anchor and offset, now relative to the mask: its top-right corner (1920, 1080) less
  // 150 each way puts the centre at (1770, 930), the middle of the mask.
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
  // The canvas scale is now 0.5, so the mask's bottom-left corner goes from (1620, 780) to (810,
  // 390).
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
  // The middle of the diagonal must stay at (1770, 930), since turning and scaling happen about
  // the centred pivot. The 100-unit square doubled has a diagonal of 200 * sqrt(2), about 282.8.
  // Its top-left corner, (-100, 100) from the centre, turns by 45 degrees to about (-141, 0): left
  // of the centre and level with it.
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
  // Under covers x from 760 to 1160 and Top from 960 to 1160, so a tap at 1060 lies on both and
  // one at 860 on Under alone.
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
  // The window's own image is taken out of hit testing, so that what the taps below reach depends
  // on Wide and the mask alone. The window spans 100 to 300 on both axes, Wide reaches from -100
  // to 500 in x.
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
  // The same point that Top won at the start now falls through to Under, taking its count from 1
  // to 2.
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
  // Text that arrives while no field has focus is dropped, not kept for the field that is focused
  // next.
  InputFeed::Text("abc");
  Frame();
  EXPECT_TRUE(changes.empty());  // not focused yet
  Tap({960, 540});
  EXPECT_TRUE(f->isFocused());
  InputFeed::Text("Ив");
  Frame();
  // Two letters are in the field already, so only three of these six fit the limit of five. Each
  // Cyrillic letter takes two bytes in UTF-8, so a limit counted in bytes would have cut inside
  // the third letter.
  InputFeed::Text("ановна");
  Frame();
  EXPECT_EQ(f->text, "Ивано");  // five characters, not five bytes
  InputFeed::KeyDown(Key::Backspace);
  Frame();
  InputFeed::KeyUp(Key::Backspace);
  InputFeed::KeyDown(Key::Return);
  Frame();
  // Each frame's typing is reported once, with the whole text after the limit was applied, not
  // letter by letter. Return reports through onEndEdit only and adds nothing here.
  EXPECT_EQ(changes, (std::vector<std::string>{"Ив", "Ивано", "Иван"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"Иван"}));
  EXPECT_FALSE(f->isFocused());

  f->contentType = InputField::IntegerNumber;
  // SetText filters by content type too: the letters go and the five digits left just fit the
  // limit.
  f->SetText("43a2x34");
  EXPECT_EQ(f->text, "43234");
}

TEST_F(Retained, DraggingScrollsTheContentWithinItsBoundsAndDoesNotClick) {
  GameObject* view = Element(canvas_, "View", {0.5f, 0.5f}, {0, 0}, {400, 300});
  view->AddComponent<Image>();
  GameObject* content = Element(view, "Content", {0.5f, 1}, {0, 0}, {400, 1000});
  // With the pivot on the top edge, anchoredPosition.y is the distance the content has been
  // scrolled up: 0 shows its top.
  content->GetComponent<RectTransform>()->pivot = {0.5f, 1};
  auto* line = Element(content, "Line", {0.5f, 1}, {0, -50}, {400, 100});
  line->AddComponent<Image>();
  int clicks = 0;
  line->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  auto* sr = view->AddComponent<ScrollRect>();
  sr->content = content->GetComponent<RectTransform>();

  // The view's top is at y = 690 and the line is the first 100 units below it, so the finger lands
  // on the line's centre.
  InputFeed::TouchBegin(0, {960, 640});
  Frame();
  // The content follows the finger, so the line is still under it at the lift. Only the drag
  // itself can keep the button from clicking.
  InputFeed::TouchMove(0, {960, 840});  // up by 200
  Frame();
  InputFeed::TouchEnd(0, {960, 840});
  Frame();
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_NEAR(sr->content->anchoredPosition.y, 200, 1e-3);
  sr->ScrollBy({0, 5000});
  EXPECT_NEAR(sr->content->anchoredPosition.y, 700, 1e-3);  // 1000 - 300
  // Scrolling back past the start stops at 0, just as the far end stops at the content's height
  // less the view's.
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
  // The scene file names its components by type, so the GUI types and Counter must be registered
  // before the scene is built.
  RegisterGuiComponents();
  ComponentRegistry::Register<Counter>("Counter");
  // A bound method is looked up by component type and method name. The cast relies on the
  // component handed over being the one registered under the name Counter.
  UiMethods::Register("Counter", "Hit", [](Component& c) { ++static_cast<Counter&>(c).hits; });
  UiMethods::RegisterWithText("Counter", "Name", [](Component& c, const std::string& t) {
    static_cast<Counter&>(c).last = t;
  });
  // Ok is anchored at the bottom-left corner with its centre at (100, 100), so the tap below hits
  // it. Its click has two listeners, one of them naming a method that was never registered.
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
  // The capture starts before the tap, because the missing method is reported when the click is
  // fired. That report must not keep the listener that does exist from running.
  LogCapture log;
  Tap({100, 100});
  auto* counter = GameObject::Find("Logic")->GetComponent<Counter>();
  EXPECT_EQ(counter->hits, 1);
  EXPECT_TRUE(log.Contains("UI event: no Counter.Missing on Logic"));
  // A change made from code reaches the scene's binding as well, without the field having focus.
  GameObject::Find("UI/Ok")->GetComponent<InputField>()->SetText("Server 1");
  EXPECT_EQ(counter->last, "Server 1");
}

// Corners of an element on the screen (pixels, bottom-left origin).
std::vector<Vec2> Corners(GameObject* go) {
  // The order is bottom left, top left, top right, bottom right, as seen before any turn; the
  // tests index the result by it.
  Vec2 c[4];
  go->GetComponent<RectTransform>()->GetScreenCorners(c);
  return {c[0], c[1], c[2], c[3]};
}

TEST_F(Retained, CanvasMatchedToHeightScalesByTheScreenHeightAlone) {
  canvas_->GetComponent<Canvas>()->matchWidthOrHeight = 1;
  GameObject* box = Element(canvas_, "Box", {0, 1}, {150, -150}, {300, 300});
  struct Case {
    int w, h;
  } cases[] = {{1920, 1080}, {1280, 720}, {720, 1280}, {2400, 1080}};
  for (const Case& c : cases) {
    Screen::SetSize(c.w, c.h);
    Frame();
    // Width plays no part: 1280x720 gives 2/3, the portrait 720x1280 gives about 1.185 and
    // 2400x1080 still gives 1. The box's centre is 150 units from both edges of the top-left
    // corner, half its size, so it touches that corner at any scale.
    float k = c.h / 1080.0f;
    EXPECT_NEAR(canvas_->GetComponent<Canvas>()->scaleFactor(), k, 1e-5) << c.w << "x" << c.h;
    auto corners = Corners(box);
    EXPECT_NEAR(corners[0].x, 0, 1e-3) << c.w << "x" << c.h;  // glued to the top-left corner
    EXPECT_NEAR(corners[1].y, c.h, 1e-3);
    EXPECT_NEAR(corners[2].x - corners[0].x, 300 * k, 1e-3);
  }
}

// The minimap's icons: upright on the screen and of a fixed size under a turned, zoomed picture.
TEST_F(Retained, ChildrenFollowRotatedAndScaledParentsAndCanSetTheirWorldRotation) {
  canvas_->GetComponent<Canvas>()->referenceResolution = Vec2(0);  // a unit is a pixel
  GameObject* picture = Element(canvas_, "Picture", {0.5f, 0.5f}, {0, 0}, {600, 600});
  picture->transform().SetLocalEulerAngles(Vec3(0, 0, 90));
  picture->transform().SetLocalScale(Vec3(2, 2, 1));
  GameObject* icon = Element(picture, "Icon", {0.5f, 0.5f}, {100, 0}, {20, 10});
  Frame();
  // 100 units along the picture's x: turned to the screen's up and doubled.
  Vec3 centre = icon->GetComponent<RectTransform>()->localToScreen() * Vec3(0, 0, 1);
  // localToScreen works on homogeneous 2D points, so (0, 0, 1) is the element's pivot. The offset
  // (100, 0) turns by 90 degrees to (0, 100) and doubles to (0, 200).
  EXPECT_NEAR(centre.x, 960, 1e-3);
  EXPECT_NEAR(centre.y, 540 + 200, 1e-3);
  auto turned = Corners(icon);
  EXPECT_NEAR(turned[2].y - turned[0].y, 40, 1e-3);  // its 20-wide x now runs up the screen

  // The world rotation is set to identity, so the icon's local rotation has to cancel the
  // picture's 90 degrees. The local scale of 0.5 cancels its factor of 2, which brings the icon
  // back to 20 x 10 pixels.
  icon->transform().SetRotation(Quat(1, 0, 0, 0));
  icon->transform().SetLocalScale(Vec3(0.5f, 0.5f, 1));
  Frame();
  auto upright = Corners(icon);
  EXPECT_NEAR(upright[0].y, upright[3].y, 1e-3);  // bottom edge level again
  EXPECT_NEAR(upright[3].x - upright[0].x, 20, 1e-3);
  EXPECT_NEAR(upright[1].y - upright[0].y, 10, 1e-3);
}

TEST_F(Retained, AMaskClipsItsTurnedChildrenInDrawingHitsAndTheDump) {
  canvas_->GetComponent<Canvas>()->referenceResolution = Vec2(0);
  GameObject* mask = Element(canvas_, "Mask", {1, 1}, {-150, -150}, {300, 300});
  mask->AddComponent<Mask>()->showMaskGraphic = false;
  mask->AddComponent<Image>();
  GameObject* map = Element(mask, "Map", {0.5f, 0.5f}, {0, 0}, {600, 600});
  map->transform().SetLocalEulerAngles(Vec3(0, 0, 45));
  map->AddComponent<RawImage>();
  GameObject* nearTag = Element(map, "Near", {0.5f, 0.5f}, {0, 0}, {100, 40});
  nearTag->AddComponent<Text>()->text = "Склад №1";
  // At 45 degrees the offset (-350, 0) becomes about (-247, -247), which puts the tag near (1523,
  // 683), wholly below and left of the mask, whose corner is at (1620, 780).
  GameObject* farTag = Element(map, "Far", {0.5f, 0.5f}, {-350, 0}, {100, 40});
  farTag->AddComponent<Text>()->text = "Склад №2";
  int clicks = 0;
  farTag->AddComponent<Image>();
  // The button is there to prove the clipping: without it a tap on the tag would count nothing
  // whether or not the mask worked.
  farTag->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Frame();
  EXPECT_NE(GuiDump::Find("Склад №1", "text"), nullptr);
  EXPECT_EQ(GuiDump::Find("Склад №2", "text"), nullptr);  // turned out of the window
  // The far tag is on the screen, only outside the mask: it takes no tap there.
  Vec3 far = farTag->GetComponent<RectTransform>()->localToScreen() * Vec3(0, 0, 1);
  // The mask's lower edge is at 780; the tap proves something only if the tag lies below it.
  ASSERT_LT(far.y, 1080 - 300);
  Tap(Vec2(far));
  EXPECT_EQ(clicks, 0);
  // The map's drawing is cut to the mask's rectangle (top right, 300 x 300).
  bool clipped = false;
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  // ClipRect holds left, top, right and bottom with y counted down, so the mask's 780 to 1080 from
  // the bottom becomes 0 to 300. Commands without elements draw nothing and do not count.
  for (const ImDrawCmd& cmd : dl->CmdBuffer)
    if (cmd.ElemCount > 0 && std::abs(cmd.ClipRect.x - 1620) < 0.5f &&
        std::abs(cmd.ClipRect.y) < 0.5f && std::abs(cmd.ClipRect.z - 1920) < 0.5f &&
        std::abs(cmd.ClipRect.w - 300) < 0.5f)
      clipped = true;
  EXPECT_TRUE(clipped);
}

// Undrawn (as the headless program runs), the screens lay out, take taps and dump the same.
TEST_F(Retained, UndrawnScreensLayOutTakeTapsAndDumpTheSame) {
  GameObject* panel = Element(canvas_, "Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
  panel->AddComponent<Image>();
  GameObject* label = Element(panel, "Label", {0.5f, 0.5f}, {0, 0}, {300, 60});
  label->AddComponent<Text>()->text = "Доставка";
  int clicks = 0;
  panel->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Frame();
  const auto drawn = GuiDump::ToJson(GuiDump::LastPass());
  EXPECT_GT(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 0);
  // The switch outlives a frame, so it is turned on again before the test ends. While it is off
  // the dump must match the drawn one exactly although no vertices are made, and the tap has to be
  // resolved from the layout alone.
  SetGuiDrawn(false);
  Frame();
  EXPECT_EQ(GuiDump::ToJson(GuiDump::LastPass()), drawn);
  EXPECT_EQ(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 0);
  Vec3 centre = panel->GetComponent<RectTransform>()->localToScreen() * Vec3(200, 100, 1);
  Tap(Vec2(centre));
  EXPECT_EQ(clicks, 1);
  SetGuiDrawn(true);
  Frame();
  EXPECT_GT(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 0);
}

// The layout keeps what it placed until something it reads changes: a screen changed between two
// layouts lands exactly where the same screen built that way from the start lands.
TEST_F(Retained, ChangedScreensAreLaidOutAsIfBuiltThatWay) {
  // The parts that the changes act on and the checks compare. The group between panel and icon is
  // not kept, since nothing touches it after the build.
  struct Tree {
    GameObject *canvas, *panel, *icon, *dot;
  };
  auto build = [&](const char* name) {
    Tree s;
    s.canvas = GameObject::Create(name);
    s.canvas->AddComponent<RectTransform>();
    s.canvas->AddComponent<Canvas>();
    s.panel = Element(s.canvas, "Panel", {0.5f, 0.5f}, {100, 50}, {400, 300});
    s.panel->AddComponent<Image>();
    // A plain object in between passes the panel's rectangle through.
    GameObject* group = GameObject::Create("Group");
    group->transform().SetParent(&s.panel->transform(), false);
    s.icon = Element(group, "Icon", {1, 1}, {-40, -30}, {60, 40});
    s.icon->AddComponent<Text>()->text = "12 km";
    s.dot = Element(s.icon, "Dot", {0, 0}, {5, 5}, {10, 10});
    s.dot->AddComponent<Image>();
    return s;
  };
  auto rt = [](GameObject* go) { return go->GetComponent<RectTransform>(); };
  using Change = std::function<void(const Tree&)>;
  // Each change works only through the Tree it is given, so the very same edit can be made to a
  // screen already laid out and to one that has never been.
  const std::pair<const char*, Change> cases[] = {
      {"panel moved", [&](const Tree& s) { rt(s.panel)->anchoredPosition = {-30, 80}; }},
      {"panel resized", [&](const Tree& s) { rt(s.panel)->sizeDelta = {500, 120}; }},
      {"panel stretched",
       [&](const Tree& s) {
         // On the 1920 x 1080 canvas these anchors span 1536 x 648 units. With stretched anchors
         // sizeDelta is added to that span, so the panel becomes 1436 x 648.
         rt(s.panel)->anchorMin = {0.1f, 0.2f};
         rt(s.panel)->anchorMax = {0.9f, 0.8f};
         rt(s.panel)->sizeDelta = {-100, 0};
       }},
      {"panel pivot", [&](const Tree& s) { rt(s.panel)->pivot = {0, 1}; }},
      {"panel turned", [&](const Tree& s) { s.panel->transform().SetLocalEulerAngles({0, 0, 30}); }},
      {"panel scaled", [&](const Tree& s) { s.panel->transform().SetLocalScale({1.5f, 0.5f, 1}); }},
      {"icon moved", [&](const Tree& s) { rt(s.icon)->anchoredPosition = {-40, 0}; }},
      {"icon text", [&](const Tree& s) { s.icon->GetComponent<Text>()->text = "7 km"; }},
      {"icon under the canvas",
       [&](const Tree& s) { s.icon->transform().SetParent(&s.canvas->transform(), false); }},
      {"canvas reference",
       [&](const Tree& s) { s.canvas->GetComponent<Canvas>()->referenceResolution = {1280, 720}; }},
      {"dot hidden", [&](const Tree& s) { s.dot->SetActive(false); }},
  };
  // The fixture's canvas is hidden so that the dump holds only the two screens being compared.
  canvas_->SetActive(false);
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    Tree old = build("Old");
    // The old screen must be laid out once before it is changed. Without this frame nothing would
    // be kept from an earlier layout, and the test would compare two new screens.
    Frame();
    change(old);
    Tree fresh = build("Fresh");
    change(fresh);
    Frame();
    // The two screens are drawn one after the other: the dump has the same elements twice.
    const auto dump = GuiDump::ToJson(GuiDump::LastPass());
    // Element i of the first half belongs to the old screen and has its twin in the second half.
    // An odd or empty dump would make that pairing meaningless.
    ASSERT_EQ(dump.size() % 2, 0u);
    ASSERT_GT(dump.size(), 0u);
    for (size_t i = 0; i < dump.size() / 2; ++i) EXPECT_EQ(dump[i], dump[dump.size() / 2 + i]);
    for (auto m : {&Tree::panel, &Tree::icon, &Tree::dot}) {
      if (!(old.*m)->activeSelf()) continue;  // a hidden element is not laid out
      EXPECT_EQ(rt(old.*m)->size(), rt(fresh.*m)->size()) << (old.*m)->name();
      EXPECT_EQ(rt(old.*m)->localToScreen(), rt(fresh.*m)->localToScreen()) << (old.*m)->name();
    }
    // Shown again, the dot is where it was.
    old.dot->SetActive(true);
    // While hidden, the dot was skipped by the layout, so a place kept from before must be brought
    // up to date when it shows again.
    fresh.dot->SetActive(true);
    Frame();
    EXPECT_EQ(rt(old.dot)->localToScreen(), rt(fresh.dot)->localToScreen());
    GameObject::Destroy(old.canvas);
    GameObject::Destroy(fresh.canvas);
    // Lets the removal take effect before the next case, whose dump must hold its own two screens
    // and no others.
    Frame();
  }
  // The screen's size changed: the canvas's units follow.
  Tree s = build("Resized");
  Frame();
  // Kept as a copy to compare with after the resize. The screen goes to two thirds of the
  // reference size, so the matrix has to change even though no element was edited.
  const Mat3 before = rt(s.dot)->localToScreen();
  Screen::SetSize(1280, 720);
  Frame();
  EXPECT_NE(rt(s.dot)->localToScreen(), before);
  Tree other = build("Fresh");
  Frame();
  EXPECT_EQ(rt(s.dot)->localToScreen(), rt(other.dot)->localToScreen());
  Screen::SetSize(1920, 1080);
}

// The server list: lines cloned from a template under the content, which is sized for them.
TEST_F(Retained, ClonedLinesUnderScrollContentSetHowFarItScrolls) {
  canvas_->GetComponent<Canvas>()->referenceResolution = Vec2(0);
  GameObject* view = Element(canvas_, "View", {0.5f, 0.5f}, {0, 0}, {400, 100});
  view->AddComponent<Image>();
  GameObject* content = Element(view, "Content", {0.5f, 1}, {0, 0}, {0, 0});
  auto* crt = content->GetComponent<RectTransform>();
  // The anchors span the view's width but share one height, so the content is as wide as the view
  // and sizeDelta.y alone is its height.
  crt->anchorMin = Vec2(0, 1);
  crt->anchorMax = Vec2(1, 1);
  crt->pivot = Vec2(0.5f, 1);
  auto* sr = view->AddComponent<ScrollRect>();
  sr->content = crt;
  GameObject* line = Element(canvas_, "ServerLine", {0.5f, 1}, {0, 0}, {400, 70});
  line->AddComponent<Text>()->text = "template";
  // The template stays hidden, so its own text is not shown; clones are switched on one by one.
  line->SetActive(false);
  std::vector<GameObject*> lines;
  // Appends a line under the previous ones. Line n is centred (n + 0.5) * 70 below the content's
  // top, at -35 and then -105, and the content grows to (n + 1) * 70 so that it just holds all the
  // lines.
  auto add = [&](const std::string& name) {
    int n = static_cast<int>(lines.size());
    GameObject* l = GameObject::Instantiate(line, &content->transform());
    l->SetActive(true);
    l->GetComponent<Text>()->text = name;
    l->GetComponent<RectTransform>()->anchoredPosition = Vec2(0, (n + 0.5f) * -70);
    crt->sizeDelta = Vec2(0, (n + 1) * 70.0f);
    lines.push_back(l);
  };
  add("Сервер Ивана");
  add("Server 2");
  Frame();
  const GuiElement* a = GuiDump::Find("Сервер Ивана", "text");
  const GuiElement* b = GuiDump::Find("Server 2", "text");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->rect.y - a->rect.y, 70, 1e-3);
  EXPECT_NEAR(crt->size().y, 140, 1e-3);
  // Two lines make 140 units in a view of 100, so the scroll stops at 40 however far it is asked
  // to go.
  sr->ScrollBy(Vec2(0, 1000));
  EXPECT_NEAR(crt->anchoredPosition.y, 40, 1e-3);
  for (GameObject* l : lines) GameObject::Destroy(l);
  crt->sizeDelta = Vec2(0);
  Frame();
  // Content shorter than the view has no room to scroll: the limit is 0 and not the negative
  // difference of 0 - 100.
  sr->ScrollBy(Vec2(0, 1000));
  EXPECT_NEAR(crt->anchoredPosition.y, 0, 1e-3);
}

TEST_F(Retained, NonInteractableButtonsStayQuietAndSayWhy) {
  GameObject* find = Element(canvas_, "FindLocalServerButton", {0.5f, 0.5f}, {0, 0}, {400, 100});
  find->AddComponent<Image>();
  auto* b = find->AddComponent<Button>();
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  b->interactable = false;
  Tap({960, 540});
  // The interactable flag holds for a click made from code as well as for a tap.
  b->Click();
  EXPECT_EQ(clicks, 0);
  // The button is still dumped, found by its object's name as it has no text, and the flag there
  // tells why it did not react.
  const GuiElement* e = GuiDump::Find("FindLocalServerButton", "button");
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->interactable);
  b->interactable = true;
  Tap({960, 540});
  EXPECT_EQ(clicks, 1);
}

TEST_F(Retained, FocusedFieldShowsABlinkingCaretAfterItsText) {
  GameObject* field = Element(canvas_, "Name", {0.5f, 0.5f}, {0, 0}, {400, 60});
  field->AddComponent<Image>();
  auto* f = field->AddComponent<InputField>();
  GameObject* label = Element(field, "Label", {0.5f, 0.5f}, {0, 0}, {400, 60});
  auto* text = label->AddComponent<Text>();
  f->textComponent = text;
  f->SetText("Ваня");
  Tap({960, 540});
  ASSERT_TRUE(f->isFocused());
  std::set<std::string> shown;
  // 70 frames at 1/60 s last about 1.17 s, long enough to see the caret both on and off. The set
  // keeps the distinct texts, so anything other than these two forms would show up as well.
  for (int i = 0; i < 70; ++i) {
    Frame();
    shown.insert(text->text);
  }
  EXPECT_EQ(shown, (std::set<std::string>{"Ваня", "Ваня|"}));
  Tap({100, 100});  // elsewhere: editing ends
  Frame();
  EXPECT_FALSE(f->isFocused());
  // Once focus is lost the label must be left without the caret, whichever half of the blink it
  // was in.
  EXPECT_EQ(text->text, "Ваня");
}

TEST_F(Retained, WorldSpaceTextFollowsItsObjectThroughTheMainCamera) {
  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->AddComponent<Camera>();
  GameObject* tag = GameObject::Create("NicknameObject");
  tag->transform().SetPosition(Vec3(0, 0, 10));
  // One canvas unit is a hundredth of a metre, so the 200-unit canvas is 2 m wide.
  tag->transform().SetLocalScale(Vec3(0.01f));
  tag->AddComponent<RectTransform>()->sizeDelta = Vec2(200, 50);
  tag->AddComponent<Canvas>()->renderMode = Canvas::WorldSpace;
  GameObject* name = Element(tag, "Name", {0.5f, 0.5f}, {0, 0}, {200, 50});
  name->AddComponent<Text>()->text = "Иван";
  Frame();
  const GuiElement* e = GuiDump::Find("Иван", "text");
  ASSERT_NE(e, nullptr);
  EXPECT_NEAR(e->rect.x + e->rect.width / 2, 960, 0.5f);
  EXPECT_NEAR(e->rect.y + e->rect.height / 2, 540, 0.5f);
  // 2 m wide at 10 m with a 60-degree view over 1080 pixels.
  float pxPerMetre = 540 / (10 * std::tan(30 * kDeg2Rad));
  // The scale at 10 m is 540 / (10 * tan 30°), about 93.5 pixels per metre, so the name is some
  // 187 pixels wide. At half the distance it must be twice that.
  EXPECT_NEAR(e->rect.width, 2 * pxPerMetre, 1);
  float nearWidth = e->rect.width;
  tag->transform().SetPosition(Vec3(0, 0, 5));
  Frame();
  ASSERT_NE(GuiDump::Find("Иван", "text"), nullptr);
  EXPECT_NEAR(GuiDump::Find("Иван", "text")->rect.width, 2 * nearWidth, 1);
  // The projection divides by depth, so a point behind the camera could otherwise land on the
  // screen mirrored. The text has to be left out of the dump instead.
  tag->transform().SetPosition(Vec3(0, 0, -5));  // behind the viewer
  Frame();
  EXPECT_EQ(GuiDump::Find("Иван", "text"), nullptr);
}

// Runs a GUI function in every GUI pass.
class ImmediatePass : public Behaviour<ImmediatePass> {
 public:
  // May stay empty, in which case the pass does nothing. The tests capture their locals by
  // reference, so those must live as long as frames are run.
  std::function<void()> fn;
  void OnGUI() override {
    if (fn) fn();
  }
};

// One tap, one button: the screen drawn on top of the other takes it.
TEST_F(Retained, ScreensOverOrUnderTheImmediatePassShareATapWithItsButtons) {
  struct Case {
    int sortingOrder;
    // How many clicks each side must get from one tap. They add up to 1 in every case: the tap is
    // neither shared nor lost. Orders below kOverImmediateMode leave the screen under the pass,
    // that value and above put it on top.
    int retained, immediate;
  } cases[] = {{0, 0, 1}, {-5, 0, 1}, {Canvas::kOverImmediateMode, 1, 0}, {250, 1, 0}};
  GameObject* panel = Element(canvas_, "Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
  panel->AddComponent<Image>();
  int retained = 0, immediate = 0;
  panel->AddComponent<Button>()->onClick.AddListener([&] { ++retained; });
  GameObject::Create("gui")->AddComponent<ImmediatePass>()->fn = [&] {
    // Covers 860 to 1060 in x and 490 to 590 in y, inside the panel and around the tap at (960,
    // 540). That height is the middle of the screen, so it is the same from the top and from the
    // bottom.
    immediate += GUI::Button(Rect(860, 490, 200, 100), "Да");
  };
  Frame();
  for (const Case& c : cases) {
    canvas_->GetComponent<Canvas>()->sortingOrder = c.sortingOrder;
    retained = immediate = 0;
    Tap({960, 540});
    EXPECT_EQ(retained, c.retained) << "sorting order " << c.sortingOrder;
    EXPECT_EQ(immediate, c.immediate) << "sorting order " << c.sortingOrder;
  }
  // Beside the immediate-mode button the screen under the pass gets its taps.
  canvas_->GetComponent<Canvas>()->sortingOrder = 0;
  retained = 0;
  // x = 800 is on the panel, which starts at 760, but left of the button's edge at 860.
  Tap({800, 540});
  EXPECT_EQ(retained, 1);
}

// What the immediate-mode callbacks change shows in the same pass: a screen over the pass that
// they open or move is dumped where it is now.
TEST_F(Retained, ScreensOverThePassFollowWhatTheCallbacksChangeInTheSamePass) {
  canvas_->GetComponent<Canvas>()->sortingOrder = Canvas::kOverImmediateMode;
  GameObject* window = Element(canvas_, "Window", {0.5f, 0.5f}, {0, 0}, {200, 100});
  window->AddComponent<Text>()->text = "Пауза";
  // Starts hidden, so in the first frame it is the callback itself that opens the window.
  window->SetActive(false);
  Vec2 at(0);
  GameObject::Create("gui")->AddComponent<ImmediatePass>()->fn = [&] {
    window->SetActive(true);
    window->GetComponent<RectTransform>()->anchoredPosition = at;
  };
  // Covers opening in place, moving, a frame in which nothing changes and moving again. Each
  // position gets a single frame, so a window dumped one pass late would fail.
  for (Vec2 p : {Vec2(0), Vec2(-300, 200), Vec2(-300, 200), Vec2(10, 0)}) {
    at = p;
    Frame();
    const GuiElement* e = GuiDump::Find("Пауза", "text");
    ASSERT_NE(e, nullptr);
    // 200 x 100 units centred at `at` (y up) on the 1920 x 1080 reference screen.
    EXPECT_NEAR(e->rect.x, 960 + p.x - 100, 1e-3);
    // The window moves up with p.y while the dumped y counts down, hence the minus sign: for
    // (-300, 200) the rectangle starts at (560, 290).
    EXPECT_NEAR(e->rect.y, 540 - p.y - 50, 1e-3);
  }
}

}  // namespace
}  // namespace rh
