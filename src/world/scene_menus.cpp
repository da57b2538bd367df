// What the menus subsystem adds to the generated scenes: the start screen, the scene loader,
// the options menu with the language flags and the FPS counter, the garage menu with its
// windows and light buttons, the garage cars' lamp switch, and the town's pause menu.
#include <cmath>
#include <stdexcept>

#include "world/content.h"
#include "world/image.h"
#include "world/scene_parts.h"
#include "world/scenes.h"

namespace rh::world {

namespace {

// The skin's path in one place: AddMenuScenes writes the file under it, and menuoptions, menu,
// movenumbcar and menupause are handed the same string.
constexpr const char* kSkin = "skins/menu.json";
constexpr const char* kLoadEng = "textures/load_eng.png";
constexpr const char* kLoadRus = "textures/load_rus.png";

// --- pictures ---

void FillTriangle(Image& img, Vec2 a, Vec2 b, Vec2 c, const Color& col) {
  // The box is rounded outwards so that no pixel under the triangle is missed. It is not clipped
  // to the picture: the first flag stroke has a corner near x = -7.7, so the loop starts at -8 and
  // counts on Image::Set to cope with points outside.
  int x0 = static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))), x1 = static_cast<int>(std::ceil(std::max({a.x, b.x, c.x})));
  int y0 = static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))), y1 = static_cast<int>(std::ceil(std::max({a.y, b.y, c.y})));
  // The cross product of pq and pr: its sign tells on which side of the line pq the point r lies,
  // and its size is twice the area of the triangle.
  auto edge = [](Vec2 p, Vec2 q, Vec2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
  float area = edge(a, b, c);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Pixels are tested at their centres, hence the half.
      Vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      float w0 = edge(b, c, p), w1 = edge(c, a, p), w2 = edge(a, b, p);
      // A point is inside when all three signs agree with the triangle's own, so corners may be
      // given in either winding; ArrowIcon's mirroring relies on that. Points on an edge count as
      // inside, which keeps a seam from opening between the two triangles of a Stroke. A triangle
      // of zero area draws nothing.
      if ((area > 0 && w0 >= 0 && w1 >= 0 && w2 >= 0) || (area < 0 && w0 <= 0 && w1 <= 0 && w2 <= 0)) img.Set(x, y, col);
    }
}

// A thick line from p to q.
void Stroke(Image& img, Vec2 p, Vec2 q, float width, const Color& col) {
  Vec2 d = q - p;
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  // Without a length there is no direction, and the division below would be by zero.
  if (len <= 0) return;
  // The normal to the line, half the width long. For the flag's diagonal (250, 150) at width 30
  // the length is about 291.5, so n is about (-7.7, 12.9).
  Vec2 n(-d.y / len * width * 0.5f, d.x / len * width * 0.5f);
  // The band is the rectangle p+n, q+n, q-n, p-n, cut along the diagonal from p+n to q-n. Its ends
  // are square and stop at p and q.
  FillTriangle(img, p + n, q + n, q - n, col);
  FillTriangle(img, p + n, q - n, p - n, col);
}

// 5:3, a blue field with the white and red crosses.
Image EnglishFlag() {
  const int w = 250, h = 150;
  Image img(w, h, Color(0.0f, 0.14f, 0.49f, 1));
  const Color white(1, 1, 1, 1), red(0.78f, 0.06f, 0.18f, 1);
  // Painted from the back to the front: white diagonals, the narrower red ones over them, then the
  // upright cross over both in the same way. Another order would let the diagonals cut through the
  // cross.
  Stroke(img, Vec2(0, 0), Vec2(w, h), 30, white);
  Stroke(img, Vec2(w, 0), Vec2(0, h), 30, white);
  Stroke(img, Vec2(0, 0), Vec2(w, h), 10, red);
  Stroke(img, Vec2(w, 0), Vec2(0, h), 10, red);
  img.FillRect(w / 2 - 25, 0, w / 2 + 25, h, white);
  img.FillRect(0, h / 2 - 25, w, h / 2 + 25, white);
  // Red is 30 wide on a white bar of 50, from x = 110 to 140 inside 100 to 150, which leaves a
  // white border of 10 on either side.
  img.FillRect(w / 2 - 15, 0, w / 2 + 15, h, red);
  img.FillRect(0, h / 2 - 15, w, h / 2 + 15, red);
  return img;
}

