/*
 * Keeps either the touch buttons or the HUD's shot indicators on screen. Every change of setting
 * or input kind ends in refresh(), which update() also runs each frame, so changes made directly
 * to the fields show as well. The last input kind is static and shared, while the mode is saved in
 * the preferences.
 */
#include "flow/touchControls.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "state/SavedKeys.h"

PL_REGISTER(touchControls) {
  c.field("buttons", &touchControls::buttons);
  c.field("hudShots", &touchControls::hudShots);
  c.field("fireButton", &touchControls::fireButton);
  c.field("fireIndicator", &touchControls::fireIndicator);
  c.field("priceSource", &touchControls::priceSource);
  c.field("priceText", &touchControls::priceText);
  c.field("iceSource", &touchControls::iceSource);
  c.field("iceText", &touchControls::iceText);
  c.field("modeLabel", &touchControls::modeLabel);
  c.field("mode", &touchControls::mode);
  c.field("buttonsShown", &touchControls::buttonsShown);
  c.op("refresh", &touchControls::refresh);
  c.op("setMode", &touchControls::setMode);
  c.op("nextMode", &touchControls::nextMode);
  c.op("touched", &touchControls::touched);
  c.op("keysUsed", &touchControls::keysUsed);
}

void touchControls::awake() {
  claimInstance();
  mode = savedKeys::readInt(kKey);
  // An unknown saved value is replaced in memory only; the stored one stays until setMode writes a
  // new one.
  if (mode < Follow || mode > Never) {
    pl::log::error("touch buttons: setting " + std::to_string(mode) + " unknown; following the input used");
    mode = Follow;
  }
  refresh();
}

void touchControls::update() { refresh(); }

bool touchControls::wanted() const {
  if (mode == Always) return true;
  if (mode == Never) return false;
  return lastInputTouch;
}

void touchControls::refresh() {
  buttonsShown = wanted();
  if (modeLabel) {
    static const char* const kNames[] = {"AUTO", "ON", "OFF"};
    // The mode can also be set as a field, past setMode's check; an out-of-range one reads AUTO,
    // matching wanted(), which then follows the last input.
    const std::string label = std::string("TOUCH BUTTONS: ") + kNames[mode >= Follow && mode <= Never ? mode : 0];
    if (modeLabel->text != label) modeLabel->text = label;
  }
  for (const auto& b : buttons)
    if (b)
      if (auto* g = b->getComponent<pl::UIGroup>()) g->visible = buttonsShown;
  // Equal flags mean the indicators are in the wrong state, so setActive runs only on a change.
  if (hudShots && hudShots->activeSelf() == buttonsShown) hudShots->setActive(!buttonsShown);
  // The copies below may go stale while the indicators are hidden; the refresh that shows them
  // again also updates them.
  if (buttonsShown) return;
  if (priceSource && priceText) priceText->text = priceSource->text;
  if (iceSource && iceText) iceText->text = iceSource->text;
  // The price shows while a shot can be paid for, as the fire button does.
  if (fireButton && fireIndicator && fireIndicator->activeSelf() != fireButton->activeSelf())
    fireIndicator->setActive(fireButton->activeSelf());
}

void touchControls::setMode(int m) {
  if (m < Follow || m > Never) {
    pl::log::error("touch buttons: setting " + std::to_string(m) + " refused (0 follow the input, 1 always, 2 never)");
    return;
  }
  mode = m;
  pl::Prefs::SetInt(kKey, m);
  refresh();
}

// Never wraps round to Follow: (2 + 1) % 3 = 0.
void touchControls::nextMode() { setMode((mode + 1) % 3); }

void touchControls::touched() {
  lastInputTouch = true;
  refresh();
}

void touchControls::keysUsed() {
  lastInputTouch = false;
  refresh();
}
