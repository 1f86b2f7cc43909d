/*
 * Turns each key or pad event into one of three things: the answer to a pending rebind, a menu
 * move or click, or a press or release of a game action. key() and pad() try them in a fixed
 * order: the rebind first, then releases, then the menu when inPlay() is false, and the action
 * last. Actions go through held_, which says which handlers to call, so presses and releases must
 * both pass through it. The bindings are fetched from the preference for each event, so a saved
 * rebind takes effect on the next one.
 */
#include "flow/KeyRouter.h"

#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/UINav.h"

namespace pl::input {

namespace {

constexpr size_t kMaxEntries = 8, kMaxNameLength = 32;

// The entries of one list in a saved record: strings of a sane length, at most a few.
bool readList(const Json& j, std::vector<std::string>& out) {
  // An empty array passes, so a record can leave an action with no key at all.
  if (!j.is_array() || j.size() > kMaxEntries) return false;
  std::vector<std::string> v;
  for (const auto& e : j) {
    if (!e.is_string()) return false;
    const std::string s = e.get<std::string>();
    if (s.empty() || s.size() > kMaxNameLength) return false;
    v.push_back(s);
  }
  // Written only once every entry has passed, so a bad list leaves the caller's bindings
  // untouched.
  out = std::move(v);
  return true;
}

}  // namespace

std::string bindingsJson(const Bindings& b) {
  Json j = Json::object();
  for (Action a : kBindableActions)
    j[actionName(a)] = {{"keys", b.keys[Bindings::idx(a)]}, {"pads", b.pads[Bindings::idx(a)]}};
  return j.dump();
}

bool parseBindings(const std::string& text, Bindings& out, std::string& error) {
  // Set first, so that each early return below leaves the defaults in place.
  out = Bindings::defaults();
  // With exceptions off, bad text gives a discarded value, which the next test catches.
  const Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "not a JSON object";
    return false;
  }
  // Filled apart from the result: an error in the third action must not leave the first two
  // applied. Starting from the defaults also means that an action with only "keys" keeps its
  // default pad buttons.
  Bindings b = Bindings::defaults();
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Action a = actionNamed(it.key());
    const Json& v = it.value();
    if (a == Action::None || !v.is_object()) {
      error = "unknown action \"" + it.key() + "\"";
      return false;
    }
    if (v.contains("keys") && !readList(v["keys"], b.keys[Bindings::idx(a)])) {
      error = "bad keys for " + it.key();
      return false;
    }
    if (v.contains("pads") && !readList(v["pads"], b.pads[Bindings::idx(a)])) {
      error = "bad pad buttons for " + it.key();
      return false;
    }
  }
  out = std::move(b);
  return true;
}

// The reference is to one shared object that a later call may rewrite; copy it before editing, as
// takeCapture() does.
const Bindings& bindings() {
  static Bindings current = Bindings::defaults();
  static std::string lastText;
  static bool read = false;
  const std::string text = Prefs::GetString(kBindingsKey, "");
  if (read && text == lastText) return current;
  read = true;
  // Remembered before parsing, so an unreadable record is logged once and not at every key press.
  lastText = text;
  std::string error;
  if (!text.empty() && !parseBindings(text, current, error))
    log::error("controls: the saved bindings are unreadable (" + error + "); using the defaults");
  if (text.empty()) current = Bindings::defaults();
  return current;
}

void saveBindings(const Bindings& b) { Prefs::SetString(kBindingsKey, bindingsJson(b)); }

void resetBindings() { saveBindings(Bindings::defaults()); }

namespace {
std::function<std::string(const std::string&)>& positionLabeler() {
  static std::function<std::string(const std::string&)> f;
  return f;
}
}  // namespace

void setPositionLabeler(std::function<std::string(const std::string& scancode)> labeler) {
  positionLabeler() = std::move(labeler);
}

// The labeler gets the scancode without its position prefix; when there is no labeler or it
// answers with an empty string, the binding itself is labelled.
std::string keyLabel(const std::string& binding) {
  if (byPosition(binding) && positionLabeler()) {
    const std::string said = positionLabeler()(binding.substr(kByPosition.size()));
    if (!said.empty()) return bindingLabel(said);
  }
  return bindingLabel(binding);
}

KeyRouter& keyRouter() {
  static KeyRouter r;
  return r;
}

bool KeyRouter::inPlay(const Engine& engine) {
  auto* gc = gameControll::instance;
  return gc && gc->isActiveAndEnabled() && !ui::topModal(engine);
}

// Returns true when the input was used up, which includes a cancelled rebind; false means no
// rebind is waiting for this kind of device.
bool KeyRouter::takeCapture(const std::string& binding, bool pad, bool cancel) {
  if (!capture_.active() || capture_.pad != pad) return false;
  // Copied before the reset, because the action is still needed once the capture has been cleared.
  const Capture c = capture_;
  capture_ = {};
  if (cancel || binding.empty()) return true;
  Bindings b = bindings();
  if (pad) b.bindPad(c.action, binding);
  else b.bindKey(c.action, binding);
  saveBindings(b);
  log::info(std::string("controls: ") + actionName(c.action) + " bound to " + binding);
  return true;
}

