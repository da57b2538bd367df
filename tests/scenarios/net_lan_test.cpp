// The LAN search on a device with two interfaces of different netmasks, in network namespaces
// (it needs the right to make them, root or CAP_NET_ADMIN, and says so when it cannot).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "netns.h"

namespace {

using nlohmann::json;
using scenario::Folder;
using scenario::kCannot;
using scenario::Lines;
using scenario::ReadAll;
using scenario::WithNamespaces;

// The searching device has 10.1.2.3/24 and 172.20.5.6/16, the server 10.1.2.4/24 and 172.20.9.9/16
// on the same two links: the /24 broadcast reaches it on the first, only the netmask's on the second.
TEST(NetLan, SearchOnTwoInterfacesOfDifferentNetmasks) {
  auto dir = Folder("net_lan_search");
  scenario::WriteFile(dir / "taps.json", R"({"events": [{"t": 0.5, "tap": "ConnectToServerWindowButton"},
                                                        {"t": 1.0, "tap": "FindLocalServerButton"}]})");
  const int status = WithNamespaces(dir, R"(
ip link add a1 netns $A type veth peer name a2 netns $B || exit 77
ip link add b1 netns $A type veth peer name b2 netns $B || exit 77
ip -n $A addr add 10.1.2.3/24 dev a1; ip -n $B addr add 10.1.2.4/24 dev a2
ip -n $A addr add 172.20.5.6/16 dev b1; ip -n $B addr add 172.20.9.9/16 dev b2
for l in a1 b1; do ip -n $A link set $l up; done
for l in a2 b2; do ip -n $B link set $l up; done
ip netns exec $B timeout 8 "$ROADHAUL" --server --name "Far Server" > "$DIR/server.log" 2>&1 &
sleep 1
ip netns exec $A "$ROADHAUL" --headless --realtime --net-screen --seconds 4.5 --data-dir "$DIR" \
  --input "$DIR/taps.json" --telemetry "$DIR/game.jsonl" > "$DIR/game.log" 2>&1
)");
  if (status == kCannot) GTEST_SKIP() << "cannot make network namespaces here (needs root or CAP_NET_ADMIN)";
  ASSERT_EQ(status, 0) << ReadAll(dir / "run.out") << ReadAll(dir / "game.log");
  const std::string log = ReadAll(dir / "game.log");
  for (const char* line : {"My local ip - 10.1.2.3; Broadcast packet was sended to 10.1.2.255",
                           "My local ip - 172.20.5.6; Broadcast packet was sended to 172.20.5.255",
                           "My local ip - 172.20.5.6; Broadcast packet was sended to 172.20.255.255",
                           "My local ip - 127.0.0.1; Broadcast packet was sended to 127.0.0.255"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  json screen;
  for (const json& l : Lines(dir / "game.jsonl"))
    if (l.contains("net.screen")) screen = l["net.screen"];
  EXPECT_EQ(screen["myAddress"], "IP: 10.1.2.3, 172.20.5.6");
  std::set<std::string> found;
  for (const json& line : screen["lines"]) {
    EXPECT_EQ(line["name"], "Far Server");
    found.insert(line["ip"].get<std::string>());
  }
  EXPECT_EQ(found, (std::set<std::string>{"10.1.2.4", "172.20.9.9"})) << screen.dump();
}

}  // namespace
