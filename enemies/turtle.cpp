/*
 * Runs a two-phase spike cycle from a repeating timer. start picks the skin and calls spawn, which
 * arms the timer; each tick runs attck, which advances countT, shows the transition and leaves the
 * rest to waitSpikes. The parity of countT is the single record of the phase.
 */
#include "enemies/turtle.h"

#include "platform/core/GameObject.h"

PL_REGISTER(turtle) {
  c.base<enemy>();
  c.field("isDie", &turtle::isdie);
  c.field("box", &turtle::box);
  c.field("idle", &turtle::idle);
  c.field("idle2", &turtle::idle2);
  c.field("inT", &turtle::inT);
  c.field("OutT", &turtle::OutT);
  c.field("hit", &turtle::hit);
  c.field("countT", &turtle::countT);
  c.field("spawnTime", &turtle::spawnTime);
  c.field("timeDelay", &turtle::timeDelay);
  c.field("stop", &turtle::stop);
  c.field("childT", &turtle::childT);
  c.field("listSkinName", &turtle::listSkinName);
  c.op("spawn", &turtle::spawn);
  c.op("attck", &turtle::attck);
  c.op("playerIdle", &turtle::playerIdle);
  c.op("playerIdle2", &turtle::playerIdle2);
  c.op("playerIn", &turtle::playerIn);
  c.op("playerOut", &turtle::playerOut);
  c.op("playerHit", &turtle::playerHit);
}

void turtle::awake() {
  enemy::awake();
  if (!childT) childT.reset(part("spikes"));
}

void turtle::start() {
  // Index 1 is the second entry, so a list of one or none leaves the skin as it is.
  if (skeleton && listSkinName.size() > 1) skeleton->setSkin(listSkinName[1]);
  setState(0);
  spawn();
}

void turtle::spawn() {
  if (isdie) {
    cancelInvoke("spawn");
    return;
  }
  invokeRepeating("attck", spawnTime, timeDelay);
}

// One step of the spike cycle. It does not look at the dead flag: a step between the death and
// the removal still switches the spikes.
void turtle::attck() {
  // A frozen tick leaves countT untouched, so its parity still matches the spikes after the thaw.
  if (ice) return;
  // From the starting countT of 1, wasIn is true, countT becomes 2 and state 4 plays; the spikes
  // appear at 0.3 s and state 1 follows at 0.6 s. The next tick makes it 3, with state 3, spikes
  // hidden and then state 0.
  const bool wasIn = countT % 2 != 0;
  countT += 1;
  setState(wasIn ? 4 : 3);
  startRoutine(waitSpikes(wasIn));
  // Tested last, so the step during which stop is seen still runs to its end.
  if (stop) cancelInvoke("attck");
}

pl::Routine turtle::waitSpikes(bool out) {
  co_await pl::WaitSeconds{0.3};
  if (childT) childT->setActive(out);
  co_await pl::WaitSeconds{0.3};
  // Reads countT afresh, so a step must finish before the next tick: its 0.6 s fit within the
  // default timeDelay of 2.
  setState(countT % 2 == 0 ? 1 : 0);
}

void turtle::onTriggerBegin(const pl::Contact& c) { iceBullet(c.other); }

void turtle::onContactBegin(const pl::Contact& c) {
  if (c.other && c.other->compareTag("die")) damageBullet(c.other, false);
}

void turtle::playerIdle() { setAnimetionState(state = "idle"); }
void turtle::playerIdle2() { setAnimetionState(state = "idle2"); }
void turtle::playerIn() { setAnimetionState(state = "inT"); }
void turtle::playerOut() { setAnimetionState(state = "outT"); }
void turtle::playerHit() { setAnimetionState(state = "hit"); }

void turtle::setAnimetionState(const std::string& name) {
  if (name == "idle2") setAnimation(idle2, true, 1.3f);
  else if (name == "inT") setAnimation(inT, false, 2.0f);
  else if (name == "outT") setAnimation(OutT, false, 2.0f);
  else if (name == "hit") setAnimation(hit, true, 1.5f);
  else setAnimation(idle, true, 1.3f);
}
