#include "runtime/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "runtime/core/component_lists.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/render/camera.h"
#include "runtime/render/gl_program.h"
#include "runtime/render/gpu.h"
#include "runtime/render/lens_flare.h"
#include "runtime/render/light.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/shaders.h"
#include "runtime/render/surface_variant.h"

namespace rh {

namespace {

// Uniform locations looked up once per program.
struct Program {
  GLuint id = 0;
  std::map<std::string, GLint> loc;
  GLint operator[](const char* name) {
    auto it = loc.find(name);
    if (it != loc.end()) return it->second;
    return loc[name] = glGetUniformLocation(id, name);
  }
};

void SetColor(GLint l, const Color& c) { glUniform4f(l, c.r, c.g, c.b, c.a); }

// The surface shader's uniforms, by slot.
enum SurfaceUniform {
  kUModel, kUViewProj, kUNormalMat, kUShadowMat, kUMode, kUColor, kUTint, kUHasTex, kUAmbient,
  kUSunDir, kUSunColor, kULightCount, kUCamPos, kUFogColor, kUFogDensity, kUShadowOn,
  kUShadowTexel, kUReflect, kUTex, kUShadowMap, kUCube, kUniformCount
};
constexpr const char* kSurfaceUniformNames[kUniformCount] = {
    "uModel", "uViewProj", "uNormalMat", "uShadowMat", "uMode", "uColor", "uTint", "uHasTex",
    "uAmbient", "uSunDir", "uSunColor", "uLightCount", "uCamPos", "uFogColor", "uFogDensity",
    "uShadowOn", "uShadowTexel", "uReflect", "uTex", "uShadowMap", "uCube"};

// One build of the surface shader. A program keeps its uniforms' values, so each variant
// remembers which frame's and which material's values it last took.
struct SurfaceProgram {
  GLuint id = 0;
  GLint loc[kUniformCount] = {};
  GLint lightLoc[4][3] = {};
  uint64_t frameSerial = 0, materialSerial = 0;

  void Locate() {
    for (int i = 0; i < kUniformCount; ++i) loc[i] = glGetUniformLocation(id, kSurfaceUniformNames[i]);
    for (int i = 0; i < 4; ++i) {
      std::string idx = "[" + std::to_string(i) + "]";
      lightLoc[i][0] = glGetUniformLocation(id, ("uLightPos" + idx).c_str());
      lightLoc[i][1] = glGetUniformLocation(id, ("uLightColor" + idx).c_str());
      lightLoc[i][2] = glGetUniformLocation(id, ("uLightDir" + idx).c_str());
    }
    glUseProgram(id);
    glUniform1i(loc[kUTex], 0);
    glUniform1i(loc[kUShadowMap], 1);
    glUniform1i(loc[kUCube], 2);
  }
};

struct Sphere {
  Vec3 c{0};
  float r = 0;
};

// A world-space box around what a draw covers: much tighter than its sphere for flat things
// (a terrain patch, a street's batch), so fewer of them pass a camera's test.
struct Box {
  Vec3 lo{0}, hi{0};
};

Box WorldBox(Vec3 mn, Vec3 mx, const Mat4& model) {
  Vec3 c = Vec3(model * Vec4((mn + mx) * 0.5f, 1));
  Vec3 h = (mx - mn) * 0.5f;
  Vec3 e(0);
  for (int col = 0; col < 3; ++col) e += glm::abs(Vec3(model[col])) * h[col];
  return {c - e, c + e};
}

struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& vp) {
    Mat4 m = glm::transpose(vp);
    planes[0] = m[3] + m[0];
    planes[1] = m[3] - m[0];
    planes[2] = m[3] + m[1];
    planes[3] = m[3] - m[1];
    planes[4] = m[3] + m[2];
    planes[5] = m[3] - m[2];
    for (auto& p : planes) p /= glm::length(Vec3(p));
  }
  bool Visible(const Sphere& s) const {
    for (auto& p : planes)
      if (glm::dot(Vec3(p), s.c) + p.w < -s.r) return false;
    return true;
  }
  // The box's corner furthest along each plane's normal: if even that is outside, all of it is.
  bool Visible(const Box& b) const {
    for (auto& p : planes) {
      Vec3 far(p.x >= 0 ? b.hi.x : b.lo.x, p.y >= 0 ? b.hi.y : b.lo.y, p.z >= 0 ? b.hi.z : b.lo.z);
      if (glm::dot(Vec3(p), far) + p.w < 0) return false;
    }
    return true;
  }
  bool Visible(const Sphere& s, const Box& b) const { return Visible(s) && Visible(b); }
};

// Whether any point of a world box falls on the shadow map (`shadowMat` takes world points to
// its [0, 1] texture square and depth, as the surface shader reads it). A surface wholly off it
// is never shadowed (the shader takes it as lit there), so it can be drawn with a variant that
// does not sample the map at all and shows the same pixels.
bool ShadowMapReaches(const Box& b, const Mat4& shadowMat) {
  auto [lo, hi] = WorldBox(b.lo, b.hi, shadowMat);  // the box's box in the map's space
  // A little slack for the rounding of what the rasteriser interpolates.
  constexpr float kSlack = 1e-3f;
  return hi.x >= -kSlack && lo.x <= 1 + kSlack && hi.y >= -kSlack && lo.y <= 1 + kSlack &&
         lo.z <= 1 + kSlack;
}

Sphere WorldBounds(Vec3 mn, Vec3 mx, const Mat4& model) {
  Vec3 c = Vec3(model * Vec4((mn + mx) * 0.5f, 1));
  Vec3 h = (mx - mn) * 0.5f;
  float sx = glm::length(Vec3(model[0])), sy = glm::length(Vec3(model[1])),
        sz = glm::length(Vec3(model[2]));
  return {c, glm::length(Vec3(h.x * sx, h.y * sy, h.z * sz))};
}
Sphere WorldBounds(const Mesh& mesh, const Mat4& model) {
  return WorldBounds(mesh.boundsMin(), mesh.boundsMax(), model);
}

