#pragma once
// The flow controller's calls on the ad scheduler, each skipped while no scheduler is in the
// scene (a missing scheduler reads as nothing loaded). Shared by the outcome and reward code.
#include <string>

#include "ads/ads.h"

namespace flowAds {

inline bool videoLoaded() { return ads::instance && ads::instance->videoLoadEd; }
// Shows the loaded video; false when none could be shown, so the caller runs its not-ready path.
inline bool showVideo(const std::string& action, const std::string& position, const std::string& rewardType) {
  return videoLoaded() && ads::instance->showVideo(action, position, rewardType);
}
inline bool interLoaded() { return ads::instance && ads::instance->interLoadED; }
inline void hideBottomBanner() {
  if (auto* a = ads::instance) a->hideBanner();
}
inline void showBottomBanner() {
  if (auto* a = ads::instance) a->showBanner();
}
inline void hideBannerIngame() {
  if (auto* a = ads::instance) a->hideBannerIngame();
}
inline void showBannerIngame() {
  if (auto* a = ads::instance) a->showBannerIngame();
}
inline void requestInterstitial() {
  if (auto* a = ads::instance) a->RequestInterstitial();
}
inline void requestRewarded(const std::string& position) {
  if (auto* a = ads::instance) a->RequestRewarded(position);
}
// The general interstitial with its stored close action.
inline void showInter(const std::string& closeAction) {
  if (auto* a = ads::instance) a->showInter(closeAction);
}

}  // namespace flowAds
