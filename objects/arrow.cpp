#include "objects/arrow.h"

#include "platform/core/GameObject.h"

PL_REGISTER(arrow) { c.op("notHide", &arrow::notHide); }

void arrow::notHide() { gameObject()->setLayer(0); }
