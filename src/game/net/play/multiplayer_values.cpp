/*
 * Holds the network play settings for the whole run and moves the username, server name and player
 * limit to and from the key-value store. The first Instance() call builds the object and loads it.
 * Later callers change its fields directly and call SaveValues to write those three out; the
 * address, port and tick rate are neither loaded nor stored here.
 */
#include "game/net/multiplayer_values.h"

#include "game/state/saver_adapter.h"
#include "runtime/core/log.h"

namespace rh::game::Multiplayer {

namespace {

constexpr const char* kUsernameKey = "multiplayer_username";
constexpr const char* kServerNameKey = "multiplayer_servername";
constexpr const char* kMaxPlayersKey = "multiplayer_maxplayers";

// A stored value of the wrong kind reads as the default, with a warning.
template <class Check>
bool Readable(SaverAdapter& store, const char* key, Check isKind) {
  if (!store.HasKey(key)) return false;
  if (isKind(store.GetValue(key, nullptr))) return true;
  Log::Warning(std::string("Stored ") + key + " is unreadable; using the default");
  return false;
}

}  // namespace

MultiplayerValues& MultiplayerValues::Instance() {
  static MultiplayerValues* values = [] {
    auto* v = new MultiplayerValues();
    v->LoadValues();
    return v;
  }();
  return *values;
}

void MultiplayerValues::LoadValues() {
  SaverAdapter& store = SaverAdapter::Instance();
  // A fresh object supplies the defaults, so a reload resets a missing or unreadable value instead
  // of keeping the current one.
  const MultiplayerValues defaults;
  Username = Readable(store, kUsernameKey, [](const auto& j) { return j.is_string(); })
                 ? store.GetString(kUsernameKey, defaults.Username)
                 : defaults.Username;
  ServerName = Readable(store, kServerNameKey, [](const auto& j) { return j.is_string(); })
                   ? store.GetString(kServerNameKey, defaults.ServerName)
                   : defaults.ServerName;
  MaxPlayers = Readable(store, kMaxPlayersKey,
                        [](const auto& j) {
                          // Checked in 64 bits before GetInt: a stored 3000000000 is an integer
                          // but above INT32_MAX, so it reads as the default.
                          return j.is_number_integer() && j.template get<int64_t>() >= INT32_MIN &&
                                 j.template get<int64_t>() <= INT32_MAX;
                        })
                   ? store.GetInt(kMaxPlayersKey, defaults.MaxPlayers)
                   : defaults.MaxPlayers;
}

void MultiplayerValues::SaveValues() {
  SaverAdapter& store = SaverAdapter::Instance();
  store.SetString(kUsernameKey, Username);
  store.SetString(kServerNameKey, ServerName);
  store.SetInt(kMaxPlayersKey, MaxPlayers);
  store.Save();
}

}  // namespace rh::game::Multiplayer
