/*
 * Switches the badge as the player enters and leaves. Both events pass the same checks, so with no
 * gameControll, or with levelLuu at 1 or less, the badge stays as it was.
 */
#include "objects/childOfItem.h"

#include "flow/gameControll.h"
#include "platform/core/GameObject.h"

PL_REGISTER(childOfItem) { c.field("img", &childOfItem::img); }

void childOfItem::showBadge(const pl::Contact& c, bool on) {
  if (!c.other || !c.other->compareTag("player")) return;
  auto* gc = gameControll::instance;
  if (!gc || gc->levelLuu <= 1) return;
  if (img) img->setActive(on);
}
