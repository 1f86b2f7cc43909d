/*
 * Fills the start screen from saved prefs and leads the player on from it. Menu buttons go through
 * interstitialGate, which either runs their action directly or hands its name to the ad scheduler,
 * to run once the interstitial closes. The ways into play meet in loadScenes and loadS, whose
 * timed bar ends by loading scene 1. start() also uses up one-time requests left in Data to open
 * the daily popup or the shop. The small components at the end handle button wobble, camera size,
 * notch offset and objects kept across scenes.
 */
#include "menus/controllStart.h"

#include <cstdio>

#include "ads/ads.h"
#include "menus/shop.h"
#include "platform/sdk/AppServices.h"
#include "platform/media/CameraRules.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Time.h"
#include "platform/media/Tween.h"
#include "services/musicBackGround.h"
#include "state/Data.h"
#include "ads/controllEvent.h"

// The ActionOpen names below are also spelled out in the interstitialGate calls, as
// "controllStart." plus the name. Rename one here and its call must change too, or the action
// stored for an interstitial's close no longer matches.
PL_REGISTER(controllStart) {
  c.field("panelSetting", &controllStart::panelSetting);
  c.field("panelShop", &controllStart::panelShop);
  c.field("panelGifBox", &controllStart::panelGifBox);
  c.field("popupSpin", &controllStart::popupSpin);
  c.field("popupDaily", &controllStart::popupDaily);
  c.field("panelLoading", &controllStart::panelLoading);
  c.field("btPlay", &controllStart::btPlay);
  c.field("btSelect", &controllStart::btSelect);
  c.field("imgOfBtPlay", &controllStart::imgOfBtPlay);
  c.field("btOpenFaceBook", &controllStart::btOpenFaceBook);
  c.field("Error", &controllStart::Error);
  c.field("sliderLoadding", &controllStart::sliderLoadding);
  c.field("session", &controllStart::session);
  c.field("textCoin", &controllStart::textCoin);
  c.field("texrCoinGiftBox", &controllStart::texrCoinGiftBox);
  c.field("textLevel", &controllStart::textLevel);
  c.field("CBtStart", &controllStart::CBtStart);
  c.field("str", &controllStart::str);
  c.op("updateCoin", &controllStart::updateCoin);
  c.op("btSetting", &controllStart::btSetting);
  c.op("ActionOpenSetting", &controllStart::ActionOpenSetting);
  c.op("offSetting", &controllStart::offSetting);
  c.op("BtPlay", &controllStart::BtPlay);
  c.op("selectLevel", &controllStart::selectLevel);
  c.op("LoadType2", &controllStart::LoadType2);
  c.op("loadScenes", &controllStart::loadScenes);
  c.op("loadS", &controllStart::loadS);
  c.op("btOpenShop", &controllStart::btOpenShop);
  c.op("ActionOpenShop", &controllStart::ActionOpenShop);
  c.op("OpenShop_", &controllStart::OpenShop_);
  c.op("closeShop", &controllStart::closeShop);
  c.op("btWatchVideo", &controllStart::btWatchVideo);
  c.op("ActionOpenGiftBox", &controllStart::ActionOpenGiftBox);
  c.op("video", &controllStart::video);
  c.op("closePanelGiftBox", &controllStart::closePanelGiftBox);
  c.op("moveTextError", &controllStart::moveTextError);
  c.op("OpenFaceBook", &controllStart::OpenFaceBook);
  c.op("btUnlock", &controllStart::btUnlock);
  c.op("OpenPopupSpin", &controllStart::OpenPopupSpin);
  c.op("ActionOpenSpin", &controllStart::ActionOpenSpin);
  c.op("OpenPopupDaily", &controllStart::OpenPopupDaily);
  c.op("ActionOpenDaily", &controllStart::ActionOpenDaily);
  c.op("CheckShowShop", &controllStart::CheckShowShop);
}

PL_REGISTER(ControllerBtStart) {
  c.field("listBT", &ControllerBtStart::listBT);
  c.op("StartRun", &ControllerBtStart::StartRun);
}

