#pragma once
// MultiplayerValues: the network-play settings the network play screen edits and the town reads.
// Username, ServerName and MaxPlayers are kept between runs in the key-value store (under
// "multiplayer_username", "multiplayer_servername", "multiplayer_maxplayers"); the rest are not.
#include <cstdint>
#include <string>

#include "game/net/protocol.h"

namespace rh::game::Multiplayer {

enum class MultiplayerMode : int32_t {
  None = 0,    // single player
  Server = 1,  // host: run the server and join it
  Client = 2,  // join the server at IPAddress:PortNumber
};

struct MultiplayerValues {
  std::string Username = "Player";
  std::string IPAddress = "127.0.0.1";
  int32_t DefaultPortNumber = kDefaultPort;  // where discovery requests go
  int32_t PortNumber = kDefaultPort;         // where the server listens and the client connects
  std::string ServerName = "Server Name";
  int32_t MaxPlayers = 5;
  int32_t TickRate = 25;  // position updates per second
  static inline MultiplayerMode Mode = MultiplayerMode::None;

  // The game's settings, made on first use (which loads the stored ones; the key-value store
  // file is made then, so single-player runs never write it). Main thread.
  static MultiplayerValues& Instance();
  // Username, ServerName and MaxPlayers from the store; absent or unreadable keys read as their
  // defaults (an unreadable one with a warning).
  void LoadValues();
  // Stores the same three and saves the store file.
  void SaveValues();
};

}  // namespace rh::game::Multiplayer
