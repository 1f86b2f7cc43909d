#include "ads/ads.h"

#include <exception>

#include "objects/addHeart.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

PL_REGISTER(ads) {
  c.field("interLoadED", &ads::interLoadED);
  c.field("interLoadED_1", &ads::interLoadED_1);
  c.field("videoLoadEd", &ads::videoLoadEd);
  c.field("bannerBottom", &ads::bannerBottom);
  c.field("bannerTop", &ads::bannerTop);
  c.field("bannerIsShowing", &ads::bannerIsShowing);
  c.field("bannerTopIsShowing", &ads::bannerTopIsShowing);
  c.field("isShowingAd", &ads::isShowingAd);
  c.field("afterCloseADS", &ads::afterCloseADS);
  c.field("loadInterWhenPlayerDie", &ads::loadInterWhenPlayerDie);
  c.field("loadInterWhenClosePopup", &ads::loadInterWhenClosePopup);
  c.field("loadInterWhenRestart", &ads::loadInterWhenRestart);
  c.field("interInLevelComplete", &ads::interInLevelComplete);
  c.field("interNextLevel", &ads::interNextLevel);
  c.field("time_before_show_inter", &ads::time_before_show_inter);
  c.field("timeBetweenTwoShowsInter", &ads::timeBetweenTwoShowsInter);
  c.field("timeShowInter", &ads::timeShowInter);
  c.field("timeBetweenTwoShowsVideoAndInter", &ads::timeBetweenTwoShowsVideoAndInter);
  c.field("timeShowInter1", &ads::timeShowInter1);
  c.field("coinReward", &ads::coinReward);
  c.field("onInterClose", &ads::onInterClose);
  c.field("onAppOpenClose", &ads::onAppOpenClose);
  c.field("onRewarded", &ads::onRewarded);
  c.field("position_VD", &ads::position_VD);
  c.field("rewardType_VD", &ads::rewardType_VD);
  c.property<std::string>(
      "position_App", [](ads&) { return ads::position_App; }, [](ads&, const std::string& v) { ads::position_App = v; });
  c.field("userEarnedReward", &ads::userEarnedReward);
  c.field("video_save", &ads::video_save);
  c.field("video_giftBox", &ads::video_giftBox);
  c.field("videoPrincess", &ads::videoPrincess);
  c.field("video_bonus", &ads::video_bonus);
  c.field("video_shop", &ads::video_shop);
  c.field("videoAddHeart", &ads::videoAddHeart);
  c.field("videoZoom", &ads::videoZoom);
  c.field("videoFreeBullet", &ads::videoFreeBullet);
  c.field("skipLevel", &ads::skipLevel);
  c.field("videoBonusBullectIce", &ads::videoBonusBullectIce);
  c.op("SetID", &ads::SetID);
  c.op("RequestBanner1", &ads::RequestBanner1);
  c.op("showBanner", &ads::showBanner);
  c.op("hideBanner", &ads::hideBanner);
  c.op("showBannerIngame", &ads::showBannerIngame);
  c.op("hideBannerIngame", &ads::hideBannerIngame);
  c.op("RequestInterstitial", &ads::RequestInterstitial);
  c.op("showInter", &ads::showInter);
  c.op("InterNextLevel", &ads::InterNextLevel);
  c.op("CheckShowAd", &ads::CheckShowAd);
  c.op("ShowAdIfAvailable", &ads::ShowAdIfAvailable);
  c.op("RequestRewarded", &ads::RequestRewarded);
  c.op("showVideo", &ads::showVideo);
  c.op("resetBool", &ads::resetBool);
  c.op("Action_video_save", &ads::Action_video_save);
  c.op("Action_video_giftBox", &ads::Action_video_giftBox);
  c.op("Action_skipLevel", &ads::Action_skipLevel);
  c.op("Action_videoBonusBullectIce", &ads::Action_videoBonusBullectIce);
  c.op("Action_videoZoom", &ads::Action_videoZoom);
  c.op("Action_videoFreeBullet", &ads::Action_videoFreeBullet);
  c.op("Action_videoAddHeart", &ads::Action_videoAddHeart);
}

