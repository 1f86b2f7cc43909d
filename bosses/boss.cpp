/*
 * Implements the attacks that set this boss apart from the shared fight code; shot picks one by
 * the two kind flags. The projectile and the bomb are created at once, and the bomb is then moved
 * by tweens along a computed curve. The thorn row is a chain of coroutine runs that keep their
 * progress in countThorn, thornX and V, which the last run resets for the next row. The ground
 * sensor keeps isGround current, and canFire reads it for the king kong.
 */
#include "bosses/boss.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/media/Tween.h"
#include "player/cameraFollow.h"
#include "state/Data.h"

PL_REGISTER(boss) {
  c.base<bossFight>();
  c.field("bomb", &boss::bomb);
  c.field("thorn1", &boss::thorn1);
  c.field("thorb2", &boss::thorb2);
  c.field("thorn", &boss::thorn);
  c.field("vt", &boss::vt);
  c.field("V", &boss::V);
  c.field("countThorn", &boss::countThorn);
  c.field("thornX", &boss::thornX);
  c.field("tam", &boss::tam);
  c.field("kingKong", &boss::kingKong);
  c.field("scorpion", &boss::scorpion);
  c.field("isGround", &boss::isGround);
  c.field("bossFirst", &boss::bossFirst);
  c.op("waitThorn", &boss::waitThorn);
}

PL_REGISTER(raycastBoss) {
  c.base<bossDetector>();
  c.field("Boss", &raycastBoss::Boss);
}

PL_REGISTER(childOfKong) { c.field("kong", &childOfKong::kong); }

// ---- boss ------------------------------------------------------------------------------------

void boss::awake() {
  instance = this;
  bossFight::awake();
  pl::GameObject* go = gameObject();
  if (!rb) rb.reset(go->getComponent<pl::RigidBody2D>());
  if (!box) box.reset(go->getComponent<pl::BoxCollider2D>());
}

void boss::start() {
  bossFight::start();
  // Overwrites any tam from the scene data; stompHeight returns this value.
  tam = scorpion ? 1.03f : kingKong ? 1.62f : 1.31f;
  thornX = firePosition().x;
}

int boss::startingHitPoints() const {
  // The saved value is not read here: with 8 saved, the first boss still gets 3.
  if (bossFirst) return 3;
  const int saved = Data::Max_hit_points_of_boss.get();
  if (saved < 1) {
    // A boss that starts dead would open the door untouched.
    pl::log::error("boss " + gameObject()->name() + ": saved max_hit_points_of_boss " + std::to_string(saved) +
                   " is below 1; using 1");
    return 1;
  }
  return saved;
}

bool boss::playerInRay() const { return raycastBoss::instance && raycastBoss::instance->t; }

void boss::shot() {
  if (scorpion) {
    stopMoves();
    if (bomb) gameObject()->engine().instantiate(bomb.get(), firePosition(), pl::identityRotation());
    return;
  }
  if (kingKong) {
    stopMoves();
    setState(kFire);
    startRoutine(waitThorn());
    return;
  }
  throwBomb();
}

void boss::throwBomb() {
  stopMoves();
  if (!bomb) return;
  const pl::Vec3 from = firePosition();
  pl::GameObject* b = gameObject()->engine().instantiate(bomb.get(), from, pl::identityRotation());
  if (!b) return;
  pl::GameObject* who = playerObject();
  // Without a player the bomb rises and comes down at the fire point's own x.
  const pl::Vec3 target = who ? who->position() : pl::Vec3{from.x, from.y, 0};
  const bool near = std::fabs(gameObject()->position().x - target.x) < 4.5f;
  // The last point lies 2 below the target, so the path runs on through the player instead of
  // stopping there. From (0, 1) with the boss at x 0 and the player at (6, 0), the distance 6 is
  // not near, so the points are (0, 1), (3, 2.4), (6, 0), (6, -2).
  vt = {from, {(from.x + target.x) / 2, from.y + (near ? 0.5f : 1.4f), 0}, target, {target.x, target.y - 2, 0}};
  std::vector<pl::Vec3> curve = catmullRom(vt);
  curve.erase(curve.begin());  // the move starts where the bomb is
  pl::tween::path(b, curve, near ? timeFire / 1.55f : timeFire).ease(pl::Ease::Linear).onComplete([b] {
    pl::tween::kill(b);
  });
  // Applied after the first on every update, so it is the one the bomb follows until either ends.
  pl::tween::path(b, curve, timeFire).onComplete([b] { pl::tween::kill(b); });
}