struct DrawItem {
  Mesh* mesh;
  size_t submesh;
  Material* material;
  Mat4 model;
  Sphere bounds;  // the whole mesh: lights, draw distance
  Sphere part;    // what this sub-mesh draws: view culling
  Box partBox;    // the same, tighter
  int layer;
  bool receiveShadows;
  float distance;
  int state = -1;  // the pass's copy of the material's values, if it keeps one
};

// A material's values as its draws take them.
struct MaterialState {
  ShaderKind kind = ShaderKind::Standard;
  int mode = 0;
  bool blended = false;
  Color color, tint;
  GLuint tex = 0, cube = 0;
  float reflect = 0;
};

struct SkyValues {
  Color dayTop, dayHorizon, nightTop, nightHorizon, ground, tint;
  float blend = 0;
};

// Camera-facing quads (particles, lens flares) and what they are drawn with.
struct Quads {
  std::vector<float> verts;
  MaterialState material;
};

struct LiveLight {
  Vec3 pos, dir;
  Color color;  // times intensity
  float range, cosHalf;
  int type, mask;
};

struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  int w = 0, h = 0, samples = 0;
  void Free() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteTextures(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
    if (msFbo) glDeleteFramebuffers(1, &msFbo);
    if (msColor) glDeleteRenderbuffers(1, &msColor);
    if (msDepth) glDeleteRenderbuffers(1, &msDepth);
    *this = Target{};
  }
};

}  // namespace

struct GlRenderer::Impl {
  Program depth, sky;
  // Surface shaders: the branching one (made when first asked for) and the variants by key.
  SurfaceProgram branching;
  std::unordered_map<uint32_t, std::unique_ptr<SurfaceProgram>> variants;
  SurfaceProgram* current = nullptr;
  // The values every surface program takes: per camera and per material.
  struct FrameValues {
    Mat4 viewProj{1}, shadowMat{0};
    Vec3 camPos{0}, ambient{0}, sunDir{0, -1, 0}, sunColor{0};
    Color fogColor;
    float fogDensity = 0, shadowTexel = 0;
  } frame;
  struct MaterialValues {
    int mode = 0;
    Color color, tint;
    bool hasTex = false;
    float reflect = 0;
  } mat;
  uint64_t frameSerial = 1, materialSerial = 1;

  // What one camera render draws: where, with which view and values, and the lists.
  struct Pass {
    GLuint fbo = 0;
    int vx = 0, vy = 0, vw = 1, vh = 1;
    bool cubeFace = false;
    Vec3 camPos{0}, camFwd{0, 0, 1};
    CameraClear clear = CameraClear::Skybox;
    Color background;
    Mat4 viewProj{1};
    FrameValues frame;
    bool shadows = false;  // draws and takes the shadow map
    Mat4 shadowMat{0};
    int maxLights = 0;
    std::vector<DrawItem> opaque, glows, blended, casters;
    std::vector<MaterialState> states;
    bool drawSky = false;
    SkyValues sky;
    std::vector<Quads> particles;
    bool hasFlares = false;
    Quads flares;
  };
  GLuint skyVao = 0, dynVao = 0, dynVbo = 0;
  GLuint shadowTex = 0, shadowFbo = 0;
  int shadowSize = 0;
  Target target;
  int windowW = 1280, windowH = 720;
  RenderStats stats;
  StaticBatches* batches = nullptr;

  // Gathered once per frame.
  int64_t gatheredFrame = -1;
  struct Dyn {
    MeshRenderer* r;
    Mesh* mesh;
    Mat4 model;
    Sphere bounds;
    int layer;
  };
  std::vector<Dyn> dynamics;
  std::vector<LiveLight> lights;
  LiveLight sun{};
  bool haveSun = false, sunShadows = false;
  std::vector<ParticleSystem*> particles;
  std::vector<LensFlare*> flares;

