#pragma once
// Opens each panel of a loaded scene in turn for a check: every UI element without a UI parent
// (the HUD's pieces, the panels, the popups made from templates) is made active with its
// parents, `check` runs on it, and what was switched on is switched off again.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/media/UI.h"

namespace panelWalk {

inline std::string pathOf(const pl::GameObject* g) {
  std::string p = g->name();
  for (const pl::GameObject* up = g->parent(); up; up = up->parent()) p = up->name() + "/" + p;
  return p;
}

inline bool hasUiParent(const pl::GameObject* g) {
  for (const pl::GameObject* up = g->parent(); up; up = up->parent())
    if (up->getComponent<pl::UIRect>()) return true;
  return false;
}

inline std::vector<pl::GameObject*> uiRoots(const pl::Engine& engine) {
  std::vector<pl::GameObject*> out;
  for (pl::GameObject* g : engine.sceneObjects())
    if (g->getComponent<pl::UIRect>() && !hasUiParent(g)) out.push_back(g);
  return out;
}

// `settle` runs after the panel is opened (one frame, say, for what its start() shows).
inline void forEachOpenedRoot(const pl::Engine& engine, const std::function<void(pl::GameObject* root)>& check,
                              const std::function<void()>& settle = {}) {
  for (pl::GameObject* root : uiRoots(engine)) {
    std::vector<pl::GameObject*> opened;
    for (pl::GameObject* up = root; up; up = up->parent())
      if (!up->activeSelf()) {
        up->setActive(true);
        opened.push_back(up);
      }
    if (settle) settle();
    check(root);
    for (pl::GameObject* g : opened) g->setActive(false);
  }
}

// The active objects of root's tree, root first.
inline std::vector<pl::GameObject*> activeTree(pl::GameObject* root) {
  std::vector<pl::GameObject*> out, stack{root};
  while (!stack.empty()) {
    pl::GameObject* g = stack.back();
    stack.pop_back();
    if (!g->activeInHierarchy()) continue;
    out.push_back(g);
    for (pl::GameObject* ch : g->children()) stack.push_back(ch);
  }
  return out;
}

}  // namespace panelWalk
