#pragma once
// The controls page of the settings panel: each action (left, right, jump, fire, ice, pause)
// with its keys and gamepad buttons. Pressing an action's key or pad button waits for the next
// key or button and binds it (Esc cancels a key, the pad's Back a button); the bindings are
// saved at once (flow/KeyRouter.h), and RESET puts the defaults back.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/UI.h"

class controlsPage : public pl::Behaviour {
  PL_CLASS(controlsPage)
 public:
  pl::Ref<pl::GameObject> panelControls;
  // One per action in the page's order: what each key and pad button shows.
  std::vector<pl::Ref<pl::UIText>> keyTexts, padTexts;
  pl::Ref<pl::UIText> textHint;

  void awake() override;
  void update() override;
  // The settings panel closing drops a waiting rebind (the next key must not be bound unseen)
  // and leaves the page, so the panel opens on its card again.
  void onDisable() override;

  void openControls();
  void closeControls();
  // `action` is the row: 0 left, 1 right, 2 jump, 3 fire, 4 ice, 5 pause.
  void rebindKey(int action);
  void rebindPad(int action);
  void resetControls();
  // The texts as the page shows them (also what update() refreshes).
  void refresh();
};
