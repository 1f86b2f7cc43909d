#pragma once
// The shot of the shooting kinds (plant, trunk): a copy of a pellet template at the muzzle's
// position and rotation, flying left (dir < 0) or right (dir > 0) at its template's speed.
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

// The copy, or null when the template is missing (logged). `plantShot` marks a plant's pellet.
pl::GameObject* fireShot(pl::GameObject* shooter, const pl::Ref<pl::GameObject>& shot,
                         const pl::Ref<pl::GameObject>& firePoint, float dir, bool plantShot);
