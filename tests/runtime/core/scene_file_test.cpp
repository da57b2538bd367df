#include <gtest/gtest.h>

#include "recorder.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/core/scene.h"
#include "runtime/core/scene_file.h"

using namespace rh;
using nlohmann::json;

namespace {
class Lamp : public Behaviour<Lamp> {
 public:
  float power = 1;
  int count = 0;
  bool on = false;
  std::string label = "x";
  Vec3 offset{0};
  Quat turn = IdentityQuat();
  Color color;
  std::vector<float> levels;
  Ref<GameObject> target;
  Ref<Transform> mount;
  Ref<Lamp> partner;
  bool sawTargetInAwake = false;
  void Awake() override { sawTargetInAwake = target.get() != nullptr; }
};

void RegisterLamp() {
  ComponentRegistry::Register<Lamp>("Lamp")
      .Field("power", &Lamp::power)
      .Field("count", &Lamp::count)
      .Field("on", &Lamp::on)
      .Field("label", &Lamp::label)
      .Field("offset", &Lamp::offset)
      .Field("turn", &Lamp::turn)
      .Field("color", &Lamp::color)
      .Field("levels", &Lamp::levels)
      .Field("target", &Lamp::target)
      .Field("mount", &Lamp::mount)
      .Field("partner", &Lamp::partner);
}

bool Build(const json& doc) {
  Scene::Current().BeginBatch();
  bool ok = SceneFile::BuildScene(doc, "test.json");
  Scene::Current().EndBatch();
  return ok;
}
}  // namespace

TEST(SceneFileTest, BuildsObjectsFieldsAndReferences) {
  RegisterLamp();
  json doc = json::parse(R"({"objects": [
    {"name": "Car", "tag": "Player", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Lamp", "fields": {
        "power": 2.5, "count": 3, "on": true, "label": "head", "offset": [0, 1, 0],
        "turn": [1, 0, 0, 0], "color": [1, 0, 0], "levels": [0.5, 1],
        "target": "Pole", "mount": "./body/wheel", "partner": "Pole#Lamp"}}],
     "children": [{"name": "body", "children": [{"name": "wheel", "position": [0, 0, 2]}]}]},
    {"name": "Pole", "active": false, "components": [{"type": "Lamp", "enabled": false}]}
  ]})");
  ASSERT_TRUE(Build(doc));
  GameObject* car = GameObject::Find("Car");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->tag(), "Player");
  EXPECT_EQ(car->layer(), 8);
  EXPECT_NEAR(car->transform().eulerAngles().y, 90, 1e-3);
  auto* lamp = car->GetComponent<Lamp>();
  ASSERT_NE(lamp, nullptr);
  EXPECT_FLOAT_EQ(lamp->power, 2.5f);
  EXPECT_EQ(lamp->count, 3);
  EXPECT_TRUE(lamp->on);
  EXPECT_EQ(lamp->label, "head");
  EXPECT_EQ(lamp->offset, Vec3(0, 1, 0));
  EXPECT_EQ(lamp->color, Color(1, 0, 0, 1));
  EXPECT_EQ(lamp->levels, (std::vector<float>{0.5f, 1.f}));
  GameObject* pole = nullptr;
  Scene::Current().ForEachObject(true, [&](GameObject* g) {
    if (g->name() == "Pole") pole = g;
    return true;
  });
  ASSERT_NE(pole, nullptr);
  EXPECT_FALSE(pole->activeSelf());
  EXPECT_EQ(lamp->target.get(), pole);
  EXPECT_EQ(lamp->partner.get(), pole->GetComponent<Lamp>());
  EXPECT_FALSE(pole->GetComponent<Lamp>()->enabled());
  EXPECT_EQ(lamp->mount.get(), car->transform().Find("body/wheel"));
  EXPECT_TRUE(lamp->sawTargetInAwake) << "references resolve before any created callback";
  EXPECT_NEAR(car->transform().Find("body/wheel")->position().x, 3, 1e-4);
}

