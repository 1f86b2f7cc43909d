/*
 * Keeps at most one live copy of the popup template under this panel, and fills in the run time
 * text each time the panel is enabled.
 */
#include "flow/PopupLevelComplete.h"

#include "flow/bestRuns.h"
#include "platform/media/UI.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

PL_REGISTER(PopupLevelComplete) {
  c.field("popupMoreGame", &PopupLevelComplete::popupMoreGame);
  c.field("_popupMoreGame", &PopupLevelComplete::_popupMoreGame);
  c.op("OnPopupMoreGame", &PopupLevelComplete::OnPopupMoreGame);
  c.op("OffPopupMoreGame", &PopupLevelComplete::OffPopupMoreGame);
}

void PopupLevelComplete::onEnable() {
  OnPopupMoreGame();
  // This attempt's time and the level's best run.
  if (pl::GameObject* t = pl::engine().find("textRunTimeLC"))
    if (auto* text = t->getComponent<pl::UIText>()) text->text = bestRuns::levelCompleteLine();
}

void PopupLevelComplete::OnPopupMoreGame() {
  if (!popupMoreGame) return;
  // Without a template the return above leaves an existing copy alone.
  OffPopupMoreGame();  // one copy at a time
  pl::GameObject* self = gameObject();
  _popupMoreGame.reset(pl::engine().instantiate(popupMoreGame.get(), self->position(), pl::Quat(1, 0, 0, 0), self));
}

void PopupLevelComplete::OffPopupMoreGame() {
  // The reference is cleared right after the destroy, so a second call finds nothing to remove.
  if (_popupMoreGame) pl::destroy(_popupMoreGame.get());
  _popupMoreGame.reset();
}
