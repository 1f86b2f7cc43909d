// Falling out of a level: a player far below the level's lowest tiles dies as in a pit (one heart,
// respawn at the checkpoint, the lose panel when no heart is left), one above that depth lives on,
// and a player outside any level has no such floor. A grey ride carrying the player against a
// side wall of its pit leaves the player on top of the ground instead of inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enemies/grey.h"
#include "flow/canvasControll.h"
#include "flow/countDown.h"
#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/TiledMap.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"
#include "tests/PlacedKindTest.h"

using namespace pl;

namespace {

// Fixture maps: 16 x 8 tiles of 32 px, origin at the bottom-left corner, so the lowest tile row
// spans y 0 .. 0.32 and the floor top is at y 0.96.
constexpr float kLowestTileY = 0.0f;
constexpr float kFloorTop = 0.96f;

class FallTest : public PlacedKindTest {
 protected:
  void SetUp() override {
    PlacedKindTest::SetUp();
    GameObject* canvas = engine_->createObject("canvas");
    cv_ = canvas->addComponent<canvasControll>();
    cv_->panelLose = hidden("panelLose", canvas);
    cv_->panelEndGame = hidden("panelEndGame", canvas);
    cv_->btSkipLevel = hidden("btSkipLevel", canvas);
    cv_->panelLose->addComponent<countDown>();
  }

  GameObject* hidden(const std::string& name, GameObject* parent) {
    GameObject* go = engine_->createObject(name, parent);
    go->setActive(false);
    return go;
  }

  // Builds a fixture map as a level and starts it; returns its player.
  player* loadLevel(const std::string& map) {
    const std::string file = std::string(PL_SOURCE_DIR) + "/tests/fixtures/fall/" + map;
    Json node = loadTiledMapFile(file, "F01");
    GameObject* root = engine_->build(node, file, nullptr);
    EXPECT_NE(root, nullptr) << engine_->lastLoadError();
    engine_->step();
    p_ = engine_->findObjectOfType<player>();
    EXPECT_NE(p_, nullptr);
    gc_->countHeart = 3;
    gc_->showInterWhenDie = false;
    return p_;
  }

  Vec3 pos() const { return p_->gameObject()->position(); }

