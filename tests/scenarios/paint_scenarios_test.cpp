// The garage paint as a player uses it: "Color", a drag over the grey ramp of the palette,
// "Accept" (stored, kept after a restart and worn by the town car) or "Cancel" (restored, file
// untouched).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game_run.h"

namespace {

using scenario::Folder;
using scenario::Play;

std::string ReadAll(const scenario::fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// At 1280 x 720 the palette is (18, 360, 360, 360) in GUI pixels: y = 22 from the bottom is the
// grey ramp, x = 100 .. 229 its darker to lighter greys.
std::string PaintScript(const char* button) {
  return std::string(R"({"events": [{"t": 1, "tap": "Color"},
    {"t": 1.5, "touch": [100, 22], "for": 0.5, "to": [229, 22]},
    {"t": 2.5, "tap": ")") + button + R"("}]})";
}

double Channel(const nlohmann::json& frame, const char* key, int i) { return frame[key][i].get<double>(); }

TEST(Paint, AcceptStoresTheGreyAndTheTownCarWearsIt) {
  auto dir = Folder("paint_accept");
  auto data = dir / "data";
  scenario::WriteFile(dir / "accept.json", PaintScript("Accept"));
  auto g = Play(dir, "--scene 1 --seconds 3.5 --input \"" + (dir / "accept.json").string() + "\" --data-dir \"" + data.string() + "\"", "garage");
  ASSERT_EQ(g.status, 0) << g.log;
  EXPECT_EQ(g.log.find("no such element"), std::string::npos) << g.log;
  const auto* before = g.Frame(30);
  const auto* after = g.Frame(210);
  ASSERT_TRUE(before && after);
  double grey = Channel(*after, "paint.col1", 0);
  EXPECT_GT(grey, 0.3);
  EXPECT_LT(grey, 0.7);
  EXPECT_EQ(Channel(*after, "paint.col1", 1), grey);
  EXPECT_EQ(Channel(*after, "paint.col1", 2), grey);
  EXPECT_EQ((*after)["paint.body1"], (*after)["paint.col1"]) << "the car shows the pick";
  EXPECT_EQ((*after)["paint.ind"], 0);
  EXPECT_EQ((*after)["paint.col2"], (*before)["paint.col2"]) << "colour 2 untouched";

  // Car 1 (the garage's car on a fresh start) holds lines 7 to 9 of the paint file.
  std::istringstream file(ReadAll(data / "save.kvz"));
  std::vector<double> lines;
  for (std::string l; std::getline(file, l);) lines.push_back(std::stod(l));
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_FLOAT_EQ(static_cast<float>(lines[6]), static_cast<float>(grey));
  EXPECT_FLOAT_EQ(static_cast<float>(lines[0]), 0.0f) << "car 0 keeps its colour";

  auto t = Play(dir, "--scene 2 --car 1 --frames 5 --data-dir \"" + data.string() + "\"", "town");
  ASSERT_EQ(t.status, 0) << t.log;
  const auto* town = t.Frame(5);
  ASSERT_NE(town, nullptr);
  EXPECT_EQ((*town)["paint.col1"], (*after)["paint.col1"]);
  EXPECT_EQ((*town)["paint.body1"], (*after)["paint.col1"]);
}

TEST(Paint, CancelAfterADragRestoresTheColourAndLeavesTheFile) {
  auto dir = Folder("paint_cancel");
  auto data = dir / "data";
  scenario::WriteFile(dir / "cancel.json", PaintScript("Cancel"));
  auto g = Play(dir, "--scene 1 --seconds 3.5 --input \"" + (dir / "cancel.json").string() + "\" --data-dir \"" + data.string() + "\"");
  ASSERT_EQ(g.status, 0) << g.log;
  const auto* start = g.Frame(30);
  const auto* dragging = g.Frame(115);
  const auto* end = g.Frame(210);
  ASSERT_TRUE(start && dragging && end);
  EXPECT_NE((*dragging)["paint.col1"], (*start)["paint.col1"]) << "the car shows the pick while dragging";
  EXPECT_EQ((*dragging)["paint.ind"], 1);
  EXPECT_EQ((*end)["paint.col1"], (*start)["paint.col1"]);
  EXPECT_EQ((*end)["paint.body1"], (*start)["paint.col1"]);
  EXPECT_EQ(ReadAll(data / "save.kvz"),
            "0\n0.5213999\n0.7794118\n0.7647059\n0.7647059\n0.7647059\n"
            "0.59\n0.59\n0.59\n0.7647059\n0.7647059\n0.7647059\n"
            "0\n0.1911765\n0.03296147\n0\n0.1911765\n0.03296147\n");
}

}  // namespace

namespace {

// In the cab view the mirror on the side the driver looks at refreshes every third frame; in the
// chase view neither does.
TEST(Mirrors, EachRefreshesWhenTheDriverLooksItsWayAndNeitherInTheChaseView) {
  auto dir = scenario::Folder("mirrors");
  scenario::WriteFile(dir / "look.json", R"({"events": [
    {"t": 1, "hold": "Q", "for": 1},
    {"t": 3, "hold": "E", "for": 1},
    {"t": 5, "press": "C"}, {"t": 5.2, "press": "C"}, {"t": 5.4, "press": "C"},
    {"t": 6, "hold": "Q", "for": 1}]})");
  auto r = scenario::Play(dir, "--scene 2 --car 1 --seconds 7.5 --input \"" + (dir / "look.json").string() +
                                   "\" --data-dir \"" + (dir / "data").string() + "\"");
  ASSERT_EQ(r.status, 0) << r.log;
  auto count = [&](long frame, const char* key) {
    const auto* f = r.Frame(frame);
    return f && f->contains(key) ? (*f)[key].get<long>() : -1L;
  };
  // Looking left (frames 60..120): only the left mirror; about one frame in three.
  long l0 = count(70, "mirror.camL"), l1 = count(115, "mirror.camL");
  EXPECT_NEAR(static_cast<double>(l1 - l0), 45 / 3.0, 1.5);
  EXPECT_EQ(count(115, "mirror.camR"), -1);
  // Looking right: only the right mirror.
  long r0 = count(190, "mirror.camR"), r1 = count(235, "mirror.camR");
  EXPECT_NEAR(static_cast<double>(r1 - r0), 15, 1.5);
  EXPECT_EQ(count(235, "mirror.camL"), -1);
  // Chase view (after three presses of C): looking left shows no mirror camera.
  EXPECT_EQ(count(400, "mirror.camL"), -1);
  EXPECT_EQ(count(400, "mirror.camR"), -1);
  // Shadows and detail are back after every mirror render.
  for (long f : {115L, 235L}) {
    EXPECT_EQ((*r.Frame(f))["render.lodBias"], 1.0);
  }
}

}  // namespace
