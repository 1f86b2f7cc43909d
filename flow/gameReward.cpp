// The in-level reward panels of the flow controller: the per-level best score, the end-of-level
// coin roulette (take the drawn amount, or triple it with a video), the gift box (coins for a
// video), the ice-bullet refill and the princess panel's close. Videos and banners go through
// the ad scheduler when there is one; without it every video takes its not-ready path.
#include <algorithm>
#include <string>

#include "flow/gameControll.h"

#include "ads/ads.h"
#include "flow/flowAds.h"
#include "bosses/Princess.h"
#include "flow/canvasControll.h"
#include "flow/levelControll.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/media/Tween.h"
#include "state/ConfigRecords.h"
#include "state/Data.h"
#include "ads/controllEvent.h"
#include "state/SavedKeys.h"

namespace {
using namespace flowAds;

// Looks the instance up on each call and may return null, so callers check the result; the
// routines fetch it again after their waits instead of keeping a pointer across them.
canvasControll* canvas() { return canvasControll::instance; }

void setShown(const pl::Ref<pl::GameObject>& go, bool on) {
  if (go) go->setActive(on);
}

void setText(const pl::Ref<pl::UIText>& t, const std::string& s) {
  if (t) t->text = s;
}

std::string coinsText(int n) { return "You get " + std::to_string(n) + " coins"; }

// Both roulette buttons hidden.
void hideBonusButtons() {
  if (auto* c = canvas()) {
    setShown(c->btBonus, false);
    setShown(c->btNoBonus, false);
  }
}

// The coin-gain text shows `text` and rises 1.3 units over 1.6 s of real time from its rest height.
void riseCoinText(const std::string& text, float restY) {
  canvasControll* c = canvas();
  if (!c || !c->G_textCoinPlus) return;
  pl::GameObject* g = c->G_textCoinPlus.get();
  // A rise still running would keep writing the height, so it is killed before the text is put
  // back. The caller passes the rest height because the current one may be mid-rise: with restY
  // 2.0 the text always travels from 2.0 to 3.3.
  pl::tween::kill(g);
  setText(c->textCoinPlust, text);
  pl::Vec3 p = g->localPosition();
  p.y = restY;
  g->setLocalPosition(p);
  g->setActive(true);
  pl::tween::moveLocalY(g, restY + 1.3f, 1.6f).realTime();
}

// The coin-gain text blanked, back at its rest height and hidden.
void resetCoinText(float restY) {
  canvasControll* c = canvas();
  if (!c || !c->G_textCoinPlus) return;
  pl::GameObject* g = c->G_textCoinPlus.get();
  pl::tween::kill(g);
  setText(c->textCoinPlust, "");
  pl::Vec3 p = g->localPosition();
  p.y = restY;
  g->setLocalPosition(p);
  g->setActive(false);
}

// Pays into the stored balance and into countCoinInLevel, the attempt's own count. The payout
// routines call it before saveCoinInLevel so that the count already includes the bonus.
void addCoins(int n) {
  pl::Prefs::AddInt("coin", n);
  if (auto* lc = levelControll::instance) lc->updateCoinInLevel(n);
}

void stopLevelTimer() {
  if (auto* c = canvas()) c->StopTime();
}

// The ad scheduler's gift-box reward, or the configured one without a scheduler.
int giftBoxCoins() {
  // The scheduler's amount wins over the configured one, and its fraction is cut off by the cast.
  if (auto* a = ads::instance) return static_cast<int>(a->coinReward);
  return Data::CoinReward.get();
}

// Clears the pending reward kinds and marks one (a flag of the scheduler).
void markReward(bool ads::*kind) {
  if (auto* a = ads::instance) {
    // The reset comes first so that a kind left over from an earlier request does not stay marked
    // beside the new one.
    a->resetBool();
    a->*kind = true;
  }
}

}  // namespace

// ---------------------------------------------------------------- score

void gameControll::savePoint() {
  const std::string key = savedKeys::levelKey("point", levelLuu);
  int best = pl::Prefs::GetInt(key, 0);
  // Only a strictly higher score is written. With a stored best of 120, a score of 90 shows 90 and
  // 120 and writes nothing; a score of 150 is stored and shown in both texts.
  if (best < point) {
    pl::Prefs::SetInt(key, point);
    best = point;
  }
  if (auto* c = canvas()) {
    setText(c->textPointLC, std::to_string(point));
    setText(c->textPointLCmax, std::to_string(best));
  }
}

