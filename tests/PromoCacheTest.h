// A fixture for the more-games cache: an online session (see promotest::onlineSession), the cache's
// owner `musicBackGround` in the scene, a loopback host, and the cache folder's path.
#pragma once

#include <string>

#include "EngineTest.h"
#include "PromoTestServer.h"
#include "services/musicBackGround.h"
#include "state/SessionCounter.h"

class PromoCacheTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    promotest::onlineSession();
    music_ = engine_->createObject("musicBackGround")->addComponent<musicBackGround>();
    engine_->step();
    cache_ = dir_ + "/VorrinCrossPromo";
  }
  void TearDown() override {
    promotest::settle(*engine_);
    pl::web::setInterfaceProbe({});
    sessionCounter::setDateSource({});
    EngineTest::TearDown();
  }

  promotest::Server server_;
  musicBackGround* music_ = nullptr;
  std::string cache_;
};
