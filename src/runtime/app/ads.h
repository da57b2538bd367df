#pragma once
// Advertising: the game asks at fixed moments for banners and full-screen advertisements and
// for the player's consent. No advertising network is built in: the default provider never has
// anything ready and ignores every request; `--fake-ads` installs a provider that logs each
// request and reports "ready" so that the paths that wait for an advertisement can be tested.
//
// Full-screen videos follow an interval: once one was shown, the game restarts the interval and
// asks again only after it has run out. The null provider's interval never runs out and it has
// no video; the fake one's has always run out, a video is always loaded, and a shown video lasts
// `--fake-ad-seconds` of unscaled time (1 by default) during which VideoShowing() is true.
#include <memory>
#include <string>

namespace rh {

enum class AdKind { Banner, Interstitial, RewardedVideo };
std::string AdKindName(AdKind kind);

class AdProvider {
 public:
  virtual ~AdProvider() = default;
  virtual void Request(AdKind kind) = 0;
  virtual bool IsReady(AdKind kind) const = 0;
  // Shows it if ready; false when nothing was shown.
  virtual bool Show(AdKind kind) = 0;
  virtual void Hide(AdKind kind) = 0;
  virtual void AskConsent() = 0;

  // --- full-screen video ---
  // The interval since the last full-screen advertisement has run out.
  virtual bool IntervalRunOut() const { return false; }
  virtual bool VideoLoaded() const { return false; }
  // A video is on the screen now.
  virtual bool VideoShowing() const { return false; }
  virtual void ShowVideo() {}
  virtual void RestartInterval() {}
};

class NullAdProvider : public AdProvider {
 public:
  void Request(AdKind) override {}
  bool IsReady(AdKind) const override { return false; }
  bool Show(AdKind) override { return false; }
  void Hide(AdKind) override {}
  void AskConsent() override {}
};

class FakeAdProvider : public AdProvider {
 public:
  // How long a shown video stays on the screen, seconds of unscaled time.
  explicit FakeAdProvider(double videoSeconds = 1.0) : videoSeconds_(videoSeconds) {}
  void Request(AdKind kind) override;
  bool IsReady(AdKind) const override { return true; }
  bool Show(AdKind kind) override;
  void Hide(AdKind kind) override;
  void AskConsent() override;

  bool IntervalRunOut() const override { return true; }
  bool VideoLoaded() const override { return true; }
  bool VideoShowing() const override;
  void ShowVideo() override;
  void RestartInterval() override {}

 private:
  double videoSeconds_;
  double shownAt_ = -1;  // Time::RealSinceStart when the last video started; -1 none
};

namespace Ads {
AdProvider& Provider();
// Replaces the provider (nullptr: back to the null provider).
void SetProvider(std::unique_ptr<AdProvider> provider);
}  // namespace Ads

}  // namespace rh