PL_REGISTER(MatchWidth) { c.field("m_camera", &MatchWidth::m_camera); }

PL_REGISTER(OnOffWithDevice) {
  c.field("Android", &OnOffWithDevice::Android);
  c.field("IOS", &OnOffWithDevice::IOS);
}

PL_REGISTER(ChangePositionBt) { c.field("rec", &ChangePositionBt::rec); }

PL_REGISTER(DontDestroy) {}

namespace {

void show(const pl::Ref<pl::GameObject>& go, bool on) {
  if (go) go->setActive(on);
}

void clickSound() { if (musicBackGround::instance) musicBackGround::instance->playbtClickSound(); }

}  // namespace

void controllStart::awake() { claimInstance(); }

void controllStart::start() {
  updateCoin();
  // Must be read before the rental loops, which compare each stored term with it.
  session = pl::Prefs::GetInt("session", 0);
  // Rentals end at the start screen of the session they were rented up to.
  for (const char* key : {"skin1_RentalTerm", "skin2_RentalTerm", "skin3_RentalTerm"})
    if (session == pl::Prefs::GetInt(key, 0)) pl::Prefs::SetInt("character", 0);
  for (const char* key : {"bullet2_RentalTerm", "bullet3_RentalTerm"})
    if (session == pl::Prefs::GetInt(key, 0)) pl::Prefs::SetInt("idBullet", 0);
  if (textLevel) textLevel->text = "LEVEL " + std::to_string(pl::Prefs::GetInt("lU", 1));
  startRoutine(waitShowLink());
  // The request is cleared before the popup opens, so it counts for one visit and a later start()
  // does not open it again. The shop request below works the same way.
  if (Data::OpenPopupDaily.get()) {
    Data::OpenPopupDaily.set(false);
    show(popupDaily, true);
  }
  if (Data::OpenShop.get()) {
    Data::OpenShop.set(false);
    OpenShop_();
  }
  if (CBtStart) CBtStart->StartRun();
}

pl::Routine controllStart::waitShowLink() {
  // The prefs are read after the wait, so an address saved during these two seconds still counts.
  co_await pl::WaitSeconds{2};
  // A button whose address is empty (or only spaces) would open nothing: it stays hidden.
  const std::string url = pl::Prefs::GetString("URL", "");
  // npos means that nothing but blanks was found, which covers the empty string too.
  const bool blank = url.find_first_not_of(" \t\r\n") == std::string::npos;
  if (pl::Prefs::HasKey("URL") && !blank) show(btOpenFaceBook, true);
}

void controllStart::updateCoin() {
  const int coin = pl::Prefs::GetInt("coin", 0);
  // Keeps the label to five digits: 99999 shows as itself and 100000 also shows as 99999, while
  // the saved balance stays as it is.
  if (textCoin) textCoin->text = coin >= 100000 ? "99999" : std::to_string(coin);
}

void controllStart::showButtons(bool on) {
  show(btPlay, on);
  show(btSelect, on);
  show(imgOfBtPlay, on);
}

void controllStart::btSetting() {
  // The string and the lambda must lead to the same method, because the gate uses one or the
  // other.
  interstitialGate("controllStart.ActionOpenSetting", [this] { ActionOpenSetting(); });
}

void controllStart::ActionOpenSetting() {
  showButtons(false);
  show(panelSetting, true);
}

void controllStart::offSetting() {
  clickSound();
  showButtons(true);
  show(panelSetting, false);
}

void controllStart::BtPlay() {
  // Set before loading starts, so the value is in place when scene 1 opens.
  Data::TypePlay.set(1);
  loadScenes(3);
}

void controllStart::selectLevel() {
  pl::Prefs::SetInt("select_level_in_start", 1);
  loadScenes(3);
}

void controllStart::LoadType2() {
  show(popupDaily, false);
  loadScenes(2);
}

void controllStart::loadScenes(float n) {
  clickSound();
  loadS(n);
  if (auto* f = controllEvent::instance) f->LogEvent0ParamValue("loading_start");
  pl::Prefs::SetFloat("startLoading", static_cast<float>(pl::Time::realtimeSinceStartup()));
}

