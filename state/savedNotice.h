#pragma once
// The on-screen line that tells the player their progress is not being saved (the preferences
// store cannot be written: locked by a second copy of the game, a read-only folder, a full
// disk, a store of an unknown layout). It shows in every scene for as long as the store says
// so and goes once writes are saved again. The log line comes from the store.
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
  static bool showing() { return showing_; }

 private:
  void refresh();
  static inline bool showing_ = false;
};
