#include "objects/fan.h"

#include "platform/core/GameObject.h"
#include "platform/media/Tween.h"

PL_REGISTER(fan) {
  c.field("vt", &fan::vt);
  c.op("moveVT", &fan::moveVT);
}

void fan::start() {
  const pl::Vec3 p = gameObject()->position();
  vt = {p.x, p.y};
}

void fan::moveVT() {
  pl::tween::kill(gameObject());
  pl::Vec3 p = gameObject()->position();
  p.x = vt.x;
  p.y = vt.y;
  gameObject()->setPosition(p);
}
