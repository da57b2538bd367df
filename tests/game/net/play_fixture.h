#pragma once
// The town's network play in one process: a flat ground, the own car (car 0) that a stand-in chase
// camera follows, the network objects and a GameManager with the real car templates, joined to a
// scripted server made of plain loopback sockets (the test writes its messages byte by byte).
// Frames are 0.02 s, one physics step each.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "../vehicle/drive_fixture.h"
#include "game/net/multiplayer_values.h"
#include "game/net/net_module.h"
#include "game/net/play/game_manager.h"
#include "game/net/play/net_objects.h"
#include "game/net/play/player_manager.h"
#include "game/net/protocol.h"
#include "game/net/thread_manager.h"
#include "game/vehicle/lights.h"
#include "net_test_support.h"
#include "runtime/core/log.h"
#include "runtime/gui/canvas.h"
#include "runtime/gui/graphic.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"

namespace rh::game::Multiplayer::testing {

// Stands in for the chase camera: the car it follows is the own car.
class follow_car : public Behaviour<follow_car>, public car_follower {
 public:
  Ref<GameObject> car;
  void FollowCar(GameObject* c) override { car = c; }
  GameObject* FollowedCar() const override { return car.get(); }
};

inline Bytes ServerFrame(ServerPackets id, const std::function<void(Packet&)>& fields) {
  Packet p(static_cast<int32_t>(id));
  fields(p);
  return Frame(std::move(p));
}

inline Bytes WelcomeFrame(int32_t myId, int32_t tickRate) {
  return ServerFrame(ServerPackets::welcome, [&](Packet& p) {
    p.Write(std::string(kWelcomeMessage));
    p.Write(myId);
    p.Write(tickRate);
  });
}

inline Bytes SpawnFrame(int32_t id, const std::string& name, int32_t car, Vec3 pos = {5, 0.2f, 0},
                        Quat rot = Quat(1, 0, 0, 0), Color color = Color(1, 0, 0, 1), int32_t light = 0,
                        int32_t turn = 0) {
  return ServerFrame(ServerPackets::spawnPlayer, [&](Packet& p) {
    p.Write(id);
    p.Write(name);
    p.Write(car);
    p.Write(pos);
    p.Write(rot);
    p.Write(color);
    p.Write(light);
    p.Write(turn);
  });
}

// A relayed position update for `id`'s four-wheeled car; `wheels` < 4 makes it short.
inline Bytes PositionFrame(int32_t id, Vec3 pos, int32_t counter, Quat rot = Quat(1, 0, 0, 0), float steer = 10,
                           float rpm = 120, int wheels = 4) {
  return ServerFrame(ServerPackets::playerPositionAndRotation, [&](Packet& p) {
    p.Write(id);
    p.Write(pos);
    p.Write(rot);
    p.Write(steer);
    for (int i = 0; i < wheels; ++i) {
      p.Write(rpm * static_cast<float>(i + 1));
      p.Write(i == 1);
    }
    if (wheels < 4) return;
    p.Write(true);
    p.Write(false);
    p.Write(counter);
  });
}

inline Bytes IdValueFrame(ServerPackets id, int32_t player, int32_t value) {
  return ServerFrame(id, [&](Packet& p) {
    p.Write(player);
    p.Write(value);
  });
}

class PlayTest : public rh::game::testing::DriveTest {
 protected:
  static constexpr float kStep = 0.02f;

  void SetUp() override {
    DriveTest::SetUp();
    ThreadManager::Clear();
    RegisterNetComponents();
    Ground();
    Car(0, {0, 0.2f, 0});
    auto* cam = GameObject::Create("MainCamera");
    cam->SetTag("MainCamera");
    cam->AddComponent<follow_car>()->car = car;
    GameObject* objects = GameObject::Create("MultiplayerObjects");
    objects->AddComponent<ThreadManagerDrain>();
    client = objects->AddComponent<ClientComponent>();
    GameObject* g = GameObject::Create("GameManager");
    gm = g->AddComponent<GameManager>();
    for (int i = 0; i < 3; ++i) gm->playerPrefab.push_back(Templates::Get("car" + std::to_string(i)));
    gm->playerPrefab.push_back(PaintedTemplate());
    gm->NicknameObjectPrefab = NameTagTemplate();
    gm->BodyMaterial = std::make_shared<Material>("standard", "player paint");
  }
  void TearDown() override {
    if (client) client->client().Disconnect();
    ThreadManager::Clear();
    MultiplayerValues::Mode = MultiplayerMode::None;
    DriveTest::TearDown();
    Engine::ResetForTests();
  }

  // A car model whose body has the shared paint and a material of its own.
  static GameObject* PaintedTemplate() {
    GameObject* root = Templates::Begin("painted_test_car");
    root->AddComponent<Rigidbody>()->isKinematic = false;
    auto* r = root->AddComponent<MeshRenderer>();
    auto body = std::make_shared<Material>("standard", "body1");
    body->SetColor(Color(0.5f, 0.5f, 0.5f, 1));
    auto trim = std::make_shared<Material>("standard", "trim");
    trim->SetColor(Color(0, 0, 1, 1));
    r->SetSharedMaterials({body, trim, body});
    return root;
  }
  static GameObject* NameTagTemplate() {
    GameObject* root = Templates::Begin("name_tag_test");
    root->transform().SetLocalPosition({0, 3, 0});
    root->AddComponent<Canvas>()->renderMode = Canvas::WorldSpace;
    root->AddComponent<NicknameObjectController>();
    Templates::AddChild(root, "Text")->AddComponent<Text>();
    return root;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::RunFrame(kStep);
  }
  // Runs frames until `done` holds (at most `seconds` of them).
  bool FramesUntil(const std::function<bool()>& done, float seconds = 3) {
    for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
      if (done()) return true;
      Engine::RunFrame(kStep);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  // Joins the scripted server as player `myId` and lets it spawn the own car.
  void Join(int32_t myId = 2, int32_t tickRate = 25, bool ownSpawn = true) {
    ASSERT_TRUE(client->client().ConnectedToServer("127.0.0.1", listener.port()));
    server.emplace(listener.Accept());
    ASSERT_TRUE(server->ok());
    server->Send(WelcomeFrame(myId, tickRate));
    std::optional<Bytes> answer;
    ASSERT_TRUE(FramesUntil([&] { return (answer = server->ReadFrame(20ms)).has_value(); }));
    welcomeAnswer = *answer;
    if (ownSpawn) Send(SpawnFrame(myId, "Me", 0));
  }
  // Sends server frames and runs frames until the queue has taken them.
  void Send(const Bytes& bytes, int frames = 10) {
    server->Send(bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Frames(frames);
  }

  PlayerManager* Player(int32_t id) const { return gm ? gm->Find(id) : nullptr; }

  RawListener listener;
  // The server's UDP port: without it the client's datagrams bounce and it disconnects.
  RawUdp udp{"127.0.0.1", listener.port()};
  std::optional<RawTcp> server;
  Bytes welcomeAnswer;
  ClientComponent* client = nullptr;
  GameManager* gm = nullptr;
};

}  // namespace rh::game::Multiplayer::testing
