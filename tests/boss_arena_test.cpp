// The boss fight as a player meets it, for every boss kind from its shipped template: a player
// coming down onto the boss's head from a ledge stomps it (whatever the height of the fall), a
// player meeting it from the side dies, and the health bar stays hidden until the first hit and
// shows from then on.
#include <gtest/gtest.h>

#include <string>

#include "bosses/Dragon.h"
#include "bosses/boss.h"
#include "flow/countBot.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/PrefsStore.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"
#include "tests/PlacedKindTest.h"

using namespace pl;

namespace {

class BossArenaTest : public PlacedKindTest {
 protected:
  void SetUp() override {
    PlacedKindTest::SetUp();
    engine_->createObject("enemies")->addComponent<countBot>();
    // The arena floor: ground (tag "boderDown", layer 16), its top at y = 0.
    GameObject* floor = tagged("boderDown", {0, -0.5f, 0}, 16);
    floor->addComponent<RigidBody2D>()->setBodyType(BodyType::Static);
    floor->addComponent<BoxCollider2D>()->size = {40, 1};
  }
  // The shipped template `name` standing on the floor at x = 0, started.
  bossFight* spawnBoss(const std::string& name) {
    GameObject* go = engine_->instantiate(name, {0, 0, 0}, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    if (!go) return nullptr;
    engine_->step();
    return go->getComponent<bossFight>();
  }
  player* playerAt(Vec3 at) {
    GameObject* go = engine_->instantiate("player", at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    return go ? go->getComponent<player>() : nullptr;
  }
};

struct Kind {
  const char* name;
  const char* templ;
  float head;  // the top of its collider over its feet
};
const Kind kKinds[] = {
    {"thrower", "boss", 1.23f},
    {"kingKong", "bossKingKong", 1.54f},
    {"scorpion", "bossScorpion", 0.95f},
    {"dragon", "Dragon", 1.23f},
};

// ---- stomps from a ledge --------------------------------------------------------------------

struct Drop {
  Kind kind;
  float fall;  // from the player's feet to the boss's head
  float dx;    // the player's offset from the boss's middle
};
void PrintTo(const Drop& d, std::ostream* os) { *os << d.kind.name << " fall " << d.fall << " dx " << d.dx; }
class StompFromALedge : public BossArenaTest, public ::testing::WithParamInterface<Drop> {};

TEST_P(StompFromALedge, LandingOnTheHeadIsAStomp) {
  const Drop& d = GetParam();
  Prefs::SetInt("max_hit_points_of_boss", 2);
  bossFight* b = spawnBoss(d.kind.templ);
  ASSERT_NE(b, nullptr);
  // The player's feet are 0.125 under its origin.
  player* p = playerAt({d.dx, d.kind.head + d.fall + 0.13f, 0});
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 90 && b->hitPoints == 2 && !p->isDie; ++i) engine_->step();
  EXPECT_FALSE(p->isDie) << "the player died landing on its head";
  EXPECT_EQ(b->hitPoints, 1) << "no stomp";
}
std::vector<Drop> drops() {
  std::vector<Drop> out;
  for (const Kind& k : kKinds)
    for (float fall : {0.05f, 0.37f, 0.69f, 1.0f, 2.0f})
      for (float dx : {0.0f, 0.15f}) out.push_back({k, fall, dx});
  return out;
}
INSTANTIATE_TEST_SUITE_P(KindsAndFalls, StompFromALedge, ::testing::ValuesIn(drops()),
                         [](const ::testing::TestParamInfo<Drop>& i) {
                           return std::string(i.param.kind.name) + "_fall" +
                                  std::to_string(static_cast<int>(i.param.fall * 100)) + "_dx" +
                                  std::to_string(static_cast<int>(i.param.dx * 100));
                         });

// ---- a touch from the side -------------------------------------------------------------------

class SideTouch : public BossArenaTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(SideTouch, RunningIntoTheBossKillsThePlayer) {
  Prefs::SetInt("max_hit_points_of_boss", 2);
  bossFight* b = spawnBoss(GetParam().templ);
  ASSERT_NE(b, nullptr);
  player* p = playerAt({-1.2f, 0.13f, 0});
  ASSERT_NE(p, nullptr);
  p->btRunRDown();
  for (int i = 0; i < 120 && !p->isDie; ++i) engine_->step();
  EXPECT_TRUE(p->isDie) << "ran into its side unharmed";
  EXPECT_EQ(b->hitPoints, 2) << "a touch at the side is no stomp";
}

// A double jump from the floor, at any distance, meets the thrower, the king kong and the dragon
// below the head (its top is about 1.2 units up, their heads 1.23 and 1.54): why their arenas are
// fought from above.
struct FloorJump {
  Kind kind;
  float from;  // the player's start left of the boss
};
void PrintTo(const FloorJump& j, std::ostream* os) { *os << j.kind.name << " from " << j.from; }
class FloorJumpAtATallBoss : public BossArenaTest, public ::testing::WithParamInterface<FloorJump> {};

TEST_P(FloorJumpAtATallBoss, NeverStomps) {
  Prefs::SetInt("max_hit_points_of_boss", 2);
  bossFight* b = spawnBoss(GetParam().kind.templ);
  ASSERT_NE(b, nullptr);
  player* p = playerAt({-GetParam().from, 0.13f, 0});
  ASSERT_NE(p, nullptr);
  run(0.2);
  p->btRunRDown();
  p->btJumpDown();
  bool second = false;
  for (int i = 0; i < 120 && !p->isDie && b->hitPoints == 2; ++i) {
    engine_->step();
    if (!second && p->rb->velocity().y < 0.3f) {  // the second press at the top of the first
      p->btJumpDown();
      second = true;
    }
  }
  EXPECT_EQ(b->hitPoints, 2) << "stomped from the floor";
  EXPECT_TRUE(p->isDie);
}
std::vector<FloorJump> floorJumps() {
  std::vector<FloorJump> out;
  for (const Kind& k : kKinds)
    if (k.head > 1.2f)
      for (float from : {0.9f, 1.3f, 1.7f, 2.1f}) out.push_back({k, from});
  return out;
}
INSTANTIATE_TEST_SUITE_P(Kinds, FloorJumpAtATallBoss, ::testing::ValuesIn(floorJumps()),
                         [](const ::testing::TestParamInfo<FloorJump>& i) {
                           return std::string(i.param.kind.name) + "_from" + std::to_string(int(i.param.from * 10));
                         });
INSTANTIATE_TEST_SUITE_P(Kinds, SideTouch, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.name); });

