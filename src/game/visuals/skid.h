#pragma once
// Skid marks, tyre smoke, dust and rolling noise of one wheel. Sits on each wheel object beside
// its `wheels` component and its physics wheel; the car body (the parent) has the rigid body and
// the `engine`.
//
// Once per frame it reads the tyre slip of the wheel's ground contact and decides whether the
// wheel skids (a slip that reaches its threshold is enough). While it skids it lays one quad of
// skid mark ("Mark", an object of its own that goes 5 s later), and consecutive quads join into a
// strip. On paved road a skid squeals and smokes; grass, sand and the road shoulder throw dust.
// Every surface has its own rolling noise that follows the wheel's speed. A driven wheel tells
// the powertrain while it skids (`engine.privwhskid`). On another player's car the skid state
// comes from the network.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/vehicle/car_links.h"
#include "game/visuals/skid_strip.h"
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {
class GameObject;
class Material;
class ParticleSystem;
class AudioSource;
class Rigidbody;
class WheelCollider;
}  // namespace rh

namespace rh::game {

class wheels;
class engine;

class skid : public Behaviour<skid>, public tyre_slip, public SkidStrip {
 public:
  // --- fields ---
  // currentFrictionValue, currentSidewaysValue (from tyre_slip): |forward| and |sideways| slip of
  // the ground contact this frame, 0 without contact.
  float skidAtF = 0.5f;          // forward slip from which the wheel skids
  float skidAtS = 0.5f;          // sideways slip from which the wheel skids
  Ref<GameObject> sound;         // tyre squeal, on only while skidding on paved road
  Ref<GameObject> particle3;     // tyre smoke (paved road)
  Ref<GameObject> particle2;     // dust of the road shoulder
  Ref<GameObject> particle1;     // sand
  Ref<GameObject> particle0;     // grass
  Ref<GameObject> whsound3;      // rolling noise on paved road
  Ref<GameObject> whsound2;      // ... road shoulder
  Ref<GameObject> whsound1;      // ... sand
  Ref<GameObject> whsound0;      // ... grass
  float realsp = 0;              // the car's speed, km/h
  float whsp = 0;                // the wheel's speed (wheel speed units)
  float markWidth = 0.1f;        // half the mark's width, metres
  float center_smezchenie = 0;   // sideways offset of the mark's centre in the wheel's frame, m
  // skidding, lastPos (from SkidStrip): 1 while the strip continues; the left and right end of
  // the last quad's front edge.
  // Mark material per surface 0..3; a surface without one gets a plain default.
  std::vector<std::shared_ptr<Material>> skidMaterial;
  // Scene field "skidMaterial": content-relative material files, loaded into skidMaterial when
  // the component starts (unless code set skidMaterial already).
  std::vector<std::string> skidMaterialPaths;
  int32_t matInd = 0;            // surface under the wheel this frame
  bool GetGroundh = false;       // the wheel touches the ground this frame
  bool isSkid = false;           // the wheel skids this frame

  // Seconds a mark stays on the ground.
  static constexpr float kMarkLifetime = 5;

  // Network play sets this on other players' cars: the skid state received for this wheel.
  std::function<bool()> remoteSkid;

  // --- links found at start ---
  Ref<Rigidbody> SKRrigidbody;
  Ref<wheels> SKRwheels;
  Ref<WheelCollider> SKRwheelcollider;
  Ref<engine> SKRengine;
  std::array<Ref<ParticleSystem>, 4> SKRparticlesystem;  // of particle0..particle3
  std::array<Ref<AudioSource>, 4> SKRaudiosource;        // of whsound0..whsound3

  // --- operations ---
  // Lays one quad of skid mark at the wheel's ground contact (called each skidding frame).
  void SkidMesh();

  // The material a mark on `surface` gets.
  std::shared_ptr<Material> MarkMaterial(int32_t surface) const;
  static const std::array<std::shared_ptr<Material>, 4>& DefaultSkidMaterials();

  // --- callbacks ---
  void Awake() override;
  void Start() override;
  void Update() override;

  const char* TypeName() const override { return "skid"; }
};

}  // namespace rh::game