  bool Init() {
    depth.id = gl::LinkProgram(shaders::kDepthVs, shaders::kDepthFs, "depth");
    sky.id = gl::LinkProgram(shaders::kSkyVs, shaders::kSkyFs, "sky");
    glGenVertexArrays(1, &skyVao);
    glGenVertexArrays(1, &dynVao);
    glGenBuffers(1, &dynVbo);
    glBindVertexArray(dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
    Mesh::SetVertexLayout();
    glBindVertexArray(0);
    // The lit, shadowed, fogged variant most of a frame uses; it also shows that the shared
    // body builds here.
    SurfaceVariant common;
    common.shadow = common.fog = true;
    bool ok = Surface(common) != &branching || branching.id != 0;
    glUseProgram(0);
    current = nullptr;
    return ok && depth.id && sky.id;
  }

  // The program for a draw: its variant, compiled on first use. A variant that does not build
  // is logged once and its draws fall back to the branching shader.
  SurfaceProgram* Surface(const SurfaceVariant& v) {
    if (!UsingBranchingSurfaceShader()) {
      auto& slot = variants[v.Key()];
      if (!slot) {
        slot = std::make_unique<SurfaceProgram>();
        std::string fs = v.FragmentSource();
        bool linked = false;
        slot->id = gl::LinkProgram(shaders::kSurfaceVs, fs.c_str(), "surface variant", &linked);
        if (!linked) {
          glDeleteProgram(slot->id);
          slot->id = 0;
        } else {
          slot->Locate();
          glUseProgram(current ? current->id : 0);
        }
      }
      if (slot->id) return slot.get();
    }
    if (!branching.id) {
      std::string fs = BranchingSurfaceSource();
      branching.id = gl::LinkProgram(shaders::kSurfaceVs, fs.c_str(), "surface");
      branching.Locate();
      glUseProgram(current ? current->id : 0);
    }
    return &branching;
  }

  // Makes `p` current with this camera's and this material's values.
  SurfaceProgram& Use(SurfaceProgram* p) {
    if (p != current) {
      glUseProgram(p->id);
      current = p;
    }
    const GLint* l = p->loc;
    if (p->frameSerial != frameSerial) {
      p->frameSerial = frameSerial;
      const FrameValues& f = frame;
      glUniformMatrix4fv(l[kUViewProj], 1, GL_FALSE, &f.viewProj[0][0]);
      glUniformMatrix4fv(l[kUShadowMat], 1, GL_FALSE, &f.shadowMat[0][0]);
      glUniform3f(l[kUCamPos], f.camPos.x, f.camPos.y, f.camPos.z);
      glUniform3f(l[kUAmbient], f.ambient.x, f.ambient.y, f.ambient.z);
      glUniform3f(l[kUSunDir], f.sunDir.x, f.sunDir.y, f.sunDir.z);
      glUniform3f(l[kUSunColor], f.sunColor.x, f.sunColor.y, f.sunColor.z);
      SetColor(l[kUFogColor], f.fogColor);
      glUniform1f(l[kUFogDensity], f.fogDensity);
      glUniform1f(l[kUShadowTexel], f.shadowTexel);
    }
    if (p->materialSerial != materialSerial) {
      p->materialSerial = materialSerial;
      glUniform1i(l[kUMode], mat.mode);
      SetColor(l[kUColor], mat.color);
      SetColor(l[kUTint], mat.tint);
      glUniform1i(l[kUHasTex], mat.hasTex);
      glUniform1f(l[kUReflect], mat.reflect);
    }
    return *p;
  }

  // The variant for the bound material with `lights` lights and the shadow map or not.
  SurfaceProgram& UseSurface(int lights, bool shadow) {
    SurfaceVariant v;
    v.mode = mat.mode;
    v.lights = lights;
    v.shadow = shadow;
    v.texture = mat.hasTex;
    v.reflect = mat.reflect > 0;
    v.fog = frame.fogDensity > 0;
    SurfaceProgram& p = Use(Surface(v));
    glUniform1i(p.loc[kUShadowOn], shadow);
    glUniform1i(p.loc[kULightCount], lights);
    return p;
  }

  void Free() {
    target.Free();
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    glDeleteVertexArrays(1, &skyVao);
    glDeleteVertexArrays(1, &dynVao);
    glDeleteBuffers(1, &dynVbo);
    for (auto& [key, v] : variants)
      if (v->id) glDeleteProgram(v->id);
    variants.clear();
    if (branching.id) glDeleteProgram(branching.id);
    glDeleteProgram(depth.id);
    glDeleteProgram(sky.id);
  }

  void EnsureTarget() {
    float scale = QualitySettings::resolutionScale();
    int w = std::max(1, static_cast<int>(windowW * scale)),
        h = std::max(1, static_cast<int>(windowH * scale));
    int samples = QualitySettings::antiAliasing();
    if (target.fbo && target.w == w && target.h == h && target.samples == samples) return;
    target.Free();
    target.w = w, target.h = h, target.samples = samples;
    glGenTextures(1, &target.color);
    glBindTexture(GL_TEXTURE_2D, target.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &target.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
    // With a stencil: a sky camera's pass fills what the camera over it leaves.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &target.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    if (samples > 0) {
      glGenRenderbuffers(1, &target.msColor);
      glBindRenderbuffer(GL_RENDERBUFFER, target.msColor);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
      glGenRenderbuffers(1, &target.msDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, target.msDepth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
      glGenFramebuffers(1, &target.msFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, target.msFbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                target.msColor);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                target.msDepth);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("Anti-aliasing is not available here: drawing without it");
        glDeleteFramebuffers(1, &target.msFbo);
        target.msFbo = 0;
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  void EnsureShadowMap(int size) {
    if (shadowTex && shadowSize == size) return;
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    shadowSize = size;
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Which components the frame gathers from, in the scene's order: found again only when a
  // component or object came, went, was enabled, disabled, activated or moved in the hierarchy
  // (the component lists' epoch), since walking every object of a town each frame costs more than
  // the rest of the gathering. What they hold (meshes, places, light values) is read every frame.
  struct Found {
    GameObject* go;
    MeshRenderer* mr;
    MeshFilter* mf;
  };
  std::vector<Found> foundDrawn;
  std::vector<Light*> foundLights;
  std::vector<ParticleSystem*> foundParticles;
  std::vector<LensFlare*> foundFlares;
  uint64_t foundEpoch = 0;
  const Scene* foundScene = nullptr;

  void Find() {
    const Scene* scene = &Scene::Current();
    if (foundScene == scene && foundEpoch == ComponentLists::epoch()) return;
    foundScene = scene;
    foundEpoch = ComponentLists::epoch();
    foundDrawn.clear();
    foundLights.clear();
    foundParticles.clear();
    foundFlares.clear();
    Scene::Current().ForEachObject(false, [&](GameObject* go) {
      MeshRenderer* mr = nullptr;
      MeshFilter* mf = nullptr;
      for (auto& c : go->components()) {
        Component* comp = c.get();
        if (!comp->enabled()) continue;
        if (auto* r = As<MeshRenderer>(comp)) mr = r;
        else if (auto* f = As<MeshFilter>(comp)) mf = f;
        else if (auto* l = As<Light>(comp)) foundLights.push_back(l);
        else if (auto* p = As<ParticleSystem>(comp)) foundParticles.push_back(p);
        else if (auto* f = As<LensFlare>(comp)) foundFlares.push_back(f);
      }
      if (mr && mf) foundDrawn.push_back({go, mr, mf});
      return true;
    });
  }

  void Gather() {
    if (gatheredFrame == Time::FrameCount()) return;
    gatheredFrame = Time::FrameCount();
    Find();
    dynamics.clear();
    lights.clear();
    particles.clear();
    flares.clear();
    haveSun = false;
    Light* sunLight = RenderSettings::sun.get();
    if (sunLight && !sunLight->isActiveAndEnabled()) sunLight = nullptr;
    float best = -1;
    for (Light* l : foundLights) {
      if (l->type == LightType::Directional) {
        float s = l->intensity * (l->color.r + l->color.g + l->color.b);
        if (!RenderSettings::sun.get() && s > best) best = s, sunLight = l;
      } else if (l->intensity > 0 && l->range > 0) {
        Transform& t = l->transform();
        float cosHalf = std::cos(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
        lights.push_back({t.position(), t.forward(),
                          Color(l->color.r * l->intensity, l->color.g * l->intensity,
                                l->color.b * l->intensity, 1),
                          l->range, cosHalf, static_cast<int>(l->type), l->cullingMask});
      }
    }
    for (ParticleSystem* p : foundParticles)
      if (p->particleCount() > 0) particles.push_back(p);
    for (LensFlare* f : foundFlares)
      if (f->brightness * f->visibility() > 0) flares.push_back(f);
    for (const Found& d : foundDrawn) {
      if (d.mr->batched) continue;
      if (auto mesh = d.mf->mesh(); mesh && mesh->vertexCount() > 0) {
        Mat4 model = d.go->transform().localToWorldMatrix();
        dynamics.push_back({d.mr, mesh.get(), model, WorldBounds(*mesh, model), d.go->layer()});
      }
    }
    if (sunLight) {
      haveSun = true;
      Transform& t = sunLight->transform();
      sun.dir = t.forward();
      sun.color = Color(sunLight->color.r * sunLight->intensity,
                        sunLight->color.g * sunLight->intensity,
                        sunLight->color.b * sunLight->intensity, 1);
      sunShadows = sunLight->shadows;
    }
  }

  // Up to `max` point and spot lights that reach the bounds, nearest first.
  int PickLights(const Sphere& b, int layer, LiveLight* out, int max) {
    max = std::min(max, 4);
    if (max <= 0) return 0;
    std::pair<float, int> best[4];
    int n = 0;
    for (int i = 0; i < static_cast<int>(lights.size()); ++i) {
      const LiveLight& l = lights[i];
      if (!(l.mask & (1 << layer))) continue;
      float d = glm::length(l.pos - b.c) - b.r;
      if (d > l.range) continue;
      if (n < max) {
        best[n++] = {d, i};
      } else {
        auto worst = std::max_element(best, best + n);
        if (d < worst->first) *worst = {d, i};
      }
    }
    // At most four: a plain insertion sort.
    for (int i = 1; i < n; ++i)
      for (int j = i; j > 0 && best[j].first < best[j - 1].first; --j) std::swap(best[j], best[j - 1]);
    for (int i = 0; i < n; ++i) out[i] = lights[best[i].second];
    return n;
  }

  // A material's values as its draws take them.
  MaterialState Capture(Material& m) {
    MaterialState s;
    s.kind = m.kind();
    s.blended = m.blended();
    switch (s.kind) {
      case ShaderKind::Standard:
      case ShaderKind::Transparent: s.mode = 0; break;
      case ShaderKind::Unlit: s.mode = 1; break;
      case ShaderKind::Emissive: s.mode = 2; break;
      case ShaderKind::Sky: s.mode = 1; break;
    }
    s.color = m.color();
    s.tint = m.GetColor("_TintColor");
    auto tex = m.mainTexture();
    glActiveTexture(GL_TEXTURE0);
    s.tex = tex ? tex->GpuHandle() : 0;
    auto cube = m.GetTexture("_Cube");
    glActiveTexture(GL_TEXTURE2);
    if (cube && cube->isCube() && s.mode == 0) {
      s.cube = cube->GpuHandle();
      s.reflect = std::clamp(m.GetFloat("_Reflectivity"), 0.0f, 1.0f);
    }
    glActiveTexture(GL_TEXTURE0);
    return s;
  }

  void BindMaterial(const MaterialState& s) {
    ++materialSerial;
    mat.mode = s.mode;
    mat.color = s.color;
    mat.tint = s.tint;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.tex);
    mat.hasTex = s.tex != 0;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_CUBE_MAP, s.cube);
    mat.reflect = s.reflect;
    glActiveTexture(GL_TEXTURE0);
    if (s.kind == ShaderKind::Emissive) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glDepthMask(GL_FALSE);
    } else if (s.blended) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
  }
  void BindMaterial(Material& m) { BindMaterial(Capture(m)); }

  static SkyValues CaptureSky(Material& m) {
    return {m.GetColor("_DayTop"), m.GetColor("_DayHorizon"), m.GetColor("_NightTop"),
            m.GetColor("_NightHorizon"), m.GetColor("_Ground"), m.GetColor("_Tint"),
            m.GetFloat("_Blend")};
  }

  void DrawSky(const Mat4& viewProj, const SkyValues& s) {
    glUseProgram(sky.id);
    glUniformMatrix4fv(sky["uInvViewProj"], 1, GL_FALSE, &glm::inverse(viewProj)[0][0]);
    SetColor(sky["uDayTop"], s.dayTop);
    SetColor(sky["uDayHorizon"], s.dayHorizon);
    SetColor(sky["uNightTop"], s.nightTop);
    SetColor(sky["uNightHorizon"], s.nightHorizon);
    SetColor(sky["uGround"], s.ground);
    SetColor(sky["uTint"], s.tint);
    glUniform1f(sky["uBlend"], s.blend);
    // Drawn after the opaque pass at the far plane: the depth test keeps it to the pixels nothing
    // covered, so the software rasteriser shades each of those once instead of the whole screen.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    current = nullptr;
    ++stats.drawCalls;
  }

  // Puts the far plane's depth back wherever the stencil test passes (colour untouched).
  void ResetDepthToFar() {
    glUseProgram(sky.id);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    current = nullptr;
    ++stats.drawCalls;
  }
  Mat4 RenderShadows(const Vec3& camPos, const Vec3& camFwd, std::vector<DrawItem>& casters) {
    int size = QualitySettings::shadowMapSize();
    EnsureShadowMap(size);
    float dist = QualitySettings::shadowDistance();
    Vec3 centre = camPos + camFwd * (dist * 0.4f);
    Vec3 dir = glm::normalize(sun.dir);
    Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    float depthRange = dist * 4;
    Mat4 view = glm::lookAt(centre - dir * depthRange * 0.5f, centre, up);
    // Snap the centre to whole texels so shadows do not shimmer as the camera moves.
    float texel = dist * 2 / size;
    Vec4 o = view * Vec4(0, 0, 0, 1);
    Vec2 snap(std::fmod(o.x, texel), std::fmod(o.y, texel));
    view = glm::translate(Mat4(1), Vec3(-snap, 0)) * view;
    Mat4 proj = glm::ortho(-dist, dist, -dist, dist, 0.0f, depthRange);
    Mat4 vp = proj * view;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, size, size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(depth.id);
    glUniformMatrix4fv(depth["uViewProj"], 1, GL_FALSE, &vp[0][0]);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    Frustum fr(vp);
    for (auto& d : casters) {
      if (!fr.Visible(d.part, d.partBox)) continue;
      const Mesh::Gpu* g = d.mesh->Upload();
      if (!g || d.submesh >= g->ranges.size() || g->ranges[d.submesh].second == 0) continue;
      glUniformMatrix4fv(depth["uModel"], 1, GL_FALSE, &d.model[0][0]);
      glBindVertexArray(g->vao);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g->ranges[d.submesh].second),
                     GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(g->ranges[d.submesh].first * sizeof(uint32_t)));
      ++stats.drawCalls;
      ++stats.shadowCasters;
      HandOff(g->ranges[d.submesh].second / 3);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    Mat4 bias(0.5f);
    bias[3] = Vec4(0.5f, 0.5f, 0.5f, 1);
    return bias * vp;
  }

  void DrawBillboards(const std::vector<float>& verts, const MaterialState& m) {
    if (verts.empty()) return;
    glBindVertexArray(dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
    glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(float), verts.data(), GL_STREAM_DRAW);
    BindMaterial(m);
    if (m.kind != ShaderKind::Emissive) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    }
    mat.mode = 3;
    SurfaceProgram& p = UseSurface(0, false);
    Mat4 id(1);
    glUniformMatrix4fv(p.loc[kUModel], 1, GL_FALSE, &id[0][0]);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 12));
    glEnable(GL_CULL_FACE);
    ++stats.drawCalls;
    stats.triangles += static_cast<int64_t>(verts.size() / 36);
  }

  static void Billboard(std::vector<float>& v, Vec3 p, Vec3 right, Vec3 up, float size,
                        const Color& c) {
    Vec3 r = right * (size * 0.5f), u = up * (size * 0.5f);
    Vec3 q[4] = {p - r - u, p + r - u, p + r + u, p - r + u};
    Vec2 t[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3})
      v.insert(v.end(), {q[i].x, q[i].y, q[i].z, 0, 1, 0, t[i].x, t[i].y, c.r, c.g, c.b, c.a});
  }

  // What one camera render draws, worked out from the scene as the camera renders.
  Pass Prepare(Camera* cam, RenderTexture* rt, int face, bool held) {
    Gather();
    Pass ps;
    // Where it draws and with which view.
    int fbW, fbH;
    if (rt) {
      ps.fbo = rt->Framebuffer(face < 0 ? 0 : face);
      fbW = rt->width(), fbH = rt->height();
    } else {
      EnsureTarget();
      ps.fbo = target.msFbo ? target.msFbo : target.fbo;
      fbW = target.w, fbH = target.h;
    }
    if (!ps.fbo) return ps;
    ++stats.cameras;
    ps.vx = static_cast<int>(cam->rect.x * fbW), ps.vy = static_cast<int>(cam->rect.y * fbH);
    ps.vw = std::max(1, static_cast<int>(cam->rect.width * fbW)),
    ps.vh = std::max(1, static_cast<int>(cam->rect.height * fbH));
    ps.cubeFace = rt && rt->isCube() && face >= 0;
    if (ps.cubeFace) ps.vx = ps.vy = 0, ps.vw = fbW, ps.vh = fbH;
    Transform& ct = cam->transform();
    Vec3 camPos = ct.position();
    ps.camPos = camPos;
    ps.camFwd = ct.forward();
    Mat4 view, proj;
    if (ps.cubeFace) {
      static const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
      static const Vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
      // Cube faces are addressed by world direction, so the view keeps the world's handedness
      // and front faces wind the other way on screen.
      view = glm::lookAt(camPos, camPos + dirs[face], ups[face]);
      proj = glm::perspective(glm::radians(90.0f), 1.0f, std::max(cam->nearClipPlane, 0.001f),
                              std::max(cam->farClipPlane, cam->nearClipPlane + 0.01f));
    } else {
      // The z flip of the view turns the world's clockwise fronts counter-clockwise... and GL's
      // window y points up, so on screen they come out clockwise.
      view = cam->worldToCameraMatrix();
      float aspect = static_cast<float>(ps.vw) / ps.vh;
      proj = glm::perspective(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)), aspect,
                              std::max(cam->nearClipPlane, 0.001f),
                              std::max(cam->farClipPlane, cam->nearClipPlane + 0.01f));
    }
    Mat4 viewProj = proj * view;
    Frustum frustum(viewProj);
    float drawDist = cam->useQualityDrawDistance
                         ? std::min(cam->farClipPlane, QualitySettings::drawDistance() * QualitySettings::lodBias())
                         : cam->farClipPlane;

    // Collect what this camera sees.
    bool shadows = !rt && haveSun && sunShadows && QualitySettings::shadows();
    float shadowDist = QualitySettings::shadowDistance();
    auto& opaque = ps.opaque;
    auto& blended = ps.blended;
    auto& casters = ps.casters;
    // Whether the mesh is seen goes by its whole bounds; a sub-mesh of it out of view is left
    // out (a large mesh split into sub-meshes, like the terrain's patches, then costs only the
    // patches in view).
    // A block left out as covered still casts its shadow.
    auto consider = [&](Mesh* mesh, size_t sub, Material* mat, const Mat4& model, const Sphere& b,
                        const Sphere& part, const Box& box, int layer, bool cast, bool receive, bool covered) {
      if (!mat || mat->kind() == ShaderKind::Sky) return false;
      float d = glm::length(b.c - camPos);
      // Opaque parts go front to back by their own place; blended ones keep the mesh's.
      DrawItem it{mesh, sub, mat, model, b, part, box, layer, receive,
                  mat->blended() ? d : glm::length(part.c - camPos)};
      if (shadows && cast && d - b.r < shadowDist * 2) casters.push_back(it);
      if (covered || !(cam->cullingMask & (1 << layer))) return false;
      if (d - b.r > drawDist || !frustum.Visible(b)) return false;
      if (frustum.Visible(part, box)) (mat->blended() ? blended : opaque).push_back(it);
      return true;
    };
    for (auto& dyn : dynamics) {
      auto& mats = dyn.r->sharedMaterials();
      bool any = false;
      if (dyn.r->cullDistance > 0 &&
          glm::length(dyn.bounds.c - camPos) - dyn.bounds.r > dyn.r->cullDistance * QualitySettings::lodBias()) {
        dyn.r->SetVisible(false);
        continue;
      }
      const size_t parts = dyn.mesh->submeshCount();
      // Into a render texture (a reflection, a mirror): the mesh's low-detail stand-in, if any.
      Mesh* mesh = dyn.mesh;
      if (Mesh* low = dyn.mesh->lowDetail(); rt && low && low->submeshCount() == parts) mesh = low;
      for (size_t s = 0; s < parts; ++s) {
        Material* m = mats.empty() ? nullptr : mats[std::min(s, mats.size() - 1)].get();
        auto [mn, mx] = parts > 1 ? mesh->submeshBounds(s) : std::pair{mesh->boundsMin(), mesh->boundsMax()};
        Sphere part = parts > 1 ? WorldBounds(mn, mx, dyn.model) : dyn.bounds;
        const Box box = WorldBox(mn, mx, dyn.model);
        // Whatever covers it is drawn while all of it lies within the draw distance (a mesh
        // goes only once its nearest bound is beyond it); a camera close enough for its near
        // plane to cut that cover looks under it, and gets the sub-mesh too.
        const bool covered = mesh->submeshCovered(s) && glm::length(part.c - camPos) + part.r <= drawDist &&
                             glm::length(camPos - glm::clamp(camPos, box.lo, box.hi)) > 2 * cam->nearClipPlane + 0.5f;
        any |= consider(mesh, s, m, dyn.model, dyn.bounds, part, box, dyn.layer, dyn.r->castShadows,
                        dyn.r->receiveShadows, covered);
      }
      dyn.r->SetVisible(any);
    }
    if (batches) {
      static const Mat4 identity(1);
      for (auto& b : batches->batches())
        consider(b.mesh.get(), 0, b.material.get(), identity, {b.center, b.radius},
                 {b.center, b.radius}, {b.lo, b.hi}, b.layer, b.castShadows, b.receiveShadows, false);
    }
    // The shadow map is drawn only for a camera that draws a lit surface taking it.
    auto receives = [](const DrawItem& d) {
      ShaderKind k = d.material->kind();
      return d.receiveShadows && (k == ShaderKind::Standard || k == ShaderKind::Transparent);
    };
    ps.shadows = shadows && !casters.empty() &&
                 (std::any_of(opaque.begin(), opaque.end(), receives) ||
                  std::any_of(blended.begin(), blended.end(), receives));
    if (!ps.shadows) casters.clear();

    ps.clear = cam->clearFlags;
    ps.background = cam->backgroundColor;
    ps.viewProj = viewProj;
    FrameValues& f = ps.frame;
    f.viewProj = viewProj;
    f.camPos = camPos;
    const Color& amb = RenderSettings::ambientLight;
    f.ambient = Vec3(amb.r, amb.g, amb.b);
    f.fogColor = RenderSettings::fogColor;
    f.fogDensity = RenderSettings::fog ? std::max(0.0f, RenderSettings::fogDensity) : 0.0f;
    if (haveSun) {
      f.sunDir = glm::normalize(sun.dir);
      f.sunColor = Vec3(sun.color.r, sun.color.g, sun.color.b);
    } else {
      f.sunDir = Vec3(0, -1, 0);
      f.sunColor = Vec3(0);
    }
    ps.maxLights = QualitySettings::pixelLightCount();

    // Opaque: grouped by material to keep state changes down, front to back within one so that
    // the depth test rejects what lies behind before it is shaded.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
      if (a.material->renderQueue() != b.material->renderQueue())
        return a.material->renderQueue() < b.material->renderQueue();
      if (a.material != b.material) return a.material < b.material;
      return a.distance < b.distance;
    });
    std::sort(blended.begin(), blended.end(), [](const DrawItem& a, const DrawItem& b) {
      if (a.material->renderQueue() != b.material->renderQueue())
        return a.material->renderQueue() < b.material->renderQueue();
      return a.distance > b.distance;
    });
    Material* skyMat = RenderSettings::skybox.get();
    if (ps.clear == CameraClear::Skybox && skyMat) {
      ps.drawSky = true;
      ps.sky = CaptureSky(*skyMat);
      // The sky goes after what writes depth and before the glows that add onto it (emissive
      // materials write no depth, so the sky would cover them).
      auto glows = std::stable_partition(opaque.begin(), opaque.end(), [](const DrawItem& d) {
        return d.material->kind() != ShaderKind::Emissive;
      });
      ps.glows.assign(std::make_move_iterator(glows), std::make_move_iterator(opaque.end()));
      opaque.erase(glows, opaque.end());
    }
    // A held pass draws later, after other cameras' callbacks: it keeps its materials' values
    // of now.
    if (held) {
      std::unordered_map<Material*, int> seen;
      for (auto* list : {&opaque, &ps.glows, &blended})
        for (DrawItem& d : *list) {
          auto [it, fresh] = seen.emplace(d.material, static_cast<int>(ps.states.size()));
          if (fresh) ps.states.push_back(Capture(*d.material));
          d.state = it->second;
        }
    }

    // Particles and lens flares: camera-facing quads.
    Vec3 right = ct.right(), up = ct.up();
    for (ParticleSystem* p : particles) {
      if (!(cam->cullingMask & (1 << p->gameObject()->layer()))) continue;
      Quads q;
      q.verts.reserve(p->particleCount() * 72);
      for (auto& pt : p->particles()) {
        Color c = pt.color;
        c.a *= 1.0f - pt.age / pt.lifetime;
        Billboard(q.verts, pt.position, right, up, pt.size, c);
      }
      q.material = Capture(*p->material());
      ps.particles.push_back(std::move(q));
    }
    if (!flares.empty()) {
      static Material flareMat("emissive", "LensFlare");
      ps.hasFlares = true;
      for (LensFlare* fl : flares) {
        if (!(cam->cullingMask & (1 << fl->gameObject()->layer()))) continue;
        Vec3 p = fl->transform().position();
        float d = glm::length(p - camPos);
        float shown = FlareShown(fl->brightness, fl->visibility());
        float size = FlareSize(shown, d);
        Color c = fl->color;
        c.a = std::clamp(shown * 4.0f, 0.0f, 1.0f);
        // Drawn towards the camera so that the lamp's own mesh does not hide it.
        Billboard(ps.flares.verts, p + glm::normalize(camPos - p) * std::min(d * 0.5f, 0.5f), right, up,
                  size, c);
      }
      flareMat.SetColor("_TintColor", Color(0.5f, 0.5f, 0.5f, 0.5f));
      ps.flares.material = Capture(flareMat);
    }
    return ps;
  }

  // Binds the pass's target and view with the GL state its draws start from.
  void Bind(const Pass& ps) {
    glBindFramebuffer(GL_FRAMEBUFFER, ps.fbo);
    glViewport(ps.vx, ps.vy, ps.vw, ps.vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(ps.vx, ps.vy, ps.vw, ps.vh);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(ps.cubeFace ? GL_CCW : GL_CW);
    // This camera's values for every surface program.
    ++frameSerial;
    frame = ps.frame;
    frame.shadowMat = ps.shadowMat;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, ps.shadows ? shadowTex : 0);
    glActiveTexture(GL_TEXTURE0);
    frame.shadowTexel = shadowSize > 0 ? 1.0f / shadowSize : 0.0f;
  }

  void Clear(const Pass& ps, bool stencil) {
    GLbitfield stencilBit = stencil ? GL_STENCIL_BUFFER_BIT : 0;
    if (stencil) {
      glStencilMask(0xFF);
      glClearStencil(0);
    }
    switch (ps.clear) {
      case CameraClear::Skybox:
      case CameraClear::SolidColor: {
        const Color& c = ps.background;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | stencilBit);
        break;
      }
      case CameraClear::Depth: glClear(GL_DEPTH_BUFFER_BIT | stencilBit); break;
      case CameraClear::Nothing:
        if (stencil) glClear(stencilBit);
        break;
    }
  }

  // The software rasteriser shades a pass's pixels on its own threads only once the draws are
  // handed over, and it works out the vertices on this one: handing over every few thousand
  // triangles lets its threads shade the first draws while this thread works on the next ones,
  // instead of the two taking turns. (The picture is the same: only when the work starts moves.)
  static constexpr int64_t kHandOffTriangles = 8000;
  int64_t sinceHandOff = 0;
  void HandOff(int64_t triangles) {
    sinceHandOff += triangles;
    if (sinceHandOff < kHandOffTriangles || !gpu::Software()) return;
    glFlush();
    sinceHandOff = 0;
  }

  void DrawList(const Pass& ps, const std::vector<DrawItem>& list) {
    const MaterialState* boundState = nullptr;
    Material* bound = nullptr;
    uint64_t boundVersion = 0;
    bool lastMirrored = false;
    const bool shadowReady = ps.shadows;
    for (auto& d : list) {
      const Mesh::Gpu* g = d.mesh->Upload();
      if (!g || d.submesh >= g->ranges.size() || g->ranges[d.submesh].second == 0) continue;
      if (d.state >= 0) {
        if (boundState != &ps.states[d.state]) {
          boundState = &ps.states[d.state];
          bound = nullptr;
          BindMaterial(*boundState);
        }
      } else if (d.material != bound || d.material->version() != boundVersion) {
        BindMaterial(*d.material);
        bound = d.material;
        boundVersion = d.material->version();
        boundState = nullptr;
      }
      LiveLight picked[4];
      int n = d.material->kind() == ShaderKind::Standard || d.material->kind() == ShaderKind::Transparent
                  ? PickLights(d.bounds, d.layer, picked, ps.maxLights)
                  : 0;
      SurfaceProgram& p =
          UseSurface(n, shadowReady && d.receiveShadows && ShadowMapReaches(d.partBox, ps.shadowMat));
      glUniformMatrix4fv(p.loc[kUModel], 1, GL_FALSE, &d.model[0][0]);
      Mat3 nm = glm::inverseTranspose(Mat3(d.model));
      // A mirrored object (negative scale) winds the other way round.
      bool mirrored = glm::determinant(Mat3(d.model)) < 0;
      if (mirrored != lastMirrored) {
        glFrontFace(mirrored != ps.cubeFace ? GL_CCW : GL_CW);
        lastMirrored = mirrored;
      }
      glUniformMatrix3fv(p.loc[kUNormalMat], 1, GL_FALSE, &nm[0][0]);
      for (int i = 0; i < n; ++i) {
        glUniform4f(p.lightLoc[i][0], picked[i].pos.x, picked[i].pos.y, picked[i].pos.z,
                    picked[i].range);
        glUniform4f(p.lightLoc[i][1], picked[i].color.r, picked[i].color.g, picked[i].color.b,
                    static_cast<float>(picked[i].type));
        Vec3 dir = glm::normalize(picked[i].dir);
        glUniform4f(p.lightLoc[i][2], dir.x, dir.y, dir.z, picked[i].cosHalf);
      }
      glBindVertexArray(g->vao);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g->ranges[d.submesh].second),
                     GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(g->ranges[d.submesh].first * sizeof(uint32_t)));
      ++stats.drawCalls;
      stats.triangles += static_cast<int64_t>(g->ranges[d.submesh].second / 3);
      HandOff(g->ranges[d.submesh].second / 3);
    }
    if (lastMirrored) glFrontFace(ps.cubeFace ? GL_CCW : GL_CW);
  }

  // What writes depth, then the sky and the glows that add onto it.
  void DrawSolid(const Pass& ps) {
    DrawList(ps, ps.opaque);
    if (ps.drawSky) {
      DrawSky(ps.viewProj, ps.sky);
      DrawList(ps, ps.glows);
    }
  }

  // Blended surfaces, particles and lens flares.
  void DrawBlended(const Pass& ps) {
    DrawList(ps, ps.blended);
    for (const Quads& q : ps.particles) DrawBillboards(q.verts, q.material);
    if (ps.hasFlares) {
      glDisable(GL_DEPTH_TEST);
      DrawBillboards(ps.flares.verts, ps.flares.material);
      glEnable(GL_DEPTH_TEST);
    }
  }

  void Finish() {
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glFrontFace(GL_CCW);  // GL's default for whoever draws next
    glBindVertexArray(0);
    glUseProgram(0);
    current = nullptr;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  void Execute(Pass& ps) {
    if (ps.shadows) ps.shadowMat = RenderShadows(ps.camPos, ps.camFwd, ps.casters);
    Bind(ps);
    Clear(ps, false);
    DrawSolid(ps);
    DrawBlended(ps);
    Finish();
  }

  // A sky camera's pass and the depth-only camera drawn over it into the same place: the second
  // camera's opaque surfaces first, marking the stencil, then the sky camera's whole pass only
  // where they left the stencil clear, then the rest of the second camera. Each pixel ends as
  // when the two draw one after the other, but the sky is shaded only where it shows.
  void ExecuteOver(Pass& skyPass, Pass& ps) {
    ++stats.skyPassesShared;
    if (ps.shadows) ps.shadowMat = RenderShadows(ps.camPos, ps.camFwd, ps.casters);
    Bind(ps);
    Clear(skyPass, true);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    DrawSolid(ps);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0);
    Bind(skyPass);
    DrawSolid(skyPass);
    DrawBlended(skyPass);
    // The second camera starts from a cleared depth buffer where the sky camera drew.
    if (!skyPass.opaque.empty()) ResetDepthToFar();
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    Bind(ps);
    DrawBlended(ps);
    Finish();
  }

  // The sky camera's pass waiting for the camera drawn over it.
  Camera* skyCamera = nullptr;
  Camera* overCamera = nullptr;
  std::optional<Pass> heldSky;

  void Flush() {
    if (heldSky) Execute(*heldSky);
    heldSky.reset();
  }

  void Draw(Camera* cam, RenderTexture* rt, int face) {
    bool onScreen = !rt && face < 0;
    if (cam == skyCamera && !heldSky && onScreen && cam->clearFlags == CameraClear::Skybox) {
      skyCamera = nullptr;
      Pass ps = Prepare(cam, rt, face, true);
      if (!ps.fbo) return;
      // A sky camera that takes the shadow map draws now: the shadow map is the next camera's.
      if (ps.shadows) return Execute(ps);
      heldSky = std::move(ps);
      return;
    }
    if (heldSky && cam == overCamera && onScreen && cam->clearFlags == CameraClear::Depth) {
      Pass ps = Prepare(cam, rt, face, false);
      if (ps.fbo == heldSky->fbo && ps.vx == heldSky->vx && ps.vy == heldSky->vy &&
          ps.vw == heldSky->vw && ps.vh == heldSky->vh) {
        Pass skyPass = std::move(*heldSky);
        heldSky.reset();
        return ExecuteOver(skyPass, ps);
      }
      Flush();
      if (ps.fbo) Execute(ps);
      return;
    }
    // Anything else draws in its turn, after what is held.
    Flush();
    Pass ps = Prepare(cam, rt, face, false);
    if (ps.fbo) Execute(ps);
  }

  // Between these, the first camera's screen pass is held until the second one draws over it.
  void BeginSkyOver(Camera* skyCam, Camera* over) {
    Flush();
    skyCamera = skyCam;
    overCamera = over;
  }
  void EndSkyOver() {
    Flush();
    skyCamera = overCamera = nullptr;
  }

  void Present() {
    if (!target.fbo) {
      // No camera drew: a black screen rather than whatever the buffer held.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, windowW, windowH);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      return;
    }
    if (target.msFbo) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, target.msFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fbo);
      glBlitFramebuffer(0, 0, target.w, target.h, 0, 0, target.w, target.h, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, target.w, target.h, 0, 0, windowW, windowH, GL_COLOR_BUFFER_BIT,
                      target.w == windowW && target.h == windowH ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowW, windowH);
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() {
  if (gpu::Available()) impl_->Free();
}
bool GlRenderer::Init() { return impl_->Init(); }
void GlRenderer::SetTargetSize(int w, int h) {
  impl_->windowW = std::max(1, w);
  impl_->windowH = std::max(1, h);
}
void GlRenderer::BeginFrame(StaticBatches* batches) {
  impl_->batches = batches;
  impl_->stats.drawCalls = 0;
  impl_->stats.triangles = 0;
  impl_->stats.cameras = 0;
  impl_->stats.shadowCasters = 0;
  impl_->stats.skyPassesShared = 0;
  impl_->gatheredFrame = -1;
}
void GlRenderer::DrawCamera(Camera* cam, RenderTexture* target, int face) {
  impl_->Draw(cam, target, face);
}
void GlRenderer::BeginSkyOver(Camera* sky, Camera* over) { impl_->BeginSkyOver(sky, over); }
void GlRenderer::EndSkyOver() { impl_->EndSkyOver(); }
void GlRenderer::Present() { impl_->Present(); }
RenderStats& GlRenderer::stats() { return impl_->stats; }

}  // namespace rh
