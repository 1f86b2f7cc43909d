#pragma once
// Player controls without the device layer: which key or gamepad button means which game
// action, which flow-controller handler an action calls when pressed and released, the held
// state that keeps two run directions consistent, pointer hits on on-screen buttons, and the
// background/foreground notice. The SDL front-end feeds device events in by name (SDL's key and
// controller button names), so all of this is testable headless.
#include <algorithm>
#include <cctype>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/media/UI.h"

namespace pl::input {

enum class Action { None, RunLeft, RunRight, Jump, Fire, FireIce, Pause };
inline constexpr int kActionCount = 7;

// The actions a player can rebind, in the order the controls page lists them, and their names
// in the saved bindings and on the console.
inline constexpr std::array<Action, 6> kBindableActions{Action::RunLeft, Action::RunRight, Action::Jump,
                                                        Action::Fire,    Action::FireIce,  Action::Pause};
inline const char* actionName(Action a) {
  switch (a) {
    case Action::RunLeft: return "left";
    case Action::RunRight: return "right";
    case Action::Jump: return "jump";
    case Action::Fire: return "fire";
    case Action::FireIce: return "ice";
    case Action::Pause: return "pause";
    default: return "";
  }
}
inline Action actionNamed(std::string_view name) {
  for (Action a : kBindableActions)
    if (name == actionName(a)) return a;
  return Action::None;
}

inline std::string lowered(std::string_view s) {
  std::string k(s);
  for (auto& ch : k) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return k;
}

// A key binding is an SDL key name ("J", "Left", "Space"), matched by what the key says, or
// "pos:" and an SDL scancode name ("pos:W"), matched by where the key sits. The movement
// cluster is bound by position, so the keys under W/A/D on a QWERTY keyboard (Z/Q/D on AZERTY)
// stay the cluster on every layout. Pad bindings are SDL game controller button names ("a",
// "dpleft", ...) plus "stickleft" / "stickright", the left stick past its dead zone.
inline constexpr std::string_view kByPosition = "pos:";
inline bool byPosition(std::string_view binding) { return binding.substr(0, kByPosition.size()) == kByPosition; }
// Whether the action's new key is bound by position: the movement actions'.
inline bool movementAction(Action a) { return a == Action::RunLeft || a == Action::RunRight || a == Action::Jump; }
// What the controls page shows for a binding.
inline std::string bindingLabel(std::string_view binding) {
  if (byPosition(binding)) binding.remove_prefix(kByPosition.size());
  std::string s(binding);
  for (auto& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

struct Bindings {
  std::array<std::vector<std::string>, kActionCount> keys, pads;

  static Bindings defaults() {
    Bindings b;
    b.keys[idx(Action::RunLeft)] = {"pos:A", "Left"};
    b.keys[idx(Action::RunRight)] = {"pos:D", "Right"};
    b.keys[idx(Action::Jump)] = {"pos:W", "Space", "Up"};
    b.keys[idx(Action::Fire)] = {"J"};
    b.keys[idx(Action::FireIce)] = {"K"};
    b.keys[idx(Action::Pause)] = {"Escape"};
    b.pads[idx(Action::RunLeft)] = {"dpleft", "stickleft"};
    b.pads[idx(Action::RunRight)] = {"dpright", "stickright"};
    b.pads[idx(Action::Jump)] = {"a", "dpup"};
    b.pads[idx(Action::Fire)] = {"x"};
    b.pads[idx(Action::FireIce)] = {"y"};
    b.pads[idx(Action::Pause)] = {"start"};
    return b;
  }
  // The action of a key: `key` is its SDL key name (what it says on this layout), `scancode`
  // its SDL scancode name (where it sits, named as on QWERTY). Letters match in any case.
  Action forKey(std::string_view key, std::string_view scancode) const {
    const std::string k = lowered(key), sc = lowered(scancode);
    for (Action a : kBindableActions)
      for (const auto& b : keys[idx(a)]) {
        if (byPosition(b) ? (!sc.empty() && lowered(b.substr(kByPosition.size())) == sc) : (!k.empty() && lowered(b) == k))
          return a;
      }
    return Action::None;
  }
  Action forPad(std::string_view button) const {
    for (Action a : kBindableActions)
      for (const auto& b : pads[idx(a)])
        if (!button.empty() && b == button) return a;
    return Action::None;
  }
  // The player's new key for `a` replaces its first key; the other actions give it up, so one
  // key never means two actions.
  void bindKey(Action a, const std::string& binding) { bind(keys, a, binding, true); }
  void bindPad(Action a, const std::string& button) { bind(pads, a, button, false); }
  bool operator==(const Bindings&) const = default;

  static int idx(Action a) { return static_cast<int>(a); }

 private:
  static void bind(std::array<std::vector<std::string>, kActionCount>& list, Action a, const std::string& binding, bool isKey) {
    if (a == Action::None || binding.empty()) return;
    auto same = [&](const std::string& b) { return isKey ? lowered(b) == lowered(binding) : b == binding; };
    for (Action other : kBindableActions) {
      auto& v = list[idx(other)];
      v.erase(std::remove_if(v.begin(), v.end(), same), v.end());
    }
    auto& mine = list[idx(a)];
    if (mine.empty()) mine.push_back(binding);
    else mine.front() = binding;
  }
};

// Keyboard and gamepad with the default bindings, a key's scancode named as its label (QWERTY).
inline Action actionForKey(std::string_view key) { return Bindings::defaults().forKey(key, key); }
inline Action actionForPadButton(std::string_view b) { return Bindings::defaults().forPad(b); }

// Menu keys, the same on every binding: arrows, d-pad and left stick move the focus, Enter,
// Space and the pad's A press the focused button, Esc, Backspace and the pad's B and Start go back.
enum class MenuKey { None, Up, Down, Left, Right, Confirm, Back };
inline MenuKey menuKeyFor(std::string_view key) {
  const std::string k = lowered(key);
  if (k == "up") return MenuKey::Up;
  if (k == "down") return MenuKey::Down;
  if (k == "left") return MenuKey::Left;
  if (k == "right") return MenuKey::Right;
  if (k == "return" || k == "keypad enter" || k == "space") return MenuKey::Confirm;
  if (k == "escape" || k == "backspace" || k == "ac back") return MenuKey::Back;
  return MenuKey::None;
}
inline MenuKey menuKeyForPad(std::string_view b) {
  if (b == "dpup" || b == "stickup") return MenuKey::Up;
  if (b == "dpdown" || b == "stickdown") return MenuKey::Down;
  if (b == "dpleft" || b == "stickleft") return MenuKey::Left;
  if (b == "dpright" || b == "stickright") return MenuKey::Right;
  if (b == "a") return MenuKey::Confirm;
  if (b == "b" || b == "back" || b == "start") return MenuKey::Back;
  return MenuKey::None;
}

// The flow-controller class the controls talk to, and each action's handlers (empty: none).
inline constexpr const char* kControllerClass = "gameControll";
struct Handlers {
  const char* down;
  const char* up;
};
inline Handlers handlersFor(Action a) {
  switch (a) {
    case Action::RunLeft: return {"btRunLeftDown", "btRunUp"};
    case Action::RunRight: return {"btRunRightDown", "btRunUp"};
    case Action::Jump: return {"btJumpDown", "btJumpUp"};
    case Action::Fire: return {"btFire", ""};
    case Action::FireIce: return {"btFire_Ice", ""};
    case Action::Pause: return {"btPause", ""};
    default: return {"", ""};
  }
}

// Held controls, counted per action (two keys and a pad can hold the same action). Turns
// press/release edges into the handler calls to make: a repeat press does nothing, and
// releasing one run direction while the other is still held runs that way again instead of
// stopping.
class HeldState {
 public:
  std::vector<std::string> press(Action a) {
    std::vector<std::string> ops;
    if (a == Action::None) return ops;
    if (held_[idx(a)]++ > 0) return ops;
    if (const char* d = handlersFor(a).down; *d) ops.push_back(d);
    return ops;
  }
  std::vector<std::string> release(Action a) {
    std::vector<std::string> ops;
    if (a == Action::None || held_[idx(a)] == 0) return ops;
    if (--held_[idx(a)] > 0) return ops;
    if (const char* u = handlersFor(a).up; *u) ops.push_back(u);
    if (a == Action::RunLeft && held(Action::RunRight)) ops.push_back(handlersFor(Action::RunRight).down);
    if (a == Action::RunRight && held(Action::RunLeft)) ops.push_back(handlersFor(Action::RunLeft).down);
    return ops;
  }
  // Everything let go at once (focus lost): the release calls for whatever was held.
  std::vector<std::string> releaseAll() {
    std::vector<std::string> ops;
    for (int i = 1; i < kActionCount; ++i) {
      if (!held_[i]) continue;
      held_[i] = 0;
      if (const char* u = handlersFor(Action(i)).up; *u && std::find(ops.begin(), ops.end(), u) == ops.end()) ops.push_back(u);
    }
    return ops;
  }
  bool held(Action a) const { return held_[idx(a)] > 0; }

 private:
  static int idx(Action a) { return static_cast<int>(a); }
  std::array<int, kActionCount> held_{};
};

// Calls `op` on the first live, active component of `className`, if it has that operation.
// Returns whether it ran.
inline bool callHandler(Engine& engine, const std::string& op, const std::string& className = kControllerClass) {
  if (op.empty()) return false;
  for (Behaviour* b : engine.findComponents(className, false)) {
    if (!b->classInfo().op(op)) continue;
    try {
      b->callOp(op);
    } catch (const std::exception& e) {
      log::error("input: " + className + "." + op + ": " + e.what());
      return false;
    }
    return true;
  }
  return false;
}

inline int callHandlers(Engine& engine, const std::vector<std::string>& ops, const std::string& className = kControllerClass) {
  int n = 0;
  for (const auto& op : ops) n += callHandler(engine, op, className) ? 1 : 0;
  return n;
}

// UI elements in drawing order: parents before children, siblings in child order, a UIRect's
// sortingOrder lifting it (and its children) above its siblings. Only objects active in the
// scene, and not under a hidden UIGroup; objects without a UIRect are passed through (their
// children are still visited).
inline void collectUi(GameObject* go, std::vector<GameObject*>& out) {
  if (!go->activeInHierarchy()) return;
  if (auto* g = go->getComponent<UIGroup>(); g && g->enabled() && !g->visible) return;
  if (go->getComponent<UIRect>()) out.push_back(go);
  std::vector<GameObject*> kids = go->children();
  std::stable_sort(kids.begin(), kids.end(), [](GameObject* a, GameObject* b) {
    auto* ra = a->getComponent<UIRect>();
    auto* rb = b->getComponent<UIRect>();
    return (ra ? ra->sortingOrder : 0) < (rb ? rb->sortingOrder : 0);
  });
  for (GameObject* c : kids) collectUi(c, out);
}
inline std::vector<GameObject*> uiDrawOrder(const Engine& engine) {
  std::vector<GameObject*> roots, out;
  for (GameObject* g : engine.sceneObjects())
    if (!g->parent()) roots.push_back(g);
  std::stable_sort(roots.begin(), roots.end(), [](GameObject* a, GameObject* b) {
    auto* ra = a->getComponent<UIRect>();
    auto* rb = b->getComponent<UIRect>();
    return (ra ? ra->sortingOrder : 0) < (rb ? rb->sortingOrder : 0);
  });
  for (GameObject* r : roots) collectUi(r, out);
  return out;
}

// The on-screen button under a canvas point (reference pixels, y up): the topmost usable
// button whose rectangle holds the point. A coloured panel drawn above a button covers it, so
// an open menu panel takes the taps meant for the controls beneath it.
inline UIButton* buttonAt(const Engine& engine, const Vec2& canvasPoint) {
  auto order = uiDrawOrder(engine);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    GameObject* g = *it;
    auto* rect = g->getComponent<UIRect>();
    if (!rect || !rect->isActiveAndEnabled() || !rect->canvasRect().contains(canvasPoint)) continue;
    if (auto* b = g->getComponent<UIButton>(); b && b->usable() && b->isActiveAndEnabled()) return b;
    if (auto* p = g->getComponent<UIPanel>(); p && p->isActiveAndEnabled() && p->color[3] > 0.05f) return nullptr;
  }
  return nullptr;
}

// Pointers (mouse, fingers) on on-screen buttons: down presses the button under the pointer,
// up releases it and clicks it when the pointer is still over it.
class PointerRouter {
 public:
  UIButton* down(Engine& engine, long pointer, const Vec2& canvasPoint) {
    up(engine, pointer, canvasPoint, false);
    UIButton* b = buttonAt(engine, canvasPoint);
    if (!b) return nullptr;
    held_.push_back({pointer, Ref<UIButton>(b)});
    b->press();
    return b;
  }
  // Returns whether a click ran.
  bool up(Engine& engine, long pointer, const Vec2& canvasPoint, bool mayClick = true) {
    for (size_t i = 0; i < held_.size(); ++i) {
      if (held_[i].pointer != pointer) continue;
      UIButton* b = held_[i].button.get();
      held_.erase(held_.begin() + long(i));
      if (!b) return false;
      b->release();
      if (mayClick && buttonAt(engine, canvasPoint) == b) return b->click();
      return false;
    }
    return false;
  }
  void releaseAll() {
    for (auto& h : held_)
      if (UIButton* b = h.button.get()) b->release();
    held_.clear();
  }
  size_t heldCount() const { return held_.size(); }
  std::vector<UIButton*> heldButtons() const {
    std::vector<UIButton*> out;
    for (const auto& h : held_)
      if (UIButton* b = h.button.get()) out.push_back(b);
    return out;
  }
  // The button `pointer` holds down, or null.
  UIButton* heldButton(long pointer) const {
    for (const auto& h : held_)
      if (h.pointer == pointer) return h.button.get();
    return nullptr;
  }

 private:
  struct Held {
    long pointer;
    Ref<UIButton> button;
  };
  std::vector<Held> held_;
};

// The app went to the background (paused = true) or came back: "OnApplicationPause" with the
// flag on every live, active behaviour that has that operation. Returns how many were called.
inline int applicationPause(Engine& engine, bool paused) {
  std::vector<Behaviour*> targets;
  for (GameObject* g : engine.sceneObjects()) {
    if (!g->activeInHierarchy()) continue;
    for (const auto& c : g->components())
      if (!c->engineState().destroyed && c->enabled() && c->classInfo().op("OnApplicationPause")) targets.push_back(c.get());
  }
  int n = 0;
  for (Behaviour* b : targets) {
    try {
      b->callOp("OnApplicationPause", {paused ? "true" : "false"});
      ++n;
    } catch (const std::exception& e) {
      log::error(std::string("OnApplicationPause: ") + e.what());
    }
  }
  return n;
}

}  // namespace pl::input
