/*
 * Gives each test its own data folder and fresh global state, then lets the test build the scene
 * itself. SetUp only prepares paths, statics and modules; Build creates the objects and fills the
 * public pointers, so those are null until a test calls it. Afterwards a test changes the scene,
 * steps it with Frame and reads the result through Shown, WindowsOn and FileLines. TearDown resets
 * the same globals, so nothing carries over to the next test.
 */
#pragma once
// A warehouse network in an empty scene: windows at points, the two order screens with their
// texts, a route finder over a few road nodes, a car standing by, and a fresh progress state in
// a temporary data folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/cargo/cargo_module.h"
#include "game/cargo/endzakazmenu.h"
#include "game/cargo/openskladmenu.h"
#include "game/cargo/sklad.h"
#include "game/cargo/sklads.h"
#include "game/navigation/minimap.h"
#include "game/navigation/minimap_checkpoints.h"
#include "game/navigation/minimap_gps.h"
#include "game/state/money.h"
#include "game/state/save_progress.h"
#include "game/state/selected_car.h"
#include "game/state/state_module.h"
#include "game/vehicle/realspeed.h"
#include "runtime/app/ads.h"
#include "runtime/core/engine.h"
#include "runtime/core/files.h"
#include "runtime/core/game_object.h"
#include "runtime/core/paths.h"
#include "runtime/core/random.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/rect_transform.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/physics_module.h"

