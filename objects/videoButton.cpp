/*
 * Runs a one-use rewarded video button for callers that own the touched flag and pick, through a
 * member pointer, which bool of ads marks the reward.
 */
#include "objects/videoButton.h"

#include "flow/gameControll.h"
#include "platform/core/GameObject.h"

void videoButton::showBadge(const pl::Ref<pl::GameObject>& imgAds) {
  const int lv = gameControll::instance ? gameControll::instance->levelLuu : 0;
  if (imgAds) imgAds->setActive(lv > 1);
}

void videoButton::press(pl::GameObject* button, bool& touched, bool ads::*kind, const std::string& action,
                        const std::string& position, const std::string& rewardType) {
  ads* a = ads::instance;
  if (!a || !a->videoLoadEd) {
    if (auto* gc = gameControll::instance) gc->moveTextErrorGiftBox();
    // Without an ads object the notice still appears, but there is nothing to send a request to.
    if (a) a->RequestRewarded(position);
    return;
  }
  if (touched) return;
  // Set before showVideo() and undone when that returns false, so a shown video uses up the
  // button.
  touched = true;
  a->resetBool();
  a->*kind = true;
  a->hideBannerIngame();
  if (!a->showVideo(action, position, rewardType)) {
    // Nothing showed: the button stays for another try, with the not-ready notice.
    touched = false;
    a->showBannerIngame();
    if (auto* gc = gameControll::instance) gc->moveTextErrorGiftBox();
    return;
  }
  button->setActive(false);
}
