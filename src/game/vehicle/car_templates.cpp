#include "game/vehicle/car_templates.h"

#include <algorithm>
#include <cmath>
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
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/mesh_data.h"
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

// --- meshes ---

// A quad with outward normal cross(s, t), s and t the half extents.
void AddQuad(MeshData& m, size_t sub, Vec3 p, Vec3 s, Vec3 t) {
  uint32_t i = static_cast<uint32_t>(m.positions.size());
  for (Vec3 v : {p - s - t, p + s - t, p + s + t, p - s + t}) m.positions.push_back(v);
  m.uvs.insert(m.uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  if (m.submeshes.size() <= sub) m.submeshes.resize(sub + 1);
  m.submeshes[sub].insert(m.submeshes[sub].end(), {i, i + 1, i + 2, i, i + 2, i + 3});
}

void AddBox(MeshData& m, size_t sub, Vec3 c, Vec3 size) {
  Vec3 h = size * 0.5f;
  Vec3 X(h.x, 0, 0), Y(0, h.y, 0), Z(0, 0, h.z);
  AddQuad(m, sub, c + X, Y, Z);
  AddQuad(m, sub, c - X, Z, Y);
  AddQuad(m, sub, c + Y, Z, X);
  AddQuad(m, sub, c - Y, X, Z);
  AddQuad(m, sub, c + Z, X, Y);
  AddQuad(m, sub, c - Z, Y, X);
}

// A wheel: a cylinder along z (its axle), tyre in sub-mesh 0, rim faces in sub-mesh 1, with
// spokes so the spin shows.
MeshData WheelMesh(float radius, float width) {
  MeshData m;
  m.submeshes.resize(2);
  const int n = 20;
  const float hw = width * 0.5f;
  for (int i = 0; i < n; ++i) {
    float a0 = 2 * kPi * static_cast<float>(i) / n, a1 = 2 * kPi * static_cast<float>(i + 1) / n;
    Vec3 p0(std::cos(a0) * radius, std::sin(a0) * radius, 0), p1(std::cos(a1) * radius, std::sin(a1) * radius, 0);
    uint32_t b = static_cast<uint32_t>(m.positions.size());
    // Tread: outward.
    m.positions.insert(m.positions.end(), {p0 + Vec3(0, 0, -hw), p1 + Vec3(0, 0, -hw),
                                           p1 + Vec3(0, 0, hw), p0 + Vec3(0, 0, hw)});
    Vec3 na = glm::cross(m.positions[b + 1] - m.positions[b], m.positions[b + 2] - m.positions[b]);
    Vec3 out = Normalized(p0 + p1);
    if (glm::dot(na, out) > 0) m.submeshes[0].insert(m.submeshes[0].end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    else m.submeshes[0].insert(m.submeshes[0].end(), {b, b + 2, b + 1, b, b + 3, b + 2});
    // Side discs, alternating shade for spokes.
    for (float side : {-1.0f, 1.0f}) {
      uint32_t c = static_cast<uint32_t>(m.positions.size());
      Vec3 z(0, 0, side * hw);
      m.positions.insert(m.positions.end(), {z, p0 + z, p1 + z});
      Vec3 nn = glm::cross(m.positions[c + 1] - m.positions[c], m.positions[c + 2] - m.positions[c]);
      size_t sub = (i % 5 == 0) ? 0 : 1;
      if (nn.z * side > 0) m.submeshes[sub].insert(m.submeshes[sub].end(), {c, c + 1, c + 2});
      else m.submeshes[sub].insert(m.submeshes[sub].end(), {c, c + 2, c + 1});
    }
  }
  m.ComputeNormals();
  return m;
}

std::shared_ptr<Material> Mat(const std::string& name, Color c, const char* shader = "standard") {
  auto m = std::make_shared<Material>(shader, name);
  if (std::string(shader) == "emissive") m->SetColor("_TintColor", Color(c.r, c.g, c.b, 1));
  m->SetColor(c);
  return m;
}

struct palette {
  std::shared_ptr<Material> paint1, paint2, glass, dark, chrome, tyre, rim, lampOff, white,
      amber, red, reverse, side, needle, dial, mirror;
};

palette MakePalette(const car_settings& s) {
  palette p;
  p.paint1 = Mat(s.name + "_paint1", s.paint1);
  p.paint2 = Mat(s.name + "_paint2", s.paint2);
  // The paint reflects the car's surroundings (the reflection cube map fills the slot).
  for (auto* paint : {&p.paint1, &p.paint2}) {
    (*paint)->SetTexture("_Cube", nullptr);
    (*paint)->SetFloat("_Reflectivity", 0.3f);
  }
  p.glass = Mat("car_glass", Color(0.15f, 0.2f, 0.25f, 0.55f), "transparent");
  p.dark = Mat("car_dark", Color(0.08f, 0.08f, 0.09f, 1));
  p.chrome = Mat("car_chrome", Color(0.7f, 0.72f, 0.75f, 1));
  p.tyre = Mat("car_tyre", Color(0.05f, 0.05f, 0.05f, 1));
  p.rim = Mat("car_rim", Color(0.55f, 0.56f, 0.58f, 1));
  p.lampOff = Mat("lamp_off", Color(0.55f, 0.55f, 0.5f, 1));
  p.white = Mat("lamp_white", Color(1, 0.97f, 0.85f, 1), "emissive");
  p.amber = Mat("lamp_amber", Color(1, 0.55f, 0, 1), "emissive");
  p.red = Mat("lamp_red", Color(1, 0.05f, 0.03f, 1), "emissive");
  p.reverse = Mat("lamp_reverse", Color(0.95f, 0.95f, 1, 1), "emissive");
  p.side = Mat("lamp_side", Color(1, 0.85f, 0.6f, 1), "emissive");
  p.needle = Mat("gauge_needle", Color(1, 0.25f, 0.1f, 1), "unlit");
  p.dial = Mat("gauge_dial", Color(0.9f, 0.9f, 0.85f, 1), "unlit");
  p.mirror = Mat("car_mirror", Color(0.6f, 0.65f, 0.7f, 1));
  return p;
}

void Draw(GameObject* go, MeshData data, std::vector<std::shared_ptr<Material>> mats,
          const std::string& meshName, bool shadows = true) {
  if (data.normals.empty()) data.ComputeNormals();
  go->AddComponent<MeshFilter>()->SetMesh(std::make_shared<Mesh>(std::move(data), meshName));
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetSharedMaterials(std::move(mats));
  r->castShadows = shadows;
}

GameObject* Child(GameObject* parent, const std::string& name, Vec3 local) {
  GameObject* go = Templates::AddChild(parent, name);
  go->transform().SetLocalPosition(local);
  return go;
}

// A lamp object: small boxes at the given places with one material.
GameObject* Lamp(GameObject* root, const std::string& name, const std::vector<Vec3>& at, Vec3 size,
                 const std::shared_ptr<Material>& mat, bool active) {
  GameObject* go = Child(root, name, Vec3(0));
  MeshData m;
  for (Vec3 p : at) AddBox(m, 0, p, size);
  Draw(go, std::move(m), {mat}, name, false);
  go->SetActive(active);
  return go;
}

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

instrument_text* Text(GameObject* canvas, const std::string& name, Vec2 anchor, float size) {
  GameObject* go = Child(canvas, name, Vec3(0));
  auto* t = go->AddComponent<instrument_text>();
  t->anchor = anchor;
  t->size = size;
  return t;
}

// A flat disc of radius r about c in the x-y plane, seen from -z (the driver's side).
void AddDisc(MeshData& m, size_t sub, Vec3 c, float r) {
  if (m.submeshes.size() <= sub) m.submeshes.resize(sub + 1);
  const uint32_t centre = static_cast<uint32_t>(m.positions.size());
  m.positions.push_back(c);
  m.uvs.push_back({0.5f, 0.5f});
  const int n = 20;
  for (int i = 0; i <= n; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / n;
    m.positions.push_back(c + Vec3(std::cos(a) * r, std::sin(a) * r, 0));
    m.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i)
    m.submeshes[sub].insert(m.submeshes[sub].end(), {centre, centre + i + 2, centre + i + 1});
}

// A gauge on the dashboard: a round dial in a dark bezel and a needle that turns about its local
// z axis.
GameObject* Gauge(GameObject* cab, const palette& p, const std::string& name, Vec3 at, float r) {
  GameObject* dial = Child(cab, name + "_dial", at);
  MeshData d;
  AddDisc(d, 0, Vec3(0), r);
  AddDisc(d, 1, Vec3(0, 0, 0.004f), r * 1.18f);
  Draw(dial, std::move(d), {p.dial, p.dark}, name + "_dial", false);
  GameObject* needle = Child(cab, name, at + Vec3(0, 0, -0.004f));
  MeshData n;
  AddBox(n, 0, Vec3(0, r * 0.42f, 0), Vec3(r * 0.1f, r * 0.85f, 0.002f));
  Draw(needle, std::move(n), {p.needle}, name, false);
  return needle;
}

}  // namespace

// Layers: the player's car, and the sky (sun, moon and their glows).
constexpr int kCarLayer = 8, kSkyLayer = 9;
void AttachReflection(GameObject* root);

GameObject* BuildCarTemplate(int car, const car_settings& s, bool headless) {
  (void)headless;
  const std::string name = "car" + std::to_string(car);
  GameObject* root = Templates::Begin(name);
  root->SetTag("Player");
  palette p = MakePalette(s);

  // --- body: painted shell, cab, glass, bumpers ---
  const Vec3 bs = s.bodySize, bc = s.bodyCenter, cs = s.cabSize, cc = s.cabCenter;
  const float front = bc.z + bs.z * 0.5f, rear = bc.z - bs.z * 0.5f;
  MeshData body;
  AddBox(body, 0, bc, bs);                                       // paint 1: the body
  AddBox(body, 1, bc + Vec3(0, -bs.y * 0.35f, 0), bs * Vec3(1.01f, 0.3f, 1.005f));  // paint 2: a stripe
  AddBox(body, 3, Vec3(0, bc.y - bs.y * 0.4f, front + 0.06f), Vec3(bs.x, 0.18f, 0.12f));
  AddBox(body, 3, Vec3(0, bc.y - bs.y * 0.4f, rear - 0.06f), Vec3(bs.x, 0.18f, 0.12f));
  AddBox(body, 3, Vec3(0, bc.y, front + 0.01f), Vec3(bs.x * 0.45f, bs.y * 0.35f, 0.02f));  // grille
  Draw(root, std::move(body), {p.paint1, p.paint2, p.glass, p.dark}, name + "_body");
  // The cab is open towards the driver: its faces point outwards, so from the cab view one sees
  // out through it and the dashboard in front.
  GameObject* cab = Child(root, "cab", Vec3(0));
  MeshData cabMesh;
  Vec3 h = cs * 0.5f;
  AddQuad(cabMesh, 0, cc + Vec3(0, h.y, 0), Vec3(0, 0, h.z), Vec3(h.x, 0, 0));   // roof
  AddQuad(cabMesh, 0, cc - Vec3(0, 0, h.z), Vec3(0, h.y, 0), Vec3(h.x, 0, 0));   // back wall
  AddQuad(cabMesh, 1, cc + Vec3(0, 0, h.z), Vec3(h.x, 0, 0), Vec3(0, h.y, 0));   // windscreen
  AddQuad(cabMesh, 1, cc + Vec3(h.x, 0, 0), Vec3(0, h.y, 0), Vec3(0, 0, h.z));   // side windows
  AddQuad(cabMesh, 1, cc - Vec3(h.x, 0, 0), Vec3(0, 0, h.z), Vec3(0, h.y, 0));
  for (float x : {-h.x, h.x})  // pillars
    AddBox(cabMesh, 0, cc + Vec3(x * 0.97f, 0, h.z * 0.97f), Vec3(0.08f, cs.y, 0.08f));
  // The dashboard is laid out from the driver's eye: its top edge about 17 degrees below the eye
  // line, so the road shows through the windscreen above it and the gauges and the top of the
  // steering wheel fill the lower part of the cab view.
  const Vec3 eyeAt = s.camcar4;
  const float screen = cc.z + h.z;
  const float dashRear = std::max(screen - 0.45f, eyeAt.z + 0.45f);
  const float dashTop = eyeAt.y - (dashRear - eyeAt.z) * 0.3f;
  // A shallow dashboard, and forward of it a lower cowl up to the windscreen that stays under the
  // driver's sight line over the dashboard's edge.
  const float dashDepth = std::min(0.06f, screen - dashRear);
  AddBox(cabMesh, 2, Vec3(cc.x, dashTop - 0.15f, dashRear + dashDepth * 0.5f), Vec3(cs.x * 0.95f, 0.3f, dashDepth));
  const float cowlTop = eyeAt.y - (screen - eyeAt.z) * 0.32f;
  if (screen - dashRear > dashDepth)
    AddBox(cabMesh, 2, Vec3(cc.x, cowlTop - 0.15f, (dashRear + dashDepth + screen) * 0.5f),
           Vec3(cs.x * 0.95f, 0.3f, screen - dashRear - dashDepth));
  AddBox(cabMesh, 2, Vec3(eyeAt.x, dashTop + 0.012f, dashRear + 0.04f), Vec3(0.36f, 0.024f, 0.08f));  // cluster hood
  Draw(cab, std::move(cabMesh), {p.paint1, p.glass, p.dark}, name + "_cab");

  // The driver's eye: the cab view's anchor, turned by the powertrain with the steering.
  GameObject* eye = Child(root, "camcar4", s.camcar4);
  GameObject* high = Child(root, "camcar5", s.camcar5);
  high->transform().SetLocalEulerAngles({15, 0, 0});
  GameObject* bumper = Child(root, "camcar6", s.camcar6);
  (void)bumper;

  // Steering wheel between the driver and the gauges: the top of its rim just below the cluster,
  // the gauges seen through its upper half.
  const float rulZ = dashRear - 0.2f, rulR = 0.17f;
  GameObject* rul = Child(cab, "rul", Vec3(eyeAt.x, eyeAt.y - (rulZ - eyeAt.z) * 0.3f - rulR - 0.04f, rulZ));
  rul->transform().SetLocalEulerAngles({-22, 0, 0});
  MeshData wheelRing;
  for (int i = 0; i < 16; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / 16;
    AddBox(wheelRing, 0, Vec3(std::cos(a) * rulR, std::sin(a) * rulR, 0), Vec3(0.035f, 0.035f, 0.025f));
  }
  AddBox(wheelRing, 0, Vec3(0), Vec3(rulR * 2, 0.03f, 0.015f));
  AddBox(wheelRing, 0, Vec3(0, -rulR * 0.5f, 0), Vec3(0.03f, rulR, 0.015f));
  AddBox(wheelRing, 0, Vec3(0), Vec3(0.07f, 0.07f, 0.04f));  // hub
  Draw(rul, std::move(wheelRing), {p.dark}, name + "_rul", false);
  const float gr = 0.034f;
  const Vec3 gaugeAt(eyeAt.x, dashTop - gr - 0.02f, dashRear - 0.006f);
  GameObject* pribSp = Gauge(cab, p, "pribSp", gaugeAt + Vec3(-0.06f, 0, 0), gr);
  GameObject* pribTh = Gauge(cab, p, "pribTh", gaugeAt + Vec3(0.06f, 0, 0), gr);
  GameObject* pribBnz = Gauge(cab, p, "pribBnz", gaugeAt + Vec3(0.15f, -0.01f, 0), gr * 0.6f);
  for (GameObject* needle : {pribSp, pribTh, pribBnz}) needle->transform().SetLocalEulerAngles({0, 0, 120});
  const Vec3 tell(0.018f, 0.018f, 0.006f);
  GameObject* ruchn = Lamp(cab, "ruchn_lamp", {gaugeAt + Vec3(0, -0.02f, -0.004f)}, tell, p.red, false);
  GameObject* bnzlamp = Lamp(cab, "bnz_lamp", {gaugeAt + Vec3(0.15f, -0.045f, -0.004f)}, tell, p.amber, false);
  GameObject* hplamp = Lamp(cab, "hp_lamp", {gaugeAt + Vec3(-0.15f, -0.01f, -0.004f)}, tell, p.red, false);

  // Mirrors: the cameras' places left and right, and the plain mirror shown otherwise.
  const Vec3 mirrorL(-h.x - 0.12f, cc.y - 0.1f, cc.z + h.z - 0.1f), mirrorR(h.x + 0.12f, cc.y - 0.1f, cc.z + h.z - 0.1f);
  GameObject* camL = Lamp(root, "camL", {mirrorL}, Vec3(0.04f, 0.18f, 0.12f), p.mirror, false);
  GameObject* camR = Lamp(root, "camR", {mirrorR}, Vec3(0.04f, 0.18f, 0.12f), p.mirror, false);
  GameObject* otrazh = Lamp(root, "otrazh", {mirrorL, mirrorR}, Vec3(0.04f, 0.18f, 0.12f), p.chrome, true);

  // --- lamps ---
  const float lx = bs.x * 0.5f - 0.25f, ly = bc.y + bs.y * 0.15f;
  const std::vector<Vec3> heads{{-lx, ly, front + 0.01f}, {lx, ly, front + 0.01f}};
  const std::vector<Vec3> sides{{-lx - 0.12f, ly - 0.12f, front + 0.01f}, {lx + 0.12f, ly - 0.12f, front + 0.01f}};
  const Vec3 headSize(0.28f, 0.16f, 0.03f), small(0.1f, 0.07f, 0.03f);
  GameObject* svetOff = Lamp(root, "svet_off", heads, headSize, p.lampOff, true);
  GameObject* gabarit = Lamp(root, "svet_gabarit", sides, small, p.side, false);
  GameObject* onlyGabarit = Lamp(root, "svet_only_gabarit", heads, headSize * Vec3(0.6f, 0.6f, 1), p.side, false);
  GameObject* blizh = Lamp(root, "svet_blizh", heads, headSize, p.white, false);
  HeadBeam(blizh, Vec3(0, ly, front + 0.2f), 30, 2, 8);
  GameObject* daln = Lamp(root, "svet_daln", heads, headSize, p.white, false);
  HeadBeam(daln, Vec3(0, ly, front + 0.2f), 70, 3.5f, 2);
  const float ix = bs.x * 0.5f - 0.02f, iyF = ly, iyR = bc.y + bs.y * 0.2f;
  const std::vector<Vec3> left{{-ix, iyF, front}, {-ix, iyR, rear}}, right{{ix, iyF, front}, {ix, iyR, rear}};
  const Vec3 ind(0.08f, 0.08f, 0.04f);
  GameObject* povorLOff = Lamp(root, "povorL_off", left, ind, p.dark, true);
  GameObject* povorL = Lamp(root, "povorL", left, ind, p.amber, false);
  GameObject* povorROff = Lamp(root, "povorR_off", right, ind, p.dark, true);
  GameObject* povorR = Lamp(root, "povorR", right, ind, p.amber, false);
  const std::vector<Vec3> stops{{-lx, iyR, rear - 0.01f}, {lx, iyR, rear - 0.01f}};
  const std::vector<Vec3> zads{{-lx + 0.2f, iyR, rear - 0.01f}, {lx - 0.2f, iyR, rear - 0.01f}};
  GameObject* stopOff = Lamp(root, "stop_off", stops, Vec3(0.22f, 0.14f, 0.03f), Mat("lamp_red_off", Color(0.35f, 0.03f, 0.03f, 1)), true);
  GameObject* stop = Lamp(root, "stop", stops, Vec3(0.22f, 0.14f, 0.03f), p.red, false);
  GameObject* zadOff = Lamp(root, "zad_off", zads, Vec3(0.1f, 0.1f, 0.03f), p.lampOff, true);
  GameObject* zad = Lamp(root, "zad", zads, Vec3(0.1f, 0.1f, 0.03f), p.reverse, false);

  // --- sound, exhaust, canvas, centre of mass ---
  GameObject* zvuk = Child(root, "zvuk", Vec3(0, bc.y, front - 0.8f));
  auto* engineSound = zvuk->AddComponent<AudioSource>();
  engineSound->SetClip(EngineClip());
  engineSound->loop = true;
  engineSound->volume = 0.3f;
  GameObject* exhaust = Child(root, "glushit", s.exhaust);
  exhaust->transform().SetLocalEulerAngles({-10, 180, 0});
  auto* smoke = exhaust->AddComponent<ParticleSystem>();
  smoke->emissionRate = 14;
  smoke->startLifetime = 1.6f;
  smoke->startColor = Color(0.55f, 0.55f, 0.55f, 1);
  smoke->coneAngle = 12;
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
  rb->mass = static_cast<float>(consts::weightCar[static_cast<size_t>(car)]) / 10.0f;
  rb->drag = 0.01f;
  rb->angularDrag = 0.1f;
  auto* shell = root->AddComponent<BoxCollider>();
  shell->center = bc;
  shell->size = bs;
  auto* cabBox = root->AddComponent<BoxCollider>();
  cabBox->center = cc;
  cabBox->size = cs;

  // --- components on the body ---
  auto* e = root->AddComponent<engine>();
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
    GameObject* model = Child(wo, "model", Vec3(0, -w.suspensionDistance * 0.5f, 0));
    Draw(model, WheelMesh(w.radius, w.width), {p.tyre, p.rim}, name + "_wheel");
    auto* wh = wo->AddComponent<wheels>();
    wh->wheeltrans = model;
    if (w.povorot) {
      GameObject* disc = Child(wo, "disc", Vec3(0, -w.suspensionDistance * 0.5f, 0));
      MeshData d;
      AddBox(d, 0, Vec3(w.position.x > 0 ? -w.width * 0.6f : w.width * 0.6f, 0, 0),
             Vec3(0.03f, w.radius * 1.1f, w.radius * 1.1f));
      Draw(disc, std::move(d), {p.dark}, name + "_disc", false);
      wh->wheeltormdisc = disc;
    }
    wh->povorot = w.povorot;
    wh->privod = w.privod;
    wh->tormoz = w.tormoz;
    wh->ruchn = w.ruchn;
    wh->rightleft = w.rightleft;
    wh->startY = -90;  // the model's axle (z) across the car
    wh->frict = w.frict;
    e->wheelsArray.push_back(wh);
  }
  AttachWheelEffects(root);
  AttachReflection(root);
  return root;
}

