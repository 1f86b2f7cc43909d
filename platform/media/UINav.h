#pragma once
// Menus without a pointer: which buttons the keyboard and a gamepad can reach, the focus they
// move between them, and the button that goes back from the topmost open panel.
//
// A modal layer is an active UI panel whose tinted background covers (nearly) the whole canvas:
// the pause, settings, shop, spin, daily and offer panels, the level grid. Only buttons drawn
// above the topmost modal layer can take the focus (with none open, every button), and only those
// a tap at their centre would reach: what the pointer cannot press, the keyboard cannot either.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/media/UI.h"

namespace pl::ui {

// The focus: one per process, shared by the window and the console. `visible` is set by a
// keyboard or pad move and cleared by a pointer, so the ring shows only to who uses keys.
struct Focus {
  Ref<UIButton> button;
  bool visible = false;
};
Focus& focus();

// The topmost modal layer, or null.
GameObject* topModal(const Engine& engine);
// The buttons the focus can take, in drawing order.
std::vector<UIButton*> focusables(const Engine& engine);
// The focused button while it is still focusable, else null.
UIButton* focused(const Engine& engine);
// The focus a menu starts on: the first of a few preferred buttons (play, next, resume) that is
// focusable, else the first focusable one.
UIButton* defaultFocus(const Engine& engine);
// Moves the focus one step towards `dir` (canvas axes, y up) to the nearest button that way;
// without a focus, takes the default one. Returns the new focus (null: nothing focusable).
UIButton* moveFocus(const Engine& engine, Vec2 dir);
// The button that closes the topmost modal layer: the first focusable one named like a close
// ("close"), then a back ("back", "later", "nobonus"); null when it has none.
UIButton* backButton(const Engine& engine);

}  // namespace pl::ui
