/*
 * Polls the store until it reports a notice, then counts down in unscaled time; the static state
 * lets the next scene's copy continue the same countdown.
 */
#include "state/savedNotice.h"

#include "platform/core/Time.h"
#include "platform/data/PrefsStore.h"

PL_REGISTER(savedNotice) {
  c.field("panelNotSaved", &savedNotice::panelNotSaved);
  c.field("textNotSaved", &savedNotice::textNotSaved);
  c.field("showSeconds", &savedNotice::showSeconds);
}

void savedNotice::awake() { show(left_ > 0); }

void savedNotice::update() {
  if (!shown_) {
    notice_ = pl::Prefs::Notice();
    if (notice_.empty()) return;
    shown_ = true;
    // Keeps left_ above zero, so the countdown below still runs once and ends.
    left_ = showSeconds > 0 ? showSeconds : 0.001f;
  }
  if (left_ <= 0) return;
  show(true);
  left_ -= pl::Time::unscaledDeltaTime();
  if (left_ <= 0) show(false);
}

void savedNotice::show(bool on) {
  if (on && textNotSaved) textNotSaved->text = notice_;
  if (panelNotSaved && panelNotSaved->activeSelf() != on) panelNotSaved->setActive(on);
}