  canvasControll* cv_ = nullptr;
  player* p_ = nullptr;
};

// ---- the floor below the level -----------------------------------------------------------------

TEST_F(FallTest, LevelPlayerGetsAFloorOneScreenBelowTheLowestTiles) {
  ASSERT_NE(loadLevel("pit.tmj"), nullptr);
  EXPECT_TRUE(p_->hasFallFloor);
  EXPECT_NEAR(p_->fallFloorY, kLowestTileY - player::kFallMargin, 1e-4);
}

TEST_F(FallTest, PlayerOutsideALevelHasNoFloorAndNeverDiesOfIt) {
  Physics2D::of(*engine_).setGravity({0, 0});
  GameObject* go = engine_->instantiate("player", {0, 0, 0}, identityRotation());
  ASSERT_NE(go, nullptr) << engine_->lastLoadError();
  p_ = go->getComponent<player>();
  engine_->step();
  gc_->countHeart = 3;
  EXPECT_FALSE(p_->hasFallFloor);
  go->setPosition({0, -1000, 0});
  run(3);
  EXPECT_FALSE(p_->canDie);
  EXPECT_EQ(gc_->countHeart, 3);
}

struct DepthCase {
  const char* name;
  float y;     // where the player is put
  bool dies;
};

void PrintTo(const DepthCase& k, std::ostream* os) { *os << k.name; }

class FallDepth : public FallTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(FallDepth, BelowTheFloorCostsOneHeartAndRespawnsAtTheCheckpoint) {
  const DepthCase& k = GetParam();
  Physics2D::of(*engine_).setGravity({0, 0});  // the player stays where it is put
  ASSERT_NE(loadLevel("pit.tmj"), nullptr);
  const Vec3 checkpoint{2.5f, kFloorTop + 0.3f, 0};
  p_->checkPoint = checkpoint;
  p_->gameObject()->setPosition({1, k.y, 0});
  engine_->step();
  EXPECT_EQ(p_->canDie, k.dies);
  run(4);  // death hop, heart, respawn and revival
  EXPECT_EQ(gc_->countHeart, k.dies ? 2 : 3);
  if (k.dies) {
    EXPECT_NEAR(pos().x, checkpoint.x, 1e-3);
    EXPECT_NEAR(pos().y, checkpoint.y, 1e-3);
    EXPECT_FALSE(p_->canDie);  // revived
  } else {
    EXPECT_NEAR(pos().y, k.y, 1e-3);
  }
  EXPECT_FALSE(cv_->panelLose->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Depths, FallDepth,
                         ::testing::Values(DepthCase{"FarBelowTheMap", -40.0f, true},
                                           DepthCase{"JustPastTheFloor", kLowestTileY - player::kFallMargin - 0.05f, true},
                                           DepthCase{"JustAboveTheFloor", kLowestTileY - player::kFallMargin + 0.5f, false},
                                           DepthCase{"InThePit", kFloorTop - 0.3f, false}),
                         [](const ::testing::TestParamInfo<DepthCase>& i) { return std::string(i.param.name); });

TEST_F(FallTest, FallingOutWithTheLastHeartOffersTheContinue) {
  Physics2D::of(*engine_).setGravity({0, 0});
  ASSERT_NE(loadLevel("pit.tmj"), nullptr);
  gc_->countHeart = 1;
  p_->gameObject()->setPosition({1, -40, 0});
  run(3);
  EXPECT_EQ(gc_->countHeart, 0);
  EXPECT_TRUE(cv_->panelLose->activeSelf());
}

TEST_F(FallTest, StayingBelowCostsOnlyOneHeart) {
  // Under normal gravity the dying player keeps falling; the respawn ends it with one heart lost.
  ASSERT_NE(loadLevel("pit.tmj"), nullptr);
  p_->gameObject()->setPosition({1, -40, 0});
  run(6);
  EXPECT_EQ(gc_->countHeart, 2);
  EXPECT_GT(pos().y, kFloorTop - 0.1f);
}

// ---- a grey ride against the sides of its pit ------------------------------------------------------

// ride.tmj: a pit (x 1.60 .. 2.56, bottom at y 0.32) crossed by a grey ride whose top is level with
// the right floor (top 0.96); the left side is a wall (tag "sol") up to y 1.92. The ride's path
// ends inside both sides, as the shipped rides do.
bool insideGround(const Vec3& p) {
  const float x = p.x, y = p.y;
  return y < 0.32f || (x < 1.60f && y < 1.92f) || (x > 2.56f && y < 0.96f);
}

struct RideCase {
  const char* name;
  int placeFrame;  // when the player is dropped onto the ride
  float dx;        // where on the ride, from its centre
  int runFrame;    // when the player starts running (-1: never)
  float runDir;    // -1 left, +1 right
};

void PrintTo(const RideCase& k, std::ostream* os) { *os << k.name; }

class GreyRide : public FallTest, public ::testing::WithParamInterface<RideCase> {};

TEST_P(GreyRide, CarriesTheRiderAgainstTheSideButNeverIntoIt) {
  const RideCase& k = GetParam();
  ASSERT_NE(loadLevel("ride.tmj"), nullptr);
  grey* g = engine_->findObjectOfType<grey>();
  ASSERT_NE(g, nullptr);
  bool rode = false;
  for (int i = 0; i < 360; ++i) {
    if (i == k.placeFrame) {
      const Vec3 at = g->gameObject()->position();
      p_->gameObject()->setPosition({at.x + k.dx, at.y + 0.4f, 0});
    }
    if (k.runFrame >= 0 && i == k.runFrame) {
      if (k.runDir < 0) p_->btRunLDown();
      else p_->btRunRDown();
    }
    if (k.runFrame >= 0 && i == k.runFrame + 12) p_->btRunUp();
    engine_->step();
    rode = rode || p_->gameObject()->parent() == g->gameObject();
    if (i > k.placeFrame) {
      ASSERT_FALSE(insideGround(pos() + Vec3{0, 0.02f, 0})) << "frame " << i << " x " << pos().x << " y " << pos().y;
    }
  }
  EXPECT_TRUE(rode);
  EXPECT_EQ(gc_->countHeart, 3);
}

INSTANTIATE_TEST_SUITE_P(
    PitSides, GreyRide,
    ::testing::Values(RideCase{"StandingTowardTheWall", 75, -0.25f, -1, 0},
                      RideCase{"StandingTowardTheFloor", 0, 0.25f, -1, 0},
                      RideCase{"RunningIntoTheWall", 75, -0.2f, 115, -1},
                      RideCase{"RunningIntoTheFloor", 0, 0.2f, 40, 1}),
    [](const ::testing::TestParamInfo<RideCase>& i) { return std::string(i.param.name); });

}  // namespace