KeyRouter::Result KeyRouter::action(Engine& engine, Action a, bool down) {
  Result r;
  r.ops = down ? held_.press(a) : held_.release(a);
  callHandlers(engine, r.ops);
  // True for a known action even when no handler was called; ops tells that.
  r.handled = a != Action::None;
  return r;
}

KeyRouter::Result KeyRouter::menu(Engine& engine, MenuKey k) {
  Result r;
  r.handled = k != MenuKey::None;
  auto click = [&](UIButton* b) {
    if (!b) return;
    // The focus moves to the button before the click, so it also follows a Back press; clicked is
    // set only when click() accepts.
    ui::focus().button = Ref<UIButton>(b);
    if (b->click()) r.clicked = b;
  };
  switch (k) {
    case MenuKey::Up: ui::moveFocus(engine, {0, 1}); break;
    case MenuKey::Down: ui::moveFocus(engine, {0, -1}); break;
    case MenuKey::Left: ui::moveFocus(engine, {-1, 0}); break;
    case MenuKey::Right: ui::moveFocus(engine, {1, 0}); break;
    case MenuKey::Confirm: {
      UIButton* b = ui::focused(engine);
      if (!b) b = ui::defaultFocus(engine);
      // Confirm shows the focus mark if there is a button to press, even when it had to fall back
      // on the default one.
      ui::focus().visible = b != nullptr;
      click(b);
      break;
    }
    case MenuKey::Back: {
      GameObject* top = ui::topModal(engine);
      if (!top) break;
      // Back from the pause panel resumes, as its play button does.
      GameObject* pause = nullptr;
      if (auto* cc = canvasControll::instance) pause = cc->panelPause.get();
      if (!pause)
        if (auto* gc = gameControll::instance) pause = gc->panelPause.get();
      UIButton* back = nullptr;
      if (top == pause)
        for (UIButton* b : ui::focusables(engine))
          if (b->gameObject()->name() == "btPlay") back = b;
      // Reached for the other panels, and for a pause panel with no focusable "btPlay".
      if (!back) back = ui::backButton(engine);
      if (!back) log::info("input: back: " + top->name() + " has no close button");
      click(back);
      break;
    }
    default: break;
  }
  return r;
}

KeyRouter::Result KeyRouter::key(Engine& engine, std::string_view key, std::string_view scancode, bool down, bool repeat) {
  if (scancode.empty()) scancode = key;
  const MenuKey mk = menuKeyFor(key);
  // While a pad button is awaited, the keyboard's Back key calls the rebind off; other keys work
  // as usual.
  if (down && capture_.active() && capture_.pad && mk == MenuKey::Back) {
    cancelCapture();
    return {{}, nullptr, true};
  }
  // Repeats are left out, or a key still held from before the rebind began would be bound at once.
  if (down && !repeat && capture_.active() && !capture_.pad) {
    // Movement actions are stored by the key's position, so they stay in place on another keyboard
    // layout; the rest are stored by key name.
    const bool positional = movementAction(capture_.action);
    takeCapture(positional ? std::string(kByPosition) + std::string(scancode) : std::string(key), false, mk == MenuKey::Back);
    return {{}, nullptr, true};
  }
  Action a = bindings().forKey(key, scancode);
  // Releases skip the inPlay() test: a key pressed in play and let go after a panel opened must
  // still leave held_.
  if (!down) {
    if (a == Action::None && mk == MenuKey::Back) a = Action::Pause;
    return action(engine, a, false);
  }
  if (!inPlay(engine)) {
    // A key bound to pause also works as Back over a menu, unless it already has a menu meaning of
    // its own.
    const MenuKey k = mk == MenuKey::None && a == Action::Pause ? MenuKey::Back : mk;
    // A held arrow keeps moving the focus, but a held Confirm or Back must not click again and
    // again.
    if (repeat && (k == MenuKey::Confirm || k == MenuKey::Back)) return {};
    return menu(engine, k);
  }
  if (repeat) return {};
  // In play, Esc pauses even when the pause action was bound elsewhere.
  if (a == Action::None && mk == MenuKey::Back) a = Action::Pause;
  return action(engine, a, true);
}

KeyRouter::Result KeyRouter::pad(Engine& engine, std::string_view button, bool down) {
  const MenuKey mk = menuKeyForPad(button);
  // The stick's virtual directions are not buttons to bind.
  if (down && capture_.active() && capture_.pad && button.substr(0, 5) != "stick") {
    takeCapture(std::string(button), true, button == "back");
    return {{}, nullptr, true};
  }
  Action a = bindings().forPad(button);
  if (!down) {
    if (a == Action::None && mk == MenuKey::Back) a = Action::Pause;
    return action(engine, a, false);
  }
  if (!inPlay(engine)) return menu(engine, mk == MenuKey::None && a == Action::Pause ? MenuKey::Back : mk);
  if (a == Action::None && mk == MenuKey::Back) a = Action::Pause;
  return action(engine, a, true);
}

// Calls the release handlers as well as clearing held_, so the game learns that the keys are up.
std::vector<std::string> KeyRouter::releaseAll(Engine& engine) {
  auto ops = held_.releaseAll();
  callHandlers(engine, ops);
  return ops;
}

}  // namespace pl::input
