// Two players in network namespaces joined by a link of 100 ± 20 ms delay each way (a VDE wire
// filter) and 5 % loss each way (nftables): the remote car stays smooth and lamp changes arrive
// within 0.2 s beyond the link's delay; each later one (a TCP retransmission) is reported with
// its delay. It needs root (namespaces, tap devices) and says so when it cannot.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "net_tracks.h"
#include "netns.h"

namespace {

using nlohmann::json;
using scenario::kCannot;
using scenario::Lines;
using scenario::ReadAll;
using scenario::Distance;
using scenario::Sample;
using scenario::Track;
using scenario::WithNamespaces;

constexpr double kLinkDelay = 0.12;  // the longest one-way delay of the link, s

TEST(NetEm, RemoteCarsStaySmoothOverADelayingLossyLink) {
  auto dir = scenario::Folder("net_netem");
  scenario::WriteFile(dir / "drive.json", R"({"events": [{"t": 3.0, "hold": "W", "for": 7},
    {"t": 4.0, "press": "L"}, {"t": 5.0, "press": "L"}, {"t": 6.0, "press": "L"}, {"t": 7.0, "press": "L"},
    {"t": 4.5, "press": "["}, {"t": 5.5, "press": "["}, {"t": 6.5, "press": "]"}, {"t": 7.5, "press": "]"}]})");
  const int status = WithNamespaces(dir, R"(
command -v vde_switch >/dev/null && command -v wirefilter >/dev/null && command -v nft >/dev/null || exit 77
ip netns exec $A vde_switch -d -s "$DIR/swA" -t tapA || exit 77
ip netns exec $B vde_switch -d -s "$DIR/swB" -t tapB || exit 77
ip -n $A addr add 10.9.0.1/24 dev tapA; ip -n $A link set tapA up
ip -n $B addr add 10.9.0.2/24 dev tapB; ip -n $B link set tapB up
ip netns exec $A sh -c "dpipe vde_plug '$DIR/swA' = wirefilter -d 100+20 = vde_plug '$DIR/swB' > '$DIR/wire.log' 2>&1 &"
ip netns exec $B nft -f - <<'NFT' || exit 77
table inet loss {
  chain in { type filter hook input priority 0; numgen random mod 100 < 5 drop; }
  chain out { type filter hook output priority 0; numgen random mod 100 < 5 drop; }
}
NFT
mkdir -p "$DIR/anna" "$DIR/boris"
ip netns exec $A "$ROADHAUL" --headless --realtime --host --username Anna --car 0 --seconds 11 \
  --data-dir "$DIR/anna" --input "$DIR/drive.json" --telemetry "$DIR/anna.jsonl" > "$DIR/anna.log" 2>&1 &
sleep 1
ip netns exec $B "$ROADHAUL" --headless --realtime --join 10.9.0.1 --username Boris --car 1 --seconds 10 \
  --data-dir "$DIR/boris" --telemetry "$DIR/boris.jsonl" > "$DIR/boris.log" 2>&1
wait
)");
  if (status == kCannot)
    GTEST_SKIP() << "cannot make namespaces, tap devices, a VDE wire filter or nftables rules here";
  ASSERT_EQ(status, 0) << ReadAll(dir / "run.out");
  const std::vector<json> anna = Lines(dir / "anna.jsonl"), boris = Lines(dir / "boris.jsonl");
  const std::vector<Sample> own = Track(anna, "Anna", true), seen = Track(boris, "Anna", false);
  ASSERT_FALSE(own.empty()) << ReadAll(dir / "anna.log");
  ASSERT_GT(seen.size(), 100u) << ReadAll(dir / "boris.log");

  // No step over 1 m between two frames while she drives at town speed.
  double fastest = 0, longest = 0;
  for (size_t k = 1; k < seen.size(); ++k) {
    longest = std::max(longest, Distance(seen[k].player["pos"], seen[k - 1].player["pos"]));
  }
  for (size_t k = 1; k < own.size(); ++k) {
    fastest = std::max(fastest, Distance(own[k].player["pos"], own[k - 1].player["pos"]) /
                                    std::max(1e-3, own[k].wall - own[k - 1].wall));
  }
  EXPECT_GT(fastest, 5.0) << "she never drove at town speed";
  EXPECT_LE(longest, 1.0) << "the remote car jumped";

  // Every light and turn signal change, as she made it and as he saw it.
  int late = 0, changes = 0;
  double worst = 0;
  for (const char* field : {"light", "turn"}) {
    for (size_t k = 1; k < own.size(); ++k) {
      if (own[k].player[field] == own[k - 1].player[field]) continue;
      ++changes;
      const json value = own[k].player[field];
      std::optional<double> shown;
      for (const Sample& s : seen)
        if (s.wall >= own[k].wall - 0.05 && s.player[field] == value) {
          shown = s.wall;
          break;
        }
      ASSERT_TRUE(shown) << field << " " << value << " never shown";
      const double delay = *shown - own[k].wall;
      worst = std::max(worst, delay);
      if (delay > 0.2 + kLinkDelay) {
        ++late;
        std::cout << "late: " << field << " " << value << " shown after " << delay << " s\n";
        RecordProperty(std::string("late_") + field + "_" + value.dump(), std::to_string(delay));
      }
    }
  }
  EXPECT_EQ(changes, 8);
  // A lost segment waits for its retransmission and holds up the changes sent after it (they
  // share the connection): those are reported above. Without loss on their way they are on time,
  // and none waits longer than a few retransmission time-outs.
  EXPECT_LT(late, changes);
  EXPECT_LT(worst, 3.0);
}

}  // namespace
