#pragma once
// The game camera as state: the front-end looks through the scene object named "Main Camera"
// (its world position is the view's centre) and reads this component on it, if any.
// orthographicSize is half the visible height in world units and viewCenter the world point at
// the view's middle: the front-end writes what it last drew (in a level it frames the player
// itself, camera::PlayFraming; elsewhere it looks from this object's position), for tools and
// tests to read. Nothing in play depends on them.
#include "platform/core/Behaviour.h"
#include "platform/media/Sprite.h"

namespace pl {

class Camera : public Behaviour {
  PL_CLASS(Camera)
 public:
  float orthographicSize = 5;
  Vec2 viewCenter{0, 0};
  Color backgroundColor{0.36f, 0.62f, 0.86f, 1};
};

}  // namespace pl
