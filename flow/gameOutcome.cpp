// The outcome of an attempt and the buttons around it: save-me, end panel, skip, restart, next
// level, home, pause and settings, rating, the fire and movement buttons and the no-connection
// popup. The ad scheduler is optional: without it every video reads "not loaded" and every
// interstitial call is skipped, so the not-ready paths run.
#include <cctype>
#include <fstream>
#include <iterator>

#include "ads/ads.h"
#include "flow/flowAds.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/JsonLimits.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Time.h"
#include "platform/media/Tween.h"
#include "platform/net/Web.h"
#include "player/cameraFollow.h"
#include "player/player.h"
#include "services/musicBackGround.h"
#include "state/Data.h"
#include "ads/controllEvent.h"
#include "state/SavedKeys.h"

namespace {
using namespace flowAds;

canvasControll* canvas() { return canvasControll::instance; }

// Panels are optional scene wiring, so an empty reference is skipped and callers need not test
// each one.
void setShown(const pl::Ref<pl::GameObject>& go, bool on) {
  if (go) go->setActive(on);
}

// ---- level identity
std::string templateName(const gameControll& gc) {
  // The loaded level's own name comes first; chuoi is used when no level is present or its name is
  // empty. Loss counts and events both take the name from here, so they refer to the same
  // template.
  if (levelControll::instance && !levelControll::instance->nameLV.empty()) return levelControll::instance->nameLV;
  return gc.chuoi;
}

// Adds one to the stored loss count of this level template and returns the new count.
int countStoredLoss(const gameControll& gc) {
  // Keyed by template name and not by level number, so the count stays with the template if the
  // map order changes.
  const std::string key = savedKeys::levelKey("count_lose", templateName(gc));
  const int n = pl::Prefs::GetInt(key, 0) + 1;
  pl::Prefs::SetInt(key, n);
  return n;
}

// The parameter name differs by path: "level_name" from the end panel shown after a save-me,
// "name_level" from closing the lose panel. The value is the template name in both cases.
void sendLevelLose(const gameControll& gc, const char* nameParam) {
  if (auto* f = controllEvent::instance)
    f->LogEvent2ParamValue("level_lose", "level", nameParam, std::to_string(gc.levelLuu), templateName(gc));
}

void stopLevelTimer() {
  if (auto* c = canvas()) c->StopTime();
}

// Restart and home pass true, which clears activeC before setVT runs; moving on to the next level
// passes false and leaves activeC alone.
void cameraToStart(bool stopFollowing) {
  if (auto* cam = cameraFollow::instance) {
    if (stopFollowing) cam->activeC = false;
    cam->setVT();
  }
}

bool campaignPlay() { return Data::TypePlay.get() == 1; }

void loadStartScene() {
  if (auto* e = pl::Engine::current()) e->loadScene(0);
}

// "connectivity_url" from settings.json in the data folder, or empty.
std::string connectivityUrlSetting() {
  const std::string file = pl::paths::settingsFile();
  // A missing path, file, key or valid object gives an empty string, which btTryAgain replaces
  // with connectivityUrl.
  if (file.empty()) return "";
  std::ifstream in(file, std::ios::binary);
  if (!in) return "";
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string why;
  const pl::Json j = pl::json::parseLimited(text, why);
  if (j.is_discarded() || !j.is_object()) return "";
  auto it = j.find("connectivity_url");
  if (it == j.end()) return "";
  // A value of the wrong type is logged, unlike the other failures, because the key was plainly
  // meant to be used.
  if (!it->is_string()) {
    pl::log::error("settings.json: \"connectivity_url\" is not a string; using " + std::string("the default page"));
    return "";
  }
  return it->get<std::string>();
}

}  // namespace

// ---------------------------------------------------------------- helpers

void gameControll::clickSound() {
  if (auto* m = musicBackGround::instance) m->playbtClickSound();
}

