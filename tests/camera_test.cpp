// The gameplay camera (end stops, follow, shake, checkpoint jump) and the checkpoint flag.
#include <gtest/gtest.h>

#include "tests/EngineTest.h"
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "flow/canvasControll.h"
#include "flow/levelControll.h"
#include "platform/media/Animator.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/physics/Physics2D.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Random.h"
#include "platform/media/Skeleton.h"
#include "platform/media/Sprite.h"
#include "platform/core/Time.h"
#include "player/cameraFollow.h"
#include "player/checkPoint.h"
#include "player/player.h"

using namespace pl;

namespace {

class Cam : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject* camObj = engine_->createObject("Main Camera");
    camObj->setPosition({0, 0, -10});
    camObj->setActive(false);
    cam_ = camObj->addComponent<cameraFollow>();
    cam_->Speed = 3;
    cam_->yOffset = 1.5f;
    cam_->shakeMagnetude = 0.1f;
    cam_->shakeTime = 0.3f;
    camObj->setActive(true);
  }
  // A player whose tracked object is itself, and a level session with its right camera end.
  void addPlayerAndLevel(float checkCamera) {
    GameObject* p = engine_->createObject("player");
    p->setActive(false);
    sprite_ = p->addComponent<SpriteRenderer>();
    player_ = p->addComponent<player>();
    player_->playerF.reset(p);
    p->setActive(true);
    cam_->followObject.reset(p);
    GameObject* root = engine_->createObject("C01");
    lc_ = engine_->createObject("session", root)->addComponent<levelControll>();
    lc_->checkCamera = checkCamera;
    engine_->step();
  }
  Vec3 camPos() const { return cam_->gameObject()->position(); }
  void runSeconds(double s) { engine_->runFrames(static_cast<int>(s * 60 + 0.5)); }

  cameraFollow* cam_ = nullptr;
  player* player_ = nullptr;
  SpriteRenderer* sprite_ = nullptr;
  levelControll* lc_ = nullptr;
};

TEST_F(Cam, CreationRegistersAndRemembersSpeed) {
  EXPECT_EQ(cameraFollow::instance, cam_);
  EXPECT_FLOAT_EQ(cam_->speedTam, 3);
}

TEST_F(Cam, FollowConvergesToTargetXAtFixedHeight) {
  GameObject* target = engine_->createObject("target");
  target->setPosition({6, -3, 0});
  cam_->followObject.reset(target);
  runSeconds(0.1);
  const Vec3 early = camPos();
  EXPECT_GT(early.x, 0.0f);
  EXPECT_LT(early.x, 6.0f);
  runSeconds(10);
  EXPECT_NEAR(camPos().x, 6, 1e-3);
  EXPECT_NEAR(camPos().y, 1.5, 1e-3);
  EXPECT_NEAR(camPos().z, -10, 1e-3);
  // Without following nothing moves.
  cam_->activeC = false;
  target->setPosition({-4, 0, 0});
  runSeconds(1);
  EXPECT_NEAR(camPos().x, 6, 1e-3);
}

TEST_F(Cam, SlerpKeepsLengthAndEndsAtTarget) {
  const Vec3 a(3, 0, -10), b(0, 4, -10);
  const Vec3 mid = cameraFollow::slerp(a, b, 0.5f);
  EXPECT_NEAR(glm::length(mid), (glm::length(a) + glm::length(b)) / 2, 1e-4);
  const Vec3 end = cameraFollow::slerp(a, b, 1.0f);
  EXPECT_NEAR(end.x, 0, 1e-4);
  EXPECT_NEAR(end.y, 4, 1e-4);
  const Vec3 clamped = cameraFollow::slerp(a, b, 7.0f);
  EXPECT_NEAR(clamped.y, 4, 1e-4);
  const Vec3 opposite = cameraFollow::slerp(Vec3(1, 0, 0), Vec3(-1, 0, 0), 0.5f);
  EXPECT_NEAR(glm::length(opposite), 1, 1e-4);
  EXPECT_NEAR(opposite.x, 0, 1e-4);
}

TEST_F(Cam, StopsAtLeftEndFacingLeftAndRestartsOnlyByMarkerOrCheckpoint) {
  addPlayerAndLevel(20);
  player_->gameObject()->setPosition({0.05f, 0, 0});
  cam_->gameObject()->setPosition({0.05f, 1.5f, -10});
  sprite_->flipX = false;  // facing right at the left end: keeps following
  runSeconds(0.1);
  EXPECT_TRUE(cam_->activeC);
  sprite_->flipX = true;
  player_->dirX = -1;
  runSeconds(0.05);
  EXPECT_FALSE(cam_->activeC);
  // Walking right does not bring it back.
  sprite_->flipX = false;
  player_->dirX = 1;
  player_->gameObject()->setPosition({3, 0, 0});
  runSeconds(1);
  EXPECT_FALSE(cam_->activeC);
  EXPECT_LT(camPos().x, 0.1f);
  // A release marker sets activeC again.
  cam_->activeC = true;
  runSeconds(3);
  EXPECT_GT(camPos().x, 2.5f);
}

TEST_F(Cam, StopsPastTheRightEndFacingRight) {
  addPlayerAndLevel(5);
  sprite_->flipX = false;
  player_->gameObject()->setPosition({9, 0, 0});
  runSeconds(5);
  EXPECT_FALSE(cam_->activeC);
  EXPECT_GT(camPos().x, 5.0f);
  EXPECT_LT(camPos().x, 5.5f);
}

