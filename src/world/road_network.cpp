/*
 * Turns a road network into JSON and back, and answers questions about it by name and by position.
 * Load parses a file and hands the document to FromJson, which pulls every field through one
 * Reader; that Reader's ok flag is the state shared by the whole pass, and once it drops, the
 * loops stop and the partly built network is thrown away. Roads, junctions and lanes refer to each
 * other by index, so the sizes of the three arrays are taken before any entry is read. ToJson
 * writes the same keys that FromJson expects. The lookups are plain scans over the vectors.
 */
#include "world/road_network.h"

#include <cmath>

#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "world/json_out.h"
#include "world/polyline.h"

namespace rh::world {

using nlohmann::json;

// ToJson writes these words and ParseTurn compares against them, so the spelling of a turn lives
// here alone. The return after the switch serves a value that matches no enumerator.
const char* TurnName(Turn t) {
  switch (t) {
    case Turn::Left: return "left";
    case Turn::Straight: return "straight";
    case Turn::Right: return "right";
    case Turn::Back: return "back";
  }
  return "straight";
}

namespace {

// Matches by trying each listed turn through TurnName. A new Turn has to join this list too, or
// ToJson would write a word that FromJson refuses. The comparison is exact, so "Left" gives
// nullopt.
std::optional<Turn> ParseTurn(const std::string& s) {
  for (Turn t : {Turn::Left, Turn::Straight, Turn::Right, Turn::Back})
    if (s == TurnName(t)) return t;
  return std::nullopt;
}

// Bounded reading of roads.json: every problem is reported once with its JSON path; ids must
// name existing entries before anything uses them.
class Reader {
 public:
  explicit Reader(std::string where) : where_(std::move(where)) {}
  // Logs the first problem and drops ok_, which nothing raises again. Later calls stay silent, so
  // the placeholder values returned after a failure cause no trail of follow-on messages.
  void Error(const std::string& path, const std::string& what) {
    if (ok_) Log::Error(where_ + ": " + path + ": " + what);
    ok_ = false;
  }
  bool ok() const { return ok_; }

  // Gives a reference into j, valid as long as the document is. On a missing key, or when j is no
  // object, it reports and returns null; the caller's own type test then fails as well, and its
  // second report is muted.
  const json& Member(const json& j, const char* key, const std::string& path) {
    // Static because the function returns a reference that has to outlive the call.
    static const json null;
    if (!j.is_object() || !j.contains(key)) {
      Error(path + "." + key, "is missing");
      return null;
    }
    return j[key];
  }
  // An id is an index into an array of `count` entries: with count 5, 0 to 4 pass and 5 is
  // refused. Every failure returns -1.
  int Id(const json& j, const char* key, size_t count, const std::string& path, bool allowNone = false) {
    const json& v = Member(j, key, path);
    if (!v.is_number_integer()) {
      Error(path + "." + key, "must be an integer id");
      return -1;
    }
    int id = v.get<int>();
    // Has to come before the range test, which would reject -1.
    if (allowNone && id == -1) return -1;
    if (id < 0 || static_cast<size_t>(id) >= count) {
      Error(path + "." + key, "names no entry (" + std::to_string(id) + ")");
      return -1;
    }
    return id;
  }
  float Number(const json& j, const char* key, const std::string& path) {
    const json& v = Member(j, key, path);
    if (!v.is_number()) {
      Error(path + "." + key, "must be a number");
      return 0;
    }
    return v.get<float>();
  }
  std::string String(const json& j, const char* key, const std::string& path) {
    const json& v = Member(j, key, path);
    if (!v.is_string()) {
      Error(path + "." + key, "must be a string");
      return {};
    }
    return v.get<std::string>();
  }
  // Takes the value itself rather than a key, so it serves both a member and an element of an
  // array; `path` must already be complete.
  Vec3 Point(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
      Error(path, "must be [x, y, z]");
      return Vec3(0);
    }
    return Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
  }
  // A malformed element still adds a zero point, so the length matches the array and the reading
  // goes on; the error has already been noted in ok_.
  std::vector<Vec3> Points(const json& j, const char* key, const std::string& path, size_t minCount) {
    std::vector<Vec3> out;
    const json& a = Member(j, key, path);
    if (!a.is_array()) {
      Error(path + "." + key, "must be an array of points");
      return out;
    }
    for (size_t i = 0; i < a.size(); ++i) out.push_back(Point(a[i], path + "." + key + "[" + std::to_string(i) + "]"));
    if (out.size() < minCount) Error(path + "." + key, "needs at least " + std::to_string(minCount) + " points");
    return out;
  }
  // Unlike Points, one bad entry empties the whole result. An empty array is accepted without an
  // error and duplicates are kept, so a caller that needs a certain length checks it.
  std::vector<int> Ids(const json& j, const char* key, size_t count, const std::string& path) {
    std::vector<int> out;
    const json& a = Member(j, key, path);
    if (!a.is_array()) {
      Error(path + "." + key, "must be an array of ids");
      return out;
    }
    for (size_t i = 0; i < a.size(); ++i) {
      // The type test stands first because get<int>() throws on a string or another non-number.
      if (!a[i].is_number_integer() || a[i].get<int>() < 0 || static_cast<size_t>(a[i].get<int>()) >= count) {
        Error(path + "." + key + "[" + std::to_string(i) + "]", "names no entry");
        return {};
      }
      out.push_back(a[i].get<int>());
    }
    return out;
  }
  // Falls back to an empty array, so callers can take size() and loop without a check of their
  // own.
  const json& Array(const json& j, const char* key, const std::string& path) {
    static const json empty = json::array();
    const json& a = Member(j, key, path);
    if (!a.is_array()) {
      Error(path + "." + key, "must be an array");
      return empty;
    }
    return a;
  }

