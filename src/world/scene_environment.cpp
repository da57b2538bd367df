// What the environment subsystem adds to the generated scenes: the sky pivot with the day-night
// clock, the sun and moon with their glows, the sky camera, the open country as one terrain with
// its surface lookup, the lake's two waters, and the street lamps' flares.
#include <cmath>
#include <stdexcept>
#include <string>

#include "runtime/core/log.h"
#include "world/image.h"
#include "world/scene_parts.h"
#include "world/scenes.h"

namespace rh::world {

namespace {

constexpr int kSkyLayer = 9;
constexpr float kSkyRadius = 400;  // metres from the pivot to the sun and the moon
constexpr float kSunTilt = 35;     // degrees: the sun stands 55 degrees high at noon

struct DayState {
  const char* name;
  float start, duration;
  Color ambient;
  float blend;
  Color skyTint, fog;
  float fogDensity;
  Color sun;
  float sunIntensity;
  Color sunTint, moon;
};

// The five lighting states of the town's day, in the order the clock's list holds them. By day
// the sky blend is 0 and the moon invisible; at night the blend is 1 and the sun dark.
const DayState kDay[] = {
    {"day", 7, 2, {0.46f, 0.48f, 0.52f, 1}, 0, {0.5f, 0.5f, 0.5f, 1}, {0.7f, 0.79f, 0.9f, 1}, 0.0016f,
     {1, 0.96f, 0.88f, 1}, 1.1f, {0.55f, 0.52f, 0.45f, 1}, {0.85f, 0.88f, 1, 0}},
    {"dusk", 17, 2, {0.36f, 0.3f, 0.3f, 1}, 0.45f, {0.64f, 0.44f, 0.38f, 1}, {0.6f, 0.46f, 0.42f, 1}, 0.002f,
     {1, 0.58f, 0.32f, 1}, 0.65f, {0.62f, 0.36f, 0.2f, 1}, {0.85f, 0.88f, 1, 0.25f}},
    {"night", 19, 2, {0.09f, 0.1f, 0.15f, 1}, 1, {0.5f, 0.5f, 0.56f, 1}, {0.05f, 0.065f, 0.12f, 1}, 0.0025f,
     {0.3f, 0.35f, 0.5f, 1}, 0, {0.5f, 0.4f, 0.3f, 0}, {0.85f, 0.88f, 1, 1}},
    {"late night", 23, 2, {0.07f, 0.08f, 0.12f, 1}, 1, {0.45f, 0.45f, 0.52f, 1}, {0.035f, 0.045f, 0.085f, 1}, 0.003f,
     {0.3f, 0.35f, 0.5f, 1}, 0, {0.5f, 0.4f, 0.3f, 0}, {0.8f, 0.84f, 1, 1}},
    {"dawn", 5, 2, {0.3f, 0.3f, 0.35f, 1}, 0.35f, {0.62f, 0.52f, 0.5f, 1}, {0.62f, 0.56f, 0.56f, 1}, 0.0022f,
     {1, 0.72f, 0.5f, 1}, 0.5f, {0.62f, 0.46f, 0.3f, 1}, {0.85f, 0.88f, 1, 0.2f}},
};

ojson Transition(const DayState& l) {
  return {{"enabled", true},
          {"startHour", l.start},
          {"durationInHours", l.duration},
          {"ambientLight", J(l.ambient)},
          {"skyboxBlendValue", l.blend},
          {"skyboxTintColor", J(l.skyTint)},
          {"fogColor", J(l.fog)},
          {"fogDensity", l.fogDensity},
          {"sunColor", J(l.sun)},
          {"sunIntensity", l.sunIntensity},
          {"sunTintColor", J(l.sunTint)},
          {"moonTintColor", J(l.moon)},
          {"auxColor1", J(Color(0, 0, 0, 1))},
          {"auxColor2", J(Color(0, 0, 0, 1))}};
}

// The clock's own settings must start it: a valid initial state and a day of some length.
void CheckGameTime(const ojson& fields) {
  int index = fields["InitialStateIndex"].get<int>();
  float minutes = fields["dayCycleInMinutes"].get<float>();
  if (index < 0 || index >= static_cast<int>(fields["timeOfDayTransitions"].size()) || !std::isfinite(minutes) ||
      minutes == 0) {
    Log::Error("World generator: the town's day-night clock needs an InitialStateIndex inside its transitions and "
               "a finite dayCycleInMinutes other than 0");
    throw std::runtime_error("bad day-night clock settings");
  }
}

void OnLayer(ojson& o, int layer) {
  o["layer"] = layer;
  for (ojson& c : o["children"]) OnLayer(c, layer);
}

ojson Renderer(ojson o, const std::string& mesh, const std::string& material) {
  AddRenderer(o, mesh, {material}, false, false);
  o["components"].back()["fields"]["receiveShadows"] = false;
  return o;
}

void AddSkyMaterials(Content& out) {
  auto put = [&](const std::string& name, ojson m) {
    m["name"] = name;
    out.PutJson(MaterialPath(name), m);
  };
  put("sky_sun", {{"shader", "emissive"},
                  {"color", J(Color(1, 0.93f, 0.78f, 1))},
                  {"colors", {{"_TintColor", J(Color(0.55f, 0.52f, 0.45f, 1))}}}});
  put("sky_moon", {{"shader", "emissive"},
                   {"color", J(Color(0.85f, 0.88f, 1, 0))},
                   {"colors", {{"_TintColor", J(Color(0.42f, 0.42f, 0.45f, 1))}}}});
  put("sky_glow", {{"shader", "emissive"},
                   {"color", J(Color(1, 0.82f, 0.6f, 1))},
                   {"mainTexture", "textures/sky_glow.png"},
                   {"colors", {{"_TintColor", J(Color(0.5f, 0.5f, 0.5f, 0))}}}});
  // A soft round glow: white, opaque in the middle and clear at the rim.
  Image glow(64, 64, Color(0, 0, 0, 0));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float r = std::hypot((static_cast<float>(x) + 0.5f) / 32 - 1, (static_cast<float>(y) + 0.5f) / 32 - 1);
      float a = std::pow(std::max(0.0f, 1 - r), 1.5f);
      glow.Set(x, y, Color(1, 1, 1, a));
    }
  out.Put("textures/sky_glow.png", glow.Png());
}

ojson Body(const std::string& name, const Vec3& local, const std::string& material) {
  ojson b = Renderer(Object(name, local), "primitive:sphere", material);
  b["components"].push_back(Component("SizeController", {{"minSize", 10}, {"maxSize", 20}}));
  return b;
}

ojson Glow(const std::string& name, const Vec3& local) {
  ojson g = Renderer(Object(name, local), "primitive:plane", "sky_glow");
  g["scale"] = J(Vec3(14));
  g["components"].push_back(Component("SkyGlowController", {{"degreeAboveHorizon", 30}}));
  return g;
}

ojson SkyPivot() {
  const float s = std::sin(kSunTilt * kDeg2Rad), c = std::cos(kSunTilt * kDeg2Rad);
  const Vec3 sunAt(kSkyRadius * s, -kSkyRadius * c, 0);
  ojson pivot = Object("SkyPivot", Vec3(0));
  ojson sun = Body("Sun", sunAt, "sky_sun");
  // Aimed at the pivot: its forward is (-sin 35, cos 35, 0).
  ojson light = Object("SunLight", Vec3(0), Vec3(-(90 - kSunTilt), -90, 0));
  light["components"].push_back(Component("Light", {{"type", 0},
                                                    {"color", J(Color(1, 0.96f, 0.88f, 1))},
                                                    {"intensity", 1.1},
                                                    {"shadows", true}}));
  sun["children"].push_back(std::move(light));
  pivot["children"].push_back(std::move(sun));
  pivot["children"].push_back(Body("Moon", -sunAt, "sky_moon"));
  pivot["children"].push_back(Glow("SunGlow", sunAt));
  pivot["children"].push_back(Glow("MoonGlow", -sunAt));
  OnLayer(pivot, kSkyLayer);
  ojson transitions = ojson::array();
  for (const DayState& l : kDay) transitions.push_back(Transition(l));
  ojson fields = {{"playerCamera", "MainCamera"},
                  {"attachedTo", "MainCamera"},
                  {"sun", "SkyPivot/Sun"},
                  {"moon", "SkyPivot/Moon"},
                  {"timeOfDayTransitions", std::move(transitions)},
                  {"InitialStateIndex", 0},
                  {"dayCycleInMinutes", 24},
                  {"timeInHours", 10}};
  CheckGameTime(fields);
  pivot["components"].push_back(Component("GameTime", std::move(fields)));
  return pivot;
}

// The main camera leaves the sky to a camera of its own that draws first.
void SplitSkyCamera(ojson& cam) {
  ojson kept = ojson::array();
  for (ojson& child : cam["children"])
    if (child.value("name", std::string()) != "Sky") kept.push_back(std::move(child));
  cam["children"] = std::move(kept);
  for (ojson& comp : cam["components"])
    if (comp["type"] == "Camera") {
      comp["fields"]["clearFlags"] = 3;  // depth only
      comp["fields"]["cullingMask"] = ~(1 << kSkyLayer);
    }
  ojson sky = Object("SkyCamera", Vec3(0));
  sky["components"].push_back(Component("Camera", {{"fieldOfView", 60},
                                                   {"nearClipPlane", 1},
                                                   {"farClipPlane", 1500},
                                                   {"depth", -1},
                                                   {"clearFlags", 1},
                                                   {"cullingMask", 1 << kSkyLayer},
                                                   {"useQualityDrawDistance", false}}));
  sky["components"].push_back(Component("SkyCameraController", ojson::object()));
  cam["children"].push_back(std::move(sky));
}

// Surface names of the open country as the wheels read them: each grass is layer 0, sand 1.
int SurfaceLayer(const std::string& surface) { return surface == "sand" ? 1 : 0; }

// The open country: one terrain on the shared height grid, with a weight map of one point per
// grid vertex (a point holds the surface of the cell it opens, so the lookup's truncation lands
// on the same cell the ground meshes had).
ojson OpenCountry(const World& w, SceneDocs& scenes, Content& out) {
  const Terrain& t = *w.terrain;
  const int n = t.cells();
  Image weights(n + 1, n + 1, Color(0, 0, 0, 0));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      int layer = SurfaceLayer(t.Surface(std::min(i, n - 1), std::min(j, n - 1)));
      weights.Set(i, j, layer == 1 ? Color(0, 1, 0, 0) : Color(1, 0, 0, 0));
    }
  out.Put("terrain/world_weights.png", weights.Png());
  // The cells the towns' ground hides (kept with a metre to spare, and only where that ground
  // lies at least 5 cm above the terrain): the terrain leaves them out of what it draws nearby.
  const std::vector<uint8_t> hidden = t.CoveredCells(w.townGround, 1.0f, 0.05f);
  Image covered(n, n, Color(0, 0, 0, 1));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (hidden[static_cast<size_t>(j) * n + i]) covered.Set(i, j, Color(1, 0, 0, 1));
  out.Put("terrain/world_covered.png", covered.Png());
  // The ground meshes it replaces.
  if (ojson* world = FindObject(scenes.town, "World"))
    for (ojson& chunk : (*world)["children"]) {
      ojson kept = ojson::array();
      for (ojson& part : chunk["children"])
        if (part.value("name", std::string()).rfind("Terrain_", 0) != 0) kept.push_back(std::move(part));
      chunk["children"] = std::move(kept);
    }
  const Vec3 size(t.size(), 0, t.size());
  ojson terrain = Object("Terrain", Vec3(t.min().x, 0, t.min().y));
  // Each layer carries its picture's mean colour, to the last bit, so that the terrain need not
  // decode the picture at load.
  ojson layers = ojson::array();
  for (const char* picture : {"textures/GrassHillAlbedo.png", "textures/sand.png"}) {
    ojson layer = {{"color", J(Color(1, 1, 1, 1))}, {"texture", picture}};
    auto mean = out.pictureMeans.find(picture);
    if (mean != out.pictureMeans.end())
      layer["textureMean"] = ojson::array({mean->second.r, mean->second.g, mean->second.b, 1.0f});
    layers.push_back(std::move(layer));
  }
  terrain["components"].push_back(Component("Terrain", {{"heights", "terrain/world.height"},
                                                        {"size", J(size)},
                                                        {"weights", "terrain/world_weights.png"},
                                                        {"covered", "terrain/world_covered.png"},
                                                        {"layers", std::move(layers)}}));
  // The layers' colours come per vertex; a grey grain over them gives the ground its texture.
  terrain["components"].push_back(Component("MeshRenderer", {{"materials", MaterialList({"terrain_detail"})},
                                                             {"castShadows", false},
                                                             {"receiveShadows", true},
                                                             {"isStatic", false}}));
  Image grain(256, 256, Color(1, 1, 1, 1));
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      float v = 0.8f + 0.2f * Fractal(static_cast<float>(x) / 8, static_cast<float>(y) / 8, 32, 3, 91);
      grain.Set(x, y, Color(v, v, v, 1));
    }
  out.Put("textures/terrain_detail.png", grain.Png());
  out.PutJson(MaterialPath("terrain_detail"), {{"name", "terrain_detail"},
                                               {"shader", "standard"},
                                               {"color", J(Color(1.1f, 1.1f, 1.1f, 1))},
                                               {"mainTexture", "textures/terrain_detail.png"}});
  terrain["components"].push_back(Component("TerrainCollider", {{"heights", "terrain/world.height"}, {"size", J(size)}}));
  terrain["components"].push_back(Component("Terr", ojson::object()));
  return terrain;
}