// 5:3, white, blue and red bands.
Image RussianFlag() {
  const int w = 250, h = 150;
  Image img(w, h, Color(1, 1, 1, 1));
  // The white top band is the field left unpainted: blue runs from y = 50 to 100 and red from 100
  // to 150.
  img.FillRect(0, h / 3, w, 2 * h / 3, Color(0.0f, 0.22f, 0.65f, 1));
  img.FillRect(0, 2 * h / 3, w, h, Color(0.84f, 0.17f, 0.12f, 1));
  return img;
}

// A dark rounded plate for the garage light buttons.
Image IconPlate() {
  const int n = 128;
  Image img(n, n, Color(0, 0, 0, 0));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // How far the pixel's centre lies outside an inner square of half-width 48, zero within it.
      // Keeping points up to 14 from that square rounds the corners with radius 14 and makes the
      // plate reach 62 from the centre, so pixels 2 to 125 of 128 are filled and a thin clear rim
      // remains.
      float dx = std::max(0.0f, std::abs(static_cast<float>(x) + 0.5f - 64) - 48);
      float dy = std::max(0.0f, std::abs(static_cast<float>(y) + 0.5f - 64) - 48);
      if (dx * dx + dy * dy <= 14 * 14) img.Set(x, y, Color(0.1f, 0.11f, 0.13f, 0.85f));
    }
  return img;
}

Image ArrowIcon(bool left) {
  Image img = IconPlate();
  const Color c(0.35f, 0.9f, 0.35f, 1);
  float s = left ? 1.0f : -1.0f;
  // Shapes are laid out for the left arrow; for the right one x is mirrored about the centre 64,
  // so the tip at 22 moves to 106.
  auto X = [&](float x) { return 64 - s * (64 - x); };
  FillTriangle(img, Vec2(X(22), 64), Vec2(X(62), 30), Vec2(X(62), 98), c);
  // Mirroring swaps the shaft's ends (60 and 104 become 68 and 24), so they are sorted before the
  // fill. The shaft starts at 60, inside the head that ends at 62, to leave no gap between them.
  img.FillRect(static_cast<int>(std::min(X(60), X(104))), 52, static_cast<int>(std::max(X(60), X(104))), 76, c);
  return img;
}

Image HazardIcon() {
  Image img = IconPlate();
  FillTriangle(img, Vec2(64, 20), Vec2(108, 100), Vec2(20, 100), Color(0.95f, 0.2f, 0.15f, 1));
  // The smaller triangle has the plate's colour, so only a red outline is left of the larger one.
  FillTriangle(img, Vec2(64, 44), Vec2(88, 88), Vec2(40, 88), Color(0.1f, 0.11f, 0.13f, 1));
  return img;
}

Image LightsIcon() {
  Image img = IconPlate();
  const Color c(0.35f, 0.75f, 1, 1);
  // The lamp: a half disc facing right, and three beams.
  for (int y = 34; y < 94; ++y)
    for (int x = 30; x < 62; ++x) {
      // The disc has its centre at (62, 64) and radius 30, and the loop stops short of x = 62, so
      // only its left half is drawn. The bar below closes the flat side.
      float dx = static_cast<float>(x) - 62, dy = static_cast<float>(y) - 64;
      if (dx * dx + dy * dy <= 30 * 30) img.Set(x, y, c);
    }
  img.FillRect(58, 34, 64, 94, c);
  // Beams 8 high every 20 pixels: y = 40, 60 and 80, centred on the lamp's middle at 64.
  for (int k = 0; k < 3; ++k) img.FillRect(72, 40 + 20 * k, 106, 48 + 20 * k, c);
  return img;
}

