/*
 * Steps the platform towards nextPost on each frame of a ride and uses a tween for the way back.
 * Both write the position, so a ride kills the tween first.
 */
#include "enemies/brown.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/media/Tween.h"

PL_REGISTER(brown) {
  c.base<ridingPlatform>();
  c.field("speed", &brown::speed);
  c.field("time", &brown::time);
  c.field("nextPost", &brown::nextPost);
  c.field("post", &brown::post);
  c.field("move", &brown::move);
  c.op("move1", &brown::move1);
}

void brown::awake() {
  ridingPlatform::awake();
  post = gameObject()->position();
}

void brown::update() {
  if (!move) return;
  pl::GameObject* go = gameObject();
  pl::tween::kill(go);  // a new ride stops the return
  const pl::Vec3 p = go->position();
  setState(p.y < nextPost.y ? 1 : 0);
  const pl::Vec3 d = nextPost - p;
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float step = speed * pl::Time::deltaTime();
  // The last step lands exactly on the target, which also avoids dividing by a zero length. At
  // speed 0.5 and a 0.02 s frame, a step is 0.01.
  go->setPosition(len <= step ? nextPost : p + d * (step / len));
}

void brown::move1() {
  setState(2);
  pl::tween::moveY(gameObject(), post.y, time).onComplete([this] { setState(0); });
}
