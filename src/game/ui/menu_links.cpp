/*
 * Passes the menus' requests on to the map, the network play window and the network code. Each
 * function tries its routes in a fixed order and returns at the first that answers, so a later
 * route, down to the fallback, runs only when the earlier ones are absent.
 */
#include "game/ui/menu_links.h"

#include <string>

#include "game/net/network_window.h"
#include "game/net/server.h"
#include "runtime/core/log.h"
#include "runtime/gui/ui_event.h"

namespace rh::game {

namespace {
// False means that nothing was called, which lets the caller go on to its fallback.
bool CallByName(Component* c, const char* method) {
  if (!c) return false;
  const UiMethods::Method* m = UiMethods::Find(c->TypeName(), method);
  if (!m) return false;
  (*m)(*c, "");
  return true;
}
}  // namespace

bool CallOpenMap(Component* map) {
  ++map_standin::toggles;
  if (auto* m = dynamic_cast<map_toggle*>(map)) {
    m->OpenMap();
    return true;
  }
  if (CallByName(map, "OpenMap")) return true;
  map_standin::openmap = !map_standin::openmap;
  return false;
}

bool CallOpenWindow(Component* window) {
  // The network play screen, where the scene has one.
  if (network_play_links::open) {
    OpenNetworkWindow();
    return true;
  }
  if (auto* w = dynamic_cast<network_window*>(window)) {
    w->OpenWindow();
    return true;
  }
  if (CallByName(window, "OpenWindow")) return true;
  Log::Warning("menu: no network play window in this scene");
  return false;
}

void LeaveNetworkPlay() {
  if (network_play_links::leave) {
    network_play_links::leave();
    return;
  }
  if (LeaveNetworkGame) {
    LeaveNetworkGame();
    return;
  }
  Multiplayer::Server::Stop();
}

}  // namespace rh::game
