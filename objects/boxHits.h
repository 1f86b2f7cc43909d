#pragma once
// What the boxes share: the hit measures against the player, the debris burst and the bump.
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/media/Animator.h"

namespace boxHits {
// From below: box y − player y ≥ 0.5; from above: player y − box y ≥ 0.6 (object origins).
inline bool fromBelow(const pl::GameObject* box, const pl::GameObject* p) {
  return box->position().y - p->position().y >= 0.5f;
}
inline bool fromAbove(const pl::GameObject* box, const pl::GameObject* p) {
  return p->position().y - box->position().y >= 0.6f;
}
// The break look's parameter for a box look: "stateBox1", "stateBox2", else "stateBox3".
const char* breakParam(int boxNumber);
// A copy of every debris template at the box, under `parent`, spinning to a random angle in 1 s
// and flung upwards.
void burst(pl::GameObject* box, const std::vector<pl::Ref<pl::GameObject>>& debris, pl::GameObject* parent);
// Moves the box up 0.3 units in 0.25 s, then back to `restY` in 0.1 s.
void bumpUp(pl::GameObject* box, float restY);
}  // namespace boxHits
