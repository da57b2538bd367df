// Network play in the town, against a scripted server: the handlers of the server messages, the
// remote cars and their blending, the own car's sender and the lamps.
#include <cstring>
#include <limits>

#include "game/net/client_send.h"
#include "play_fixture.h"
#include "runtime/core/log.h"
#include "game/vehicle/wheels.h"
#include "game/visuals/skid.h"
#include "runtime/physics/wheel_collider.h"

namespace rh::game::Multiplayer::testing {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

int32_t IntAt(const Bytes& b, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

bool Active(GameObject* car, const char* child) {
  Transform* t = car->transform().Find(child);
  return t && t->gameObject()->activeSelf();
}

// One message after another, each with what the game must show afterwards.
TEST_F(PlayTest, HandlersOfTheServerMessages) {
  Join(2);
  ASSERT_TRUE(Player(2));
  EXPECT_TRUE(Player(2)->isLocal);
  EXPECT_EQ(Player(2)->gameObject(), car);
  EXPECT_TRUE(car->GetComponent<PlayerController>());
  EXPECT_EQ(car->tag(), "Player");

  struct Case {
    const char* what;
    Bytes message;
    std::function<void()> check;
  };
  LogCapture log;
  const std::vector<Case> cases = {
      {"a remote spawn makes a display-only car", SpawnFrame(3, "Ivan", 1, {8, 0.3f, 4}, Quat(1, 0, 0, 0)),
       [&] {
         PlayerManager* p = Player(3);
         ASSERT_TRUE(p);
         GameObject* c = p->gameObject();
         EXPECT_FALSE(p->isLocal);
         EXPECT_EQ(c->tag(), "OtherPlayer");
         EXPECT_TRUE(c->GetComponent<Rigidbody>()->isKinematic);
         EXPECT_FALSE(Active(c, "Canvas"));
         EXPECT_EQ(c->GetComponent<engine>()->playerManager, p->state);
         EXPECT_EQ(p->wheels.size(), 4u);
         EXPECT_NEAR(glm::length(c->transform().position() - Vec3(8, 0.3f, 4)), 0, 1e-4);
         Text* tag = c->GetComponentInChildren<Text>(true);
         ASSERT_TRUE(tag);
         EXPECT_EQ(tag->text, "Ivan");
         // Over its car.
         auto* over = c->GetComponentInChildren<NicknameObjectController>(true);
         ASSERT_TRUE(over);
         EXPECT_NEAR(glm::length(over->transform().position() - Vec3(8, 3.3f, 4)), 0, 1e-3);
       }},
      {"a second spawn for that id is ignored", SpawnFrame(3, "Other", 2),
       [&] {
         EXPECT_EQ(gm->players.size(), 2u);
         EXPECT_EQ(Player(3)->username, "Ivan");
       }},
      {"an unknown car model makes nothing", SpawnFrame(4, "Nobody", 9), [&] { EXPECT_FALSE(Player(4)); }},
      {"a non-finite spawn pose makes nothing", SpawnFrame(5, "Ghost", 0, {kNaN, 0, 0}),
       [&] { EXPECT_FALSE(Player(5)); }},
      {"an update for an unknown id is dropped", PositionFrame(9, {1, 1, 1}, 0), [&] { EXPECT_FALSE(Player(9)); }},
      {"a short update changes nothing", PositionFrame(3, {50, 0, 0}, 0, Quat(1, 0, 0, 0), 10, 120, 2),
       [&] { EXPECT_NEAR(Player(3)->positionFromServer.x, 8, 1e-4); }},
      {"a non-finite update is dropped", PositionFrame(3, {50, 0, 0}, 1, Quat(1, 0, 0, 0), kNaN),
       [&] { EXPECT_NEAR(Player(3)->positionFromServer.x, 8, 1e-4); }},
      {"a zero rotation is dropped", PositionFrame(3, {50, 0, 0}, 1, Quat(0, 0, 0, 0)),
       [&] { EXPECT_NEAR(Player(3)->positionFromServer.x, 8, 1e-4); }},
      {"an update is taken, its rotation normalised", PositionFrame(3, {9, 0.3f, 4}, 5, Quat(2, 0, 0, 0), 12, 100),
       [&] {
         PlayerManager* p = Player(3);
         EXPECT_NEAR(p->positionFromServer.x, 9, 1e-4);
         EXPECT_NEAR(p->rotationFromServer.w, 1, 1e-5);
         EXPECT_FLOAT_EQ(p->state->steeringAngle, 12);
         EXPECT_FLOAT_EQ(p->wheels[3].rpm, 400);
         EXPECT_TRUE(p->wheels[1].isSkid);
         EXPECT_TRUE(p->state->isStopLight);
         EXPECT_FALSE(p->state->isReverseLight);
       }},
      {"an older update that arrives late is dropped", PositionFrame(3, {2, 0.3f, 4}, 4),
       [&] { EXPECT_NEAR(Player(3)->positionFromServer.x, 9, 1e-4); }},
      {"an update with the same counter is taken", PositionFrame(3, {10, 0.3f, 4}, 5),
       [&] { EXPECT_NEAR(Player(3)->positionFromServer.x, 10, 1e-4); }},
      {"an update naming the own id does not move the own car", PositionFrame(2, {300, 0, 0}, 9),
       [&] { EXPECT_LT(std::abs(car->transform().position().x), 5); }},
      {"light and turn signal of a remote player", IdValueFrame(ServerPackets::playerLight, 3, 2),
       [&] { EXPECT_EQ(Player(3)->state->lightState, 2); }},
      {"", IdValueFrame(ServerPackets::playerTurnLight, 3, 3), [&] { EXPECT_EQ(Player(3)->state->turnLightState, 3); }},
      {"a light for an unknown id is ignored", IdValueFrame(ServerPackets::playerLight, 7, 1),
       [&] { EXPECT_EQ(gm->players.size(), 2u); }},
      {"playerDisconnected with the own id keeps the own car",
       ServerFrame(ServerPackets::playerDisconnected, [](Packet& p) { p.Write(int32_t{2}); }),
       [&] {
         EXPECT_TRUE(Player(2));
         EXPECT_TRUE(car->GetComponent<engine>());
         EXPECT_TRUE(log.Contains("playerDisconnected names this player (2); ignored"));
       }},
      {"playerDisconnected of a remote player removes its car",
       ServerFrame(ServerPackets::playerDisconnected, [](Packet& p) { p.Write(int32_t{3}); }),
       [&] {
         EXPECT_FALSE(Player(3));
         EXPECT_TRUE(GameObject::FindGameObjectsWithTag("OtherPlayer").empty());
       }},
      {"an unknown message id is dropped and the next one still runs",
       Concat({ServerFrame(static_cast<ServerPackets>(77), [](Packet& p) { p.Write(int32_t{1}); }),
               SpawnFrame(6, "Olga", 2)}),
       [&] { EXPECT_TRUE(Player(6)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Send(c.message);
    c.check();
  }
  EXPECT_TRUE(client->client().isConnected());
}

// The blending of a remote car at tick rate 25 (T = 0.04 s, two physics steps per tick).
TEST_F(PlayTest, RemoteCarsBlendBetweenThePosesThatArrive) {
  Join(1, 25);
  Send(SpawnFrame(2, "Ivan", 0, {0, 0.3f, 20}), 0);
  Frames(2);
  PlayerManager* p = Player(2);
  ASSERT_TRUE(p);
  GameObject* c = p->gameObject();
  // Right after the spawn the car stands at the spawn pose.
  Frames(5);
  EXPECT_NEAR(glm::length(c->transform().position() - Vec3(0, 0.3f, 20)), 0, 1e-4);

  // A pose arriving on time: drawn from where it was towards the previous pose, then on.
  p->SetPositionAndRotation({2, 0.3f, 20}, Quat(1, 0, 0, 0));
  struct Row {
    int steps;
    float x;  // expected
  };
  // Pre-past = past = 0 here, newest 2: still for one tick, then halfway, then there.
  for (const Row& r : std::vector<Row>{{1, 0}, {2, 0}, {3, 1}, {4, 2}, {10, 2}}) {
    while (std::lround(p->currentTime / kStep) < r.steps) Frames(1);
    EXPECT_NEAR(c->transform().position().x, r.x, 1e-3) << "after " << r.steps << " steps";
  }
  // A second pose after the car has arrived: halfway between the drawn and the previous pose
  // after one step.
  p->SetPositionAndRotation({4, 0.3f, 20}, EulerToQuat({0, 90, 0}));
  Frames(1);
  EXPECT_NEAR(c->transform().position().x, 2, 1e-3);
  Frames(2);
  EXPECT_NEAR(c->transform().position().x, 3, 1e-3);
  EXPECT_NEAR(c->transform().eulerAngles().y, 45, 0.5);
  Frames(5);
  EXPECT_NEAR(c->transform().position().x, 4, 1e-3);
  EXPECT_NEAR(p->currentTime, 8 * kStep, 1e-4);
}

// Positions go at the tick rate of game time with the car's wheels; lights go once per change.
TEST_F(PlayTest, TheOwnCarSendsAtTheTickRateAndReportsLightChanges) {
  ASSERT_TRUE(udp.bound());
  // A light change between the welcome and the own spawn.
  Join(2, 25, false);
  control::svet = 2;
  Frames(3);
  const int32_t before = ClientSend::counter;
  Send(SpawnFrame(2, "Me", 0), 0);
  std::optional<Bytes> light;
  ASSERT_TRUE(FramesUntil([&] { return (light = server->ReadFrame(20ms)).has_value(); }));
  EXPECT_EQ(IntAt(*light, 4), static_cast<int32_t>(ClientPackets::playerLight));
  EXPECT_EQ(IntAt(*light, 8), 2);
  // The turn signal mode goes once too.
  std::optional<Bytes> firstTurn = server->ReadFrame(1000ms);
  ASSERT_TRUE(firstTurn);
  EXPECT_EQ(IntAt(*firstTurn, 4), static_cast<int32_t>(ClientPackets::playerTurnLight));
  EXPECT_EQ(IntAt(*firstTurn, 8), 0);

  std::optional<Bytes> registration = udp.Receive(1000ms);
  ASSERT_TRUE(registration);
  EXPECT_EQ(registration->size(), 4u);
  Frames(50);  // one second of game time
  std::vector<Bytes> updates;
  while (auto d = udp.Receive(200ms)) updates.push_back(*d);
  ASSERT_GE(updates.size(), 25u);
  EXPECT_LE(updates.size(), 27u);
  for (size_t i = 0; i < updates.size(); ++i) {
    ASSERT_EQ(updates[i].size(), 70u);  // client id, length 62, message id 2, 58 bytes
    EXPECT_EQ(IntAt(updates[i], 0), 2);
    EXPECT_EQ(IntAt(updates[i], 4), 62);
    EXPECT_EQ(IntAt(updates[i], 66), before + static_cast<int32_t>(i));
  }
  // Paused: nothing goes.
  Time::SetScale(0);
  Frames(25);
  EXPECT_FALSE(udp.Receive(200ms));
  Time::SetScale(1);
  Frames(2);
  EXPECT_TRUE(udp.Receive(500ms));

  // A turn signal change goes once.
  control::povor = 1;
  std::optional<Bytes> turn;
  ASSERT_TRUE(FramesUntil([&] { return (turn = server->ReadFrame(20ms)).has_value(); }));
  EXPECT_EQ(IntAt(*turn, 4), static_cast<int32_t>(ClientPackets::playerTurnLight));
  EXPECT_EQ(IntAt(*turn, 8), 1);
  Frames(5);
  EXPECT_FALSE(server->ReadFrame(200ms));
  control::povor = 0;
  control::svet = 0;
}

// A remote car shows its own lamps; the own car's indicator lamps and feedback stay as they are.
TEST_F(PlayTest, RemoteLampsLeaveTheLocalIndicatorsAlone) {
  Join(1);
  Send(SpawnFrame(2, "Ivan", 0, {6, 0.3f, 0}, Quat(1, 0, 0, 0), Color(1, 0, 0, 1), 3, 1));
  PlayerManager* p = Player(2);
  ASSERT_TRUE(p);
  GameObject* c = p->gameObject();
  bool remoteLeftLit = false, localLit = false, feedback = false;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    remoteLeftLit = remoteLeftLit || Active(c, "povorL");
    localLit = localLit || Active(car, "povorL") || Active(car, "povorR");
    feedback = feedback || control::OnPovorL || control::OnPovorR;
    EXPECT_FALSE(Active(c, "povorR"));
  }
  EXPECT_TRUE(remoteLeftLit);
  EXPECT_FALSE(localLit);
  EXPECT_FALSE(feedback);
  EXPECT_TRUE(Active(c, "svet_daln"));
  EXPECT_FALSE(Active(car, "svet_daln"));
  Send(PositionFrame(2, {6, 0.3f, 0}, 1, Quat(1, 0, 0, 0), 15, 120));
  EXPECT_TRUE(Active(c, "stop"));
  EXPECT_FALSE(Active(c, "zad"));
  // The wheels spin and steer as reported; the skidding one lays marks.
  engine* e = c->GetComponent<engine>();
  ASSERT_EQ(e->wheelsArray.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(e->wheelsArray[i]->rpm, 120.0f * static_cast<float>(i + 1));
  for (const Ref<wheels>& w : e->wheelsArray) {
    if (w->povorot) {
      EXPECT_FLOAT_EQ(w->wheelcol->steerAngle, 15);
    }
  }
  int marks = 0;
  for (int i = 0; i < 30; ++i) {
    Send(PositionFrame(2, {6, car->transform().position().y, 0.2f * static_cast<float>(i)}, 2 + i), 1);
    marks = 0;
    Scene::Current().ForEachObject(false, [&](GameObject* go) {
      marks += go->name() == "Mark";
      return true;
    });
  }
  EXPECT_GT(marks, 0);
  auto* squeal = e->wheelsArray[1]->gameObject()->GetComponent<skid>();
  ASSERT_TRUE(squeal && squeal->sound);
  EXPECT_TRUE(squeal->isSkid);
}

// Every "body1" material of a remote car takes its player's colour; the others keep theirs.
TEST_F(PlayTest, RemoteCarsWearTheirPlayersPaint) {
  Join(1);
  Send(SpawnFrame(2, "Ivan", 3, {6, 0.3f, 0}, Quat(1, 0, 0, 0), Color(0.9f, 0.2f, 0.1f, 1)));
  Send(SpawnFrame(3, "Olga", 3, {9, 0.3f, 0}, Quat(1, 0, 0, 0), Color(0.1f, 0.8f, 0.3f, 1)));
  ASSERT_TRUE(Player(2) && Player(3));
  auto materials = [&](int id) { return Player(id)->gameObject()->GetComponent<MeshRenderer>()->sharedMaterials(); };
  const auto a = materials(2), b = materials(3);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0]->color(), Color(0.9f, 0.2f, 0.1f, 1));
  EXPECT_EQ(a[2]->color(), Color(0.9f, 0.2f, 0.1f, 1));
  EXPECT_EQ(a[1]->color(), Color(0, 0, 1, 1));
  EXPECT_EQ(b[0]->color(), Color(0.1f, 0.8f, 0.3f, 1));
  EXPECT_EQ(a[0]->name, "body1");
  EXPECT_EQ(a[0]->shader(), "standard");
  // The template's own material is untouched.
  EXPECT_EQ(gm->playerPrefab[3]->GetComponent<MeshRenderer>()->sharedMaterials()[0]->color(),
            Color(0.5f, 0.5f, 0.5f, 1));
}

// A tick rate of 0 in the welcome counts as 1 (the sender and the blending divide by it).
TEST_F(PlayTest, ANonPositiveTickRateCountsAsOne) {
  LogCapture log;
  Join(1, 0);
  EXPECT_EQ(client->client().TickRate, 1);
  EXPECT_TRUE(log.Contains("Server tick rate 0 is not positive; using 1"));
  EXPECT_FLOAT_EQ(TickInterval(), 1.0f);
}

}  // namespace
}  // namespace rh::game::Multiplayer::testing
