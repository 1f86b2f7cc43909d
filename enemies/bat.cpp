#include "enemies/bat.h"

#include <cmath>

#include "flow/gameControll.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "player/player.h"

PL_REGISTER(bat) {
  c.base<enemy>();
  c.field("isDie", &bat::isdie);
  c.field("speed", &enemy::speed);
  c.field("fly", &bat::fly);
  c.field("idle", &bat::idle);
  c.field("inD", &bat::inD);
  c.field("outD", &bat::outD);
  c.field("hit", &bat::hit);
  c.field("lineOfSize", &bat::lineOfSize);
  c.field("time", &bat::time);
  c.field("players", &bat::players);
  c.field("notAttack", &bat::notAttack);
  c.field("vtD", &bat::vtD);
  c.field("sr", &bat::sr);
  c.op("attack", &bat::attack);
  c.op("playerFly", &bat::playerFly);
  c.op("playerIn", &bat::playerIn);
  c.op("playerIdle", &bat::playerIdle);
  c.op("playerOut", &bat::playerOut);
  c.op("hits", &bat::hits);
}

namespace {
// The player's own object: it carries the player's physics layer (its tracked child does not).
pl::GameObject* playerObject() {
  player* p = player::instance;
  return p ? p->gameObject() : nullptr;
}
}  // namespace

void bat::start() {
  if (!players) players.reset(playerObject());
  vtD = gameObject()->position();
}

bool bat::canAttack() const {
  if (!players || notAttack || isdie || ice) return false;
  const pl::Vec3 d = players->position() - gameObject()->position();
  if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) >= lineOfSize) return false;
  const gameControll* gc = gameControll::instance;
  return gc && gc->countHeart > 0 && players->layer() == 11;
}

void bat::update() {
  if (!players) players.reset(playerObject());  // a player that came after the bat
  if (canAttack()) attack();
}

// Runs every frame the player is in reach: each call takes one step 0.2 s later, so the bat
// follows the player at `speed` with a lag.
void bat::attack() {
  setState(1);
  startRoutine(waitAttack());
}

pl::Routine bat::waitAttack() {
  co_await pl::WaitSeconds{0.2};
  setState(2);
  if (isdie || ice || !players) co_return;  // a dead or frozen bat stays where it is
  pl::GameObject* go = gameObject();
  const pl::Vec3 p = go->position();
  const pl::Vec3 d = players->position() - p;
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float step = speed * pl::Time::deltaTime();
  go->setPosition(len <= step ? players->position() : p + d * (step / len));
}

void bat::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("player") && !isdie) {
    // Touched the player: home without attacking.
    notAttack = true;
    if (sr) sr->flipX = !sr->flipX;
    if (home_) home_->kill();
    pl::Tween& t = pl::tween::move(gameObject(), vtD, time);
    t.onComplete([this] {
      setState(4);
      startRoutine(waitHome());
    });
    home_.reset(&t);
  } else if (o->compareTag("die")) {
    damageBullet(o, false);
  } else {
    iceBullet(o);
  }
}

pl::Routine bat::waitHome() {
  co_await pl::WaitSeconds{0.2};
  setState(0);
  notAttack = false;
}

void bat::playerFly() { setAnimetionState(state = "fly"); }
void bat::playerIn() { setAnimetionState(state = "in"); }
void bat::playerIdle() { setAnimetionState(state = "idle"); }
void bat::playerOut() { setAnimetionState(state = "out"); }
void bat::hits() { setAnimetionState(state = "hit"); }

void bat::setAnimetionState(const std::string& name) {
  if (name == "fly") setAnimation(fly, true, 1.0f);
  else if (name == "in") setAnimation(inD, false, 1.0f);
  else if (name == "out") setAnimation(outD, false, 1.0f);
  else if (name == "hit") setAnimation(hit, false, 1.0f);
  else setAnimation(idle, true, 1.0f);
}