void controllStart::loadS(float n) {
  // A second tap while the bar fills would start a second load.
  if (loading_) return;
  loading_ = true;
  show(panelLoading, true);
  if (sliderLoadding) show(pl::Ref<pl::GameObject>(sliderLoadding->gameObject()), true);
  showButtons(false);
  pl::Ref<pl::UISlider> bar = sliderLoadding;
  const float from = bar ? bar->value : 0.0f;
  pl::tween::value(from, 0.97f, n + 0.2f, [bar](float v) { if (bar) bar->setValue(v); }, gameObject())
      .realTime()
      .onComplete([] {
        if (auto* e = pl::Engine::current()) e->loadScene(1);
      });
}

void controllStart::btOpenShop() {
  interstitialGate("controllStart.ActionOpenShop", [this] { ActionOpenShop(); });
}

void controllStart::ActionOpenShop() { OpenShop_(); }

void controllStart::OpenShop_() {
  show(panelShop, true);
  if (auto* s = shop::instance) s->openShop();
}

// Undoes OpenShop_ in reverse order: the shop is told first, then its panel is hidden.
void controllStart::closeShop() {
  if (auto* s = shop::instance) s->off();
  show(panelShop, false);
}

void controllStart::btWatchVideo() {
  interstitialGate("controllStart.ActionOpenGiftBox", [this] { ActionOpenGiftBox(); });
}

void controllStart::ActionOpenGiftBox() {
  show(panelGifBox, true);
  int reward = Data::CoinReward.get();
  // The scheduler's own amount wins, cut to a whole number; the value in Data is the fallback when
  // no scheduler exists.
  if (auto* a = ads::instance) reward = static_cast<int>(a->coinReward);
  if (texrCoinGiftBox) texrCoinGiftBox->text = "+" + std::to_string(reward);
}

// Returns early only when a video really starts. Every other path asks for a new video, if there
// is a scheduler, and ends in an error notice, so the tap is always answered.
void controllStart::video() {
  show(panelGifBox, false);
  ads* a = ads::instance;
  if (a) {
    a->resetBool();
    a->video_giftBox = true;
  }
  // The reward (coinReward coins) is granted by the scheduler's reward action.
  if (a && a->videoLoadEd) {
    // The banner goes before the attempt, so a showVideo that returns false has to bring it back.
    a->hideBanner();
    if (a->showVideo("ads.Action_video_giftBox", "popup_giftBox", "_")) return;
    a->showBanner();
  }
  if (a) a->RequestRewarded("popup_giftBox");
  // With the shop panel visible the notice is the shop's own. If there is no shop instance,
  // control falls through to this screen's notice.
  if (panelShop && panelShop->activeInHierarchy())
    if (auto* s = shop::instance) {
      s->moveTextError();
      return;
    }
  moveTextError();
}

void controllStart::closePanelGiftBox() { show(panelGifBox, false); }

void controllStart::moveTextError() {
  if (!Error) return;
  pl::GameObject* e = Error.get();
  // A notice already rising is left to finish from where it started.
  if (e->activeSelf()) return;
  e->setActive(true);
  const pl::Vec3 p = e->position();
  pl::Ref<pl::GameObject> ref = Error;
  // A notice at y = 1 rises to 3, is hidden, and only then returns to 1, so the drop is not seen.
  // Without the return each notice would start 2 units higher than the last.
  pl::tween::moveY(e, p.y + 2, 2).onComplete([ref, p] {
    if (!ref) return;
    ref->setActive(false);
    pl::tween::moveY(ref.get(), p.y, 0.01f);
  });
}

void controllStart::OpenFaceBook() {
  try {
    str = pl::Prefs::GetString("URL", "");
    // The event below is logged only if this call does not throw; an exception ends in the log and
    // does not leave the button handler.
    pl::AppServices::openUrl(str);
    if (auto* f = controllEvent::instance) f->LogEvent0ParamValue("open_link");
  } catch (const std::exception& e) {
    pl::log::info(std::string("start screen: opening the link failed: ") + e.what());
  }
}

