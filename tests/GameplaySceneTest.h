#pragma once
// A fixture for tests on the game's own gameplay scene: a fresh data folder and preferences
// store, the shipped content, campaign play over the first levels, headless, the log captured.
// Derived fixtures call SetUp() first and then store what their case needs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Analytics.h"
#include "platform/AppServices.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PrefsStore.h"
#include "platform/Time.h"

class GameplaySceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pl-gameplay-XXXXXX";
    dir_ = mkdtemp(tmpl);
    pl::paths::setDataDir(dir_);
    pl::paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
    pl::Prefs::open(dir_);
    pl::Prefs::SetInt("timer", 239);
    pl::Prefs::SetInt("typePlay", 1);
    pl::Prefs::SetInt("maxLevel", 50);
    pl::Prefs::SetString("mapLoadOder", "C00_C01_C02_C03_C04_C05_C06_C07_C08_C09_R00");
    pl::AppServices::setHeadless(true);
    pl::analytics::setClient(nullptr);
    pl::analytics::setAttribution(nullptr);
    pl::log::setCapture(true);
    pl::Time::setTimeScale(1);
    engine_ = std::make_unique<pl::Engine>();
  }
  void TearDown() override {
    engine_.reset();
    pl::Prefs::close();
    pl::log::setCapture(false);
    pl::Time::setTimeScale(1);
    std::filesystem::remove_all(dir_);
  }

  std::string dir_;
  std::unique_ptr<pl::Engine> engine_;
};
