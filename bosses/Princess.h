#pragma once
// The princess `Princess` of a level. Standing next to her shows the video offer bubble `WV`;
// its button (btWatchVideo) plays a rewarded video through the ad scheduler, whose reward action
// opens the gift panel (bosses/panelPrincess.h). She leaves the level (off / notActive) when
// the panel closes, when her video is abandoned, or when the level's options hide her.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

class Princess : public pl::Registered<Princess> {
  PL_CLASS(Princess)
 public:
  pl::Ref<pl::GameObject> WV;  // the video offer bubble

  void awake() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onTriggerEnd(const pl::Contact& c) override;
  // The bubble's button.
  void btWatchVideo();
  void off();
  void notActive();
};
