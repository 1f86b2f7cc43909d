/*
 * Blows in a repeating cycle and passes the wind to the player through flags on the player object.
 * Wind needs two conditions, the fan running (onFan) and the player inside (touchF). Either may
 * come first, so fanOn() and onTriggerBegin() each set their own condition and test the other.
 */
#include "objects/blueFan.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "player/player.h"

PL_REGISTER(blueFan) {
  c.base<trap>();
  c.field("timeDelay", &blueFan::timeDelay);
  c.field("spawnTime", &blueFan::spawnTime);
  c.field("timeFanOn", &blueFan::timeFanOn);
  c.field("windDirection", &blueFan::windDirection);
  c.field("onFan", &blueFan::onFan);
  c.field("touchF", &blueFan::touchF);
  c.field("f", &blueFan::f);
  c.field("n", &blueFan::n);
  c.op("fanOn", &blueFan::fanOn);
  c.op("waitFanOff", &blueFan::waitFanOff);
  c.op("playerOn", &blueFan::playerOn);
  c.op("playerOff", &blueFan::playerOff);
}

void blueFan::awake() {
  trap::awake();
  if (!f) f.reset(gameObject()->getComponentInChildren<pl::ParticleEffect>(true));
}

void blueFan::start() {
  if (timeDelay <= 0) {
    pl::log::error("blueFan " + gameObject()->name() + ": timeDelay must be above 0, using 8");
    timeDelay = 8;
  }
  // With the defaults the fan starts at 1 s, stops at 6 s and starts again at 9 s.
  invokeRepeating("fanOn", spawnTime, timeDelay);
}

void blueFan::applyWind() {
  player* p = player::instance;
  if (!p) return;
  // applyWind() and removeWind() choose their flags by n, so changing n while the wind is applied
  // would leave the old flags set.
  if (n) {
    p->touchFanBlue1 = true;
  } else {
    p->touchFanBlue = true;
    p->notJump = true;
  }
}

void blueFan::removeWind() {
  player* p = player::instance;
  if (!p) return;
  if (n) {
    p->touchFanBlue1 = false;
  } else {
    p->touchFanBlue = false;
    p->notJump = false;
  }
}

void blueFan::fanOn() {
  if (touchF) applyWind();
  onFan = true;
  if (f) f->play();
  setState(1);
  startRoutine(waitFanOff());
}

pl::Routine blueFan::waitFanOff() {
  // Keep timeFanOn below timeDelay: with 10 and 8, the wait begun at 1 s ends at 11 s and cuts off
  // the blow begun at 9 s.
  co_await pl::WaitSeconds{timeFanOn};
  onFan = false;
  if (touchF) removeWind();
  if (f) f->stop();
  setState(0);
}

void blueFan::onTriggerBegin(const pl::Contact& c) {
  player* p = playerOf(c.other);
  if (!p) return;
  // Stored even while the fan is off, so a later fanOn() finds the direction already set.
  p->windDirection = windDirection;
  touchF = true;
  if (onFan) applyWind();
}

void blueFan::onTriggerEnd(const pl::Contact& c) {
  if (!playerOf(c.other)) return;
  touchF = false;
  removeWind();
}

void blueFan::playerOn() { show("on", true, 1.3f); }
void blueFan::playerOff() { show("off", true, 1); }