 private:
  std::string where_;
  bool ok_ = true;
};

}  // namespace

std::optional<RoadNetwork> RoadNetwork::Load(const std::string& path) {
  files::JsonFileError why;
  auto doc = files::ReadJson(path, &why);
  if (why == files::JsonFileError::Unreadable) Log::Error("Cannot read the road network " + path);
  if (why == files::JsonFileError::Invalid) Log::Error(path + ": not valid JSON");
  if (!doc) return std::nullopt;
  // The path goes along as `where`, which puts the file name in front of the Reader's message.
  return FromJson(*doc, path);
}

std::optional<RoadNetwork> RoadNetwork::FromJson(const json& doc, const std::string& where) {
  Reader r(where);
  RoadNetwork net;
  // value() throws on anything but an object, hence the order of the two tests. A missing version
  // counts as 0 and is refused.
  if (!doc.is_object() || doc.value("version", 0) != 1) {
    r.Error("version", "must be 1");
    return std::nullopt;
  }
  net.laneWidth = r.Number(doc, "laneWidth", "");
  const json& roads = r.Array(doc, "roads", "");
  const json& junctions = r.Array(doc, "junctions", "");
  const json& lanes = r.Array(doc, "lanes", "");
  if (!r.ok()) return std::nullopt;
  // Counting the raw arrays up front lets a road name a junction or lane that has not been read
  // yet and still have the id checked.
  size_t nr = roads.size(), nj = junctions.size(), nl = lanes.size();

  for (size_t i = 0; i < nr && r.ok(); ++i) {
    std::string p = "roads[" + std::to_string(i) + "]";
    const json& j = roads[i];
    Road road;
    road.id = static_cast<int>(i);
    // Ids equal to positions are what let other code use an id directly as an index: roads[2] must
    // carry id 2, and a 3 there is refused even if a road 3 exists.
    if (r.Id(j, "id", nr, p) != road.id) r.Error(p + ".id", "must equal its index");
    road.name = r.String(j, "name", p);
    road.kind = r.String(j, "kind", p);
    road.town = r.String(j, "town", p);
    road.from = r.Id(j, "from", nj, p);
    road.to = r.Id(j, "to", nj, p);
    road.width = r.Number(j, "width", p);
    road.shoulder = r.Number(j, "shoulder", p);
    road.speedLimit = r.Number(j, "speedLimit", p);
    std::vector<int> ids = r.Ids(j, "lanes", nl, p);
    // The order carries the meaning: forward first, backward second, as ToJson writes them.
    if (ids.size() == 2) {
      road.forwardLane = ids[0];
      road.backwardLane = ids[1];
    } else if (r.ok()) {
      r.Error(p + ".lanes", "must hold the forward and the backward lane");
    }
    road.centre = r.Points(j, "centre", p, 2);
    net.roads.push_back(std::move(road));
  }
  for (size_t i = 0; i < nj && r.ok(); ++i) {
    std::string p = "junctions[" + std::to_string(i) + "]";
    const json& j = junctions[i];
    Junction jn;
    jn.id = static_cast<int>(i);
    if (r.Id(j, "id", nj, p) != jn.id) r.Error(p + ".id", "must equal its index");
    jn.name = r.String(j, "name", p);
    jn.town = r.String(j, "town", p);
    jn.position = r.Point(r.Member(j, "position", p), p + ".position");
    jn.size = r.Number(j, "size", p);
    const json& tl = r.Member(j, "trafficLight", p);
    // Strict about the type: 0 or 1 in place of a boolean is refused.
    if (!tl.is_boolean()) r.Error(p + ".trafficLight", "must be true or false");
    else jn.trafficLight = tl.get<bool>();
    jn.roads = r.Ids(j, "roads", nr, p);
    jn.incoming = r.Ids(j, "incoming", nl, p);
    jn.outgoing = r.Ids(j, "outgoing", nl, p);
    const json& lights = r.Array(j, "lights", p);
    for (size_t k = 0; k < lights.size() && r.ok(); ++k) {
      std::string q = p + ".lights[" + std::to_string(k) + "]";
      SignalPost s;
      s.lane = r.Id(lights[k], "lane", nl, q);
      // Read as a number and cut to an integer, so 2.0 is accepted as 2.
      s.group = static_cast<int>(r.Number(lights[k], "group", q));
      s.position = r.Point(r.Member(lights[k], "position", q), q + ".position");
      s.yaw = r.Number(lights[k], "yaw", q);
      jn.lights.push_back(s);
    }
    net.junctions.push_back(std::move(jn));
  }
  for (size_t i = 0; i < nl && r.ok(); ++i) {
    std::string p = "lanes[" + std::to_string(i) + "]";
    const json& j = lanes[i];
    Lane lane;
    lane.id = static_cast<int>(i);
    if (r.Id(j, "id", nl, p) != lane.id) r.Error(p + ".id", "must equal its index");
    lane.road = r.Id(j, "road", nr, p);
    std::string dir = r.String(j, "direction", p);
    if (dir != "forward" && dir != "backward") r.Error(p + ".direction", "must be forward or backward");
    // A bad word leaves forward false, which does no harm since the error above already dooms the
    // result.
    lane.forward = dir == "forward";
    lane.from = r.Id(j, "from", nj, p);
    lane.to = r.Id(j, "to", nj, p);
    lane.speedLimit = r.Number(j, "speedLimit", p);
    lane.points = r.Points(j, "points", p, 2);
    const json& next = r.Array(j, "next", p);
    for (size_t k = 0; k < next.size() && r.ok(); ++k) {
      std::string q = p + ".next[" + std::to_string(k) + "]";
      LaneLink link;
      link.lane = r.Id(next[k], "lane", nl, q);
      auto turn = ParseTurn(r.String(next[k], "turn", q));
      if (!turn) r.Error(q + ".turn", "must be left, straight, right or back");
      else link.turn = *turn;
      link.path = r.Points(next[k], "path", q, 2);
      lane.next.push_back(std::move(link));
    }
    net.lanes.push_back(std::move(lane));
  }
  // Errors within the loops merely end them; this test keeps a half-read network from reaching the
  // caller.
  if (!r.ok()) return std::nullopt;
  return net;
}

