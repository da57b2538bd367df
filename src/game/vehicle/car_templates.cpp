/*
 * Turns a car's settings and its look file into a tree of game objects: the builder first makes
 * named children for cab, lamps, sound, exhaust and gauges, then puts the components on the root
 * and hands them pointers to those children. Wheels come next, each with a collider, a model and a
 * component that also joins the engine's list. Meshes are attached at the end by path, so names in
 * the look must match the child names given here. Tyre effects and the reflection are made through
 * the component registry by name, and each is left out when its type is not registered.
 */
#include "game/vehicle/car_templates.h"

#include <functional>
#include <memory>

#include "game/state/consts.h"
#include "game/vehicle/car_sounds.h"
#include "runtime/audio/audio_source.h"
#include "game/vehicle/crush.h"
#include "game/vehicle/engine.h"
#include "game/vehicle/glushit.h"
#include "game/vehicle/instrument_text.h"
#include "game/vehicle/lights.h"
#include "game/vehicle/realspeed.h"
#include "game/vehicle/wheels.h"
#include "runtime/core/files.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/registry.h"
#include "runtime/core/scene.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/wheel_collider.h"
#include "runtime/render/light.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/particle_system.h"

namespace rh::game {

namespace {

// --- look: the meshes the world generator made for the car, and where its moving parts sit ---

// cars/<name>_look.json from the content folder: which object draws which mesh with which
// materials, and the places of the steering wheel, needles, telltales and mirrors.
struct car_look {
  // Both start as empty containers of the right kind, so the loop in Dress and the finds in Mount
  // work without a null check when no look file was read.
  nlohmann::json parts = nlohmann::json::array();
  nlohmann::json mounts = nlohmann::json::object();
};

// Falls back in steps: an unreadable file or one that is not an object gives an empty look with a
// warning, while a section of the wrong kind is dropped alone and the other is still used.
car_look LoadLook(const std::string& name) {
  car_look look;
  const std::string path = Paths::ContentFile("cars/" + name + "_look.json");
  files::JsonFileError why;
  auto doc = files::ReadJson(path, &why);
  if (!doc || !doc->is_object()) {
    Log::Warning(path + ": no look file; " + name + " drives without meshes");
    return look;
  }
  if (auto p = doc->find("parts"); p != doc->end() && p->is_array()) look.parts = *p;
  if (auto m = doc->find("mounts"); m != doc->end() && m->is_object()) look.mounts = *m;
  return look;
}

// Gives the whole vector or zero, never a partly filled one: [1, 2] has the wrong length and [1,
// "a", 3] holds a non-number, so both come back as (0, 0, 0).
Vec3 LookVec(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != 3) return Vec3(0);
  for (const auto& v : *it)
    if (!v.is_number()) return Vec3(0);
  return Vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
}

// Puts an object at its mount (the place the look gives for its path below the car root).
void Mount(const car_look& look, GameObject* go, const std::string& path) {
  // The path is one flat key, "cab/rul" as a whole, and is not walked as nested objects. Without
  // an entry the object stays where it was created; with one, a missing position or rotation is
  // set to zero.
  auto it = look.mounts.find(path);
  if (it == look.mounts.end() || !it->is_object()) return;
  go->transform().SetLocalPosition(LookVec(*it, "position"));
  go->transform().SetLocalEulerAngles(LookVec(*it, "rotation"));
}

// Gives every object the look names its mesh renderer.
void Dress(const car_look& look, GameObject* root) {
  // Paths are searched below the root, with "." meaning the root itself, so every object the look
  // names must exist before this runs.
  for (const auto& part : look.parts) {
    // The order of the tests matters: reading a missing key through operator[] on constant JSON is
    // undefined, and value() further down throws on anything but an object.
    if (!part.is_object() || !part.contains("mesh") || !part["mesh"].is_string()) continue;
    std::vector<std::shared_ptr<Material>> mats;
    for (const auto& m : part.value("materials", nlohmann::json::array()))
      if (m.is_string()) mats.push_back(Material::Load(m.get<std::string>()));
    // Loaded once for the part and shared by all its objects, as with one wheel mesh drawn at
    // several wheels.
    const std::shared_ptr<Mesh> mesh = Mesh::Load(part["mesh"].get<std::string>());
    for (const auto& o : part.value("objects", nlohmann::json::array())) {
      if (!o.is_string()) continue;
      const std::string path = o.get<std::string>();
      Transform* t = path == "." ? &root->transform() : root->transform().Find(path);
      // A name that is not found costs only that object its mesh; the rest of the list is still
      // dressed.
      if (!t) {
        Log::Warning("car template " + root->name() + ": the look names \"" + path + "\", which the car lacks");
        continue;
      }
      GameObject* go = t->gameObject();
      go->AddComponent<MeshFilter>()->SetMesh(mesh);
      auto* r = go->AddComponent<MeshRenderer>();
      r->SetSharedMaterials(mats);
      r->castShadows = part.value("castShadows", false);
      r->cullDistance = part.value("cullDistance", 0.0f);
    }
  }
}

// The position is in the parent's space, so a child of the cab or of a wheel moves along with it.
GameObject* Child(GameObject* parent, const std::string& name, Vec3 local) {
  GameObject* go = Templates::AddChild(parent, name);
  go->transform().SetLocalPosition(local);
  return go;
}

// Makes one state of a lamp or mirror at the parent's origin. The state passed here is what a new
// car shows, so the two halves of a pair must start opposite: the "_off" object active, the lit
// one hidden.
GameObject* Switched(GameObject* parent, const std::string& name, bool active) {
  GameObject* go = Child(parent, name, Vec3(0));
  go->SetActive(active);
  return go;
}

// The light hangs below the lamp's state object rather than the root, so it belongs to that state.
// Larger values of down tilt it further: from 0.75 m up, the middle of the beam drops to the base
// level after about 5.3 m at 8 degrees and 21.5 m at 2 degrees.
void HeadBeam(GameObject* lamp, Vec3 at, float range, float intensity, float down) {
  GameObject* beam = Child(lamp, "beam", at);
  beam->transform().SetLocalEulerAngles({down, 0, 0});
  auto* l = beam->AddComponent<Light>();
  l->type = LightType::Spot;
  l->color = Color(1, 0.95f, 0.85f, 1);
  l->range = range;
  l->intensity = intensity;
  l->spotAngle = 60;
}

// The object itself stays at the canvas origin; its place and height are handed over through
// anchor and size.
instrument_text* Text(GameObject* canvas, const std::string& name, Vec2 anchor, float size) {
  GameObject* go = Child(canvas, name, Vec3(0));
  auto* t = go->AddComponent<instrument_text>();
  t->anchor = anchor;
  t->size = size;
  return t;
}

}  // namespace

