// The gameplay camera (end stops, follow, shake, checkpoint jump) and the checkpoint flag.
#include <gtest/gtest.h>

#include "tests/EngineTest.h"
#include "tests/GameplaySceneTest.h"
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/media/Animator.h"
#include "platform/media/Camera.h"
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

TEST_F(Cam, StopsAtLeftEndFacingLeftAndWalkingRightDoesNotRestartIt) {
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
  // Once switched on again (a release marker, a revival) it follows.
  cam_->activeC = true;
  runSeconds(3);
  EXPECT_GT(camPos().x, 2.5f);
}

// ---- camera-release markers met by the player

// A marker as a tile layer makes it: the object sits at the map's origin far to the left and
// its trigger (a box, or the outline of the tiles) lies where the marker is drawn, here x 1.28
// to 1.60.
struct MarkerCase {
  const char* name;
  const char* tag;
  float playerX;
  bool releases;
  bool outline = false;
};
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }


class Marker : public Cam, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(Marker, ReleasesTheCameraFromTheRightSide) {
  const MarkerCase& m = GetParam();
  addPlayerAndLevel(20);
  GameObject* layer = engine_->createObject("markerLayer");
  layer->setPosition({-10.88f, -5, 0});
  layer->setTag(m.tag);
  layer->setLayer(8);
  Collider* box = nullptr;
  if (m.outline) {
    auto* chain = layer->addComponent<ChainCollider2D>();
    chain->loops = {{{12.16f, 0}, {12.48f, 0}, {12.48f, 6.72f}, {12.16f, 6.72f}}};
    box = chain;
  } else {
    auto* b = layer->addComponent<BoxCollider2D>();
    b->size = {0.32f, 6.72f};
    b->offset = {12.32f, 3.36f};
    box = b;
  }
  box->isTrigger = true;
  engine_->step();
  ASSERT_TRUE(box->worldBounds());
  ASSERT_NEAR(box->worldBounds()->center().x, 1.44f, 0.02f);

  cam_->activeC = false;
  player_->gameObject()->setPosition({m.playerX, -2, 0});
  Contact c;
  c.other = layer;
  c.otherCollider = box;
  player_->onTriggerBegin(c);
  EXPECT_EQ(cam_->activeC, m.releases);

  // The same marker on another physics layer is plain scenery.
  cam_->activeC = false;
  layer->setLayer(12);
  player_->onTriggerBegin(c);
  EXPECT_FALSE(cam_->activeC);
}

INSTANTIATE_TEST_SUITE_P(
    LeftAndRight, Marker,
    ::testing::Values(MarkerCase{"leftMarkerMetFromTheLeft", "borderDownFake", 1.19f, true},
                      MarkerCase{"leftMarkerRevivedInside", "borderDownFake", 1.4f, true},
                      MarkerCase{"leftMarkerMetFromTheRight", "borderDownFake", 1.69f, false},
                      MarkerCase{"rightMarkerMetFromTheRight", "sol", 1.69f, true},
                      MarkerCase{"rightMarkerInside", "sol", 1.4f, true},
                      MarkerCase{"rightMarkerMetFromTheLeft", "sol", 1.19f, false},
                      MarkerCase{"leftOutlineMetFromTheLeft", "borderDownFake", 1.19f, true, true},
                      MarkerCase{"leftOutlineMetFromTheRight", "borderDownFake", 1.69f, false, true},
                      MarkerCase{"rightOutlineMetFromTheRight", "sol", 1.69f, true, true},
                      MarkerCase{"rightOutlineMetFromTheLeft", "sol", 1.19f, false, true}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.name); });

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

// ---- the camera in the first level: its markers are tile layers of the map

