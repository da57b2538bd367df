// The three scene files, the breakable pole template and the places list.
#include "world/scenes.h"

#include <cmath>
#include <map>

#include "world/polyline.h"
#include "world/scene_parts.h"

namespace rh::world {

// Wraps the fields in the type/fields layout that MainCamera and AddGarageScene later reach into
// through ["fields"], so the two keys must keep their names.
ojson Component(const std::string& type, ojson fields) {
  ojson c;
  c["type"] = type;
  c["fields"] = std::move(fields);
  return c;
}

// Creates both arrays up front, so callers can push components and children straight away without
// testing for them.
ojson Object(const std::string& name, const Vec3& pos, const Vec3& euler) {
  ojson o;
  o["name"] = name;
  o["position"] = J(pos);
  // A zero rotation is left out of the JSON, so a missing "rotation" has to be read as no turn.
  if (euler != Vec3(0)) o["rotation"] = J(euler);
  o["components"] = ojson::array();
  o["children"] = ojson::array();
  return o;
}

// Keeps the order of the names, so a material's place in the argument is its slot in the renderer.
ojson MaterialList(const std::vector<std::string>& names) {
  ojson a = ojson::array();
  for (const std::string& n : names) a.push_back(MaterialPath(n));
  return a;
}

// Pushes the MeshFilter first and the MeshRenderer second. On an object with no earlier components
// the renderer is therefore components[1], and MainCamera relies on that index.
void AddRenderer(ojson& o, const std::string& mesh, const std::vector<std::string>& materials, bool shadows, bool isStatic) {
  o["components"].push_back(Component("MeshFilter", {{"mesh", mesh}}));
  o["components"].push_back(Component("MeshRenderer", {{"materials", MaterialList(materials)},
                                                       {"castShadows", shadows},
                                                       {"receiveShadows", true},
                                                       {"isStatic", isStatic}}));
}

// The centre is raised by half the height, so the box stands on the object's origin instead of
// straddling it: a size.y of 4 gives a centre at 2 and a volume from 0 to 4.
ojson Trigger(const Vec3& size) {
  return Component("BoxCollider", {{"center", J(Vec3(0, size.y * 0.5f, 0))}, {"size", J(size)}, {"isTrigger", true}});
}

// The Light is the first component, at index 0. AddGarageScene reuses this object as its fill
// light and switches the shadows off through that index.
ojson Sun(const Vec3& euler, float intensity) {
  ojson sun = Object("Sun", Vec3(0, 100, 0), euler);
  sun["components"].push_back(Component("Light", {{"type", 0},
                                                  {"color", J(Color(1, 0.96f, 0.88f, 1))},
                                                  {"intensity", intensity},
                                                  {"shadows", true}}));
  return sun;
}

// Builds the camera shared by the three scenes. It returns the object by value so that the scene
// can append its own components, such as the chase camera, before storing it.
ojson MainCamera(const Vec3& pos, const Vec3& euler, const Color& background, float farClip, bool sky) {
  ojson cam = Object("MainCamera", pos, euler);
  cam["tag"] = "MainCamera";
  cam["components"].push_back(Component("Camera", {{"fieldOfView", 60},
                                                    {"nearClipPlane", 0.3},
                                                    {"farClipPlane", farClip},
                                                    {"backgroundColor", J(background)},
                                                    {"depth", 0}}));
  if (sky) {
    // The sky dome rides with the camera; the sky shader colours it by view direction.
    ojson dome = Object("Sky", Vec3(0));
    dome["scale"] = J(Vec3(1000));
    AddRenderer(dome, "primitive:sphere", {"sky"}, false, false);
    // AddRenderer writes receiveShadows as true for every mesh, so the dome has to override it
    // afterwards; index 1 is the MeshRenderer because the dome had no components before.
    dome["components"][1]["fields"]["receiveShadows"] = false;
    cam["children"].push_back(std::move(dome));
  }
  return cam;
}

// The interface canvas: scaled by the screen height from 1920 x 1080.
ojson Canvas() {
  // The object name is the first part of interface paths such as "Canvas/MoneyPanel/TextMoney", so
  // renaming it breaks those references. Layer 5 is shared with the rectangles from UiRect.
  ojson c = Object("Canvas", Vec3(0));
  c["layer"] = 5;
  c["components"].push_back(Component("Canvas", {{"referenceResolution", J(Vec2(1920, 1080))}, {"matchWidthOrHeight", 1}}));
  return c;
}

// A rectangle of the interface anchored at one point of its parent.
ojson UiRect(const std::string& name, const Vec2& anchor, const Vec2& pivot, const Vec2& pos, const Vec2& size) {
  // Both anchors get the same point, so the rectangle does not stretch with its parent and
  // sizeDelta is its whole size.
  ojson o = Object(name, Vec3(0));
  o["layer"] = 5;
  o["components"].push_back(Component("RectTransform", {{"anchorMin", J(anchor)},
                                                         {"anchorMax", J(anchor)},
                                                         {"pivot", J(pivot)},
                                                         {"anchoredPosition", J(pos)},
                                                         {"sizeDelta", J(size)}}));
  return o;
}

// The money display of the town: a dark plate at the top, between the camera button column on
// the left and the instruments in the middle, clear of every driving button.
ojson MoneyDisplay() {
  // The anchor is a fifth of the way along the top edge and the pivot is the plate's own top left
  // corner. On a 1920 wide canvas the plate runs from x = 384 to 714 and starts 14 units below the
  // top.
  ojson plate = UiRect("MoneyPanel", Vec2(0.2f, 1), Vec2(0, 1), Vec2(0, -14), Vec2(330, 76));
  plate["components"].push_back(Component("Image", {{"color", J(Color(0, 0, 0, 0.45f))}, {"raycastTarget", false}}));
  // Centred in the plate, with 10 units to spare on the left and right (330 - 310) / 2 and 3 above
  // and below (76 - 70) / 2. The text starts empty, and the Money component refers to this object
  // by its path.
  ojson text = UiRect("TextMoney", Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), Vec2(0), Vec2(310, 70));
  text["components"].push_back(Component("Text", {{"text", ""},
                                                  {"fontSize", 46},
                                                  {"color", J(Color(0.55f, 1, 0.55f, 1))},
                                                  {"alignment", 4},  // middle centre
                                                  {"raycastTarget", false}}));
  plate["children"].push_back(std::move(text));
  return plate;
}