TEST(SceneFileTest, ErrorsNameTheFileAndThePathAndKeepDefaults) {
  RegisterLamp();
  json doc = json::parse(R"({"objects": [
    {"name": "A", "components": [
      {"type": "Nope"},
      {"type": "Lamp", "fields": {"power": "strong", "glow": 1, "target": "Missing/thing"}}]}
  ]})");
  LogCapture log;
  ASSERT_TRUE(Build(doc));
  auto* lamp = GameObject::Find("A")->GetComponent<Lamp>();
  ASSERT_NE(lamp, nullptr);
  EXPECT_FLOAT_EQ(lamp->power, 1.f);
  EXPECT_FALSE(lamp->target);
  EXPECT_TRUE(log.Contains("test.json: objects[0].components[0]: unknown component type \"Nope\""));
  EXPECT_TRUE(log.Contains(
      "test.json: objects[0].components[1].fields.power: bad value \"strong\", keeping the default"));
  EXPECT_TRUE(log.Contains("test.json: objects[0].components[1].fields.glow: \"Lamp\" has no field \"glow\""));
  EXPECT_TRUE(log.Contains(
      "test.json: objects[0].components[1].fields.target: reference \"Missing/thing\" names no object"));
}

TEST(SceneFileTest, TemplatesAndInstancesFromFiles) {
  RegisterLamp();
  json tmpl = json::parse(R"({"template": {"name": "pole", "tag": "stolb",
      "components": [{"type": "Lamp", "fields": {"mount": "pole/top", "power": 4}}],
      "children": [{"name": "top", "position": [0, 5, 0]}]}})");
  std::vector<std::unique_ptr<GameObject>> tree;
  ASSERT_TRUE(SceneFile::BuildTemplate(tmpl, "pole.json", &tree));
  Templates::Register("pole", std::move(tree));
  json doc = json::parse(R"({"objects": [
    {"instance": "pole", "name": "pole1", "position": [10, 0, 0]},
    {"instance": "pole", "name": "pole2", "position": [20, 0, 0]},
    {"name": "ref", "components": [{"type": "Lamp", "fields": {"target": {"template": "pole"}}}]}
  ]})");
  ASSERT_TRUE(Build(doc));
  auto poles = GameObject::FindGameObjectsWithTag("stolb");
  ASSERT_EQ(poles.size(), 2u);
  EXPECT_EQ(poles[1]->name(), "pole2");
  auto* lamp = poles[1]->GetComponent<Lamp>();
  EXPECT_FLOAT_EQ(lamp->power, 4.f);
  ASSERT_TRUE(lamp->mount);
  EXPECT_NEAR(lamp->mount->position().x, 20, 1e-4);
  EXPECT_NEAR(lamp->mount->position().y, 5, 1e-4);
  EXPECT_EQ(GameObject::Find("ref")->GetComponent<Lamp>()->target.get(), Templates::Get("pole"));
}

TEST(SceneFileTest, ABrokenFileIsAnErrorNotACrash) {
  LogCapture log;
  EXPECT_FALSE(SceneFile::LoadScene("/nonexistent/scene9.json"));
  EXPECT_FALSE(SceneFile::BuildScene(json::parse(R"({"objects": 3})"), "bad.json"));
  EXPECT_TRUE(log.Contains("bad.json: a scene needs an \"objects\" array"));
  Scene::Current().BeginBatch();
  EXPECT_TRUE(SceneFile::BuildScene(json::parse(R"({"objects": [4, {"name": "ok", "layer": 99,
      "children": {"x": 1}}]})"), "odd.json"));
  Scene::Current().EndBatch();
  EXPECT_NE(GameObject::Find("ok"), nullptr);
  EXPECT_TRUE(log.Contains("odd.json: objects[0]: an object must be a JSON object"));
  EXPECT_TRUE(log.Contains("odd.json: objects[1]: \"layer\" must be an integer 0..31"));
}
