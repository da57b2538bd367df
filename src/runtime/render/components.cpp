#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "runtime/core/game_object.h"
#include "runtime/core/random.h"
#include "runtime/core/time.h"
#include "runtime/render/camera.h"
#include "runtime/render/lens_flare.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/screen.h"

namespace rh {

// --- MeshFilter ---

std::shared_ptr<Mesh> MeshFilter::mesh() {
  if (!meshName.empty() && loaded_ != meshName) {
    loaded_ = meshName;
    mesh_ = Mesh::Load(meshName);
  }
  return mesh_;
}
void MeshFilter::SetMesh(std::shared_ptr<Mesh> m) {
  mesh_ = std::move(m);
  loaded_ = meshName = mesh_ ? mesh_->name() : "";
}

// --- MeshRenderer ---

void MeshRenderer::Resolve() {
  if (resolved_ && resolvedPaths_ == materialPaths) return;
  if (!resolved_ || resolvedPaths_ != materialPaths) {
    materials_.clear();
    for (auto& p : materialPaths) materials_.push_back(Material::Load(p));
    resolvedPaths_ = materialPaths;
    ownCopies_ = false;
    ++materialsVersion_;
  }
  resolved_ = true;
}
const std::vector<std::shared_ptr<Material>>& MeshRenderer::sharedMaterials() {
  Resolve();
  return materials_;
}
std::shared_ptr<Material> MeshRenderer::sharedMaterial() {
  Resolve();
  return materials_.empty() ? nullptr : materials_[0];
}
void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
  Resolve();
  materials_ = std::move(m);
  ownCopies_ = false;
  ++materialsVersion_;
}
void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  Resolve();
  if (materials_.empty()) materials_.push_back(std::move(m));
  else materials_[0] = std::move(m);
  ownCopies_ = false;
  ++materialsVersion_;
}
const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
  Resolve();
  if (!ownCopies_) {
    for (auto& m : materials_) {
      if (!m) continue;
      auto copy = std::make_shared<Material>(*m);
      copy->name = m->name + " (Instance)";
      m = std::move(copy);
    }
    ownCopies_ = true;
    ++materialsVersion_;
  }
  return materials_;
}
std::shared_ptr<Material> MeshRenderer::material() {
  auto& m = materials();
  return m.empty() ? nullptr : m[0];
}
void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }

// --- Camera ---

namespace {
std::vector<std::function<void(Camera*)>>& PostListeners() {
  static std::vector<std::function<void(Camera*)>> l;
  return l;
}
}  // namespace

// The render system installs the drawing; headless it stays empty.
namespace detail {
std::function<void(Camera*, RenderTexture*, int)> gDrawCamera;
void RunCameraRender(Camera* cam, RenderTexture* target, int face) {
  for (auto& c : cam->gameObject()->components())
    if (c->isActiveAndEnabled() && c->started()) c->OnPreRender();
  if (gDrawCamera) gDrawCamera(cam, target, face);
  for (auto& c : cam->gameObject()->components())
    if (c->isActiveAndEnabled() && c->started()) c->OnPostRender();
  auto listeners = PostListeners();
  for (auto& l : listeners) l(cam);
}
}  // namespace detail

Camera::~Camera() = default;
void Camera::Awake() {}
void Camera::OnDestroy() {}

Camera* Camera::main() {
  // The first enabled camera on an object tagged "MainCamera", in creation order.
  for (Camera* c : ComponentLists::Live<Camera>())
    if (c->enabled() && c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> all;
  for (Camera* c : ComponentLists::Live<Camera>())
    if (c->enabled()) all.push_back(c);
  std::stable_sort(all.begin(), all.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return all;
}

void Camera::Render() { detail::RunCameraRender(this, targetTexture.get(), -1); }

bool Camera::RenderToCubemap(RenderTexture& cube, int faceMask) {
  if (!cube.isCube()) return false;
  for (int f = 0; f < 6; ++f)
    if (faceMask & (1 << f)) detail::RunCameraRender(this, &cube, f);
  return true;
}

float Camera::pixelWidth() const {
  float w = targetTexture ? static_cast<float>(targetTexture->width()) : Screen::width();
  return std::max(1.0f, w * rect.width);
}
float Camera::pixelHeight() const {
  float h = targetTexture ? static_cast<float>(targetTexture->height()) : Screen::height();
  return std::max(1.0f, h * rect.height);
}

Mat4 Camera::worldToCameraMatrix() const {
  // The game's world is left-handed (z forward); GL looks down -z. Flipping z of the camera's
  // local space turns one into the other.
  Transform& t = gameObject()->transform();
  // Ignore the camera's scale: a scaled parent must not squash the view.
  Mat4 pose = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
  return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(pose);
}

Mat4 Camera::projectionMatrix() const {
  return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), aspect(),
                          std::max(nearClipPlane, 0.001f),
                          std::max(farClipPlane, nearClipPlane + 0.01f));
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  Vec4 view = worldToCameraMatrix() * Vec4(world, 1);
  Vec4 clip = projectionMatrix() * view;
  float dist = -view.z;
  if (std::abs(clip.w) < 1e-6f) return Vec3(0, 0, dist);
  Vec3 ndc = Vec3(clip) / clip.w;
  return Vec3((ndc.x * 0.5f + 0.5f) * pixelWidth() + rect.x * pixelWidth() / rect.width,
              (ndc.y * 0.5f + 0.5f) * pixelHeight() + rect.y * pixelHeight() / rect.height, dist);
}

