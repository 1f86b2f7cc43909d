/*
 * Carries out a fighter's actions as tweens or velocities paired with timed routines, holding
 * stopS from the start of an action until a routine or a bullet hit clears it. Fire, run and jump
 * go through fireTo, runTo and jumpTo. Contacts and triggers end jumps on the ground, reverse runs
 * at markers and turn stomps and bullets into lost hit points. The last hit point leads through
 * opensDoor to die and a delayed destroy. Routines that free the fighter test isdie first, so a
 * dying one stays busy.
 */
#include "bosses/bossFight.h"

#include <algorithm>
#include <cmath>

#include "flow/countBot.h"
#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/media/Tween.h"
#include "player/player.h"

PL_REGISTER_ABSTRACT(bossFight) {
  c.field("dorr", &bossFight::dorr);
  c.field("firePoint", &bossFight::firePoint);
  c.field("players", &bossFight::players);
  c.field("timeFire", &bossFight::timeFire);
  c.field("stopS", &bossFight::stopS);
  c.field("timeDelayFire", &bossFight::timeDelayFire);
  c.field("timeDelayJump", &bossFight::timeDelayJump);
  c.field("vtLeft", &bossFight::vtLeft);
  c.field("vtRight", &bossFight::vtRight);
  c.field("timeMove", &bossFight::timeMove);
  c.field("anim", &bossFight::anim);
  c.field("box", &bossFight::box);
  c.field("rb", &bossFight::rb);
  c.field("move2", &bossFight::move2);
  c.field("isdie", &bossFight::isdie);
  c.field("first", &bossFight::first);
  c.field("SkeletonAnimation", &bossFight::SkeletonAnimation);
  c.field("idle", &bossFight::idle);
  c.field("run", &bossFight::run);
  c.field("jump", &bossFight::jump);
  c.field("fire", &bossFight::fire);
  c.field("hit", &bossFight::hit);
  c.field("die1", &bossFight::die1);
  c.field("state", &bossFight::state);
  c.field("jumping", &bossFight::jumping);
  c.field("slider", &bossFight::slider);
  c.field("Low", &bossFight::Low);
  c.field("Hight", &bossFight::Hight);
  c.field("hitPoints", &bossFight::hitPoints);
  c.field("maxHitPoints", &bossFight::maxHitPoints);
  c.op("setHealth", &bossFight::setHealth);
  c.op("firedan", &bossFight::firedan);
  c.op("firedan1", &bossFight::firedan1);
  c.op("shot", &bossFight::shot);
  c.op("doMoveLeft", &bossFight::doMoveLeft);
  c.op("doMoveRight", &bossFight::doMoveRight);
  c.op("jump2", &bossFight::jump2);
  c.op("jump3", &bossFight::jump3);
  c.op("die", &bossFight::die);
  c.op("setAnimation", &bossFight::setAnimation);
  c.op("setAnimetionState", &bossFight::setAnimetionState);
  c.op("playerIdle", &bossFight::playerIdle);
  c.op("playerRun", &bossFight::playerRun);
  c.op("playerJump", &bossFight::playerJump);
  c.op("playerFire", &bossFight::playerFire);
  c.op("die11", &bossFight::die11);
  c.op("hit11", &bossFight::hit11);
  c.op("waitFire", &bossFight::waitFire);
  c.op("waitt", &bossFight::waitt);
  c.op("waitt1", &bossFight::waitt1);
  c.op("waitAttack", &bossFight::waitAttack);
  c.op("waitDoMove", &bossFight::waitDoMove);
  c.op("waitDoMove1", &bossFight::waitDoMove1);
  c.op("waitEndMove2", &bossFight::waitEndMove2);
  c.op("waitEndMove3", &bossFight::waitEndMove3);
  c.op("waitDestroy", &bossFight::waitDestroy);
}

// ---- life cycle ------------------------------------------------------------------------------

void bossFight::awake() {
  if (player* p = player::instance) players.reset(p->gameObject());
  pl::GameObject* go = gameObject();
  if (!anim) anim.reset(go->getComponent<pl::Animator>());
  if (!SkeletonAnimation) SkeletonAnimation.reset(go->getComponentInChildren<pl::Skeleton>(true));
}

void bossFight::start() {
  playerObject();
  const int points = startingHitPoints();
  // Both values come from startingHitPoints(), replacing whatever the fields held, and because
  // they are equal the setHealth call below hides the bar.
  hitPoints = maxHitPoints = static_cast<float>(points);
  setHealth(hitPoints, maxHitPoints);
  if (!dorr) pl::log::error(std::string(classInfo().name) + " " + gameObject()->name() + ": no door (dorr) to open");
}

