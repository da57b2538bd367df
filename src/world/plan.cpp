/*
 * Loads the world plan from three JSON files and checks it value by value. LoadPlan hands each
 * parsed document to its read function together with a fresh Reader, which fetches typed members,
 * logs each problem with its path and remembers that something failed. Reading goes on after an
 * error with default values, so one run can report many problems, and the plan is returned only if
 * all three files passed. Car camera distances are read last and can only cause a warning.
 */
#include "world/plan.h"

#include <nlohmann/json.hpp>

#include "runtime/core/files.h"
#include "runtime/core/log.h"

namespace rh::world {

namespace {

using nlohmann::json;

// Collects errors with the file and JSON path they belong to.
class Reader {
 public:
  // One Reader serves one file; its failure flag is never reset, so a second file needs a new
  // Reader.
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // Logs and marks the file as failed but does not stop the caller, which carries on with a
  // substitute value.
  void Error(const std::string& where, const std::string& what) {
    Log::Error(file_ + ": " + where + ": " + what);
    ok_ = false;
  }
  bool ok() const { return ok_; }

  // An absent key quietly gives the default, while a key of the wrong type gives the default and
  // fails the file. The other typed getters follow the same rule.
  float Number(const json& j, const char* key, float def, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (!it->is_number()) {
      Error(where + "." + key, "must be a number");
      return def;
    }
    return it->get<float>();
  }
  int Int(const json& j, const char* key, int def, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    // A number written with a fraction part, such as 2.0, is parsed as floating point and refused
    // here.
    if (!it->is_number_integer()) {
      Error(where + "." + key, "must be an integer");
      return def;
    }
    return it->get<int>();
  }
  std::string String(const json& j, const char* key, const std::string& def, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (!it->is_string()) {
      Error(where + "." + key, "must be a string");
      return def;
    }
    return it->get<std::string>();
  }
  // Needs exactly n numbers and room for n floats at out. Elements before a bad one are already
  // written when it returns false.
  bool Floats(const json& v, float* out, size_t n, const std::string& where) {
    if (!v.is_array() || v.size() != n) {
      Error(where, "must be an array of " + std::to_string(n) + " numbers");
      return false;
    }
    for (size_t i = 0; i < n; ++i) {
      if (!v[i].is_number()) {
        Error(where, "must be an array of " + std::to_string(n) + " numbers");
        return false;
      }
      out[i] = v[i].get<float>();
    }
    return true;
  }
  Vec2 Point2(const json& v, const std::string& where) {
    Vec2 p(0);
    // Fills x and y through the address of x, which relies on the vector's components lying next
    // to each other. The result of Floats can be ignored because the error is already recorded.
    Floats(v, &p.x, 2, where);
    return p;
  }
  Vec3 Point3(const json& v, const std::string& where) {
    Vec3 p(0);
    Floats(v, &p.x, 3, where);
    return p;
  }
  // An array member (empty when absent).
  const json& Array(const json& j, const char* key, const std::string& where) {
    // The function returns a reference, so the fallback must outlive the call; hence one static
    // empty array. Otherwise the reference points into j, which must stay alive while the caller
    // loops over it.
    static const json empty = json::array();
    auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_array()) {
      Error(where + "." + key, "must be an array");
      return empty;
    }
    return *it;
  }
  std::vector<Vec2> Polygon(const json& j, const std::string& where) {
    std::vector<Vec2> poly;
    const json& a = Array(j, "polygon", where);
    for (size_t i = 0; i < a.size(); ++i) poly.push_back(Point2(a[i], where + ".polygon[" + std::to_string(i) + "]"));
    // Array accepts an absent key without complaint, so this check is what makes the polygon
    // mandatory.
    if (poly.size() < 3) Error(where + ".polygon", "needs at least three points");
    return poly;
  }
  // Checks only shape and type; whether the cell lies inside a town's grid is not tested here. The
  // {0, 0} returned on error is a filler, since the file is already marked as failed.
  std::pair<int, int> Cell(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer()) {
      Error(where, "must be [column, row]");
      return {0, 0};
    }
    return {v[0].get<int>(), v[1].get<int>()};
  }

 private:
  std::string file_;
  bool ok_ = true;
};