void Camera::AddPostRenderListener(std::function<void(Camera*)> fn) {
  PostListeners().push_back(std::move(fn));
}
void Camera::ClearListeners() { PostListeners().clear(); }

// --- LensFlare ---

namespace {
LensFlare::OcclusionTest& Occlusion() {
  static LensFlare::OcclusionTest t;
  return t;
}
}  // namespace

float FlareShown(float brightness, float visibility) {
  float shown = brightness * visibility;
  if (std::isnan(shown)) return 0;
  return std::clamp(shown, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

float FlareSize(float shown, float distance) {
  if (!(shown > 0) || !(distance > 0)) return 0;
  // shown * distance may overflow for a huge brightness: compare before multiplying.
  const float cap = 50;
  if (shown >= cap / (distance * 0.5f)) return cap;
  return shown * distance * 0.5f;
}

void LensFlare::SetOcclusionTest(OcclusionTest test) { Occlusion() = std::move(test); }

namespace {
// How often (every how many frames) a lit flare's view is tested: every frame where the main
// camera may see its glow (the lamp's point inside the view, with a margin of the glow's size at
// full visibility around it; a lamp at the camera counts as seen), every fourth frame beyond
// 100 m (its view changes slowly), every eighth out of view (the mirrors and cube maps that draw
// it keep an answer a few frames old).
uint32_t FlareTestInterval(const Mat4& viewProj, const Vec3& eye, const Vec3& lamp, float brightness) {
  float d = glm::length(lamp - eye);
  if (d < 1) return 1;
  Vec4 clip = viewProj * Vec4(lamp, 1);
  if (clip.w <= 0) return 8;  // behind the camera
  float half = FlareSize(FlareShown(brightness, 1), d);  // twice the glow's half size: slack
  float mx = half * viewProj[0][0] / clip.w, my = half * viewProj[1][1] / clip.w;
  if (std::abs(clip.x / clip.w) > 1 + std::abs(mx) || std::abs(clip.y / clip.w) > 1 + std::abs(my)) return 8;
  return d > 100 ? 4 : 1;
}
}  // namespace

void LensFlare::UpdateAll(float seconds) {
  static uint32_t frame = 0;
  ++frame;
  Camera* cam = Camera::main();
  Vec3 eye = cam ? cam->transform().position() : Vec3(0);
  Mat4 viewProj = cam ? cam->projectionMatrix() * cam->worldToCameraMatrix() : Mat4(1);
  uint32_t index = 0;
  for (LensFlare* f : ComponentLists::Live<LensFlare>()) {
    ++index;
    if (!f->enabled()) continue;
    // A dark lamp draws nothing: no ray for it (a town's street lamps by day). It keeps its last
    // answer and fades towards it as before.
    if (f->brightness > 0) {
      if (!cam || !Occlusion()) {
        f->occluded_ = false;
      } else {
        // Each lamp on its own frame of the interval, so that the rays spread out; a lamp that
        // comes into view is tested at once.
        Vec3 lamp = f->transform().position();
        if ((index + frame) % FlareTestInterval(viewProj, eye, lamp, f->brightness) == 0)
          f->occluded_ = Occlusion()(eye, lamp, f->occlusionMemo_);
      }
    }
    float target = f->occluded_ ? 0.0f : 1.0f;
    float step = std::max(0.0f, f->fadeSpeed) * std::max(0.0f, seconds);
    if (f->fadeSpeed <= 0) f->visibility_ = target;
    else if (f->visibility_ < target) f->visibility_ = std::min(target, f->visibility_ + step);
    else f->visibility_ = std::max(target, f->visibility_ - step);
  }
}

// --- ParticleSystem ---

void ParticleSystem::Awake() {
  if (playOnAwake) playing_ = true;
}

std::shared_ptr<Material> ParticleSystem::material() {
  if (!material_) {
    if (!materialPath.empty()) {
      material_ = Material::Load(materialPath);
    } else {
      material_ = std::make_shared<Material>("transparent", "Default-Particle");
      material_->SetColor(Color(1, 1, 1, 1));
    }
  }
  return material_;
}

void ParticleSystem::Emit(int n) {
  Transform& t = transform();
  Vec3 origin = t.position();
  Quat rot = t.rotation();
  float cone = std::clamp(coneAngle, 0.0f, 90.0f) * kDeg2Rad;
  for (int i = 0; i < n && static_cast<int>(particles_.size()) < std::max(0, maxParticles); ++i) {
    // A direction inside the cone around forward.
    float a = Random::Range(0.0f, 2 * kPi);
    float r = std::sin(cone) * std::sqrt(Random::Value());
    Vec3 local(r * std::cos(a), r * std::sin(a), std::sqrt(std::max(0.0f, 1 - r * r)));
    Particle p;
    p.position = origin;
    p.velocity = rot * local * startSpeed;
    p.color = startColor;
    p.size = startSize;
    p.lifetime = std::max(0.01f, startLifetime);
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  const Vec3 g(0, -9.81f * gravityModifier, 0);
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (playing_ && emissionRate > 0) {
    carry_ += emissionRate * dt;
    int n = static_cast<int>(carry_);
    carry_ -= n;
    Emit(n);
  }
}

void ParticleSystem::Update() { Simulate(Time::Delta()); }

}  // namespace rh