// Follows a path like "Canvas/MoneyPanel" one name at a time: "Canvas" among the given objects,
// then "MoneyPanel" among its children. It returns null as soon as a name is missing. The pointer
// leads into the tree itself, so adding to an array that holds the object may leave it dangling.
ojson* FindObject(ojson& objects, const std::string& path) {
  ojson* list = &objects;
  ojson* found = nullptr;
  size_t from = 0;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    found = nullptr;
    // Among siblings with the same name the first one wins.
    for (ojson& o : *list) {
      if (o.value("name", std::string()) == name) {
        found = &o;
        break;
      }
    }
    if (!found || slash == std::string::npos) return found;
    // An object on the way down that has no children array gets an empty one, so even a search
    // that ends in null can add to the tree.
    if (!found->contains("children")) (*found)["children"] = ojson::array();
    list = &(*found)["children"];
    from = slash + 1;
  }
  return found;
}

// Rounds each distance through Round3. An empty vector gives an empty array, not null, so the
// field is present even when there were no car files.
ojson Metres(const std::vector<float>& v) {
  ojson a = ojson::array();
  for (float d : v) a.push_back(Round3(d));
  return a;
}

// The car templates of the three cars, as the spawner lists them.
ojson CarTemplates() {
  // Gives [{"template": "car0"}, {"template": "car1"}, {"template": "car2"}]; an entry's place in
  // the array is its car number.
  ojson a = ojson::array();
  for (int i = 0; i < 3; ++i) a.push_back({{"template", "car" + std::to_string(i)}});
  return a;
}

// The camera is given as a path from the scene's root: plain "MainCamera" in the town, but
// "CameraPivot/MainCamera" in the garage, where it is a child of the pivot.
ojson Spawner(const std::string& camera) {
  return Component("spawn", {{"cam", camera}, {"car", CarTemplates()}});
}

