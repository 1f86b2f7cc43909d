/*
 * Runs the gameplay screen: it shows and hides panels, drives the level timer and decides what
 * remains open when the player returns to the game. Other classes reach it through its shared
 * instance, and the panels' own active flags serve as the state that the checks read. Showing the
 * end panel sets the time scale to 0, which holds up the routines that wait in scaled time, while
 * those that must run on a stopped screen wait in real time. Each restartable routine keeps its
 * id, so that a new start first cancels the old one.
 */
#include "flow/canvasControll.h"

#include <cmath>
#include <string>

#include "ads/ads.h"
#include "flow/countDown.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Time.h"
#include "state/Data.h"
#include "ads/controllEvent.h"
#include "state/SavedKeys.h"

// These strings are the names by which pl::links finds fields and operations at run time, so
// renaming one breaks lookups that the compiler can't check. timeOut is not registered and is
// reached only through runTime.
PL_REGISTER(canvasControll) {
  c.field("panelPause", &canvasControll::panelPause);
  c.field("panelOptions", &canvasControll::panelOptions);
  c.field("panelSetting", &canvasControll::panelSetting);
  c.field("panelRate", &canvasControll::panelRate);
  c.field("panelLose", &canvasControll::panelLose);
  c.field("panelEndGame", &canvasControll::panelEndGame);
  c.field("panelLevelComplete", &canvasControll::panelLevelComplete);
  c.field("panelBonus", &canvasControll::panelBonus);
  c.field("panelGiftBox", &canvasControll::panelGiftBox);
  c.field("panelPrincess_", &canvasControll::panelPrincess_);
  c.field("panelShop", &canvasControll::panelShop);
  c.field("panelBlack", &canvasControll::panelBlack);
  c.field("panelSelectLevel1", &canvasControll::panelSelectLevel1);
  c.field("panelSelectLevel", &canvasControll::panelSelectLevel);
  c.field("popupNeedInternet", &canvasControll::popupNeedInternet);
  c.field("listButton", &canvasControll::listButton);
  c.field("btFire", &canvasControll::btFire);
  c.field("imgBtFire", &canvasControll::imgBtFire);
  c.field("imgCoinInBtfire", &canvasControll::imgCoinInBtfire);
  c.field("btClosePanelLose", &canvasControll::btClosePanelLose);
  c.field("btNoBonus", &canvasControll::btNoBonus);
  c.field("btBonus", &canvasControll::btBonus);
  c.field("pNoBonus", &canvasControll::pNoBonus);
  c.field("btSkipLevel", &canvasControll::btSkipLevel);
  c.field("loseAfterEndTimer", &canvasControll::loseAfterEndTimer);
  c.field("G_textCoinPlus", &canvasControll::G_textCoinPlus);
  c.field("textTimer", &canvasControll::textTimer);
  c.field("textPoint", &canvasControll::textPoint);
  c.field("textUpdateHeart", &canvasControll::textUpdateHeart);
  c.field("textUpDateKillBot", &canvasControll::textUpDateKillBot);
  c.field("textNameLevel", &canvasControll::textNameLevel);
  c.field("textCoinInSelectLevel1", &canvasControll::textCoinInSelectLevel1);
  c.field("textCoinReward", &canvasControll::textCoinReward);
  c.field("textCoinPlust", &canvasControll::textCoinPlust);
  c.field("textCoinLC", &canvasControll::textCoinLC);
  c.field("textPointLC", &canvasControll::textPointLC);
  c.field("textPointLCmax", &canvasControll::textPointLCmax);
  c.field("ImgStartBot1", &canvasControll::ImgStartBot1);
  c.field("ImgStartBot2", &canvasControll::ImgStartBot2);
  c.field("ImgStartBot3", &canvasControll::ImgStartBot3);
  c.field("imgStartNewDefault", &canvasControll::imgStartNewDefault);
  c.field("imgStartNewAf", &canvasControll::imgStartNewAf);
  c.field("imgStartDefault", &canvasControll::imgStartDefault);
  c.field("imgStartAfter", &canvasControll::imgStartAfter);
  c.field("spriteFireDefault", &canvasControll::spriteFireDefault);
  c.field("spriteFireDarts", &canvasControll::spriteFireDarts);
  c.field("spriteFire3", &canvasControll::spriteFire3);
  c.field("spriteFireAf", &canvasControll::spriteFireAf);
  c.field("m1", &canvasControll::m1);
  c.field("m2", &canvasControll::m2);
  c.field("m3", &canvasControll::m3);
  c.field("m4", &canvasControll::m4);
  c.field("m5", &canvasControll::m5);
  c.field("m6", &canvasControll::m6);
  c.field("m7", &canvasControll::m7);
  c.field("m8", &canvasControll::m8);
  c.field("m9", &canvasControll::m9);
  c.field("m10", &canvasControll::m10);
  c.field("BG", &canvasControll::BG);
  c.field("countC", &canvasControll::countC);
  c.field("vtS", &canvasControll::vtS);
  c.field("timeStop", &canvasControll::timeStop);
  c.field("stopRunTime", &canvasControll::stopRunTime);
  c.field("isClear", &canvasControll::isClear);
  c.field("showBI", &canvasControll::showBI);
  c.op("setImageForSelect", &canvasControll::setImageForSelect);
  c.op("checkClear", &canvasControll::checkClear);
  c.op("CheckShowBannerIngame", &canvasControll::CheckShowBannerIngame);
  c.op("showPanelEndGame", &canvasControll::showPanelEndGame);
  c.op("showPanelBlack", &canvasControll::showPanelBlack);
  c.op("waitPanelBlack", &canvasControll::waitPanelBlack);
  c.op("StartTime", &canvasControll::StartTime);
  c.op("StopTime", &canvasControll::StopTime);
  c.op("continueTime", &canvasControll::continueTime);
  c.op("RestartTime", &canvasControll::RestartTime);
  c.op("runTime", &canvasControll::runTime);
  c.op("setImgStartBot", &canvasControll::setImgStartBot);
  c.op("movePopupInternet", &canvasControll::movePopupInternet);
  c.op("waitPopupInternet", &canvasControll::waitPopupInternet);
  c.op("moveBackPopupInternet", &canvasControll::moveBackPopupInternet);
  c.op("activeInPause", &canvasControll::activeInPause);
  c.op("waitOffETL", &canvasControll::waitOffETL);
}

