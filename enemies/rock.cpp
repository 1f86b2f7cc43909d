/*
 * Walks between waypoints, standing from arrivalAction until waitPause clears move, and splits
 * through de into two copies of childOfRock1. Each split hands the waypoint lists down by one
 * place: position1 becomes the child's path and position2 the child's position1. notChild,
 * notInstantiate and the child's own childOfRock1 are not written by de, so the template must
 * carry them.
 */
#include "enemies/rock.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/media/Sprite.h"
#include "platform/media/Tween.h"

PL_REGISTER(rock) {
  c.base<enemy>();
  registerPatrol(c);
  c.field("isdie", &rock::isdie);
  c.field("box", &rock::box);
  c.field("idle1", &rock::idle1);
  c.field("run", &rock::run);
  c.field("hit", &rock::hit);
  c.field("notChild", &rock::notChild);
  c.field("notInstantiate", &rock::notInstantiate);
  c.field("players", &rock::players);
  c.field("position1", &rock::position1);
  c.field("position2", &rock::position2);
  c.field("childOfRock1", &rock::childOfRock1);
  c.op("de", &rock::de);
  c.op("playerIdle", &rock::playerIdle);
  c.op("playerRun", &rock::playerRun);
  c.op("playerHit", &rock::playerHit);
}

void rock::start() {
  players.reset(gameObject()->engine().find("player"));
  firstWaypoint();
  setState(1);
}

void rock::update() {
  // A rock with notChild set stays without a player; the others remove themselves on the first
  // update that finds players empty.
  if (!players && !notChild) {
    gameObject()->engine().destroy(gameObject());
    return;
  }
  if (move || ice) return;
  moveU();
}

void rock::arrivalAction() {
  turnAlternating();
  move = true;
  setState(0);
  startRoutine(waitPause());
}

pl::Routine rock::waitPause() {
  co_await pl::WaitSeconds{0.6};
  if (isdie) co_return;  // a dead rock stays down
  move = false;
  setState(1);
}

void rock::onTriggerBegin(const pl::Contact& c) { iceBullet(c.other); }

void rock::onContactBegin(const pl::Contact& c) {
  if (c.other && c.other->compareTag("die")) damageBullet(c.other, true);
}

void rock::de() {
  if (notInstantiate) return;
  if (!childOfRock1) return;
  pl::Engine& e = gameObject()->engine();
  const pl::Vec3 at = gameObject()->position();
  for (int i = 0; i < 2; ++i) {
    pl::GameObject* go = e.instantiate(childOfRock1.get(), at, pl::identityRotation(), gameObject()->parent());
    // A failed copy is skipped without giving up the other one.
    if (!go) continue;
    go->setActive(true);
    rock* child = go->getComponent<rock>();
    if (!child) continue;
    // From a speed of 1 the first child gets 1.9 to 2.3 and the second 0.5 to 0.8. The parent
    // needs more than 0.5 for the second to be sure of a positive speed.
    child->speed = i == 0 ? speed + pl::Random::range(0.9f, 1.3f) : speed - pl::Random::range(0.2f, 0.5f);
    child->position = position1;
    // The child's own split will hand this list on as a path; its position2 stays as the template
    // has it.
    child->position1 = position2;
    // The second child draws in front of the first.
    if (auto* sr = go->getComponent<pl::SpriteRenderer>()) sr->sortingOrder = i + 1;
    if (child->skeleton) child->skeleton->sortingOrder = i + 1;
    child->turn(180);
  }
}

void rock::playerIdle() { setAnimetionState(state = "idle"); }
void rock::playerRun() { setAnimetionState(state = "run"); }
void rock::playerHit() { setAnimetionState(state = "hit"); }

void rock::setAnimetionState(const std::string& name) {
  if (name == "run") setAnimation(run, true, 1.3f);
  else if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle1, true, 2.0f);
}