void gameControll::getDataCoinBonus() {
  dataCoinBomus rec;
  const std::string text = Data::Coin_bonus.get();
  if (text.empty() || text == "_") return pl::log::info("coin bonus: no record received yet; using the built-in values");
  // A record that does not parse leaves the three current amounts untouched, since they are copied
  // only after success.
  if (!pl::json::tryParse(text, rec, "coin bonus")) return;
  coin_bonus1 = rec.coin_buonus1;
  coin_bonus2 = rec.coin_buonus2;
  coin_bonus3 = rec.coin_buonus3;
}

// ---------------------------------------------------------------- stars

void gameControll::setImgStar() {
  canvasControll* c = canvas();
  if (!c) return;
  const pl::UIImage* hud[] = {c->ImgStartBot1.get(), c->ImgStartBot2.get(), c->ImgStartBot3.get()};
  pl::UIImage* lc[] = {listImgStartLC.get(), listImgStartLC1.get(), listImgStartLC2.get()};
  for (int k = 0; k < 3; ++k) {
    if (!lc[k]) continue;
    // The result stars are read back from the sprites of the in-level stars, so those must be
    // final before this runs. A missing in-level star counts as not earned.
    const bool earned = hud[k] && hud[k]->sprite == c->imgStartNewAf;
    lc[k]->sprite = earned ? c->imgStartNewAf : c->imgStartNewDefault;
  }
}

// ---------------------------------------------------------------- roulette

void gameControll::highlightBonusItem(int k, bool instant) {
  // An index outside the list changes nothing, neither the flags nor the highlight.
  pl::GameObject* item = k >= 0 && k < static_cast<int>(listCoinBonus.size()) ? listCoinBonus[k].get() : nullptr;
  if (!item) return;
  // The three flags record which coin is lit, and waitRandomBonusCoin turns them into the drawn
  // amount. They are set before the focus check, so the draw works even without a highlight
  // object.
  h = item == coinB1.get();
  d = item == coinB2.get();
  i = item == coinB3.get();
  if (!focus) return;
  pl::GameObject* f = focus.get();
  // Stops the previous slide, which would otherwise compete with the new one for the same x.
  pl::tween::kill(f);
  auto* fr = f->getComponent<pl::UIRect>();
  auto* ir = item->getComponent<pl::UIRect>();
  if (fr && ir) {
    // Siblings on the bonus card: the highlight slides to the coin's layout offset.
    const float to = ir->offset.x;
    if (instant || highlightMoveTime <= 0) {
      fr->offset.x = to;
      return;
    }
    // The tween holds a Ref and tests it on every step, because the rect can be destroyed while
    // the slide is running.
    pl::Ref<pl::UIRect> rect(fr);
    pl::tween::value(fr->offset.x, to, highlightMoveTime, [rect](float x) {
      if (rect) rect->offset.x = x;
    }, f).realTime().ease(pl::Ease::OutQuad);
    return;
  }
  // Without a layout rect on both objects, the highlight is aligned by world x instead.
  const float x = item->position().x;
  if (instant || highlightMoveTime <= 0) {
    pl::Vec3 p = f->position();
    p.x = x;
    f->setPosition(p);
  } else {
    pl::tween::moveX(f, x, highlightMoveTime).realTime();
  }
}

void gameControll::randomBonusCoin() {
  setText(textCoinBonus1, "+" + std::to_string(coin_bonus1));
  setText(textCoinBonus2, "+" + std::to_string(coin_bonus2));
  setText(textCoinBonus3, "+" + std::to_string(coin_bonus3));
  // Fixes the result before the spin starts. The loop makes phu1 - 1 steps, 3 to 10 of them, so it
  // lasts about 0.9 to 3 seconds. The value must be at least 2, because countT starts at 1 and is
  // raised before it is compared.
  phu1 = pl::Random::rangeInclusive(4, 11);
  h = d = i = false;
  // The first coin is lit at once, so the loop continues from index 1.
  highlightBonusItem(0, true);
  countT = 1;
  phu = 1;
  // A spin still in progress would advance the same phu and countT, so it is stopped before a new
  // one starts.
  stopRoutine(bonusCo_);
  bonusCo_ = startRoutine(waitRandomBonusCoin());
}

