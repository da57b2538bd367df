#pragma once
// Registers the car's component types with the component registry, by the game's own names,
// with the fields a scene file may set: control, engine, wheels, spawn, crush, glushit, lights,
// realspeed, instrument_text, remake, StolbBrok.
namespace rh::game {
void RegisterVehicleComponents();
}
