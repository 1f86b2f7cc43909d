/*
 * Walks a waypoint path by running the inherited moveU each frame until arrivalAction sets move,
 * which here means standing still. waitPause clears move and starts the walk and the sand again,
 * so update, CreateSand and the spike test all steer by that one flag. The onDying hook sets it as
 * well.
 */
#include "enemies/mushroom.h"

#include "enemies/sandPuff.h"
#include "platform/core/GameObject.h"

PL_REGISTER(mushroom) {
  c.base<enemy>();
  registerPatrol(c);
  c.field("isdie", &mushroom::isdie);
  c.field("box", &mushroom::box);
  c.field("idle1", &mushroom::idle1);
  c.field("run", &mushroom::run);
  c.field("hit", &mushroom::hit);
  c.field("touchSand", &mushroom::touchSand);
  c.field("psSand", &mushroom::psSand);
  c.field("timeDelayPsSand", &mushroom::timeDelayPsSand);
  c.op("CreateSand", &mushroom::CreateSand);
  c.op("dieF", &mushroom::dieF);
  c.op("playerIdle", &mushroom::playerIdle);
  c.op("playerRun", &mushroom::playerRun);
  c.op("playerHit", &mushroom::playerHit);
}

void mushroom::awake() {
  enemy::awake();
  if (!psSand) psSand.reset(part("fxSand"));
}

void mushroom::start() {
  firstWaypoint();
  setState(1);
  // With the default 0.6 the puffs come at about 0.01, 0.61 and 1.21 s, until CreateSand cancels
  // the call.
  if (touchSand) invokeRepeating("CreateSand", 0.01, timeDelayPsSand);
}

void mushroom::update() {
  if (move || ice) return;
  moveU();
}

void mushroom::arrivalAction() {
  turnAlternating();
  move = true;
  setState(0);
  startRoutine(waitPause());
}

pl::Routine mushroom::waitPause() {
  co_await pl::WaitSeconds{0.5};
  if (isdie) co_return;  // a dead mushroom stays down
  move = false;
  setState(1);
  if (touchSand) invokeRepeating("CreateSand", 0.01, timeDelayPsSand);
}

void mushroom::CreateSand() {
  // The repeating call ends itself here, on the first tick that finds move set.
  if (move) {
    cancelInvoke("CreateSand");
    return;
  }
  spawnSandPuff(psSand, gameObject()->position());
}

void mushroom::onTriggerBegin(const pl::Contact& c) {
  if (!c.other) return;
  if (c.other->compareTag("spikes")) {
    // move is set while it stands and once onDying has run, so neither case starts this death.
    if (!move) dieF();
    return;
  }
  iceBullet(c.other);
}

void mushroom::onContactBegin(const pl::Contact& c) {
  if (c.other && c.other->compareTag("die") && !isdie) damageBullet(c.other, true);
}

void mushroom::dieF() { dieWith(false, 1); }

void mushroom::playerIdle() { setAnimetionState(state = "idle"); }
void mushroom::playerRun() { setAnimetionState(state = "run"); }
void mushroom::playerHit() { setAnimetionState(state = "hit"); }

void mushroom::setAnimetionState(const std::string& name) {
  if (name == "run") setAnimation(run, true, 1.2f);
  else if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle1, true, 1.0f);
}
