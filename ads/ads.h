#pragma once
// The ad scheduler `ads`: the game's only user of the advertising SDK. The scheduler itself is
// not built yet: nothing creates this object, so `ads::instance` stays null and every caller
// takes its no-ad path. The fields and operations below are the ones the rest of the game
// reads, writes and calls; until the scheduler exists no placement ever loads.
#include <string>

#include "platform/core/Behaviour.h"

class ads : public pl::Registered<ads> {
  PL_CLASS(ads)
 public:
  // ---- load and display flags
  bool interLoadED = false, interLoadED_1 = false, videoLoadEd = false;
  bool bannerBottom = false, bannerTop = false;  // the bottom / in-game banner was created
  bool bannerIsShowing = false, bannerTopIsShowing = false;
  bool isShowingAd = false;    // app-open ad on screen
  bool afterCloseADS = false;  // a full-screen ad is showing or closed less than 1 s ago

  // ---- report reasons of the general interstitial
  bool loadInterWhenPlayerDie = false, loadInterWhenClosePopup = false, loadInterWhenRestart = false,
       interInLevelComplete = false, interNextLevel = false;

  // ---- interstitial gaps (engine time) and their lengths (seconds)
  float time_before_show_inter = 0.05f;  // milliseconds
  float timeBetweenTwoShowsInter = 20;
  float timeShowInter = 0;
  float timeBetweenTwoShowsVideoAndInter = 20;
  float timeShowInter1 = 0;

  float coinReward = 50;

  // ---- close and reward actions, stored as "Class.op" (empty: none)
  std::string onInterClose, onAppOpenClose, onRewarded;
  std::string position_VD, rewardType_VD;
  static inline std::string position_App;  // app-open position reported in events

  // ---- rewarded video: the kinds with a close fallback (resetBool clears all ten)
  bool userEarnedReward = false;
  bool video_save = false, video_giftBox = false, videoPrincess = false, video_bonus = false, video_shop = false,
       videoAddHeart = false, videoZoom = false, videoFreeBullet = false, skipLevel = false,
       videoBonusBullectIce = false;

  void awake() override;
  // Reads the ad unit identifiers of the stored ad unit record.
  void SetID();

  // ---- banners
  void RequestBanner1();
  void showBanner();
  void hideBanner();
  void showBannerIngame();
  void hideBannerIngame();

  // ---- general interstitial; the close action runs only after a shown ad closes
  void RequestInterstitial();
  void showInter(const std::string& callbackInter);
  // Close action of the next-level interstitial.
  void InterNextLevel();

  // ---- app-open ad
  bool CheckShowAd();  // an app-open ad is loaded and not showing
  void ShowAdIfAvailable(const std::string& callbackAppOpen);

  // ---- rewarded video
  void RequestRewarded(const std::string& position);
  void showVideo(const std::string& callBackVideo, const std::string& position, const std::string& rewardType);
  void resetBool();

  // ---- reward actions run after a granted video
  void Action_video_save();
  void Action_video_giftBox();
  void Action_skipLevel();
  void Action_videoBonusBullectIce();
  void Action_videoZoom();
  void Action_videoFreeBullet();
  void Action_videoAddHeart();  // the extra heart's accept action, then the in-game banner

  // Runs a stored action "Class.op" on the live object of that class (empty: nothing).
  // Returns false, with a log line, when the class, its live object or the operation is missing.
  static bool runStoredAction(const std::string& action);
};