// timeShowInter and timeShowInter1 are points on the game clock, not durations, and both must have
// passed before an interstitial may be shown or requested.
bool gameControll::interGapsPassed() const {
  ads* a = ads::instance;
  if (!a) return true;  // nothing to show; the requests below are skipped as well
  const double now = pl::Time::time();
  return now > a->timeShowInter && now > a->timeShowInter1;
}

namespace {
// A notice shows, rises 2 units over 2 s, then hides and drops back. A notice still rising from
// an earlier tap is put back first, so it always starts at rest.
void riseNotice(pl::GameObject* t) {
  pl::tween::kill(t, true);
  // Read after the kill has put the notice back. Read in the middle of a rise, say 1 unit up, that
  // height would become the new rest position and the notice would creep upwards with repeated
  // taps.
  const float restY = t->localPosition().y;
  t->setActive(true);
  pl::tween::moveLocalY(t, restY + 2.0f, 2.0f).onComplete([t, restY] {
    t->setActive(false);
    pl::Vec3 p = t->localPosition();
    p.y = restY;
    t->setLocalPosition(p);
  });
}
}  // namespace

void gameControll::moveTextError() {
  if (!textError) return;
  pl::Time::setTimeScale(1);
  riseNotice(textError.get());
}

void gameControll::moveTextNoCoins() {
  if (textNoCoins) riseNotice(textNoCoins.get());
}

void gameControll::moveTextMoreLevels() {
  if (textMoreLevels) riseNotice(textMoreLevels.get());
}

// ---------------------------------------------------------------- save-me panel and end panel

void gameControll::btSaveMe() {
  if (auto* c = canvas()) setShown(c->panelLose, false);
  if (auto* f = controllEvent::instance)
    f->LogEvent2ParamValue("gameplay_saveme", "level", "level_name", std::to_string(levelLuu), templateName(*this));
  if (auto* a = ads::instance) {
    // The flag goes up after the reset, so the reset cannot take it down again.
    a->resetBool();
    a->video_save = true;
  }
  // The bottom banner makes way for the video. When the video starts, the method ends here and the
  // outcome arrives through the named callback or videoSaveClosed; when it does not, the banner
  // returns and the not-ready path runs.
  if (videoLoaded()) {
    hideBottomBanner();
    if (showVideo("ads.Action_video_save", "popup_saveme", "saveme")) return;
    showBottomBanner();
  }
  // This request serves a later tap. The current attempt does not wait for it and goes on to the
  // notice and the end panel.
  requestRewarded("popup_saveme");
  moveTextError();
  startRoutine(waitEndPanelAfterSaveMe());
}

pl::Routine gameControll::waitEndPanelAfterSaveMe() {
  // Real time, so the end panel still comes if the time scale is 0. The notice takes 2 s to rise
  // and is still moving when the panel opens.
  co_await pl::WaitRealSeconds{0.5};
  showEndPanelCounted();
}

namespace {
// The end panel after a lost attempt, with the bottom banner, the timer stopped and the loss
// reported and counted for the level. The skip button follows either that stored count (the
// video-not-ready path) or the losses in a row (`countLose`).
void showEndPanelAfterLoss(gameControll& gc, bool skipByStoredCount) {
  canvasControll* c = canvas();
  if (c) setShown(c->panelEndGame, true);
  hideBannerIngame();
  showBottomBanner();
  stopLevelTimer();
  sendLevelLose(gc, "level_name");
  // Counted on both paths, even when the skip button goes by countLose, so the stored number does
  // not miss a loss.
  const int stored = countStoredLoss(gc);
  const int losses = skipByStoredCount ? stored : gc.countLose;
  // With loseToSkipLevel at 3, the button appears from the third loss on. Level 100 does not offer
  // it, and a false result also hides a button left over from an earlier panel.
  if (c) setShown(c->btSkipLevel, losses >= gc.loseToSkipLevel && gc.levelLuu <= 99);
}
}  // namespace

void gameControll::showEndPanelCounted() { showEndPanelAfterLoss(*this, true); }

