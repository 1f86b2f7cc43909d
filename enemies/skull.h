#pragma once
// Flies in straight diagonal lines at (dirX × moveSpeed, dirY × jumpForce) and bounces: off
// side markers ("borderDownFake") it reverses x, off floors and ceilings ("boderDown") y, and
// one time in three the other axis too; both speeds are drawn again in [minSpeed, maxspeed] at
// every bounce. Each bounce toggles its phase: countT even = first phase (can be stomped),
// odd = second phase (hurts a player who lands on it).
// State "stateSkull": 0 idle (first phase), 1 bounce into the second, 2 idle (second phase),
// 3 bounce back into the first, 4 dying.
#include "enemies/enemy.h"

class skull : public enemy {
  PL_CLASS(skull)
 public:
  skull() : enemy("skull", "stateSkull") {}

  std::string idle1 = "idle1", idle2 = "idle2", hitwall1 = "hitwall1", hitwall2 = "hitwall2", hit = "hit";
  float dirX = -1, dirY = 1;
  float moveSpeed = 1, jumpForce = 1;  // drawn at random
  float minSpeed = 1, maxspeed = 1.3f;
  int countT = 0;

  int getCountT() const override { return countT; }

  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;

  // New speeds in [minSpeed, maxspeed] on both axes.
  void drawSpeeds();
  // A bounce: `flipX` reverses x (else y); the other axis on a 3 of 1..3.
  void bounce(bool flipX);
  void phaseStep();
  pl::Routine waitPhase();

  void playerIdle();
  void playerIdle1();
  void playerHitWall1();
  void playerHitWall2();
  void playerHit();
  void setAnimetionState(const std::string& name) override;

 protected:
  void freezeFirst() override {
    if (rb) rb->setVelocity({0, 0});
  }
};