// The ordered type keeps keys in the order they are set here. Nothing is validated on the way out:
// for FromJson to accept the result, ids must equal positions, and both lanes of a road must be
// set, since -1 fails there.
ojson RoadNetwork::ToJson() const {
  ojson doc;
  doc["version"] = 1;
  doc["laneWidth"] = Round3(laneWidth);
  ojson rs = ojson::array();
  for (const Road& r : roads) {
    ojson j;
    j["id"] = r.id;
    j["name"] = r.name;
    j["kind"] = r.kind;
    j["town"] = r.town;
    j["from"] = r.from;
    j["to"] = r.to;
    j["width"] = Round3(r.width);
    j["shoulder"] = Round3(r.shoulder);
    j["speedLimit"] = Round3(r.speedLimit);
    j["lanes"] = ojson::array({r.forwardLane, r.backwardLane});
    j["centre"] = JPoints(r.centre);
    rs.push_back(std::move(j));
  }
  ojson js = ojson::array();
  for (const Junction& jn : junctions) {
    ojson j;
    j["id"] = jn.id;
    j["name"] = jn.name;
    j["town"] = jn.town;
    j["position"] = J(jn.position);
    j["size"] = Round3(jn.size);
    j["trafficLight"] = jn.trafficLight;
    j["roads"] = jn.roads;
    j["incoming"] = jn.incoming;
    j["outgoing"] = jn.outgoing;
    ojson lights = ojson::array();
    for (const SignalPost& s : jn.lights)
      lights.push_back({{"lane", s.lane}, {"group", s.group}, {"position", J(s.position)}, {"yaw", Round3(s.yaw)}});
    j["lights"] = std::move(lights);
    js.push_back(std::move(j));
  }
  ojson ls = ojson::array();
  for (const Lane& l : lanes) {
    ojson j;
    j["id"] = l.id;
    j["road"] = l.road;
    j["direction"] = l.forward ? "forward" : "backward";
    j["from"] = l.from;
    j["to"] = l.to;
    j["speedLimit"] = Round3(l.speedLimit);
    j["points"] = JPoints(l.points);
    ojson next = ojson::array();
    for (const LaneLink& n : l.next)
      next.push_back({{"lane", n.lane}, {"turn", TurnName(n.turn)}, {"path", JPoints(n.path)}});
    j["next"] = std::move(next);
    ls.push_back(std::move(j));
  }
  doc["roads"] = std::move(rs);
  doc["junctions"] = std::move(js);
  doc["lanes"] = std::move(ls);
  return doc;
}

