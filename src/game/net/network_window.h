#pragma once
// What the menus need of network play, without linking against it: the button that opens the
// network play screen, the departure the screen's go-to-town buttons call, the wrong-car window's
// cancel, which must leave single player, and the pause menu's way back to the garage.
//
//   if (GUI::Button(r, text)) rh::game::OpenNetworkWindow();
//   network_play_links::goToTown = [] { menu::Instance->OnGoToTownButton(); };   // the menu sets it
//   void menu::DiscardChanges() { options_page::ind = 0; rh::game::DiscardNetworkMode(); ... }
#include <functional>

#include "game/net/multiplayer_values.h"

namespace rh::game {

struct network_play_links {
  // Set by the network play screen while it exists.
  static inline std::function<void()> open;
  // Set by the main menu: its go-to-town action. Unset, the screen loads the town itself.
  static inline std::function<void()> goToTown;
  // Set by network play: disconnects the client and stops the server (leaving the town).
  static inline std::function<void()> leave;
};

inline void OpenNetworkWindow() {
  if (network_play_links::open) network_play_links::open();
}

// Leaving the town through the pause menu ends network play.
inline void EndNetworkPlay() {
  if (network_play_links::leave) network_play_links::leave();
}

// Back to single player (a cancelled departure keeps no hosting or joining for later).
inline void DiscardNetworkMode() { Multiplayer::MultiplayerValues::Mode = Multiplayer::MultiplayerMode::None; }

}  // namespace rh::game
