// What the cargo subsystem adds to the generated scenes: the road graph of the GPS, the
// warehouse network and its windows, the order screens, the fuel and repair panels, the glowing
// zone markers, the minimap and the skin of the advertisement pause.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/log.h"
#include "world/image.h"
#include "world/scene_parts.h"
#include "world/scenes.h"

namespace rh::world {

namespace {

// Longest straight leg between two road-graph nodes along a road, metres.
constexpr float kNodeSpacing = 30;
// A zone farther than this from every road node gets a spur of nodes into its lot.
constexpr float kSpurFrom = 20;

// Links are indexes into the same vector and run one way, so a two-way connection needs an entry
// in both nodes. Nodes are only ever appended, which keeps the indexes valid.
struct GraphNode {
  Vec3 pos{0};
  std::vector<int> next;
};

// Adds the one-way link a to b, ignoring a link to itself and a repeat, which two roads joining
// the same junctions could otherwise produce. `a` must already be a valid index.
void Link(std::vector<GraphNode>& nodes, int a, int b) {
  if (a == b) return;
  auto& n = nodes[static_cast<size_t>(a)].next;
  if (std::find(n.begin(), n.end(), b) == n.end()) n.push_back(b);
}

// Points along a polyline at equal arc steps no longer than `spacing`, without its two ends.
std::vector<Vec3> InnerPoints(const std::vector<Vec3>& line, float spacing) {
  // at[i] is the arc length from the start of the line to point i, so at[0] is 0 and the last
  // entry is the full length.
  std::vector<float> at(1, 0);
  for (size_t i = 1; i < line.size(); ++i) at.push_back(at.back() + glm::distance(line[i - 1], line[i]));
  float total = at.back();
  // Rounding up keeps each step within the spacing: 70 m at 30 gives 3 pieces of 23.3 m, hence
  // points at 23.3 and 46.7. A line of no length still counts as one piece and yields no points.
  int pieces = std::max(1, static_cast<int>(std::ceil(total / spacing)));
  std::vector<Vec3> out;
  // Kept across the steps because s only grows, so the line is walked once. Starting at 1 keeps
  // seg - 1 valid.
  size_t seg = 1;
  for (int k = 1; k < pieces; ++k) {
    float s = total * static_cast<float>(k) / static_cast<float>(pieces);
    while (seg + 1 < line.size() && at[seg] < s) ++seg;
    float len = at[seg] - at[seg - 1];
    // Share of the way through the current segment. With corners at 0, 10 and 40 m and s = 20, seg
    // is 2 and t is (20 - 10) / 30, a third. The test on len avoids dividing by zero where two
    // points coincide.
    float t = len > 0 ? (s - at[seg - 1]) / len : 0;
    out.push_back(glm::mix(line[seg - 1], line[seg], t));
  }
  return out;
}

// A node at every junction and at most kNodeSpacing apart along every road, linked one way per
// direction of travel; zones away from the roads hang on a short spur.
std::vector<GraphNode> RoadGraph(const World& w) {
  // Nodes are added in three groups: junctions, then points along the roads, then spurs. An index
  // is also the number in the node's name, so the order of this work decides the names.
  std::vector<GraphNode> nodes;
  // Maps a junction's id to its node, so the graph does not depend on ids matching positions.
  std::map<int, int> junctionNode;
  for (const Junction& j : w.net.junctions) {
    junctionNode[j.id] = static_cast<int>(nodes.size());
    nodes.push_back({j.position, {}});
  }
  for (const Road& r : w.net.roads) {
    auto from = junctionNode.find(r.from), to = junctionNode.find(r.to);
    if (from == junctionNode.end() || to == junctionNode.end()) {
      Log::Warning("World generator: road " + r.name + " does not join two junctions; the GPS leaves it out");
      continue;
    }
    std::vector<Vec3> line;
    // The line is made to begin and end exactly on the junction nodes, whatever the first and last
    // centre points are. Points within 1 cm of the one before are dropped, as they would add
    // segments of almost no length.
    line.push_back(nodes[static_cast<size_t>(from->second)].pos);
    for (const Vec3& p : r.centre)
      if (glm::distance(p, line.back()) > 0.01f) line.push_back(p);
    Vec3 end = nodes[static_cast<size_t>(to->second)].pos;
    if (glm::distance(end, line.back()) > 0.01f) line.push_back(end);
    // Node indexes in order from one junction to the other. The two ends reuse the junction nodes,
    // which is what joins the roads into one graph.
    std::vector<int> chain{from->second};
    for (const Vec3& p : InnerPoints(line, kNodeSpacing)) {
      chain.push_back(static_cast<int>(nodes.size()));
      nodes.push_back({p, {}});
    }
    chain.push_back(to->second);
    // A road with one lane set is linked in that direction alone. With neither lane set both
    // conditions below hold, so the road is treated as two-way rather than left without links.
    const bool forward = r.forwardLane >= 0, backward = r.backwardLane >= 0;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      if (forward || !backward) Link(nodes, chain[i], chain[i + 1]);
      if (backward || !forward) Link(nodes, chain[i + 1], chain[i]);
    }
  }
  // Frozen before any spur is added, so a zone attaches to a junction or road node and never to
  // the spur of another zone.
  const size_t roadNodes = nodes.size();
  for (const Place& p : w.places) {
    if (p.kind != "warehouseWindow" && p.kind != "fuel" && p.kind != "repair") continue;
    // -1 marks that nothing has been compared yet and stays if the graph has no nodes, in which
    // case no spur is made.
    int nearest = -1;
    float best = 0;
    for (size_t i = 0; i < roadNodes; ++i) {
      float d = glm::distance(nodes[i].pos, p.position);
      if (nearest < 0 || d < best) nearest = static_cast<int>(i), best = d;
    }
    // A zone 15 m from a node gets nothing. One at 50 m gets a spur of two 25 m legs: a node
    // halfway and a node on the zone itself.
    if (nearest < 0 || best <= kSpurFrom) continue;
    int prev = nearest;
    // Both end positions are copied into a new line before the loop starts, so the nodes appended
    // inside it cannot disturb the points being walked.
    for (const Vec3& q : InnerPoints({nodes[static_cast<size_t>(nearest)].pos, p.position}, kNodeSpacing)) {
      int k = static_cast<int>(nodes.size());
      nodes.push_back({q, {}});
      // Spurs are linked both ways whatever the road's lanes are, since a vehicle has to get out
      // of the lot as well as in.
      Link(nodes, prev, k);
      Link(nodes, k, prev);
      prev = k;
    }
    // InnerPoints leaves out the ends, so the zone's own node is added separately and closes the
    // spur.
    int k = static_cast<int>(nodes.size());
    nodes.push_back({p.position, {}});
    Link(nodes, prev, k);
    Link(nodes, k, prev);
  }
  return nodes;
}

// Has to agree with the names RoadGraphObject gives its root and children, because links are
// stored as these paths and not as indexes.
std::string NodePath(int k) { return "RoadGraph/node_" + std::to_string(k); }

ojson RoadGraphObject(const World& w) {
  ojson root = Object("RoadGraph", Vec3(0));
  // The whole graph is built before any object is written, so a node can name a neighbour with a
  // higher number.
  std::vector<GraphNode> nodes = RoadGraph(w);
  for (size_t k = 0; k < nodes.size(); ++k) {
    ojson n = Object("node_" + std::to_string(k), nodes[k].pos);
    n["scale"] = J(Vec3(0.6f));
    // A marker for placing the node by eye; the route finder hides it.
    AddRenderer(n, "primitive:sphere", {"zone_sklad"}, false, false);
    ojson next = ojson::array();
    for (int j : nodes[k].next) next.push_back(NodePath(j));
    n["components"].push_back(Component("minimap_checkpoints", {{"next", next}}));
    root["children"].push_back(std::move(n));
  }
  return root;
}

// --- interface pieces ---

ojson Panel(const std::string& name, const Vec2& anchor, const Vec2& size, bool shown) {
  ojson p = UiRect(name, anchor, Vec2(0.5f), Vec2(0), size);
  p["components"].push_back(Component("Image", {{"color", J(Color(0.06f, 0.08f, 0.12f, 0.86f))}, {"raycastTarget", true}}));
  // The active flag is written just for hidden panels; a shown one leaves the key as UiRect made
  // it.
  if (!shown) p["active"] = false;
  return p;
}

// With the origin at the top left, y runs negative downwards. Labels are no raycast target, so
// they do not take presses meant for what lies beneath.
ojson Label(const std::string& name, const std::string& text, const Vec2& pos, const Vec2& size, int fontSize,
            const Color& color, int alignment) {
  // Positions from the panel's top left corner.
  ojson t = UiRect(name, Vec2(0, 1), Vec2(0, 1), pos, size);
  t["components"].push_back(Component("Text", {{"text", text},
                                               {"fontSize", fontSize},
                                               {"color", J(color)},
                                               {"alignment", alignment},
                                               {"raycastTarget", false}}));
  return t;
}

// The press is wired by strings: the path of the target object, the component type on it and the
// method name. Renaming any of them means changing the caller's arguments too.
ojson ButtonObject(const std::string& name, const std::string& caption, const Vec2& anchor, const Vec2& pos,
                   const Vec2& size, const std::string& target, const std::string& type, const std::string& method) {
  ojson b = UiRect(name, anchor, Vec2(0.5f), pos, size);
  b["components"].push_back(Component("Image", {{"color", J(Color(0.2f, 0.55f, 0.25f, 0.95f))}, {"raycastTarget", true}}));
  b["components"].push_back(Component(
      "Button", {{"onClick", ojson::array({{{"target", target}, {"type", type}, {"method", method}}})}}));
  // The caption fills the button but is no raycast target, which leaves the press to the button's
  // own image.
  ojson text = UiRect("Text", Vec2(0.5f), Vec2(0.5f), Vec2(0), size);
  text["components"].push_back(Component("Text", {{"text", caption},
                                                  {"fontSize", 44},
                                                  {"color", J(Color(1, 1, 1, 1))},
                                                  {"alignment", 4},
                                                  {"raycastTarget", false}}));
  b["children"].push_back(std::move(text));
  return b;
}

// An order screen: a title, caption and value rows, and its button.
ojson OrderScreen(const std::string& name, const std::string& type, const std::string& title,
                  const std::vector<std::pair<std::string, std::string>>& rows, const std::string& button,
                  const std::string& buttonText, const std::string& method) {
  const float width = 1000, rowHeight = 56, top = 100;
  // Room for the title above and the button below the rows: seven rows give 100 + 7 * 56 + 150 =
  // 642.
  const float height = top + rowHeight * static_cast<float>(rows.size()) + 150;
  ojson screen = Panel(name, Vec2(0.5f, 0.5f), Vec2(width, height), false);
  const Color caption(0.75f, 0.8f, 0.88f, 1), value(1, 0.92f, 0.55f, 1);
  screen["children"].push_back(Label("title", title, Vec2(30, -20), Vec2(width - 60, 64), 50, Color(1, 1, 1, 1), 1));
  ojson fields = {{"based", "Sklads"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    // Measured down from the top edge, so row 0 sits at -100 and row 6 at -436.
    float y = -top - rowHeight * static_cast<float>(i);
    screen["children"].push_back(Label("caption_" + rows[i].first, rows[i].second, Vec2(30, y), Vec2(280, rowHeight), 38, caption, 3));
    // Begins without text. It spans 320 to 970 of the 1000 wide panel, clear of the caption that
    // ends at 310 and with the same margin of 30 on the right as the captions have on the left.
    screen["children"].push_back(Label(rows[i].first, "", Vec2(320, y), Vec2(width - 350, rowHeight), 38, value, 3));
    // A row's key names the value label and also the component field that holds its path, so keys
    // must be unique within a screen and match the fields of the component `type`.
    fields[rows[i].first] = "Canvas/" + name + "/" + rows[i].first;
  }
  screen["components"].push_back(Component(type, fields));
  // The button calls back into the component just added to this same screen. The path assumes that
  // the caller hangs the screen directly under Canvas.
  screen["children"].push_back(
      ButtonObject(button, buttonText, Vec2(0.5f, 0), Vec2(0, 75), Vec2(460, 100), "Canvas/" + name, type, method));
  return screen;
}

// The fuel or repair panel of one zone.
ojson ServicePanel(const std::string& name, const std::string& type, const std::string& button,
                   const std::string& caption, const std::string& method) {
  // Starts hidden. Its button targets "Canvas/" plus this name, so the panel has to be a direct
  // child of Canvas, and the name must be unique among the zones.
  ojson p = Panel(name, Vec2(0.5f, 0.74f), Vec2(460, 150), false);
  p["components"].push_back(Component(type, ojson::object()));
  p["children"].push_back(ButtonObject(button, caption, Vec2(0.5f), Vec2(0), Vec2(400, 110), "Canvas/" + name, type, method));
  return p;
}

// --- minimap pictures ---

std::string DiscPng(int n, const Color& fill, const Color& rim, float rimWidth) {
  Image img(n, n, Color(0, 0, 0, 0));
  // The radius stops one pixel short of the edge to leave room for the soft border: n = 32 gives c
  // = 16 and r = 15.
  float c = static_cast<float>(n) * 0.5f, r = c - 1;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The added half measures from the middle of the pixel, which keeps the disc symmetrical.
      float d = std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c);
      if (d > r + 1) continue;
      // With r = 15 and a rim of 3, pixels farther than 12 from the centre take the rim colour.
      Color col = d > r - rimWidth ? rim : fill;
      // Opacity fades across the last pixel: full up to r, 0.75 at r + 0.25 and nothing at r + 1.
      col.a *= std::clamp(r + 1 - d, 0.0f, 1.0f);
      img.Set(x, y, col);
    }
  return img.Png();
}