namespace {
// The ad scheduler's banners, when there is one.
void showBottomBanner() {
  if (auto* a = ads::instance) a->showBanner();
}
void hideBannerIngame() {
  if (auto* a = ads::instance) a->hideBannerIngame();
}

// Tests the object's own active flag; an unset reference counts as not showing, so panels missing
// from a scene need no special care in the checks below.
bool showing(const pl::Ref<pl::GameObject>& go) { return go && go->activeSelf(); }
void setShown(const pl::Ref<pl::GameObject>& go, bool on) {
  if (go) go->setActive(on);
}

// A panel the flow controller owns but may not declare yet, found by its scene name.
bool namedPanelShowing(const char* name) {
  pl::Engine* e = pl::Engine::current();
  pl::GameObject* go = e ? e->find(name) : nullptr;
  return go && go->activeSelf();
}

bool iceBonusShowing() { return namedPanelShowing("panelBonusBullectIce"); }

std::string secondsText(float t) {
  // Whole values print without decimals, so 59 gives "59". The 1e9 limit keeps the cast to an
  // integer well within range.
  if (std::floor(t) == t && std::fabs(t) < 1e9f) return std::to_string(static_cast<long long>(t));
  std::string s = std::to_string(t);
  while (!s.empty() && s.back() == '0') s.pop_back();
  // Trimming stops at the decimal point, so 7.5 goes from "7.500000" to "7.5", and a whole value
  // past the limit loses its bare point here but keeps its own zeros.
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

void canvasControll::awake() {
  claimInstance();
  // A scene may set only panelSelectLevel1; both references then mean the same object.
  if (!panelSelectLevel) panelSelectLevel = panelSelectLevel1;
  setShown(panelSelectLevel1, true);
  if (textCoinInSelectLevel1) textCoinInSelectLevel1->text = std::to_string(pl::Prefs::GetInt("coin", 0));
}

void canvasControll::start() {
  // Page themes: the first letter of the names at positions 1, 12, 22, ..., 92 of the load order.
  const std::string order = Data::MapLoadOder.get();
  std::string* pages[10] = {&m1, &m2, &m3, &m4, &m5, &m6, &m7, &m8, &m9, &m10};
  if (!order.empty()) m1 = order.substr(0, 1);
  countC = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] != '_') continue;
    ++countC;
    // countC is the number of underscores passed, so the name after this one is number countC + 1.
    // The 11th underscore leads to name 12 and fills pages[1], which is m2; the 91st leads to name
    // 92 and fills m10. The lower bound keeps the first underscore from overwriting m1, the upper
    // one keeps the index within the ten pages, and the length test covers an order ending in an
    // underscore.
    if (countC % 10 == 1 && countC >= 11 && countC <= 91 && i + 1 < order.size()) {
      vtS = static_cast<int>(i + 1);
      *pages[countC / 10] = order.substr(i + 1, 1);
    }
  }
  countC = 0;
  timeStop = static_cast<float>(Data::Timer.get());
}

