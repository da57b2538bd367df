/*
 * Ties network play into the game at startup. RegisterNetComponents makes the components known by
 * name, with the fields that can be filled in from outside, and the window's button handlers
 * callable by name. InstallNet then sets the hook for leaving a network game and turns launch
 * options into static settings. It opens no connection itself: it leaves a mode behind, and
 * EnterInMultiplayerController::Start acts on that mode in the town.
 */
#include "game/net/net_module.h"

#include "game/net/multiplayer_values.h"
#include "game/net/network_window.h"
#include "game/net/server.h"
#include "game/net/play/discovery.h"
#include "game/net/play/game_manager.h"
#include "game/net/play/net_objects.h"
#include "game/net/play/net_telemetry.h"
#include "game/net/play/options_window.h"
#include "game/net/play/player_manager.h"
#include "game/vehicle/engine.h"
#include "runtime/core/registry.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/widgets.h"
#include "runtime/gui/ui_event.h"
#include "runtime/render/asset_fields.h"

namespace rh::game {

using namespace Multiplayer;

void RegisterNetComponents() {
  // Two names differ from the C++ class: ThreadManagerDrain goes by "ThreadManager" and
  // ClientComponent by "Client", the same strings their TypeName() returns. Keep each pair equal.
  ComponentRegistry::Register<ThreadManagerDrain>("ThreadManager");
  ComponentRegistry::Register<ClientComponent>("Client");
  ComponentRegistry::Register<MultiplayerObjectsRootScript>("MultiplayerObjectsRootScript");
  ComponentRegistry::Register<NetworkManager>("NetworkManager");
  ComponentRegistry::Register<EnterInMultiplayerController>("EnterInMultiplayerController");
  ComponentRegistry::Register<GameManager>("GameManager")
      .Field("playerPrefab", &GameManager::playerPrefab)
      .Field("NicknameObjectPrefab", &GameManager::NicknameObjectPrefab)
      .Field("BodyMaterial", &GameManager::BodyMaterial);
  ComponentRegistry::Register<PlayerManager>("PlayerManager")
      .Field("id", &PlayerManager::id)
      .Field("username", &PlayerManager::username);
  ComponentRegistry::Register<PlayerController>("PlayerController").Field("engineScript", &PlayerController::engineScript);
  ComponentRegistry::Register<NicknameObjectController>("NicknameObjectController");
  ComponentRegistry::Register<ServerLineScript>("ServerLineScript")
      .Field("ServerNameText", &ServerLineScript::ServerNameText)
      .Field("PlayersInfoText", &ServerLineScript::PlayersInfoText)
      .Field("IPAddressText", &ServerLineScript::IPAddressText)
      .Field("PortText", &ServerLineScript::PortText);
  ComponentRegistry::Register<ServersScrollViewScript>("ServersScrollViewScript")
      .Field("ContentObject", &ServersScrollViewScript::ContentObject)
      .Field("ServerLinePrefab", &ServersScrollViewScript::ServerLinePrefab);
  ComponentRegistry::Register<MultiplayerOptionsWindow>("MultiplayerOptionsWindow")
      .Field("Root", &MultiplayerOptionsWindow::Root)
      .Field("serversScrollView", &MultiplayerOptionsWindow::serversScrollView)
      .Field("MainWindow", &MultiplayerOptionsWindow::MainWindow)
      .Field("StartServerWindow", &MultiplayerOptionsWindow::StartServerWindow)
      .Field("ConnectToServerWindow", &MultiplayerOptionsWindow::ConnectToServerWindow)
      .Field("ConnectToServerManualWindow", &MultiplayerOptionsWindow::ConnectToServerManualWindow)
      .Field("UsernameInputField", &MultiplayerOptionsWindow::UsernameInputField)
      .Field("IPAdressInputField", &MultiplayerOptionsWindow::IPAdressInputField)
      .Field("PortNumberInputField", &MultiplayerOptionsWindow::PortNumberInputField)
      .Field("ServerNameInputField", &MultiplayerOptionsWindow::ServerNameInputField)
      .Field("MaxPlayersInputField", &MultiplayerOptionsWindow::MaxPlayersInputField)
      .Field("TickRateInputField", &MultiplayerOptionsWindow::TickRateInputField)
      .Field("FindLocalServerButton", &MultiplayerOptionsWindow::FindLocalServerButton)
      .Field("MyAddressText", &MultiplayerOptionsWindow::MyAddressText);

  using W = MultiplayerOptionsWindow;
  // The names are plain strings, so the compiler does not notice when one no longer fits its
  // method. The handlers share one signature, which lets a single loop register them all.
  const std::pair<const char*, void (W::*)()> buttons[] = {
      {"OnStartServeWindowButton", &W::OnStartServeWindowButton},
      {"OnConnectToServerWindowButton", &W::OnConnectToServerWindowButton},
      {"OnConnectToServerManualWindowButton", &W::OnConnectToServerManualWindowButton},
      {"OnBackButton", &W::OnBackButton},
      {"OnGoToTownWithStartServerButton", &W::OnGoToTownWithStartServerButton},
      {"OnGoToTownWithConnectToServerButton", &W::OnGoToTownWithConnectToServerButton},
      {"OnFindLocalServerButton", &W::OnFindLocalServerButton},
      {"OpenWindow", &W::OpenWindow}};
  // The member pointer is copied into the lambda because the table is a local that is gone when a
  // button is pressed. The unchecked cast relies on being handed a component of the registered
  // type.
  for (const auto& [name, method] : buttons)
    UiMethods::Register("MultiplayerOptionsWindow", name, [m = method](Component& c) { (static_cast<W&>(c).*m)(); });
  UiMethods::Register("ServerLineScript", "OnClick", [](Component& c) { static_cast<ServerLineScript&>(c).OnClick(); });
}

bool InstallNet(const AppOptions& options) {
  RegisterNetComponents();
  // The client is looked up when the hook runs, since the instance is replaced as scenes change
  // and may be null. It disconnects before the server stops, so a host's own client leaves while
  // its server is still up.
  network_play_links::leave = [] {
    if (ClientComponent* c = ClientComponent::Instance.get()) c->client().Disconnect();
    Server::Stop();
  };
  // Splits at commas without trimming blanks: "a,b" gives two entries, "a,,b" gives "a", an empty
  // entry and "b", and "a," gives just "a". An option that is set but empty replaces the list with
  // an empty one.
  if (options.lanAddresses) {
    std::vector<std::string> list;
    const std::string& text = *options.lanAddresses;
    size_t from = 0;
    while (from < text.size()) {
      const size_t comma = text.find(',', from);
      list.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    Discovery::lanAddresses = std::move(list);
  }
  if (options.netScreen) {
    MultiplayerOptionsWindow::openOnStart = true;
    NoteNetworkUse();
  }
  // Hosting wins when both a host request and a join address are given. Host options that are
  // absent leave the loaded or default value in place, while a join takes both address and port
  // from the options.
  if (options.host || !options.joinAddress.empty()) {
    // This run's values only: nothing here is saved.
    MultiplayerValues& v = MultiplayerValues::Instance();
    if (options.username) v.Username = *options.username;
    if (options.host) {
      if (options.netPort) v.PortNumber = *options.netPort;
      if (options.netMaxPlayers) v.MaxPlayers = *options.netMaxPlayers;
      if (options.netTickRate) v.TickRate = *options.netTickRate;
      if (options.netName) v.ServerName = *options.netName;
      MultiplayerValues::Mode = MultiplayerMode::Server;
    } else {
      v.IPAddress = options.joinAddress;
      v.PortNumber = options.joinPort;
      MultiplayerValues::Mode = MultiplayerMode::Client;
    }
    // Noted here directly, because the options window's Awake sets the mode back to None and
    // ReportNetTelemetry could then no longer infer the use from it.
    NoteNetworkUse();
  }
  return true;
}

}  // namespace rh::game
