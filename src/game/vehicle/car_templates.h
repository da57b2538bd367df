#pragma once
// Builds the car templates "car0".."car2" in code from their tuning: the body with its rigid
// body and colliders on the root (tagged "Player"), four wheels with physics wheels and models,
// the cab with steering wheel, gauges and mirrors, every lamp pair, the exhaust, the sound
// object, the instrument canvas and the camera anchors "camcar4".."camcar6". Meshes, materials
// and the places of the moving parts come from the look file the world generator writes
// (content/cars/carN_look.json); without it the car drives unseen, with a warning.
//
// Root children by name: zvuk, glushit, Canvas, svet_off, svet_gabarit, svet_only_gabarit,
// svet_blizh, svet_daln, povorL_off, povorL, povorR_off, povorR, stop_off, stop, zad_off, zad,
// camcar4, camcar5, camcar6, com, cab, and the wheels by their names in the car file.
#include "game/vehicle/car_settings.h"

namespace rh {
class GameObject;
}

namespace rh::game {

GameObject* BuildCarTemplate(int car, const car_settings& settings, bool headless);

// Gives each wheel of a car template its skid marks, tyre smoke, dust and rolling noise once the
// component type "skid" is registered (it lives with the visuals); nothing when it is not or
// when the wheels have it already. The spawner calls it before it makes a car.
void AttachWheelEffects(GameObject* carTemplate);

}  // namespace rh::game