std::string ArrowPng(int n) {
  Image img(n, n, Color(0, 0, 0, 0));
  // A wedge pointing up (the car's heading), dark rim round a bright body.
  auto inside = [&](float x, float y, float shrink) {
    float fx = x / static_cast<float>(n), fy = y / static_cast<float>(n);  // fy from the top
    // Half the wedge's width at this height, as a fraction of the picture. It is 0 at 0.08 from
    // the top and grows downwards, to 0.189 at mid height. `shrink` pulls in the sides as well as
    // both ends, which is what leaves a rim.
    float half = (fy - 0.08f) * 0.45f - shrink;
    return fy > 0.08f + shrink && fy < 0.92f - shrink && std::fabs(fx - 0.5f) < half;
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      // The smaller wedge is tested first because it lies within the larger one; the other way
      // round, the dark colour would cover the body too.
      if (inside(fx, fy, 0.06f)) img.Set(x, y, Color(0.2f, 0.85f, 1, 1));
      else if (inside(fx, fy, 0)) img.Set(x, y, Color(0.05f, 0.1f, 0.2f, 1));
    }
  return img.Png();
}

// Anchored at the parent's top right corner with no offset, so positions given to it later count
// from that corner. The minimap components below use the same origin.
ojson Icon(const std::string& name, const Vec2& size, const std::string& sprite, const Color& tint, bool shown) {
  ojson o = UiRect(name, Vec2(1, 1), Vec2(0.5f), Vec2(0), size);
  o["components"].push_back(Component("Image", {{"color", J(tint)}, {"sprite", sprite}, {"raycastTarget", false}}));
  if (!shown) o["active"] = false;
  return o;
}