// Stores its answer in isClear instead of returning it, so call this right before reading the
// field. The dialog panel belongs to gameControll and is left out when there is no instance.
// panelOptions, panelBlack and the no-connection popup do not count as covering.
void canvasControll::checkClear() {
  gameControll* gc = gameControll::instance;
  const bool covered = showing(panelPause) || showing(panelSetting) || showing(panelRate) ||
                       showing(panelLose) || showing(panelEndGame) || showing(panelLevelComplete) ||
                       showing(panelGiftBox) || showing(panelPrincess_) || showing(panelBonus) ||
                       (gc && showing(gc->panelDialog)) || showing(panelSelectLevel1) ||
                       showing(panelShop) || iceBonusShowing();
  isClear = !covered;
}

// Looks at fewer panels than checkClear: with only the shop or the settings open, showBI is still
// true while isClear is false.
void canvasControll::CheckShowBannerIngame() {
  if (showing(panelRate) || showing(panelPause) || showing(panelLevelComplete) || showing(panelEndGame) ||
      showing(panelLose))
    showBI = false;
  else
    showBI = !showing(panelBonus);
}

void canvasControll::showPanelEndGame() {
  pl::Time::setTimeScale(0);
  setShown(panelEndGame, true);
  hideBannerIngame();
  showBottomBanner();
  gameControll* gc = gameControll::instance;
  // Without a gameControll the button is hidden. With loseToSkipLevel at 3, a third loss shows it
  // on level 99 but not on level 100.
  const bool skip = gc && gc->countLose >= gc->loseToSkipLevel && gc->levelLuu <= 99;
  setShown(btSkipLevel, skip);
}

void canvasControll::showPanelBlack() {
  // An earlier cover's wait has to be cancelled, or it would end the new one too soon: a second
  // call 0.2 s after the first would be hidden after only 0.1 s.
  stopRoutine(blackCo_);
  setShown(panelBlack, true);
  blackCo_ = startRoutine(waitPanelBlack());
}

pl::Routine canvasControll::waitPanelBlack() {
  // Scaled time: while the time scale is 0 the cover stays up.
  co_await pl::WaitSeconds{0.3};
  setShown(panelBlack, false);
}

// ---- level timer

void canvasControll::StartTime() {
  // Two running timers would both lower timeStop and the clock would run at double speed, so the
  // old routine is stopped first.
  stopRoutine(co);
  co = startRoutine(runTime());
}

// Only raises a flag. runTime reads it at the top of its loop, so the routine ends when its
// current wait is over, and timeStop keeps its value for continueTime.
void canvasControll::StopTime() { stopRunTime = true; }

void canvasControll::continueTime() {
  // The flag must be cleared before the start, since runTime would otherwise return at once.
  stopRunTime = false;
  StartTime();
}

// Goes back to the full stored time, where continueTime carries on from what is left.
void canvasControll::RestartTime() {
  timeStop = static_cast<float>(Data::Timer.get());
  stopRunTime = false;
  StartTime();
}

pl::Routine canvasControll::runTime() {
  for (;;) {
    if (stopRunTime) co_return;
    if (timeStop >= 0) {
      // The second is taken off before the wait, so a 60 second timer shows "59s" as soon as it
      // starts.
      timeStop -= 1;
      if (textTimer) textTimer->text = secondsText(timeStop) + "s";
      co_await pl::WaitSeconds{1};
    } else {
      timeOut();
      co_return;
    }
  }
}