// ---- the health bar --------------------------------------------------------------------------

void bossFight::setHealth(float health, float maxHealth) {
  if (!slider) return;
  // The bar shows only while the fighter is damaged: 5 of 5 hides it, 4 of 5 shows it.
  slider->gameObject()->setActive(health < maxHealth);
  slider->maxValue = maxHealth;
  slider->setValue(health);
  // The colour is computed from the slider's own fraction, so it has to follow the new maximum and
  // value. On a slider that starts at 0, 4 of 5 gives a colour 0.8 of the way from Low to Hight.
  slider->fillColor = pl::lerpColor(Low, Hight, std::clamp(slider->normalizedValue(), 0.0f, 1.0f));
}

// ---- facing, state, moves --------------------------------------------------------------------

bool bossFight::facingLeft() const { return gameObject()->rotation().y != 0; }

// A turn is itself a tween on the fighter's object, so a later stopMoves() can cut it off. That is
// why actions stop first and turn afterwards, and why runTo turns again even when marker() has
// just done so.
void bossFight::turnLeft() { pl::tween::rotate(gameObject(), {0, 180, 0}, 0.01f); }
void bossFight::turnRight() { pl::tween::rotate(gameObject(), {0, 0, 0}, 0.01f); }

void bossFight::stopMoves() { pl::tween::kill(gameObject()); }

void bossFight::setState(int value) {
  if (anim) anim->setInteger(stateParam_, value);
}

// Without an animator this reads 0, which equals kIdle.
int bossFight::getState() const { return anim ? anim->getInteger(stateParam_) : 0; }

pl::GameObject* bossFight::playerObject() {
  // The player may be created after the fighter, or replaced by a later level load.
  if (!players)
    if (player* p = player::instance) players.reset(p->gameObject());
  return players.get();
}

// With no player at all this returns the fighter's own x. The distance then comes out as 0, so
// launch() picks the short jump and bulletHit() sends the fighter to the right.
float bossFight::playerX() const {
  if (players) return players->position().x;
  if (player* p = player::instance) return p->gameObject()->position().x;
  return gameObject()->position().x;
}

pl::Vec3 bossFight::firePosition() const { return firePoint ? firePoint->position() : gameObject()->position(); }

// ---- fire ------------------------------------------------------------------------------------

void bossFight::firedan() { fireTo(false); }
void bossFight::firedan1() { fireTo(true); }

void bossFight::fireTo(bool left) {
  // The refusal comes before anything is changed, so a fighter that may not fire keeps its current
  // move and is not marked busy.
  if (!canFire()) return;
  stopMoves();
  stopS = true;
  if (left) turnLeft();
  else turnRight();
  setState(kFire);
  startRoutine(waitFire());
}

// The shot leaves 0.4 s into the action and the idle state returns at 0.8 s, but the fighter stays
// busy for timeDelayFire more: 1.8 s in all with the default of 1.
pl::Routine bossFight::waitFire() {
  co_await pl::WaitSeconds{0.4};
  shot();
  co_await pl::WaitSeconds{0.4};
  stopMoves();
  setState(kIdle);
  co_await pl::WaitSeconds{timeDelayFire};
  if (!isdie) stopS = false;
}

// ---- runs and the turn-around markers --------------------------------------------------------

void bossFight::doMoveLeft() { runTo(true); }
void bossFight::doMoveRight() { runTo(false); }

// The tween lasts timeMove whatever the distance, so speed depends on where the run starts: with
// the default of 3, a target 6 units away means 2 units a second on average, and a nearer one a
// slower run.
void bossFight::runTo(bool left) {
  stopMoves();
  setState(kRun);
  stopS = true;
  if (left) turnLeft();
  else turnRight();
  // A completed run leaves the fighter busy: runs end at a marker or through a bullet hit.
  pl::tween::moveX(gameObject(), left ? vtLeft : vtRight, timeMove).onComplete([this] { setState(kIdle); });
}

