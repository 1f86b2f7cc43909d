#pragma once
// The sand puffs of walkers on sand: a copy of the kind's puff effect at a point, removed
// after a second.
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

void spawnSandPuff(const pl::Ref<pl::GameObject>& psSand, const pl::Vec3& at);