void canvasControll::timeOut() {
  showPanelEndGame();
  setShown(loseAfterEndTimer, true);
  gameControll* gc = gameControll::instance;
  levelControll* lc = levelControll::instance;
  // The running level's own name is preferred, then the name held by gameControll, then an empty
  // one.
  const std::string name = lc ? lc->nameLV : (gc ? gc->chuoi : std::string());
  if (auto* f = controllEvent::instance; lc && f)
    f->LogEvent2ParamValue("level_lose", "level", "name_level", std::to_string(gc ? gc->levelLuu : 0), name);
  // The loss is counted even when no event could be logged. countDown::OnEnd builds its key the
  // same way, so both kinds of loss add to one count per level name.
  const std::string key = savedKeys::levelKey("count_lose", name);
  pl::Prefs::AddInt(key, 1);
}

// ---- stars

void canvasControll::setImgStartBot(int n) {
  pl::UIImage* stars[3] = {ImgStartBot1.get(), ImgStartBot2.get(), ImgStartBot3.get()};
  if (n == 0) {
    for (pl::UIImage* s : stars)
      if (s) s->sprite = imgStartNewDefault;
  } else if (n >= 1 && n <= 3) {
    // Lower stars are left as they are: 2 changes only the second image, so the first must have
    // been filled by its own call.
    if (stars[n - 1]) stars[n - 1]->sprite = imgStartNewAf;
  }
}

// ---- no-connection popup

void canvasControll::movePopupInternet() {
  if (pl::AppServices::internetReachable()) return;
  // Cancels the pending hide, so that a repeated request keeps the popup up for a full two seconds
  // from now.
  stopRoutine(internetCo_);
  setShown(popupNeedInternet, true);
  internetCo_ = startRoutine(waitPopupInternet());
}

pl::Routine canvasControll::waitPopupInternet() {
  // Real time, so the popup also goes away while the game is paused at time scale 0.
  co_await pl::WaitRealSeconds{2};
  setShown(popupNeedInternet, false);
}

void canvasControll::moveBackPopupInternet() {
  stopRoutine(internetCo_);
  setShown(popupNeedInternet, false);
}

pl::Routine canvasControll::waitOffETL() {
  // The time-up notice appears together with the end panel, which sets the time scale to 0; a
  // scaled wait would not finish there.
  co_await pl::WaitRealSeconds{2};
  setShown(loseAfterEndTimer, false);
}

// ---- return from the background

void canvasControll::activeInPause() {
  // Coming back from an ad closes the pause menu and resumes play directly. The flag is cleared so
  // that the next return takes the normal path below.
  if (ads* a = ads::instance; a && a->afterCloseADS) {
    a->afterCloseADS = false;
    setShown(panelPause, false);
    setShown(panelOptions, false);
    a->showBannerIngame();  // it waits 0.5 s itself
    pl::Time::setTimeScale(1);
    return;
  }
  if (showing(panelPause)) showBottomBanner();

  const bool levelComplete = showing(panelLevelComplete);
  const bool iceOrGift = iceBonusShowing() || showing(panelGiftBox);
  // The first matching case wins, so the order sets the priority: settings, save-me panel, bonus,
  // end panel. Cases that leave the time scale alone keep the game stopped.
  if (showing(panelSetting)) {
    setShown(panelPause, false);
    showBottomBanner();
  } else if (showing(panelLose)) {
    setShown(panelLose, false);
    setShown(panelPause, false);
    setShown(panelLose, true);
    showBottomBanner();
    // The countdown waits in scaled time, so it needs the time scale back at 1 to move.
    pl::Time::setTimeScale(1);
    // Hiding the panel above stopped its countdown, so it starts over from the full Duration.
    // Being is used instead of countD because it leaves the close button alone.
    if (countDown* cd = panelLose->getComponent<countDown>()) cd->Being(cd->Duration);
  } else if (!levelComplete && showing(panelBonus)) {
    hideBannerIngame();
    showBottomBanner();
    pl::Time::setTimeScale(1);
    setShown(panelLose, false);
    setShown(panelPause, false);
  } else if (!levelComplete && !iceOrGift && showing(panelEndGame)) {
    setShown(panelPause, false);
    showBottomBanner();
  } else if (!levelComplete && !iceOrGift && !showing(panelRate)) {
    // the pause menu stays
  } else if (!levelComplete) {
    // Reached when the ice bonus, the gift box or the rating panel is open and no earlier case
    // matched: the pause menu makes way for it and time stays as it was.
    setShown(panelPause, false);
  } else {
    // The level-complete panel is showing here, so the menus over it close and time runs again.
    setShown(panelLose, false);
    setShown(panelPause, false);
    pl::Time::setTimeScale(1);
  }
}
