/*
 * Gives the second boss its projectile, starting hit points and animations on top of the shared
 * fight code, and runs the projectile itself. A shot creates a copy of the template chosen in
 * start; from there the copy acts alone. It turns to the player in its own start, takes its
 * impulse on the first update, and ends on meeting the player or something on layer 16. The fight
 * asks the detector through its static instance whether the player is in the ray.
 */
#include "bosses/Dragon.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "player/player.h"
#include "state/Data.h"

PL_REGISTER(Dragon) {
  c.base<bossFight>();
  c.field("fireBall", &Dragon::fireBall);
  c.field("water", &Dragon::water);
  c.field("fires", &Dragon::fires);
  c.field("isStart", &Dragon::isStart);
  c.field("isstarFish", &Dragon::isstarFish);
}

PL_REGISTER(raycastDragon) {
  c.base<bossDetector>();
  c.field("dragon", &raycastDragon::dragon);
}

PL_REGISTER(fireDragon) {
  c.field("speed", &fireDragon::speed);
  c.field("players", &fireDragon::players);
  c.field("rb", &fireDragon::rb);
  c.field("box", &fireDragon::box);
  c.field("t", &fireDragon::t);
  c.field("isKnife", &fireDragon::isKnife);
  c.field("psFire", &fireDragon::psFire);
}

// ---- Dragon ----------------------------------------------------------------------------------

void Dragon::awake() {
  instance = this;
  bossFight::awake();  // box and rb come from the scene data
}

// Replaces any fireBall from the scene data. If the chosen candidate is empty, shot still stops
// the moves but launches nothing.
void Dragon::start() {
  bossFight::start();
  fireBall = isStart ? water : fires;
}

// Limits the saved value from below only: 0 gives 1 and a logged error, 5 stays 5.
int Dragon::startingHitPoints() const {
  const int saved = Data::Max_hit_points_of_boss.get();
  if (saved < 1) {
    pl::log::error("Dragon " + gameObject()->name() + ": saved max_hit_points_of_boss " + std::to_string(saved) +
                   " is below 1; using 1");
    return 1;
  }
  return saved;
}

bool Dragon::playerInRay() const { return raycastDragon::instance && raycastDragon::instance->t; }

void Dragon::shot() {
  stopMoves();
  if (fireBall) gameObject()->engine().instantiate(fireBall.get(), firePosition(), pl::identityRotation());
}

void Dragon::setAnimetionState(const std::string& name) {
  if (name == "run") setAnimation(run, true, 1.7f);
  else if (name == "jump") setAnimation(jump, false, 2.0f);
  else if (name == "fire") setAnimation(fire, false, isstarFish ? 1.4f : 1.2f);
  else if (name == "hit") setAnimation(hit, false, 1.2f);
  else if (name == "die") setAnimation(die1, false, 1.5f);
  else setAnimation(idle, true, 1.0f);
}

// ---- fireDragon ------------------------------------------------------------------------------

void fireDragon::awake() {
  pl::GameObject* go = gameObject();
  // A live player replaces a target from the scene data, while rb and box are looked up only when
  // left empty.
  if (player* p = player::instance) players.reset(p->gameObject());
  if (!rb) rb.reset(go->getComponent<pl::RigidBody2D>());
  if (!box) box.reset(go->getComponent<pl::Collider>());
}

void fireDragon::start() {
  // Second try, for a projectile that awoke before the player. Without a target it keeps its
  // rotation.
  if (!players)
    if (player* p = player::instance) players.reset(p->gameObject());
  if (!players) return;
  // Point the projectile at the player: the art faces +x, so the flight direction becomes the
  // object's x axis; flipping y keeps it upright on shots to the left.
  pl::GameObject* go = gameObject();
  const pl::Vec3 to = players->position() - go->position();
  const float angle = std::atan2(to.y, to.x) * 180.0f / 3.14159265f;
  const bool right = players->position().x > go->position().x;
  // Turning by angle - 180 with x mirrored equals turning by angle with y flipped. A player 3 left
  // and 3 up gives 135, so -45 and a mirrored x, and the art points up and left.
  go->setEulerAngles({0, 0, right ? angle : angle - 180.0f});
  go->setLocalScale({right ? 1.0f : -1.0f, 1, 1});
}

void fireDragon::update() {
  if (t) return;
  // Set before the checks, so a missing body or target now means no impulse later either.
  t = true;
  if (!rb || !players) return;
  // The offset is not normalised, so distance adds force: a player 4 right and 3 up at speed 2
  // gives (8, 6).
  const pl::Vec3 d = (players->position() - gameObject()->position()) * speed;
  rb->addImpulse({d.x, d.y});
}

void fireDragon::onContactBegin(const pl::Contact& c) { meet(c.other); }
void fireDragon::onTriggerBegin(const pl::Contact& c) { meet(c.other); }

void fireDragon::burst() {
  if (psFire) {
    if (pl::GameObject* fx = gameObject()->engine().instantiate(psFire.get(), gameObject()->position(), pl::identityRotation()))
      gameObject()->engine().destroy(fx, 1.0);
  }
}

void fireDragon::meet(pl::GameObject* other) {
  // done_ lets one hit count when several contacts arrive, and keeps a stuck knife harmless until
  // it is removed.
  if (!other || done_) return;
  pl::Engine& e = gameObject()->engine();
  if (other->compareTag("player")) {
    done_ = true;
    if (!isKnife) burst();
    if (player* p = other->getComponent<player>()) p->playerDie();
    else if (player* live = player::instance) live->playerDie();
    e.destroy(gameObject());
    return;
  }
  // Other layers are ignored without setting done_, so the projectile can still hit something
  // later.
  if (other->layer() != 16) return;
  done_ = true;
  if (isKnife) {
    if (rb) {
      // A kinematic body keeps moving at its last velocity, so both velocities are cleared or the
      // knife would drift.
      rb->setFixedRotation(true);
      rb->setVelocity({0, 0});
      rb->setAngularVelocity(0);
      rb->setBodyType(pl::BodyType::Kinematic);
    }
    gameObject()->setParent(other, true);
    e.destroy(gameObject(), 1.5);
    return;
  }
  burst();
  e.destroy(gameObject());
}
