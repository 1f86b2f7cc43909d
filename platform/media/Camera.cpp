/*
 * Registers the camera's size, view centre and background colour as reflected fields.
 */
#include "platform/media/Camera.h"

namespace pl {

PL_REGISTER(Camera) {
  c.field("orthographicSize", &Camera::orthographicSize);
  c.field("viewCenter", &Camera::viewCenter);
  c.field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace pl