ojson Skin() {
  ojson button = {{"fontSize", 45},
                  {"textColor", J(Color(1, 1, 1, 1))},
                  {"background", J(Color(0.12f, 0.14f, 0.18f, 0.88f))},
                  {"border", J(Color(0.7f, 0.74f, 0.82f, 0.9f))},
                  {"alignment", "MiddleCenter"},
                  {"wordWrap", true},
                  {"padding", 4}};
  // The button's text style without its background and border, so a label shows as bare text.
  ojson label = {{"fontSize", 45}, {"textColor", J(Color(1, 1, 1, 1))}, {"alignment", "MiddleCenter"}, {"wordWrap", true}, {"padding", 4}};
  ojson box = {{"fontSize", 27},
               {"textColor", J(Color(1, 1, 1, 1))},
               {"background", J(Color(0.03f, 0.03f, 0.05f, 0.78f))},
               {"alignment", "MiddleCenter"},
               {"wordWrap", true},
               {"padding", 4}};
  return {{"button", button}, {"label", label}, {"box", box}};
}

// --- interface pieces ---

ojson Stretched(const std::string& name) {
  ojson o = Object(name, Vec3(0));
  o["layer"] = 5;
  // Anchors at the parent's opposite corners with no extra size: the rectangle covers its parent
  // and follows it at any resolution.
  o["components"].push_back(Component("RectTransform", {{"anchorMin", J(Vec2(0))}, {"anchorMax", J(Vec2(1))}, {"pivot", J(Vec2(0.5f))},
                                                         {"anchoredPosition", J(Vec2(0))}, {"sizeDelta", J(Vec2(0))}}));
  return o;
}

ojson Label(const std::string& name, const std::string& text, int fontSize, const Vec2& pos, const Vec2& size) {
  ojson t = UiRect(name, Vec2(0.5f), Vec2(0.5f), pos, size);
  // The text is no raycast target, so it does not catch clicks meant for what lies behind it.
  t["components"].push_back(Component("Text", {{"text", text},
                                               {"fontSize", fontSize},
                                               {"color", J(Color(1, 1, 1, 1))},
                                               {"alignment", 4},
                                               {"wordWrap", true},
                                               {"bestFit", true},
                                               {"raycastTarget", false}}));
  return t;
}

// A button with its text as a child "Text"; a click calls `method` of `type` on `target`.
ojson UiButton(const std::string& name, const std::string& text, const Vec2& pos, const Vec2& size, const std::string& target,
               const std::string& type, const std::string& method) {
  ojson b = UiRect(name, Vec2(0.5f), Vec2(0.5f), pos, size);
  b["components"].push_back(Component("Image", {{"color", J(Color(0.16f, 0.19f, 0.25f, 1))}}));
  b["components"].push_back(
      Component("Button", {{"onClick", ojson::array({{{"target", target}, {"type", type}, {"method", method}}})}}));
  // The child's name is part of a contract: AddGarage reaches the captions by paths ending in
  // "/Text". The text ignores raycasts, so a click on it goes to the button's own image.
  ojson label = Stretched("Text");
  label["components"].push_back(Component("Text", {{"text", text},
                                                   {"fontSize", 56},
                                                   {"color", J(Color(1, 1, 1, 1))},
                                                   {"alignment", 4},
                                                   {"bestFit", true},
                                                   {"raycastTarget", false}}));
  b["children"].push_back(std::move(label));
  return b;
}

// Gives an entry number in place of words, for example "string_from_language 44" for entry 44.
std::string Marker(int entry) { return "string_from_language " + std::to_string(entry); }

// The garage's windows on a canvas over the immediate-mode menus: the wrong-car question and the
// stand-in network play window.
ojson GarageWindows() {
  ojson canvas = Canvas();
  // AddGarage's paths start with this name, so the two must change together.
  canvas["name"] = "WindowCanvas";
  // Counts on Canvas() putting the component that takes sortingOrder first in its list.
  canvas["components"][0]["fields"]["sortingOrder"] = 100;
  ojson wrong = Stretched("WindowWrongCar");
  wrong["active"] = false;
  wrong["components"].push_back(Component("Image", {{"color", J(Color(0.02f, 0.02f, 0.04f, 0.92f))}}));
  wrong["children"].push_back(Label("TextWindowWrongCar", Marker(44), 56, Vec2(0, 150), Vec2(1300, 400)));
  // Both buttons call the "menu" component on the object "Menu", which AddGarage creates. Their
  // positions are 520 apart and each is 480 wide, which leaves a gap of 40.
  wrong["children"].push_back(UiButton("AcceptButton", Marker(14), Vec2(-260, -200), Vec2(480, 130), "Menu", "menu", "AcceptChanges"));
  wrong["children"].push_back(UiButton("CancelButton", Marker(15), Vec2(260, -200), Vec2(480, 130), "Menu", "menu", "DiscardChanges"));
  canvas["children"].push_back(std::move(wrong));
  ojson net = Stretched("NetworkWindow");
  // Hidden at the start like the window above; network_standin holds its path as Root, and the
  // Back button calls that same component.
  net["active"] = false;
  net["components"].push_back(Component("Image", {{"color", J(Color(0.02f, 0.02f, 0.04f, 0.92f))}}));
  net["children"].push_back(UiButton("Back", Marker(48), Vec2(0, 0), Vec2(480, 130), "Menu", "network_standin", "CloseWindow"));
  canvas["children"].push_back(std::move(net));
  return canvas;
}