namespace {

// A layer name that matches no case gets an empty material list rather than an error, so a new
// layer needs a line here to be drawn with a material.
std::vector<std::string> LayerMaterials(const std::string& layerName) {
  if (layerName == layer::kRoad) return {"asphalt01"};
  if (layerName == layer::kJunction) return {"asphalt02"};
  if (layerName == layer::kShoulder) return {"obochina01"};
  if (layerName == layer::kPavement) return {"pavement", "kerb"};
  if (layerName == layer::kYard) return {"beton"};
  if (layerName == layer::kLawnCity) return {"city01Grass"};
  if (layerName == layer::kLawnPark) return {"grass"};
  if (layerName == layer::kBuildings) return {"facade01", "facade02", "facade03", "roof", "warehouse", "shop"};
  if (layerName == layer::kProps) return {"metal", "canopy"};
  if (layerName == layer::kTrees) return {"bark", "leaves"};
  if (layerName == "Water") return {"water"};
  // Terrain layers carry their material in the name. The rfind from position 0 is a test for the
  // prefix, and 8 is the length of "Terrain_", so "Terrain_sand" gives "sand".
  if (layerName.rfind("Terrain_", 0) == 0) return {layerName.substr(8)};
  return {};
}

// The one place where chunk mesh names are made, used both for writing the files and for referring
// to them so that the two agree: "Terrain_sand" in chunk 2, 3 becomes
// meshes/Terrain_sand_2_3.mesh.
std::string ChunkMesh(const std::string& layerName, int i, int j) {
  return "meshes/" + layerName + "_" + std::to_string(i) + "_" + std::to_string(j) + ".mesh";
}

// Works in two passes over the same parts: the first writes the mesh files, the second builds one
// object per chunk with a child for each layer. The objects stay at the origin without rotation,
// so the mesh vertices are used as world positions.
ojson WorldGeometry(const World& w, Content& out) {
  ojson root = Object("World", Vec3(0));
  // Keyed by chunk coordinates, so chunks come out sorted by i and then j, and a chunk gets an
  // object only once a layer with geometry turns up for it.
  std::map<std::pair<int, int>, ojson> chunks;
  for (const auto& [key, builder] : w.geo.parts()) {
    auto [i, j, name] = key;
    if (builder.empty()) continue;
    out.Put(ChunkMesh(name, i, j), builder.mesh().Serialize());
  }
  for (const auto& [key, builder] : w.geo.parts()) {
    auto [i, j, name] = key;
    // Tree trunks were written as a mesh in the first pass but get no object of their own; they
    // serve as the collider of the tree layer below.
    if (builder.empty() || name == layer::kTreeTrunks) continue;
    auto it = chunks.find({i, j});
    if (it == chunks.end())
      it = chunks.emplace(std::make_pair(i, j), Object("Chunk_" + std::to_string(i) + "_" + std::to_string(j), Vec3(0))).first;
    ojson part = Object(name, Vec3(0));
    // Of all the layers these three cast shadows; ground layers and water just receive them.
    bool shadows = name == layer::kBuildings || name == layer::kTrees || name == layer::kProps;
    AddRenderer(part, ChunkMesh(name, i, j), LayerMaterials(name), shadows, true);
    std::string collider = ChunkMesh(name, i, j);
    // Trees are drawn from the full mesh but collide with the trunk mesh of the same chunk, so the
    // crowns do not stop a car.
    if (name == layer::kTrees) collider = ChunkMesh(layer::kTreeTrunks, i, j);
    // Water gets no collider, so whatever drives in goes through the surface down to the ground
    // beneath.
    if (name != "Water")
      part["components"].push_back(Component("MeshCollider", {{"mesh", collider}, {"convex", false}, {"isTrigger", false}}));
    it->second["children"].push_back(std::move(part));
  }
  for (auto& [ij, chunk] : chunks) root["children"].push_back(std::move(chunk));
  return root;
}

// Poles are numbered from 1 in the order of w.poles. They share one mesh and, unlike the world
// chunks, are not marked static, because the town swaps them for breakable ones at its start.
ojson Poles(const World& w) {
  ojson root = Object("Poles", Vec3(0));
  for (size_t k = 0; k < w.poles.size(); ++k) {
    ojson p = Object("stolb_" + std::to_string(k + 1), w.poles[k].position, Vec3(0, w.poles[k].yaw, 0));
    p["tag"] = "stolb";
    AddRenderer(p, "meshes/stolb.mesh", {"metal", "lamp"}, true, false);
    // The box is 8 high with its centre at 4, so it reaches from the foot to 8 m. AddPoleTemplate
    // uses the same box, and the two must stay equal for a swapped pole to fill the same space.
    p["components"].push_back(Component("BoxCollider", {{"center", J(Vec3(0, 4, 0))}, {"size", J(Vec3(0.25f, 8, 0.25f))}}));
    root["children"].push_back(std::move(p));
  }
  return root;
}

// Every guard rail has a mesh file of its own, named after its object. The object sits at the
// origin, so the mesh has to hold world positions.
ojson Barriers(const World& w, Content& out) {
  ojson root = Object("Barriers", Vec3(0));
  for (size_t k = 0; k < w.barriers.size(); ++k) {
    std::string name = "barier_" + std::to_string(k + 1);
    std::string mesh = "meshes/" + name + ".mesh";
    out.Put(mesh, w.barriers[k].mesh.mesh().Serialize());
    ojson b = Object(name, Vec3(0));
    b["tag"] = "barier";
    AddRenderer(b, mesh, {"metal"}, false, true);
    b["components"].push_back(Component("MeshCollider", {{"mesh", mesh}, {"convex", false}}));
    root["children"].push_back(std::move(b));
  }
  return root;
}

// Builds a group for each junction with lights, a head for each signal post and three lamps in
// each head. Junctions without lights are skipped and leave no empty group.
ojson TrafficLights(const World& w) {
  ojson root = Object("TrafficLights", Vec3(0));
  for (const Junction& j : w.net.junctions) {
    if (!j.trafficLight) continue;
    ojson group = Object("Svetofor_" + j.name, j.position);
    for (const SignalPost& s : j.lights) {
      // The heads are children of the junction's group, which is not rotated, so a plain
      // subtraction turns the world position into a local one.
      Vec3 local = s.position - j.position;
      // The height of the post itself is dropped: a head stands at kerb height above the
      // junction's own level.
      local.y = kKerbHeight;
      ojson head = Object("head_" + std::to_string(s.lane), local, Vec3(0, s.yaw, 0));
      AddRenderer(head, "meshes/svetofor.mesh", {"svetofor"}, true, true);
      head["components"].push_back(Component("BoxCollider", {{"center", J(Vec3(0, 1.8f, 0))}, {"size", J(Vec3(0.2f, 3.6f, 0.2f))}}));
      // The order sets both the height and the material: red ends up on top, and the names
      // complete "lamp_red", "lamp_yellow" and "lamp_green".
      const char* names[] = {"red", "yellow", "green"};
      for (int k = 0; k < 3; ++k) {
        // The lamps sit at 3.3, 2.95 and 2.6 m. Their z of 0.125 puts them just in front of the
        // collider box, whose face is at 0.1.
        ojson lamp = Object(names[k], Vec3(0, 3.3f - 0.35f * static_cast<float>(k), 0.125f));
        AddRenderer(lamp, "meshes/svetofor_lamp.mesh", {std::string("lamp_") + names[k]}, false, false);
        head["children"].push_back(std::move(lamp));
      }
      group["children"].push_back(std::move(head));
    }
    root["children"].push_back(std::move(group));
  }
  return root;
}

ojson Marker(const Vec3& size, const std::string& material) {
  ojson m = Object("marker", Vec3(0));
  // Width and depth follow the trigger volume, but the vertical scale stays 1 so that a tall
  // trigger does not stretch the marker upwards.
  m["scale"] = J(Vec3(size.x, 1, size.z));
  AddRenderer(m, "meshes/zone_marker.mesh", {material}, false, false);
  return m;
}

// Warehouse windows, fuel and repair places get a trigger and a marker of the same footprint.
// Other kinds stay a bare object that just holds a name, a position and a heading.
ojson PlaceObject(const Place& p) {
  ojson o = Object(p.name, p.position, Vec3(0, p.yaw, 0));
  if (p.kind == "warehouseWindow") {
    o["tag"] = "Sklad";
    o["components"].push_back(Trigger(p.size));
    o["children"].push_back(Marker(p.size, "zone_sklad"));
  } else if (p.kind == "fuel") {
    o["components"].push_back(Trigger(p.size));
    o["children"].push_back(Marker(p.size, "zone_fuel"));
  } else if (p.kind == "repair") {
    o["components"].push_back(Trigger(p.size));
    o["children"].push_back(Marker(p.size, "zone_repair"));
  }
  return o;
}

// Sorts the places into the scene's hierarchy. Kinds without a group, such as the start, become
// roots of their own, which AddTownScene needs to find the start by name.
ojson Places(const World& w) {
  ojson roots = ojson::array();
  ojson sklads = Object("Sklads", Vec3(0));
  // Collects the windows by point number, so the points are stored in ascending order whatever the
  // order of w.places.
  std::map<int, ojson> points;
  // The group objects stay at the origin without rotation, so a place's world position can serve
  // unchanged as its local one.
  ojson fuel = Object("Zapravki", Vec3(0)), repair = Object("STOs", Vec3(0)), stations = Object("RepairStations", Vec3(0));
  for (const Place& p : w.places) {
    if (p.kind == "warehouseWindow") {
      // Takes the middle part of a path "Sklads/<point>/<window>"; 7 is the length of "Sklads/",
      // so "Sklads/A/B" gives "A". An object path shorter than that would make substr throw.
      std::string pointName = p.object.substr(7, p.object.find('/', 7) - 7);
      auto it = points.find(p.point);
      // The first window met for a point creates its object and so decides its name.
      if (it == points.end()) it = points.emplace(p.point, Object(pointName, Vec3(0))).first;
      it->second["children"].push_back(PlaceObject(p));
    } else if (p.kind == "fuel") {
      fuel["children"].push_back(PlaceObject(p));
    } else if (p.kind == "repair") {
      repair["children"].push_back(PlaceObject(p));
    } else if (p.kind == "repairStation") {
      stations["children"].push_back(PlaceObject(p));
    } else {
      roots.push_back(PlaceObject(p));
    }
  }
  for (auto& [n, point] : points) sklads["children"].push_back(std::move(point));
  // The four groups are added even when they are empty, so their paths exist in every town scene.
  roots.push_back(std::move(sklads));
  roots.push_back(std::move(fuel));
  roots.push_back(std::move(repair));
  roots.push_back(std::move(stations));
  return roots;
}

}  // namespace

