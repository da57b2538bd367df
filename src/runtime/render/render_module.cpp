/*
 * Ties the renderer to the engine: one shared render system draws the cameras each frame, and the
 * free functions below it act on that same instance. InstallRender registers the scene-file
 * components, adds the system and, unless headless, lets InitGl create the GlRenderer and the hook
 * through which cameras reach it. Each Render then refreshes the static batches, lets the cameras
 * draw through that hook and presents the result. Without a GL context the same loop still runs
 * the cameras, but the GL steps are skipped.
 */
#include "runtime/render/render_module.h"

#include <epoxy/gl.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <vector>

#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/render/camera.h"
#include "runtime/render/gpu.h"
#include "runtime/render/lens_flare.h"
#include "runtime/render/light.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/renderer.h"
#include "runtime/render/scene_render_settings.h"
#include "runtime/render/screen.h"
#include "runtime/render/terrain.h"
#include "runtime/render/water.h"

namespace rh {

namespace detail {
extern std::function<void(Camera*, RenderTexture*, int)> gDrawCamera;
}

namespace {

bool gSkyFirst = false;

// A sky camera with a depth-only camera drawn next over the same part of the screen.
bool SkyUnder(const Camera* sky, const Camera* over) {
  // Both cameras must draw to the screen with identical rects, because the renderer masks one pass
  // with the stencil of the other. It compares the viewports again in pixels and draws the two in
  // turn if they differ.
  const ViewportRect &a = sky->rect, &b = over->rect;
  return !gSkyFirst && sky->clearFlags == CameraClear::Skybox && over->clearFlags == CameraClear::Depth &&
         !sky->targetTexture && !over->targetTexture && a.x == b.x && a.y == b.y && a.width == b.width &&
         a.height == b.height;
}

class RenderSystem : public EngineSystem {
 public:
  // Set only once GlRenderer::Init has succeeded, so Render can use gl without a null check while
  // this is true.
  bool drawing = false;
  bool batchesPending = true;
  StaticBatches batches;
  std::unique_ptr<GlRenderer> gl;
  RenderStats stats;

