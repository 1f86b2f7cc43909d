#pragma once
// Tests on the game's own gameplay scene: the shipped content, campaign play over the first
// levels. Derived fixtures call SetUp() first and then store what their case needs.
#include <string>

#include "platform/data/PrefsStore.h"
#include "tests/EngineTest.h"

class GameplaySceneTest : public EngineTest {
 protected:
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }
  void SetUp() override {
    EngineTest::SetUp();
    pl::Prefs::SetInt("timer", 239);
    pl::Prefs::SetInt("typePlay", 1);
    pl::Prefs::SetInt("maxLevel", 50);
    pl::Prefs::SetString("mapLoadOder", "C00_C01_C02_C03_C04_C05_C06_C07_C08_C09_R00");
  }
};
