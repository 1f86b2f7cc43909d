#pragma once
// The on-screen line that tells the player their progress is not being saved (the preferences
// store fell back to read-only: locked by a second copy of the game, a read-only folder, a
// store of an unknown layout). Shown once per launch for `showSeconds` of real time from the
// moment a scene first sees the store in that state; a scene change does not cut it short (the
// next scene's copy shows the time left). The log line comes from the store.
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
  float showSeconds = 6;

  void awake() override;
  void update() override;
  // True while the notice is on screen.
  static bool showing() { return left_ > 0; }

  // Forgets that the notice was shown in this process (a new launch, in tests).
  static void resetShown() { shown_ = false, left_ = 0; }

 private:
  void show(bool on);
  static inline bool shown_ = false;
  static inline float left_ = 0;  // real seconds the notice stays on screen
  static inline std::string notice_;
};