class FirstLevelCamera : public GameplaySceneTest {
 protected:
  void SetUp() override {
    GameplaySceneTest::SetUp();
    engine_->loadSceneNow(1);
    ASSERT_EQ(engine_->lastLoadError(), "");
    engine_->runFrames(30);
    p_ = player::instance;
    cam_ = cameraFollow::instance;
    ASSERT_NE(p_, nullptr);
    ASSERT_NE(cam_, nullptr);
    ASSERT_NE(levelControll::instance, nullptr);
    // The left release marker: the tile column the map draws on its "cameraLeft" layer.
    GameObject* left = engine_->find("C00/cameraLeft");
    ASSERT_NE(left, nullptr);
    ASSERT_EQ(left->tag(), "borderDownFake");
    ASSERT_EQ(left->layer(), 8);
    auto* box = left->getComponent<BoxCollider2D>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->worldBounds());
    leftMarker_ = *box->worldBounds();
    // The player starts left of it, and the layer's object is nowhere near it.
    ASSERT_LT(px(), leftMarker_.min.x);
    ASSERT_LT(left->position().x, px() - 5);
  }
  float px() const { return p_->gameObject()->position().x; }
  float camX() const { return cam_->gameObject()->position().x; }
  // Steps until `done` holds or `seconds` pass; whether it held.
  bool runUntil(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      if (done()) return true;
      engine_->step();
    }
    return done();
  }
  bool walkRightTo(float x, double seconds = 6) {
    p_->btRunRDown();
    const bool ok = runUntil([&] { return px() >= x; }, seconds);
    p_->btRunUp();
    return ok;
  }
  bool walkLeftTo(float x, double seconds = 6) {
    p_->btRunLDown();
    const bool ok = runUntil([&] { return px() <= x; }, seconds);
    p_->btRunUp();
    return ok;
  }

  player* p_ = nullptr;
  cameraFollow* cam_ = nullptr;
  Bounds2D leftMarker_;
};

TEST_F(FirstLevelCamera, WalkingLeftAtTheStartStopsItAndTheLeftMarkerReleasesIt) {
  EXPECT_TRUE(cam_->activeC);
  ASSERT_TRUE(walkLeftTo(-0.6f));
  EXPECT_FALSE(cam_->activeC);
  EXPECT_LT(camX(), 0.1f);
  // Walking right up to the marker leaves the camera where it stopped.
  ASSERT_TRUE(walkRightTo(leftMarker_.min.x - 0.3f));
  EXPECT_FALSE(cam_->activeC);
  EXPECT_LT(camX(), 0.1f);
  // Crossing the marker switches following on, and the camera catches up.
  ASSERT_TRUE(walkRightTo(leftMarker_.max.x + 0.3f));
  EXPECT_TRUE(cam_->activeC);
  ASSERT_TRUE(walkRightTo(3.0f));
  engine_->runFrames(60);
  EXPECT_NEAR(camX(), px(), 0.3f);
}

TEST_F(FirstLevelCamera, AfterADeathAtTheFirstPitTheLeftMarkerReleasesItAgain) {
  // Run into the first pit (no flag touched yet), with the camera following.
  p_->btRunRDown();
  ASSERT_TRUE(runUntil([&] { return p_->isDie; }, 8));
  p_->btRunUp();
  EXPECT_GT(camX(), 2.0f);
  ASSERT_TRUE(runUntil([&] { return !p_->isDie && px() < 1.0f && p_->gameObject()->layer() != 18; }, 6));
  engine_->runFrames(60);
  // Revived at the level start: the camera is back at the start and not following.
  EXPECT_FALSE(cam_->activeC);
  EXPECT_FLOAT_EQ(camX(), 0);
  ASSERT_TRUE(walkRightTo(leftMarker_.min.x - 0.3f));
  EXPECT_FALSE(cam_->activeC);
  ASSERT_TRUE(walkRightTo(leftMarker_.max.x + 0.3f));
  EXPECT_TRUE(cam_->activeC);
  // About 300 px further right the camera is with the player.
  ASSERT_TRUE(walkRightTo(3.3f));
  engine_->runFrames(60);
  EXPECT_NEAR(camX(), px(), 0.3f);
}