// Judges by countLose, which btRestart raises and NextLevel and btHome set back to 0.
void gameControll::videoSaveClosed() { showEndPanelAfterLoss(*this, false); }

void gameControll::btClosePanelLose() {
  clickSound();
  canvasControll* c = canvas();
  if (c) setShown(c->panelLose, false);
  // Raised before showInter, so it is already set when the interstitial opens.
  if (auto* a = ads::instance) a->loadInterWhenClosePopup = true;
  if (interGapsPassed()) {
    if (!interLoaded()) requestInterstitial();
    // The callback is empty: the end panel below opens whether or not an interstitial shows.
    showInter("gameControll.Drum");
  }
  if (c) c->showPanelEndGame();
  sendLevelLose(*this, "name_level");
  // The result is not needed here, but the next showEndPanelCounted for this template builds on
  // the stored count.
  countStoredLoss(*this);
  pl::Time::setTimeScale(1);
}

// ---------------------------------------------------------------- skip level

void gameControll::skipLevel() {
  // Follows the same steps as btSaveMe: reset, flag, banner off, video, and banner back if the
  // video does not start.
  if (auto* a = ads::instance) {
    a->resetBool();
    a->skipLevel = true;
  }
  if (videoLoaded()) {
    hideBottomBanner();
    if (showVideo("ads.Action_skipLevel", "skip_level", "skip_level")) return;
    showBottomBanner();
  }
  requestRewarded("skip_level");
  // Without a video the skip is still granted, at once.
  actionAfterSkipLevel();
}

void gameControll::actionAfterSkipLevel() {
  if (auto* cam = cameraFollow::instance) cam->activeC = false;
  pl::Prefs::AddInt("lU", 1, 1);
  // Read back from the store, so the field holds the same number as "lU" after the increase.
  levelUnlock = pl::Prefs::GetInt("lU", 1);
  pl::Time::setTimeScale(1);
  canvasControll* c = canvas();
  if (c) {
    setShown(c->panelEndGame, false);
    if (c->textCoinLC && levelControll::instance)
      c->textCoinLC->text = std::to_string(levelControll::instance->countCoinInLevel);
    setShown(c->panelLevelComplete, true);
    setShown(c->loseAfterEndTimer, false);
  }
  hideBottomBanner();
  hideBannerIngame();
  // A skipped level earns no score, so the panel shows 0 beside the stored best. The best is keyed
  // by level number, unlike the loss count, which is keyed by template name.
  if (c && c->textPointLC) c->textPointLC->text = "0";
  if (c && c->textPointLCmax) c->textPointLCmax->text = std::to_string(pl::Prefs::GetInt(savedKeys::levelKey("point", levelLuu), 0));
  // The three stars get the default picture, since a skip earns none.
  const std::string empty = c ? c->imgStartNewDefault : std::string();
  for (auto* img : {listImgStartLC.get(), listImgStartLC1.get(), listImgStartLC2.get()})
    if (img) img->sprite = empty;
}

// ---------------------------------------------------------------- restart

void gameControll::restartCore() {
  // The interstitial, when due, shows over the restarted level; nothing waits for it.
  if (interGapsPassed()) {
    if (auto* a = ads::instance) a->loadInterWhenRestart = true;
    if (!interLoaded()) requestInterstitial();
    showInter("gameControll.Drum_");
  }
  // The shot price starts again from gia, so increases from the last attempt do not carry over.
  // btHome and the campaign path of NextLevel do the same.
  priceOfBullets = gia;
  if (auto* f = controllEvent::instance) f->LogEvent1ParamValueString("gameplay_restart", "level_name", std::to_string(levelLuu));
  clickSound();
  // A restart can come from the pause menu, where the time scale is 0.
  pl::Time::setTimeScale(1);
  selectLevel1(levelLuu);
  cameraToStart(true);
  if (auto* c = canvas()) {
    setShown(c->panelLevelComplete, false);
    setShown(c->panelPause, false);
    setShown(c->panelEndGame, false);
  }
  // The pause panel may be wired here or on the canvas, so both references are hidden.
  setShown(panelPause, false);
  // Set before updateHeart, which refreshes the display of lives.
  countHeart = 3;
  updateHeart();
}

