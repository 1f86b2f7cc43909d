/*
 * Gives derived traps their display set-up, waypoint movement and timed freeze. A travelling trap
 * calls firstWaypoint() first, then travel() on its updates and advance() on arrival, with
 * nextPost as the shared target. freeze() raises `ice` and waitNotFreeze() lowers it; travel()
 * does not test the flag, so the derived update must.
 */
#include "objects/trap.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "player/player.h"
#include "state/Data.h"

PL_REGISTER_ABSTRACT(trap) {
  c.field("anim", &trap::anim);
  c.field("skeleton", &trap::skeleton);
  c.field("state", &trap::state);
  c.field("ice", &trap::ice);
  c.field("timeT", &trap::timeT);
  c.field("calf", &trap::calf);
  c.op("freeze", &trap::freeze);
  c.op("waitNotFreeze", &trap::waitNotFreeze);
}

void trap::awake() {
  pl::GameObject* go = gameObject();
  if (!anim) anim.reset(go->getComponent<pl::Animator>());
  if (!skeleton) skeleton.reset(go->getComponentInChildren<pl::Skeleton>(true));
  // The overlay of the trap's own template (a name in data would find any level's first one).
  if (!calf) calf.reset(go->child("calf"));
  if (calf) calf->setActive(false);
}

void trap::setState(int value) {
  // An empty parameter name means the trap has no animator state, so the call does nothing.
  if (anim && *stateParam_) anim->setInteger(stateParam_, value);
}

int trap::getState() const { return anim && *stateParam_ ? anim->getInteger(stateParam_) : 0; }

void trap::show(const std::string& animation, bool loop, float timeScale) {
  state = animation;
  if (!skeleton) return;
  pl::TrackEntry* e = skeleton->setAnimation(0, animation, loop);
  if (e) e->timeScale = timeScale;
}

// ---- waypoints

void trap::firstWaypoint() {
  // Written as a negation so that NaN is replaced too, which `speed < 0` would let through.
  if (!(speed >= 0)) {
    pl::log::error(std::string(classInfo().name) + " " + gameObject()->name() + ": speed " + std::to_string(speed) +
                   " is not a speed, using 1");
    speed = 1;
  }
  if (position.empty()) {
    pl::log::error(std::string(classInfo().name) + " " + gameObject()->name() + ": no waypoints in position");
    nextPost = gameObject()->position();  // stays where it was placed
    return;
  }
  nextPost = position[0];
}

void trap::travel(float dt) {
  pl::GameObject* go = gameObject();
  const pl::Vec3 p = go->position();
  const pl::Vec3 d = nextPost - p;
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float step = speed * dt;
  // Speed 2 over 0.02 s gives a step of 0.04: at distance 0.03 the trap lands exactly on the
  // point. The test also keeps a zero distance away from the division.
  go->setPosition(len <= step ? nextPost : p + d * (step / len));
}

void trap::advance() {
  if (position.empty()) return;
  nextPostIndex += 1;
  if (nextPostIndex >= static_cast<int>(position.size())) nextPostIndex = 0;
  nextPost = position[nextPostIndex];
}

// ---- freeze

void trap::freeze() {
  if (ice) return;  // already frozen: the freeze is not extended
  ice = true;
  if (pausesSkeleton() && skeleton) {
    // Saved before it is zeroed; the `ice` check above keeps a second freeze from saving the 0.
    timeT = skeleton->timeScale;
    skeleton->timeScale = 0;
  }
  lockFreeze();
  if (calf && Data::Show_effect.get()) calf->setActive(true);
  startRoutine(waitNotFreeze());
}

pl::Routine trap::waitNotFreeze() {
  co_await pl::WaitSeconds{static_cast<double>(Data::time_freeze.get())};
  ice = false;
  if (pausesSkeleton() && skeleton) skeleton->timeScale = timeT;
  unlockFreeze();
  // Hidden whatever Show_effect says now, as the setting may have changed during the freeze.
  if (calf) calf->setActive(false);
}

bool trap::iceBullet(pl::GameObject* other) {
  if (!other || !other->compareTag("fire_ice")) return false;
  gameObject()->engine().destroy(other);
  freeze();
  return true;
}

player* trap::playerOf(pl::GameObject* other) {
  if (!other || !other->compareTag("player")) return nullptr;
  // The tagged object may not carry the component itself, in which case the registered player
  // stands for it.
  if (player* p = other->getComponent<player>()) return p;
  return player::instance;
}