  // Batches are refreshed before any camera draws, because gathering skips renderers flagged as
  // batched and the merged meshes have to stand in for them.
  void Render() override {
    LensFlare::UpdateAll(Time::UnscaledDelta());
    if (drawing) {
      if (batchesPending || batches.Stale()) {
        batches.Rebuild();
        batchesPending = false;
      }
      gl->BeginFrame(&batches);
    }
    // A local copy, so the indices below hold even if a camera's callbacks change which cameras
    // are listed.
    std::vector<Camera*> cams = Camera::allCameras();
    for (size_t i = 0; i < cams.size(); ++i) {
      if (drawing && i + 1 < cams.size() && SkyUnder(cams[i], cams[i + 1])) {
        gl->BeginSkyOver(cams[i], cams[i + 1]);
        cams[i]->Render();
        cams[i + 1]->Render();
        gl->EndSkyOver();
        // The second camera of the pair has been drawn already. With cameras sky, depth, other,
        // the pair is 0 and 1, i becomes 1 here, and the loop goes on with 2.
        ++i;
      } else {
        cams[i]->Render();
      }
    }
    if (drawing) {
      gl->Present();
      stats = gl->stats();
    }
    // Set after the copy from gl, which overwrites the whole struct and does not fill in these
    // two. Headless runs get them as well.
    stats.staticBatches = static_cast<int>(batches.batches().size());
    stats.batchedRenderers = batches.sourceCount();
  }
  // RenderSettings are statics, so without the reset one scene's fog, sky and sun would carry over
  // into the next.
  void SceneUnloading() override {
    RenderSettings::Reset();
    batches.Clear();
    batchesPending = true;
  }
  void ApplicationQuit() override {
    batches.Clear();
    // Must come before SetAvailable(false): the GlRenderer destructor frees its GL objects only
    // while the GPU counts as available.
    gl.reset();
    detail::gDrawCamera = nullptr;
    gpu::SetAvailable(false);
    drawing = false;
  }
  // After the game's late callbacks, before the GUI.
  int order() const override { return 10; }
};

RenderSystem& System() {
  static RenderSystem s;
  return s;
}

bool gListening = false;

// Needs a GL context current on the calling thread. If it fails, drawing stays false and a later
// call tries again; once it has succeeded, further calls return at once.
void InitGl() {
  RenderSystem& s = System();
  if (s.drawing) return;
  if (!SDL_GL_GetCurrentContext()) {
    Log::Warning("No GL context: the renderer draws nothing");
    return;
  }
  gpu::SetAvailable(true);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString may return null, which a std::string cannot be built from.
  std::string name = renderer ? renderer : "unknown";
  gpu::SetRendererName(name);
  bool software = name.find("llvmpipe") != std::string::npos ||
                  name.find("softpipe") != std::string::npos ||
                  name.find("Software") != std::string::npos ||
                  name.find("SwiftShader") != std::string::npos;
  QualitySettings::UseSoftwareDefaults(software);
  Log::Info("Renderer: " + name + (software ? " (software: cheap quality by default)" : ""));
  s.gl = std::make_unique<GlRenderer>();
  if (!s.gl->Init()) {
    Log::Error("The renderer could not set up its shaders: drawing nothing");
    s.gl.reset();
    gpu::SetAvailable(false);
    return;
  }
  // Replaces the renderer's built-in 1280x720 with the real size before the first frame.
  s.gl->SetTargetSize(Screen::width(), Screen::height());
  s.drawing = true;
  // Looks gl up on each call instead of capturing it, since ApplicationQuit destroys the renderer.
  detail::gDrawCamera = [](Camera* cam, RenderTexture* rt, int face) {
    if (System().gl) System().gl->DrawCamera(cam, rt, face);
  };
}

}  // namespace

// The strings are the names scene files use, and some differ from the member, such as "material"
// for materialPath. Changing one breaks existing scenes.
void RegisterRenderComponents() {
  ComponentRegistry::Register<MeshFilter>("MeshFilter").Field("mesh", &MeshFilter::meshName);
  ComponentRegistry::Register<MeshRenderer>("MeshRenderer")
      .Field("materials", &MeshRenderer::materialPaths)
      .Field("castShadows", &MeshRenderer::castShadows)
      .Field("receiveShadows", &MeshRenderer::receiveShadows)
      .Field("isStatic", &MeshRenderer::isStatic)
      .Field("useLightProbes", &MeshRenderer::useLightProbes)
      .Field("cullDistance", &MeshRenderer::cullDistance);
  ComponentRegistry::Register<Light>("Light")
      .Field("type", &Light::type)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range)
      .Field("spotAngle", &Light::spotAngle)
      .Field("shadows", &Light::shadows)
      .Field("cullingMask", &Light::cullingMask);
  ComponentRegistry::Register<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("useQualityDrawDistance", &Camera::useQualityDrawDistance);
  ComponentRegistry::Register<ParticleSystem>("ParticleSystem")
      .Field("emissionRate", &ParticleSystem::emissionRate)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("material", &ParticleSystem::materialPath)
      .Field("coneAngle", &ParticleSystem::coneAngle)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("playOnAwake", &ParticleSystem::playOnAwake);
  ComponentRegistry::Register<LensFlare>("LensFlare")
      .Field("brightness", &LensFlare::brightness)
      .Field("color", &LensFlare::color)
      .Field("fadeSpeed", &LensFlare::fadeSpeed);
  ComponentRegistry::Register<Terrain>("Terrain")
      .Field("heights", &Terrain::heights)
      .Field("size", &Terrain::size)
      .Field("weights", &Terrain::weights)
      .Field("covered", &Terrain::covered)
      .Field("layers", &Terrain::layers);
  ComponentRegistry::Register<WaterSurface>("WaterSurface")
      .Field("waterMode", &WaterSurface::waterMode)
      .Field("reflectionSize", &WaterSurface::reflectionSize)
      .Field("reflectionDistance", &WaterSurface::reflectionDistance)
      .Field("reflectionMask", &WaterSurface::reflectionMask)
      .Field("reflectivity", &WaterSurface::reflectivity);
  // Registered as "RenderSettings", but the component is SceneRenderSettings, not the static
  // struct of that name.
  ComponentRegistry::Register<SceneRenderSettings>("RenderSettings")
      .Field("ambientLight", &SceneRenderSettings::ambientLight)
      .Field("fog", &SceneRenderSettings::fog)
      .Field("fogColor", &SceneRenderSettings::fogColor)
      .Field("fogDensity", &SceneRenderSettings::fogDensity)
      .Field("skybox", &SceneRenderSettings::skybox)
      .Field("sun", &SceneRenderSettings::sun);
}

void InstallRender(bool headless) {
  RegisterRenderComponents();
  Engine::AddSystem(&System());
  if (!gListening) {
    // Static geometry of a new scene is merged on its first drawn frame, once Start has run.
    gListening = true;
    SceneManager::AddLoadedListener([](int) { System().batchesPending = true; });
  }
  if (!headless) InitGl();
}

// Refers to the live struct, which the next Render overwrites; copy it to compare frames.
const RenderStats& LastRenderStats() { return System().stats; }

void RebuildStaticBatches() {
  System().batches.Rebuild();
  // Keeps the next drawn frame from merging again, unless the batches have gone stale by then.
  System().batchesPending = false;
}

void DrawSkyCameraFirst(bool on) { gSkyFirst = on; }

void SetRenderTargetSize(int w, int h) {
  if (System().gl) System().gl->SetTargetSize(w, h);
}

}  // namespace rh
