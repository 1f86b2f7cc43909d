/*
 * Sets the horizontal speed at each update while keeping the body's vertical speed. Touching an
 * "hP" trigger resets x alone, so the cloud keeps its height.
 */
#include "objects/coulds.h"

#include "platform/core/GameObject.h"

PL_REGISTER(coulds) {
  c.field("speed", &coulds::speed);
  c.field("vtfDau", &coulds::vtfDau);
  c.field("rb", &coulds::rb);
}

void coulds::update() {
  if (rb) rb->setVelocity({speed, rb->velocity().y});
}

void coulds::onTriggerBegin(const pl::Contact& c) {
  if (!c.other || !c.other->compareTag("hP")) return;
  pl::Vec3 p = gameObject()->position();
  p.x = vtfDau;
  gameObject()->setPosition(p);  // a long move: the body teleports with it
}
