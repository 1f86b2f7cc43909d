/*
 * Shows the current key and pad bindings and starts changes to them. The page holds no copy:
 * refresh() rebuilds the texts from the bindings and from the key router's pending capture, each
 * frame while the panel is visible. A rebind only asks the router to wait for input; the result
 * appears at a later refresh. Rows are positions in kBindableActions, and both text lists must
 * follow that order.
 */
#include "menus/controlsPage.h"

#include "flow/KeyRouter.h"
#include "menus/popupParts.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "services/musicBackGround.h"

PL_REGISTER(controlsPage) {
  c.field("panelControls", &controlsPage::panelControls);
  c.field("keyTexts", &controlsPage::keyTexts);
  c.field("padTexts", &controlsPage::padTexts);
  c.field("textHint", &controlsPage::textHint);
  c.op("openControls", &controlsPage::openControls);
  c.op("closeControls", &controlsPage::closeControls);
  c.op("rebindKey", &controlsPage::rebindKey);
  c.op("rebindPad", &controlsPage::rebindPad);
  c.op("resetControls", &controlsPage::resetControls);
  c.op("refresh", &controlsPage::refresh);
}

namespace {

using pl::input::Action;
using pl::input::kBindableActions;

void clickSound() {
  if (auto* m = musicBackGround::instance) m->playbtClickSound();
}

// What a pad button reads as on the page.
std::string padLabel(const std::string& b) {
  // rfind with position 0 tests for a prefix. A name such as "dpup" is cut to "up" and reads
  // "D-PAD " plus its label; the five letters of "stick" are cut likewise.
  if (b.rfind("dp", 0) == 0) return "D-PAD " + pl::input::bindingLabel(b.substr(2));
  if (b.rfind("stick", 0) == 0) return "STICK " + pl::input::bindingLabel(b.substr(5));
  if (b == "leftshoulder") return "LB";
  if (b == "rightshoulder") return "RB";
  return pl::input::bindingLabel(b);
}

// The first `n` of a list, joined: the key column has room for two, the pad column for one.
template <class F>
std::string joined(const std::vector<std::string>& v, size_t n, F label) {
  // With three entries and n = 2 the first two appear with " / " between them and the third is
  // left out of the text only. An empty list gives "-".
  std::string s;
  for (size_t i = 0; i < v.size() && i < n; ++i) s += (i ? " / " : "") + label(v[i]);
  return s.empty() ? "-" : s;
}

void setText(const pl::Ref<pl::UIText>& t, const std::string& s) {
  // refresh() runs each frame, so a text is written only when it differs.
  if (t && t->text != s) t->text = s;
}

// A button's caption: the text of its child "label".
pl::UIText* labelOf(pl::GameObject* button) {
  pl::GameObject* l = button ? findBelow(button, "label") : nullptr;
  return l ? l->getComponent<pl::UIText>() : nullptr;
}

// Must pass before a row is used as an index: -1 cast to size_t would become a huge position.
bool validRow(int action) {
  if (action >= 0 && action < int(kBindableActions.size())) return true;
  pl::log::error("controls: no action row " + std::to_string(action));
  return false;
}

}  // namespace

void controlsPage::awake() {
  pl::GameObject* root = gameObject();
  bindBelow(root, panelControls, "panelControls");
  bindBelow(root, textHint, "textHintControls");
  // Lists already filled are kept; the search by name runs only when both are empty.
  if (keyTexts.empty() && padTexts.empty())
    for (Action a : kBindableActions) {
      const std::string n = pl::input::actionName(a);
      pl::GameObject* k = findBelow(root, "btKey_" + n);
      pl::GameObject* p = findBelow(root, "btPad_" + n);
      // A missing button still adds an empty entry. Skipping it would shift later rows onto the
      // wrong action.
      keyTexts.emplace_back(labelOf(k));
      padTexts.emplace_back(labelOf(p));
    }
}

void controlsPage::onDisable() {
  pl::input::keyRouter().cancelCapture();
  if (panelControls) panelControls->setActive(false);
}

void controlsPage::update() {
  // Polls because a capture ends in the router, outside this page's methods.
  if (panelControls && panelControls->activeInHierarchy()) refresh();
}

void controlsPage::refresh() {
  const auto& b = pl::input::bindings();
  const auto& cap = pl::input::keyRouter().capturing();
  for (size_t i = 0; i < kBindableActions.size(); ++i) {
    const Action a = kBindableActions[i];
    // The place in the bindings comes from idx(), not from the row number i.
    const int at = pl::input::Bindings::idx(a);
    // The pad flag decides which column of the row shows the prompt.
    const bool waitKey = cap.action == a && !cap.pad, waitPad = cap.action == a && cap.pad;
    if (i < keyTexts.size())
      setText(keyTexts[i], waitKey ? "PRESS A KEY" : joined(b.keys[at], 2, [](const std::string& k) { return pl::input::keyLabel(k); }));
    if (i < padTexts.size()) setText(padTexts[i], waitPad ? "PRESS A BUTTON" : joined(b.pads[at], 1, padLabel));
  }
  if (!cap.active()) setText(textHint, "PICK A KEY OR BUTTON TO CHANGE IT");
  else
    setText(textHint, std::string(cap.pad ? "PRESS A BUTTON FOR " : "PRESS A KEY FOR ") +
                          pl::input::bindingLabel(pl::input::actionName(cap.action)) +
                          (cap.pad ? "  (ESC OR BACK CANCELS)" : "  (ESC CANCELS)"));
}

void controlsPage::openControls() {
  clickSound();
  if (panelControls) panelControls->setActive(true);
  // Brings the texts up to date at once, without waiting for the next update().
  refresh();
}

void controlsPage::closeControls() {
  clickSound();
  // Hiding the panel does not disable this component when the panel lies below it, so onDisable()
  // cannot be relied on to cancel here.
  pl::input::keyRouter().cancelCapture();
  if (panelControls) panelControls->setActive(false);
}

void controlsPage::rebindKey(int action) {
  if (!validRow(action)) return;
  clickSound();
  pl::input::keyRouter().capture(kBindableActions[size_t(action)], false);
  refresh();
}

void controlsPage::rebindPad(int action) {
  if (!validRow(action)) return;
  clickSound();
  pl::input::keyRouter().capture(kBindableActions[size_t(action)], true);
  refresh();
}

void controlsPage::resetControls() {
  clickSound();
  // Cancelled before the reset, so a waiting capture cannot overwrite a restored default with the
  // next key.
  pl::input::keyRouter().cancelCapture();
  pl::input::resetBindings();
  pl::log::info("controls: reset to the defaults");
  refresh();
}