namespace {
// The scheduler is not built yet: it holds no SDK objects, so nothing is ever created, loaded
// or shown, and the flags above keep their values.
void notBuilt(const char* what) { pl::log::info(std::string("ads: ") + what + ": the ad scheduler is not built yet"); }
}  // namespace

void ads::awake() { claimSurvivingInstance(); }

void ads::SetID() { notBuilt("SetID"); }

// Banners: none is ever created, so there is nothing to show or hide.
void ads::RequestBanner1() {}
void ads::showBanner() {}
void ads::hideBanner() {}
void ads::showBannerIngame() {}
void ads::hideBannerIngame() {}

void ads::RequestInterstitial() {}

namespace {
// A close or reward action that names no operation is a fault of the caller: say so.
void checkAction(const char* where, const std::string& action) {
  std::string why;
  if (!pl::storedActionResolves(action, &why)) pl::log::error(std::string("ads: ") + where + ": stored action " + why);
}
}  // namespace

void ads::showInter(const std::string& callbackInter) {
  checkAction("showInter", callbackInter);
  // No interstitial exists: nothing shows and the close action does not run.
}

void ads::InterNextLevel() {}

bool ads::CheckShowAd() { return false; }

void ads::ShowAdIfAvailable(const std::string& callbackAppOpen) {
  checkAction("ShowAdIfAvailable", callbackAppOpen);
  // No app-open ad is kept: nothing shows and the close action does not run.
}

void ads::RequestRewarded(const std::string&) {}

void ads::showVideo(const std::string& callBackVideo, const std::string& position, const std::string& rewardType) {
  checkAction("showVideo", callBackVideo);
  onRewarded = callBackVideo;
  position_VD = position;
  rewardType_VD = rewardType;
  // The video is never loaded, so it is not shown and its reward action does not run.
}

void ads::resetBool() {
  video_save = video_giftBox = videoPrincess = video_bonus = video_shop = false;
  videoAddHeart = videoZoom = videoFreeBullet = skipLevel = videoBonusBullectIce = false;
}

void ads::Action_video_save() { notBuilt("Action_video_save"); }
void ads::Action_video_giftBox() { notBuilt("Action_video_giftBox"); }
void ads::Action_skipLevel() { notBuilt("Action_skipLevel"); }
void ads::Action_videoBonusBullectIce() { notBuilt("Action_videoBonusBullectIce"); }
void ads::Action_videoZoom() { notBuilt("Action_videoZoom"); }
void ads::Action_videoFreeBullet() { notBuilt("Action_videoFreeBullet"); }
void ads::Action_videoAddHeart() {
  if (auto* h = addHeart::instance) h->actionAfterAddH();
  showBannerIngame();
}

bool ads::runStoredAction(const std::string& action) {
  if (action.empty()) return true;
  pl::StoredAction a;
  if (!pl::parseStoredAction(action, a)) {
    pl::log::error("ads: stored action '" + action + "' is not \"Class.op\"");
    return false;
  }
  std::string why;
  if (!pl::storedActionResolves(action, &why)) {
    pl::log::error("ads: stored action " + why);
    return false;
  }
  pl::Engine* e = pl::Engine::current();
  pl::Behaviour* target = nullptr;
  if (e)
    for (pl::Behaviour* b : e->findComponents(a.className, true))
      if (b && !b->engineState().destroyed) {
        target = b;
        break;
      }
  if (!target) {
    pl::log::error("ads: stored action '" + action + "': no live " + a.className);
    return false;
  }
  try {
    target->callOp(a.op);
  } catch (const std::exception& ex) {
    pl::log::error("ads: stored action '" + action + "' failed: " + ex.what());
    return false;
  }
  return true;
}