// The lake: today's water shown, and a copy with the engine's water surface, hidden, for the
// water option to choose between.
void Lake(SceneDocs& scenes, ojson& objs) {
  ojson* world = FindObject(scenes.town, "World");
  if (!world) return;
  for (ojson& chunk : (*world)["children"])
    for (ojson& part : chunk["children"]) {
      if (part.value("name", std::string()) != "Water") continue;
      ojson surface = part;
      surface["name"] = "WaterSurface";
      surface["active"] = false;
      for (ojson& comp : surface["components"])
        if (comp["type"] == "MeshRenderer") comp["fields"]["isStatic"] = false;
      surface["components"].push_back(Component("WaterSurface", {{"waterMode", 0},
                                                                 {"reflectionSize", 128},
                                                                 {"reflectionDistance", 150},
                                                                 {"reflectionMask", ~(1 << 4)},
                                                                 {"reflectivity", 0.6}}));
      surface["layer"] = 4;
      const std::string path = "World/" + chunk["name"].get<std::string>();
      ojson q = Object("WaterQuality", Vec3(0));
      q["components"].push_back(Component("waterqual", {{"a1", path + "/Water"}, {"a2", path + "/WaterSurface"}}));
      chunk["children"].push_back(std::move(surface));
      objs.push_back(std::move(q));
      return;
    }
}

