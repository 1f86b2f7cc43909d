#pragma once
// The more-games popup inside the level-complete panel: a copy of the popup template is made
// each time the panel is shown and removed on request.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

class PopupLevelComplete : public pl::Behaviour {
  PL_CLASS(PopupLevelComplete)
 public:
  pl::Ref<pl::GameObject> popupMoreGame;   // template
  pl::Ref<pl::GameObject> _popupMoreGame;  // the live copy

  void onEnable() override;
  void OnPopupMoreGame();
  void OffPopupMoreGame();
};
