/*
 * Schedules the effect's removal in awake(), except on a template, which must stay to be copied.
 */
#include "objects/fruistCollection.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

PL_REGISTER(fruistCollection) {}

void fruistCollection::awake() {
  if (!gameObject()->isTemplate()) gameObject()->engine().destroy(gameObject(), 0.2);
}