// Separates a file that cannot be read from one whose content is not an object, so the log tells
// which it was. Requiring an object lets the callers look up keys directly.
std::optional<json> ReadJson(const std::string& path) {
  files::JsonFileError why;
  auto doc = files::ReadJson(path, &why);
  if (why == files::JsonFileError::Unreadable) {
    Log::Error("Cannot read the world plan " + path);
    return std::nullopt;
  }
  if (!doc || !doc->is_object()) {
    Log::Error(path + ": not a JSON object");
    return std::nullopt;
  }
  return doc;
}

// Fills the lane width, town grids and roads. Entries with errors are still added to the plan,
// which is harmless because LoadPlan then drops the whole plan.
bool ReadRoads(const json& doc, Reader& r, Plan& plan) {
  plan.laneWidth = r.Number(doc, "laneWidth", 3.5f, "");
  if (plan.laneWidth < 2 || plan.laneWidth > 6) r.Error("laneWidth", "must lie between 2 and 6 metres");
  const json& grids = r.Array(doc, "grids", "");
  for (size_t i = 0; i < grids.size(); ++i) {
    std::string w = "grids[" + std::to_string(i) + "]";
    const json& g = grids[i];
    GridPlan gp;
    gp.town = r.String(g, "town", "", w);
    gp.townIndex = r.Int(g, "townIndex", 0, w);
    gp.prefix = r.String(g, "prefix", "", w);
    gp.height = r.Number(g, "height", 0, w);
    gp.lanes = r.Int(g, "lanes", 2, w);
    gp.speedLimit = r.Number(g, "speedLimit", 60, w);
    for (const char* axis : {"x", "z"}) {
      const json& a = r.Array(g, axis, w);
      // The first letter of the axis name picks the list, so both axes share the same checks.
      auto& dst = axis[0] == 'x' ? gp.x : gp.z;
      for (size_t k = 0; k < a.size(); ++k) {
        // A non-number is reported and left out, so the checks below run on the remaining streets.
        if (!a[k].is_number()) r.Error(w + "." + axis, "must hold numbers");
        else dst.push_back(a[k].get<float>());
      }
      if (dst.size() < 2) r.Error(w + "." + axis, "needs at least two streets");
      // Enforces ascending order as well as spacing: 0, 100, 130 fails on the gap of 30, and a
      // falling value fails because its difference is negative.
      for (size_t k = 1; k < dst.size(); ++k)
        if (dst[k] - dst[k - 1] < 40) r.Error(w + "." + axis, "streets must rise by at least 40 metres");
    }
    if (gp.prefix.empty()) r.Error(w + ".prefix", "must not be empty");
    if (gp.lanes != 2) r.Error(w + ".lanes", "town streets have one lane each way (2)");
    const json& tl = r.Array(g, "trafficLights", w);
    for (size_t k = 0; k < tl.size(); ++k)
      gp.trafficLights.push_back(r.Cell(tl[k], w + ".trafficLights[" + std::to_string(k) + "]"));
    plan.grids.push_back(std::move(gp));
  }
  const json& roads = r.Array(doc, "roads", "");
  for (size_t i = 0; i < roads.size(); ++i) {
    std::string w = "roads[" + std::to_string(i) + "]";
    const json& j = roads[i];
    RoadPlan rp;
    // An unnamed road gets its index in the file as a name, such as Road0, so inserting a road
    // before it changes the name that places refer to.
    rp.name = r.String(j, "name", "Road" + std::to_string(i), w);
    rp.kind = r.String(j, "kind", "road", w);
    rp.from = r.String(j, "from", "", w);
    rp.to = r.String(j, "to", "", w);
    rp.lanes = r.Int(j, "lanes", 2, w);
    rp.speedLimit = r.Number(j, "speedLimit", 60, w);
    rp.shoulder = r.Number(j, "shoulder", 0, w);
    if (rp.lanes != 2) r.Error(w + ".lanes", "roads have one lane each way (2)");
    const json& pts = r.Array(j, "points", w);
    // An empty or absent list of points is accepted, as the junctions themselves form the ends of
    // the road.
    for (size_t k = 0; k < pts.size(); ++k)
      rp.points.push_back(r.Point3(pts[k], w + ".points[" + std::to_string(k) + "]"));
    plan.roads.push_back(std::move(rp));
  }
  return r.ok();
}

