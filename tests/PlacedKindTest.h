#pragma once
// Tests that place the game's kinds (enemies, traps, pickups, bosses, the player) in a scene of
// their own, from the shipped templates, under a gameControll that loads no level by itself.
// Derived fixtures call SetUp() first and then build what their case needs.
#include <string>

#include "flow/gameControll.h"
#include "tests/EngineTest.h"

class PlacedKindTest : public EngineTest {
 protected:
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }
  void SetUp() override {
    EngineTest::SetUp();
    gc_ = engine_->createObject("gameControll")->addComponent<gameControll>();
    gc_->loadOnStart = false;
  }
  gameControll* gc_ = nullptr;
};
