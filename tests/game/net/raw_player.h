#pragma once
// A client made of plain sockets that speaks the protocol byte by byte, for server tests.
#include <gtest/gtest.h>

#include "game/net/protocol.h"
#include "net_test_support.h"

namespace rh::game::Multiplayer::testing {

inline Bytes WelcomeReceivedFrame(int32_t idCheck, const std::string& name, int32_t car,
                                  int32_t wheels, int32_t light = 0, int32_t turnLight = 0) {
  Packet p(static_cast<int32_t>(ClientPackets::welcomeReceived));
  p.Write(idCheck);
  p.Write(name);
  p.Write(car);
  p.Write(Vec3(1, 2, 3));
  p.Write(Quat(1, 0, 0, 0));
  p.Write(Color(0.5f, 0.25f, 1, 1));
  p.Write(light);
  p.Write(turnLight);
  p.Write(wheels);
  return Frame(std::move(p));
}

// The position update's payload for `wheels` wheels (58 bytes for four).
inline Packet PositionMessage(int wheels, int32_t counter, float x = 10) {
  Packet p(static_cast<int32_t>(ClientPackets::playerPositionAndRotation));
  p.Write(Vec3(x, 0.5f, -3));
  p.Write(Quat(0.9f, 0.1f, 0.2f, 0.3f));
  p.Write(12.5f);
  for (int i = 0; i < wheels; ++i) {
    p.Write(100.0f * static_cast<float>(i + 1));
    p.Write(i % 2 == 0);
  }
  p.Write(true);
  p.Write(false);
  p.Write(counter);
  return p;
}

inline Bytes PositionDatagram(int32_t clientId, int wheels, int32_t counter, float x = 10) {
  Packet p = PositionMessage(wheels, counter, x);
  p.WriteLength();
  p.InsertInt(clientId);
  return p.ToArray();
}

inline Bytes IntMessageFrame(ClientPackets id, int32_t value) {
  Packet p(static_cast<int32_t>(id));
  p.Write(value);
  return Frame(std::move(p));
}

// Reads the id and the first int of a server frame.
struct FrameHead {
  int32_t length = 0;
  int32_t id = 0;
  int32_t first = 0;
};
inline FrameHead Head(const Bytes& frame) {
  Packet p{std::span<const uint8_t>(frame)};
  FrameHead h;
  h.length = p.ReadInt();
  h.id = p.ReadInt();
  h.first = p.ReadInt();
  return h;
}

class RawPlayer {
 public:
  // Connects and reads the welcome; `id` is 0 when none came.
  explicit RawPlayer(uint16_t serverPort) : port_(serverPort), tcp(RawTcp::Connect(serverPort)) {
    if (!tcp.ok()) return;
    auto welcome = tcp.ReadFrame();
    if (!welcome) return;
    Packet p{std::span<const uint8_t>(*welcome)};
    p.ReadInt();
    if (p.ReadInt() != static_cast<int32_t>(ServerPackets::welcome)) return;
    p.ReadString();
    id = p.ReadInt();
    tickRate = p.ReadInt();
  }

  // A UDP socket on the TCP connection's local port, as the game's client does.
  RawUdp& Udp() {
    if (!udp_) udp_ = std::make_unique<RawUdp>("127.0.0.1", tcp.localPort());
    return *udp_;
  }
  void SendDatagram(const Bytes& bytes) { Udp().SendTo(bytes, port_); }
  void Register() { SendDatagram(Int32Bytes(id)); }

  // Sends the welcome answer and registers the UDP endpoint.
  void Join(const std::string& name = "Driver", int32_t wheels = 4) {
    tcp.Send(WelcomeReceivedFrame(id, name, 1, wheels));
    Register();
  }

  // Frames until one with `messageId` arrives (others are kept in `skipped`).
  std::optional<Bytes> ReadUntil(ServerPackets messageId, std::chrono::milliseconds timeout = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto frame = tcp.ReadFrame(left);
      if (!frame) return std::nullopt;
      if (Head(*frame).id == static_cast<int32_t>(messageId)) return frame;
      skipped.push_back(*frame);
    }
  }

  uint16_t port_;
  RawTcp tcp;
  int32_t id = 0;
  int32_t tickRate = 0;
  std::vector<Bytes> skipped;

 private:
  std::unique_ptr<RawUdp> udp_;
};

}  // namespace rh::game::Multiplayer::testing
