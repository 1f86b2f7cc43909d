#pragma once
// Player controls without the device layer: which key or gamepad button means which game
// action, which flow-controller handler an action calls when pressed and released, the held
// state that keeps two run directions consistent, pointer hits on on-screen buttons, and the
// background/foreground notice. The SDL front-end feeds device events in by name (SDL's key and
// controller button names), so all of this is testable headless.
#include <algorithm>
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

// Keyboard: SDL key names ("Left", "A", "Space", ...). Case-insensitive for letters.
inline Action actionForKey(std::string_view key) {
  std::string k(key);
  for (auto& ch : k) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  if (k == "left" || k == "a") return Action::RunLeft;
  if (k == "right" || k == "d") return Action::RunRight;
  if (k == "space" || k == "up" || k == "w") return Action::Jump;
  if (k == "j") return Action::Fire;
  if (k == "k") return Action::FireIce;
  if (k == "escape") return Action::Pause;
  return Action::None;
}

// Gamepad: SDL game controller button names ("a", "dpleft", "start", ...), plus the virtual
// names "stickleft" / "stickright" the front-end uses for the left stick past its dead zone.
inline Action actionForPadButton(std::string_view b) {
  if (b == "dpleft" || b == "stickleft") return Action::RunLeft;
  if (b == "dpright" || b == "stickright") return Action::RunRight;
  if (b == "a" || b == "dpup") return Action::Jump;
  if (b == "x") return Action::Fire;
  if (b == "y") return Action::FireIce;
  if (b == "start") return Action::Pause;
  return Action::None;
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
