// The dragon over its shipped templates: the rolls where its detector differs from the boss's,
// hit points without the first-boss rule, the stomp while alive, the projectile choice, and the
// projectiles: aimed once at launch, deadly to the player, bursting or (a knife) sticking to the
// ground and riding a moving platform.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "bosses/Dragon.h"
#include "flow/countBot.h"
#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Tween.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"
#include "tests/PlacedKindTest.h"

using namespace pl;

namespace {

class DragonTest : public PlacedKindTest {
 protected:
  // The kill counter is created before any dragon, so a dragon that dies has one to report to.
  void SetUp() override {
    PlacedKindTest::SetUp();
    bot_ = engine_->createObject("enemies")->addComponent<countBot>();
  }

  // The hook runs after the template is instantiated but before the first step, so it can set
  // fields that the dragon reads when it starts. Without gravity the dragon stays at the height
  // the test gave it.
  Dragon* spawnDragon(Vec3 at = {0, 0, 0}, const std::function<void(Dragon*)>& before = {}) {
    GameObject* go = engine_->instantiate("Dragon", at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    if (!go) return nullptr;
    auto* d = go->getComponent<Dragon>();
    if (d->rb) d->rb->setGravityScale(0);
    if (before) before(d);
    engine_->step();
    return d;
  }
  // Runs no step, so a test can still arrange the scene before the player's first update.
  player* playerAt(Vec3 at) {
    GameObject* go = engine_->instantiate("player", at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    auto* p = go->getComponent<player>();
    if (p->rb) p->rb->setGravityScale(0);
    return p;
  }
  // Returns the projectile before its first step, which is when it launches. Fields such as speed
  // must be set before stepping. All the projectile templates share the fireDragon component.
  fireDragon* projectile(const std::string& name, Vec3 at) {
    GameObject* go = engine_->instantiate(name, at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    return go ? go->getComponent<fireDragon>() : nullptr;
  }
  size_t bursts() const { return engine_->findAllWithTag("dragonBurst").size(); }

  countBot* bot_ = nullptr;
};

// ---- the detector ---------------------------------------------------------------------------

struct RollCase {
  const char* name;
  int roll;
  // The dragon stands at x = 0, so this is also the signed distance to the player.
  float playerX;
  int state;  // what the dragon starts: 0 nothing, 1 run, 2 jump, 3 fire
};
// Makes the test framework print the case name on a failure instead of the raw bytes of the
// struct.
void PrintTo(const RollCase& c, std::ostream* os) { *os << c.name; }
class DragonRolls : public DragonTest, public ::testing::WithParamInterface<RollCase> {};

TEST_P(DragonRolls, EightFiresOnlyBeyondThreeAndAHalf) {
  const RollCase& c = GetParam();
  Dragon* d = spawnDragon();
  GameObject* go = engine_->instantiate("raycastDragon", {-9, 0.15f, 0}, identityRotation());
  ASSERT_NE(go, nullptr) << engine_->lastLoadError();
  auto* det = go->getComponent<raycastDragon>();
  det->dragon.reset(d);
  det->vtRight = 9;
  playerAt({c.playerX, 0.15f, 0});
  // Passes the roll in directly, so chance plays no part in the result.
  det->act(*d, c.roll, c.playerX, 0);
  // stopS turns true only when an action starts, so the state is compared only in those cases.
  EXPECT_EQ(d->stopS, c.state != 0);
  if (c.state != 0) {
    EXPECT_EQ(d->getState(), c.state);
  }
}
// For a roll of 8 the limit is exclusive: 3.5 does nothing and 4 fires. The case at -3 checks the
// same rule on the left, and a roll of 3 fires even at distance 1.
const RollCase kRolls[] = {
    {"eightAtThreeDoesNothing", 8, 3, 0},    {"eightAtThreeLeftDoesNothing", 8, -3, 0},
    {"eightAtThreeAndAHalfDoesNothing", 8, 3.5f, 0}, {"eightAtFourFires", 8, 4, 3},
    {"threeCloseFires", 3, 1, 3},            {"jumpInMidRange", 6, -4, 2},
    {"jumpTooFarDoesNothing", 1, 7.5f, 0},   {"runRoll", 4, 5, 1},
};
INSTANTIATE_TEST_SUITE_P(Rolls, DragonRolls, ::testing::ValuesIn(kRolls),
                         [](const ::testing::TestParamInfo<RollCase>& i) { return std::string(i.param.name); });

TEST_F(DragonTest, FirstDecisionInTheRayIsAFire) {
  Dragon* d = spawnDragon();
  GameObject* go = engine_->instantiate("raycastDragon", {-6, 0.15f, 0}, identityRotation());
  auto* det = go->getComponent<raycastDragon>();
  det->dragon.reset(d);
  det->vtRight = 6;
  playerAt({-4, 0.15f, 0});
  // Here the detector finds the player and decides by itself through normal steps, unlike the roll
  // cases above, which call act() directly.
  engine_->step();
  engine_->step();
  EXPECT_TRUE(det->t);
  // 3 is the roll that fires at close range, as in the "threeCloseFires" case.
  EXPECT_EQ(det->stateRandom, 3);
  EXPECT_EQ(d->getState(), bossFight::kFire);
  // The projectile appears some time after the fire state begins. This wait is long enough for one
  // shot and too short for a second.
  run(0.45);  // the shot
  EXPECT_EQ(engine_->findComponents("fireDragon", false).size(), 1u);
}

// ---- hit points, stomps, the projectile choice ----------------------------------------------

struct PointsCase {
  const char* name;
  int saved;  // < 0: never received
  float expected;
};
void PrintTo(const PointsCase& c, std::ostream* os) { *os << c.name; }
class DragonHitPoints : public DragonTest, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(DragonHitPoints, AlwaysTheSavedValue) {
  const PointsCase& c = GetParam();
  // A negative value leaves the key unwritten, so the dragon falls back to 1 hit point. The value
  // has to be saved before the spawn, because the dragon reads it when it starts.
  if (c.saved >= 0) Prefs::SetInt("max_hit_points_of_boss", c.saved);
  Dragon* d = spawnDragon();
  EXPECT_EQ(d->hitPoints, c.expected);
  EXPECT_FALSE(d->slider->gameObject()->activeSelf()) << "full health hides the bar";
}
const PointsCase kPoints[] = {{"noConfigurationOneHitPoint", -1, 1}, {"configuredFive", 5, 5}, {"configuredTwo", 2, 2}};
INSTANTIATE_TEST_SUITE_P(Config, DragonHitPoints, ::testing::ValuesIn(kPoints),
                         [](const ::testing::TestParamInfo<PointsCase>& i) { return std::string(i.param.name); });

struct StompCase {
  const char* name;
  // The dragon is at y = 0, so the player's y is the height difference the contact is judged by.
  float dy;
  bool dead;  // the dragon died before the contact
  bool stomp;
  bool playerDies;
};
void PrintTo(const StompCase& c, std::ostream* os) { *os << c.name; }
class DragonStomp : public DragonTest, public ::testing::WithParamInterface<StompCase> {};

TEST_P(DragonStomp, HeadAtOnePointThreeOneWhileAlive) {
  const StompCase& c = GetParam();
  Prefs::SetInt("max_hit_points_of_boss", 3);
  Dragon* d = spawnDragon();
  if (c.dead) d->die();
  player* p = playerAt({3, c.dy, 0});  // clear of the dragon: only this contact counts
  // Read after die(), so whatever death does to the hit points is not mistaken for a stomp.
  const float before = d->hitPoints;
  // Delivers the contact by hand, so its outcome depends on the two positions and not on the
  // physics step.
  d->onContactBegin(touching(p->gameObject()));
  EXPECT_EQ(d->hitPoints, c.stomp ? before - 1 : before);
  EXPECT_EQ(p->isDie, c.playerDies);
}
// The limit is inclusive: 1.31 is a stomp that costs one hit point, while 1.3 kills the player.
// Once the dragon is dead, neither height has an effect.
const StompCase kStomps[] = {
    {"atTheHead", 1.31f, false, true, false},
    {"justBelow", 1.3f, false, false, true},
    {"deadDragonIgnoresStomps", 1.5f, true, false, false},
    {"deadDragonHarmless", 0.2f, true, false, false},
};
INSTANTIATE_TEST_SUITE_P(Heights, DragonStomp, ::testing::ValuesIn(kStomps),
                         [](const ::testing::TestParamInfo<StompCase>& i) { return std::string(i.param.name); });

TEST_F(DragonTest, StartChoosesWaterOrFireAndTheShotCopiesIt) {
  Dragon* fireOne = spawnDragon({0, 0, 0});
  EXPECT_EQ(fireOne->fireBall.get(), fireOne->fires.get());
  // isStart has to be set in the hook because the first step picks the projectile; left false, it
  // picks fires, as for the first dragon.
  Dragon* waterOne = spawnDragon({10, 0, 0}, [](Dragon* d) { d->isStart = true; });
  EXPECT_EQ(waterOne->fireBall.get(), waterOne->water.get());
  playerAt({14, 0.2f, 0});
  waterOne->shot();
  auto shots = engine_->findComponents("fireDragon", false);
  ASSERT_EQ(shots.size(), 1u);
  const Vec3 at = shots[0]->gameObject()->position();
  EXPECT_NEAR(at.x, waterOne->firePosition().x, 1e-4);
  EXPECT_NEAR(at.y, waterOne->firePosition().y, 1e-4);
  // rfind with position 0 is a prefix test, so an instance name with something added after the
  // template name still matches.
  EXPECT_EQ(shots[0]->gameObject()->name().rfind("fireDragonWater", 0), 0u) << shots[0]->gameObject()->name();
}

TEST_F(DragonTest, DeathOpensTheDoorAndCountsAKill) {
  Dragon* d = spawnDragon();
  GameObject* door = tagged("door", {6, 0, 0});
  // The door starts inactive, so finding it active afterwards is the dragon's doing.
  door->setActive(false);
  d->dorr.reset(door);
  // An object tagged "die" on layer 14 kills the dragon at once, whatever hit points it has.
  d->onTriggerBegin(touching(tagged("die", {0.4f, 0.5f, 0}, 14)));
  EXPECT_TRUE(door->activeSelf());
  EXPECT_TRUE(d->isdie);
  EXPECT_EQ(d->getState(), bossFight::kDie);
  EXPECT_EQ(bot_->countKill, 1);
  // The whole score equals the boss award, so the kill is paid exactly once.
  EXPECT_EQ(gc_->point, gc_->point_boss);
}

// ---- projectiles ----------------------------------------------------------------------------

TEST_F(DragonTest, LaunchAimsAtThePlayerOnceAndNeverHomes) {
  player* p = playerAt({3, 1, 0});
  fireDragon* f = projectile("fireDragon", {0, 0, 0});
  ASSERT_NE(f, nullptr);
  // The launch happens in the next step, so the speed must be set now. The offset (3, 1) times 1.5
  // gives a velocity of (4.5, 1.5).
  f->speed = 1.5f;
  engine_->step();
  EXPECT_TRUE(f->t);
  const Vec2 v = f->rb->velocity();
  EXPECT_NEAR(v.x, 3 * 1.5f, 1e-3) << "impulse (player - projectile) x speed on a body of mass 1";
  EXPECT_NEAR(v.y, 1 * 1.5f, 1e-3);
  // Moves the player to the other side, so any homing would pull the x velocity down from 4.5.
  p->gameObject()->setPosition({-4, 6, 0});
  engine_->runFrames(5);
  EXPECT_NEAR(f->rb->velocity().x, v.x, 1e-3) << "no steering after the launch";
  EXPECT_NEAR(f->rb->velocity().y, v.y, 1e-3);
}

struct HitCase {
  const char* name;
  const char* templateName;
  // Whether an object tagged "dragonBurst" is left behind; the knife leaves none.
  bool burst;
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
class ProjectileHitsPlayer : public DragonTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(ProjectileHitsPlayer, KillsThePlayerOnlyANonKnifeBursts) {
  const HitCase& c = GetParam();
  player* p = playerAt({5, 0, 0});
  fireDragon* f = projectile(c.templateName, {4.8f, 0, 0});
  ASSERT_NE(f, nullptr);
  // The Ref turns false when the object is destroyed, while the raw pointer f would dangle, so
  // removal is checked through the Ref.
  Ref<GameObject> self(f->gameObject());
  f->onTriggerBegin(touching(p->gameObject()));
  // Lets the removal take effect before the Ref is checked.
  engine_->step();
  EXPECT_TRUE(p->isDie);
  EXPECT_FALSE(self) << "the projectile is removed";
  EXPECT_EQ(bursts(), c.burst ? 1u : 0u);
}
const HitCase kHits[] = {
    {"fireBall", "fireDragon", true},
    {"waterBall", "fireDragonWater", true},
    {"knife", "fireDragonKnife", false},
    {"scorpionSting", "bossSting", true},
};
INSTANTIATE_TEST_SUITE_P(Kinds, ProjectileHitsPlayer, ::testing::ValuesIn(kHits),
                         [](const ::testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

TEST_F(DragonTest, FireBallBurstsOnGroundAndIgnoresOtherLayers) {
  fireDragon* f = projectile("fireDragon", {0, 0, 0});
  Ref<GameObject> self(f->gameObject());
  // The same handler is called for both contacts and the layer differs, 0 here and 16 below, so
  // this one must leave the projectile alive for the next.
  f->onTriggerBegin(touching(tagged("deco", {0, 0, 0}, 0)));
  engine_->step();
  EXPECT_TRUE(self) << "nothing happens off layer 16";
  f->onTriggerBegin(touching(tagged("boderDown", {0, -0.2f, 0}, 16)));
  engine_->step();
  EXPECT_FALSE(self);
  EXPECT_EQ(bursts(), 1u);
}

TEST_F(DragonTest, KnifeSticksInAMovingPlatformAndTravelsWithItUntilRemoved) {
  GameObject* platform = tagged("platform", {2, 0, 0}, 16);
  auto* body = platform->addComponent<RigidBody2D>();
  // A kinematic body is not moved by gravity or by the knife's hit, so the tween alone decides
  // where the platform goes.
  body->setBodyType(BodyType::Kinematic);
  platform->addComponent<BoxCollider2D>()->size = {1, 0.2f};
  fireDragon* f = projectile("fireDragonKnife", {1.6f, 0.1f, 0});
  Ref<GameObject> self(f->gameObject());
  engine_->step();  // launched (no player: no impulse)
  f->onContactBegin(touching(platform));
  EXPECT_EQ(f->gameObject()->parent(), platform);
  // The stuck knife turns kinematic with no velocity, because a dynamic body would keep moving on
  // its own and drift from its parent.
  EXPECT_EQ(f->rb->bodyType, BodyType::Kinematic);
  EXPECT_FLOAT_EQ(f->rb->velocity().x, 0);
  // Taken after the knife has stuck, so it is the distance that must hold during the ride.
  const Vec3 offset = f->gameObject()->position() - platform->position();
  tween::moveX(platform, 4, 1.0f).ease(Ease::Linear);
  // Longer than the 1 s tween, so the platform has arrived at 4, but shorter than the 1.5 s after
  // which the knife is removed.
  run(1.2);
  EXPECT_NEAR(platform->position().x, 4, 1e-4);
  ASSERT_TRUE(self);
  EXPECT_NEAR(f->gameObject()->position().x - platform->position().x, offset.x, 1e-3) << "rides along";
  EXPECT_NEAR(f->gameObject()->position().y - platform->position().y, offset.y, 1e-3);
  EXPECT_EQ(bursts(), 0u);
  // Brings the time since sticking to 1.6 s, just past the removal.
  run(0.4);
  EXPECT_FALSE(self) << "removed 1.5 s after sticking";
}

}  // namespace