// Fills the town's object list and, through WorldGeometry and Barriers, also writes their mesh
// files to the content.
void AddTownScene(const World& w, const CameraDistances& cams, SceneDocs& scenes, Content& out) {
  ojson& objs = scenes.town;
  objs.push_back(Sun(Vec3(50, 330, 0), 1.1f));
  const Place* start = nullptr;
  // If several places have the kind "start", the last one counts. With none, the camera falls back
  // to the origin and no spawner is added.
  for (const Place& p : w.places) start = p.kind == "start" ? &p : start;
  Vec3 sp = start ? start->position : Vec3(0);
  float yaw = start ? start->yaw : 0;
  // Turns the heading into a direction on the ground and steps 7.5 m backwards along it: yaw 0
  // gives (0, 0, -7.5) and yaw 90 gives (-7.5, 0, 0). The camera then starts 3 m above that point.
  Vec3 back = Vec3(std::sin(yaw * kDeg2Rad), 0, std::cos(yaw * kDeg2Rad)) * -7.5f;
  ojson cam = MainCamera(sp + back + Vec3(0, 3.0f, 0), Vec3(12, yaw, 0), Color(0.62f, 0.76f, 0.92f, 1), 2500, true);
  // The camera object carries the progress, the chase camera and the driver's controls.
  cam["components"].push_back(Component("save_progress", ojson::object()));
  cam["components"].push_back(Component("CamCar", {{"distanceByCarManual", Metres(cams.manual)},
                                                   {"distanceByCarAuto", Metres(cams.orbit)},
                                                   {"DefaultFOV", 60},
                                                   {"LowPassFilterFactor", kTiltSmoothing},
                                                   {"speedPlavnAuto", 1},
                                                   {"speedPlavnManual", 1}}));
  cam["components"].push_back(Component("control", {{"LowPassFilterFactor", kTiltSmoothing}}));
  objs.push_back(std::move(cam));
  ojson canvas = Canvas();
  // The path must match the names given in Canvas and MoneyDisplay.
  canvas["components"].push_back(Component("Money", {{"TextMoney", "Canvas/MoneyPanel/TextMoney"}}));
  canvas["children"].push_back(MoneyDisplay());
  objs.push_back(std::move(canvas));
  objs.push_back(WorldGeometry(w, out));
  ojson poles = Poles(w);
  // Every plain pole becomes a breakable one when the town starts.
  poles["components"].push_back(Component("remake", {{"a", {{"template", "stolb_brok"}}}}));
  objs.push_back(std::move(poles));
  objs.push_back(Barriers(w, out));
  objs.push_back(TrafficLights(w));
  // The array returned by Places lives until the loop ends, so its elements can be moved out one
  // by one.
  for (ojson& o : Places(w)) {
    // The spawner has to be attached before the object is moved into the scene.
    if (start && o["name"] == start->name) o["components"].push_back(Spawner("MainCamera"));
    objs.push_back(std::move(o));
  }
}