// Reverses a run that reached a marker, using the facing to tell its direction. The fighter then
// heads for the opposite target until the end-of-run routine stops it, 0.6 s later for a normal
// run or 2.2 s for a long one.
void bossFight::marker() {
  stopMoves();
  if (facingLeft()) {
    if (rb) rb->setVelocity({1, 0});
    turnRight();
    doMoveRight();
  } else {
    if (rb) rb->setVelocity({-1, 0});
    turnLeft();
    doMoveLeft();
  }
  // A marker met again while that routine is pending still reverses the run, but the timer already
  // started decides when the fighter is freed.
  if (first) return;  // one end-of-run routine per run
  first = true;
  startRoutine(move2 ? waitEndMove2() : waitEndMove3());
}

pl::Routine bossFight::waitEndMove2() {
  co_await pl::WaitSeconds{2.2};
  first = false;
  // The long-run flag is cleared here and not in runTo, because marker() calls runTo for the way
  // back and reads the flag afterwards to choose the routine.
  move2 = false;
  stopMoves();
  setState(kIdle);
  if (!isdie) stopS = false;
}

pl::Routine bossFight::waitEndMove3() {
  co_await pl::WaitSeconds{0.6};
  first = false;
  stopMoves();
  setState(kIdle);
  if (!isdie) stopS = false;
}

// ---- jumps -----------------------------------------------------------------------------------

void bossFight::jump2() { jumpTo(false); }
void bossFight::jump3() { jumpTo(true); }

void bossFight::jumpTo(bool left) {
  stopMoves();
  stopS = true;
  // Turns only when the facing is wrong, unlike fire and runs, which set the facing every time.
  if (left && !facingLeft()) turnLeft();
  else if (!left && facingLeft()) turnRight();
  setState(kJump);
  startRoutine(left ? waitt1() : waitt());
}

pl::Routine bossFight::waitt() {
  co_await pl::WaitSeconds{0.01};
  launch(false);
}

pl::Routine bossFight::waitt1() {
  co_await pl::WaitSeconds{0.01};
  launch(true);
}

void bossFight::launch(bool left) {
  // A run or turn tween still alive would keep moving the object against the velocity set below.
  stopMoves();
  // From here on a touch of the ground counts as a landing; onContactBegin ignores ground contacts
  // while this is false.
  jumping = true;
  // A player 3 units to the left gives a velocity of (-3, 8), one 6 units to the left (-4.8, 9):
  // farther and higher.
  const bool near = std::fabs(gameObject()->position().x - playerX()) < 4.5f;
  pl::Vec2 v = near ? pl::Vec2{3, 8} : pl::Vec2{4.8f, 9};
  if (left) v.x = -v.x;
  if (rb) rb->setVelocity(v);
}

// Started on landing and not at take-off, so the fighter stays busy for timeDelayJump (4 s by
// default) after it touches the ground.
pl::Routine bossFight::waitAttack() {
  co_await pl::WaitSeconds{timeDelayJump};
  if (!isdie) stopS = false;
}

// ---- hits ------------------------------------------------------------------------------------

pl::Routine bossFight::waitDoMove() {
  // The pause lets the hit state show before runTo replaces it with the run state. The fighter may
  // die during it, hence the test that follows.
  co_await pl::WaitSeconds{0.3};
  if (!isdie) doMoveLeft();
}

pl::Routine bossFight::waitDoMove1() {
  co_await pl::WaitSeconds{0.3};
  if (!isdie) doMoveRight();
}

bool bossFight::loseHitPoint() {
  hitPoints -= 1;
  setHealth(hitPoints, maxHitPoints);
  return hitPoints <= 0;
}

void bossFight::opensDoor() {
  // setHealth leaves the bar visible at zero, since 0 is below the maximum, so it is hidden here.
  if (slider) slider->gameObject()->setActive(false);
  if (dorr) dorr->setActive(true);
  die();
}

void bossFight::stomped(pl::GameObject* who) {
  setState(kHit);
  // Bounces the player straight up off the head and drops its horizontal speed.
  if (auto* body = who->getComponent<pl::RigidBody2D>()) body->setVelocity({0, 10});
  if (loseHitPoint()) {
    opensDoor();
    return;
  }
  // Run away from the player.
  if (gameObject()->position().x < who->position().x) startRoutine(waitDoMove());
  else startRoutine(waitDoMove1());
}

void bossFight::bulletHit(pl::GameObject* bullet) {
  gameObject()->engine().destroy(bullet);
  setState(kHit);
  if (loseHitPoint()) {
    opensDoor();
    return;
  }
  // Frees the fighter so that the detector can choose its next action while it sees the player.
  // When it does not, as with a shot from behind, the fighter runs away from the player by itself.
  stopS = false;
  if (!playerInRay()) {
    if (gameObject()->position().x < playerX()) startRoutine(waitDoMove());
    else startRoutine(waitDoMove1());
  }
}