void gameControll::btRestart() {
  restartCore();
  // A restart from this button counts as a loss in a row and so brings the skip button closer.
  countLose += 1;
}

// Unlike btRestart, leaves countLose alone and also hides loseAfterEndTimer.
void gameControll::btRestart1() {
  restartCore();
  if (auto* c = canvas()) setShown(c->loseAfterEndTimer, false);
}

// ---------------------------------------------------------------- next level, home, exits

void gameControll::NextLevel() {
  if (pl::Prefs::GetInt("saveNeedInternet", 0) == 1) level_need_internet = 1;
  // The refusal returns before the level-complete panel is hidden, so the player can press the
  // button again once connected. It also stores the flag that makes later checks apply from level
  // 1.
  if (!pl::AppServices::internetReachable() && levelLuu >= level_need_internet) {
    if (auto* c = canvas()) c->movePopupInternet();
    setShown(popupNoInternet, true);
    pl::Prefs::SetInt("saveNeedInternet", 1);
    return;
  }
  if (auto* c = canvas()) setShown(c->panelLevelComplete, false);

  // With maxLevel 60, level 59 leads on to 60, while finishing 60 falls through to the branches
  // below.
  if (maxLevel > static_cast<float>(levelLuu)) {
    // The load below does not wait for the interstitial; the next level is prepared behind it.
    if (interGapsPassed()) {
      if (auto* a = ads::instance) a->interNextLevel = true;
      if (!interLoaded()) requestInterstitial();
      showInter("ads.InterNextLevel");
    }
    if (campaignPlay()) {
      setShown(popupNoInternet, false);
      priceOfBullets = gia;
      selectLevel1(levelLuu + 1);
      cameraToStart(false);
      if (auto* f = controllEvent::instance) f->LogEvent1ParamValueString("gameplay_next", "level_name", std::to_string(levelLuu));
    } else {
      // Stored before the scene changes, because this controller's own fields do not carry the
      // request over.
      Data::OpenPopupDaily.set(true);
      loadStartScene();
    }
  } else if (levelSelectWhenWin != 0) {
    // A non-zero levelSelectWhenWin names the level to continue with after the last one; 12.0
    // loads level 12. With 0 the player goes home instead.
    selectLevel1(static_cast<int>(levelSelectWhenWin));
    cameraToStart(false);
    moveTextMoreLevels();
  } else {
    cameraToStart(false);
    btHome();
    moveTextMoreLevels();  // past the last open level: say why there is no next one
  }
  // Moving on ends the run of losses, whichever branch was taken.
  countLose = 0;
}

void gameControll::btHome() {
  countLose = 0;
  countHeart = 3;
  priceOfBullets = gia;
  clickSound();
  // A daily game goes back to the start scene with its popup requested, and TypePlay returns to
  // campaign so that the next game does not start as a daily one. The clean-up below is for
  // campaign play, which stays in this scene.
  if (!campaignPlay()) {
    Data::TypePlay.set(1);
    Data::OpenPopupDaily.set(true);
    loadStartScene();
    return;
  }
  pl::Time::setTimeScale(1);
  // Called before destroyLevel, while the level's controller can still be reached.
  if (auto* lc = levelControll::instance) lc->destroyGirdBGTam();
  destroyLevel();
  canvasControll* c = canvas();
  // The panel wired on this object wins; the canvas's own is the fallback.
  pl::GameObject* grid = panelSelectLevel ? panelSelectLevel.get() : (c ? c->panelSelectLevel.get() : nullptr);
  if (grid) grid->setActive(true);
  if (c && c->textCoinInSelectLevel1) c->textCoinInSelectLevel1->text = std::to_string(pl::Prefs::GetInt("coin", 0));
  setShown(controlButtons, false);
  setShown(panelPause, false);
  if (c) {
    setShown(c->listButton, false);
    setShown(c->panelPause, false);
    setShown(c->panelEndGame, false);
    setShown(c->panelLose, false);
    setShown(c->panelLevelComplete, false);
    setShown(c->loseAfterEndTimer, false);
  }
  cameraToStart(true);
  // The lock pictures matter when ULL is on; with it off, selectLevel lets levels up to 100
  // through.
  if (ULL) unlockLevel();
  setImgBT();
  updateHeart();
}