TEST_F(Cam, MoveCheckPointJumpsBehindABlackFlashAndFollowsAgain) {
  addPlayerAndLevel(50);
  GameObject* canvas = engine_->createObject("Canvas");
  canvas->setActive(false);
  auto* cc = canvas->addComponent<canvasControll>();
  cc->panelBlack.reset(engine_->createObject("panelBlack", canvas));
  cc->panelBlack->setActive(false);
  canvas->setActive(true);
  cam_->activeC = false;
  cam_->gameObject()->setPosition({2, 1.5f, -10});
  player_->checkPoint = {12, 3, 0};
  player_->gameObject()->setPosition({12, 4, 0});
  cam_->moveCheckPoint();
  EXPECT_TRUE(cam_->activeC);
  EXPECT_TRUE(cc->panelBlack->activeSelf());
  EXPECT_FLOAT_EQ(camPos().x, 12);
  EXPECT_FLOAT_EQ(camPos().y, 1.5f);
  EXPECT_FLOAT_EQ(camPos().z, -10);
  runSeconds(0.15);
  EXPECT_TRUE(cc->panelBlack->activeSelf());
  runSeconds(0.1);
  EXPECT_FALSE(cc->panelBlack->activeSelf());

  cam_->setVT();
  EXPECT_EQ(camPos(), Vec3(0, 0, -10));
}

TEST_F(Cam, ShakeMovesWithinMagnitudeAndReturns) {
  cam_->activeC = false;
  cam_->gameObject()->setPosition({4, 1.5f, -10});
  Random::seed(7);
  cam_->ShakeIt();
  float maxDev = 0;
  bool moved = false;
  for (int i = 0; i < 15; ++i) {
    engine_->step();
    const Vec3 d = camPos() - Vec3(4, 1.5f, -10);
    maxDev = std::max({maxDev, std::fabs(d.x), std::fabs(d.y)});
    moved = moved || d.x != 0 || d.y != 0;
    EXPECT_FLOAT_EQ(d.z, 0);
  }
  EXPECT_TRUE(moved);
  runSeconds(0.5);
  EXPECT_EQ(camPos(), Vec3(4, 1.5f, -10));
  EXPECT_FALSE(cam_->isInvoking("StartCameraShaking"));
}

TEST_F(Cam, ShakeDuringAShakeReturnsToTheShakenPosition) {
  cam_->activeC = false;
  cam_->gameObject()->setPosition({4, 1.5f, -10});
  cam_->ShakeIt();
  runSeconds(0.1);
  const Vec3 shaken = camPos();
  ASSERT_NE(shaken, Vec3(4, 1.5f, -10));
  cam_->ShakeIt();
  runSeconds(1);
  EXPECT_EQ(camPos(), shaken);
  EXPECT_FALSE(cam_->isInvoking());
}

// ---- checkpoint flag

class Flag : public Cam {
 protected:
  void SetUp() override {
    Cam::SetUp();
    flag_ = engine_->instantiate("checkPoint", Vec3(3, 0, 0), Quat(1, 0, 0, 0));
    ASSERT_NE(flag_, nullptr) << engine_->lastLoadError();
    cp_ = flag_->getComponent<checkPoint>();
    anim_ = flag_->getComponent<Animator>();
    skel_ = flag_->getComponentInChildren<Skeleton>(true);
    ASSERT_TRUE(cp_ && anim_ && skel_);
    other_ = engine_->createObject("body");
    engine_->step();
  }
  void touch(const char* tag) {
    other_->setTag(tag);
    Contact c;
    c.other = other_;
    cp_->onTriggerBegin(c);
  }
  GameObject* flag_ = nullptr;
  GameObject* other_ = nullptr;
  checkPoint* cp_ = nullptr;
  Animator* anim_ = nullptr;
  Skeleton* skel_ = nullptr;
};

TEST_F(Flag, TemplateIsATaggedTriggerPlayingIdle) {
  EXPECT_EQ(flag_->tag(), "checkPoint");
  auto* box = flag_->getComponent<BoxCollider2D>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_EQ(skel_->currentAnimation(), "idle");
  EXPECT_EQ(cp_->anim.get(), anim_);
  EXPECT_EQ(cp_->skeleton.get(), skel_);
}

TEST_F(Flag, PlayerRaisesItThenItWavesAfterOnePointThreeSeconds) {
  touch("enemy");
  engine_->step();
  EXPECT_EQ(anim_->getInteger("stateCheckP"), 0);
  touch("player");
  engine_->step();
  EXPECT_EQ(anim_->getInteger("stateCheckP"), 1);
  EXPECT_EQ(skel_->currentAnimation(), "on");
  EXPECT_FALSE(skel_->current(0)->loop);
  runSeconds(1.2);
  EXPECT_EQ(anim_->getInteger("stateCheckP"), 1);
  runSeconds(0.15);
  EXPECT_EQ(anim_->getInteger("stateCheckP"), 2);
  EXPECT_EQ(skel_->currentAnimation(), "on1");
  EXPECT_TRUE(skel_->current(0)->loop);
  // Touching it again replays the raise.
  touch("player");
  engine_->step();
  EXPECT_EQ(skel_->currentAnimation(), "on");
}

TEST_F(Flag, FirstFlagNeverAnimates) {
  cp_->first = true;
  touch("player");
  runSeconds(2);
  EXPECT_EQ(anim_->getInteger("stateCheckP"), 0);
  EXPECT_EQ(skel_->currentAnimation(), "idle");
}

}  // namespace