// Fills the terrain settings, then hills, lakes and areas. Must run with a Reader of its own,
// since the result reflects every error that Reader has seen.
bool ReadTerrain(const json& doc, Reader& r, Plan& plan) {
  TerrainPlan& t = plan.terrain;
  if (doc.contains("min")) t.min = r.Point2(doc["min"], "min");
  t.size = r.Number(doc, "size", 1000, "");
  t.cell = r.Number(doc, "cell", 10, "");
  if (t.cell < 2 || t.cell > 50) r.Error("cell", "must lie between 2 and 50 metres");
  // The cell limit ties size to cell: with 10 m cells the side may reach 10240 m, with 2 m cells
  // only 2048 m.
  if (t.size < 100 || t.size / t.cell > 1024) r.Error("size", "must be at least 100 m and at most 1024 cells");
  t.baseHeight = r.Number(doc, "baseHeight", 0, "");
  t.townLevel = r.Number(doc, "townLevel", -0.1f, "");
  t.townMargin = r.Number(doc, "townMargin", 20, "");
  t.townBlend = r.Number(doc, "townBlend", 100, "");
  t.townLawnMargin = r.Number(doc, "townLawnMargin", 60, "");
  t.roadCore = r.Number(doc, "roadCore", 4, "");
  t.roadBlend = r.Number(doc, "roadBlend", 40, "");
  t.treeDensity = r.Number(doc, "treeDensity", 0.01f, "");
  const json& hills = r.Array(doc, "hills", "");
  for (size_t i = 0; i < hills.size(); ++i) {
    std::string w = "hills[" + std::to_string(i) + "]";
    HillPlan h;
    // A missing centre becomes a null value, which Point2 refuses, so the centre is required,
    // unlike the optional "min" above.
    h.centre = r.Point2(hills[i].value("centre", json()), w + ".centre");
    h.radius = r.Number(hills[i], "radius", 100, w);
    h.height = r.Number(hills[i], "height", 0, w);
    if (h.radius <= 0) r.Error(w + ".radius", "must be positive");
    t.hills.push_back(h);
  }
  const json& lakes = r.Array(doc, "lakes", "");
  for (size_t i = 0; i < lakes.size(); ++i) {
    std::string w = "lakes[" + std::to_string(i) + "]";
    LakePlan l;
    l.name = r.String(lakes[i], "name", "Lake" + std::to_string(i), w);
    l.centre = r.Point2(lakes[i].value("centre", json()), w + ".centre");
    l.radius = r.Number(lakes[i], "radius", 100, w);
    l.depth = r.Number(lakes[i], "depth", 3, w);
    l.waterLevel = r.Number(lakes[i], "waterLevel", 0, w);
    if (l.radius <= 0) r.Error(w + ".radius", "must be positive");
    t.lakes.push_back(l);
  }
  // Surfaces and forests share one layout and one struct, so material and density are read for
  // both; the key's first letter selects the target list.
  for (const char* key : {"surfaces", "forests"}) {
    const json& a = r.Array(doc, key, "");
    for (size_t i = 0; i < a.size(); ++i) {
      std::string w = std::string(key) + "[" + std::to_string(i) + "]";
      AreaPlan ap;
      ap.material = r.String(a[i], "material", "", w);
      ap.density = r.Number(a[i], "density", 0, w);
      ap.polygon = r.Polygon(a[i], w);
      (key[0] == 's' ? t.surfaces : t.forests).push_back(std::move(ap));
    }
  }
  return r.ok();
}

