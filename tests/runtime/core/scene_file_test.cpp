/*
 * Builds scenes from JSON and compares the resulting objects, fields, references and log lines
 * with what the text asks for. Documents go in three ways: already parsed, as templates that
 * scenes then instantiate, or as files written to a temporary path and loaded from there. Lamp is
 * the test component whose registered fields cover the kinds of value a scene can hold, so a test
 * that uses it registers it before building. Successful builds run inside a scene batch, and log
 * captures are opened late enough to hold just the lines of the load under test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <typeindex>

#include "recorder.h"
#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/core/scene.h"
#include "runtime/core/scene_file.h"

using namespace rh;
using nlohmann::json;

namespace {
// A field type whose codec reads only parsed documents.
struct Beam {
  float width = 1;
  bool operator==(const Beam&) const = default;
};
}  // namespace

template <>
struct rh::FieldCodec<Beam> {
  // The object and key checks must come first: v is const, so indexing it with a missing key is
  // undefined instead of adding the key. Width goes through the float codec, so a Beam refuses the
  // same numbers as a plain float field.
  static bool Read(const json& v, Beam& out, FieldContext& ctx) {
    return v.is_object() && v.contains("width") && FieldCodec<float>::Read(v["width"], out.width, ctx);
  }
  // The doubled braces make an object: a list whose elements are pairs starting with a string
  // becomes key and value.
  static json Write(const Beam& b) { return {{"width", b.width}}; }
};

namespace {
// The initial values matter to the tests: a field whose JSON value is refused must still hold
// them, such as power 1 and count 0.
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
  Beam beam;
  // Left out of the registration, so no scene text can set it; only Awake writes it.
  bool sawTargetInAwake = false;
  void Awake() override { sawTargetInAwake = target.get() != nullptr; }
};

// The strings given here are the keys a scene uses under "fields", and "Lamp" is its "type". A key
// without an entry here is reported as an unknown field.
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
      .Field("partner", &Lamp::partner)
      .Field("beam", &Lamp::beam);
}

// "test.json" is just a label, no such file is read; it is the prefix the tests expect on each
// warning. The batch stays open over the whole build, so that Awake finds the references already
// set.
bool Build(const json& doc) {
  Scene::Current().BeginBatch();
  bool ok = SceneFile::BuildScene(doc, "test.json");
  Scene::Current().EndBatch();
  return ok;
}
}  // namespace

// Covers three forms of reference: "Pole" names a root object that comes later in the document,
// "./body/wheel" starts at the lamp's own object, and "Pole#Lamp" picks a component on the named
// object.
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
  // The document gives three numbers; the missing alpha becomes 1.
  EXPECT_EQ(lamp->color, Color(1, 0, 0, 1));
  EXPECT_EQ(lamp->levels, (std::vector<float>{0.5f, 1.f}));
  GameObject* pole = nullptr;
  // Pole is built inactive, and passing true makes the walk reach inactive objects too.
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
  // The wheel sits 2 along z under a car turned 90 degrees about y, so that offset points along x:
  // 1 + 2 = 3.
  EXPECT_NEAR(car->transform().Find("body/wheel")->position().x, 3, 1e-4);
}

// References into an object with many children (a town's root) name the first child of each name.
TEST(SceneFileTest, ReferencesIntoACrowdedObjectFindTheFirstOfEachName) {
  RegisterLamp();
  json town = {{"name", "Town"}, {"children", json::array()}};
  // House0 to House39 take child indices 0 to 39, which puts the two Twins at 40 and 41. The
  // checks below rely on these positions.
  for (int i = 0; i < 40; ++i) town["children"].push_back({{"name", "House" + std::to_string(i)}});
  town["children"].push_back({{"name", "Twin"}, {"children", {{{"name", "door"}}}}});
  town["children"].push_back({{"name", "Twin"}, {"children", {{{"name", "door"}}, {{"name", "bell"}}}}});
  // Makes an object with a single Lamp whose target is the given reference.
  auto lamp = [](const std::string& name, const std::string& target) {
    return json{{"name", name}, {"components", {{{"type", "Lamp"}, {"fields", {{"target", target}}}}}}};
  };
  // The root's own lamp refers to one of its children by a relative path, next to the full paths
  // used by the other lamps.
  town["components"] = {{{"type", "Lamp"}, {"fields", {{"target", "./House39"}}}}};
  json doc = {{"objects", {town, lamp("A", "Town/Twin/door"), lamp("B", "Town/House37"),
                           lamp("C", "Town/Twin/bell"), lamp("D", "Town/Nobody")}}};
  LogCapture log;
  ASSERT_TRUE(Build(doc));
  Transform& root = GameObject::Find("Town")->transform();
  auto target = [](const char* name) { return GameObject::Find(name)->GetComponent<Lamp>()->target.get(); };
  EXPECT_EQ(target("A"), root.Find("Twin/door")->gameObject());
  EXPECT_EQ(root.Find("Twin/door")->parent(), root.GetChild(40)) << "the first Twin";
  EXPECT_EQ(target("B"), root.GetChild(37)->gameObject());
  // The path settles on the first Twin and does not go back to try the second, which does have a
  // bell.
  EXPECT_EQ(target("C"), nullptr) << "the first Twin has no bell";
  EXPECT_EQ(target("D"), nullptr);
  EXPECT_EQ(root.gameObject()->GetComponent<Lamp>()->target.get(), root.GetChild(39)->gameObject());
  int unresolved = 0;
  for (const std::string& line : log.Texts()) unresolved += line.find("names no object") != std::string::npos;
  EXPECT_EQ(unresolved, 2) << "the bell and Nobody";
}

// A bad part costs only itself: the unknown component is skipped, and the Lamp behind it is still
// built and still reported as components[1], its place in the document.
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

// Instances take their own name and position but keep the template's tag, components and children.
// The template has to be registered before the scene is built, because the scene finds it by name.
TEST(SceneFileTest, TemplatesAndInstancesFromFiles) {
  RegisterLamp();
  json tmpl = json::parse(R"({"template": {"name": "pole", "tag": "stolb",
      "components": [{"type": "Lamp", "fields": {"mount": "pole/top", "power": 4}}],
      "children": [{"name": "top", "position": [0, 5, 0]}]}})");
  std::vector<std::unique_ptr<GameObject>> tree;
  ASSERT_TRUE(SceneFile::BuildTemplate(tmpl, "pole.json", &tree));
  // Moving the tree hands the template's objects over to the registry, which owns them from here
  // on.
  Templates::Register("pole", std::move(tree));
  json doc = json::parse(R"({"objects": [
    {"instance": "pole", "name": "pole1", "position": [10, 0, 0]},
    {"instance": "pole", "name": "pole2", "position": [20, 0, 0]},
    {"name": "ref", "components": [{"type": "Lamp", "fields": {"target": {"template": "pole"}}}]}
  ]})");
  ASSERT_TRUE(Build(doc));
  auto poles = GameObject::FindGameObjectsWithTag("stolb");
  // Just the two instances are found: the template carries the same tag but is not part of the
  // scene.
  ASSERT_EQ(poles.size(), 2u);
  EXPECT_EQ(poles[1]->name(), "pole2");
  auto* lamp = poles[1]->GetComponent<Lamp>();
  EXPECT_FLOAT_EQ(lamp->power, 4.f);
  ASSERT_TRUE(lamp->mount);
  // "pole/top" is resolved inside each copy, so the second lamp points to its own top: x 20 from
  // the instance, y 5 from the child. A reference left on the template's top would not give x 20.
  EXPECT_NEAR(lamp->mount->position().x, 20, 1e-4);
  EXPECT_NEAR(lamp->mount->position().y, 5, 1e-4);
  // A {"template": ...} reference gives the registered template itself, not a copy made from it.
  EXPECT_EQ(GameObject::Find("ref")->GetComponent<Lamp>()->target.get(), Templates::Get("pole"));
}

// Separates the two outcomes: false when the document has no usable "objects" array, true when
// single entries or properties are bad, which are logged while the rest is still built.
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

namespace {
// Counts the lines, where Contains would also accept a warning that is repeated.
int LinesWith(const LogCapture& log, const std::string& part) {
  int n = 0;
  for (auto& line : log.Texts()) n += line.find(part) != std::string::npos;
  return n;
}

// Gives open depth times, then inner, then close depth times: Nested(2, "[", "", "]") is "[[]]".
std::string Nested(int depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}
}  // namespace

// Every case is a file on disk, loaded the way the game loads scenes: no case may end the process;
// each gives its warning and the field's default, or refuses the file as a whole.
TEST(SceneFileTest, HostileFilesWarnAndFallBack) {
  RegisterLamp();
  // The process id keeps test processes running side by side from writing the same file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("rh_hostile_scene_" + std::to_string(::getpid()) + ".json")).string();
  // Takes the text of the "fields" value, not a parsed document, so a case can hold text that is
  // not valid JSON.
  auto lamp = [](const std::string& fields) {
    return R"({"objects": [{"name": "L", "components": [{"type": "Lamp", "fields": )" + fields + "}]}]}";
  };
  // loads is the expected result of LoadScene. warning is a part that exactly one log line must
  // contain; when empty, it is not checked. check runs after the load, also for refused files,
  // where it does nothing.
  struct Case {
    std::string what, text;
    bool loads;
    std::string warning;
    std::function<void()> check;
  };
  // Returns a check that runs later, so the expected values are captured by copy; references to
  // these parameters would dangle by then. The ASSERTs leave only the returned lambda, not the
  // whole test.
  auto lampIs = [](float power, int count, Vec3 offset) {
    return [=] {
      GameObject* g = GameObject::Find("L");
      ASSERT_NE(g, nullptr);
      auto* l = g->GetComponent<Lamp>();
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->power, power);
      EXPECT_EQ(l->count, count);
      EXPECT_EQ(l->offset, offset);
      EXPECT_EQ(l->turn, IdentityQuat());
    };
  };
  auto named = [](const char* name) {
    return [=] { EXPECT_NE(GameObject::Find(name), nullptr) << name; };
  };
  const std::string deepChildren =
      R"({"objects": [)" + Nested(8000, R"({"name": "n", "children": [)", "", "]}") + "]}";
  const std::string badValue = "test.json: objects[0].components[0].fields.";
  // What decides between a lost field and a refused file is whether the text parses. 1e39 fits a
  // double but exceeds the largest float, about 3.4e38, so only "power" keeps its default and
  // "count" is still read as 2. 1e400 overflows the double itself, so the file is refused, as are
  // ten million digits. 3000000000 is valid JSON but above the int limit of 2147483647. A very
  // long field name is quoted up to 200 characters, followed by dots.
  std::vector<Case> cases = {
      {"name of the wrong type", R"({"objects": [{"name": 7}]})", true,
       "objects[0]: \"name\" must be a string; the object is called \"GameObject\"", named("GameObject")},
      {"name null", R"({"objects": [{"name": null, "tag": 3}]})", true, "\"tag\" must be a string",
       named("GameObject")},
      {"children 8000 deep", deepChildren, false, "nest deeper than 256 levels", [] {}},
      {"a field value nested 100000 deep", lamp(R"({"levels": )" + Nested(100000, "[", "", "]") + "}"),
       false, "nest deeper than 256 levels", [] {}},
      {"float beyond range", lamp(R"({"power": 1e39, "count": 2})"), true, "fields.power: bad value",
       lampIs(1, 2, Vec3(0))},
      {"number overflowing double", lamp(R"({"power": 1e400})"), false, "not valid JSON", [] {}},
      {"integer beyond range", lamp(R"({"count": 3000000000})"), true, "fields.count: bad value",
       lampIs(1, 0, Vec3(0))},
      {"fraction beyond integer range", lamp(R"({"count": -1e300})"), true, "fields.count: bad value",
       lampIs(1, 0, Vec3(0))},
      {"vector with a huge member", lamp(R"({"offset": [1, 1e39, 0]})"), true, "fields.offset: bad value",
       lampIs(1, 0, Vec3(0))},
      {"zero quaternion", lamp(R"({"turn": [0, 0, 0, 0]})"), true, "fields.turn: bad value",
       lampIs(1, 0, Vec3(0))},
      {"wrong types", lamp(R"({"power": null, "count": "3", "offset": {"x": 1}, "on": [true]})"), true,
       "fields.on: bad value", lampIs(1, 0, Vec3(0))},
      {"a 10 MB line of digits", lamp(R"({"power": )" + std::string(10'000'000, '9') + "}"), false,
       "not valid JSON", [] {}},
      {"a 5 MB field name", lamp("{\"" + std::string(5'000'000, 'k') + "\": 1}"), true,
       "\"Lamp\" has no field \"" + std::string(200, 'k') + "\"...", lampIs(1, 0, Vec3(0))},
      {"NaN is not JSON", lamp(R"({"power": NaN})"), false, "not valid JSON", [] {}},
      {"position out of range", R"({"objects": [{"name": "P", "position": [0, -1e39, 0]}]})", true,
       "\"position\" must be [x, y, z]", named("P")},
  };
  // A huge array is read whole: its memory is that of the file.
  std::string many = "[";
  // The comma goes before every number but the first; the closing bracket is added where the case
  // is pushed below.
  for (int i = 0; i < 300'000; ++i) many += (i ? ",0.5" : "0.5");
  cases.push_back({"an array of 300000 numbers", lamp(R"({"levels": )" + many + "]}"), true, "", [] {
    EXPECT_EQ(GameObject::Find("L")->GetComponent<Lamp>()->levels.size(), 300'000u);
  }});
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, Find could return an object of the previous case, and the count of zero for
    // refused files would fail.
    Scene::Current().UnloadAll();
    ASSERT_TRUE(files::WriteAtomic(path, c.text));
    LogCapture log;
    Scene::Current().BeginBatch();
    bool loaded = SceneFile::LoadScene(path);
    Scene::Current().EndBatch();
    EXPECT_EQ(loaded, c.loads);
    if (!c.warning.empty()) {
      // The printed log is cut to 2000 characters, so that a failure does not flood the output.
      EXPECT_EQ(LinesWith(log, c.warning), 1) << ::testing::PrintToString(log.Texts()).substr(0, 2000);
    }
    for (auto& line : log.Texts()) EXPECT_LT(line.size(), 1000u) << "a log line quotes too much";
    if (!c.loads) {
      int objects = 0;
      // The comma operator counts the object, then returns true to go on with the walk.
      Scene::Current().ForEachObject(true, [&](GameObject*) { return ++objects, true; });
      EXPECT_EQ(objects, 0) << "a refused file builds nothing";
    }
    c.check();
  }
  files::Remove(path);
}

// The same limit has a milder result here than for a file: with no text to refuse, the build
// succeeds and drops what lies below the limit, with one line for the whole cut.
TEST(SceneFileTest, DocumentsBuiltInCodeAreCutAtTheDepthLimit) {
  json doc = json::object();
  json* at = &doc;
  for (int i = 0; i < 2000; ++i) {
    (*at)["name"] = "n";
    (*at)["children"] = json::array({json::object()});
    // Moves down to the child just added. Later rounds change only what lies below it, so the
    // pointer stays valid.
    at = &(*at)["children"][0];
  }
  LogCapture log;
  ASSERT_TRUE(Build(json{{"objects", json::array({doc})}}));
  EXPECT_EQ(LinesWith(log, "objects nest deeper than 256 levels; the rest is skipped"), 1);
  Scene::Current().UnloadAll();
}

namespace {
// What a load decided, to compare two loads: objects in creation order with their properties,
// parents and components, every field as the registry writes it (floats exactly), and the
// lamps' references by the object they name.
std::string DescribeScene() {
  // Objects have different addresses in each load, so they are described by their place in the
  // walk, which two equal loads share.
  std::map<const GameObject*, int> index;
  std::vector<GameObject*> all;
  Scene::Current().ForEachObject(true, [&](GameObject* g) {
    index[g] = static_cast<int>(all.size());
    all.push_back(g);
    return true;
  });
  // A float widened to double and dumped by json prints enough digits to read back the same value,
  // so floats that differ print differently, and -0.0 is kept apart from 0.0.
  auto bits = [](const float* f, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += json(f[i]).dump() + " ";
    return s;
  };
  // Gives "-" for null, the object's number if the walk met it, and -2 for an object outside the
  // scene, such as a template. The count test is needed because index[g] would insert an unknown
  // object as 0 and make it look like the first one.
  auto of = [&](const GameObject* g) { return g ? std::to_string(index.count(g) ? index[g] : -2) : "-"; };
  std::string out;
  for (GameObject* g : all) {
    Transform& t = g->transform();
    Vec3 p = t.localPosition(), s = t.localScale();
    Quat q = t.localRotation();
    // Copied member by member to fix the order w, x, y, z, whatever order Quat keeps in memory.
    float r[4] = {q.w, q.x, q.y, q.z};
    out += json(g->name()).dump() + " " + json(g->tag()).dump() + " layer " + std::to_string(g->layer()) +
           (g->activeSelf() ? " on" : " off") + " parent " + of(t.parent() ? t.parent()->gameObject() : nullptr) +
           " at " + bits(&p.x, 3) + "turn " + bits(r, 4) + "scale " + bits(&s.x, 3) + "\n";
    for (auto& c : g->components()) {
      const Component& component = *c;
      // typeid of a reference to a polymorphic object gives its actual class, here Lamp and not
      // Component, which is the key the registry is searched with.
      const ComponentType* type = ComponentRegistry::Find(std::type_index(typeid(component)));
      out += "  " + (type ? type->name : "?") + (c->enabled() ? "" : " disabled") + ":";
      if (type)
        for (auto& f : type->fields) out += " " + f.name + "=" + f.write(*c).dump();
      // Adds the references as object numbers, so a lamp that points to the wrong object of an
      // equal name still shows up as a difference.
      if (auto* lamp = dynamic_cast<Lamp*>(c.get()))
        out += " refs " + of(lamp->target.get()) + " " + of(lamp->mount ? lamp->mount->gameObject() : nullptr) +
               " " + of(lamp->partner ? lamp->partner->gameObject() : nullptr);
      out += "\n";
    }
  }
  return out;
}

// For "same_scene" in process 1234, the file name is rh_same_scene_1234.json.
std::string TempScenePath(const std::string& what) {
  return (std::filesystem::temp_directory_path() /
          ("rh_" + what + "_" + std::to_string(::getpid()) + ".json")).string();
}
}  // namespace

// A scene read from its file gives what the same text parsed as a document gives: the same
// objects, fields bit for bit, references, and the same log lines.
TEST(SceneFileTest, AFileBuildsWhatItsParsedDocumentBuilds) {
  RegisterLamp();
  const std::string path = TempScenePath("same_scene");
  // A parsed json object sorts its keys and keeps the last of equal ones, so "Mast" replaces the
  // earlier name and "count" ends as -0. Reading the file must come to the same result and the
  // same order of warnings. 1e-400 merely underflows to zero and is accepted, unlike 1e400.
  const std::vector<std::string> scenes = {
      R"({"objects": [
        {"name": "Car", "tag": "Player", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0],
         "scale": [1e-3, 2.5e2, -0.0], "active": true,
         "components": [{"type": "Lamp", "enabled": true, "fields": {
            "power": 2.5, "count": 3, "on": 1, "label": "h\u00e9ad\n\"quoted\" \ud83d\ude97", "offset": [0, 1, 0],
            "turn": [1, 0, 0, 0], "color": [1, 0, 0], "levels": [0.5, 1, -0, 1e-400, 3.4028234663852886e38],
            "target": "Pole", "mount": "./body/wheel", "partner": "Pole#Lamp", "beam": {"width": 0.25}}}],
         "children": [{"name": "body", "children": [{"name": "wheel", "position": [0, 0, 2]}]}]},
        {"name": "Pole", "active": false, "components": [{"type": "Lamp", "enabled": false}]}]})",
      // Fields out of order, equal keys, numbers of every kind into every field type.
      R"({"objects": [{"name": "Мачта", "name": "Mast", "components": [{"type": "Lamp", "fields": {
            "partner": ".#Lamp", "count": 2, "power": 9007199254740993, "count": -0, "label": "second",
            "levels": [18446744073709551615, -9223372036854775808, 1.5e300, 0.1], "on": false, "mount": null,
            "turn": [30, -45.5, 1e2], "target": ".", "offset": [0.1, 0.2, 0.30000000000000004]}}]},
        {"name": "Int", "components": [{"type": "Lamp", "fields": {"count": 2.9, "power": -7}},
                                       {"type": "Lamp", "fields": {"count": -2147483648}}]}]})",
      // Warnings: each line as before, and in the same order.
      R"({"objects": [4, {"name": 7, "tag": [], "layer": 32, "position": [1, 2], "rotation": "x", "scale": {},
          "active": 1, "components": [{"type": "Nope"}, {"type": "Nope"}, {"type": "Nope"}, {"fields": {}}, 7,
            {"type": "Lamp", "enabled": "yes", "fields": {"power": "strong", "glow": 1, "target": "Missing/thing",
             "mount": 5, "levels": [1, "x"], "count": 1e10, "beam": {"width": "wide"}}},
            {"type": "Lamp", "fields": []}],
          "children": {"x": 1}},
        {"instance": 3}, {"instance": "no_such_template"},
        {"name": "Kids", "components": 1, "children": [{"name": "k", "layer": -1}, []]}]})",
  };
  for (const std::string& text : scenes) {
    SCOPED_TRACE(text.substr(0, 120));
    ASSERT_TRUE(files::WriteAtomic(path, text));
    std::vector<std::string> scene, lines;
    // The file goes first, so index 0 below is the file's result and index 1 the document's.
    for (bool fromFile : {true, false}) {
      Scene::Current().UnloadAll();
      Templates::Clear();  // a missing template is reported once
      LogCapture log;
      Scene::Current().BeginBatch();
      // The document is built under the same path, because log lines start with it and would
      // otherwise differ.
      EXPECT_TRUE(fromFile ? SceneFile::LoadScene(path) : SceneFile::BuildScene(json::parse(text), path));
      Scene::Current().EndBatch();
      scene.push_back(DescribeScene());
      // Printing the whole list to one string makes the comparison cover the number and the order
      // of the lines as well as their text.
      lines.push_back(::testing::PrintToString(log.Texts()));
    }
    EXPECT_EQ(scene[0], scene[1]);
    EXPECT_EQ(lines[0], lines[1]);
  }
  Scene::Current().UnloadAll();
  files::Remove(path);
}

// A file that is not a scene is refused with one error line naming it, and builds nothing.
TEST(SceneFileTest, ARefusedFileGivesOneErrorNamingIt) {
  const std::string path = TempScenePath("refused_scene");
  struct Case {
    std::string text, error;
  };
  const std::string notJson = path + ": not valid JSON";
  // The texts fail in different ways: empty, cut off, a second value after the first, a number
  // beyond double, half of a surrogate pair, the byte c3 without the continuation byte UTF-8
  // requires, single quotes, and 300 levels of nesting. The last two are valid JSON with no
  // "objects" array.
  const std::vector<Case> cases = {
      {"", notJson},
      {R"({"objects": [{"name": "a"})", notJson},
      {R"({"objects": [{"name": "a"}]} {})", notJson},
      {R"({"objects": [{"name": "a", "position": [1e400, 0, 0]}]})", notJson},
      {R"({"objects": [{"name": "\ud800"}]})", notJson},
      {"{\"objects\": [{\"name\": \"\xc3\x28\"}]}", notJson},
      {R"({"objects": [{"name": 'a'}]})", notJson},
      {"{\"objects\": " + Nested(300, "[", "", "]") + "}",
       path + ": arrays and objects nest deeper than 256 levels; the file is not used"},
      {"[]", path + ": a scene needs an \"objects\" array"},
      {R"({"objects": {}})", path + ": a scene needs an \"objects\" array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    Scene::Current().UnloadAll();
    ASSERT_TRUE(files::WriteAtomic(path, c.text));
    LogCapture log;
    EXPECT_FALSE(SceneFile::LoadScene(path));
    // Compares the full list, so any extra line fails the test too.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{c.error});
    EXPECT_EQ(Scene::Current().objectCount(), 0u);
  }
  files::Remove(path);
  // Opened after the loop, so it holds just the line for the file that was removed.
  LogCapture log;
  EXPECT_FALSE(SceneFile::LoadScene(path));
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Cannot read " + path});
}

// A scene file read ahead (as a requested load does) is what the load builds, unless the file was
// replaced or removed meanwhile, or another file is loaded: then the load reads the file itself.
TEST(SceneFileTest, AFileReadAheadIsUsedOnlyWhileItStaysTheSame) {
  const std::string path = TempScenePath("ahead_scene"), other = TempScenePath("ahead_other");
  auto scene = [](const char* name) { return std::string(R"({"objects": [{"name": ")") + name + "\"}]}"; };
  // meanwhile runs between reading ahead and loading, and stands for what can happen to the file
  // in that gap.
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::string load, expect;  // the path loaded, the object found ("" for a failed load)
  } cases[] = {
      {"unchanged", [] {}, path, "first"},
      {"replaced", [&] { ASSERT_TRUE(files::WriteAtomic(path, scene("again"))); }, path, "again"},
      {"removed", [&] { files::Remove(path); }, path, ""},
      {"another file", [] {}, other, "other"},
  };
  // Written once, as no case changes it; the other path is written anew each round because two
  // cases replace or remove it.
  ASSERT_TRUE(files::WriteAtomic(other, scene("other")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(files::WriteAtomic(path, scene("first")));
    Scene::Current().UnloadAll();
    SceneFile::PrefetchScene(path);
    c.meanwhile();
    // Opened after the read-ahead, so a failed load has to log its own error to pass.
    LogCapture log;
    Scene::Current().BeginBatch();
    const bool ok = SceneFile::LoadScene(c.load);
    Scene::Current().EndBatch();
    EXPECT_EQ(ok, !c.expect.empty());
    if (c.expect.empty()) {
      EXPECT_EQ(log.Texts(), std::vector<std::string>{"Cannot read " + c.load});
    } else {
      // Each text names its object differently, so the name tells which content was built: using
      // the old text in the "replaced" case would give "first" and leave "again" missing.
      EXPECT_NE(GameObject::Find(c.expect), nullptr);
    }
  }
  Scene::Current().UnloadAll();
  files::Remove(path);
  files::Remove(other);
}
