#include "platform/core/Math.h"

#include <cmath>

namespace pl {
namespace {
float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 359.9995f) r = 0.0f;
  if (std::fabs(r) < 0.0005f) r = 0.0f;
  return r;
}
}  // namespace

Quat quatFromEuler(const Vec3& d) {
  const Vec3 r = glm::radians(d);
  const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  // z first, then x, then y.
  return glm::normalize(qy * qx * qz);
}

Vec3 eulerFromQuat(const Quat& qIn) {
  const Quat q = glm::normalize(qIn);
  // Rotation matrix of q = Ry * Rx * Rz; recover x from m[2][1] style terms.
  const glm::mat3 m = glm::mat3_cast(q);
  // glm is column-major: m[col][row]. Row-major element (row r, col c) = m[c][r].
  const float r12 = m[2][1];  // row 1, col 2
  float sx = -r12;
  sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);  // r02, r22
    z = std::atan2(m[0][1], m[1][1]);  // r10, r11
  } else {
    y = std::atan2(-m[0][2], m[0][0]);  // gimbal lock: fold z into y
    z = 0.0f;
  }
  return Vec3(wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z)));
}

}  // namespace pl
