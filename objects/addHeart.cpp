/*
 * Gives the heart pickup two routes to a rewarded video: onTriggerBegin() for the player's touch
 * and btGetHeart() for the button. Both set the reward purpose through markHeart() before calling
 * showVideo(), and both request a video when none is loaded. The touch route is gated by active,
 * the button by touchBT. actionAfterAddH() pays the heart and then hides the object, while
 * actionAfterAddH1() just hides it.
 */
#include "objects/addHeart.h"

#include "ads/ads.h"
#include "flow/gameControll.h"
#include "platform/core/Log.h"
#include "player/player.h"
#include "state/Data.h"

PL_REGISTER(addHeart) {
  c.field("cr", &addHeart::cr);
  c.field("imgAds", &addHeart::imgAds);
  c.field("active", &addHeart::active);
  c.field("touchBT", &addHeart::touchBT);
  c.op("btGetHeart", &addHeart::btGetHeart);
  c.op("actionAfterAddH", &addHeart::actionAfterAddH);
  c.op("actionAfterAddH1", &addHeart::actionAfterAddH1);
  c.op("off", &addHeart::off);
  c.op("waitActive", &addHeart::waitActive);
}

namespace {
int levelLuu() { return gameControll::instance ? gameControll::instance->levelLuu : 0; }
bool videoLoaded() { return ads::instance && ads::instance->videoLoadEd; }
// The ad scheduler's reward purpose becomes the heart.
void markHeart() {
  if (auto* a = ads::instance) {
    // The reset comes first so that it cannot clear the flag set on the next line.
    a->resetBool();
    a->videoAddHeart = true;
  }
}
void requestVideo() {
  if (auto* a = ads::instance) a->RequestRewarded("add_heart");
}
}  // namespace

void addHeart::start() {
  if (imgAds) imgAds->setActive(levelLuu() > 1);
}

void addHeart::onTriggerBegin(const pl::Contact& c) {
  if (!c.other || !c.other->compareTag("player") || active) return;
  active = true;
  markHeart();
  if (!videoLoaded()) {
    requestVideo();  // the heart stays inactive to touches
    return;
  }
  auto* gc = gameControll::instance;
  // The level must reach the stored threshold: with 3 stored, level 2 stops here and level 3 goes
  // on to the offer.
  if (!gc || !gc->IN_or_NotIn || gc->levelLuu < Data::Bonus_vd_at_startlevel.get()) return;
  showOffer();
  startRoutine(waitActive());
}

void addHeart::showOffer() {
  if (auto* p = player::instance) p->btRunUp();
  if (auto* a = ads::instance) {
    a->hideBannerIngame();
    a->showVideo("ads.Action_videoAddHeart", "add_heart", "heart");
  }
}

pl::Routine addHeart::waitActive() {
  // Until this wait ends, active makes onTriggerBegin() ignore a player who touches the heart
  // again.
  co_await pl::WaitSeconds{3};
  active = false;
}

void addHeart::btGetHeart() {
  if (!videoLoaded()) {
    if (auto* gc = gameControll::instance) gc->moveTextErrorGiftBox();
    requestVideo();
    return;
  }
  // Tested after the load check, so a press with no video ready does not use up the button.
  if (touchBT) return;
  touchBT = true;
  markHeart();
  if (auto* a = ads::instance) {
    a->hideBannerIngame();
    if (!a->showVideo("ads.Action_videoAddHeart", "add_heart", "heart")) {
      // Nothing showed: the button works again, with the not-ready notice.
      touchBT = false;
      a->showBannerIngame();
      if (auto* gc = gameControll::instance) gc->moveTextErrorGiftBox();
    }
  }
}

void addHeart::actionAfterAddH() {
  if (auto* p = player::instance) p->btRunUp();
  if (auto* gc = gameControll::instance) {
    gc->countHeart += 1;
    gc->updateHeart();
  }
  off();
}

void addHeart::actionAfterAddH1() { off(); }

void addHeart::off() { gameObject()->setActive(false); }
