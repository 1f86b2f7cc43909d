#include "bosses/Princess.h"

#include "platform/core/GameObject.h"

PL_REGISTER(Princess) {
  c.field("WV", &Princess::WV);
  c.op("off", &Princess::off);
  c.op("notActive", &Princess::notActive);
}

void Princess::off() { gameObject()->setActive(false); }
void Princess::notActive() { gameObject()->setActive(false); }
