// The menus as a player meets them: the plain start, the garage menu, the options in both
// languages, the pause menu and the emergency call, each a headless run with scripted input,
// read back from the telemetry, the log and the files it leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game_run.h"

namespace {

using scenario::Folder;
using scenario::Outcome;
using scenario::Play;
using nlohmann::json;

// Binary mode keeps the line ends as written, so the tests can compare whole files byte for byte.
// A file that is absent reads as an empty string and fails the comparison.
std::string Read(const scenario::fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The last frame line.
const json& Last(const Outcome& r) {
  // Static, because a reference to it is returned. With no frame line the caller gets an empty
  // object, and value() then yields the caller's default, chosen in most checks so that the
  // expectation fails.
  static const json none = json::object();
  for (auto it = r.lines.rbegin(); it != r.lines.rend(); ++it)
    if (!it->contains("event") && !it->contains("kind")) return *it;
  return none;
}

// The first frame line at or after `t` seconds of real time.
const json& At(const Outcome& r, double t) {
  // As in Last(), an empty object stands in when the run ended before `t`, so a check on a moment
  // past the end sees only defaults.
  static const json none = json::object();
  for (const json& j : r.lines)
    if (!j.contains("event") && !j.contains("kind") && j.value("real", 0.0) >= t) return j;
  return none;
}

size_t Count(const std::string& log, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

// A run with a script of events (the JSON array's text) in its own folder.
Outcome PlayScript(const scenario::fs::path& dir, const std::string& events, double seconds,
            const std::string& extra = "", const std::string& name = "run") {
  // The script, the telemetry and the log all take `name`, so a second run in the same folder
  // overwrites none of them, while both share the options and the progress through --data-dir.
  scenario::WriteFile(dir / (name + ".json"), "{\"events\": [" + events + "]}");
  return Play(dir, "--seconds " + std::to_string(seconds) + " --input \"" + (dir / (name + ".json")).string() +
                       "\" --data-dir \"" + dir.string() + "\" " + extra,
              name);
}

// Scene indices in the order they loaded: 0 is the start picture, 1 the garage, 2 the town. A run
// started with --scene 2 has no 0 or 1 in front.
std::vector<int> Scenes(const Outcome& r) {
  std::vector<int> s;
  for (const json* e : r.Events("scene_loaded")) s.push_back(e->at("index").get<int>());
  return s;
}

// Bottom-left pixel positions of the flags at 1280 x 720 (unit 180).
const char* kRussianFlag = "[1190, 162]";
// Both flags lie 90 pixels from the right edge, at heights of 0.3 and 0.9 units (54 and 162). The
// runs that touch them pass no --size, so these numbers hold only while the default window is 1280
// x 720.
const char* kEnglishFlag = "[1190, 54]";

TEST(MenuScenarios, APlainStartShowsThePictureThenTheGarageWithTheDefaultFile) {
  auto dir = Folder("menu_plain_start");
  Outcome r = PlayScript(dir, "", 1, "--gui-dump");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(Scenes(r), (std::vector<int>{0, 1}));
  EXPECT_EQ(Read(dir / "option.kvz"), "2\n2\n0\n1\n1\n0\n0\n1\n");
  // The start picture first, then the garage menu.
  const json* first = nullptr;
  for (const json& j : r.lines)
    if (j.value("kind", "") == "gui" && !first) first = &j;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->at("elements")[0].value("image", ""), "textures/load_eng.png");
  EXPECT_EQ(Last(r).value("ui.scene", -1), 1);
  EXPECT_EQ(Last(r).value("ui.fpsTarget", -1), 60);
  EXPECT_EQ(Last(r).value("ui.quality", -1), 2);
}

TEST(MenuScenarios, TheRussianFlagIsKeptOverARestart) {
  auto dir = Folder("menu_flag");
  Outcome r = PlayScript(dir, std::string(R"({"t": 0.3, "tap": "Menu"}, {"t": 0.6, "touch": )") + kRussianFlag + R"(, "for": 0.1})", 1.2);
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(Last(r).value("ui.lang", -1), 1);
  EXPECT_EQ(Read(dir / "option.kvz"), "2\n2\n1\n1\n1\n0\n0\n1\n") << "written at once, without Accept";
  // This run has no input, so the options file is the only thing that can carry the language over.
  // The Russian start picture shows that the file is read before the first scene is drawn.
  Outcome again = PlayScript(dir, "", 0.5, "--gui-dump", "again");
  EXPECT_EQ(Last(again).value("ui.lang", -1), 1);
  bool russianPicture = false, russianMenu = false;
  for (const json& j : again.lines) {
    if (j.value("kind", "") != "gui") continue;
    for (const json& e : j["elements"]) {
      russianPicture = russianPicture || e.value("image", "") == "textures/load_rus.png";
      russianMenu = russianMenu || e.value("text", "") == "Меню";
    }
  }
  EXPECT_TRUE(russianPicture);
  EXPECT_TRUE(russianMenu);
  // The English flag while English is shown changes nothing.
  Outcome back = PlayScript(dir, std::string(R"({"t": 0.3, "tap": "Меню"}, {"t": 0.6, "touch": )") + kEnglishFlag + R"(, "for": 0.1})", 1, "", "back");
  // This third run starts in Russian, which is why its script taps the Russian label, and the
  // touch on the English flag brings the language back to 0.
  EXPECT_EQ(Last(back).value("ui.lang", -1), 0);
}

TEST(MenuScenarios, CancelRestoresEverySettingAndAcceptKeepsThem) {
  struct Case {
    const char* name;
    const char* finish;  // "Cancel" or "Accept"
    const char* file;    // option.kvz after
    int fpsTarget;       // asked at the end
    int quality;
  } cases[] = {{"cancel", "Cancel", "2\n2\n0\n1\n1\n0\n0\n1\n", 60, 2},
               {"accept", "Accept", "3\n2\n0\n1\n1\n1\n0\n2\n", 90, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = Folder(std::string("menu_settings_") + c.name);
    // The buttons carry their current value in the label, so each tap names the state before the
    // change. Other defaults would need other labels here.
    std::string events = R"({"t": 0.3, "tap": "Menu"}, {"t": 0.5, "tap": "Settings"},
      {"t": 0.7, "tap": "Quality level: Simple"}, {"t": 0.9, "tap": "Show FPS: No"},
      {"t": 1.1, "tap": "FPS limit: Medium"}, {"t": 1.6, "tap": ")" + std::string(c.finish) + R"("})";
    Outcome r = PlayScript(dir, events, 2.0);
    ASSERT_EQ(r.status, 0) << r.log;
    // 1.4 s lies between the last change at 1.1 s and the finishing tap at 1.6 s, so this frame
    // shows what takes effect before either button is pressed.
    const json& before = At(r, 1.4);
    EXPECT_EQ(before.value("ui.fpsTarget", -1), 90) << "the cap follows at once";
    EXPECT_EQ(before.value("ui.quality", -1), 2) << "the quality waits for Accept";
    EXPECT_EQ(Last(r).value("ui.fpsTarget", -1), c.fpsTarget);
    EXPECT_EQ(Last(r).value("ui.quality", -1), c.quality);
    EXPECT_EQ(Last(r).value("ui.ind", -1), 1);
    EXPECT_EQ(Read(dir / "option.kvz"), c.file);
  }
}

TEST(MenuScenarios, ResetWritesANewProgressAndExitEndsTheGame) {
  auto dir = Folder("menu_reset_exit");
  scenario::WriteFile(dir / "saveplayer.kvz",
                      "saveplayer ver 2.0\n1\n2\n3\n0\n90\n0\n777\nFalse\n0\n0\n0\n0\n0\n0\n0\n0\n0\n3\n2\n5\n50\n6\n60\n7\n70\n");
  Outcome r = PlayScript(dir, R"({"t": 0.3, "tap": "Menu"}, {"t": 0.5, "tap": "Reset progress"}, {"t": 0.7, "tap": "Yes"},
      {"t": 0.8, "tap": "Privacy policy"}, {"t": 0.9, "tap": "About the developer"}, {"t": 1.0, "tap": "VK"},
      {"t": 1.1, "tap": "Cancel"}, {"t": 1.2, "tap": "Exit"}, {"t": 1.3, "tap": "Yes"})", 5);
  EXPECT_EQ(r.status, 0) << r.log;
  // The run was given 5 s and Exit is confirmed at 1.3 s, so a last frame before 1.5 s means the
  // game quit by itself. The default of 99 fails a run that reported no frames.
  EXPECT_LT(Last(r).value("real", 99.0), 1.5) << "Exit ended the run";
  EXPECT_EQ(Count(r.log, "Open URL: https://example.com/roadhaul/privacy"), 1u) << r.log;
  EXPECT_EQ(Count(r.log, "Open URL: https://example.com/roadhaul/vk"), 1u) << r.log;
  std::string save = Read(dir / "saveplayer.kvz");
  // The save put in place above holds 777 as its money and no 30000 anywhere, so finding it shows
  // the file was written anew.
  EXPECT_NE(save.find("\n30000\n"), std::string::npos) << save;
  EXPECT_EQ(Last(r).value("ui.currentCarID", -1), 1);
}

TEST(MenuScenarios, ArrowsLightsAndTheWrongCarWindow) {
  auto dir = Folder("menu_garage");
  // The progress belongs to car 1; an order is under way.
  scenario::WriteFile(dir / "saveplayer.kvz",
                      "saveplayer ver 2.0\n100\n0.2\n200\n0\n90\n0\n5000\nTrue\n1\n2\n3\n1\n900\n2\n5\n300\n1200\n3\n1\n70\n100\n40\n100\n100\n100\n");
  // Three cars numbered 0 to 2, starting from car 1: ">" gives 2, ">" wraps to 0, "<" wraps back
  // to 2. Car 2 does not own the progress, so "Let's go!" asks first; CancelButton returns to the
  // garage and AcceptButton, on the second try, departs with car 2.
  Outcome r = PlayScript(dir, R"({"t": 0.3, "tap": ">"}, {"t": 0.5, "tap": ">"}, {"t": 0.7, "press": "L"}, {"t": 0.75, "press": "Q"},
      {"t": 0.9, "tap": "<"}, {"t": 1.1, "tap": "Let's go!"}, {"t": 1.5, "tap": "CancelButton"},
      {"t": 1.8, "tap": "Let's go!"}, {"t": 2.2, "tap": "AcceptButton"})", 3);
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(At(r, 0.4).value("ui.numbcar", -1), 2);
  EXPECT_EQ(At(r, 0.6).value("ui.numbcar", -1), 0) << "past the last car comes the first";
  EXPECT_EQ(At(r, 0.85).value("ui.lamps", json()), json({true, true, false}));
  EXPECT_EQ(At(r, 1.0).value("ui.numbcar", -1), 2) << "before the first comes the last";
  // 999 is the page number while a window covers the garage menu; the network window below reports
  // the same. Page 0 is the garage menu itself.
  EXPECT_EQ(At(r, 1.3).value("ui.ind", -1), 999);
  EXPECT_EQ(At(r, 1.6).value("ui.ind", -1), 0) << "Cancel brings the menu back";
  EXPECT_EQ(At(r, 1.6).value("ui.numbcar", -1), 2);
  EXPECT_EQ(At(r, 1.6).value("ui.scene", -1), 1);
  EXPECT_EQ(Scenes(r).back(), 2);
  EXPECT_EQ(Last(r).value("ui.currentCarID", -1), 2);
  // The order is cancelled and the car starts at the starting point.
  std::string save = Read(dir / "saveplayer.kvz");
  // The save above has True for the order under way and no False line, so this match can only come
  // from a rewritten file.
  EXPECT_NE(save.find("\nFalse\n"), std::string::npos) << save;
  EXPECT_NE(save.find("-404.5\n0.2\n-1396.9\n"), std::string::npos) << save;
}

TEST(MenuScenarios, TheNetworkWindowOpensOverTheGarageAndBackClosesIt) {
  auto dir = Folder("menu_network_window");
  // The raw string needs the js delimiter because the label contains )" and would end a plain one
  // there. The \r\n stays as typed and is decoded by the JSON parser.
  Outcome r = PlayScript(dir, R"js({"t": 0.3, "tap": "Multiplayer\r\n(BETA)"}, {"t": 0.6, "tap": "BackButton"})js", 1, "--gui-dump");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(At(r, 0.5).value("ui.ind", -1), 999);
  EXPECT_EQ(Last(r).value("ui.ind", -1), 0);
  bool back = false;
  for (const json& j : r.lines)
    if (j.value("kind", "") == "gui")
      for (const json& e : j["elements"]) back = back || e.value("object", "") == "BackButton";
  EXPECT_TRUE(back) << "the network play screen was on the screen";
}

TEST(MenuScenarios, PauseSavesStopsTimeAndSoundAndTogglesTheMap) {
  auto dir = Folder("menu_pause");
  // Escape works both ways: it pauses at 1 s, resumes at 2 s and pauses again at 2.5 s, then
  // Continue resumes at 3 s. That makes two pauses, hence two saves, and four map toggles, one for
  // each change.
  Outcome r = PlayScript(dir, R"({"t": 1, "press": "Escape"}, {"t": 2, "press": "Escape"}, {"t": 2.5, "press": "Escape"}, {"t": 3, "tap": "Continue"})",
                  3.5, "--scene 2");
  ASSERT_EQ(r.status, 0) << r.log;
  const json& paused = At(r, 1.5);
  EXPECT_EQ(paused.value("ui.onoff", -1), 1);
  EXPECT_EQ(paused.value("ui.timeScale", -1.0), 0.0);
  EXPECT_TRUE(paused.value("ui.audioPaused", false));
  EXPECT_EQ(paused.value("ui.mapToggles", -1), 1);
  // The two defaults differ on purpose: were the key absent from both frames, -1 against -2 would
  // still fail.
  EXPECT_EQ(paused.value("physics.steps", -1), At(r, 1.9).value("physics.steps", -2)) << "no physics step while paused";
  EXPECT_EQ(r.Events("progress_saved").size(), 2u) << "one save for each pause";
  const json& resumed = At(r, 2.2);
  EXPECT_EQ(resumed.value("ui.onoff", -1), 0);
  EXPECT_EQ(resumed.value("ui.timeScale", -1.0), 1.0);
  EXPECT_FALSE(resumed.value("ui.audioPaused", true));
  EXPECT_EQ(resumed.value("ui.mapToggles", -1), 2);
  EXPECT_EQ(Last(r).value("ui.onoff", -1), 0) << "Continue resumes";
  EXPECT_EQ(Last(r).value("ui.mapToggles", -1), 4);
}

TEST(MenuScenarios, TheEmergencyCallCarriesTheCarToARepairStation) {
  auto dir = Folder("menu_911");
  Outcome r = PlayScript(dir, R"({"t": 1, "press": "Escape"}, {"t": 1.3, "tap": "Call 911"}, {"t": 1.6, "tap": "Yes"})", 2.5, "--scene 2");
  ASSERT_EQ(r.status, 0) << r.log;
  const json& before = At(r, 0.9);
  const json& after = Last(r);
  EXPECT_EQ(before.value("money", 0.0) - after.value("money", 0.0), 5000.0);
  EXPECT_EQ(after.value("ui.onoff", -1), 0);
  EXPECT_EQ(after.value("ui.timeScale", -1.0), 1.0);
  auto p0 = before["car.pos"], p1 = after["car.pos"];
  // Distance over the ground only, from x and z; the height is left out so that a drop or a bounce
  // does not count as being moved.
  double moved = std::hypot(p1[0].get<double>() - p0[0].get<double>(), p1[2].get<double>() - p0[2].get<double>());
  EXPECT_GT(moved, 20.0) << "the car is at a repair station";
}

TEST(MenuScenarios, GarageFromThePauseKeepsThePausesSaveAndStopsTheServer) {
  auto dir = Folder("menu_garage_return");
  Outcome r = PlayScript(dir, R"({"t": 0.5, "hold": "W", "for": 2}, {"t": 2.5, "press": "Escape"}, {"t": 2.8, "tap": "Garage"}, {"t": 3.1, "tap": "Yes"})",
                  4, "--scene 2");
  ASSERT_EQ(r.status, 0) << r.log;
  // Once when the town's network manager wakes, once on the way back to the garage.
  EXPECT_EQ(Count(r.log, "Server stop!"), 2u);
  EXPECT_EQ(Scenes(r), (std::vector<int>{2, 1}));
  EXPECT_EQ(r.Events("progress_saved").size(), 1u) << "only the pause saved";
  // The garage is reached out of a paused town, so the pause has to be undone on the way: time
  // runs again and the pause flag is down.
  EXPECT_EQ(Last(r).value("ui.onoff", -1), 0);
  EXPECT_EQ(Last(r).value("ui.timeScale", -1.0), 1.0);
}

TEST(MenuScenarios, DeparturesBehindAnAdvertisement) {
  struct Case {
    const char* name;
    const char* events;
    const char* args;
    int scene;        // where the run ends
    // In both cases this is the moment of the last tap, plus 1 s of advertisement, plus 1.9 s of
    // other waiting: 0.5 + 1 + 1.9 = 3.4 and 1.0 + 1 + 1.9 = 3.9. The check allows half a second
    // more, so a change to the ad length or the taps must be carried over here.
    double arriveAt;  // the next scene loads after this much real time, at least
  } cases[] = {
      {"garage to town", R"({"t": 0.5, "tap": "Let's go!"})", "--fake-ads --fake-ad-seconds 1", 2, 3.4},
      {"town to garage", R"({"t": 0.5, "press": "Escape"}, {"t": 0.8, "tap": "Garage"}, {"t": 1.0, "tap": "Yes"})",
       "--scene 2 --fake-ads --fake-ad-seconds 1", 1, 3.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = Folder(std::string("menu_ads_") + (c.scene == 2 ? "town" : "garage"));
    Outcome r = PlayScript(dir, c.events, 6, c.args, "run");
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(Count(r.log, "Ads: show video"), 1u) << r.log;
    EXPECT_EQ(Scenes(r).back(), c.scene);
    const json* loaded = r.Events("scene_loaded").back();
    EXPECT_GE(loaded->value("real", 0.0), c.arriveAt);
    EXPECT_LT(loaded->value("real", 0.0), c.arriveAt + 0.5);
  }
}

TEST(MenuScenarios, EscapeDuringTheGarageCountdownDoesNotReachTheNextTown) {
  auto dir = Folder("menu_countdown_escape");
  // The second Escape at 1.5 s falls after the departure is confirmed at 1.0 s and before the
  // garage loads. "Let's go!" has to wait until 4 s, when the garage is up, and the 9 s leave room
  // for the second advertisement.
  Outcome r = PlayScript(dir, R"({"t": 0.5, "press": "Escape"}, {"t": 0.8, "tap": "Garage"}, {"t": 1.0, "tap": "Yes"},
      {"t": 1.5, "press": "Escape"}, {"t": 4, "tap": "Let's go!"})", 9, "--scene 2 --fake-ads --fake-ad-seconds 0.5");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(Scenes(r), (std::vector<int>{2, 1, 2}));
  const json& town = Last(r);
  EXPECT_EQ(town.value("ui.scene", -1), 2);
  // An Escape carried over from the countdown would open the pause menu on arrival, which would
  // show as onoff 1, a time scale of 0 and paused sound.
  EXPECT_EQ(town.value("ui.onoff", -1), 0);
  EXPECT_EQ(town.value("ui.timeScale", -1.0), 1.0);
  EXPECT_FALSE(town.value("ui.audioPaused", true));
}

}  // namespace
