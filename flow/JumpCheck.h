#pragma once
// Fair jumps on a level's main route, for `pocketleap --check-levels`.
//
// The main route is what a player holding right meets from the player start to the door: the
// checker walks the map's solid tiles (ground and walls) column by column, stepping up where the
// next column rises, dropping where it falls to ground, and jumping where it falls into a pit
// (a column whose ground is a pit bottom with spikes). Every step and every pit is a required
// jump; each is flown frame by frame with the player's own movement numbers (run speed, jump
// speed, gravity, body size, the physics step), read from the player template and the world:
//   - a pit a single jump clears must leave at least a quarter of a tile to spare on landing (the
//     body's front past the far edge, as it comes down through the landing's height);
//   - a pit that needs the double jump (second press at the top of the first) must clear with the
//     same spare, and no pit of the same width in that level may be a single jump: the width
//     tells the player which jump it takes;
//   - a ceiling the head meets stops the rise, so a ledge hanging too low over a required jump
//     shows as a jump that no longer clears;
//   - a launch pad in the run-up throws the player (straight up at its speed, still running) and
//     must land it past the far edge with the same spare;
//   - moss patches are at most three tiles long and no required jump takes off from moss.
// Pits with a riding platform, a launch arrow or a side-wind fan are crossed with their help and
// are not judged as jumps.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace levelCheck {

struct Movement {
  float runSpeed = 2.2f;     // units per second, held every frame
  float jumpSpeed = 6.0f;    // upward speed a jump sets
  float gravity = 29.43f;    // the world's gravity times the body's gravity scale
  float step = 0.02f;        // the physics step (s)
  float halfWidth = 0.083f;  // half the body's width
  float height = 0.298f;     // the body's height
  float padSpeed = 18.0f;    // a launch pad's throw when its object gives none
  float padHalfWidth = 0.14f;
  // The throw a player gets from a pad is a little less than its speed: on the step it is thrown
  // the body still presses on the pad, which takes this much off (measured in play: a pad of 12
  // leaves the player at 10.53 after one step, where gravity alone takes 0.59).
  float padLoss = 0.88f;
};

// The movement numbers from the player and launch pad templates under `contentDir` and the given
// gravity (the world's, downward positive); a number a template lacks keeps its default, with a
// line in `notes`.
Movement movementFrom(const std::string& contentDir, float worldGravity, std::vector<std::string>& notes);

// One jump flown from the take-off edge (x = 0, feet at y = 0) until the feet come down through
// `landY`: the x they pass it at, or a negative number when they never get that high. `doubleJump`
// presses again at the top of the first jump; `launch` is the starting upward speed (0: a jump).
// `headroom(x, y)` says whether the head fits at that point; where it does not, the rise stops
// (the flight records it in `cut`) and the body falls from there, still running.
struct Flight {
  float landX = -1;  // where the feet come down through landY
  float apex = 0;    // the highest the feet got
  bool cut = false;  // the head touched solid ground on the way
};
template <class Headroom>
Flight fly(const Movement& m, float landY, bool doubleJump, float launch, Headroom headroom) {
  Flight f;
  float x = 0, y = 0, vy = launch > 0 ? launch : m.jumpSpeed;
  bool second = !doubleJump;
  for (int i = 0; i < 1000; ++i) {
    vy -= m.gravity * m.step;
    if (!second && vy <= 0) {
      vy = m.jumpSpeed;
      second = true;
    }
    x += m.runSpeed * m.step;
    if (vy > 0 && !headroom(x, y + vy * m.step + m.height)) {
      f.cut = true;  // the head meets the ceiling: the rise stops there
      const float part = vy * m.step / 16;
      for (int k = 0; k < 16 && headroom(x, y + part + m.height); ++k) y += part;
      vy = 0;
    }
    y += vy * m.step;
    if (y > f.apex) f.apex = y;
    if (vy < 0 && y <= landY) {
      if (f.apex >= landY) f.landX = x;
      return f;
    }
  }
  return f;
}

// The main route's unfair jumps of one map (Tiled JSON), one text each.
std::vector<std::string> jumpProblems(const nlohmann::json& map, const Movement& m);

// A cache's touch box around its point, in units (y up): what the body must overlap to take a
// pickup, or to meet a crate (its bottom with the head from below, its top with the feet).
struct CacheShape {
  float halfWidth = 0.15f;
  float top = 0.15f;      // above the point
  float bottom = -0.15f;  // (negative: below the point)
};
using CacheShapes = std::map<std::string, CacheShape>;

// The shapes of the cache classes (fruit, addHeart, box1, newBox) from their templates' colliders
// under `contentDir`; a class whose template gives no collider keeps a default, with a line in
// `notes`.
CacheShapes cacheShapesFrom(const std::string& contentDir, std::vector<std::string>& notes);

// The caches of one map (objects named "cache") that no standing place puts in
// reach, one text each: from the top of any ground or ledge with room over it, a double jump
// (second press at the top of the first) steering toward the cache at the run speed must bring the
// body a quarter of a tile into the cache's box, both up and across; a ceiling stops the head and
// a wall the drift.
std::vector<std::string> cacheProblems(const nlohmann::json& map, const Movement& m, const CacheShapes& shapes);

}  // namespace levelCheck