ojson Pictures() { return {{"loadENG", kLoadEng}, {"loadRUS", kLoadRus}}; }

// The menus every scene with a car has: loader, options, flags, FPS counter, marker texts.
void AddCommonMenus(ojson& o, bool garage) {
  o["components"].push_back(Component("loadskr", Pictures()));
  // The garage flag is the one setting that differs between the garage and the town.
  o["components"].push_back(Component("menuoptions", {{"garage", garage}, {"customSkin", kSkin}}));
  o["components"].push_back(Component("languages", {{"eng", "textures/flag_eng.png"}, {"rus", "textures/flag_rus.png"}}));
  o["components"].push_back(Component("seefps", ojson::object()));
  o["components"].push_back(Component("ChangerUITexts", {{"canvas", "Canvas"}}));
}

// The garage cars: the town's car with the garage's lamp switch on its lights.
void AddGarageCarTemplates(Content& out) {
  for (int i = 0; i < 3; ++i) {
    ojson car;
    // The template is an instance of the plain car and adds just the lightsGar component, so
    // changes to the car's own template carry over.
    car["instance"] = "car" + std::to_string(i);
    car["name"] = "car" + std::to_string(i);
    car["components"] = ojson::array({Component("lightsGar", {{"light", "./svet_blizh"},
                                                              {"light2", "./svet_gabarit"},
                                                              {"povoL", "./povorL"},
                                                              {"povoR", "./povorR"},
                                                              {"light_off", "./svet_off"},
                                                              {"povoL_off", "./povorL_off"},
                                                              {"povoR_off", "./povorR_off"}})});
    // AddGarage builds the same names, "car0_garage" to "car2_garage", for the spawner; the suffix
    // and the count of three must agree in both places.
    out.PutJson("templates/car" + std::to_string(i) + "_garage.json", {{"template", std::move(car)}});
  }
}

bool HasComponent(const ojson& o, const std::string& type) {
  // The object must have a "components" list: a lookup on a const object cannot create the missing
  // key.
  for (const ojson& c : o["components"])
    if (c.value("type", std::string()) == type) return true;
  return false;
}

// The start screen takes only the options and its own component, not the set from AddCommonMenus.
void AddStart(ojson& objs) {
  ojson o = Object("Start", Vec3(0));
  // The options (and the language) are read when this object is created, before the first picture.
  o["components"].push_back(Component("menuoptions", {{"garage", false}, {"customSkin", kSkin}}));
  o["components"].push_back(Component("start", Pictures()));
  objs.push_back(std::move(o));
}

