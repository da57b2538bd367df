/*
 * Builds the client's messages and answers the server's welcome. Each sender writes a message id
 * and its fields in a fixed order, then hands the packet to SendTCPData or SendUDPData, which add
 * the length and pass it to the client. Welcome drives the handshake: it stores the assigned id,
 * replies over TCP and then opens UDP.
 */
#include "game/net/client_send.h"

#include "runtime/core/log.h"

namespace rh::game::Multiplayer {

int32_t ClientSend::counter = 0;

void ClientSend::SendTCPData(Client& client, Packet& packet) {
  packet.WriteLength();
  client.SendTcpBytes(ShareBytes(packet));
}

void ClientSend::SendUDPData(Client& client, Packet& packet) {
  // Written before the client puts its id in front, so the length does not count that id.
  packet.WriteLength();
  client.SendUdpData(packet);
}

void ClientSend::WelcomeReceived(Client& client) {
  Log::Info("Client WelcomeReceived");
  const LocalPlayerInfo info = client.localPlayer ? client.localPlayer() : LocalPlayerInfo{};
  Packet packet(static_cast<int32_t>(ClientPackets::welcomeReceived));
  packet.Write(client.myId);
  packet.Write(info.username);
  packet.Write(info.spawnCarNumber);
  packet.Write(info.position);
  packet.Write(info.rotation);
  packet.Write(info.bodyColor);
  packet.Write(info.light);
  packet.Write(info.turnLight);
  packet.Write(info.wheelsCount);
  SendTCPData(client, packet);
  Log::Info("WelcomeReceived sended packet");
}

void ClientSend::PlayerPositionAndRotation(Client& client, const Vec3& position,
                                           const Quat& rotation, float steeringAngle,
                                           std::span<const WheelMultiplayerInfo> wheels,
                                           bool isStopLight, bool isReverseLight) {
  Packet packet(static_cast<int32_t>(ClientPackets::playerPositionAndRotation));
  WritePositionFields(packet, position, rotation, steeringAngle, wheels, isStopLight, isReverseLight,
                      counter);
  // Goes up even if the datagram is later dropped: the first update carries 0, the next 1.
  ++counter;
  SendUDPData(client, packet);
}

void ClientSend::PlayerLight(Client& client, int32_t light) {
  Packet packet(static_cast<int32_t>(ClientPackets::playerLight));
  packet.Write(light);
  SendTCPData(client, packet);
}

void ClientSend::PlayerTurnLight(Client& client, int32_t turnLight) {
  Packet packet(static_cast<int32_t>(ClientPackets::playerTurnLight));
  packet.Write(turnLight);
  SendTCPData(client, packet);
}

void ClientHandle::Welcome(Client& client, Packet& packet) {
  const std::string msg = packet.ReadString();
  const int32_t myId = packet.ReadInt();
  int32_t tickRate = packet.ReadInt();
  // All fields are read before any is used, so a damaged welcome changes nothing; Dispatch logs
  // the error.
  if (packet.failed()) return;
  Log::Info("Message from server: " + msg);
  // Both the sender and the blending divide by it.
  if (tickRate <= 0) {
    Log::Warning("Server tick rate " + std::to_string(tickRate) + " is not positive; using 1");
    tickRate = 1;
  }
  // Must come first: the reply carries this id, and the UDP registration sent by ConnectUdp
  // consists of it.
  client.myId = myId;
  ClientSend::WelcomeReceived(client);
  client.ConnectUdp(client.TcpLocalPort());
  client.TickRate = tickRate;
}

}  // namespace rh::game::Multiplayer
