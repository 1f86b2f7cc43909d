// Landing gives both jumps back, however the jump before it ended: a head bump under a low ledge
// or a crate (the feet never leave the floor), a wall, the edge of a step, a drop off a step and
// a moving platform. After each landing the next press of jump must lift the player again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "enemies/grey.h"
#include "objects/box1.h"
#include "platform/physics/Physics2D.h"
#include "player/childOfPlayer.h"
#include "tests/TileLevelTest.h"

using namespace pl;
using tilegrid::kTile;

namespace {

class LandingJumps;

struct LandingCase {
  const char* name;
  std::vector<std::string> rows;  // ground, the top of the second row from the bottom at y = 0
  float x, y;                     // where the player is placed
  // Builds what the case needs besides the ground (before the player is placed).
  std::function<void(LandingJumps&)> place;
  // Plays the case's jumps; every landing is checked in it.
  std::function<void(LandingJumps&, player&)> play;
};

void PrintTo(const LandingCase& c, std::ostream* os) { *os << c.name; }

class LandingJumps : public TileLevelTest, public ::testing::WithParamInterface<LandingCase> {
 public:
  Engine& engine() { return *engine_; }
  // Runs until the player has stood still for five frames (at most four seconds).
  void settle(player& p) {
    int still = 0;
    for (int i = 0; i < 240 && still < 5; ++i) {
      engine_->step();
      still = std::fabs(p.rb->velocity().y) < 0.01f ? still + 1 : 0;
    }
    ASSERT_EQ(still, 5) << "the player never came to rest";
  }
  // Presses jump and expects it to be taken: the count goes up by one and the body lifts.
  void expectJumpTaken(player& p) {
    const int before = p.countJump;
    p.btJumpDown();
    EXPECT_EQ(p.countJump, before + 1) << "the jump press was ignored";
    EXPECT_FLOAT_EQ(p.rb->velocity().y, p.jumpForce);
  }
  // One ground jump, then the landing: both jumps are back.
  void jumpAndLand(player& p) {
    expectJumpTaken(p);
    settle(p);
    EXPECT_EQ(p.countJump, 0) << "landed with the jumps of the previous jump";
  }
  // A ground jump and a double jump at its top, then the landing.
  void doubleJumpAndLand(player& p) {
    expectJumpTaken(p);
    engine_->runFrames(12);
    expectJumpTaken(p);
    settle(p);
    EXPECT_EQ(p.countJump, 0) << "landed with the jumps of the previous jumps";
  }
  GameObject* spawnAt(const std::string& templ, float x, float y) {
    GameObject* go = engine_->instantiate(templ, Vec3(x, y, 0), identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    return go;
  }
};

TEST_P(LandingJumps, EveryLandingGivesBothJumpsBack) {
  const LandingCase& c = GetParam();
  buildRows(c.rows);
  if (c.place) c.place(*this);
  player* p = spawn(c.x, c.y);
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(p->isDie);
  ASSERT_EQ(p->countJump, 0);
  c.play(*this, *p);
  EXPECT_FALSE(p->isDie);
  EXPECT_EQ(p->countJump, 0);
  // However the last jump ended, the next one is taken, and the double jump after it.
  expectJumpTaken(*p);
  engine_->runFrames(12);
  expectJumpTaken(*p);
}

const std::vector<std::string> kLowLedge{"....######....", "..............", "##############",
                                         "##############"};
const std::vector<std::string> kFlat{"..............", "..............", "##############", "##############"};

INSTANTIATE_TEST_SUITE_P(
    Ground, LandingJumps,
    ::testing::Values(
        // The ledge's underside is one tile above the floor: the player (0.3 tall) fits under it,
        // and a jump bumps its head before the feet leave the floor.
        LandingCase{"HeadBumpUnderALowLedge", kLowLedge, 7 * kTile, 0.13f, nullptr,
                    [](LandingJumps& t, player& p) {
                      for (int bump = 0; bump < 3; ++bump) {
                        SCOPED_TRACE("bump " + std::to_string(bump));
                        t.jumpAndLand(p);
                      }
                    }},
        // Running into a wall six tiles high, jumping and double jumping against its face.
        LandingCase{"AgainstAWall",
                    {"..........####", "..........####", "..........####", "..........####", "..........####",
                     "..........####", "##############", "##############"},
                    2.6f, 0.2f, nullptr,
                    [](LandingJumps& t, player& p) {
                      p.btRunRDown();
                      t.engine().runFrames(40);
                      const float standY = p.gameObject()->position().y;
                      for (int jump = 0; jump < 2; ++jump) {
                        SCOPED_TRACE("jump " + std::to_string(jump));
                        t.expectJumpTaken(p);
                        t.engine().runFrames(12);
                        t.expectJumpTaken(p);
                        // Sliding down the face is not standing on it: no jump comes back in the air.
                        for (int i = 0; i < 240 && p.gameObject()->position().y > standY + 0.05f; ++i) {
                          t.engine().step();
                          if (p.gameObject()->position().y > standY + 0.05f) {
                            ASSERT_EQ(p.countJump, 2) << "frame " << i;
                          }
                        }
                        t.settle(p);
                        EXPECT_EQ(p.countJump, 0);
                      }
                      p.btRunUp();
                    }},
        // Standing on the very edge of a step (the body's middle past its corner), straight up and
        // back onto the corner.
        LandingCase{"OnTheEdgeOfAStep",
                    {"..............", "#######.......", "##############", "##############"},
                    7 * kTile + 0.04f, 0.5f, nullptr,
                    [](LandingJumps& t, player& p) {
                      t.jumpAndLand(p);
                      t.doubleJumpAndLand(p);
                    }},
        // Double jumping off a step and landing on the floor below it.
        LandingCase{"OffAStepOntoTheFloor",
                    {"..............", "#####.........", "##############", "##############"},
                    3 * kTile, 0.5f, nullptr,
                    [](LandingJumps& t, player& p) {
                      p.btRunRDown();
                      t.engine().runFrames(10);
                      t.doubleJumpAndLand(p);
                      p.btRunUp();
                      t.settle(p);
                      EXPECT_LT(p.gameObject()->position().y, 0.2f) << "still on the step";
                    }},
        // A platform rising and sinking between two heights: the player lands on it again after
        // a double jump, whichever way it moves.
        LandingCase{"OnAMovingPlatform", kFlat, 7 * kTile, 1.0f,
                    [](LandingJumps& t) {
                      GameObject* g = t.spawnAt("grey", 7 * kTile, 0.7f);
                      ASSERT_NE(g, nullptr);
                      grey* platform = g->getComponent<grey>();
                      ASSERT_NE(platform, nullptr);
                      platform->position = {Vec3(7 * kTile, 0.7f, 0), Vec3(7 * kTile, 1.3f, 0)};
                      platform->time = 0;
                      platform->speed = 0.6f;
                    },
                    [](LandingJumps& t, player& p) {
                      for (int jump = 0; jump < 3; ++jump) {
                        SCOPED_TRACE("jump " + std::to_string(jump));
                        t.expectJumpTaken(p);
                        t.engine().runFrames(12);
                        t.expectJumpTaken(p);
                        t.engine().runFrames(70);
                        EXPECT_GT(p.gameObject()->position().y, 0.7f) << "fell off the platform";
                        EXPECT_EQ(p.countJump, 0) << "landed on the platform with the jumps spent";
                      }
                    }},
        // A crate hanging one tile above the floor: each jump bumps it (it breaks on the third
        // hit), and the crate's bump leaves one more jump, yet the player is back on the floor.
        LandingCase{"HeadBumpUnderACrate", kFlat, 7 * kTile, 0.13f,
                    [](LandingJumps& t) {
                      GameObject* b = t.spawnAt("box1", 7 * kTile, 2 * kTile + 0.04f);
                      ASSERT_NE(b, nullptr);
                      b->getComponent<box1>()->n = 3;
                    },
                    [](LandingJumps& t, player& p) {
                      for (int bump = 0; bump < 2; ++bump) {
                        SCOPED_TRACE("bump " + std::to_string(bump));
                        t.jumpAndLand(p);
                      }
                    }}),
    [](const ::testing::TestParamInfo<LandingCase>& info) { return std::string(info.param.name); });

// The feet sensor says whether it stands on ground: on the floor yes, at the top of a jump no.
TEST_F(TileLevelTest, FeetSensorKnowsWhenItIsOnTheGround) {
  buildRows(kFlat);
  player* p = spawn(7 * kTile);
  ASSERT_NE(p, nullptr);
  GameObject* feet = p->gameObject()->child("feet");
  ASSERT_NE(feet, nullptr);
  const childOfPlayer* sensor = feet->getComponent<childOfPlayer>();
  ASSERT_NE(sensor, nullptr);
  EXPECT_TRUE(sensor->onGround());
  p->btJumpDown();
  engine_->runFrames(10);
  EXPECT_FALSE(sensor->onGround());
  EXPECT_EQ(p->countJump, 1) << "rising is not landing";
  engine_->runFrames(60);
  EXPECT_TRUE(sensor->onGround());
  EXPECT_EQ(p->countJump, 0);
}

}  // namespace
