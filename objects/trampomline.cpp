/*
 * Turns a player's contact into a launch, then lets a timed routine put the pad's animation back
 * to rest after 0.2 s.
 */
#include "objects/trampomline.h"

#include "flow/gameControll.h"
#include "player/player.h"

PL_REGISTER(trampomline) {
  c.base<trap>();
  c.field("forces", &trampomline::forces);
  c.op("waitRest", &trampomline::waitRest);
  c.op("playerOn", &trampomline::playerOn);
  c.op("playerOff", &trampomline::playerOff);
}

void trampomline::onContactBegin(const pl::Contact& c) {
  player* p = playerOf(c.other);
  if (!p) return;
  if (gameControll* gc = gameControll::instance) gc->playSoundJump();
  setState(1);
  // Replaces the velocity instead of adding to it, so falling speed does not weaken the throw and
  // sideways speed is dropped.
  if (p->rb) p->rb->setVelocity({0, forces});
  p->countJump = 0;
  startRoutine(waitRest());
}

pl::Routine trampomline::waitRest() {
  co_await pl::WaitSeconds{0.2};
  setState(0);
}

void trampomline::playerOn() { show("on", false, 1.3f); }
void trampomline::playerOff() { show("off", true, 1); }