// Checks each place by itself. References to towns and roads are not resolved here; LayOutLots,
// for one, later looks up the road by name.
bool ReadPlaces(const json& doc, Reader& r, Plan& plan) {
  const json& places = r.Array(doc, "places", "");
  for (size_t i = 0; i < places.size(); ++i) {
    std::string w = "places[" + std::to_string(i) + "]";
    const json& j = places[i];
    PlacePlan p;
    p.kind = r.String(j, "kind", "", w);
    p.name = r.String(j, "name", "", w);
    p.town = r.String(j, "town", "", w);
    p.point = r.Int(j, "point", 0, w);
    p.windows = r.Int(j, "windows", 1, w);
    // The optional is set even when the cell is malformed, so the later checks on the block still
    // run and report their own problems.
    if (j.contains("block")) p.block = r.Cell(j["block"], w + ".block");
    p.facing = r.String(j, "facing", "", w);
    p.road = r.String(j, "road", "", w);
    p.at = r.Number(j, "at", 0.5f, w);
    p.side = r.String(j, "side", "right", w);
    if (j.contains("position")) p.position = r.Point3(j["position"], w + ".position");
    if (j.contains("rotation")) p.rotation = r.Point3(j["rotation"], w + ".rotation");
    // A new kind must be added here as well as in BuildPlace, or the plan is refused.
    static const char* kinds[] = {"start", "garage", "warehouse", "fuel", "repair"};
    bool known = false;
    for (const char* k : kinds) known = known || p.kind == k;
    if (!known) r.Error(w + ".kind", "unknown place kind \"" + p.kind + "\"");
    if (p.name.empty()) r.Error(w + ".name", "must not be empty");
    // At least one way of locating the place is needed. Giving several is not an error, and the
    // rules for a block and for a road are each checked when present.
    if (!p.position && !p.block && p.road.empty()) r.Error(w, "needs a position, a block or a road");
    if (p.block && p.facing != "north" && p.facing != "south" && p.facing != "east" && p.facing != "west")
      r.Error(w + ".facing", "must be north, south, east or west");
    // This only bounds the fraction; LayOutLots also demands 60 m to either end, so on a 200 m
    // road 0.5 passes and 0.2, at 40 m, fails there.
    if (!p.road.empty() && (p.at <= 0 || p.at >= 1)) r.Error(w + ".at", "must lie strictly between 0 and 1");
    if (!p.road.empty() && p.side != "left" && p.side != "right") r.Error(w + ".side", "must be left or right");
    // The point number goes into the names of the window triggers, so it has to be set for each
    // warehouse.
    if (p.kind == "warehouse" && (p.point <= 0 || p.windows < 1 || p.windows > 4))
      r.Error(w, "a warehouse needs a point number above 0 and 1 to 4 windows");
    plan.places.push_back(std::move(p));
  }
  const json& parks = r.Array(doc, "parks", "");
  for (size_t i = 0; i < parks.size(); ++i) {
    std::string w = "parks[" + std::to_string(i) + "]";
    ParkPlan pk;
    pk.town = r.String(parks[i], "town", "", w);
    pk.block = r.Cell(parks[i].value("block", json()), w + ".block");
    plan.parks.push_back(pk);
  }
  return r.ok();
}

}  // namespace

// The chase-camera distances of car0.json, car1.json, ... until a file is missing. A car file
// without them leaves both lists empty, so the camera takes its own from the car files.
void ReadCarCameras(const std::string& folder, Plan& plan) {
  // Counts up until the first missing number, so with car0, car1 and car3 present, car3 is not
  // read.
  for (int i = 0;; ++i) {
    std::string path = files::Join(folder, "car" + std::to_string(i) + ".json");
    if (!files::Exists(path)) break;
    auto doc = ReadJson(path);
    const json* cam = doc && doc->is_object() && doc->contains("camera") ? &(*doc)["camera"] : nullptr;
    if (!cam || !cam->is_object() || !(*cam)["distanceManual"].is_number() || !(*cam)["distanceAuto"].is_number()) {
      Log::Warning(path + ": no camera distances; the chase camera takes them from the car files");
      // The lists are indexed by car number. Skipping one car would shift the later ones, so both
      // lists are emptied instead of keeping a part.
      plan.cameraManual.clear();
      plan.cameraOrbit.clear();
      return;
    }
    plan.cameraManual.push_back((*cam)["distanceManual"].get<float>());
    plan.cameraOrbit.push_back((*cam)["distanceAuto"].get<float>());
  }
}

// The plan is handed out only when all three parts passed; a failure anywhere gives nullopt, and
// the cameras are then not read.
std::optional<Plan> LoadPlan(const std::string& folder) {
  Plan plan;
  bool ok = true;
  struct Part {
    const char* file;
    bool (*read)(const json&, Reader&, Plan&);
  };
  // A file that fails to load does not end the loop, so problems in the others are logged in the
  // same run.
  for (const Part& part : {Part{"roads.json", ReadRoads}, Part{"terrain.json", ReadTerrain},
                           Part{"places.json", ReadPlaces}}) {
    std::string path = files::Join(folder, part.file);
    auto doc = ReadJson(path);
    if (!doc) {
      ok = false;
      continue;
    }
    Reader r(path);
    // The read call stands before ok on purpose: the other way round, && would skip reading this
    // file after an earlier failure.
    ok = part.read(*doc, r, plan) && ok;
  }
  if (!ok) return std::nullopt;
  ReadCarCameras(files::Join(folder, "../cars"), plan);
  return plan;
}

}  // namespace rh::world
