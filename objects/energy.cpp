/*
 * Passes the badge and the button press on to videoButton, adding the zoom video and the strings
 * that go with it.
 */
#include "objects/energy.h"

#include "objects/videoButton.h"

PL_REGISTER(energy) {
  c.field("imgAds", &energy::imgAds);
  c.field("touchBt", &energy::touchBt);
  c.op("btGetenergy", &energy::btGetenergy);
}

void energy::start() { videoButton::showBadge(imgAds); }
void energy::btGetenergy() {
  videoButton::press(gameObject(), touchBt, &ads::videoZoom, "ads.Action_videoZoom", "zoom_player", "zoom");
}
