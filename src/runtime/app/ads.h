#pragma once
// Advertising: the game asks at fixed moments for banners and full-screen advertisements and
// for the player's consent. No advertising network is built in: the default provider never has
// anything ready and ignores every request; `--fake-ads` installs a provider that logs each
// request and reports "ready" so that the paths that wait for an advertisement can be tested.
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
  void Request(AdKind kind) override;
  bool IsReady(AdKind) const override { return true; }
  bool Show(AdKind kind) override;
  void Hide(AdKind kind) override;
  void AskConsent() override;
};

namespace Ads {
AdProvider& Provider();
// Replaces the provider (nullptr: back to the null provider).
void SetProvider(std::unique_ptr<AdProvider> provider);
}  // namespace Ads

}  // namespace rh