void AddGarage(ojson& objs) {
  // The name is fixed by the buttons of GarageWindows, which target "Menu", and by the
  // "Menu#network_standin" reference below.
  ojson o = Object("Menu", Vec3(0));
  AddCommonMenus(o, true);
  // The window paths repeat the object names given in GarageWindows, level by level.
  o["components"].push_back(Component("menu", {{"customSkin", kSkin},
                                               {"windowWrongCar", "WindowCanvas/WindowWrongCar"},
                                               {"textWindowWrongCar", "WindowCanvas/WindowWrongCar/TextWindowWrongCar"},
                                               {"textAcceptButton", "WindowCanvas/WindowWrongCar/AcceptButton/Text"},
                                               {"textCancelButton", "WindowCanvas/WindowWrongCar/CancelButton/Text"},
                                               {"networkWindow", "Menu#network_standin"}}));
  o["components"].push_back(Component("movenumbcar", {{"customSkin", kSkin}}));
  o["components"].push_back(Component("controlGar", {{"SVET", "textures/icon_svet.png"},
                                                     {"POVORL", "textures/icon_povorl.png"},
                                                     {"POVORR", "textures/icon_povorr.png"},
                                                     {"POVORA", "textures/icon_povora.png"}}));
  o["components"].push_back(Component("network_standin", {{"Root", "WindowCanvas/NetworkWindow"}}));
  objs.push_back(std::move(o));
  // Added before the spawner is looked up: growing the list can move its objects and would leave
  // an earlier pointer dangling.
  objs.push_back(GarageWindows());
  // The car on show is the garage's version of each car.
  if (ojson* spawner = FindObject(objs, "CarSpawn")) {
    for (ojson& c : (*spawner)["components"]) {
      if (c.value("type", std::string()) != "spawn") continue;
      ojson cars = ojson::array();
      for (int i = 0; i < 3; ++i) cars.push_back({{"template", "car" + std::to_string(i) + "_garage"}});
      // Replaces the whole car list and leaves the spawner's other fields as they were. A garage
      // without CarSpawn is passed over without an error.
      c["fields"]["car"] = std::move(cars);
    }
  }
}

void AddTown(ojson& objs) {
  // These pointers reach into the scene's list, so nothing may be added to objs itself until the
  // last of them has been used.
  ojson* cam = FindObject(objs, "MainCamera");
  ojson* stations = FindObject(objs, "RepairStations");
  ojson* canvas = FindObject(objs, "Canvas");
  if (!cam || !stations || !canvas) throw std::runtime_error("the town needs MainCamera, RepairStations and Canvas");
  ojson list = ojson::array();
  // A station group with no children gives an empty list, which the check below turns into an
  // error.
  for (const ojson& s : (*stations)["children"]) list.push_back("RepairStations/" + s.value("name", std::string()));
  // The emergency call must always have somewhere to go.
  if (list.empty()) throw std::runtime_error("the town has no repair station under RepairStations");
  // Anchored to the middle of the left edge, 560 wide and 1080 high. It starts inactive, and
  // menupause gets its path.
  ojson panel = UiRect("PausePanel", Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(0), Vec2(560, 1080));
  panel["active"] = false;
  panel["components"].push_back(Component("Image", {{"color", J(Color(0, 0, 0, 0.45f))}, {"raycastTarget", false}}));
  (*canvas)["children"].push_back(std::move(panel));
  ojson pause = {{"RepairStations", std::move(list)}, {"pausepanel", "Canvas/PausePanel"}, {"customSkin", kSkin}};
  // The minimap must already be on the camera when this runs; otherwise the field is written as an
  // explicit null.
  pause["go_minimap"] = HasComponent(*cam, "minimap") ? ojson("MainCamera#minimap") : ojson(nullptr);
  (*cam)["components"].push_back(Component("menupause", std::move(pause)));
  // Comes last because adding to objs may invalidate cam, stations and canvas.
  ojson o = Object("Menu", Vec3(0));
  AddCommonMenus(o, false);
  objs.push_back(std::move(o));
}

}  // namespace

// The scenes must already hold their basic objects: AddTown throws without its camera, repair
// stations and canvas. It runs last, so by then the files have been put out and the start and
// garage scenes extended.
void AddMenuScenes(const World& w, SceneDocs& scenes, Content& out) {
  (void)w;
  out.PutJson(kSkin, Skin());
  // The flag and icon paths are spelled out again where AddCommonMenus and AddGarage hand them to
  // components; a renamed picture has to be changed in both places.
  out.Put("textures/flag_eng.png", EnglishFlag().Png());
  out.Put("textures/flag_rus.png", RussianFlag().Png());
  out.Put("textures/icon_povorl.png", ArrowIcon(true).Png());
  out.Put("textures/icon_povorr.png", ArrowIcon(false).Png());
  out.Put("textures/icon_povora.png", HazardIcon().Png());
  out.Put("textures/icon_svet.png", LightsIcon().Png());
  AddGarageCarTemplates(out);
  AddStart(scenes.start);
  AddGarage(scenes.garage);
  AddTown(scenes.town);
}

}  // namespace rh::world
