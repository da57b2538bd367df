#pragma once
// The network objects of the garage and the town.
//
// "MultiplayerObjects" (a root of scenes 1 and 2) carries MultiplayerObjectsRootScript, which
// keeps it across scene loads until the next scene brings its own, the live Client and the
// ThreadManager drain, so the client and its queue exist both while the network play screen
// searches and while the town runs. The town also holds NetworkManager (stops a server left
// running) and EnterInMultiplayerController (starts the server and/or joins by the chosen mode
// on the town's first frame).
#include <memory>

#include "game/net/client.h"
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game::Multiplayer {

class Discovery;

// Runs the main-thread queue once per physics step (so nothing runs while game time stands).
class ThreadManagerDrain : public Behaviour<ThreadManagerDrain> {
 public:
  void FixedUpdate() override;
  const char* TypeName() const override { return "ThreadManager"; }
};

// The live client of this device.
class ClientComponent : public Behaviour<ClientComponent> {
 public:
  ClientComponent();
  ClientComponent(const ClientComponent&);
  ~ClientComponent() override;

  static inline Ref<ClientComponent> Instance;

  Client& client() { return *client_; }
  // Joins `adress`:`port` (see Client::ConnectedToServer).
  bool ConnectedToServer(const std::string& adress, int32_t port);
  // A join was started on this client (it is connecting, connected or disconnected).
  bool joinStarted() const { return joinStarted_; }
  // One LAN search: a discovery request to every local broadcast address; the answers of the
  // next 3 s become lines of the network play screen.
  void FindServer();

  void Awake() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;
  // The network telemetry of the frame.
  void LateUpdate() override;
  const char* TypeName() const override { return "Client"; }

 private:
  std::unique_ptr<Client> client_;
  std::unique_ptr<Discovery> discovery_;
  bool joinStarted_ = false;
};

class MultiplayerObjectsRootScript : public Behaviour<MultiplayerObjectsRootScript> {
 public:
  static inline Ref<MultiplayerObjectsRootScript> Instance;
  void Awake() override;
  const char* TypeName() const override { return "MultiplayerObjectsRootScript"; }
};

class NetworkManager : public Behaviour<NetworkManager> {
 public:
  static inline Ref<NetworkManager> Instance;
  void Awake() override;
  void OnApplicationQuit() override;
  const char* TypeName() const override { return "NetworkManager"; }
};

class EnterInMultiplayerController : public Behaviour<EnterInMultiplayerController> {
 public:
  void Start() override;
  const char* TypeName() const override { return "EnterInMultiplayerController"; }
};

// Gives the client the game's handlers for server messages 2 to 6 and the local player's
// welcome answer.
void InstallClientHandlers(Client& client);

}  // namespace rh::game::Multiplayer