// Layers: the player's car, and the sky (sun, moon and their glows).
constexpr int kCarLayer = 8, kSkyLayer = 9;
// Declared here because the builder calls it ahead of its definition and the header does not offer
// it.
void AttachReflection(GameObject* root);

// The number picks the template's name, the look file and the entry in the weight table, so it
// must be a valid index of consts::weightCar; it is not checked here.
GameObject* BuildCarTemplate(int car, const car_settings& s, bool headless) {
  (void)headless;
  const std::string name = "car" + std::to_string(car);
  GameObject* root = Templates::Begin(name);
  root->SetTag("Player");
  const car_look look = LoadLook(name);

  // The cab (its lining, dashboard and gauge faces are part of the body mesh) and the moving
  // parts in it, at the places the look gives.
  GameObject* cab = Child(root, "cab", Vec3(0));
  // Kept in a variable because the engine component takes it as campos below.
  GameObject* eye = Child(root, "camcar4", s.camcar4);
  GameObject* high = Child(root, "camcar5", s.camcar5);
  // Pitched 15 degrees down, since this anchor sits high behind the car and has to look at it.
  high->transform().SetLocalEulerAngles({15, 0, 0});
  Child(root, "camcar6", s.camcar6);
  GameObject* rul = Child(cab, "rul", Vec3(0));
  GameObject* pribSp = Child(cab, "pribSp", Vec3(0));
  GameObject* pribTh = Child(cab, "pribTh", Vec3(0));
  GameObject* pribBnz = Child(cab, "pribBnz", Vec3(0));
  GameObject* ruchn = Switched(cab, "ruchn_lamp", false);
  GameObject* bnzlamp = Switched(cab, "bnz_lamp", false);
  GameObject* hplamp = Switched(cab, "hp_lamp", false);
  // Each path must be both the key in the look and the real place in the tree, because Mount
  // searches by key and Dress by tree.
  for (auto [go, path] : {std::pair{rul, "cab/rul"}, {pribSp, "cab/pribSp"}, {pribTh, "cab/pribTh"},
                          {pribBnz, "cab/pribBnz"}, {ruchn, "cab/ruchn_lamp"}, {bnzlamp, "cab/bnz_lamp"},
                          {hplamp, "cab/hp_lamp"}})
    Mount(look, go, path);

  // Mirrors: the cameras' places left and right, and the plain mirror shown otherwise.
  GameObject* camL = Switched(root, "camL", false);
  GameObject* camR = Switched(root, "camR", false);
  GameObject* otrazh = Switched(root, "otrazh", true);
  // The mirrors hang directly under the root, hence keys without the "cab/" prefix.
  Mount(look, camL, "camL");
  Mount(look, camR, "camR");

  // --- lamps: the unlit lenses are part of the body; each lit state draws its glow ---
  GameObject* svetOff = Switched(root, "svet_off", true);
  GameObject* gabarit = Switched(root, "svet_gabarit", false);
  GameObject* onlyGabarit = Switched(root, "svet_only_gabarit", false);
  GameObject* blizh = Switched(root, "svet_blizh", false);
  GameObject* daln = Switched(root, "svet_daln", false);
  auto beamAt = look.mounts.find("beam");
  // The computed place is used only when the look has no beam object. With the default body it is
  // (0, 0.75, 2.5): half of 4.6 is 2.3, plus 0.2 to put the light clear of the front face.
  const Vec3 beam = beamAt != look.mounts.end() && beamAt->is_object()
                        ? LookVec(*beamAt, "position")
                        : Vec3(0, s.bodyCenter.y, s.bodyCenter.z + s.bodySize.z * 0.5f + 0.2f);
  HeadBeam(blizh, beam, 30, 2, 8);
  HeadBeam(daln, beam, 70, 3.5f, 2);
  GameObject* povorLOff = Switched(root, "povorL_off", true);
  GameObject* povorL = Switched(root, "povorL", false);
  GameObject* povorROff = Switched(root, "povorR_off", true);
  GameObject* povorR = Switched(root, "povorR", false);
  GameObject* stopOff = Switched(root, "stop_off", true);
  GameObject* stop = Switched(root, "stop", false);
  GameObject* zadOff = Switched(root, "zad_off", true);
  GameObject* zad = Switched(root, "zad", false);

  // --- sound, exhaust, canvas, centre of mass ---
  const Vec3 bs = s.bodySize, bc = s.bodyCenter, cs = s.cabSize, cc = s.cabCenter;
  // The front face of the body box: 2.3 with the default size, which puts the sound object 0.8
  // behind it, at 1.5.
  const float front = bc.z + bs.z * 0.5f;
  GameObject* zvuk = Child(root, "zvuk", Vec3(0, bc.y, front - 0.8f));
  auto* engineSound = zvuk->AddComponent<AudioSource>();
  engineSound->SetClip(EngineClip());
  engineSound->loop = true;
  engineSound->volume = 0.3f;
  GameObject* exhaust = Child(root, "glushit", s.exhaust);
  // The half turn makes the smoke leave towards the rear, and the -10 tips it slightly upwards.
  exhaust->transform().SetLocalEulerAngles({-10, 180, 0});
  auto* smoke = exhaust->AddComponent<ParticleSystem>();
  smoke->emissionRate = 14;
  smoke->startLifetime = 1.6f;
  smoke->startColor = Color(0.55f, 0.55f, 0.55f, 1);
  smoke->coneAngle = 12;
  // Negative, so the smoke drifts up instead of falling.
  smoke->gravityModifier = -0.05f;
  auto* g = exhaust->AddComponent<glushit>();
  g->part = exhaust;
  GameObject* canvas = Child(root, "Canvas", Vec3(0));
  instrument_text* speedText = Text(canvas, "speed", {0.40f, 0.02f}, 0.2f);
  instrument_text* rpmText = Text(canvas, "rpm", {0.40f, 0.085f}, 0.14f);
  instrument_text* gearText = Text(canvas, "gear", {0.56f, 0.02f}, 0.2f);
  instrument_text* fuelText = Text(canvas, "fuel", {0.63f, 0.02f}, 0.14f);
  instrument_text* hpText = Text(canvas, "hp", {0.63f, 0.07f}, 0.14f);
  GameObject* com = Child(root, "com", s.centerOfMass);

  // --- physics body ---
  auto* rb = root->AddComponent<Rigidbody>();
  // The table holds ten times the mass given to the body: an entry of 12000 becomes 1200.
  rb->mass = static_cast<float>(consts::weightCar[static_cast<size_t>(car)]) / 10.0f;
  rb->drag = 0.01f;
  rb->angularDrag = 0.1f;
  // Two boxes stand in for the shape. With the default sizes the body spans heights 0.25 to 1.25
  // and the cab 1.15 to 2.05, so they overlap by 0.1 and leave no gap between them.
  auto* shell = root->AddComponent<BoxCollider>();
  shell->center = bc;
  shell->size = bs;
  auto* cabBox = root->AddComponent<BoxCollider>();
  cabBox->center = cc;
  cabBox->size = cs;

  // --- components on the body ---
  auto* e = root->AddComponent<engine>();
  // Assigns only the powertrain_settings part of the engine, leaving its other members as
  // constructed; the object links are filled in one by one below.
  static_cast<powertrain_settings&>(*e) = s.engine;
  e->maxbnz = s.engine.maxbnz;
  e->audio1 = zvuk;
  e->campos = eye;
  e->stop_off = stopOff;
  e->stop = stop;
  e->zads_off = zadOff;
  e->zads = zad;
  e->ruchn = ruchn;
  e->com = com;
  e->rul = rul;
  e->pribTh = pribTh;
  e->pribSp = pribSp;
  e->pribBnz = pribBnz;
  e->bnzlamp = bnzlamp;
  e->camL = camL;
  e->camR = camR;
  e->otrazh = otrazh;
  e->CarCanvas = canvas;
  e->geartextui = gearText;
  e->speedtextui = speedText;
  e->obortextui = rpmText;
  e->bnztextui = fuelText;
  root->AddComponent<realspeed>();
  // The cargo's weight on the body, when the cargo code is part of the game.
  if (std::unique_ptr<Component> gruz = ComponentRegistry::Create("Gruz")) root->AttachComponent(std::move(gruz));
  auto* c = root->AddComponent<crush>();
  c->dmgval = s.dmgval;
  c->hptextui = hpText;
  c->hplamp = hplamp;
  // The same object that carries the engine loop, so the clip for the crash is passed separately
  // and the source's own clip stays the engine's.
  c->crashSound = zvuk;
  c->crash = CrashClip();
  auto* l = root->AddComponent<lights>();
  l->lightOff = svetOff;
  l->lightOnlyGabarit = onlyGabarit;
  l->lightGabarit = gabarit;
  l->lightBlizh = blizh;
  l->lightDaln = daln;
  l->povoL_off = povorLOff;
  l->povoL = povorL;
  l->povoR_off = povorROff;
  l->povoR = povorR;

  // --- wheels ---
  for (const wheel_settings& w : s.wheels) {
    // The name from the car file becomes part of the look's paths, such as "FL/model", so renaming
    // a wheel there means changing the look too.
    GameObject* wo = Child(root, w.name, w.position);
    auto* wc = wo->AddComponent<WheelCollider>();
    wc->mass = w.mass;
    wc->radius = w.radius;
    wc->suspensionDistance = w.suspensionDistance;
    wc->spring = w.spring;
    wc->damper = w.damper;
    wc->targetPosition = w.targetPosition;
    wc->SetForwardFriction({w.forwardFriction.extremumSlip, w.forwardFriction.extremumValue,
                            w.forwardFriction.asymptoteSlip, w.forwardFriction.asymptoteValue,
                            w.forwardFriction.stiffness});
    wc->SetSidewaysFriction({w.sidewaysFriction.extremumSlip, w.sidewaysFriction.extremumValue,
                             w.sidewaysFriction.asymptoteSlip, w.sidewaysFriction.asymptoteValue,
                             w.sidewaysFriction.stiffness});
    // Set half the suspension travel below the mount: 0.1 down for the default 0.2.
    GameObject* model = Child(wo, "model", Vec3(0, -w.suspensionDistance * 0.5f, 0));
    auto* wh = wo->AddComponent<wheels>();
    wh->wheeltrans = model;
    // Only wheels with povorot get a disc object, so the look should name a "disc" under those
    // alone; elsewhere Dress would warn.
    if (w.povorot) wh->wheeltormdisc = Child(wo, "disc", Vec3(0, -w.suspensionDistance * 0.5f, 0));
    wh->povorot = w.povorot;
    wh->privod = w.privod;
    wh->tormoz = w.tormoz;
    wh->ruchn = w.ruchn;
    wh->rightleft = w.rightleft;
    wh->startY = -90;  // the model's axle (z) across the car
    // Kept apart from the stiffness inside the two friction curves, which goes to the collider.
    wh->frict = w.frict;
    // The engine sees the wheels in the order of the car file.
    e->wheelsArray.push_back(wh);
  }
  // The order of these three calls counts. Dress and the wheel effects need the finished wheels,
  // and the reflection comes last so that its walk over the tree also puts the new emitters and
  // sound objects on the car's layer.
  Dress(look, root);
  AttachWheelEffects(root);
  AttachReflection(root);
  return root;
}