// The whole room is laid out around the origin, where the car is shown.
void AddGarageScene(SceneDocs& scenes) {
  ojson& objs = scenes.garage;
  ojson room = Object("GarageRoom", Vec3(0));
  AddRenderer(room, "meshes/garage_room.mesh", {"garage_floor", "garage_wall", "garage_ceiling"}, false, true);
  // This box is just the floor: 1 m thick with its centre at -0.5, so its top lies exactly at y =
  // 0.
  room["components"].push_back(Component("BoxCollider", {{"center", J(Vec3(0, -0.5f, 0))}, {"size", J(Vec3(20, 1, 16))}}));
  objs.push_back(std::move(room));
  ojson podium = Object("Podium", Vec3(0));
  AddRenderer(podium, "meshes/garage_podium.mesh", {"garage_podium"}, false, true);
  podium["components"].push_back(Component("MeshCollider", {{"mesh", "meshes/garage_podium.mesh"}, {"convex", true}}));
  objs.push_back(std::move(podium));
  // Ceiling lamps over the display spot and a soft fill from the front.
  const Vec3 lamps[] = {{-3.5f, 4.6f, 0}, {3.5f, 4.6f, 0}, {0, 4.6f, -5}};
  for (size_t k = 0; k < 3; ++k) {
    ojson l = Object("Lamp_" + std::to_string(k + 1), lamps[k]);
    l["components"].push_back(Component("Light", {{"type", 1},
                                                  {"color", J(Color(1, 0.95f, 0.86f, 1))},
                                                  {"intensity", 1.4},
                                                  {"range", 14},
                                                  {"shadows", false}}));
    objs.push_back(std::move(l));
  }
  // Reuses the town's sun at a lower intensity; the name and the shadow flag are changed after
  // building because Sun fixes both.
  ojson fill = Sun(Vec3(35, 20, 0), 0.45f);
  fill["name"] = "Fill";
  fill["components"][0]["fields"]["shadows"] = false;
  objs.push_back(std::move(fill));
  // Where the car on display stands, and the orbit camera circling it from its pivot.
  ojson carSpawn = Object("CarSpawn", Vec3(0, 0.12f, 0), Vec3(0, 150, 0));
  carSpawn["components"].push_back(Spawner("CameraPivot/MainCamera"));
  objs.push_back(std::move(carSpawn));
  // The pivot is 1 m above the floor, so the camera's local (0, 1.6, -6.5) starts at a world
  // height of 2.6 m. Turning the pivot swings the camera around the car.
  ojson pivot = Object("CameraPivot", Vec3(0, 1.0f, 0));
  ojson cam = MainCamera(Vec3(0, 1.6f, -6.5f), Vec3(12, 0, 0), Color(0.1f, 0.1f, 0.12f, 1), 100, false);
  cam["components"].push_back(Component("save_progress", ojson::object()));
  pivot["children"].push_back(std::move(cam));
  objs.push_back(std::move(pivot));
  objs.push_back(Canvas());
}

