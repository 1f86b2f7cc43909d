#include "menus/shop.h"

#include "platform/core/Log.h"

PL_REGISTER(shop) {
  c.op("openShop", &shop::openShop);
  c.op("off", &shop::off);
  c.op("moveTextError", &shop::moveTextError);
}

// The shop's goods and notice are not built yet; each call says so in the log.
void shop::openShop() { pl::log::info("shop: openShop: the shop is not built yet"); }
void shop::off() {}
void shop::moveTextError() { pl::log::info("shop: moveTextError: the shop is not built yet"); }
