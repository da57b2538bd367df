/*
 * Carries the network client and server through scene changes. The singletons here follow one
 * rule: the newest copy wins, destroying the older one in Awake and taking over Instance.
 * EnterInMultiplayerController then reads the chosen mode and joins through ClientComponent, after
 * starting the server first when hosting.
 */
#include "game/net/play/net_objects.h"

#include "game/net/multiplayer_values.h"
#include "game/net/play/discovery.h"
#include "game/net/play/net_telemetry.h"
#include "game/net/play/options_window.h"
#include "game/net/server.h"
#include "game/net/thread_manager.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"

namespace rh::game::Multiplayer {

void ThreadManagerDrain::FixedUpdate() { ThreadManager::UpdateMain(); }

ClientComponent::ClientComponent() : client_(std::make_unique<Client>()) {}
// A copied component gets a client of its own, as two components must not share one connection.
// The search object and the join flag are not copied and start empty.
ClientComponent::ClientComponent(const ClientComponent& o)
    : Behaviour<ClientComponent>(o), client_(std::make_unique<Client>()) {}
ClientComponent::~ClientComponent() = default;

void ClientComponent::Awake() {
  if (Instance && Instance.get() != this) {
    Log::Info("Instance alredy exists, destroying object");
    GameObject::Destroy(static_cast<Component*>(Instance.get()));
  }
  Instance = this;
  InstallClientHandlers(*client_);
}

void ClientComponent::OnDestroy() {
  // A replaced component may be destroyed after its successor has taken over, so it clears
  // Instance only while that still points to itself.
  if (Instance.get() == this) Instance = nullptr;
  discovery_.reset();
  client_->Disconnect();
}

void ClientComponent::OnApplicationQuit() { client_->Disconnect(); }

bool ClientComponent::ConnectedToServer(const std::string& adress, int32_t port) {
  // Set before the attempt and not cleared on failure, so a failed join is reported as
  // "disconnected" rather than "off".
  joinStarted_ = true;
  return client_->ConnectedToServer(adress, port);
}

void ClientComponent::LateUpdate() { ReportNetTelemetry(); }

void ClientComponent::FindServer() {
  NoteNetworkUse();
  if (!discovery_) discovery_ = std::make_unique<Discovery>();
  // The search uses DefaultPortNumber, not the PortNumber the player can edit.
  discovery_->FindServer(MultiplayerValues::Instance().DefaultPortNumber, [](const ServerAnswer& a) {
    // A line whose screen is gone is dropped.
    if (MultiplayerOptionsWindow* w = MultiplayerOptionsWindow::Instance.get())
      w->AddNewServerLineInServersScrollView(a.serverName, a.playersOnServer, a.maxPlayers, a.iPAddress, a.port);
  });
}

void MultiplayerObjectsRootScript::Awake() {
  if (Instance && Instance.get() != this) {
    Log::Info("Instance alredy exists, destroying old object");
    GameObject::Destroy(Instance->gameObject());
  }
  Instance = this;
  GameObject::KeepAcrossScenes(gameObject());
}

void NetworkManager::Awake() {
  // Stopping belongs in Awake: the new server is started from a Start method, which runs later.
  Server::Stop();
  if (Instance && Instance.get() != this) {
    Log::Info("Instance alredy exists, destroying old object");
    GameObject::Destroy(static_cast<Component*>(Instance.get()));
  }
  Instance = this;
}

void NetworkManager::OnApplicationQuit() { Server::Stop(); }

void EnterInMultiplayerController::Start() {
  ClientComponent* c = ClientComponent::Instance.get();
  const MultiplayerMode mode = MultiplayerValues::Mode;
  if (mode == MultiplayerMode::None) return;
  MultiplayerValues& v = MultiplayerValues::Instance();
  if (!c) {
    Log::Warning("Network play asked for, but the town has no client");
    return;
  }
  if (mode == MultiplayerMode::Client) {
    c->ConnectedToServer(v.IPAddress, v.PortNumber);
  } else if (mode == MultiplayerMode::Server) {
    // The host plays through an ordinary client over loopback. It joins the port the server
    // reports, and does not join when the server fails to start.
    if (Server::Start(v.ServerName, v.MaxPlayers, v.PortNumber, v.TickRate))
      c->ConnectedToServer("127.0.0.1", Server::Port());
  }
}

}  // namespace rh::game::Multiplayer
