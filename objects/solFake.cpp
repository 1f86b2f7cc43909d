#include "objects/solFake.h"

PL_REGISTER(solFake) {}
