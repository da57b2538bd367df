#pragma once
// What the menus call in other parts of the game, through small interfaces:
//   - the enlarged map: the pause menu toggles it (OpenMap) when it opens and closes;
//   - the network play window: the garage's "Multiplayer" button opens it (OpenWindow);
//   - leaving network play: returning to the garage disconnects the client and stops the server.
// A component that implements map_toggle or network_window is found through the menus' fields;
// one that only offers "OpenMap" / "OpenWindow" as a named interface method (UiMethods) is
// called by name. Until the map exists the pause menu keeps a stand-in flag (map_standin).
#include <cstdint>
#include <functional>

#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game {

class map_toggle {
 public:
  virtual void OpenMap() = 0;

 protected:
  ~map_toggle() = default;
};

class network_window {
 public:
  virtual void OpenWindow() = 0;

 protected:
  ~network_window() = default;
};

// The enlarged map's state while no map component answers, and how often the menus toggled it.
struct map_standin {
  static inline bool openmap = false;
  static inline int32_t toggles = 0;
};

// Calls OpenMap on `map` (or toggles the stand-in when there is none); true if a map answered.
bool CallOpenMap(Component* map);
// Calls OpenWindow on `window`; false (with a warning) when it has none.
bool CallOpenWindow(Component* window);

// Ends network play (client and server); by default stops the server, which is harmless when
// none runs. The network play code may replace it.
inline std::function<void()> LeaveNetworkGame;
void LeaveNetworkPlay();

}  // namespace rh::game
