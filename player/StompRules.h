#pragma once
// What happens when the player meets an enemy: one table row per enemy kind, looked up by the
// enemy's tag. A row says whether it answers a solid contact or a trigger overlap, an extra
// condition on the enemy's state, the stomp threshold on dy (player y - enemy y, origins), and
// what a stomp or any other touch does. Shared rules: a stomp needs dy >= threshold; a bounce
// sets countJump 0 and velocity (0, jumpForce - k); a fire-immortal player only plays the hit
// sound and kills the enemy (rows may opt out).
//
// Enemies are reached through their `enemy` component (enemies/enemy.h): its stomp count
// (counT), shell phase (countT), dead flag, die() and de(). An object without one (a pellet)
// reads as a live enemy with nothing counted, and killing it does nothing.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

class enemy;

class player;

namespace stompRules {

enum class Body { Solid, Trigger };

// One meeting of the player and an enemy.
struct Meet {
  player& p;
  pl::GameObject* enemy;
  ::enemy* kind;  // the enemy's component (may be null)
  float dy;
  // The enemy's state (0 / false without a component).
  int counT() const;
  int countT() const;
  bool dead() const;
  // Its die() and the rock's split (nothing without a component).
  void die() const;
  void de() const;
};

// The effects a row strings together.
void bounce(const Meet& m, float k);  // countJump 0, velocity (0, jumpForce - k)
void sound(const Meet& m);            // the flow controller's hit sound
void kill(const Meet& m);             // the enemy's die()
void shake(const Meet& m);            // camera shake
void hurt(const Meet& m);             // player.playerDie()

struct Row {
  std::string tag;
  Body body = Body::Solid;
  bool immortalRule = true;                    // immortal: hit sound and kill, nothing else
  std::function<bool(const Meet&)> when;       // extra condition to react (empty: always)
  std::optional<float> threshold;              // none: never a stomp
  std::function<bool(const Meet&)> stompOnlyIf;  // further condition for a stomp (empty: none)
  std::function<void(const Meet&)> onStomp;
  std::function<void(const Meet&)> otherwise;
};

// A stomp row's usual effects: bounce k, sound, kill, shake.
Row standard(const std::string& tag, Body body, float threshold, float k);

// The player's table, every enemy kind of the game.
const std::vector<Row>& table();

// The row for `tag` in `rows` answering `body`, or null.
const Row* find(const std::vector<Row>& rows, const std::string& tag, Body body);

// The enemy's component, or null.
::enemy* enemyComponent(pl::GameObject* enemy);

// Runs the first row of `rows` matching the other object's tag and `body`, with dy measured
// from `from` (the player's object unless given). True when a row reacted.
bool apply(player& p, pl::GameObject* enemy, Body body, const std::vector<Row>& rows = table(),
           const pl::GameObject* from = nullptr);

}  // namespace stompRules