pl::Routine gameControll::waitRandomBonusCoin() {
  while (true) {
    co_await pl::WaitRealSeconds{0.3};
    h = d = i = false;
    // With three coins the last index lit is (phu1 - 1) % 3. For phu1 = 4 the steps light 1, 2, 0
    // and the first coin wins; for phu1 = 5 they light 1, 2, 0, 1 and the second wins.
    if (phu >= 0 && phu <= 2) highlightBonusItem(phu, false);
    ++phu;
    if (phu >= static_cast<int>(listCoinBonus.size())) phu = 0;
    ++countT;
    if (countT == phu1) break;
  }
  // If no flag is set, coin_bonus keeps its earlier value.
  if (h) coin_bonus = coin_bonus1;
  else if (d) coin_bonus = coin_bonus2;
  else if (i) coin_bonus = coin_bonus3;
  if (auto* c = canvas()) setShown(c->btBonus, true);
  // The video button gets a head start of 1.5 seconds before the button for the single amount
  // appears.
  co_await pl::WaitRealSeconds{1.5};
  if (auto* c = canvas()) setShown(c->btNoBonus, true);
}

void gameControll::openLevelComplete() {
  if (auto* c = canvas()) setShown(c->panelLevelComplete, true);
  savePoint();
  if (auto* lc = levelControll::instance) lc->saveCoinInLevel();
  stopLevelTimer();
  setImgStar();
}

void gameControll::btNoBonus() {
  hideBonusButtons();
  // The roulette routine may still be in its last wait and would show btNoBonus again after the
  // tap.
  stopRoutine(bonusCo_);
  // Taken now: the pending not-ready notice must not take it a second time.
  if (!takingAfterError_) stopRoutine(errorCo_);
  riseCoinText(coinsText(coin_bonus), vtTextPlust);
  // Both payouts share takeCo_, so starting one cancels a payout that has not been made yet and
  // the bonus is not added twice.
  stopRoutine(takeCo_);
  takeCo_ = startRoutine(waitNoBonus());
}

// The coins are added here, after the text has risen, and not at the tap. The first wait matches
// the 1.6 seconds of the rise.
pl::Routine gameControll::waitNoBonus() {
  co_await pl::WaitRealSeconds{1.6};
  resetCoinText(vtTextPlust);
  co_await pl::WaitRealSeconds{0.002};
  canvasControll* c = canvas();
  if (c) setShown(c->panelBonus, false);
  if (c) setShown(c->panelLevelComplete, true);
  hideBottomBanner();
  hideBannerIngame();
  savePoint();
  stopLevelTimer();
  addCoins(coin_bonus);
  upDateCoin();
  if (auto* lc = levelControll::instance) lc->saveCoinInLevel();
  setImgStar();
}

// With a video started, this returns and the reward arrives through Action_video_bonus. Otherwise
// a video is requested, the not-ready notice is shown and the single amount is paid after it, so
// the player does not lose the draw.
void gameControll::btBonus() {
  hideBonusButtons();
  stopRoutine(bonusCo_);
  markReward(&ads::video_bonus);
  if (videoLoaded()) {
    if (auto* c = canvas()) setShown(c->panelBonus, false);
    hideBottomBanner();
    if (showVideo("gameControll.Action_video_bonus", "popup_bonus", "coin")) return;
    // No video after all: the panel comes back for the not-ready path.
    if (auto* c = canvas()) setShown(c->panelBonus, true);
    showBottomBanner();
  }
  requestRewarded("popup_bonus");
  moveTextErrorBonus();
}

void gameControll::moveTextErrorBonus() {
  moveTextError();
  stopRoutine(errorCo_);
  errorCo_ = startRoutine(waitTakeAfterError());
}

pl::Routine gameControll::waitTakeAfterError() {
  // The notice rises for 2 s (time scale 1); the single amount is taken once it is gone.
  co_await pl::WaitSeconds{2};
  // Tells btNoBonus that it is being called from errorCo_ itself. It then leaves that routine
  // running, so the next lines can clear the flag.
  takingAfterError_ = true;
  btNoBonus();
  takingAfterError_ = false;
}

void gameControll::Action_video_bonus() {
  if (auto* f = controllEvent::instance)
    f->LogEvent2ParamValue("ad_video_reward", "ad_video_position", "ad_video_rewardType", "popup_bonus", "coin");
  canvasControll* c = canvas();
  if (c) setShown(c->panelBonus, true);
  hideBannerIngame();
  showBottomBanner();
  // Announces the tripled amount, for example 150 for a draw of 50. waitVideoBonus works it out
  // again from coin_bonus, which must therefore stay unchanged until the payout about 2.6 seconds
  // later.
  riseCoinText(coinsText(3 * coin_bonus), vtTextPlust);
  // Hidden while the tripled amount is pending; waitVideoBonus shows it again for the next
  // roulette.
  if (c) setShown(c->pNoBonus, false);
  stopLevelTimer();
  stopRoutine(takeCo_);
  takeCo_ = startRoutine(waitVideoBonus());
}

