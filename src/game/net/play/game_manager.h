#pragma once
// GameManager: the town's registry of the players of network play, by id, the own one included,
// and the spawning of their cars.
//
// The own spawn gives the own car (the chase camera's car) a PlayerManager and a PlayerController,
// hands the controller to the car's lights and starts the periodic sender at the server's tick
// rate. Another player's spawn clones that player's car model, turns it into a display-only car
// (kinematic body, no driver overlay, reflections or mirrors, tag "OtherPlayer"), paints every
// "body1" material with a copy of BodyMaterial in the player's colour, links the car's engine,
// lights, wheels and skids to its PlayerManager and puts a name tag over it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {
class Material;
}

namespace rh::game::Multiplayer {

class PlayerManager;

class GameManager : public Behaviour<GameManager> {
 public:
  static inline Ref<GameManager> Instance;

  std::map<int32_t, Ref<PlayerManager>> players;  // by id
  std::vector<Ref<GameObject>> playerPrefab;      // car templates by car model number
  Ref<GameObject> NicknameObjectPrefab;           // the name tag template
  std::shared_ptr<Material> BodyMaterial;         // remote cars' body paint, recoloured

  // The paint material name that remote cars get in their player's colour.
  static constexpr const char* kBodyMaterialName = "body1";

  // false when nothing was made (an unknown car model, a registered id, no own car yet).
  bool SpawnPlayer(int32_t _id, const std::string& _username, int32_t _spawnCarNumber, const Color& _bodyColor,
                   int32_t _light, int32_t _turnLight, const Vec3& _position, const Quat& _rotation);
  // Destroys a remote player's car and forgets the player; false when the id is not registered.
  bool RemovePlayer(int32_t id);
  PlayerManager* Find(int32_t id) const;

  void Awake() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "GameManager"; }

 private:
  bool SpawnLocal(int32_t id, const std::string& username, int32_t car);
  bool SpawnRemote(int32_t id, const std::string& username, int32_t car, const Color& color, int32_t light,
                   int32_t turnLight, const Vec3& position, const Quat& rotation);
};

}  // namespace rh::game::Multiplayer
