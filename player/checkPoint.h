#pragma once
// A checkpoint flag: raises itself when the player first passes it (the player stores the
// respawn point). Its state machine plays "on" and then the looping "on1".
#include "platform/media/Animator.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/Skeleton.h"

class checkPoint : public pl::Behaviour {
  PL_CLASS(checkPoint)
 public:
  pl::Ref<pl::Animator> anim;          // parameter "stateCheckP"
  bool first = false;                  // level data: a flag that never animates
  pl::Ref<pl::Skeleton> skeleton;      // animations "idle", "on", "on1", "state"

  void awake() override;
  void onTriggerBegin(const pl::Contact& c) override;
  pl::Routine waitRaised();

  // Show operations called by the state machine.
  void playerIdle();
  void playerOn();
  void playerOn1();

 private:
  void play(const char* name, bool loop);
  pl::RoutineId co_;
};
