#pragma once
// Parts of a popup found by name: a part left unnamed in scene data is the first descendant
// named after its field, so a popup works wherever its template is placed and whatever its
// root is called.
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

// The first descendant of `root` (depth first) called `name`, else null.
inline pl::GameObject* findBelow(pl::GameObject* root, const std::string& name) {
  for (pl::GameObject* c : root->children()) {
    if (c->name() == name) return c;
    if (pl::GameObject* g = findBelow(c, name)) return g;
  }
  return nullptr;
}

// Fills an unset object reference with the descendant called `name`.
inline void bindBelow(pl::GameObject* root, pl::Ref<pl::GameObject>& ref, const char* name) {
  if (!ref) ref.reset(findBelow(root, name));
}

// Fills an unset component reference with the `T` of the descendant called `name`.
template <class T>
void bindBelow(pl::GameObject* root, pl::Ref<T>& ref, const char* name) {
  if (ref) return;
  if (pl::GameObject* g = findBelow(root, name)) ref.reset(g->getComponent<T>());
}

// Shows or hides an optional part.
inline void show(const pl::Ref<pl::GameObject>& go, bool on) {
  if (go) go->setActive(on);
}
