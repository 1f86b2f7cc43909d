#include "state/savedNotice.h"

#include "platform/data/PrefsStore.h"

PL_REGISTER(savedNotice) {
  c.field("panelNotSaved", &savedNotice::panelNotSaved);
  c.field("textNotSaved", &savedNotice::textNotSaved);
}

void savedNotice::awake() { refresh(); }

void savedNotice::update() { refresh(); }

void savedNotice::refresh() {
  const std::string notice = pl::Prefs::Notice();
  showing_ = !notice.empty();
  if (showing_ && textNotSaved && textNotSaved->text != notice) textNotSaved->text = notice;
  if (panelNotSaved && panelNotSaved->activeSelf() != showing_) panelNotSaved->setActive(showing_);
}
