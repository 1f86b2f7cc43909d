#pragma once
// The ad scheduler `ads`, reached by name: while it is not in the scene every call is skipped,
// no video or interstitial reads as loaded, and the callers take their no-ad paths.
#include <string>
#include <vector>

#include "flow/SceneLinks.h"

namespace adsLink {

inline bool call(const std::string& op, const std::vector<std::string>& args = {}) {
  return pl::links::call("ads", op, args);
}
inline bool videoLoaded() { return pl::links::flag("ads", "videoLoadEd"); }
inline bool interLoaded() { return pl::links::flag("ads", "interLoadED"); }
// Sets one of the scheduler's flag fields.
inline void setFlag(const char* field) { pl::links::set("ads", field, true); }
// Clears the pending reward kinds and marks `kind` (a flag field of the scheduler).
inline void markReward(const char* kind) {
  call("resetBool");
  setFlag(kind);
}
inline void hideBottomBanner() { call("hideBanner"); }
inline void showBottomBanner() { call("showBanner"); }
inline void hideBannerIngame() { call("hideBannerIngame"); }
inline void showBannerIngame() { call("showBannerIngame"); }
// The general interstitial with a close action named "Class.op" (the scheduler runs it).
inline void showInter(const std::string& closeAction) { call("showInter", {closeAction}); }

}  // namespace adsLink
