/*
 * Passes the badge and the button press on to videoButton, just as the energy button does, but
 * with the free-bullet video and its own strings.
 */
#include "objects/infiniteBullect.h"

#include "objects/videoButton.h"

PL_REGISTER(infiniteBullect) {
  c.field("imgAds", &infiniteBullect::imgAds);
  c.field("touchBt", &infiniteBullect::touchBt);
  c.op("btBullect", &infiniteBullect::btBullect);
}

void infiniteBullect::start() { videoButton::showBadge(imgAds); }
void infiniteBullect::btBullect() {
  videoButton::press(gameObject(), touchBt, &ads::videoFreeBullet, "ads.Action_videoFreeBullet", "infinite_bullet",
                     "infinite_bullet");
}
