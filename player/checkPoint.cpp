/*
 * Raises a checkpoint flag in two animator steps: contact with the player sets "stateCheckP" to 1,
 * and a routine sets it to 2 after 1.3 seconds. The three play operations put a clip on track 0 of
 * the skeleton.
 */
#include "player/checkPoint.h"

#include "platform/core/GameObject.h"

PL_REGISTER(checkPoint) {
  c.field("anim", &checkPoint::anim);
  c.field("first", &checkPoint::first);
  c.field("skeleton", &checkPoint::skeleton);
  c.op("waitRaised", &checkPoint::waitRaised);
  c.op("playerIdle", &checkPoint::playerIdle);
  c.op("playerOn", &checkPoint::playerOn);
  c.op("playerOn1", &checkPoint::playerOn1);
}

void checkPoint::awake() {
  if (!anim) anim.reset(gameObject()->getComponent<pl::Animator>());
  if (!skeleton) skeleton.reset(gameObject()->getComponentInChildren<pl::Skeleton>(true));
}

void checkPoint::onTriggerBegin(const pl::Contact& c) {
  if (!c.other || !c.other->compareTag("player") || first) return;
  if (anim) anim->setInteger("stateCheckP", 1);
  // Stopping the earlier wait first means that a new touch restarts the 1.3 s delay instead of
  // leaving two waits running.
  stopRoutine(co_);
  co_ = startRoutine(waitRaised());
}

pl::Routine checkPoint::waitRaised() {
  co_await pl::WaitSeconds{1.3};
  if (anim) anim->setInteger("stateCheckP", 2);
}

void checkPoint::play(const char* name, bool loop) {
  if (!skeleton) return;
  pl::TrackEntry* e = skeleton->setAnimation(0, name, loop);
  e->timeScale = 1;
}

void checkPoint::playerIdle() { play("idle", true); }
void checkPoint::playerOn() { play("on", false); }
void checkPoint::playerOn1() { play("on1", true); }
