#pragma once
// The ad scheduler `ads`: the game's only user of the advertising SDK (platform/sdk/Ads.h).
// Created in the start scene and kept for the whole launch (a later copy removes itself), it
// loads and shows six placements: the bottom banner, the in-game banner, the general
// interstitial, the next-level interstitial, the rewarded video and the app-open ad. It decides
// when an interstitial may show (time gaps, chances, level thresholds, the flow controller's
// country flag), hides and restores banners around full-screen ads, reports ad revenue and
// counts ads for the campaign events.
//
// Close and reward actions are stored as "Class.op" text and run by runStoredAction on the live
// object of that class once the ad has closed (or paid); a show that finds nothing loaded does
// nothing and never runs them.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

namespace pl {
class Ad;
class BannerAd;
struct AdValue;
struct ScreenBox;
}  // namespace pl

class ads : public pl::Registered<ads> {
  PL_CLASS(ads)
 public:
  // ---- ad unit identifiers; ListID is the fallback record from the scene, in the order
  // banner, in-game banner, interstitial, next-level interstitial, video, app-open
  std::string banner_ID, banner_ID_core_game, interstitials_ID, interstitials_ID_1, video_ID, open_app;
  std::vector<std::string> ListID;

  // ---- SDK objects (a new request replaces the previous object and its pending notifications)
  std::shared_ptr<pl::BannerAd> bannerView, bannerView_ingame;
  std::shared_ptr<pl::Ad> interstitialAd, interstitialAd1, rewardedAd, ad;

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

  // ---- next-level interstitial rule ("YES_4": from level 4 on; "NO_n": never)
  std::string inter_auto_startlevel = "NO_4";
  std::string boolY, levelS;
  int vtC = 0;

  float coinReward = 50;
  std::vector<int> numberCampaignA{1, 3, 5, 8, 10, 12, 15, 20, 25};

  // ---- close and reward actions, stored as "Class.op" (empty: none)
  std::string onInterClose, onAppOpenClose, onRewarded;
  std::string position_VD, rewardType_VD;  // position and reward type of the video shown last
  std::string position_request;           // position of the last video request
  static inline std::string position_App; // app-open position reported in events

  // ---- rewarded video: the kinds with a close fallback (resetBool clears all ten)
  bool userEarnedReward = false;
  bool video_save = false, video_giftBox = false, videoPrincess = false, video_bonus = false, video_shop = false,
       videoAddHeart = false, videoZoom = false, videoFreeBullet = false, skipLevel = false,
       videoBonusBullectIce = false;
  // ---- shop item kinds, set by the shop
  bool video_buySkin1 = false, video_buySkin2 = false, video_buySkin3 = false, video_buyBullet2 = false,
       video_buyBullet3 = false, video_buy_enegry = false, video_buy_infinite = false;

  void awake() override;
  void start() override;
  void onDestroy() override;

  // ---- start-up
  // Reads the ad unit identifiers of the stored record (ListID when it is empty). False, with a
  // log line, when the stored record cannot be read.
  bool SetID();
  void InitAds();
  void DelayGetConfig();
  void show();
  void Drum();
  // Drum's delayed step: the shop opens when the start screen is there and allows it.
  void openShopFromDrum();

  // ---- banners
  void RequestBanner();
  void RequestBanner1();
  void showBanner();
  void hideBanner();
  void showBannerIngame();  // 0.5 s later
  void showBannerIngameNow();
  void hideBannerIngame();

  // The part of a screen of w x h pixels that no shown banner covers (the bottom and the
  // in-game banner, each while it is loaded and visible): the game's HUD and panels are laid
  // out inside it. The whole screen when no scheduler is live.
  pl::ScreenBox safeAreaOn(int screenW, int screenH) const;
  static pl::ScreenBox safeArea(int screenW, int screenH);
  // The rectangles of the shown banners on that screen.
  std::vector<pl::ScreenBox> shownBanners(int screenW, int screenH) const;

  // ---- general interstitial; the close action runs only after a shown ad closes
  void RequestInterstitial();
  void showInter(const std::string& callbackInter);
  // ---- next-level interstitial
  void RequestInterstitial_1();
  void showInter_1(const std::string& callbackInter);
  // Close action of the general interstitial shown on the next level.
  void InterNextLevel();

  // ---- app-open ad
  void LoadAd();
  bool CheckShowAd();  // an app-open ad is loaded and not showing
  void ShowAdIfAvailable(const std::string& callbackAppOpen);

  // Reports one paid impression: "paid_ad_impressions" and the attribution client's revenue.
  void SubmitEventRevenue(const std::string& id_ads, const std::string& network, const pl::AdValue& adValue);

  // ---- rewarded video
  // Replaces the rewarded video with a new one for `position`: until it loads, none is loaded.
  void RequestRewarded(const std::string& position);
  // Shows the loaded video; false (and nothing shown) when none is loaded. A caller that hid its
  // panel first runs its not-ready fallback then, so the player is never left without a panel.
  bool showVideo(const std::string& callBackVideo, const std::string& position, const std::string& rewardType);
  void resetBool();

  // ---- reward actions run after a granted video
  void Action_video_save();
  void Action_video_giftBox();
  void Action_videoPrincess();
  void Action_skipLevel();
  void Action_videoBonusBullectIce();
  void Action_videoZoom();
  void Action_videoFreeBullet();
  void Action_videoAddHeart();  // the extra heart's accept action, then the in-game banner
  void Action_video_buySkin1();
  void Action_video_buySkin2();
  void Action_video_buySkin3();
  void Action_video_buyBullet2();
  void Action_video_buyBullet3();
  void Action_video_buy_enegry();
  void Action_video_buy_infinite();

  // Runs a stored action "Class.op" on the live object of that class (empty: nothing).
  // Returns false, with a log line, when the class, its live object or the operation is missing.
  static bool runStoredAction(const std::string& action);

  // The scene the scheduler is in now ("start" or "gamePlay").
  static bool inStartScene();
  static bool inGameplayScene();

 private:
  bool connected() const;
  // First set reason of a load report / of a show report (the show report clears what it uses).
  std::string loadReason() const;
  std::string showReason();
  // Adds one to a lifetime ad counter and sends its campaign event at the listed counts.
  void countAd(const char* key, const char* campaignPrefix);
  void hideWaitingDialog();
  void startFullScreen(const std::shared_ptr<pl::Ad>& which);

  // Notifications.
  void interClosed();
  void inter1Closed();
  void videoRewarded();
  void videoClosed();
  void videoShowFailed(int code);
  void appOpenClosed();

  pl::Routine waitShowAfterDialog(std::shared_ptr<pl::Ad> which, double seconds);
  pl::Routine waitClearAfterClose();
  pl::Routine waitInterReport();
  pl::Routine waitInter1Report();
  pl::Routine waitVideoCheck(bool realTime);
  pl::Routine waitSkipLevel(bool realTime);
  pl::Routine waitShowBannerIngame();

  pl::RoutineId dialogCo_, clearCo_, interCo_, inter1Co_, videoCo_, bannerCo_, skipCo_;
  bool appOpenLoaded_ = false;
};
