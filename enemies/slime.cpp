/*
 * Walks the slime along its waypoints and, on a repeating timer, leaves copies of a template
 * behind it that remove themselves. start picks the first waypoint and arms the timer; after that
 * update does the walking and each tick runs createChild, and both do nothing while the slime is
 * dead or frozen. Hits come in by two callbacks: triggers go to iceBullet, solid contacts to
 * damageBullet.
 */
#include "enemies/slime.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "player/player.h"

PL_REGISTER(slime) {
  c.base<enemy>();
  registerPatrol(c);
  c.field("isdie", &slime::isdie);
  c.field("cr", &slime::cr);
  c.field("idle", &slime::idle);
  c.field("hit", &slime::hit);
  c.field("firePoint", &slime::firePoint);
  c.field("childOfSlime", &slime::childOfSlime);
  c.field("spawnTime", &slime::spawnTime);
  c.field("timeDelay", &slime::timeDelay);
  c.op("createChild", &slime::createChild);
  c.op("playerIdle", &slime::playerIdle);
  c.op("playerHit", &slime::playerHit);
}

void slime::awake() {
  enemy::awake();
  if (!firePoint) firePoint.reset(part("firePoint"));
}

void slime::start() {
  firstWaypoint();
  setState(0);
  invokeRepeating("createChild", spawnTime, timeDelay);
}

void slime::update() {
  if (isdie || ice) return;
  moveU();  // its arrival action is the alternating turn, before the move
}

void slime::createChild() {
  // A freeze skips ticks but does not stop the timer, so dropping resumes with the first tick
  // after the ice is gone.
  if (isdie || ice || !childOfSlime) return;
  pl::GameObject* from = firePoint ? firePoint.get() : gameObject();
  // The drop becomes a sibling of the slime, not its child, so it does not follow the slime as it
  // crawls on.
  pl::GameObject* drop =
      gameObject()->engine().instantiate(childOfSlime.get(), from->position(), from->rotation(), gameObject()->parent());
  if (drop) drop->setActive(true);
}

void slime::onTriggerBegin(const pl::Contact& c) { iceBullet(c.other); }

void slime::onContactBegin(const pl::Contact& c) {
  if (c.other && c.other->compareTag("die")) damageBullet(c.other, true);
}

void slime::playerIdle() { setAnimetionState(state = "idle"); }
void slime::playerHit() { setAnimetionState(state = "hit"); }

void slime::setAnimetionState(const std::string& name) {
  if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle, true, 1.0f);
}

// ---- childSlime

PL_REGISTER(childSlime) { c.field("players", &childSlime::players); }

void childSlime::start() {
  if (player* p = player::instance) players.reset(p->gameObject());
  startRoutine(waitDestroy());
}

void childSlime::update() {
  // When start found no player and the field was not filled otherwise, this removes the drop on
  // its first update.
  if (!players) gameObject()->engine().destroy(gameObject());
}

pl::Routine childSlime::waitDestroy() {
  co_await pl::WaitSeconds{1.4};
  gameObject()->engine().destroy(gameObject());
}
