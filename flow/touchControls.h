#pragma once
// The on-screen run, jump, fire and ice buttons show only where they are used: on a touch
// device or after a touch, and hide again once the keyboard or a gamepad is used. The setting
// "touch_buttons" (0 follow the input, 1 always shown, 2 never shown) forces them. While they
// are hidden, the HUD's shot indicators (`hudShots`) show the fire price and the ice stock
// that the buttons carry otherwise. The pause panel's button cycles the setting.
//
// The buttons are hidden through their UIGroup, not deactivated: the game keeps switching them
// on and off as it always did (the fire button goes when coins run short), and the console's
// `click` still reaches them.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/UI.h"

class touchControls : public pl::Registered<touchControls> {
  PL_CLASS(touchControls)
 public:
  enum Mode { Follow = 0, Always = 1, Never = 2 };
  static constexpr const char* kKey = "touch_buttons";

  std::vector<pl::Ref<pl::GameObject>> buttons;  // the on-screen controls (each with a UIGroup)
  pl::Ref<pl::GameObject> hudShots;              // the HUD's shot indicators
  pl::Ref<pl::GameObject> fireButton, fireIndicator;  // the fire indicator shows while the button may fire
  pl::Ref<pl::UIText> priceSource, priceText;    // the fire button's price, copied to the HUD
  pl::Ref<pl::UIText> iceSource, iceText;        // the ice button's stock, copied to the HUD
  pl::Ref<pl::UIText> modeLabel;                 // the pause panel's setting button: "TOUCH BUTTONS: AUTO"
  int mode = Follow;                             // the saved setting, read on waking
  bool buttonsShown = false;                     // what the last refresh decided

  // The last control input came from a touch; the front-end sets it from the first input (and
  // from the device having a touch screen at launch), the console through touched()/keysUsed().
  static inline bool lastInputTouch = false;

  void awake() override;
  void update() override;

  // Whether the buttons show now, by the setting and the last input.
  bool wanted() const;
  // Shows or hides the buttons and the indicators and copies the indicator texts.
  void refresh();
  // Saves and applies a setting (out-of-range values are refused with a log line).
  void setMode(int m);
  // The next setting in the order follow, always, never (a settings button cycles through them).
  void nextMode();
  void touched();
  void keysUsed();
};
