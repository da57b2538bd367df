// Car files: the shipped cars load, and a bad file keeps a drivable car.
#include <gtest/gtest.h>

#include "game/vehicle/car_settings.h"
#include "runtime/core/log.h"

namespace rh::game {
namespace {

// Loads the three shipped car files and runs faulty documents through the reader, checking both
// the resulting car_settings and the lines written to the log. Each test opens its LogCapture
// before the load, so whatever the reader reports is caught. Tests that call ReadCarSettings
// directly first fill the settings from DefaultCarSettings, because a rejected value leaves in
// place what was already there.
TEST(CarSettings, ShippedCarsLoadCleanAndAreComplete) {
  for (int i = 0; i < 3; ++i) {
    LogCapture log;
    car_settings c = LoadCarFile(std::string(RH_TEST_SOURCE_DIR) + "/data/cars/car" + std::to_string(i) + ".json");
    EXPECT_TRUE(log.Lines().empty()) << "car " << i << ": " << (log.Texts().empty() ? "" : log.Texts()[0]);
    EXPECT_EQ(c.name, "car" + std::to_string(i));
    ASSERT_EQ(c.wheels.size(), 4u);
    ASSERT_GE(c.engine.gearRatio.size(), 4u);
    EXPECT_EQ(c.engine.gearRatio[1], 0) << "neutral";
    int driven = 0, steered = 0;
    for (auto& w : c.wheels) {
      driven += w.privod;
      steered += w.povorot;
    }
    EXPECT_EQ(driven, 2);
    EXPECT_EQ(steered, 2);
  }
}

TEST(CarSettings, WrongKindsAreReportedAndKeepTheBuiltInValue) {
  LogCapture log;
  car_settings c = DefaultCarSettings();
  // One valid key sits among the bad ones: brk 90 is taken although mot beside it is refused and
  // stays 50. The two-entry gearRatio is dropped for the built-in seven, and the entry 7 in wheels
  // is skipped, leaving one wheel.
  auto doc = nlohmann::json::parse(R"({
    "engine": {"mot": "strong", "gearRatio": [3, 0], "brk": 90,
               "torqueCurve": [[5000, 0], [0, 0.5]]},
    "wheels": [{"name": "only", "radius": -1}, 7],
    "camera": {"camcar4": [1, 2]}
  })");
  ASSERT_TRUE(ReadCarSettings(doc, "test.json", c));
  EXPECT_EQ(c.engine.mot, 50);
  EXPECT_EQ(c.engine.brk, 90);
  EXPECT_EQ(c.engine.gearRatio.size(), 7u);
  EXPECT_EQ(c.engine.engineTorqueMultiplierOnRPM.front().rpm, 0) << "sorted";
  ASSERT_EQ(c.wheels.size(), 1u);
  EXPECT_EQ(c.wheels[0].radius, 0.4f);
  EXPECT_GE(log.Lines().size(), 5u);
  EXPECT_TRUE(log.Contains("test.json.engine: mot should be a number; keeping the built-in value"));
  // A root that is not an object fails the whole read, while bad fields inside an object still
  // return true.
  EXPECT_FALSE(ReadCarSettings(nlohmann::json::array(), "x", c));
}

TEST(CarSettings, AtMostSixteenWheelsAreTaken) {
  LogCapture log;
  car_settings c = DefaultCarSettings();
  nlohmann::json doc = {{"wheels", nlohmann::json::array()}};
  for (int i = 0; i < 20000; ++i) doc["wheels"].push_back({{"name", "w" + std::to_string(i)}});
  ASSERT_TRUE(ReadCarSettings(doc, "many.json", c));
  EXPECT_EQ(c.wheels.size(), kMaxWheels);
  EXPECT_TRUE(log.Contains("many.json.wheels: 20000 wheels; a car has at most 16, the first 16 are used"));
}

TEST(CarSettings, MissingOrBrokenFileGivesADefaultCar) {
  LogCapture log;
  car_settings c = LoadCarFile("/nonexistent/car9.json");
  EXPECT_EQ(c.wheels.size(), 4u);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
}

}  // namespace
}  // namespace rh::game
