/*
 * Logs what the game asks of the fake advertising provider, times its pretend video against
 * unscaled time, and holds the one provider that the game reaches through Ads::Provider().
 */
#include "runtime/app/ads.h"

#include "runtime/core/log.h"
#include "runtime/core/time.h"

namespace rh {

std::string AdKindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::RewardedVideo: return "rewarded video";
  }
  return "unknown";
}

void FakeAdProvider::Request(AdKind kind) { Log::Info("Ads: request " + AdKindName(kind)); }
bool FakeAdProvider::Show(AdKind kind) {
  Log::Info("Ads: show " + AdKindName(kind));
  return true;
}
void FakeAdProvider::Hide(AdKind kind) { Log::Info("Ads: hide " + AdKindName(kind)); }
void FakeAdProvider::AskConsent() { Log::Info("Ads: ask consent"); }

bool FakeAdProvider::VideoShowing() const {
  // Without the shownAt_ >= 0 test, a five-second video would seem to run at 0.5 s, since 0.5 -
  // (-1) is below 5.
  return shownAt_ >= 0 && Time::RealSinceStart() - shownAt_ < videoSeconds_;
}
void FakeAdProvider::ShowVideo() {
  Log::Info("Ads: show video");
  shownAt_ = Time::RealSinceStart();
}

namespace Ads {
namespace {
std::unique_ptr<AdProvider>& Slot() {
  static std::unique_ptr<AdProvider> p = std::make_unique<NullAdProvider>();
  return p;
}
}  // namespace
AdProvider& Provider() { return *Slot(); }
void SetProvider(std::unique_ptr<AdProvider> provider) {
  // The old provider is destroyed here, so don't keep references from Provider() across this call.
  Slot() = provider ? std::move(provider) : std::make_unique<NullAdProvider>();
}
}  // namespace Ads

}  // namespace rh
