/*
 * Copies the message polled from the preferences store onto a panel, with an empty message hiding
 * it.
 */
#include "state/savedNotice.h"

#include "platform/data/PrefsStore.h"

PL_REGISTER(savedNotice) {
  c.field("panelNotSaved", &savedNotice::panelNotSaved);
  c.field("textNotSaved", &savedNotice::textNotSaved);
}

void savedNotice::awake() { update(); }

void savedNotice::update() {
  std::string now = pl::Prefs::Poll();
  // The panel's actual state is compared too, so a panel switched elsewhere is corrected on the
  // next update.
  if (now == notice_ && panelNotSaved && panelNotSaved->activeSelf() == !now.empty()) return;
  notice_ = std::move(now);
  show(!notice_.empty());
}

void savedNotice::show(bool on) {
  if (on && textNotSaved) textNotSaved->text = notice_;
  if (panelNotSaved && panelNotSaved->activeSelf() != on) panelNotSaved->setActive(on);
}
