#pragma once
// What the two riding platforms (`brown`, `grey`) share: the enemies' animation scheme. Game
// logic writes the integer state parameter; the clips of the animator call the show operations
// playerIdle, playerOn and playerOn1, which play the assets `idle`, `on` (both looping at 1.6)
// and `on1` (looping at 1.0) on the skeleton's track 0. Platforms neither hurt nor die.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/Animator.h"
#include "platform/media/Skeleton.h"

class ridingPlatform : public pl::Behaviour {
  PL_CLASS(ridingPlatform)
 public:
  explicit ridingPlatform(const char* stateParam) : stateParam_(stateParam) {}
  ridingPlatform() : ridingPlatform("state") {}

  pl::Ref<pl::Animator> anim;
  pl::Ref<pl::Skeleton> skeleton;
  std::string idle = "idle", on = "on", on1 = "on1";  // animation assets
  std::string state;                                   // animation shown last

  void setState(int value);
  int getState() const;
  const char* stateParameter() const { return stateParam_; }

  void playerIdle();
  void playerOn();
  void playerOn1();
  void setAnimetionState(const std::string& name);

  void awake() override;

 private:
  const char* stateParam_;
};