void gameControll::btBackToStart() { loadStartScene(); }

void gameControll::openPanelShop() {
  // Left in the store as a request that outlives the scene change.
  Data::OpenShop.set(true);
  loadStartScene();
}

void gameControll::closePanelShop() {
  if (auto* c = canvas()) setShown(c->panelShop, false);
}

// ---------------------------------------------------------------- pause and settings

void gameControll::btPause() {
  clickSound();
  hideBannerIngame();
  showBottomBanner();
  pl::Time::setTimeScale(0);
  canvasControll* c = canvas();
  // Here the canvas's panel wins and the local one is the fallback. btPlay and the close handlers
  // choose in the same way, so they hide the panel that was opened.
  setShown(c && c->panelPause ? c->panelPause : panelPause, true);
  setShown(c && c->panelOptions ? c->panelOptions : panelOptions, true);
}

void gameControll::btPlay() {
  clickSound();
  // Restored before leavePause, whose banner swap waits in game time.
  pl::Time::setTimeScale(1);
  canvasControll* c = canvas();
  setShown(c && c->panelPause ? c->panelPause : panelPause, false);
  leavePause();
}

// The options side panel opened with the pause panel goes with it, and play gets its in-game
// banner back in place of the bottom one, as after the other pause-menu closes.
void gameControll::leavePause() {
  canvasControll* c = canvas();
  setShown(c && c->panelOptions ? c->panelOptions : panelOptions, false);
  ActionAfInterForBT();
}

void gameControll::btSetting() {
  clickSound();
  if (auto* c = canvas()) setShown(c->panelSetting, true);
  pl::Time::setTimeScale(0);
  hideBannerIngame();
  showBottomBanner();
}

void gameControll::closePopupCommon(pl::GameObject* panel, bool hideFirst) {
  clickSound();
  if (hideFirst && panel) panel->setActive(false);
  // Three cases: gaps passed and an interstitial loaded, it shows and the banner swap runs as its
  // callback; gaps passed but none loaded, the swap runs now and one is requested for later; gaps
  // not passed, just the swap.
  if (interGapsPassed() && interLoaded()) {
    showInter("gameControll.ActionAfInterForBT");
  } else if (interGapsPassed()) {
    ActionAfInterForBT();
    requestInterstitial();
  } else {
    ActionAfInterForBT();
  }
  if (hideFirst) return;
  if (panel) panel->setActive(false);
  pl::Time::setTimeScale(1);
  if (auto* a = ads::instance) a->loadInterWhenClosePopup = true;
}

void gameControll::btClosePause() {
  canvasControll* c = canvas();
  closePopupCommon(c && c->panelPause ? c->panelPause.get() : panelPause.get(), false);
  setShown(c && c->panelOptions ? c->panelOptions : panelOptions, false);
}

void gameControll::btClosePause1() {
  canvasControll* c = canvas();
  closePopupCommon(c && c->panelPause ? c->panelPause.get() : panelPause.get(), true);
  setShown(c && c->panelOptions ? c->panelOptions : panelOptions, false);
}

void gameControll::btCloseSetting() {
  canvasControll* c = canvas();
  closePopupCommon(c ? c->panelSetting.get() : nullptr, false);
}

