/*
 * Covers a scene change with the loading picture and requests the scene from the GUI pass. loadskr
 * acts on a difference between the static level and the active scene, while start heads straight
 * for the garage.
 */
#include "game/ui/loadskr.h"

#include "game/state/options.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/gui/gui.h"
#include "runtime/render/screen.h"

namespace rh::game {

namespace {
// Draws over every screen (a lower GUI depth draws on top).
constexpr int kLoadingDepth = -1000;
}  // namespace

void DrawLoadingPicture(const std::shared_ptr<Texture>& eng, const std::shared_ptr<Texture>& rus) {
  const std::shared_ptr<Texture>* picture = nullptr;
  if (language_state::lang == 0) picture = &eng;
  else if (language_state::lang == 1) picture = &rus;
  if (!picture || !*picture) return;
  // The depth is shared by the GUI code, so it is restored for whatever draws next.
  const int previous = GUI::depth;
  GUI::depth = kLoadingDepth;
  GUI::DrawTexture(Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())),
                   *picture);
  GUI::depth = previous;
}

// level is static, so a value left from before would request another load at once.
void loadskr::Start() { level = SceneManager::ActiveSceneIndex(); }

void loadskr::OnGUI() {
  if (SceneManager::ActiveSceneIndex() == level) {
    loading = false;
    return;
  }
  Time::SetScale(1);
  DrawLoadingPicture(loadENG, loadRUS);
  // This runs again in each pass during a load; only a missing or different pending request is
  // replaced.
  if (!SceneManager::LoadPending() || SceneManager::PendingIndex() != level) SceneManager::LoadScene(level);
  loading = true;
}

void start::OnGUI() {
  DrawLoadingPicture(loadENG, loadRUS);
  if (!SceneManager::LoadPending()) SceneManager::LoadScene(loadskr::kGarageScene);
}

}  // namespace rh::game
