/*
 * Builds each server message in a Packet and hands its bytes to Server for delivery. The message
 * functions write the id first, then the payload fields, and pass the packet to a TCP or UDP send
 * function, which adds the length last. TCP bytes go out as a shared copy, UDP bytes straight from
 * the packet. A relay of a player's own state names that player as the exception, so the sender
 * gets no echo.
 */
#include "game/net/server_send.h"

#include "game/net/server.h"

namespace rh::game::Multiplayer {
namespace {

// Must come after the last Write, as the length covers what the packet holds by then. ShareBytes
// copies the bytes, so one frame can wait in several connections' queues after the packet is gone.
SharedBytes Framed(Packet& packet) {
  packet.WriteLength();
  return ShareBytes(packet);
}

Packet Message(ServerPackets id) { return Packet(static_cast<int32_t>(id)); }

}  // namespace

void ServerSend::SendTCPData(int32_t toClient, Packet& packet, uint64_t onlyConnection) {
  Server::SendTcpBytes(toClient, Framed(packet), onlyConnection);
}

void ServerSend::SendUDPData(int32_t toClient, Packet& packet) {
  packet.WriteLength();
  Server::SendUdpBytes(toClient, packet.Bytes());
}

void ServerSend::SendTCPDataToAll(Packet& packet) { Server::SendTcpBytesToAll(0, Framed(packet)); }

void ServerSend::SendTCPDataToAll(int32_t exceptClient, Packet& packet) {
  Server::SendTcpBytesToAll(exceptClient, Framed(packet));
}

// Leaves WriteLength to the other overload; calling it here as well would frame the packet twice.
void ServerSend::SendUDPDataToAll(Packet& packet) { SendUDPDataToAll(0, packet); }

void ServerSend::SendUDPDataToAll(int32_t exceptClient, Packet& packet) {
  packet.WriteLength();
  Server::SendUdpBytesToAll(exceptClient, packet.Bytes());
}

void ServerSend::Welcome(int32_t toClient, const std::string& msg, uint64_t onlyConnection) {
  Packet packet = Message(ServerPackets::welcome);
  packet.Write(msg);
  packet.Write(toClient);
  packet.Write(Server::TickRate());
  SendTCPData(toClient, packet, onlyConnection);
}

void ServerSend::SpawnPlayer(int32_t toClient, const PlayerOnServer& player, uint64_t onlyConnection) {
  Packet packet = Message(ServerPackets::spawnPlayer);
  packet.Write(player.id);
  packet.Write(player.username);
  packet.Write(player.spawnCarNumber);
  packet.Write(player.position);
  packet.Write(player.rotation);
  packet.Write(player.bodyColor);
  packet.Write(player.light);
  packet.Write(player.turnLight);
  SendTCPData(toClient, packet, onlyConnection);
}

void ServerSend::PlayerPositionAndRotation(const PlayerOnServer& player) {
  // One for every update a player sends: built in a buffer kept for it.
  thread_local Packet packet;
  // The buffer outlives the call, so the previous update's bytes must go before the new id is
  // written.
  packet.Reset();
  packet.Write(static_cast<int32_t>(ServerPackets::playerPositionAndRotation));
  packet.Write(player.id);
  WritePositionFields(packet, player.position, player.rotation, player.steeringAngle, player.wheels,
                      player.isStopLight, player.isReverseLight, player.counter);
  SendUDPDataToAll(player.id, packet);
}

void ServerSend::PlayerDisconnected(int32_t playerId) {
  Packet packet = Message(ServerPackets::playerDisconnected);
  packet.Write(playerId);
  SendTCPDataToAll(playerId, packet);
}

void ServerSend::PlayerLight(const PlayerOnServer& player) {
  Packet packet = Message(ServerPackets::playerLight);
  packet.Write(player.id);
  packet.Write(player.light);
  SendTCPDataToAll(player.id, packet);
}

void ServerSend::PlayerTurnLight(const PlayerOnServer& player) {
  Packet packet = Message(ServerPackets::playerTurnLight);
  packet.Write(player.id);
  packet.Write(player.turnLight);
  SendTCPDataToAll(player.id, packet);
}

}  // namespace rh::game::Multiplayer
