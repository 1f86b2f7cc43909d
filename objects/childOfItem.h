#pragma once
// A trigger beside an item: shows the item's video badge `img` while the player stands in it,
// on levels after the first.
#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

class childOfItem : public pl::Behaviour {
  PL_CLASS(childOfItem)
 public:
  pl::Ref<pl::GameObject> img;  // badge object
  void onTriggerBegin(const pl::Contact& c) override { showBadge(c, true); }
  void onTriggerEnd(const pl::Contact& c) override { showBadge(c, false); }

 private:
  void showBadge(const pl::Contact& c, bool on);
};
