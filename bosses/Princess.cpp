#include "bosses/Princess.h"

#include "ads/ads.h"
#include "flow/gameControll.h"
#include "platform/core/GameObject.h"

PL_REGISTER(Princess) {
  c.field("WV", &Princess::WV);
  c.op("btWatchVideo", &Princess::btWatchVideo);
  c.op("off", &Princess::off);
  c.op("notActive", &Princess::notActive);
}

void Princess::awake() {
  claimInstance();
  if (!WV) WV.reset(gameObject()->child("WV"));
  if (WV) WV->setActive(false);
}

void Princess::onTriggerBegin(const pl::Contact& c) {
  if (c.other && c.other->compareTag("player") && WV) WV->setActive(true);
}

void Princess::onTriggerEnd(const pl::Contact& c) {
  if (c.other && c.other->compareTag("player") && WV) WV->setActive(false);
}

void Princess::btWatchVideo() {
  ads* a = ads::instance;
  if (a) {
    a->resetBool();
    a->videoPrincess = true;
    if (a->videoLoadEd) {
      if (WV) WV->setActive(false);  // the offer is taken: the bubble would cover the gift panel
      a->hideBannerIngame();
      if (a->showVideo("ads.Action_videoPrincess", "princess", "_")) return;
      // Nothing showed: the offer stays up for another try.
      if (WV) WV->setActive(true);
      a->showBannerIngame();
    }
    a->RequestRewarded("princess");
  }
  // No video to show: the gift-box notice tells the player to try later.
  if (gameControll* gc = gameControll::instance) gc->moveTextErrorGiftBox();
}

void Princess::off() { gameObject()->setActive(false); }
void Princess::notActive() { gameObject()->setActive(false); }