// Returns (points - 1) * subdivisions + 1 points: the 4 of a throw at 10 pieces give 31. Fewer
// than two points, or subdivisions below 1, return the input unchanged.
std::vector<pl::Vec3> boss::catmullRom(const std::vector<pl::Vec3>& p, int subdivisions) {
  if (p.size() < 2 || subdivisions < 1) return p;
  std::vector<pl::Vec3> out{p.front()};
  const size_t n = p.size();
  // The end segments lack an outer neighbour, so one is mirrored through the end point: (0, 1)
  // followed by (3, 2.4) gives (-3, -0.4) before it. The index is signed because the first segment
  // asks for -1.
  auto at = [&](long i) -> pl::Vec3 {
    if (i < 0) return p[0] * 2.0f - p[1];
    if (i >= static_cast<long>(n)) return p[n - 1] * 2.0f - p[n - 2];
    return p[static_cast<size_t>(i)];
  };
  for (size_t s = 0; s + 1 < n; ++s) {
    const pl::Vec3 a = at(static_cast<long>(s) - 1), b = at(static_cast<long>(s)), c = at(static_cast<long>(s) + 1),
                   d = at(static_cast<long>(s) + 2);
    // Starts at 1 because t = 0 is the previous segment's end, which is already in the list.
    for (int k = 1; k <= subdivisions; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(subdivisions);
      const float t2 = t * t, t3 = t2 * t;
      pl::Vec3 q = (b * 2.0f + (c - a) * t + (a * 2.0f - b * 5.0f + c * 4.0f - d) * t2 +
                    (b * 3.0f - a - c * 3.0f + d) * t3) *
                   0.5f;
      q.z = 0;  // a 2D path
      // The last piece takes the waypoint itself, so rounding cannot move the curve off it.
      out.push_back(k == subdivisions ? pl::Vec3{c.x, c.y, 0} : q);
    }
  }
  return out;
}

pl::Routine boss::waitThorn() {
  co_await pl::WaitSeconds{pl::Random::range(0.2f, 0.3f)};
  if (!V) {
    if (auto* cam = cameraFollow::instance) cam->ShakeIt();
    V = true;
  }
  const float fx = firePosition().x;
  // The runs with countThorn 0 and 1 both use the fire point; the other five each step 0.6. With
  // the fire point at 5 and the player to the left, the row is 5, 5, 4.4, 3.8, 3.2, 2.6, 2. The
  // side is checked again for each thorn, so a player who crosses the boss turns the row back.
  if (countThorn <= 1) thornX = fx;
  else thornX = gameObject()->position().x > playerX() ? thornX - 0.6f : thornX + 0.6f;
  countThorn += 1;
  thorn = pl::Random::rangeInclusive(0, 1) == 0 ? thorn1 : thorb2;
  // An empty variant makes no thorn, but the count has already moved on, so the row still ends.
  if (thorn) gameObject()->engine().instantiate(thorn.get(), {thornX, firePosition().y, 0}, pl::identityRotation());
  if (countThorn < 7) {
    startRoutine(waitThorn());
  } else {
    thornX = fx;
    countThorn = 0;
    V = false;
  }
}

void boss::setAnimetionState(const std::string& name) {
  if (name == "run") setAnimation(run, true, 1.7f);
  else if (name == "jump") setAnimation(jump, false, 1.2f);
  else if (name == "fire") setAnimation(fire, false, 1.2f);
  else if (name == "hit") setAnimation(hit, false, 1.2f);
  else if (name == "die") setAnimation(die1, false, 1.2f);
  else setAnimation(idle, true, 1.0f);
}

// ---- childOfKong -----------------------------------------------------------------------------

void childOfKong::awake() {
  // The parent only fills an empty kong. With neither, kongBoss returns null and the sensor
  // changes nothing.
  if (!kong && gameObject()->parent()) kong.reset(gameObject()->parent());
}

boss* childOfKong::kongBoss() const { return kong ? kong->getComponent<boss>() : nullptr; }

void childOfKong::onTriggerBegin(const pl::Contact& c) {
  if (c.other && c.other->compareTag("boderDown"))
    if (boss* b = kongBoss()) b->isGround = true;
}

void childOfKong::onTriggerEnd(const pl::Contact& c) {
  if (c.other && c.other->compareTag("boderDown"))
    if (boss* b = kongBoss()) b->isGround = false;
}