namespace {

// Reads registry fields of a component made by name, with references relative to one object.
class local_fields final : public FieldContext {
 public:
  // Holds a plain pointer without owning it, so the object must outlive this context.
  explicit local_fields(GameObject* self) : self_(self) {}
  virtual ~local_fields() = default;
  void Warn(const std::string& message) override { Log::Warning("car template: " + message); }
  GameObject* Self() override { return self_; }
  // Runs the callback at once instead of queueing it, so the objects a field refers to must
  // already be there when Set is called.
  void Defer(std::function<void()> resolve) override { resolve(); }
  // Accepts "." for the object itself and paths below it, with or without a leading "./":
  // "./smoke" is looked up as "smoke". A value that is not a string or a path that is not found
  // gives null.
  GameObject* ResolveObject(const nlohmann::json& ref) override {
    if (!ref.is_string()) return nullptr;
    std::string path = ref.get<std::string>();
    if (path == ".") return self_;
    if (path.rfind("./", 0) == 0) path = path.substr(2);
    Transform* t = self_->transform().Find(path);
    return t ? t->gameObject() : nullptr;
  }
  // Passes itself as the context, so object references in the value come back through
  // ResolveObject. A field name the type does not know is skipped without a message.
  void Set(Component& c, const ComponentType& type, const std::string& field, const nlohmann::json& v) {
    if (const FieldInfo* f = type.FindField(field)) f->read(c, v, *this);
  }

