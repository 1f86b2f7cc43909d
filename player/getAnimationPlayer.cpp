/*
 * Maps a state name to a clip, loop flag and speed, and plays it on the skeleton of the saved
 * character. selectCharacter() runs at start and copies one of four name sets into the active
 * fields. Each play operation then records its state and goes through setAnimetionState() to
 * setAnimation(), which reads those active fields, so a character change shows only from the next
 * state played.
 */
#include "player/getAnimationPlayer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"

PL_REGISTER(getAnimationPlayer) {
  c.field("skeleton", &getAnimationPlayer::skeleton);
  c.field("idle", &getAnimationPlayer::idle);
  c.field("run", &getAnimationPlayer::run);
  c.field("jump", &getAnimationPlayer::jump);
  c.field("doubleJump", &getAnimationPlayer::doubleJump);
  c.field("fall", &getAnimationPlayer::fall);
  c.field("die", &getAnimationPlayer::die);
  c.field("life", &getAnimationPlayer::life);
  c.field("win", &getAnimationPlayer::win);
// The macro pastes the suffix onto both the field name and the member, so PL_ANIM_SET(Girl) binds
// "idleGirl" to idleGirl and so on. A new set needs all eight members with its suffix.
#define PL_ANIM_SET(S)                                             \
  c.field("idle" #S, &getAnimationPlayer::idle##S);                \
  c.field("run" #S, &getAnimationPlayer::run##S);                  \
  c.field("jump" #S, &getAnimationPlayer::jump##S);                \
  c.field("doubleJump" #S, &getAnimationPlayer::doubleJump##S);    \
  c.field("fall" #S, &getAnimationPlayer::fall##S);                \
  c.field("die" #S, &getAnimationPlayer::die##S);                  \
  c.field("life" #S, &getAnimationPlayer::life##S);                \
  c.field("win" #S, &getAnimationPlayer::win##S);
  PL_ANIM_SET(Main)
  PL_ANIM_SET(Girl)
  PL_ANIM_SET(M)
  PL_ANIM_SET(A)
#undef PL_ANIM_SET
  c.field("state", &getAnimationPlayer::state);
  c.field("listCharacter", &getAnimationPlayer::listCharacter);
  c.op("selectCharacter", &getAnimationPlayer::selectCharacter);
  c.op("playerIdle", &getAnimationPlayer::playerIdle);
  c.op("playerRun", &getAnimationPlayer::playerRun);
  c.op("playerJump", &getAnimationPlayer::playerJump);
  c.op("playerDoubleJump", &getAnimationPlayer::playerDoubleJump);
  c.op("playerFall", &getAnimationPlayer::playerFall);
  c.op("playerDieA", &getAnimationPlayer::playerDieA);
  c.op("playerLife", &getAnimationPlayer::playerLife);
  c.op("playerWin", &getAnimationPlayer::playerWin);
  c.op("setAnimetionState", &getAnimationPlayer::setAnimetionState);
  c.op("setAnimation", &getAnimationPlayer::setAnimation);
}

void getAnimationPlayer::start() { selectCharacter(); }

void getAnimationPlayer::selectCharacter() {
  const int c = pl::Prefs::GetInt("character", 0);
  // An index outside the list keeps the skeleton that is already set.
  if (c >= 0 && c < static_cast<int>(listCharacter.size())) skeleton = listCharacter[c];
  struct Set {
    const std::string *idle, *run, *jump, *doubleJump, *fall, *die, *life, *win;
  };
  // The rows are picked by the saved character number and filled by position, so their order must
  // stay Main, Girl, M, A and their columns must follow the members of Set.
  const Set sets[4] = {
      {&idleMain, &runMain, &jumpMain, &doubleJumpMain, &fallMain, &dieMain, &lifeMain, &winMain},
      {&idleGirl, &runGirl, &jumpGirl, &doubleJumpGirl, &fallGirl, &dieGirl, &lifeGirl, &winGirl},
      {&idleM, &runM, &jumpM, &doubleJumpM, &fallM, &dieM, &lifeM, &winM},
      {&idleA, &runA, &jumpA, &doubleJumpA, &fallA, &dieA, &lifeA, &winA},
  };
  // Returning here keeps sets[c] within its four rows; the active names stay as they were.
  if (c < 0 || c > 3) {
    pl::log::error("getAnimationPlayer: no animation set for character " + std::to_string(c));
    return;
  }
  const Set& s = sets[c];
  idle = *s.idle;
  run = *s.run;
  jump = *s.jump;
  doubleJump = *s.doubleJump;
  fall = *s.fall;
  die = *s.die;
  life = *s.life;
  win = *s.win;
}

// The assignment yields state itself, so the name is stored first and the same string is then
// looked up.
void getAnimationPlayer::playerIdle() { setAnimetionState(state = "idle"); }
void getAnimationPlayer::playerRun() { setAnimetionState(state = "run"); }
void getAnimationPlayer::playerJump() { setAnimetionState(state = "jump"); }
void getAnimationPlayer::playerDoubleJump() { setAnimetionState(state = "doubleJump"); }
void getAnimationPlayer::playerFall() { setAnimetionState(state = "fall"); }
void getAnimationPlayer::playerDieA() { setAnimetionState(state = "die"); }
void getAnimationPlayer::playerLife() { setAnimetionState(state = "life"); }
void getAnimationPlayer::playerWin() { setAnimetionState(state = "win"); }

// Only run and idle loop; the other clips play once. An unknown name falls through to idle at
// normal speed.
void getAnimationPlayer::setAnimetionState(const std::string& name) {
  if (name == "run") setAnimation(run, true, 1.7f);
  else if (name == "jump") setAnimation(jump, false, 1.2f);
  else if (name == "doubleJump") setAnimation(doubleJump, false, 1.2f);
  else if (name == "fall") setAnimation(fall, false, 1.2f);
  else if (name == "die") setAnimation(die, false, 0.8f);
  else if (name == "life") setAnimation(life, false, 1.5f);
  else if (name == "win") setAnimation(win, false, 1.1f);
  else setAnimation(idle, true, 1.0f);
}

void getAnimationPlayer::setAnimation(const std::string& animation, bool loop, float speed) {
  // An empty clip name leaves the current animation playing.
  if (!skeleton || animation.empty()) return;
  pl::TrackEntry* e = skeleton->setAnimation(0, animation, loop);
  // The speed is set on the returned track entry, so it belongs to this clip and the next one gets
  // its own.
  e->timeScale = speed;
}