// ---- the health bar through a fight -----------------------------------------------------------

class HealthBar : public BossArenaTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(HealthBar, HiddenUntilTheFirstHitThenShownUntilDeath) {
  Prefs::SetInt("max_hit_points_of_boss", 3);
  bossFight* b = spawnBoss(GetParam().templ);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->slider);
  GameObject* bar = b->slider->gameObject();
  EXPECT_FALSE(bar->activeSelf()) << "shown before any hit";
  run(1.0);
  EXPECT_FALSE(bar->activeSelf()) << "shown before any hit";
  // A stomp from a ledge over its head.
  player* p = playerAt({0, GetParam().head + 0.5f, 0});
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 90 && b->hitPoints == 3; ++i) engine_->step();
  ASSERT_EQ(b->hitPoints, 2);
  EXPECT_TRUE(bar->activeSelf()) << "hidden after the first hit";
  EXPECT_FLOAT_EQ(b->slider->value, 2);
  EXPECT_FLOAT_EQ(b->slider->maxValue, 3);
  // A bullet: still shown, one less.
  b->onTriggerBegin(touching(tagged("die", b->gameObject()->position(), 14)));
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_FLOAT_EQ(b->slider->value, 1);
  // The last hit: dead, the bar goes.
  b->onTriggerBegin(touching(tagged("die", b->gameObject()->position(), 14)));
  EXPECT_TRUE(b->isdie);
  EXPECT_FALSE(bar->activeSelf()) << "shown after death";
}
INSTANTIATE_TEST_SUITE_P(Kinds, HealthBar, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.name); });

}  // namespace