void gameControll::ActionAfInterForBT() {
  // Dropping the earlier wait keeps a single swap pending when panels are closed in quick
  // succession.
  stopRoutine(bannerCo_);
  bannerCo_ = startRoutine(waitActionAfInterForBT());
}

pl::Routine gameControll::waitActionAfInterForBT() {
  // Game time, unlike the real-time waits elsewhere, so it does not run out while the time scale
  // is 0.
  co_await pl::WaitSeconds{0.5};
  hideBottomBanner();
  // The in-game banner returns during an unfinished run. With no player, or after the finish, the
  // bottom banner goes away and nothing replaces it.
  if (auto* p = player::instance; p && !p->isFinished) showBannerIngame();
}

// ---------------------------------------------------------------- rating

void gameControll::OnRateTapped(int index) {
  clickSound();
  for (size_t k = 0; k < listRateButtons.size(); ++k) {
    pl::UIButton* b = listRateButtons[k].get();
    pl::UIImage* img = b ? b->gameObject()->getComponent<pl::UIImage>() : nullptr;
    // The index is 0-based: tapping the fourth button sends 3, which lights buttons 0 to 3 and
    // stores star = 3.
    if (img) img->sprite = static_cast<int>(k) <= index ? ratedStar : defaultStar;
  }
  star = index;
}

void gameControll::btSubmit() {
  clickSound();
  isRated = true;
  // Stored for low ratings too, so the answer is remembered whatever its value.
  pl::Prefs::SetInt("isRate", 1);
  if (auto* c = canvas()) setShown(c->panelRate, false);
  pl::Time::setTimeScale(1);
  // More than 2 means the fourth or fifth button; three stars or fewer just close the panel.
  if (star > 2) pl::AppServices::openUrl("market://details?id=" + applicationId);
}

// Closes the panel without writing "isRate", so the player does not count as having rated.
void gameControll::btLater() {
  clickSound();
  if (auto* c = canvas()) setShown(c->panelRate, false);
  pl::Time::setTimeScale(1);
}

// ---------------------------------------------------------------- fire and movement buttons

void gameControll::btFire() {
  if (notFire) return;
  if (auto* p = player::instance) p->fire();
  // Taps are ignored until timeDelayFire has passed. The unlock is called by its name as a string,
  // so renaming clearNotFire means changing the string as well.
  notFire = true;
  invoke("clearNotFire", timeDelayFire);
}

// Ice shots go straight to the player and neither check nor set the notFire lock.
void gameControll::btFire_Ice() {
  if (auto* p = player::instance) p->fireIce();
}

void gameControll::btRunLeftDown() {
  if (auto* p = player::instance) p->btRunLDown();
}
void gameControll::btRunRightDown() {
  if (auto* p = player::instance) p->btRunRDown();
}
// One release handler serves both run buttons.
void gameControll::btRunUp() {
  if (auto* p = player::instance) p->btRunUp();
}
void gameControll::btJumpDown() {
  if (auto* p = player::instance) p->btJumpDown();
}
void gameControll::btJumpUp() {
  if (auto* p = player::instance) p->btJumpUp();
}

// ---------------------------------------------------------------- sounds and vibration

void gameControll::playSoundJump() { if (Ad) Ad->playOneShot(jumpA); }
void gameControll::playSoundHit() { if (Ad) Ad->playOneShot(hitA); }
void gameControll::playSoundDie() { if (Ad) Ad->playOneShot(dieA); }
void gameControll::playSoundWin() { if (Ad) Ad->playOneShot(win); }
void gameControll::playSoundGetfruist() { if (Ad) Ad->playOneShot(getFruist); }
void gameControll::playSoundShoot() { if (Ad) Ad->playOneShot(shoot); }
void gameControll::playSoundBrick() { if (Ad) Ad->playOneShot(brick); }

void gameControll::Vibrate() {
  // The stored value has the opposite sense of the field isVibrated: 1 in the store means off, and
  // a missing value means vibration is allowed.
  if (pl::Prefs::GetInt("isVibrated", 0) != 1) pl::AppServices::vibrate();
}

