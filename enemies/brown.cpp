#include "enemies/brown.h"

#include "platform/core/GameObject.h"
#include "platform/media/Tween.h"

PL_REGISTER(brown) {
  c.field("time", &brown::time);
  c.field("post", &brown::post);
  c.field("move", &brown::move);
  c.op("move1", &brown::move1);
}

void brown::awake() { post = gameObject()->position(); }

void brown::move1() { pl::tween::moveY(gameObject(), post.y, time); }
