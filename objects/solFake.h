#pragma once
// The one-way floor `solFake`. Not built yet beyond being recognised: landing on one resets the
// player's jump count (the player checks for this class).
#include "platform/core/Behaviour.h"

class solFake : public pl::Behaviour {
  PL_CLASS(solFake)
};
