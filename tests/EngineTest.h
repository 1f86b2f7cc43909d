#pragma once
// The usual test setting: a fresh data folder with its own preferences store, empty analytics
// clients, the log captured, time at normal speed, and an engine reading contentDir() (the
// fixture's content folder; empty keeps the one set). Derived fixtures call SetUp() first.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sdk/Analytics.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Time.h"

class EngineTest : public ::testing::Test {
 protected:
  virtual std::string contentDir() const { return ""; }

  void SetUp() override {
    char tmpl[] = "/tmp/pl-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    pl::paths::setDataDir(dir_);
    if (const std::string content = contentDir(); !content.empty()) pl::paths::setContentDir(content);
    pl::Prefs::open(dir_);
    pl::AppServices::setHeadless(true);
    pl::analytics::setClient(nullptr);
    pl::analytics::setAttribution(nullptr);
    pl::log::setCapture(true);
    pl::log::clearCaptured();
    engine_ = std::make_unique<pl::Engine>();  // also resets time
    pl::Time::setTimeScale(1);
  }
  void TearDown() override {
    engine_.reset();
    pl::Prefs::close();
    pl::log::setCapture(false);
    pl::Time::setTimeScale(1);
    std::filesystem::remove_all(dir_);
  }

  // Quits and starts the game again on the same data folder: a new engine, the store closed and
  // opened again.
  void relaunch() {
    engine_.reset();
    pl::Prefs::close();
    pl::Prefs::open(dir_);
    engine_ = std::make_unique<pl::Engine>();
  }
  // The popup template `name` shown as the start screen shows it: made on first showing (kept in
  // `root`), activated and one frame run; its component T.
  template <class T>
  T* showPopup(const std::string& name, pl::GameObject*& root) {
    if (!root) root = engine_->instantiate(name);
    EXPECT_NE(root, nullptr) << name;
    if (!root) return nullptr;
    root->setActive(true);
    engine_->step();
    return root->getComponent<T>();
  }

  // Runs `seconds` of game time in 1/60 s frames.
  void run(double seconds) { engine_->runFrames(static_cast<int>(std::lround(seconds * 60))); }
  // A bare object named and tagged `tag` on physics layer `layer` at `at`, for contacts.
  pl::GameObject* tagged(const std::string& tag, pl::Vec3 at = {0, 0, 0}, int layer = 0) {
    pl::GameObject* go = engine_->createObject(tag);
    go->setTag(tag);
    go->setLayer(layer);
    go->setPosition(at);
    return go;
  }
  // A contact event from `other`, as the physics layer sends it to a behaviour.
  static pl::Contact touching(pl::GameObject* other) {
    pl::Contact c;
    c.other = other;
    return c;
  }

  std::string dir_;
  std::unique_ptr<pl::Engine> engine_;
};
