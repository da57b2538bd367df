/*
 * Makes the navigation components known to the engine by name: their fields through
 * ComponentRegistry, and the one method a menu calls through UiMethods. Each string must match the
 * name used in scene data, while the member pointer beside it may change freely. Installation
 * itself has nothing to do.
 */
#include "game/navigation/navigation_module.h"

#include "game/navigation/minimap.h"
#include "game/navigation/minimap_checkpoints.h"
#include "game/navigation/minimap_gps.h"
#include "game/navigation/minimap_points.h"
#include "game/vehicle/realspeed.h"
#include "game/visuals/cam_car.h"
#include "runtime/core/registry.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/rect_transform.h"
#include "runtime/gui/ui_event.h"

namespace rh::game {

// The cast in the handler is unchecked, so it relies on being called with a minimap, the type it
// is registered under.
void RegisterNavigationComponents() {
  // The pause menu opens and closes the enlarged map by name.
  UiMethods::Register("minimap", "OpenMap", [](Component& c) { static_cast<minimap&>(c).OpenMap(); });
  // Values for pos, last and minrast are working data: Awake and Start overwrite the first, and a
  // search the other two. The links in next are the real input.
  ComponentRegistry::Register<minimap_checkpoints>("minimap_checkpoints")
      .Field("pos", &minimap_checkpoints::pos)
      .Field("next", &minimap_checkpoints::next)
      .Field("last", &minimap_checkpoints::last)
      .Field("minrast", &minimap_checkpoints::minrast);
  // Points is collected anew in Awake, so a stored list does not last. The flat graph and search
  // state are left unregistered, being derived from Points.
  ComponentRegistry::Register<minimap_gps>("minimap_gps")
      .Field("baseskript", &minimap_gps::baseskript)
      .Field("Points", &minimap_gps::Points)
      .Field("gpsway", &minimap_gps::gpsway)
      .Field("father_gpsway", &minimap_gps::father_gpsway)
      .Field("nullpos", &minimap_gps::nullpos)
      .Field("mapsize", &minimap_gps::mapsize)
      .Field("iconsize", &minimap_gps::iconsize)
      .Field("arrpointofway", &minimap_gps::arrpointofway)
      .Field("arrgpsway", &minimap_gps::arrgpsway)
      .Field("pntTarget", &minimap_gps::pntTarget)
      .Field("targetrealpos", &minimap_gps::targetrealpos);
  // Update recomputes pos, rot and the small map's size, so stored values for them are
  // short-lived; the references, nullpos, sizex and sizey are read but never computed here.
  ComponentRegistry::Register<minimap>("minimap")
      .Field("CanvRawImg", &minimap::CanvRawImg)
      .Field("CanvRectTransf", &minimap::CanvRectTransf)
      .Field("CanvMask", &minimap::CanvMask)
      .Field("size", &minimap::size)
      .Field("openmapsize", &minimap::openmapsize)
      .Field("openmappos", &minimap::openmappos)
      .Field("touchmovespeed", &minimap::touchmovespeed)
      .Field("touchsizespeed", &minimap::touchsizespeed)
      .Field("magn", &minimap::magn)
      .Field("pos", &minimap::pos)
      .Field("rot", &minimap::rot)
      .Field("nullpos", &minimap::nullpos)
      .Field("sizex", &minimap::sizex)
      .Field("sizey", &minimap::sizey)
      .Field("openmap", &minimap::openmap)
      .Field("carspeed", &minimap::carspeed);
  // Here pos is a list of objects, unlike the vector of the same name in minimap. Start refills
  // objicons and looks for Cam only when it is empty.
  ComponentRegistry::Register<minimap_points>("minimap_points")
      .Field("baseskript", &minimap_points::baseskript)
      .Field("father", &minimap_points::father)
      .Field("Icons", &minimap_points::Icons)
      .Field("pos", &minimap_points::pos)
      .Field("numbicon", &minimap_points::numbicon)
      .Field("objicons", &minimap_points::objicons)
      .Field("nullpos", &minimap_points::nullpos)
      .Field("mapsize", &minimap_points::mapsize)
      .Field("iconsize", &minimap_points::iconsize)
      .Field("player_icon", &minimap_points::player_icon)
      .Field("Cam", &minimap_points::Cam);
}

bool InstallNavigation(const AppOptions&) { return true; }

}  // namespace rh::game