namespace rh::game::testing {

// One window to create. Windows with the same npunkt become children of one point object.
struct BayWindow {
  int32_t ntown, npunkt, nokno;
  Vec3 pos;
};

class CargoTest : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the text must be a writable string, and
    // afterwards it holds the real folder name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "rh_cargo_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    previousData_ = Paths::Data();
    // The data path is switched before the state reset and the module setup, so that whatever they
    // read or write there belongs to this test.
    Paths::SetData(dir_);
    ResetStateForTests();
    Sklads::ResetStatics();
    InstallPhysics();
    ASSERT_TRUE(InstallCargo(AppOptions{}));
    // A fixed seed makes the random draws the same on every run.
    Random::Seed(7);
  }
  void TearDown() override {
    Engine::ResetForTests();
    Ads::SetProvider(nullptr);
    ResetStateForTests();
    Sklads::ResetStatics();
    save_progress::ReadOrder = nullptr;
    // The path is restored before the folder is deleted, so it never points at a folder that is
    // gone.
    Paths::SetData(previousData_);
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The town's windows (three points by default) and everything around them; frames run once
  // so that every first frame has been.
  void Build(const std::vector<BayWindow>& bays = {{0, 1, 1, {0, 0, 0}},
                                                    {0, 1, 2, {10, 0, 0}},
                                                    {1, 2, 1, {300, 0, 400}},
                                                    {2, 3, 1, {-600, 0, 800}}}) {
    // Road nodes under the windows, linked both ways in a chain.
    for (size_t i = 0; i < bays.size(); ++i) {
      GameObject* n = GameObject::Create("node_" + std::to_string(i));
      n->transform().SetPosition(bays[i].pos + Vec3(0, 0, -5));
      nodes.push_back(n->AddComponent<minimap_checkpoints>());
    }
    // Written as i + 1 < size because size - 1 would wrap round for an empty list.
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
      nodes[i]->next.emplace_back(nodes[i + 1]);
      nodes[i + 1]->next.emplace_back(nodes[i]);
    }
    GameObject* cam = GameObject::Create("MainCamera");
    map = cam->AddComponent<minimap>();
    GameObject* tmpl = GameObject::Create("gpsway");
    tmpl->AddComponent<RectTransform>();
    // Only a template for the route finder, so it stays switched off itself.
    tmpl->SetActive(false);
    gps = cam->AddComponent<minimap_gps>();
    gps->baseskript = map;
    gps->gpsway = tmpl;

    // Built switched off and switched on at once, as a scene loads: the network's first frame
    // comes before the windows'.
    GameObject* root = GameObject::Create("Sklads");
    root->SetActive(false);
    for (const BayWindow& w : bays) {
      std::string point = "punkt_" + std::to_string(w.npunkt);
      // The point is created by its first window and reused by later ones: the four default
      // windows share three points, with the first two under punkt_1.
      Transform* p = root->transform().Find(point);
      if (!p) {
        GameObject* pg = GameObject::Create(point);
        pg->transform().SetParent(&root->transform());
        p = &pg->transform();
      }
      GameObject* go = GameObject::Create("okno_" + std::to_string(w.npunkt) + "_" + std::to_string(w.nokno));
      go->transform().SetParent(p);
      go->transform().SetPosition(w.pos);
      go->SetTag("Sklad");
      auto* s = go->AddComponent<Sklad>();
      s->ntown = w.ntown, s->npunkt = w.npunkt, s->nokno = w.nokno;
      windows.push_back(s);
    }
    offer = Screen<openskladmenu>("OpenSkladMenu", {"textopen", "textfinish", "textdistan", "texttype", "textdamage", "textves", "textcost"});
    delivery = Screen<endzakazmenu>("EndZakazMenu", {"textopen", "textstart", "textdistan", "texttype", "textdamage", "textves", "textcost"});
    // Added after the windows are in place and wired up while the root is still off, so its links
    // to the screens and the route finder are set before its first frame.
    net = root->AddComponent<Sklads>();
    net->openbutton = offer->gameObject();
    net->openEndZakazMenu = delivery->gameObject();
    net->minimap = gps;
    root->SetActive(true);
    offer->based = net;
    delivery->based = net;
    car = Car("car", "Player");
    Frame();
  }

  // Builds a menu with one child text per name and files each under "screen/field", such as
  // "OpenSkladMenu/textopen", the key Shown expects. `fields` must name every text assigned below;
  // a missing one would be stored as a null pointer. The screen is left switched off.
  template <class S>
  S* Screen(const std::string& name, const std::vector<std::string>& fields) {
    GameObject* go = GameObject::Create(name);
    auto* s = go->AddComponent<S>();
    for (const std::string& f : fields) {
      GameObject* t = GameObject::Create(f);
      t->transform().SetParent(&go->transform());
      texts[name + "/" + f] = t->AddComponent<Text>();
    }
    s->textopen = texts[name + "/textopen"];
    s->textdistan = texts[name + "/textdistan"];
    s->texttype = texts[name + "/texttype"];
    s->textdamage = texts[name + "/textdamage"];
    s->textves = texts[name + "/textves"];
    s->textcost = texts[name + "/textcost"];
    // The branch not taken is never compiled for that menu type, so neither class needs the
    // other's field.
    if constexpr (std::is_same_v<S, openskladmenu>) s->textfinish = texts[name + "/textfinish"];
    else s->textstart = texts[name + "/textstart"];
    go->SetActive(false);
    return s;
  }

  // A body with a box collider and a speedometer, tagged `tag`.
  BoxCollider* Car(const std::string& name, const std::string& tag) {
    GameObject* go = GameObject::Create(name);
    go->SetTag(tag);
    go->AddComponent<realspeed>();
    return go->AddComponent<BoxCollider>();
  }
  // Sets the whole-number and the float speed together so they agree. The collider's object must
  // carry a realspeed, as those from Car do.
  void Speed(Collider* c, int32_t spe) {
    auto* s = c->gameObject()->GetComponent<realspeed>();
    s->spe = spe;
    s->Speed = static_cast<float>(spe);
  }
  // Throws for a name that Screen did not register, so a mistyped key fails the test.
  std::string Shown(const std::string& name) const { return texts.at(name)->text; }
  void Frame() { Engine::RunFrame(1.0f / 60); }
  int WindowsOn() const {
    int n = 0;
    // Counts each window's own switch, not whether its parents are on.
    for (Sklad* w : windows) n += w->gameObject()->activeSelf() ? 1 : 0;
    return n;
  }
  // A missing file gives no lines. A final line break adds no empty line, but blank lines inside
  // are kept: "a\n\nb\n" gives a, an empty line and b.
  std::vector<std::string> FileLines() const {
    std::vector<std::string> lines;
    std::string text = files::ReadAll(dir_ + "/saveplayer.kvz").value_or("");
    for (size_t a = 0, b; a < text.size(); a = b + 1) {
      b = text.find('\n', a);
      if (b == std::string::npos) b = text.size();
      lines.push_back(text.substr(a, b - a));
    }
    return lines;
  }

  std::string dir_, previousData_;
  std::vector<minimap_checkpoints*> nodes;
  std::vector<Sklad*> windows;
  // Text components of both screens, keyed as described at Screen.
  std::map<std::string, Text*> texts;
  minimap* map = nullptr;
  minimap_gps* gps = nullptr;
  Sklads* net = nullptr;
  openskladmenu* offer = nullptr;
  endzakazmenu* delivery = nullptr;
  BoxCollider* car = nullptr;
};

}  // namespace rh::game::testing
