#pragma once
// The network-play part of each telemetry frame line, written once network play is in use in
// this run (a mode chosen, the screen opened, a search made or a client connecting), so that
// single-player runs report exactly what they did before:
//   net.wall (Unix seconds), net.state ("off", "connecting", "connected", "disconnected"),
//   net.id, net.tick, net.sent, control.OnPovorL / OnPovorR, and net.players: per registered
//   player id, name, car, local, tag, pos, yaw (0..360), age, light, turn, lamps (active lamp
//   objects), steer, rpm and skid per wheel, marks (live skid marks nearest to this car), color
//   (of its "body1" paint) and nametag (remote cars).
namespace rh::game::Multiplayer {

// Marks network play as in use from now on in this run.
void NoteNetworkUse();
bool NetworkInUse();
// Sets this frame's values (main thread, late in the frame).
void ReportNetTelemetry();

}  // namespace rh::game::Multiplayer
