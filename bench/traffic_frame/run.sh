#!/usr/bin/env bash
# The traffic benchmark beside its anchor, in one run: the headless town at "High" traffic and
# with traffic off, the traffic components alone, and a results-only TORCS race of 10 AI cars.
# Prints simulated seconds per wall second for each, their ratios, and the traffic components'
# share of the frame apart from physics.
# Usage: bench/traffic_frame/run.sh [BUILD=build/release] (TORCS_ANCHOR overrides the anchor script)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
anchor=${TORCS_ANCHOR:-$root/../shared/anchors/torcs_anchor.sh}
out=$(mktemp -d /tmp/traffic_frame.XXXXXX)
"$build/bench/traffic_frame/bench_traffic_frame" --benchmark_format=json >"$out/bench.json"
if [ -x "$anchor" ] || [ -f "$anchor" ]; then
  bash "$anchor" "$out/torcs" 1 3 forza 10 >"$out/torcs.txt" 2>&1 || true
fi
python3 - "$out" <<'PY'
import json, re, sys, os
out = sys.argv[1]
b = {x["name"].split("/")[0]: x for x in json.load(open(f"{out}/bench.json"))["benchmarks"]}
high, off, comp = b["TownTrafficHigh"], b["TownTrafficOff"], b["TrafficComponentsHigh"]
rh, ro = high["sim_s_per_wall_s"], off["sim_s_per_wall_s"]
print(f"town, High traffic ({int(high['cars'])} cars): {rh:.1f} simulated s per wall s ({high['real_time']:.0f} us a frame)")
print(f"town, traffic off:            {ro:.1f} simulated s per wall s ({off['real_time']:.0f} us a frame)")
print(f"High / off: {rh / ro:.2f}")
print(f"traffic components alone: {comp['real_time']:.0f} us a frame = {100 * comp['real_time'] / high['real_time']:.1f} % of the High frame")
t = open(f"{out}/torcs.txt").read() if os.path.exists(f"{out}/torcs.txt") else ""
m = re.search(r"10 cars: simulated s per wall s ([\d.]+) / ([\d.]+)", t)
if m:
    torcs = float(m.group(2))
    print(f"TORCS results-only race, 10 AI cars: {torcs:.1f} simulated s per wall s")
    print(f"town High / TORCS: {rh / torcs:.3f}; town off / TORCS: {ro / torcs:.3f}")
else:
    print("TORCS anchor: not run (" + (t.strip().splitlines()[-1] if t.strip() else "no output") + ")")
PY