// Adds just a black view and an empty canvas.
void AddStartScene(SceneDocs& scenes) {
  scenes.start.push_back(MainCamera(Vec3(0, 1, -10), Vec3(0), Color(0, 0, 0, 1), 100, false));
  scenes.start.push_back(Canvas());
}

// Moves the lists out of the documents, so it must run once, after everything has been added to
// the scenes. The file numbers are fixed here: 0 start, 1 garage, 2 town.
void WriteScenes(SceneDocs& scenes, Content& out) {
  out.PutJson("scenes/scene0.json", {{"objects", std::move(scenes.start)}});
  out.PutJson("scenes/scene1.json", {{"objects", std::move(scenes.garage)}});
  out.PutJson("scenes/scene2.json", {{"objects", std::move(scenes.town)}});
}

// The lamp is a separate child here, while the plain pole draws both in one mesh, so that it can
// be switched off by itself.
void AddPoleTemplate(Content& out) {
  ojson pole = Object("stolb_brok", Vec3(0));
  AddRenderer(pole, "meshes/stolb_pole.mesh", {"metal"}, true, false);
  // On the scale of the car bodies (a tenth of their weight in kilograms).
  pole["components"].push_back(Component("Rigidbody", {{"mass", 15},
                                                       {"drag", 0.05},
                                                       {"angularDrag", 0.2},
                                                       {"useGravity", true},
                                                       {"isKinematic", false},
                                                       {"centerOfMass", J(Vec3(0, 3, 0))}}));
  // Same box as the plain pole in Poles; change both together.
  pole["components"].push_back(Component("BoxCollider", {{"center", J(Vec3(0, 4, 0))}, {"size", J(Vec3(0.25f, 8, 0.25f))}}));
  // Held upright by the ground until a car hits it hard enough.
  pole["components"].push_back(Component("FixedJoint", {{"connectedBody", nullptr}, {"breakForce", 20000}, {"breakTorque", 20000}}));
  // StolbBrok finds this child through the path "./light", so the name must stay.
  ojson light = Object("light", Vec3(0, 7.62f, 1.55f));
  AddRenderer(light, "meshes/stolb_lamp.mesh", {"lamp"}, false, false);
  pole["children"].push_back(std::move(light));
  // The lamp goes out when the pole is knocked off its joint.
  pole["components"].push_back(Component("StolbBrok", {{"light", "./light"}}));
  // The file name has to match the "stolb_brok" template that the remake component in the town
  // asks for.
  out.PutJson("templates/stolb_brok.json", {{"template", std::move(pole)}});
}

// Lists the same w.places that Places turns into objects, so positions and headings agree with
// scene 2. The "object" paths come ready-made from the plan: renaming a group in Places means
// changing them too.
void AddPlacesList(const World& w, Content& out) {
  ojson doc;
  doc["version"] = 1;
  doc["towns"] = ojson::array({"Maintown", "Intercity", "Secondtown"});
  ojson list = ojson::array();
  for (const Place& p : w.places) {
    ojson j;
    j["name"] = p.name;
    j["kind"] = p.kind;
    j["town"] = p.town;
    j["townIndex"] = p.townIndex;
    // Other kinds leave out "point" and "window" altogether instead of writing zeros.
    if (p.kind == "warehouseWindow") {
      j["point"] = p.point;
      j["window"] = p.window;
    }
    j["position"] = J(p.position);
    j["rotation"] = J(Vec3(0, p.yaw, 0));
    // A zero size stands for a place without a trigger volume and is left out.
    if (p.size != Vec3(0)) j["size"] = J(p.size);
    j["object"] = p.object;
    list.push_back(std::move(j));
  }
  doc["places"] = std::move(list);
  out.PutJson("world/places.json", doc);
}

}  // namespace rh::world
