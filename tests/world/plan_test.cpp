/*
 * Checks that a faulty world plan is refused with a logged reason, at two stages. The first test
 * loads a good plan, damages a copy in memory and expects Generate to return nothing. The second
 * breaks one plan file at a time in a temporary directory and expects LoadPlan to return nothing.
 * Both work from a table of cases and search the captured log for part of the expected message.
 */
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "world/generator.h"
#include "world/plan.h"

namespace rh::world {
namespace {

// Only lines at error level count, and a part of the text is enough, so wording around the reason
// can change without breaking the cases.
bool LoggedError(const LogCapture& log, const std::string& part) {
  for (const LogLine& l : log.Lines())
    if (l.level == LogLevel::Error && l.text.find(part) != std::string::npos) return true;
  return false;
}

TEST(WorldPlan, FaultsInThePlanStopTheBuildWithAReason) {
  auto good = LoadPlan(RH_TEST_PLAN_DIR);
  ASSERT_TRUE(good.has_value());
  // Each fault edits the plan in place. Those aimed at places change the first one that fits, by
  // block or by road, and then stop, so the rest of the plan stays good.
  struct Case {
    const char* what;
    std::function<void(Plan&)> fault;
    const char* reason;
  } cases[] = {
      {"road to an unknown junction", [](Plan& p) { p.roads[0].to = "X9_9"; }, "joins unknown junctions"},
      {"traffic light off the grid", [](Plan& p) { p.grids[0].trafficLights.push_back({9, 9}); }, "lies outside the grid"},
      {"traffic light at a corner", [](Plan& p) { p.grids[0].trafficLights.push_back({0, 0}); }, "has a traffic light but no crossing"},
      {"place off the grid", [](Plan& p) {
         for (PlacePlan& pl : p.places)
           if (pl.block) { pl.block = std::make_pair(7, 0); break; }
       }, "lies on a block outside"},
      {"place on a park", [](Plan& p) {
         for (PlacePlan& pl : p.places)
           if (pl.block && pl.town == p.parks[0].town) { pl.block = p.parks[0].block; break; }
       }, "shares its block"},
      {"lay-by at the road's end", [](Plan& p) {
         for (PlacePlan& pl : p.places)
           if (!pl.road.empty()) { pl.at = 0.001f; break; }
       }, "too near the end of its road"},
      {"lay-by beside a missing road", [](Plan& p) {
         for (PlacePlan& pl : p.places)
           if (!pl.road.empty()) { pl.road = "Nowhere"; break; }
       }, "beside an unknown road"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy per case keeps one fault from carrying over into the next.
    Plan plan = *good;
    c.fault(plan);
    // A new capture per case, opened before the build, so a message from an earlier case cannot
    // satisfy this one.
    LogCapture log;
    EXPECT_FALSE(Generate(plan).has_value());
    EXPECT_TRUE(LoggedError(log, c.reason));
  }
}

TEST(WorldPlan, BrokenPlanFilesAreNamedAndRefused) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "rh_world_plan_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Works on copies, which leaves the real plan files untouched.
  for (const char* f : {"roads.json", "terrain.json", "places.json"}) fs::copy_file(fs::path(RH_TEST_PLAN_DIR) / f, dir / f);
  struct Case {
    const char* file;
    const char* text;
    const char* reason;
  } cases[] = {
      {"roads.json", "{ not json", "roads.json: not a JSON object"},
      {"terrain.json", R"({"cell": 0.5})", "terrain.json: cell: must lie between 2 and 50 metres"},
      {"places.json", R"({"places": [{"kind": "castle", "name": "A", "position": [0, 0, 0]}]})", "unknown place kind \"castle\""},
      {"places.json", R"({"places": [{"kind": "fuel", "name": "B", "block": [0, 0], "facing": "up"}]})", "facing: must be north, south, east or west"},
      {"roads.json", R"({"grids": [{"prefix": "A", "x": [0, 10], "z": [0, 100]}]})", "streets must rise by at least 40 metres"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The good text is kept and written back after the checks, so just one file is broken at any
    // time.
    std::string original = *files::ReadAll((dir / c.file).string());
    ASSERT_TRUE(files::WriteAtomic((dir / c.file).string(), c.text));
    LogCapture log;
    EXPECT_FALSE(LoadPlan(dir.string()).has_value());
    EXPECT_TRUE(LoggedError(log, c.reason));
    ASSERT_TRUE(files::WriteAtomic((dir / c.file).string(), original));
  }
  // With all files restored the plan must load again, which shows that the refusals came from the
  // broken text and not from the copied directory.
  EXPECT_TRUE(LoadPlan(dir.string()).has_value());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rh::world