// The defaults stand when no usable minimap.json exists; sizes of 1 rather than 0 keep the scale
// from being empty.
struct MapInfo {
  Vec3 nullpos{0};
  float sizex = 1, sizey = 1;
};

// Looks among the files generated so far, not on disk, so world/minimap.json must have been put
// into `out` before this runs. If it is absent or does not parse, the defaults are returned
// without a message.
MapInfo ReadMapInfo(const Content& out) {
  MapInfo m;
  auto it = out.files.find("world/minimap.json");
  if (it == out.files.end()) return m;
  // The last argument turns exceptions off; broken text then yields a discarded value, which the
  // next line tests.
  auto j = nlohmann::json::parse(it->second, nullptr, false);
  if (j.is_discarded()) return m;
  if (j.contains("nullpos") && j["nullpos"].size() == 3)
    m.nullpos = Vec3(j["nullpos"][0].get<float>(), j["nullpos"][1].get<float>(), j["nullpos"][2].get<float>());
  m.sizex = j.value("sizex", 1.0f);
  m.sizey = j.value("sizey", 1.0f);
  return m;
}

// Spells out the nesting and names that MinimapObjects creates. The fields of the minimap
// components are built from it, so a renamed object there has to be renamed here.
const std::string kMap = "Canvas/MinimapMask/MinimapPicture";

