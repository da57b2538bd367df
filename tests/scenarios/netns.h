#pragma once
// Scenario helpers for network namespaces: a shell script given two fresh namespaces $A and $B
// (loopback up, removed with every process in them afterwards), and reading its files back.
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_run.h"

namespace scenario {

using nlohmann::json;

inline constexpr int kCannot = 77;

inline std::string ReadAll(const scenario::fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<json> Lines(const scenario::fs::path& p) {
  std::vector<json> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) {
    json j = json::parse(line, nullptr, false);
    if (!j.is_discarded()) out.push_back(std::move(j));
  }
  return out;
}

// Runs `body` (a shell script) with $ROADHAUL, $DIR and two namespaces $A and $B that it may fill;
// returns its status (kCannot when the namespaces cannot be made).
inline int WithNamespaces(const scenario::fs::path& dir, const std::string& body) {
  const std::string script = R"(set -u
A=rha_$$; B=rhb_$$
ip netns add $A 2>/dev/null || exit 77
ip netns add $B 2>/dev/null || { ip netns del $A; exit 77; }
cleanup() { ip netns pids $A 2>/dev/null | xargs -r kill 2>/dev/null; ip netns pids $B 2>/dev/null | xargs -r kill 2>/dev/null; ip netns del $A; ip netns del $B; }
trap cleanup EXIT
ip -n $A link set lo up; ip -n $B link set lo up
)" + body;
  scenario::WriteFile(dir / "run.sh", script);
  const std::string cmd = "ROADHAUL=\"" + std::string(RH_ROADHAUL) + "\" DIR=\"" + dir.string() + "\" sh \"" +
                          (dir / "run.sh").string() + "\" > \"" + (dir / "run.out").string() + "\" 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace scenario
