// In the generated scenes, with the whole game running, the engine's per-type lists that the
// frame uses (cameras, canvases, lens flares, audio) hold what a whole-scene search finds, frame
// after frame, through the garage, the load of the town and driving in it.
#include <filesystem>

#include <gtest/gtest.h>

#include "game/game_module.h"
#include "game/vehicle/control.h"
#include "runtime/app/app.h"
#include "runtime/audio/audio_listener.h"
#include "runtime/audio/audio_source.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/gui/canvas.h"
#include "runtime/render/camera.h"
#include "runtime/render/lens_flare.h"

using namespace rh;

namespace {
template <class T>
int Check(const char* what) {
  // Scene searches leave out the engine's hidden helpers (a reflection probe's camera).
  std::vector<T*> live;
  for (T* c : ComponentLists::Live<T>())
    if (!c->gameObject()->hideAndDontSave()) live.push_back(c);
  EXPECT_EQ(live, GameObject::FindObjectsOfType<T>()) << what << " at frame " << Time::FrameCount();
  return static_cast<int>(live.size());
}
}  // namespace

TEST(LiveLists, MatchASceneSearchEveryFrameOfTheGarageAndTheTown) {
  Log::SetQuiet(true);
  Paths::SetContent(RH_TEST_CONTENT_DIR);
  InstallRuntime(true);
  AppOptions options;
  options.headless = true;
  ASSERT_TRUE(game::InstallGame(options));
  std::string data = ::testing::TempDir() + "/world_live_lists";
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  Paths::SetData(data);
  int most[4] = {0, 0, 0, 0};
  for (int scene : {1, 2}) {
    SceneManager::LoadScene(scene);
    for (int f = 0; f < 240; ++f) {
      game::control::V = 1;
      game::control::H = (f / 60) % 2 ? 0.4f : -0.4f;
      Engine::RunFrame(1.0f / 60);
      int n[4] = {Check<Camera>("cameras"), Check<Canvas>("canvases"),
                  Check<LensFlare>("lens flares"), Check<AudioSource>("audio sources")};
      Check<AudioListener>("listeners");
      for (int i = 0; i < 4; ++i) most[i] = std::max(most[i], n[i]);
      if (::testing::Test::HasFailure()) return;
    }
  }
  // The town has each kind, so the comparison above was not over empty lists.
  EXPECT_GT(most[0], 0);
  EXPECT_GT(most[1], 0);
  EXPECT_GT(most[3], 0);
}