ojson MinimapObjects() {
  // A 300 square whose centre is 150 in from the corner, so it sits flush in the canvas's top
  // right.
  ojson mask = UiRect("MinimapMask", Vec2(1, 1), Vec2(0.5f), Vec2(-150, -150), Vec2(300, 300));
  mask["components"].push_back(Component("Image", {{"color", J(Color(0.2f, 0.22f, 0.2f, 1))}, {"raycastTarget", false}}));
  mask["components"].push_back(Component("Mask", {{"showMaskGraphic", true}}));
  // Twice the mask's size and centred on it, so a quarter of the picture's area shows at a time.
  ojson picture = UiRect("MinimapPicture", Vec2(1, 1), Vec2(0.5f), Vec2(-150, -150), Vec2(600, 600));
  picture["components"].push_back(Component("RawImage", {{"texture", "textures/minimap.png"}, {"raycastTarget", false}}));
  // Overlay parents pass the picture's rectangle through: route under the icons, arrow on top.
  picture["children"].push_back(Object("father_gpsway", Vec3(0)));
  picture["children"].push_back(Object("Icons", Vec3(0)));
  picture["children"].push_back(Icon("pntTarget", Vec2(100, 100), "textures/minimap_target.png", Color(1, 1, 1, 1), true));
  picture["children"].push_back(Icon("PlayerArrow", Vec2(40, 40), "textures/minimap_arrow.png", Color(1, 1, 1, 1), true));
  // Templates, never shown themselves: a route segment 100 units long, and the three icons.
  ojson segment = Icon("gpsway", Vec2(100, 16), "", Color(0.15f, 0.45f, 1, 0.9f), false);
  // The segment is a plain coloured bar, so the sprite field that Icon writes is removed. Index 1
  // relies on UiRect leaving exactly one component ahead of the Image.
  segment["components"][1]["fields"].erase("sprite");
  picture["children"].push_back(std::move(segment));
  ojson templates = Object("IconTemplates", Vec3(0));
  // Hiding the parent hides all three templates, while each icon keeps its own active flag. The
  // route segment has no such parent and is switched off itself.
  templates["active"] = false;
  templates["children"].push_back(Icon("icon_sklad", Vec2(26, 26), "textures/minimap_icon.png", Color(1, 0.8f, 0.1f, 1), true));
  templates["children"].push_back(Icon("icon_fuel", Vec2(26, 26), "textures/minimap_icon.png", Color(0.15f, 0.8f, 0.25f, 1), true));
  templates["children"].push_back(Icon("icon_repair", Vec2(26, 26), "textures/minimap_icon.png", Color(0.3f, 0.5f, 1, 1), true));
  picture["children"].push_back(std::move(templates));
  mask["children"].push_back(std::move(picture));
  return mask;
}

}  // namespace

