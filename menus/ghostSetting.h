#pragma once
// The settings panel's ghost row: its button turns the best-run ghost on and off (the pref
// "ghosts", 1 by default) and its label says which.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/UI.h"

class ghostSetting : public pl::Behaviour {
  PL_CLASS(ghostSetting)
 public:
  pl::Ref<pl::UIText> label;  // "ON" or "OFF"

  void onEnable() override;
  // Flips the setting.
  void toggle();
  // Shows the stored setting.
  void refresh();
};
