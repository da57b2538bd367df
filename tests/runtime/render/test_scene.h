#pragma once
// A small lit scene for the window test and the frame benchmark: ground, boxes in sun and
// shadow, fog, a sky, a spot light, smoke particles and a GUI button reading "Поехали!".
#include "runtime/core/math.h"
#include "runtime/gui/gui.h"
#include "runtime/render/material.h"

namespace rh {
class GameObject;
class ParticleSystem;
}

namespace rh::testscene {

// A primitive mesh ("box", "quad", ...) with one material.
GameObject* Shape(const char* name, const char* primitive, Vec3 pos, Vec3 scale,
                  std::shared_ptr<Material> m, bool isStatic);

// Grey smoke rising from `at`, already `warmFrames` frames (of 1/30 s) under way.
ParticleSystem* Smoke(Vec3 at, float rate, float size, float speed, int warmFrames);

// Builds the scene into the current scene (call from a scene builder or a test).
void Build();
// Where things are, for pixel checks.
inline constexpr Vec3 kBoxCentre{0, 1, 5};       // 2 m box; the sun lights its top, not its front
inline constexpr Vec3 kShadowedGround{2.2f, 0, 4.6f};
inline constexpr Vec3 kLitGround{-3, 0, 4.6f};
inline constexpr Vec3 kSpotGround{-4, 0, 9};
inline constexpr Vec3 kSpotOutside{-9, 0, 9};
inline constexpr Color kFog{0.72f, 0.74f, 0.78f, 1};
// The GUI button, in GUI pixels, for a screen of w x h.
Rect ButtonRect(int w, int h);

}  // namespace rh::testscene
