#pragma once
// The game camera as state: the front-end looks through the scene object named "Main Camera"
// (its world position is the view's centre) and reads this component on it, if any.
// orthographicSize is half the visible height in world units; the front-end sets it from the
// screen's aspect each frame (camera::orthographicSize), so game code may read it.
#include "platform/core/Behaviour.h"
#include "platform/media/Sprite.h"

namespace pl {

class Camera : public Behaviour {
  PL_CLASS(Camera)
 public:
  float orthographicSize = 5;
  Color backgroundColor{0.36f, 0.62f, 0.86f, 1};
};

}  // namespace pl