// Writes the pref alone: the level label keeps its old text until start() reads the pref again.
void controllStart::btUnlock() { pl::Prefs::SetInt("lU", 10); }

void controllStart::OpenPopupSpin() {
  interstitialGate("controllStart.ActionOpenSpin", [this] { ActionOpenSpin(); });
}
void controllStart::ActionOpenSpin() { show(popupSpin, true); }

void controllStart::OpenPopupDaily() {
  interstitialGate("controllStart.ActionOpenDaily", [this] { ActionOpenDaily(); });
}
void controllStart::ActionOpenDaily() { show(popupDaily, true); }

// True while shop, daily popup and spin popup are all out of sight. An unset reference counts as
// closed, and so does a panel whose parent is inactive.
bool controllStart::CheckShowShop() {
  auto open = [](const pl::Ref<pl::GameObject>& go) { return go && go->activeInHierarchy(); };
  return !open(panelShop) && !open(popupDaily) && !open(popupSpin);
}

void controllStart::interstitialGate(const std::string& closeAction, const std::function<void()>& action) {
  // The scheduler's rule for menu buttons: with both gaps passed a loaded interstitial shows and
  // the action runs when it closes; with none loaded the action runs now and one is requested.
  ads* a = ads::instance;
  if (!a) {
    action();
    return;
  }
  // The deadlines are set in scaled engine time (ads.cpp): compare on the same clock.
  const double now = pl::Time::time();
  // Both deadlines must have passed. At time 40 with deadlines 30 and 45 the second has not, so
  // the action runs at once and no ad is shown or requested.
  const bool gapsPassed = now > a->timeShowInter && now > a->timeShowInter1;
  if (gapsPassed && a->interLoadED) {
    // Only the name is passed on and the lambda is dropped, so running the action here as well
    // would open the menu twice.
    a->showInter(closeAction);
    return;
  }
  action();
  if (gapsPassed) a->RequestInterstitial();
}

void ControllerBtStart::StartRun() {
  // Stops the earlier loop first, so a repeated call does not leave two loops wobbling the
  // buttons.
  stopRoutine(running_);
  running_ = startRoutine(waitV());
}

pl::Routine ControllerBtStart::waitV() {
  // An empty list must leave here: the loop would read a missing entry and take a remainder by
  // zero.
  if (listBT.empty()) co_return;
  for (size_t i = 0;; i = (i + 1) % listBT.size()) {
    // An unset entry is skipped but still uses its 1.5 seconds, so the rhythm stays even.
    if (listBT[i]) pl::tween::punchRotation(listBT[i].get(), {0, 0, 10}, 3, 5, 1);
    co_await pl::WaitSeconds{1.5f};
  }
}

void MatchWidth::start() {
  const int w = pl::AppServices::screenWidth(), h = pl::AppServices::screenHeight();
  // Both sides become float before dividing: 2400 x 1080 gives about 2.22, where whole numbers
  // would give 2. The height test prevents a division by zero.
  if (m_camera && h > 0) m_camera->orthographicSize = pl::camera::orthographicSize(float(w) / float(h));
}

void OnOffWithDevice::onEnable() {
  if (Android) Android->setActive(true);
  if (IOS) IOS->setActive(false);
}

void ChangePositionBt::onEnable() {
  if (rec && pl::AppServices::safeArea().width != static_cast<float>(pl::AppServices::screenWidth()))
    rec->offset = {74.2f, -103.2f};
}

void DontDestroy::awake() {
  pl::GameObject* root = gameObject()->root();
  if (auto* e = pl::Engine::current())
    for (pl::Behaviour* b : e->findComponents("DontDestroy")) {
      pl::GameObject* other = b->gameObject()->root();
      // Another component under the same root is no duplicate, and a copy already destroyed must
      // not cause this one to go. Requiring a kept root lets the first of two new copies stay: it
      // marks itself, and the second then finds it.
      if (other != root && other->name() == root->name() && other->survivesSceneLoad() &&
          !b->engineState().destroyed) {
        e->destroy(root);
        // Leaves before the marking below, so the root being destroyed is not kept across loads.
        return;
      }
    }
  root->setSurvivesSceneLoad(true);
}
