#include "objects/addHeart.h"

#include "platform/core/GameObject.h"

PL_REGISTER(addHeart) { c.op("off", &addHeart::off); }

void addHeart::off() { gameObject()->setActive(false); }
