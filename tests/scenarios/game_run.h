#pragma once
// Runs the roadhaul executable headless in a folder of its own and reads back what it reported:
// the telemetry lines and the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace scenario {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::vector<nlohmann::json> lines;  // telemetry, in order
  std::string log;                    // standard output and error

  // The frame line (not an event) of frame `n`, or nullptr.
  const nlohmann::json* Frame(long n) const {
    for (const auto& j : lines)
      if (!j.contains("event") && !j.contains("kind") && j.value("frame", -1L) == n) return &j;
    return nullptr;
  }
  std::vector<const nlohmann::json*> Events(const std::string& name) const {
    std::vector<const nlohmann::json*> out;
    for (const auto& j : lines)
      if (j.value("event", std::string()) == name) out.push_back(&j);
    return out;
  }
  // The first frame line that holds `key`.
  const nlohmann::json* First(const std::string& key) const {
    for (const auto& j : lines)
      if (!j.contains("event") && j.contains(key)) return &j;
    return nullptr;
  }
};

// A fresh folder under the test's binary folder.
inline fs::path Folder(const std::string& name) {
  fs::path dir = fs::path(RH_SCENARIOS_OUT) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// roadhaul --headless <args> (or in a window) with its telemetry and log in `dir` (a run name
// keeps several apart).
inline Outcome Play(const fs::path& dir, const std::string& args, const std::string& name = "run",
                    bool headless = true) {
  fs::path telemetry = dir / (name + ".jsonl"), log = dir / (name + ".log");
  std::string cmd = std::string("\"") + RH_ROADHAUL + "\"" + (headless ? " --headless " : " ") + args + " --telemetry \"" +
                    telemetry.string() + "\" > \"" + log.string() + "\" 2>&1";
  Outcome r;
  r.status = std::system(cmd.c_str());
  std::ifstream in(telemetry);
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded()) r.lines.push_back(std::move(j));
  }
  std::ifstream l(log);
  std::stringstream ss;
  ss << l.rdbuf();
  r.log = ss.str();
  return r;
}

}  // namespace scenario
