/*
 * Runs the game's advertising: two banners, two interstitials, an app-open ad and a rewarded
 * video, held as SDK objects by one scheduler instance. Start-up resolves the ad unit ids,
 * initialises the SDK and requests the full-screen ads; a request made while connected replaces
 * the old object and attaches listeners that keep the load flags, send analytics and report
 * revenue. Showing an ad stores a "Class.op" text, which the close or reward event later hands to
 * runStoredAction. Closing leads to a request for the next ad, and for interstitials and videos
 * the follow-up work runs in short coroutines.
 */
#include "ads/ads.h"

#include <charconv>
#include <cstdint>
#include <exception>

#include "ads/controllEvent.h"
#include "bosses/Princess.h"
#include "bosses/panelPrincess.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "menus/controllStart.h"
#include "menus/shop.h"
#include "objects/addHeart.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/data/PrefsStore.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/AppServices.h"
#include "player/player.h"
#include "state/ConfigRecords.h"
#include "state/Data.h"

// A paid value as an operation argument (the console's `call ads.SubmitEventRevenue`):
// {"valueMicros": 1500, "currencyCode": "USD", "precision": 3, "adSourceName": "net"}.
namespace pl {
template <>
struct Codec<AdValue> {
  static Json write(const AdValue& v, WriteContext&) {
    return Json{{"valueMicros", v.valueMicros}, {"currencyCode", v.currencyCode}, {"precision", v.precision},
                {"adSourceName", v.adSourceName}};
  }
  // Fills a local value first and assigns it at the end, so a read that throws leaves v as it was.
  // Keys that are absent keep the defaults of AdValue, while an unknown key is an error rather
  // than being ignored.
  static void read(AdValue& v, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) detail::typeError(ctx, "paid value", j);
    AdValue out;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "valueMicros") Codec<int64_t>::read(out.valueMicros, it.value(), ctx);
      else if (it.key() == "currencyCode") Codec<std::string>::read(out.currencyCode, it.value(), ctx);
      else if (it.key() == "precision") Codec<int>::read(out.precision, it.value(), ctx);
      else if (it.key() == "adSourceName") Codec<std::string>::read(out.adSourceName, it.value(), ctx);
      else throw ReflectError(ctx.where() + ": unknown paid value key '" + it.key() + "'");
    }
    v = out;
  }
};
}  // namespace pl

// Operations are addressed by these strings elsewhere, as in invoke("InitAds", ...) and the stored
// action "ads.Drum", so a rename has to change both sides together.
PL_REGISTER(ads) {
  c.field("banner_ID", &ads::banner_ID);
  c.field("banner_ID_core_game", &ads::banner_ID_core_game);
  c.field("interstitials_ID", &ads::interstitials_ID);
  c.field("interstitials_ID_1", &ads::interstitials_ID_1);
  c.field("video_ID", &ads::video_ID);
  c.field("open_app", &ads::open_app);
  c.field("ListID", &ads::ListID);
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
  c.field("inter_auto_startlevel", &ads::inter_auto_startlevel);
  c.field("boolY", &ads::boolY);
  c.field("levelS", &ads::levelS);
  c.field("vtC", &ads::vtC);
  c.field("coinReward", &ads::coinReward);
  c.field("numberCampaignA", &ads::numberCampaignA);
  c.field("onInterClose", &ads::onInterClose);
  c.field("onAppOpenClose", &ads::onAppOpenClose);
  c.field("onRewarded", &ads::onRewarded);
  c.field("position_VD", &ads::position_VD);
  c.field("rewardType_VD", &ads::rewardType_VD);
  c.field("position_request", &ads::position_request);
  // position_App is static, with no member pointer to register, so it goes through a getter and
  // setter that ignore the object.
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
  c.field("video_buySkin1", &ads::video_buySkin1);
  c.field("video_buySkin2", &ads::video_buySkin2);
  c.field("video_buySkin3", &ads::video_buySkin3);
  c.field("video_buyBullet2", &ads::video_buyBullet2);
  c.field("video_buyBullet3", &ads::video_buyBullet3);
  c.field("video_buy_enegry", &ads::video_buy_enegry);
  c.field("video_buy_infinite", &ads::video_buy_infinite);
  c.op("SetID", &ads::SetID);
  c.op("SubmitEventRevenue", &ads::SubmitEventRevenue);
  c.op("InitAds", &ads::InitAds);
  c.op("DelayGetConfig", &ads::DelayGetConfig);
  c.op("show", &ads::show);
  c.op("Drum", &ads::Drum);
  c.op("openShopFromDrum", &ads::openShopFromDrum);
  c.op("RequestBanner", &ads::RequestBanner);
  c.op("RequestBanner1", &ads::RequestBanner1);
  c.op("showBanner", &ads::showBanner);
  c.op("hideBanner", &ads::hideBanner);
  c.op("showBannerIngame", &ads::showBannerIngame);
  c.op("showBannerIngameNow", &ads::showBannerIngameNow);
  c.op("hideBannerIngame", &ads::hideBannerIngame);
  c.op("RequestInterstitial", &ads::RequestInterstitial);
  c.op("showInter", &ads::showInter);
  c.op("RequestInterstitial_1", &ads::RequestInterstitial_1);
  c.op("showInter_1", &ads::showInter_1);
  c.op("InterNextLevel", &ads::InterNextLevel);
  c.op("LoadAd", &ads::LoadAd);
  c.op("CheckShowAd", &ads::CheckShowAd);
  c.op("ShowAdIfAvailable", &ads::ShowAdIfAvailable);
  c.op("RequestRewarded", &ads::RequestRewarded);
  c.op("showVideo", &ads::showVideo);
  c.op("resetBool", &ads::resetBool);
  c.op("Action_video_save", &ads::Action_video_save);
  c.op("Action_video_giftBox", &ads::Action_video_giftBox);
  c.op("Action_videoPrincess", &ads::Action_videoPrincess);
  c.op("Action_skipLevel", &ads::Action_skipLevel);
  c.op("Action_videoBonusBullectIce", &ads::Action_videoBonusBullectIce);
  c.op("Action_videoZoom", &ads::Action_videoZoom);
  c.op("Action_videoFreeBullet", &ads::Action_videoFreeBullet);
  c.op("Action_videoAddHeart", &ads::Action_videoAddHeart);
  c.op("Action_video_buySkin1", &ads::Action_video_buySkin1);
  c.op("Action_video_buySkin2", &ads::Action_video_buySkin2);
  c.op("Action_video_buySkin3", &ads::Action_video_buySkin3);
  c.op("Action_video_buyBullet2", &ads::Action_video_buyBullet2);
  c.op("Action_video_buyBullet3", &ads::Action_video_buyBullet3);
  c.op("Action_video_buy_enegry", &ads::Action_video_buy_enegry);
  c.op("Action_video_buy_infinite", &ads::Action_video_buy_infinite);
}