namespace {

// Reads registry fields of a component made by name, with references relative to one object.
class local_fields final : public FieldContext {
 public:
  explicit local_fields(GameObject* self) : self_(self) {}
  virtual ~local_fields() = default;
  void Warn(const std::string& message) override { Log::Warning("car template: " + message); }
  GameObject* Self() override { return self_; }
  void Defer(std::function<void()> resolve) override { resolve(); }
  GameObject* ResolveObject(const nlohmann::json& ref) override {
    if (!ref.is_string()) return nullptr;
    std::string path = ref.get<std::string>();
    if (path == ".") return self_;
    if (path.rfind("./", 0) == 0) path = path.substr(2);
    Transform* t = self_->transform().Find(path);
    return t ? t->gameObject() : nullptr;
  }
  void Set(Component& c, const ComponentType& type, const std::string& field, const nlohmann::json& v) {
    if (const FieldInfo* f = type.FindField(field)) f->read(c, v, *this);
  }

 private:
  GameObject* self_;
};

}  // namespace

void AttachWheelEffects(GameObject* root) {
  const ComponentType* type = ComponentRegistry::Find(std::string("skid"));
  if (!root || !type) return;
  for (wheels* wh : root->GetComponentsInChildren<wheels>(true)) {
    GameObject* wo = wh->gameObject();
    bool has = false;
    for (auto& comp : wo->components()) has = has || dynamic_cast<tyre_slip*>(comp.get());
    if (has) continue;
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
    for (const char* n : {"squeal", "roll3", "roll2", "roll1", "roll0"}) {
      auto* src = Templates::AddChild(wo, n)->AddComponent<AudioSource>();
      src->SetClip(n[0] == 's' ? SquealClip() : RollClip());
      src->loop = true;
      src->volume = n[0] == 's' ? 0.5f : 0.2f;
    }
    std::unique_ptr<Component> sk = ComponentRegistry::Create("skid");
    if (!sk) return;
    local_fields ctx(wo);
    for (auto [field, path] : {std::pair{"sound", "./squeal"}, {"particle3", "./smoke"},
                               {"particle2", "./dust2"}, {"particle1", "./dust1"},
                               {"particle0", "./dust0"}, {"whsound3", "./roll3"},
                               {"whsound2", "./roll2"}, {"whsound1", "./roll1"},
                               {"whsound0", "./roll0"}})
      ctx.Set(*sk, *type, field, path);
    ctx.Set(*sk, *type, "markWidth", 0.12f);
    ctx.Set(*sk, *type, "center_smezchenie", 0.0f);
    ctx.Set(*sk, *type, "skidMaterial",
            nlohmann::json::array({"materials/cars/skid_grass.json", "materials/cars/skid_sand.json",
                                   "materials/cars/skid_roadside.json", "materials/cars/skid_road.json"}));
    wo->AttachComponent(std::move(sk));
  }
}

// The car on a layer of its own, so that its reflection cube map (which leaves out the car and
// the sky layer) sees only the surroundings.
void AttachReflection(GameObject* root) {
  std::function<void(GameObject*)> layer = [&](GameObject* go) {
    go->SetLayer(kCarLayer);
    for (Transform* c : go->transform().children()) layer(c->gameObject());
  };
  layer(root);
  const ComponentType* type = ComponentRegistry::Find(std::string("RenderCubemapReflection"));
  if (!type) return;
  for (auto& c : root->components())
    if (ComponentRegistry::NameOf(*c) == "RenderCubemapReflection") return;
  std::unique_ptr<Component> r = ComponentRegistry::Create("RenderCubemapReflection");
  if (!r) return;
  local_fields ctx(root);
  ctx.Set(*r, *type, "layerMask", ~((1 << kCarLayer) | (1 << kSkyLayer)));
  root->AttachComponent(std::move(r));
}

}  // namespace rh::game