// Needs a town that already holds Canvas, MainCamera and Sklads; if one is missing it logs an
// error and returns with the scene and the files untouched. The zone objects and their markers,
// too, must be in place beforehand, because this step looks them up by path and adds components to
// them.
void AddCargoScenes(const World& w, SceneDocs& scenes, Content& out) {
  ojson& town = scenes.town;
  ojson* canvas = FindObject(town, "Canvas");
  ojson* camera = FindObject(town, "MainCamera");
  ojson* sklads = FindObject(town, "Sklads");
  if (!canvas || !camera || !sklads) {
    Log::Error("World generator: the town has no Canvas, MainCamera or Sklads object; no warehouses written");
    return;
  }
  town.push_back(RoadGraphObject(w));

  // Warehouse windows, stations and shops, with their markers and the minimap's points.
  ojson points = ojson::array(), icons = ojson::array();
  // Appends to points and icons together, so entry i of one always belongs to entry i of the
  // other. `icon` is an index into the Icons list given to minimap_points: 0 warehouse, 1 fuel, 2
  // repair. A zone without a marker child still gets its point on the map.
  auto mark = [&](const Place& p, const char* material, const Color& col, int icon) {
    if (ojson* marker = FindObject(town, p.object + "/marker"))
      marker->at("components").push_back(Component(
          "trigger_light", {{"Mat", MaterialPath(material)}, {"Col", J(col)}, {"Speed", 1}}));
    points.push_back(p.object);
    icons.push_back(icon);
  };
  // Number the panels from 1 for each kind, giving every zone a panel name of its own: the second
  // station gets FuelPanel_2.
  int fuel = 0, repair = 0;
  for (const Place& p : w.places) {
    ojson* o = FindObject(town, p.object);
    // A place whose object is not in the town is skipped before it can use up a panel number or a
    // point on the map.
    if (!o) continue;
    if (p.kind == "warehouseWindow") {
      // Town, point and window numbers together tell this window apart from the others.
      o->at("components").push_back(Component("Sklad", {{"ntown", p.townIndex}, {"npunkt", p.point}, {"nokno", p.window}}));
      mark(p, "zone_sklad", Color(1, 0.85f, 0.1f, 1), 0);
    } else if (p.kind == "fuel") {
      std::string panel = "FuelPanel_" + std::to_string(++fuel);
      // The zone refers to its panel by path, so this string and the name passed to ServicePanel
      // must stay the same; sharing `panel` sees to that.
      o->at("components").push_back(Component("Zapravka", {{"Buttons", "Canvas/" + panel}}));
      canvas->at("children").push_back(ServicePanel(panel, "ZapravkaButton", "FuelButton", "Refuel", "ZapravlBenz"));
      mark(p, "zone_fuel", Color(0.1f, 0.85f, 0.25f, 1), 1);
    } else if (p.kind == "repair") {
      std::string panel = "RepairPanel_" + std::to_string(++repair);
      o->at("components").push_back(Component("STO", {{"Buttons", "Canvas/" + panel}}));
      canvas->at("children").push_back(ServicePanel(panel, "STOButton", "RepairButton", "Repair", "STOwork"));
      mark(p, "zone_repair", Color(0.2f, 0.5f, 1, 1), 2);
    }
  }

  // The two order screens and the network.
  canvas->at("children").push_back(OrderScreen("OpenSkladMenu", "openskladmenu", "Cargo order",
                                               {{"textopen", "You are at"},
                                                {"textfinish", "Deliver to"},
                                                {"textdistan", "Distance"},
                                                {"texttype", "Cargo"},
                                                {"textdamage", "Fragility"},
                                                {"textves", "Weight"},
                                                {"textcost", "Pay"}},
                                               "AcceptButton", "Take the cargo", "AccessZakaz"));
  // Differs from the first screen in one row key, textstart in place of textfinish. The keys
  // become field names of the component, so they are not free to be unified.
  canvas->at("children").push_back(OrderScreen("EndZakazMenu", "endzakazmenu", "Delivery",
                                               {{"textopen", "You are at"},
                                                {"textstart", "Order for"},
                                                {"textdistan", "Distance"},
                                                {"texttype", "Cargo"},
                                                {"textdamage", "Fragility"},
                                                {"textves", "Weight"},
                                                {"textcost", "Pay"}},
                                               "DeliverButton", "Deliver", "EndZakaz"));
  // The link runs both ways: Sklads names the two screens here, and each screen names Sklads in
  // its `based` field. The skin path is that of the file written just below.
  sklads->at("components").push_back(Component("Sklads", {{"customSkin", "skins/ad_pause.json"},
                                                           {"openbutton", "Canvas/OpenSkladMenu"},
                                                           {"openEndZakazMenu", "Canvas/EndZakazMenu"},
                                                           {"minimap", "MainCamera"}}));
  out.PutJson("skins/ad_pause.json", {{"box", {{"fontSize", 72},
                                               {"textColor", J(Color(1, 1, 1, 1))},
                                               {"background", J(Color(0, 0, 0, 0.9f))},
                                               {"alignment", "MiddleCenter"}}}});

  // The minimap on the camera and its pictures.
  const MapInfo map = ReadMapInfo(out);
  canvas->at("children").push_back(MinimapObjects());
  // Here nullpos and the sizes come from minimap.json and belong to the world. The fields of the
  // same name in the next two components are measured on the picture instead.
  camera->at("components").push_back(Component("minimap", {{"CanvRawImg", kMap},
                                                           {"CanvRectTransf", kMap},
                                                           {"CanvMask", "Canvas/MinimapMask"},
                                                           {"size", 6},
                                                           {"nullpos", J(map.nullpos)},
                                                           {"sizex", Round3(map.sizex)},
                                                           {"sizey", Round3(map.sizey)}}));
  // The order in Icons is what the numbers in numbicon refer to. The point (-300, -300) is the
  // middle of the 600 wide picture counted from its top right corner, where the icons are
  // anchored; a change of picture size has to change it and mapsize as well.
  camera->at("components").push_back(Component("minimap_points", {{"baseskript", "MainCamera"},
                                                                  {"father", kMap + "/Icons"},
                                                                  {"Icons", ojson::array({kMap + "/IconTemplates/icon_sklad",
                                                                                          kMap + "/IconTemplates/icon_fuel",
                                                                                          kMap + "/IconTemplates/icon_repair"})},
                                                                  {"pos", points},
                                                                  {"numbicon", icons},
                                                                  {"nullpos", J(Vec3(-300, -300, 0))},
                                                                  {"mapsize", 600},
                                                                  {"iconsize", J(Vec3(1))},
                                                                  {"player_icon", kMap + "/PlayerArrow"},
                                                                  {"Cam", "MainCamera"}}));
  // Names the hidden segment template and the empty object drawn beneath the icons. nullpos and
  // mapsize must match those of minimap_points, since both work on the same picture.
  camera->at("components").push_back(Component("minimap_gps", {{"baseskript", "MainCamera"},
                                                               {"gpsway", kMap + "/gpsway"},
                                                               {"father_gpsway", kMap + "/father_gpsway"},
                                                               {"nullpos", J(Vec3(-300, -300, 0))},
                                                               {"mapsize", 600},
                                                               {"iconsize", J(Vec3(0.2f, 0.2f, 1))},
                                                               {"pntTarget", kMap + "/pntTarget"},
                                                               {"targetrealpos", J(Vec3(1000000))}}));
  // White, because the three icon templates share this picture and differ just by their tint.
  out.Put("textures/minimap_icon.png", DiscPng(32, Color(1, 1, 1, 1), Color(0.1f, 0.1f, 0.1f, 1), 3));
  // The fill is mostly transparent so that the map stays visible under the target. With r = 31 and
  // a rim of 10, the solid ring begins 21 pixels from the centre.
  out.Put("textures/minimap_target.png", DiscPng(64, Color(1, 0.2f, 0.15f, 0.35f), Color(1, 0.15f, 0.1f, 1), 10));
  out.Put("textures/minimap_arrow.png", ArrowPng(64));
}

}  // namespace rh::world
