#pragma once
// Keyboard and gamepad, the same for the window and the console's `key` / `pad` commands: in
// play, the player's bindings call the flow controller's handlers; over a menu (any scene without
// a level in play, or an open panel), arrows, d-pad and stick move the focus, Enter / Space / A
// press the focused button, and Esc / B go back: the topmost panel closes (the pause panel
// resumes), and in play with nothing open the game pauses. A rebind from the controls page takes
// the next key or button. The bindings are saved as JSON in the "controls" preference.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/InputMap.h"
#include "platform/media/UI.h"

namespace pl::input {

inline constexpr const char* kBindingsKey = "controls";

// The saved bindings (the defaults when none are saved; unreadable data is logged and the
// defaults used), read again whenever the stored text changes.
const Bindings& bindings();
void saveBindings(const Bindings& b);
void resetBindings();
std::string bindingsJson(const Bindings& b);
// Parses saved bindings; an action missing from the record keeps its defaults. False (and
// the defaults) with `error` set when the text is not a bindings record.
bool parseBindings(const std::string& text, Bindings& out, std::string& error);

// What a key binding reads as on the controls page: a key bound by position shows what it says
// on this keyboard (the window's front-end tells; headless, its QWERTY name).
std::string keyLabel(const std::string& binding);
void setPositionLabeler(std::function<std::string(const std::string& scancode)> labeler);

// A rebind waiting for the next key (pad = false) or pad button.
struct Capture {
  Action action = Action::None;
  bool pad = false;
  bool active() const { return action != Action::None; }
};

class KeyRouter {
 public:
  struct Result {
    std::vector<std::string> ops;  // flow-controller handlers called
    UIButton* clicked = nullptr;   // the button a menu key pressed
    bool handled = false;
  };
  // A key by its SDL key name and scancode name (empty scancode: the key name's, as on QWERTY).
  Result key(Engine& engine, std::string_view key, std::string_view scancode, bool down, bool repeat = false);
  Result pad(Engine& engine, std::string_view button, bool down);
  // Everything let go (focus lost, pad removed).
  std::vector<std::string> releaseAll(Engine& engine);

  void capture(Action a, bool pad) { capture_ = {a, pad}; }
  void cancelCapture() { capture_ = {}; }
  const Capture& capturing() const { return capture_; }

  // A level is in play and no panel covers it: keys are the game's controls.
  static bool inPlay(const Engine& engine);

 private:
  Result action(Engine& engine, Action a, bool down);
  Result menu(Engine& engine, MenuKey k);
  bool takeCapture(const std::string& binding, bool pad, bool cancel);

  HeldState held_;
  Capture capture_;
};

// The one router of the process (window and console share the focus and a pending rebind).
KeyRouter& keyRouter();

}  // namespace pl::input