namespace {

// An unset or vanished object is skipped, so callers can pass panel references without testing
// them first.
void setShown(const pl::Ref<pl::GameObject>& go, bool on) {
  if (go) go->setActive(on);
}
bool shownNow(const pl::Ref<pl::GameObject>& go) { return go && go->activeInHierarchy(); }

// A close or reward action that names no operation is a fault of the caller: say so.
void checkAction(const char* where, const std::string& action) {
  // The check only logs: the calling show method carries on, and runStoredAction tests the same
  // text again when the ad has closed or paid.
  std::string why;
  if (!pl::storedActionResolves(action, &why)) pl::log::error(std::string("ads: ") + where + ": stored action " + why);
}

// A missing session counter is reported as session 1 here, whereas InitAds reads a missing counter
// as 0 when it compares it with the app-open threshold.
std::string sessionText() { return std::to_string(pl::Prefs::GetInt("session", 1)); }
std::string dayText() { return std::to_string(pl::Prefs::GetInt("day", 0)); }

// Without a controllEvent instance the event is dropped, not queued; the same holds for send2 and
// send0.
void send1(const std::string& name, const std::string& p, const std::string& v) {
  if (auto* f = controllEvent::instance) f->LogEvent1ParamValueString(name, p, v);
}
void send2(const std::string& name, const std::string& p1, const std::string& p2, const std::string& v1,
           const std::string& v2) {
  if (auto* f = controllEvent::instance) f->LogEvent2ParamValue(name, p1, p2, v1, v2);
}
void send0(const std::string& name) {
  if (auto* f = controllEvent::instance) f->LogEvent0ParamValue(name);
}

// Turns the SDK's precision code into the text sent with revenue events. Codes outside 1 to 3,
// including 0, become UNKNOWN.
const char* precisionName(int precision) {
  switch (precision) {
    case 1: return "ESTIMATED";
    case 2: return "PUBLISHER_PROVIDED";
    case 3: return "PRECISE";
    default: return "UNKNOWN";
  }
}

// A float in its shortest round-trip decimal text ("0.012", "20000").
std::string floatText(float v) {
  // The fixed format keeps to_chars from picking exponent notation, which would turn 100000 into
  // 1e+05.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// Game time narrowed to float, the type of the "not before" fields such as timeShowInter that are
// computed from it.
float engineNow() { return static_cast<float>(pl::Time::time()); }

}  // namespace

// ---------------------------------------------------------------- life cycle and start-up

void ads::awake() { claimSurvivingInstance(); }

// A duplicate that did not become the surviving instance stops here and so never schedules a
// second SDK start. The two operations run later by name: InitAds first, DelayGetConfig well after
// it, and until then the interstitial gaps keep their initial values.
void ads::start() {
  if (instance != this) return;
  coinReward = static_cast<float>(Data::CoinReward.get());
  invoke("InitAds", 0.15);
  invoke("DelayGetConfig", 4);
}

void ads::onDestroy() {
  // The SDK objects go with the scheduler: nothing pending reaches a gone object.
  for (auto* b : {&bannerView, &bannerView_ingame})
    if (*b) (*b)->destroy();
  for (auto* a : {&interstitialAd, &interstitialAd1, &rewardedAd, &ad})
    if (*a) (*a)->destroy();
}

// Without a current engine this is false, and so is inGameplayScene. Being outside the start scene
// therefore does not prove that gameplay is running.
bool ads::inStartScene() {
  pl::Engine* e = pl::Engine::current();
  return e && e->sceneName() == "start";
}

bool ads::inGameplayScene() {
  pl::Engine* e = pl::Engine::current();
  return e && e->sceneName() == "gamePlay";
}

bool ads::connected() const { return pl::AppServices::internetReachable(); }

// Resolves the six ad unit ids and returns false only for a stored record that is present but
// unreadable; the id fields then stay unchanged. A missing record is no failure, it leads to the
// ListID fallback.
bool ads::SetID() {
  AdUnitIds ids;
  const std::string stored = Data::IdAds.get();
  if (!stored.empty() && !pl::json::tryParse(stored, ids, "ad unit record")) {
    pl::log::error("ads: the stored ad unit record cannot be read");
    return false;
  }
  // The fallback is all or nothing: it applies only when the whole record equals the default. A
  // record that sets just one id is taken as it is, and its other ids are not filled from ListID.
  if (ids == AdUnitIds{}) {
    // The scene's fallback set, in the record's order.
    std::string* fields[] = {&ids.banner_ID, &ids.banner_ID_core_game, &ids.interstitials_ID,
                             &ids.interstitials_ID_1, &ids.video_ID, &ids.open_app_ID};
    // A list shorter than six leaves the remaining ids at their defaults, and entries after the
    // sixth are ignored.
    for (size_t i = 0; i < 6 && i < ListID.size(); ++i) *fields[i] = ListID[i];
  }
  banner_ID = ids.banner_ID;
  banner_ID_core_game = ids.banner_ID_core_game;
  interstitials_ID = ids.interstitials_ID;
  interstitials_ID_1 = ids.interstitials_ID_1;
  video_ID = ids.video_ID;
  open_app = ids.open_app_ID;
  pl::log::info("id_banner = " + banner_ID);
  return true;
}

void ads::InitAds() {
  if (!SetID()) return;  // a configuration error: no SDK in this launch
  pl::AdsSdk& sdk = pl::ads::sdk();
  sdk.setPauseOnBackground(true);
  // The SDK may call back after this object is gone, so callbacks hold a Ref and test it instead
  // of capturing this. The listeners below follow the same pattern.
  pl::Ref<ads> self(this);
  sdk.initialize([self] {
    ads* a = self.get();
    if (!a) return;
    a->RequestRewarded("start_screen");
    a->RequestInterstitial();
    a->RequestInterstitial_1();
    a->LoadAd();
  });
  // Both thresholds must be met for the app-open ad. With thresholds 3 and 2, session 5 overall
  // but the first of the day fails the second test, so Drum runs at once and goes on to the shop
  // or the banner.
  if (pl::Prefs::GetInt("session", 0) >= Data::Session_show_app_open.get() &&
      Data::session_in_day.get() >= Data::Session_show_app_open_in_day.get())
    invoke("show", 0.2);
  else
    Drum();
}

void ads::DelayGetConfig() {
  // Gaps no configuration gave keep the scheduler's own values.
  auto copy = [](const Data::IntValue& v, float& field) {
    if (pl::Prefs::HasKey(v.key)) field = static_cast<float>(v.get());
  };
  // The units differ: time_before_show_inter is in milliseconds, since startFullScreen divides it
  // by 1000, while the two gaps are added directly to the engine time.
  copy(Data::Time_before_show_inter, time_before_show_inter);
  copy(Data::TimeBetweenTwoShowsInter, timeBetweenTwoShowsInter);
  copy(Data::TimeBetweenTwoShowsVideoAndInter, timeBetweenTwoShowsVideoAndInter);
}

void ads::show() {
  // Set before the ad is shown because the app-open events read position_App at the moment they
  // are sent.
  position_App = "start_game";
  hideBanner();
  // Drum is the close action, so the start screen goes on to the shop or the banner once the
  // app-open ad has closed.
  ShowAdIfAvailable("ads.Drum");
}

void ads::Drum() {
  const int r = pl::Random::chance();
  if (!controllStart::instance) return;
  // The comparison is strict: with a rate of 30, a draw of 29 schedules the shop and a draw of 30
  // requests the banner. It is one or the other, so the shop path requests no banner here.
  if (r < Data::Rate_show_shop.get()) invoke("openShopFromDrum", 0.7);
  else RequestBanner();
}

void ads::openShopFromDrum() {
  // The instance is looked up again because the start screen may have gone during the delay set by
  // Drum.
  controllStart* s = controllStart::instance;
  if (s && s->CheckShowShop()) s->OpenShop_();
}

// ---------------------------------------------------------------- banners

void ads::RequestBanner() {
  // Offline, the method leaves before touching anything: an existing banner stays in place and its
  // flags stay valid.
  if (!connected()) return;
  if (bannerView) bannerView->destroy();
  bannerView = pl::ads::sdk().createBanner(banner_ID, pl::BannerSize::Adaptive, pl::BannerPosition::Bottom);
  // Copied so that revenue is reported under the unit this banner was created with, even if
  // banner_ID is changed later. The other request methods copy their ids for the same purpose.
  const std::string id = banner_ID;
  pl::Ref<ads> self(this);
  bannerView->listener.onOpened = [] { send0("ad_banner_coregame_show"); };
  bannerView->listener.onPaid = [self, id](const pl::AdValue& v) {
    if (ads* a = self.get()) a->SubmitEventRevenue(id, v.adSourceName, v);
  };
  bannerView->load();
  // Both flags are set at the request, not when the banner has loaded. bannerBottom says that a
  // bottom banner has been requested, and bannerIsShowing holds the visibility that hideBanner and
  // showBanner switch between.
  bannerBottom = true;
  bannerIsShowing = true;
}

void ads::RequestBanner1() {
  if (!connected()) return;
  if (bannerView_ingame) bannerView_ingame->destroy();
  bannerView_ingame =
      pl::ads::sdk().createBanner(banner_ID_core_game, pl::BannerSize::Standard, pl::BannerPosition::TopLeft);
  const std::string id = banner_ID_core_game;
  pl::Ref<ads> self(this);
  bannerView_ingame->listener.onOpened = [] { send0("ad_banner_coregame_show"); };
  // Loading can finish after the scene or the panels have changed, so the right to be visible is
  // decided again here. Outside gameplay, or without a canvasControll instance, the banner is
  // hidden.
  bannerView_ingame->listener.onLoaded = [self] {
    ads* a = self.get();
    if (!a || !a->bannerView_ingame) return;
    bool allowed = false;
    if (inGameplayScene())
      if (canvasControll* c = canvasControll::instance) {
        // showBI is read only after CheckShowBannerIngame has run, here as in showBannerIngameNow;
        // keep that order.
        c->CheckShowBannerIngame();
        allowed = c->showBI;
      }
    if (!allowed) {
      a->bannerView_ingame->hide();
      // Hidden, so a later showBannerIngame brings it back.
      a->bannerTopIsShowing = false;
    }
  };
  bannerView_ingame->listener.onPaid = [self, id](const pl::AdValue& v) {
    if (ads* a = self.get()) a->SubmitEventRevenue(id, v.adSourceName, v);
  };
  bannerView_ingame->load();
  bannerTop = true;
  bannerTopIsShowing = true;
}

std::vector<pl::ScreenBox> ads::shownBanners(int screenW, int screenH) const {
  std::vector<pl::ScreenBox> out;
  // Asks the SDK objects rather than the showing flags, because those are already true while a
  // banner is still loading. A banner that has not loaded thus takes no space from the layout.
  for (const auto* b : {&bannerView, &bannerView_ingame})
    if (*b && (*b)->isLoaded() && (*b)->isVisible()) out.push_back(pl::bannerBox((*b)->size(), (*b)->position(), screenW, screenH));
  return out;
}

pl::ScreenBox ads::safeAreaOn(int screenW, int screenH) const {
  return pl::clearOfBanners(shownBanners(screenW, screenH), screenW, screenH);
}

pl::ScreenBox ads::safeArea(int screenW, int screenH) {
  if (const ads* a = instance) return a->safeAreaOn(screenW, screenH);
  // Without a scheduler there are no banners to avoid, so the whole screen is returned. Negative
  // sizes become 0: a screen of -1 by 720 gives a box of 0 by 720.
  return {0, 0, float(std::max(screenW, 0)), float(std::max(screenH, 0))};
}

void ads::hideBanner() {
  // Repeated calls do nothing, because the flag is cleared with the first hide. Callers can hide
  // before any full-screen ad without knowing the banner's state.
  if (bannerView && bannerIsShowing && bannerBottom) {
    bannerView->hide();
    bannerIsShowing = false;
  }
}

void ads::hideBannerIngame() {
  stopRoutine(bannerCo_);  // a pending delayed show would bring it back
  if (bannerView_ingame && bannerTopIsShowing && bannerTop) {
    bannerView_ingame->hide();
    bannerTopIsShowing = false;
  }
}

// Brings back a banner that was requested and then hidden; it never creates one. Outside the start
// scene an open level-complete panel keeps it hidden.
void ads::showBanner() {
  if (!bannerView || bannerIsShowing || !bannerBottom) return;
  if (!inStartScene())
    if (canvasControll* c = canvasControll::instance; c && shownNow(c->panelLevelComplete)) return;
  bannerView->show();
  bannerIsShowing = true;
}

void ads::showBannerIngame() {
  // A new call restarts the half-second wait, so several calls in quick succession end in a single
  // show.
  stopRoutine(bannerCo_);
  bannerCo_ = startRoutine(waitShowBannerIngame());
}

pl::Routine ads::waitShowBannerIngame() {
  // This wait runs on scaled game time, so a request made while the game is paused takes effect
  // only after time runs again.
  co_await pl::WaitSeconds{0.5};
  showBannerIngameNow();
}

void ads::showBannerIngameNow() {
  // The conditions are tested here, after the delay, because scene, banner and panels may have
  // changed since showBannerIngame was called.
  if (inStartScene()) return;
  if (!bannerView_ingame || bannerTopIsShowing || !bannerTop) return;
  if (canvasControll* c = canvasControll::instance) {
    c->CheckShowBannerIngame();
    if (!c->showBI) return;
  }
  bannerView_ingame->show();
  bannerTopIsShowing = true;
}

// ---------------------------------------------------------------- general interstitial

std::string ads::loadReason() const {
  // Only reads the flags, so a successful load leaves them for showReason to use when the ad has
  // been shown. With none of the four set the reason is start_level.
  if (loadInterWhenPlayerDie) return "player_die";
  if (loadInterWhenClosePopup) return "close_popup";
  if (loadInterWhenRestart) return "restart";
  if (interInLevelComplete) return "level_complete";
  return "start_level";
}

// Names the reason for the show and uses up exactly the flag it came from; the comma expression
// clears the flag, then yields the text. The order differs from loadReason: with the popup and
// player-death flags both set, loading reports player_die, while showing reports close_popup and
// leaves the death flag set.
std::string ads::showReason() {
  if (loadInterWhenClosePopup) return loadInterWhenClosePopup = false, "close_popup";
  if (loadInterWhenRestart) return loadInterWhenRestart = false, "restart";
  if (loadInterWhenPlayerDie) return loadInterWhenPlayerDie = false, "player_die";
  if (interInLevelComplete) return interInLevelComplete = false, "level_complete";
  if (interNextLevel) return interNextLevel = false, "start_level";
  return "inter_other";
}

void ads::RequestInterstitial() {
  if (!connected()) return;
  if (interstitialAd) interstitialAd->destroy();
  interstitialAd = pl::ads::sdk().createInterstitial(interstitials_ID);
  const std::string id = interstitials_ID;
  pl::Ref<ads> self(this);
  // The listeners are attached before load() is called, so that no result can arrive without a
  // receiver.
  auto& l = interstitialAd->listener;
  l.onLoaded = [self] {
    ads* a = self.get();
    if (!a) return;
    a->interLoadED = true;
    send1("ad_inter_load_success", "ad_inter_position", a->loadReason());
  };
  l.onFailedToLoad = [self](int code) {
    ads* a = self.get();
    if (!a) return;
    // The event must go out before the flags are cleared below, because loadReason derives the
    // position from them.
    send2("ad_inter_load_failed", "ad_inter_position", "error_code", a->loadReason(), std::to_string(code));
    // The flag that gave the reason is used up.
    if (a->loadInterWhenPlayerDie) a->loadInterWhenPlayerDie = false;
    else if (a->loadInterWhenClosePopup) a->loadInterWhenClosePopup = false;
    else if (a->loadInterWhenRestart) a->loadInterWhenRestart = false;
    else if (a->interInLevelComplete) a->interInLevelComplete = false;
    // Cleared whichever flag matched above, since interNextLevel does not take part in loadReason.
    a->interNextLevel = false;
  };
  l.onClosed = [self] {
    if (ads* a = self.get()) a->interClosed();
  };
  l.onPaid = [self, id](const pl::AdValue& v) {
    if (ads* a = self.get()) a->SubmitEventRevenue(id, v.adSourceName, v);
  };
  interstitialAd->load();
}

// Shows the ad directly in the start scene or when the wait is 0 or negative. Otherwise
// time_before_show_inter is turned from milliseconds into seconds, so 1500 keeps the waiting
// dialog up for 1.5 seconds before the ad.
void ads::startFullScreen(const std::shared_ptr<pl::Ad>& which) {
  const double wait = static_cast<double>(time_before_show_inter) / 1000.0;
  if (!inStartScene() && wait > 0) {
    // The waiting dialog first; the ad follows after that many seconds of real time.
    if (gameControll* gc = gameControll::instance) setShown(gc->panelDialog, true);
    // Only one delayed show can be pending; a second request takes the place of the first.
    stopRoutine(dialogCo_);
    dialogCo_ = startRoutine(waitShowAfterDialog(which, wait));
    return;
  }
  which->show();
}

// The pointer is taken by value on purpose. It keeps the ad alive across the wait and still names
// the old object if a new request replaces the member, which a reference to that member would not.
// The wait uses real time, so a paused game does not hold the ad back.
pl::Routine ads::waitShowAfterDialog(std::shared_ptr<pl::Ad> which, double seconds) {
  co_await pl::WaitRealSeconds{seconds};
  // Replaced meanwhile: the newer object decides.
  if (which == interstitialAd || which == interstitialAd1) which->show();
}

// Starts the general interstitial if it is ready. When it is not, the method returns before any
// state changes: the banners stay and callbackInter is neither stored nor run.
void ads::showInter(const std::string& callbackInter) {
  checkAction("showInter", callbackInter);
  if (!interstitialAd) return;
  // Both the scheduler's flag and the SDK object must say loaded. The flag drops as soon as an ad
  // closes, before its replacement is requested.
  if (!interLoadED || !interstitialAd->isLoaded()) {
    pl::log::info("error");
    return;
  }
  hideBanner();
  hideBannerIngame();
  // Stays true through the ad and for one more second of game time after it closes, when
  // waitClearAfterClose resets it.
  afterCloseADS = true;
  onInterClose = callbackInter;
  startFullScreen(interstitialAd);
}

void ads::hideWaitingDialog() {
  if (gameControll* gc = gameControll::instance) setShown(gc->panelDialog, false);
}

pl::Routine ads::waitClearAfterClose() {
  co_await pl::WaitSeconds{1};
  afterCloseADS = false;
}

void ads::interClosed() {
  interLoadED = false;
  stopRoutine(clearCo_);
  clearCo_ = startRoutine(waitClearAfterClose());
  // The coroutines started here wait on scaled time and would never finish at scale 0. Any other
  // scale, such as slow motion, is left alone.
  if (pl::Time::timeScale() == 0) pl::Time::setTimeScale(1);
  stopRoutine(interCo_);
  interCo_ = startRoutine(waitInterReport());
}

pl::Routine ads::waitInterReport() {
  co_await pl::WaitSeconds{0.2};
  const float now = engineNow();
  // The gap counts from this report, not from the moment of closing. A report at 100.2 with a gap
  // of 30 sets the field to 130.2.
  timeShowInter = now + timeBetweenTwoShowsInter;
  if (inGameplayScene()) {
    hideWaitingDialog();
    if (gameControll* gc = gameControll::instance) gc->timeShowAppOpen = now + gc->timeBetweenTwoShowsAppOpenAndInter;
  }
  countAd("countAdInter", "campaign_ad_inter_view_");
  countAd("countTotalAd", "campaign_ad_total_view_");
  // Comes before the new request because showReason uses up the flag; otherwise the next load
  // could be reported under the reason of the ad just shown.
  send1("ad_inter_show", "ad_inter_position", showReason());
  RequestInterstitial();
  co_await pl::WaitSeconds{0.1};
  // Emptied before the action runs, so an action that opens another interstitial can store its own
  // follow-up without having it wiped afterwards.
  const std::string action = std::exchange(onInterClose, std::string());
  runStoredAction(action);
}

// Adds one to a saved counter and sends a campaign event when the new total is listed in
// numberCampaignA. If countAdInter goes from 4 to 5 and the list holds 5, campaign_ad_inter_view_5
// is sent. The break keeps a number listed twice from sending twice.
void ads::countAd(const char* key, const char* campaignPrefix) {
  const int n = pl::Prefs::GetInt(key, 0) + 1;
  pl::Prefs::SetInt(key, n);
  for (int m : numberCampaignA)
    if (m == n) {
      send2(campaignPrefix + std::to_string(n), "day", "session", dayText(), sessionText());
      break;
    }
}

// ---------------------------------------------------------------- next-level interstitial

void ads::RequestInterstitial_1() {
  if (!connected()) return;
  if (interstitialAd1) interstitialAd1->destroy();
  interstitialAd1 = pl::ads::sdk().createInterstitial(interstitials_ID_1);
  const std::string id = interstitials_ID_1;
  pl::Ref<ads> self(this);
  auto& l = interstitialAd1->listener;
  // The flag needs a live scheduler, but the event is sent without one. It carries a fixed
  // position, so the reason flags of the general interstitial are not involved.
  l.onLoaded = [self] {
    if (ads* a = self.get()) a->interLoadED_1 = true;
    send1("ad_inter_in_game_load_success", "ad_inter_position", "gameplay");
  };
  l.onFailedToLoad = [self](int) {
    if (ads* a = self.get()) a->interLoadED_1 = false;
    send1("ad_inter_in_game_load_failed", "ad_inter_position", "gameplay");
  };
  l.onClosed = [self] {
    if (ads* a = self.get()) a->inter1Closed();
  };
  l.onPaid = [self, id](const pl::AdValue& v) {
    if (ads* a = self.get()) a->SubmitEventRevenue(id, v.adSourceName, v);
  };
  interstitialAd1->load();
}

// Decides at a level start whether to show the second interstitial. The configured pair gives a
// switch and a first level: with YES and 5, levels below 5 are skipped. An unreadable pair becomes
// NO and 99, which turns the feature off.
void ads::InterNextLevel() {
  inter_auto_startlevel = Data::Bonus_it_at_startlevel.get();
  if (auto parts = configRecords::splitPair(inter_auto_startlevel)) {
    boolY = parts->first;
    levelS = parts->second;
  } else {
    boolY = "NO";
    levelS = "99";
  }
  const int r = pl::Random::chance();
  gameControll* gc = gameControll::instance;
  const auto from = configRecords::parseInt(levelS);
  if (!from) pl::log::error("ads: next-level interstitial level '" + levelS + "' is not a number");
  // A level text that is not a number makes this false, so after the logged error no ad is shown.
  const bool levelReached = from && gc && gc->levelLuu >= static_cast<int16_t>(*from);
  if (gc && gc->IN_or_NotIn && boolY == "YES" && levelReached && interLoadED_1 &&
      Data::Percentage_show_inter.get() >= r) {
    showInter_1("");
    return;
  }
  // An ad that is loaded but was not shown this time is kept for a later level; a request goes out
  // only when none is loaded.
  if (!interLoadED_1) RequestInterstitial_1();
}

void ads::showInter_1(const std::string& callbackInter) {
  checkAction("showInter_1", callbackInter);
  if (!interstitialAd1) return;
  if (!interLoadED_1 || !interstitialAd1->isLoaded()) {
    pl::log::info("error");
    return;
  }
  hideBanner();  // each hides only a banner that is showing
  hideBannerIngame();
  afterCloseADS = true;
  // onInterClose is shared with showInter, so whichever interstitial was started last decides
  // which action runs on closing.
  onInterClose = callbackInter;
  startFullScreen(interstitialAd1);
}

// Moves only the app-open time forward, and does so at once. timeShowInter is not touched, so this
// ad does not lengthen the gap of the general interstitial.
void ads::inter1Closed() {
  if (inGameplayScene()) {
    if (gameControll* gc = gameControll::instance)
      gc->timeShowAppOpen = engineNow() + gc->timeBetweenTwoShowsAppOpenAndInter;
    hideWaitingDialog();
  }
  stopRoutine(clearCo_);
  clearCo_ = startRoutine(waitClearAfterClose());
  interLoadED_1 = false;
  if (pl::Time::timeScale() == 0) pl::Time::setTimeScale(1);
  stopRoutine(inter1Co_);
  inter1Co_ = startRoutine(waitInter1Report());
}

// Unlike waitInterReport, this runs the stored action before the counters are raised, so the
// action still sees the old totals.
pl::Routine ads::waitInter1Report() {
  co_await pl::WaitSeconds{0.25};
  RequestInterstitial_1();
  send1("ad_inter_in_game_show", "ad_inter_position", "bonus_it_at_startlevel");
  const std::string action = std::exchange(onInterClose, std::string());
  runStoredAction(action);
  countAd("countAdInter", "campaign_ad_inter_view_");
  countAd("countTotalAd", "campaign_ad_total_view_");
}

// ---------------------------------------------------------------- app-open ad

void ads::LoadAd() {
  // Sent before the connection test, so attempts made offline are counted as well.
  send1("ad_open_load", "ad_open_position", position_App);
  if (!connected()) return;
  if (ad) ad->destroy();
  // The old ad is gone at this point, so CheckShowAd must answer no until the new object reports
  // that it has loaded.
  appOpenLoaded_ = false;
  ad = pl::ads::sdk().createAppOpen(open_app);
  const std::string id = open_app;
  pl::Ref<ads> self(this);
  auto& l = ad->listener;
  l.onLoaded = [self] {
    if (ads* a = self.get()) a->appOpenLoaded_ = true;
    send1("ad_open_load_success", "ad_open_position", position_App);
  };
  l.onFailedToLoad = [self](int) {
    send1("ad_open_load_failed", "ad_open_position", position_App);
    if (ads* a = self.get()) a->appOpenLoaded_ = false;
  };
  l.onOpened = [self] {
    if (ads* a = self.get()) a->isShowingAd = true;
  };
  l.onClosed = [self] {
    if (ads* a = self.get()) a->appOpenClosed();
  };
  l.onPaid = [self, id](const pl::AdValue& v) {
    if (ads* a = self.get()) a->SubmitEventRevenue(id, v.adSourceName, v);
  };
  ad->load();
}

bool ads::CheckShowAd() { return ad && appOpenLoaded_ && ad->isLoaded() && !isShowingAd; }

void ads::ShowAdIfAvailable(const std::string& callbackAppOpen) {
  checkAction("ShowAdIfAvailable", callbackAppOpen);
  // If no ad is ready, the callback is dropped: it is neither stored nor run later.
  if (!CheckShowAd()) return;
  onAppOpenClose = callbackAppOpen;
  ad->show();
}

void ads::appOpenClosed() {
  // The action runs while isShowingAd is still true, so CheckShowAd refuses if the action asks for
  // another app-open ad. The flag and the old object are cleared after it, and LoadAd then fetches
  // the next one.
  const std::string action = std::exchange(onAppOpenClose, std::string());
  runStoredAction(action);
  send0("ad_open_show");
  if (ad) ad->destroy();
  ad.reset();
  appOpenLoaded_ = false;
  isShowingAd = false;
  LoadAd();
}

// ---------------------------------------------------------------- revenue

void ads::SubmitEventRevenue(const std::string& id_ads, const std::string& network, const pl::AdValue& adValue) {
  // The SDK reports millionths of a currency unit: 1500000 becomes 1.5 and 1500 becomes 0.0015.
  // The division is done in double and narrowed to float afterwards.
  const float value = static_cast<float>(static_cast<double>(adValue.valueMicros) / 1000000.0);
  if (auto* f = controllEvent::instance)
    f->LogEvent6ParamValue("paid_ad_impressions", "value", "valuemicros", "precision", "currency", "adunitid",
                           "network", floatText(value), floatText(static_cast<float>(adValue.valueMicros)),
                           precisionName(adValue.precision), adValue.currencyCode, id_ads, network);
  // Attribution is told even when there is no controllEvent instance to take the analytics event.
  pl::analytics::attribution().trackAdRevenue(network, static_cast<double>(value), adValue.currencyCode,
                                              {{"adUnitId", id_ads}});
}

// ---------------------------------------------------------------- rewarded video

void ads::RequestRewarded(const std::string& position) {
  if (!connected()) return;
  position_request = position;
  if (rewardedAd) rewardedAd->destroy();
  // The old video (loaded or not) is gone with its object: nothing is loaded until the new one is.
  videoLoadEd = false;
  rewardedAd = pl::ads::sdk().createRewarded(video_ID);
  const std::string id = video_ID;
  pl::Ref<ads> self(this);
  auto& l = rewardedAd->listener;
  // The position is captured by value, so load and show events of this video carry the place it
  // was requested for, even if position_request changes or showVideo is called from another place.
  l.onLoaded = [self, position] {
    if (ads* a = self.get()) a->videoLoadEd = true;
    send1("ad_video_load_success", "ad_video_position", position);
  };
  l.onFailedToLoad = [self, position](int code) {
    if (ads* a = self.get()) a->videoLoadEd = false;
    send2("ad_video_load_failed", "ad_video_position", "error_code", position, std::to_string(code));
  };
  l.onFailedToShow = [self](int code) {
    if (ads* a = self.get()) a->videoShowFailed(code);
  };
  l.onOpened = [position] { send1("ad_video_show", "ad_video_position", position); };
  // The reward type and amount sent by the SDK are ignored; what the player gets is decided by the
  // stored action.
  l.onRewardEarned = [self](const std::string&, int) {
    if (ads* a = self.get()) a->videoRewarded();
  };
  l.onClosed = [self] {
    if (ads* a = self.get()) a->videoClosed();
  };
  l.onPaid = [self, id](const pl::AdValue& v) {
    if (ads* a = self.get()) a->SubmitEventRevenue(id, v.adSourceName, v);
  };
  rewardedAd->load();
}

// Starts the loaded video and returns true, or returns false when there is none, in which case no
// close or reward event follows and the caller has to handle the refusal. The action, position and
// reward type are stored in both cases. The offer flags that waitVideoCheck reads are not set
// here.
bool ads::showVideo(const std::string& callBackVideo, const std::string& position, const std::string& rewardType) {
  checkAction("showVideo", callBackVideo);
  onRewarded = callBackVideo;
  position_VD = position;
  rewardType_VD = rewardType;
  if (!rewardedAd || !rewardedAd->isLoaded()) {
    pl::log::info("ads: no rewarded video loaded for " + position);
    videoLoadEd = false;
    return false;
  }
  afterCloseADS = true;
  rewardedAd->show();
  return true;
}

void ads::videoShowFailed(int code) {
  // The network refused to show the video it said was loaded: the offer ends as a video closed
  // without its reward does, so each feature's fallback brings the player back to a panel.
  pl::log::info("ads: rewarded video failed to show (code " + std::to_string(code) + ")");
  // Cleared at once, without the one-second delay used after a video that did play.
  afterCloseADS = false;
  videoLoadEd = false;
  RequestRewarded(position_VD.empty() ? position_request : position_VD);
  stopRoutine(videoCo_);
  videoCo_ = startRoutine(waitVideoCheck(pl::Time::timeScale() == 0));
}

// Clears the ten offer flags that tell waitVideoCheck which feature asked for the video. The
// video_buy fields and userEarnedReward are not among them.
void ads::resetBool() {
  video_save = video_giftBox = videoPrincess = video_bonus = video_shop = false;
  videoAddHeart = videoZoom = videoFreeBullet = skipLevel = videoBonusBullectIce = false;
}

void ads::videoRewarded() {
  pl::log::info("earn");
  countAd("countAdVideo", "campaign_ad_video_view_");
  countAd("countTotalAd", "campaign_ad_total_view_");
  // Set before the action runs; it tells waitVideoCheck that the video paid, so no fallback is
  // applied. onRewarded is kept afterwards, unlike the close actions of the other ads.
  userEarnedReward = true;
  runStoredAction(onRewarded);
}

void ads::videoClosed() {
  stopRoutine(clearCo_);
  clearCo_ = startRoutine(waitClearAfterClose());
  pl::log::info("close");
  // Cleared here as well because RequestRewarded returns early when offline, before it reaches its
  // own reset.
  videoLoadEd = false;
  RequestRewarded(position_VD.empty() ? position_request : position_VD);
  // The gift box panel closes whether or not the reward was earned. In gameplay the clock restarts
  // too, and it must do so before the scale is read below, so that the check runs on game time.
  if (video_giftBox) {
    if (inGameplayScene()) {
      if (canvasControll* c = canvasControll::instance) setShown(c->panelGiftBox, false);
      pl::Time::setTimeScale(1);
    } else if (inStartScene()) {
      if (controllStart* s = controllStart::instance) setShown(s->panelGifBox, false);
    }
  }
  // A paused game would never reach a scaled check: it waits in real time then.
  stopRoutine(videoCo_);
  videoCo_ = startRoutine(waitVideoCheck(pl::Time::timeScale() == 0));
}

// Runs the fallback for an offer whose video ended without a reward. The 0.2 second wait lets a
// reward event that arrives just after the close still count.
pl::Routine ads::waitVideoCheck(bool realTime) {
  if (realTime) co_await pl::WaitRealSeconds{0.2};
  else co_await pl::WaitSeconds{0.2};
  // Only the first matching branch runs, so with several flags set the earlier one wins. A paid
  // video needs no fallback, because its action has already run.
  if (userEarnedReward) {
    userEarnedReward = false;
  } else if (video_save) {
    if (gameControll* gc = gameControll::instance) gc->videoSaveClosed();
  } else if (videoPrincess) {
    if (Princess* p = Princess::instance) p->off();
    pl::Time::setTimeScale(1);
  } else if (video_bonus) {
    if (gameControll* gc = gameControll::instance) gc->videoBonusClosed();
  } else if (videoAddHeart) {
    if (addHeart* h = addHeart::instance) h->actionAfterAddH1();
  } else if (videoBonusBullectIce) {
    // The ice offer paused the game and its panel is gone: play goes on without the refill.
    if (pl::Time::timeScale() == 0) pl::Time::setTimeScale(1);
  } else {
    userEarnedReward = false;
  }
  // Reached on every branch, so a flag from this offer cannot steer the check of the next video.
  resetBool();
}

// ---------------------------------------------------------------- reward actions

namespace {
// Moves timeShowInter1 forward from the current time: at 200 with a gap of 60 it becomes 260.
void noVideoInterForAWhile(ads& a) { a.timeShowInter1 = engineNow() + a.timeBetweenTwoShowsVideoAndInter; }
void sendReward(const std::string& position, const std::string& type) {
  send2("ad_video_reward", "ad_video_position", "ad_video_rewardType", position, type);
}
// The offer object the player touched (zoom or infinite shots) goes once its video paid.
void dropPlayerOffer(player& p) {
  if (p.pendingItem) pl::destroy(p.pendingItem.get());
  p.pendingItem.reset();
}
}  // namespace

// Revives the player after a paid video: one heart is added, the lose panel closes, the in-game
// banner replaces the bottom one and time goes on.
void ads::Action_video_save() {
  if (levelControll* lc = levelControll::instance) lc->sawTheVideo = true;
  noVideoInterForAWhile(*this);
  gameControll* gc = gameControll::instance;
  if (gc) {
    gc->countHeart += 1;
    gc->updateHeart();
  }
  canvasControll* c = canvasControll::instance;
  if (c) setShown(c->panelLose, false);
  hideBanner();
  showBannerIngame();
  if (c) c->continueTime();
  // Also needed by the banner: the half-second wait behind showBannerIngame would stand still at
  // scale 0.
  pl::Time::setTimeScale(1);
  if (player* p = player::instance) p->waitDieExtra();
  sendReward("popup_saveme", "revival");
}

void ads::Action_video_giftBox() {
  // The conversion cuts off any fraction, so 50.9 would pay 50 coins.
  const int coins = static_cast<int>(coinReward);
  if (inGameplayScene()) {
    noVideoInterForAWhile(*this);
    pl::Prefs::AddInt("coin", coins);
    canvasControll* c = canvasControll::instance;
    // The coins are already saved, so this only picks the display to refresh. With the shop open
    // its own counter is updated and the level's tally stays as it was; otherwise the gameplay
    // counter and countCoinInLevel both follow.
    if (c && shownNow(c->panelShop) && shop::instance) {
      shop::instance->updateCoin();
    } else {
      if (gameControll* gc = gameControll::instance) gc->upDateCoin();
      if (levelControll* lc = levelControll::instance) lc->countCoinInLevel += coins;
    }
    showBannerIngame();
  } else {
    pl::Prefs::AddInt("coin", coins);
    controllStart* s = controllStart::instance;
    if (s && shownNow(s->panelShop) && shop::instance) shop::instance->updateCoin();
    else if (s) s->updateCoin();
    pl::Time::setTimeScale(1);
  }
  sendReward(position_VD, "money");
}

void ads::Action_videoPrincess() {
  sendReward("princess", "head/diamond/immportal");
  noVideoInterForAWhile(*this);
  if (canvasControll* c = canvasControll::instance) setShown(c->panelPrincess_, true);
  if (panelPrincess* p = panelPrincess::instance) p->selectRewad();
  // The game stays paused behind the reward panel. When the video closes, videoClosed sees scale 0
  // and runs its check in real time. The bottom banner suits this pause because showBanner has no
  // scaled wait.
  pl::Time::setTimeScale(0);
  showBanner();
}

void ads::Action_skipLevel() {
  stopRoutine(skipCo_);
  // Whether the game is paused is read now and passed on, because a scaled wait would never end at
  // scale 0.
  skipCo_ = startRoutine(waitSkipLevel(pl::Time::timeScale() == 0));
}

pl::Routine ads::waitSkipLevel(bool realTime) {
  if (realTime) co_await pl::WaitRealSeconds{0.2};
  else co_await pl::WaitSeconds{0.2};
  if (gameControll* gc = gameControll::instance) gc->actionAfterSkipLevel();
}

void ads::Action_videoBonusBullectIce() {
  if (gameControll* gc = gameControll::instance) gc->activeGiveBullectIce();
  sendReward("popup_bullect_ice", "bullect_ice");
  showBannerIngame();
  // Ends the pause of the ice offer, which also lets the delayed banner show requested above
  // proceed.
  if (pl::Time::timeScale() == 0) pl::Time::setTimeScale(1);
}

void ads::Action_videoZoom() {
  if (player* p = player::instance) {
    // Removes the touched item before the effect starts, so the same offer cannot be picked up
    // again.
    dropPlayerOffer(*p);
    p->btRunUp();
  }
  sendReward("zoom_player", "zoom_player");
  if (player* p = player::instance) p->zoom();
  showBannerIngame();
}

void ads::Action_videoFreeBullet() {
  sendReward("infinite_bullet", "infinite_bullet");
  if (player* p = player::instance) {
    dropPlayerOffer(*p);
    p->btRunUp();
    p->infiniteBulletPluse();
  }
  showBannerIngame();
}

void ads::Action_videoAddHeart() {
  sendReward("add_heart", "add_heart");
  // This is the paid path; when the video closes without a reward, waitVideoCheck calls
  // actionAfterAddH1 instead.
  if (auto* h = addHeart::instance) h->actionAfterAddH();
  showBannerIngame();
}

namespace {
// Adds one watched video to a saved counter. The count grows even when no shop exists; only the
// refresh of the button texts needs one.
void countShopVideo(const char* key) {
  pl::Prefs::AddInt(key, 1);
  if (shop* s = shop::instance) s->upDateTextViewBtAds();
}
}  // namespace

// The keys name counters kept in the saved preferences, so changing one would make players start
// again from zero for that item.
void ads::Action_video_buySkin1() { countShopVideo("count_view_ads_skin1"); }
void ads::Action_video_buySkin2() { countShopVideo("count_view_ads_skin2"); }
void ads::Action_video_buySkin3() { countShopVideo("count_view_ads_skin3"); }
void ads::Action_video_buyBullet2() { countShopVideo("count_view_ads_bullet2"); }
void ads::Action_video_buyBullet3() { countShopVideo("count_view_ads_bullet3"); }
void ads::Action_video_buy_enegry() { countShopVideo("count_view_ads_enegry"); }
void ads::Action_video_buy_infinite() { countShopVideo("count_view_ads_infinite"); }

// ---------------------------------------------------------------- stored actions

bool ads::runStoredAction(const std::string& action) {
  // An empty text means that nothing was asked for and counts as success. Any other text has to
  // name an operation that exists and a live object to run it on; each failure is logged and
  // returned as false.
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
  // Takes the first object of the class that is not already destroyed. For "ads.Drum" that is a
  // live ads object, on which Drum is then called.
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
  // An exception must not escape into the SDK callback or coroutine that called this. In
  // appOpenClosed, for one, it would skip the cleanup and the request for the next ad.
  try {
    target->callOp(a.op);
  } catch (const std::exception& ex) {
    pl::log::error("ads: stored action '" + action + "' failed: " + ex.what());
    return false;
  }
  return true;
}