// ---------------------------------------------------------------- no-connection popup

void gameControll::btTryAgain() {
  if (textOfPopupNoInternet) textOfPopupNoInternet->text = "LOADING...";
  stopRoutine(tryAgainCo_);
  // Makes answers to earlier taps stale. After two quick taps the current token is 2, so the first
  // answer arrives with 1 and is dropped instead of overwriting the newer result.
  const int token = ++tryAgainToken_;
  pl::Ref<gameControll> self(this);
  // Read at each tap, so a changed settings file takes effect without a restart. An empty result
  // falls back to the field.
  std::string url = connectivityUrlSetting();
  if (url.empty()) url = connectivityUrl;
  pl::web::get(url, 10, [self, token](const pl::web::Response& r) {
    gameControll* gc = self.get();
    if (!gc || token != gc->tryAgainToken_) return;  // gone, or a newer tap took over
    if (!r.ok) {
      pl::log::info("connectivity check failed: " + r.error);
      if (gc->textOfPopupNoInternet) gc->textOfPopupNoInternet->text = "NO INTERNET CONNECTION";
      return;
    }
    // A video already loaded is kept: replacing it could leave none if the new load fails.
    if (!videoLoaded()) requestRewarded("no_internet");
    // A successful answer does not change the text yet: the routine started here first gives the
    // requested video time to load.
    gc->stopRoutine(gc->tryAgainCo_);
    gc->tryAgainCo_ = gc->startRoutine(gc->waitTryAgain());
  });
}

pl::Routine gameControll::waitTryAgain() {
  co_await pl::WaitRealSeconds{4};
  // The final text depends on whether a video is loaded, not on the page answer alone; a
  // connection without a video still reads as no connection.
  if (textOfPopupNoInternet) textOfPopupNoInternet->text = videoLoaded() ? "IS CONNECTED" : "NO INTERNET CONNECTION";
}

// ---------------------------------------------------------------- ad eligibility

void gameControll::setIN_or_NotIn() {
  // This launch's country is found by the services object; unknown until it answers.
  const musicBackGround* m = musicBackGround::instance;
  applyCountryRule(m ? m->coumtry : std::string());
}

void gameControll::applyCountryRule(const std::string& current) {
  std::string list = Data::List_country.get();
  // The list is upper-cased but `current` is not, so a match needs `current` in capitals.
  for (char& ch : list) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const size_t cut = list.find('_');
  if (cut == std::string::npos) {
    IN_or_NotIn = false;
    return;
  }
  // "in_us,vn_x" becomes "IN_US,VN_X": the rule is "IN", the rest is "US,VN", and what follows the
  // second underscore is ignored. Without a second underscore the rest runs to the end.
  const std::string rule = list.substr(0, cut);
  const size_t cut2 = list.find('_', cut + 1);
  const std::string rest = list.substr(cut + 1, cut2 == std::string::npos ? std::string::npos : cut2 - cut - 1);
  arrListCountry = {rule, rest};
  // The comma split turns "US,VN" into two codes compared one by one; a rest without a comma is
  // compared whole.
  if (rest.find(',') != std::string::npos) {
    childOfListCountry.clear();
    size_t from = 0;
    while (true) {
      const size_t comma = rest.find(',', from);
      childOfListCountry.push_back(rest.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    for (const auto& code : childOfListCountry)
      if (code == current) isHasChild = true;
  } else if (rest == current) {
    isHasChild = true;
  }
  // The default of one space matches no country code, so without a stored first country the result
  // is false.
  const bool sameAsFirst = pl::Prefs::GetString("coumtry_first", " ") == current;
  // The country must be the one stored first, and the rule decides the rest. "IN" wants it listed,
  // and another word wants it not listed: "NOT_US" with VN both stored and current gives true,
  // while "IN_US" gives false.
  IN_or_NotIn = sameAsFirst && (rule == "IN" ? isHasChild : !isHasChild);
}