void AddFlare(ojson& light) {
  light["components"].push_back(Component("LensFlare", {{"brightness", 0}, {"color", J(Color(1, 0.9f, 0.7f, 1))}}));
  light["components"].push_back(Component("lightsSkr", {{"size", 3}}));
}

// Every lamp gets its flare: the plain poles (a lamp object where their mesh has its lamp) and
// the breakable pole that replaces them, whose lamp goes out with the flare when it is knocked.
void StreetLamps(SceneDocs& scenes, Content& out) {
  if (ojson* poles = FindObject(scenes.town, "Poles"))
    for (ojson& p : (*poles)["children"]) {
      ojson light = Object("light", Vec3(0, 7.62f, 1.55f));
      AddFlare(light);
      p["children"].push_back(std::move(light));
    }
  auto it = out.files.find("templates/stolb_brok.json");
  if (it == out.files.end()) return;
  ojson doc = ojson::parse(it->second);
  for (ojson& child : doc["template"]["children"])
    if (child.value("name", std::string()) == "light") AddFlare(child);
  out.PutJson("templates/stolb_brok.json", doc);
}

}  // namespace

void AddEnvironmentScenes(const World& w, SceneDocs& scenes, Content& out) {
  ojson& objs = scenes.town;
  // The fixed sun gives way to the one the clock carries.
  if (!objs.empty() && objs[0].value("name", std::string()) == "Sun") objs.erase(objs.begin());
  if (ojson* cam = FindObject(objs, "MainCamera")) SplitSkyCamera(*cam);
  AddSkyMaterials(out);
  objs.push_back(SkyPivot());
  ojson settings = Object("RenderSettings", Vec3(0));
  const DayState& day = kDay[0];
  settings["components"].push_back(Component("RenderSettings", {{"ambientLight", J(day.ambient)},
                                                                {"fog", true},
                                                                {"fogColor", J(day.fog)},
                                                                {"fogDensity", day.fogDensity},
                                                                {"skybox", MaterialPath("sky")},
                                                                {"sun", "SkyPivot/Sun/SunLight"}}));
  objs.push_back(std::move(settings));
  objs.push_back(OpenCountry(w, scenes, out));
  Lake(scenes, objs);
  StreetLamps(scenes, out);
}

}  // namespace rh::world