// The first match wins when names repeat. The pointer leads into the junctions vector, so adding
// or removing junctions can invalidate it; no match gives nullptr.
const Junction* RoadNetwork::FindJunction(const std::string& name) const {
  for (const Junction& j : junctions)
    if (j.name == name) return &j;
  return nullptr;
}

// Same terms as FindJunction: first match, nullptr for none, and a pointer that lasts until the
// roads vector changes.
const Road* RoadNetwork::FindRoad(const std::string& name) const {
  for (const Road& r : roads)
    if (r.name == name) return &r;
  return nullptr;
}

LaneHit RoadNetwork::NearestLane(const Vec3& p) const {
  LaneHit best;
  for (const Lane& l : lanes) {
    NearestPoint n = Nearest(l.points, p);
    // Strictly less, so of two equally near lanes the earlier one stays. With no lanes the default
    // hit comes back, with lane -1.
    if (n.distance < best.distance) {
      best.lane = l.id;
      best.distance = n.distance;
      best.direction = n.direction;
    }
  }
  return best;
}

// Width is halved because it spans both sides of the centre line: 7 gives 3.5 each way, edge
// included, and the shoulder does not count. Junction squares are aligned to the x and z axes, and
// size is already half a side, so it is not halved.
bool RoadNetwork::OnCarriageway(const Vec3& p) const {
  for (const Road& r : roads)
    if (Nearest(r.centre, p).distance <= r.width * 0.5f) return true;
  for (const Junction& j : junctions)
    if (std::abs(p.x - j.position.x) <= j.size && std::abs(p.z - j.position.z) <= j.size) return true;
  return false;
}

}  // namespace rh::world
