#pragma once
// The extra heart `addHeart`: touching it (or its button) offers a rewarded video, and the
// video's reward adds one heart to this attempt. One offer per level: a touch while no video is
// loaded only asks for one and the heart stays inactive to touches. off() hides it (the princess
// gift does this when the hearts reach 4).
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics2D.h"

class addHeart : public pl::Registered<addHeart> {
  PL_CLASS(addHeart)
 public:
  pl::Ref<pl::CircleCollider2D> cr;  // its circle collider
  pl::Ref<pl::GameObject> imgAds;    // the video badge
  bool active = false;               // a video offer is running
  bool touchBT = false;              // the button was used

  void awake() override { claimInstance(); }
  void start() override;
  void onTriggerBegin(const pl::Contact& c) override;

  void btGetHeart();
  void actionAfterAddH();
  void actionAfterAddH1();
  void off();
  pl::Routine waitActive();

 private:
  void showOffer();
};
