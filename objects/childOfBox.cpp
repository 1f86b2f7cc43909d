/*
 * Schedules the piece's removal at start; `time` is read only then, so later changes have no
 * effect.
 */
#include "objects/childOfBox.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

PL_REGISTER(childOfBox) { c.field("time", &childOfBox::time); }

void childOfBox::start() { gameObject()->engine().destroy(gameObject(), time); }
