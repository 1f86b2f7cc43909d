/*
 * Patrols between waypoints while a repeating timer starts a vanishing routine. The routine runs
 * beside the patrol and changes only the physics layer and the animation state, so the ghost keeps
 * moving while it is hidden. Death and freeze stop the patrol step and block new vanishings.
 */
#include "enemies/ghost.h"

#include "platform/core/GameObject.h"

PL_REGISTER(ghost) {
  c.base<enemy>();
  registerPatrol(c);
  c.field("isdie", &ghost::isdie);
  c.field("idle1", &ghost::idle1);
  c.field("an", &ghost::an);
  c.field("hien", &ghost::hien);
  c.field("hit", &ghost::hit);
  c.field("spawnTime", &ghost::spawnTime);
  c.field("timeDelay", &ghost::timeDelay);
  c.op("hide", &ghost::hide);
  c.op("playerIdle", &ghost::playerIdle);
  c.op("playerAn", &ghost::playerAn);
  c.op("playerHien", &ghost::playerHien);
  c.op("playerHit", &ghost::playerHit);
}

void ghost::start() {
  firstWaypoint();
  setState(0);
  invokeRepeating("hide", spawnTime, timeDelay);
}

void ghost::update() {
  if (isdie || ice) return;
  moveU();  // the alternating turn on arrival, no pause
}

void ghost::hide() {
  if (isdie || ice) return;
  setState(1);
  startRoutine(waitHide());
}

pl::Routine ghost::waitHide() {
  // The waits add up to 2.0 s, so with the default period of 4 s the ghost spends about 2 s back
  // in state 0 before the next call.
  co_await pl::WaitSeconds{0.4};
  setLayers(kVanishedLayer);
  co_await pl::WaitSeconds{1.2};
  setLayers(kShownLayer);
  setState(2);
  co_await pl::WaitSeconds{0.4};
  setState(0);
}

void ghost::setLayers(int layer) {
  gameObject()->setLayer(layer);
  // The skeleton may sit on a separate object, which then needs the same layer.
  if (skeleton && skeleton->gameObject() != gameObject()) skeleton->gameObject()->setLayer(layer);
}

void ghost::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  // The side is not recorded: the ghost's death row has no fling, so d1 and d2 are not read.
  if (o->compareTag("die")) damageBullet(o, false);
  else iceBullet(o);
}

void ghost::playerIdle() { setAnimetionState(state = "idle"); }
void ghost::playerAn() { setAnimetionState(state = "an"); }
void ghost::playerHien() { setAnimetionState(state = "hien"); }
void ghost::playerHit() { setAnimetionState(state = "hit"); }

void ghost::setAnimetionState(const std::string& name) {
  if (name == "an") setAnimation(an, true, 1.2f);
  else if (name == "hien") setAnimation(hien, true, 1.2f);
  else if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle1, true, 1.0f);
}
