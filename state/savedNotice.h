#pragma once
// The on-screen line that tells the player their progress is not being saved: the preferences
// store cannot be written (a full disk, a folder in the way, locked by a second copy of the game,
// read-only, a store of an unknown layout). It stays on screen for as long as that lasts and
// goes once writes succeed again; the store retries meanwhile (Prefs::Poll) and keeps what it
// could not write in a fallback file at quit. The log lines come from the store.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/media/UI.h"

class savedNotice : public pl::Behaviour {
  PL_CLASS(savedNotice)
 public:
  pl::Ref<pl::GameObject> panelNotSaved;
  pl::Ref<pl::UIText> textNotSaved;

  void awake() override;
  void update() override;
  // True while the notice is on screen.
  bool showing() const { return !notice_.empty(); }

 private:
  void show(bool on);
  std::string notice_;
};
