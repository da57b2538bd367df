#pragma once
// What the zones of the town (warehouse windows, fuel stations, repair shops) ask of a collider
// in their volume: is it the player's car, and does its speedometer read 0.
namespace rh {
class Collider;
class GameObject;
}  // namespace rh

namespace rh::game {

struct zone_visit {
  GameObject* car = nullptr;  // the collider's object when it is tagged "Player", else nullptr
  bool standing = false;      // its speedometer reading (realspeed.spe) is 0
};

zone_visit Visit(const Collider* other);

}  // namespace rh::game