 private:
  GameObject* self_;
};

}  // namespace

// Works on a finished tree and may be called more than once. A null root is accepted and does
// nothing.
void AttachWheelEffects(GameObject* root) {
  const ComponentType* type = ComponentRegistry::Find(std::string("skid"));
  if (!root || !type) return;
  for (wheels* wh : root->GetComponentsInChildren<wheels>(true)) {
    GameObject* wo = wh->gameObject();
    bool has = false;
    // Recognises earlier effects by the base class tyre_slip, so this code needs no knowledge of
    // the concrete type behind "skid".
    for (auto& comp : wo->components()) has = has || dynamic_cast<tyre_slip*>(comp.get());
    if (has) continue;
    // Makes one particle child, turned by -90 degrees to blow upwards. Its rate is 0, so it gives
    // off nothing by itself until something else drives it.
    auto emitter = [&](const char* n, Color col, float size, float life) {
      GameObject* go = Templates::AddChild(wo, n);
      go->transform().SetLocalPosition({0, -0.3f, 0});  // near the contact patch
      go->transform().SetLocalEulerAngles({-90, 0, 0});
      auto* ps = go->AddComponent<ParticleSystem>();
      ps->emissionRate = 0;
      ps->startColor = col;
      ps->startSize = size;
      ps->startLifetime = life;
      ps->startSpeed = 0.5f;
      ps->coneAngle = 40;
      return go;
    };
    // Small, short-lived puffs: a sliding tyre leaves a thin trail, not a cloud.
    emitter("smoke", Color(0.85f, 0.85f, 0.85f, 0.5f), 0.45f, 0.7f);
    emitter("dust2", Color(0.5f, 0.45f, 0.38f, 0.55f), 0.4f, 0.6f);
    emitter("dust1", Color(0.75f, 0.65f, 0.45f, 0.55f), 0.45f, 0.7f);
    emitter("dust0", Color(0.35f, 0.42f, 0.22f, 0.55f), 0.3f, 0.5f);
    // The first letter decides: "squeal" gets the squeal clip at 0.5, and the four "roll" names
    // share the rolling clip at 0.2. Each has its own source, so they can be controlled
    // separately.
    for (const char* n : {"squeal", "roll3", "roll2", "roll1", "roll0"}) {
      auto* src = Templates::AddChild(wo, n)->AddComponent<AudioSource>();
      src->SetClip(n[0] == 's' ? SquealClip() : RollClip());
      src->loop = true;
      src->volume = n[0] == 's' ? 0.5f : 0.2f;
    }
    std::unique_ptr<Component> sk = ComponentRegistry::Create("skid");
    if (!sk) return;
    // Bound to this wheel, so "./smoke" below means this wheel's own emitter and not another's.
    local_fields ctx(wo);
    for (auto [field, path] : {std::pair{"sound", "./squeal"}, {"particle3", "./smoke"},
                               {"particle2", "./dust2"}, {"particle1", "./dust1"},
                               {"particle0", "./dust0"}, {"whsound3", "./roll3"},
                               {"whsound2", "./roll2"}, {"whsound1", "./roll1"},
                               {"whsound0", "./roll0"}})
      ctx.Set(*sk, *type, field, path);
    ctx.Set(*sk, *type, "markWidth", 0.12f);
    ctx.Set(*sk, *type, "center_smezchenie", 0.0f);
    // Position in the list counts: grass is at index 0, sand at 1, roadside at 2 and road at 3.
    ctx.Set(*sk, *type, "skidMaterial",
            nlohmann::json::array({"materials/cars/skid_grass.json", "materials/cars/skid_sand.json",
                                   "materials/cars/skid_roadside.json", "materials/cars/skid_road.json"}));
    // Ownership passes to the wheel only after the fields are filled, so the component never sits
    // on the object half set up.
    wo->AttachComponent(std::move(sk));
  }
}

// The car on a layer of its own, so that its reflection cube map (which leaves out the car and
// the sky layer) sees only the surroundings.
void AttachReflection(GameObject* root) {
  // A std::function rather than auto, because the lambda has to call itself by name; it captures
  // that variable by reference and is used only within this call.
  std::function<void(GameObject*)> layer = [&](GameObject* go) {
    go->SetLayer(kCarLayer);
    for (Transform* c : go->transform().children()) layer(c->gameObject());
  };
  // Done before the registry is asked, so the car gets its layer even when no reflection component
  // is available.
  layer(root);
  const ComponentType* type = ComponentRegistry::Find(std::string("RenderCubemapReflection"));
  if (!type) return;
  for (auto& c : root->components())
    if (ComponentRegistry::NameOf(*c) == "RenderCubemapReflection") return;
  std::unique_ptr<Component> r = ComponentRegistry::Create("RenderCubemapReflection");
  if (!r) return;
  local_fields ctx(root);
  // Bits 8 and 9 make 256 + 512 = 768; the complement switches on every layer except those two.
  ctx.Set(*r, *type, "layerMask", ~((1 << kCarLayer) | (1 << kSkyLayer)));
  root->AttachComponent(std::move(r));
}

}  // namespace rh::game