pl::Routine gameControll::waitVideoBonus() {
  co_await pl::WaitRealSeconds{1.6};  // the rise
  co_await pl::WaitRealSeconds{1.0};
  resetCoinText(vtTextPlust);
  co_await pl::WaitRealSeconds{0.002};
  canvasControll* c = canvas();
  if (c) setShown(c->panelBonus, false);
  hideBottomBanner();
  // No interstitial right after a video.
  if (auto* a = ads::instance)
    a->timeShowInter1 = static_cast<float>(pl::Time::time() + static_cast<double>(a->timeBetweenTwoShowsVideoAndInter));
  addCoins(3 * coin_bonus);
  upDateCoin();
  if (c) setShown(c->panelLevelComplete, true);
  hideBottomBanner();
  hideBannerIngame();
  stopLevelTimer();
  if (c) setShown(c->pNoBonus, true);
  if (auto* lc = levelControll::instance) lc->saveCoinInLevel();
  savePoint();
  setImgStar();
}

// Goes straight to the level-complete panel and adds no roulette coins.
void gameControll::videoBonusClosed() {
  if (auto* c = canvas()) setShown(c->panelBonus, false);
  openLevelComplete();
}

// ---------------------------------------------------------------- gift box

void gameControll::btBox() {
  canvasControll* c = canvas();
  if (c) setShown(c->panelGiftBox, true);
  hideBannerIngame();
  showBottomBanner();
  if (c) setText(c->textCoinReward, "+" + std::to_string(giftBoxCoins()));
  // Freezes scaled time while the box is open. Both ways out, watchVideoGiftBox and
  // btClosePNGiftBox, must set the scale back to 1.
  pl::Time::setTimeScale(0);
}

void gameControll::watchVideoGiftBox() {
  markReward(&ads::video_giftBox);
  if (auto* c = canvas()) setShown(c->panelGiftBox, false);
  hideBottomBanner();
  if (!showVideo("ads.Action_video_giftBox", "popup_giftBox", "coin")) {
    // btBox hid the in-game banner, so it is brought back here when no video starts.
    showBannerIngame();
    requestRewarded("popup_giftBox");
    moveTextErrorGiftBox();
  }
  // Reached whether or not a video started, so the game does not stay frozen.
  pl::Time::setTimeScale(1);
}

void gameControll::btClosePNGiftBox() {
  pl::Time::setTimeScale(1);
  canvasControll* c = canvas();
  closePopupCommon(c ? c->panelGiftBox.get() : nullptr, true);
}

void gameControll::moveTextErrorGiftBox() { moveTextError(); }

// ---------------------------------------------------------------- ice-bullet refill

void gameControll::videoBonusBullectIce() {
  markReward(&ads::videoBonusBullectIce);
  if (videoLoaded()) {
    setShown(panelBonusBullectIce, false);
    hideBottomBanner();
    if (showVideo("ads.Action_videoBonusBullectIce", "popup_bullect_ice", "bullect_ice")) return;
  }
  // Also reached when a loaded video failed to start. The panel and the bottom banner are already
  // hidden then, and hiding them again covers the case where no video was loaded.
  hideBottomBanner();
  showBannerIngame();
  setShown(panelBonusBullectIce, false);
  requestRewarded("popup_bullect_ice");
  moveTextError();
}

void gameControll::btCloseBunusBullectIce() {
  pl::Time::setTimeScale(1);
  closePopupCommon(panelBonusBullectIce.get(), true);
}

void gameControll::activeGiveBullectIce() {
  // A negative configured grant counts as 0, so 3 stored bullets with a grant of -5 stay 3. The
  // saturating sum keeps a very large count from wrapping to a negative one.
  const int n = pl::addSaturated(pl::Prefs::GetInt("bullectIce", 0), std::max(Data::Give_ice_bullets.get(), 0));
  pl::Prefs::SetInt("bullectIce", n);
  setText(textBtFireIce, std::to_string(n));
  // The two fields may refer to the same text object, as may the two icon fields below; the
  // comparison avoids updating it twice.
  if (txtBulletIce != textBtFireIce) setText(txtBulletIce, std::to_string(n));
  setShown(adInBtFireIce, false);
  if (iconVideoIce != adInBtFireIce) setShown(iconVideoIce, false);
}

// ---------------------------------------------------------------- princess panel

void gameControll::closePamelPanelPrincess() {
  // The panel and the princess are handled separately, so time and banners are restored even if
  // either one is absent.
  if (auto* c = canvas()) setShown(c->panelPrincess_, false);
  if (auto* p = Princess::instance) p->off();
  pl::Time::setTimeScale(1);
  hideBottomBanner();
  showBannerIngame();
}