// A contact begins a physics step after the bodies met, when a player coming down has sunk into
// the head by up to a step's fall (and a round head meets it lower than its top): its height
// then reads below the stomp height although it landed on the head. The contact's normal
// tells: pointing up from the fighter to the player, within about 25 degrees of straight up, it
// is a landing on the top (on the dragon's round head that is the middle the stomp height leaves,
// a fifth of a unit either side), from no lower than kSink under the stomp height. A touch at the
// side or the shoulder, and a contact without a known normal, is judged by height alone.
bool bossFight::cameDownOnTop(const pl::Contact& c) { return c.normal.y >= kTopNormal; }

void bossFight::onContactBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("boderDown")) {
    // Floor contacts also begin while the fighter stands or runs; without this test each would
    // stop the run and start another waitAttack.
    if (!jumping) return;
    jumping = false;
    stopMoves();
    startRoutine(waitAttack());
    setState(kIdle);
    return;
  }
  if (o->compareTag("player")) {
    if (stompNeedsLife() && isdie) return;
    const float dy = o->position().y - gameObject()->position().y;
    // With a stomp height of 1.31, a player 1.25 above the fighter counts as a stomp if the
    // normal's y is 0.95, since 1.25 is at least 1.31 - 0.12. The same height with a normal y of
    // 0.5 is a deadly touch.
    if (dy >= stompHeight() || (cameDownOnTop(c) && dy >= stompHeight() - kSink)) {
      stomped(o);
    } else if (!isdie) {
      // Touching the fighter anywhere but its head.
      if (player* p = o->getComponent<player>()) p->playerDie();
      else if (player* live = player::instance) live->playerDie();
    }
    return;
  }
  // The player's bullets are solid bodies: their hits arrive here as well as through triggers.
  onTriggerBegin(c);
}

void bossFight::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* o = c.other;
  if (!o) return;
  if (o->compareTag("fire_ice")) {
    gameObject()->engine().destroy(o);  // ice does nothing to a boss
    return;
  }
  if (o->compareTag("die")) {
    // die() turns the collider into a trigger, so overlaps can still arrive while the body falls.
    // The isdie tests here and at the marker keep them from costing hit points or starting a new
    // run.
    if (!isdie) bulletHit(o);
    return;
  }
  if (o->compareTag("borderDownFake") && o->layer() == 0 && !isdie) marker();
}

// ---- death -----------------------------------------------------------------------------------

void bossFight::die() {
  // The kill is counted before isdie is set, because isdie is what stops a repeated call from
  // counting it again.
  if (countBot* bot = countBot::instance; bot && !isdie) bot->updateKillBot();
  isdie = true;
  stopS = true;
  stopMoves();
  // As a trigger the collider no longer rests on the floor, so the body is tossed up by the
  // velocity below and then drops through the ground.
  if (box) box->setTrigger(true);
  if (rb) {
    rb->setVelocity({0, 10});
    rb->setGravityScale(3.5f);
  }
  setState(kDie);
  startRoutine(waitDestroy());
  if (gameControll* gc = gameControll::instance) gc->updatePoint(gc->point_boss);
}

pl::Routine bossFight::waitDestroy() {
  // Leaves a second for the death state and the fall before the object goes; the door was already
  // shown in opensDoor().
  co_await pl::WaitSeconds{1.0};
  gameObject()->engine().destroy(gameObject());
}

// ---- skeletal animation ----------------------------------------------------------------------

void bossFight::setAnimation(const std::string& animation, bool loop, float timeScale) {
  // An empty name leaves the current animation playing.
  if (!SkeletonAnimation || animation.empty()) return;
  pl::TrackEntry* e = SkeletonAnimation->setAnimation(0, animation, loop);
  if (e) e->timeScale = timeScale;
}

// The assignment is evaluated first, so `state` already holds the new name inside
// setAnimetionState, which receives a reference to `state` itself and not a copy. The five methods
// below work the same way.
void bossFight::playerIdle() { setAnimetionState(state = "idle"); }
void bossFight::playerRun() { setAnimetionState(state = "run"); }
void bossFight::playerJump() { setAnimetionState(state = "jump"); }
void bossFight::playerFire() { setAnimetionState(state = "fire"); }
void bossFight::die11() { setAnimetionState(state = "die"); }
void bossFight::hit11() { setAnimetionState(state = "hit"); }