TEST_F(FirstLevelCamera, PastTheRightEndItStopsAndTheRightMarkerReleasesItOnTheWayBack) {
  GameObject* right = engine_->find("C00/camera");
  ASSERT_NE(right, nullptr);
  ASSERT_EQ(right->tag(), "sol");
  ASSERT_EQ(right->layer(), 8);
  auto* box = right->getComponent<BoxCollider2D>();
  ASSERT_TRUE(box && box->worldBounds());
  const Bounds2D marker = *box->worldBounds();
  const float end = levelControll::instance->checkCamera;
  ASSERT_LT(marker.max.x, end + 0.5f);

  // Past the last pit, then on to beyond the camera's right end, with the level's enemies out
  // of the way: this walk is about the camera markers.
  for (GameObject* e : engine_->find("C00/enemies")->children()) engine_->destroy(e);
  const float open = marker.min.x - 3.0f;  // open ground after the last pit
  p_->gameObject()->setPosition({open, p_->gameObject()->position().y, 0});
  engine_->runFrames(30);
  ASSERT_TRUE(walkRightTo(marker.max.x + 1.5f));
  engine_->runFrames(120);
  EXPECT_FALSE(cam_->activeC);
  EXPECT_GT(camX(), end);
  EXPECT_LT(camX(), end + 0.5f);
  // Back to just short of the marker: still stopped.
  ASSERT_TRUE(walkLeftTo(marker.max.x + 0.3f));
  EXPECT_FALSE(cam_->activeC);
  // Into it from the right: following again, and the camera comes along to the left.
  ASSERT_TRUE(walkLeftTo(marker.min.x - 0.3f));
  EXPECT_TRUE(cam_->activeC);
  ASSERT_TRUE(walkLeftTo(open + 0.5f));
  engine_->runFrames(60);
  EXPECT_NEAR(camX(), px(), 0.3f);
}

}  // namespace

// ---- the sky: a level's "sky" colours the camera's background while that level is loaded

constexpr const char* kBuiltInOrder =
    "C00_C01_C02_C03_C04_C05_C06_C07_C08_C09_R00_R01_R02_R03_R04_R05_R06_R07_R08_R09_S00_S01_S02_S03_S04_S05_S06_S07_"
    "S08_S09_N00_N01_N02_N03_N04_N05_N06_N07_N08_N09";

class LevelSky : public GameplaySceneTest {
 protected:
  void SetUp() override {
    GameplaySceneTest::SetUp();
    Prefs::SetString("mapLoadOder", kBuiltInOrder);
    engine_->loadSceneNow(1);  // opens level 1
    ASSERT_EQ(engine_->lastLoadError(), "");
    engine_->step();
    GameObject* cam = engine_->find("Main Camera");
    ASSERT_NE(cam, nullptr);
    cam_ = cam->getComponent<Camera>();
    ASSERT_NE(cam_, nullptr);
    ASSERT_NE(gameControll::instance, nullptr);
    gameControll::instance->ULL = false;  // any level, locked or not
  }
  void load(int n) {
    gameControll::instance->selectLevel1(n);
    engine_->step();
    ASSERT_NE(levelControll::instance, nullptr);
  }
  Camera* cam_ = nullptr;
};

TEST_F(LevelSky, ANightLevelDarkensTheSkyAndTheNextLevelGetsTheSceneSkyBack) {
  const Color scene = cam_->backgroundColor;
  load(1);  // the meadow has no sky of its own
  EXPECT_EQ(levelControll::instance->nameLV, "C00");
  EXPECT_EQ(cam_->backgroundColor, scene);
  load(31);
  EXPECT_EQ(levelControll::instance->nameLV, "N00");
  const Color night = levelControll::instance->sky;
  EXPECT_GT(night[3], 0.99f) << "the night forest's map gives its sky";
  EXPECT_EQ(cam_->backgroundColor, night);
  EXPECT_LT(night[0] + night[1] + night[2], 0.6f) << "a dark sky";
  load(2);
  EXPECT_EQ(levelControll::instance->nameLV, "C01");
  EXPECT_EQ(cam_->backgroundColor, scene) << "the night level's sky went with it";
}
