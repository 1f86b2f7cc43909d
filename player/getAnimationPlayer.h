#pragma once
// Plays the player's clips on the selected character's skeleton. The player's Animator calls the
// show operations (playerIdle ... playerWin) when it enters a state; each plays the current
// character's animation of that name with its loop flag and speed.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/Skeleton.h"

class getAnimationPlayer : public pl::Behaviour {
  PL_CLASS(getAnimationPlayer)
 public:
  pl::Ref<pl::Skeleton> skeleton;  // the active character's skeleton
  // The animations of the active character.
  std::string idle, run, jump, doubleJump, fall, die, life, win;
  // Per character: Main (0), Girl (1), M (2), A (3).
  std::string idleMain = "idle", runMain = "run", jumpMain = "jump", doubleJumpMain = "doubleJump", fallMain = "fall",
              dieMain = "die", lifeMain = "life", winMain = "win";
  std::string idleGirl = "idle", runGirl = "run", jumpGirl = "jump", doubleJumpGirl = "doubleJump", fallGirl = "fall",
              dieGirl = "die", lifeGirl = "life", winGirl = "win";
  std::string idleM = "idle", runM = "run", jumpM = "jump", doubleJumpM = "doubleJump", fallM = "fall", dieM = "die",
              lifeM = "life", winM = "win";
  std::string idleA = "idle", runA = "run", jumpA = "jump", doubleJumpA = "doubleJump", fallA = "fall", dieA = "die",
              lifeA = "life", winA = "win";
  std::string state;  // name of the state played last
  std::vector<pl::Ref<pl::Skeleton>> listCharacter;

  void start() override;
  // Picks the saved character's skeleton and animations (also run at level start).
  void selectCharacter();

  void playerIdle();
  void playerRun();
  void playerJump();
  void playerDoubleJump();
  void playerFall();
  void playerDieA();
  void playerLife();
  void playerWin();

  void setAnimetionState(const std::string& name);
  void setAnimation(const std::string& animation, bool loop, float speed);
};
