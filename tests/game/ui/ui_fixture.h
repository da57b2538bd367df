#pragma once
// A fresh game state, menus and temporary data folder for every test, with the input and the
// GUI systems installed so that whole frames (GUI passes included) run headless.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "game/state/state_module.h"
#include "game/ui/languages.h"
#include "game/ui/ui_module.h"
#include "runtime/app/ads.h"
#include "runtime/core/engine.h"
#include "runtime/core/files.h"
#include "runtime/core/paths.h"
#include "runtime/core/time.h"
#include "runtime/gui/gui_dump.h"
#include "runtime/gui/gui_module.h"
#include "runtime/input/input.h"
#include "runtime/input/input_module.h"
#include "runtime/render/screen.h"

namespace rh::game::testing {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rh_ui_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    previousData_ = Paths::Data();
    Paths::SetData(dir_);
    ResetStateForTests();
    ResetUiForTests();
    InstallInput(true);
    InputFeed::Reset();
    InstallGui(true);
    Screen::SetSize(1280, 720);
    languages::Fill(0);
  }
  void TearDown() override {
    InputFeed::Reset();
    Ads::SetProvider(nullptr);
    ResetUiForTests();
    ResetStateForTests();
    Time::SetScale(1);
    Paths::SetData(previousData_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) Engine::RunFrame(dt);
  }
  // A tap (down in one frame, up in the next) at a GUI point (top-left origin).
  void Tap(Vec2 gui) {
    Vec2 p(gui.x, static_cast<float>(Screen::height()) - gui.y);
    InputFeed::TouchBegin(0, p);
    Frames(1);
    InputFeed::TouchEnd(0, p);
    Frames(1);
  }
  // Taps the immediate-mode button of the last pass with this text.
  bool TapButton(const std::string& text) {
    const GuiElement* e = GuiDump::Find(text, "button");
    if (!e) return false;
    Tap(Vec2(e->rect.x + e->rect.width / 2, e->rect.y + e->rect.height / 2));
    return true;
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Read(const std::string& name) const { return files::ReadAll(Path(name)).value_or("<missing>"); }
  void Write(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(files::WriteAtomic(Path(name), bytes));
  }

  std::string dir_, previousData_;
};

// An advertising network as a test scripts it: the interval, the video, the log of requests.
class ScriptedAds : public AdProvider {
 public:
  bool runOut = false, loaded = false, showing = false;
  bool videosStayOn = true;  // a shown video is on the screen until the test takes it away
  std::vector<std::string> calls;
  void Request(AdKind) override {}
  bool IsReady(AdKind) const override { return loaded; }
  bool Show(AdKind k) override {
    calls.push_back("show " + AdKindName(k));
    return true;
  }
  void Hide(AdKind k) override { calls.push_back("hide " + AdKindName(k)); }
  void AskConsent() override {}
  bool IntervalRunOut() const override { return runOut; }
  bool VideoLoaded() const override { return loaded; }
  bool VideoShowing() const override { return showing; }
  void ShowVideo() override {
    calls.push_back("video");
    showing = videosStayOn;
  }
  void RestartInterval() override { calls.push_back("restart"); }
};

// Installs a ScriptedAds and returns it (owned by the advertising slot).
inline ScriptedAds* UseScriptedAds() {
  auto ads = std::make_unique<ScriptedAds>();
  ScriptedAds* raw = ads.get();
  Ads::SetProvider(std::move(ads));
  return raw;
}

}  // namespace rh::game::testing
