#pragma once
// Vector and rotation types shared by the engine and the game: glm vectors, quaternions, and
// the Euler-angle helpers (degrees, applied z, then x, then y as a 3D engine does).
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pl {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

// Rotation from Euler angles in degrees (x, y, z).
Quat quatFromEuler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360).
Vec3 eulerFromQuat(const Quat& q);

inline Quat identityRotation() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

}  // namespace pl
