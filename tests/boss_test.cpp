// The boss over its shipped templates: the detector's first decision and its rolls by distance,
// the king kong's ground rule and thorn row, runs and the end-of-run routine, hit points, stomps
// by kind, the health bar, bullets and ice bullets, and the death that opens the door; and one
// console run through a small arena level where the player drops onto the boss's head.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bosses/boss.h"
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

// Adds to the base fixture a kill counter and helpers that place a boss, a player and a detector.
// Tests mostly call the boss's methods and contact callbacks directly, then advance time with
// run() or step() and read its public fields.
class BossTest : public PlacedKindTest {
 protected:
  void SetUp() override {
    // The base goes first because the next line already needs engine_.
    PlacedKindTest::SetUp();
    bot_ = engine_->createObject("enemies")->addComponent<countBot>();
  }

  // The shipped template `name` at `at`, held in the air (no gravity); `before` runs before start().
  boss* spawnBoss(const std::string& name = "boss", Vec3 at = {0, 0, 0}, const std::function<void(boss*)>& before = {}) {
    GameObject* go = engine_->instantiate(name, at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    if (!go) return nullptr;
    auto* b = go->getComponent<boss>();
    EXPECT_NE(b, nullptr);
    // Without gravity the boss keeps the height it was given, so landings and ground contacts
    // happen just when a test reports them.
    if (b->rb) b->rb->setGravityScale(0);
    if (before) before(b);
    // start() runs in this step, so saved values it depends on, such as max_hit_points_of_boss,
    // must be set before spawnBoss is called.
    engine_->step();
    return b;
  }
  // No step is taken here. A test that needs the detector's ray to meet the player must step the
  // engine itself, so that the collider enters the world.
  player* playerAt(Vec3 at) {
    GameObject* go = engine_->instantiate("player", at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    auto* p = go->getComponent<player>();
    if (p->rb) p->rb->setGravityScale(0);
    return p;
  }
  // vtRight is the x at which the ray ends, not its length. From -6 with vtRight 6 the ray reaches
  // a player at 4, while with vtRight 3 that player is out of reach.
  raycastBoss* detector(boss* b, Vec3 at, float vtRight) {
    GameObject* go = engine_->instantiate("raycastBoss", at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    auto* d = go->getComponent<raycastBoss>();
    d->vtRight = vtRight;
    d->Boss.reset(b);
    return d;
  }

  countBot* bot_ = nullptr;
};

// What the boss is doing, read from its state parameter and busy flag.
enum class Action { None, Fire, Run, Jump };
const char* name(Action a) {
  switch (a) {
    case Action::Fire: return "fire";
    case Action::Run: return "run";
    case Action::Jump: return "jump";
    default: return "none";
  }
}
// The busy flag is checked first because the state parameter alone is not enough: a bullet can
// leave the boss in kHit while it is already free to act. States other than fire, run and jump
// count as no action.
Action actionOf(const bossFight& f) {
  if (!f.stopS) return Action::None;
  switch (f.getState()) {
    case bossFight::kFire: return Action::Fire;
    case bossFight::kRun: return Action::Run;
    case bossFight::kJump: return Action::Jump;
    default: return Action::None;
  }
}

// ---- the detector ---------------------------------------------------------------------------

struct FirstCase {
  const char* name;
  const char* kind;
  float playerX;
};
// googletest finds this overload by argument type and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const FirstCase& c, std::ostream* os) { *os << c.name; }
// The parameter interface is mixed in separately because BossTest already brings the
// ::testing::Test base, and inheriting TestWithParam too would add a second one.
class FirstDecision : public BossTest, public ::testing::WithParamInterface<FirstCase> {};

TEST_P(FirstDecision, IsAFireTowardThePlayer) {
  const FirstCase& c = GetParam();
  // The king kong refuses to fire while off the ground, so the flag is set for each kind before
  // the detector can decide.
  boss* b = spawnBoss(c.kind, {0, 0, 0}, [](boss* k) { k->isGround = true; });
  // The detector and the player share the height 0.15, so the horizontal ray passes through the
  // player.
  raycastBoss* d = detector(b, {-6, 0.15f, 0}, 6);
  playerAt({c.playerX, 0.15f, 0});
  engine_->step();  // the colliders enter the world
  engine_->step();
  EXPECT_TRUE(d->t) << "the player stands in the ray";
  EXPECT_TRUE(d->first);
  EXPECT_EQ(d->stateRandom, 3);
  EXPECT_EQ(actionOf(*b), Action::Fire);
  // The turn is not checked in the same step as the decision. This short wait lets it take effect
  // and gives the detector time in which it could wrongly roll again.
  run(0.1);
  EXPECT_EQ(b->facingLeft(), c.playerX < 0) << "turned toward the player";
  EXPECT_EQ(d->stateRandom, 3) << "a busy boss makes the detector roll nothing";
}
const FirstCase kFirstCases[] = {
    {"throwerPlayerRight", "boss", 4},
    {"throwerPlayerLeft", "boss", -4},
    {"kingKongPlayerLeft", "bossKingKong", -3},
    {"scorpionPlayerRight", "bossScorpion", 2.5f},
};
// The case name becomes part of the test name, so names in the table must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, FirstDecision, ::testing::ValuesIn(kFirstCases),
                         [](const ::testing::TestParamInfo<FirstCase>& i) { return std::string(i.param.name); });

TEST_F(BossTest, NoDecisionWithoutThePlayerInTheRay) {
  boss* b = spawnBoss();
  raycastBoss* d = detector(b, {-6, 0.15f, 0}, 3);
  playerAt({4, 0.15f, 0});  // beyond the end of the ray
  engine_->step();
  engine_->step();
  EXPECT_FALSE(d->t);
  EXPECT_FALSE(d->first);
  EXPECT_EQ(actionOf(*b), Action::None);
}

struct RollCase {
  const char* name;
  int roll;
  float playerX;  // the boss stands at 0
  Action action;
};
void PrintTo(const RollCase& c, std::ostream* os) { *os << c.name; }
class BossRolls : public BossTest, public ::testing::WithParamInterface<RollCase> {};

// act() is given the roll directly, which keeps chance out of the test. No step is needed before
// it, since the player's position is passed in rather than found by the ray.
TEST_P(BossRolls, EachRollActsByDistanceAndSide) {
  const RollCase& c = GetParam();
  boss* b = spawnBoss();
  raycastBoss* d = detector(b, {-9, 0.15f, 0}, 9);
  playerAt({c.playerX, 0.15f, 0});
  d->act(*b, c.roll, c.playerX, 0);
  EXPECT_EQ(actionOf(*b), c.action) << "expected " << name(c.action) << ", got " << name(actionOf(*b));
  // An idle result must also leave the busy flag clear, or the detector would stop rolling and the
  // boss would stand still.
  if (c.action == Action::None) {
    EXPECT_FALSE(b->stopS) << "nothing done: the next frame rolls again";
  }
  if (c.action != Action::None) {
    run(0.05);
    EXPECT_EQ(b->facingLeft(), c.playerX < 0);
  }
  // Rolls 2 and 4 both start a run, but just roll 2 marks it as the long one through move2, which
  // later decides how long the end-of-run routine takes.
  EXPECT_EQ(b->move2, c.roll == 2 && c.action == Action::Run);
}
// The distance is the absolute playerX, and its sign gives the side. Rolls 1 and 5 jump at 4 but
// not at 2 or 7, and roll 6 jumps at 6.5 but not at 1. Roll 8 fires at 2.5 but not at exactly 2,
// so its limit is exclusive. Rolls 3 and 7 fire both near and far in these cases.
const RollCase kBossRolls[] = {
    {"jumpRollAtFourRight", 1, 4, Action::Jump},
    {"jumpRollAtFourLeft", 5, -4, Action::Jump},
    {"jumpRollSixAtSixRight", 6, 6.5f, Action::Jump},
    {"jumpRollAtTwoDoesNothing", 1, 2, Action::None},
    {"jumpRollAtSevenDoesNothing", 5, -7, Action::None},
    {"jumpRollCloseDoesNothing", 6, 1, Action::None},
    {"fireRollThreeClose", 3, 0.5f, Action::Fire},
    {"fireRollSevenLeft", 7, -5, Action::Fire},
    {"eightBeyondTwoFires", 8, 2.5f, Action::Fire},
    {"eightAtThreeFires", 8, -3, Action::Fire},
    {"eightAtTwoDoesNothing", 8, 2, Action::None},
    {"runRollRight", 4, 3, Action::Run},
    {"runRollLeft", 4, -3, Action::Run},
    {"longRunRight", 2, 8, Action::Run},
    {"longRunLeft", 2, -1, Action::Run},
};
INSTANTIATE_TEST_SUITE_P(Rolls, BossRolls, ::testing::ValuesIn(kBossRolls),
                         [](const ::testing::TestParamInfo<RollCase>& i) { return std::string(i.param.name); });

TEST_F(BossTest, RollsAreUniformOneToEight) {
  boss* b = spawnBoss();
  raycastBoss* d = detector(b, {-6, 0.15f, 0}, 6);
  // Nine slots let a roll from 1 to 8 serve as the index; slot 0 stays unused.
  std::vector<int> seen(9, 0);
  for (int i = 0; i < 800; ++i) {
    d->randomState();
    ASSERT_GE(d->stateRandom, 1);
    ASSERT_LE(d->stateRandom, 8);
    seen[d->stateRandom] += 1;
  }
  // 800 rolls give about 100 for each value with a standard deviation near 9.4, so a fair
  // generator falls to 50 or below far too rarely to make the test unstable.
  for (int r = 1; r <= 8; ++r) EXPECT_GT(seen[r], 50) << "roll " << r;
}

// ---- the king kong --------------------------------------------------------------------------

TEST_F(BossTest, KingKongInTheAirIgnoresFireAndStaysReady) {
  boss* b = spawnBoss("bossKingKong");
  b->isGround = false;
  b->firedan1();
  EXPECT_EQ(actionOf(*b), Action::None);
  // A refused attack must not set the busy flag, so the detector can choose again on the next
  // frame.
  EXPECT_FALSE(b->stopS);
  b->isGround = true;
  b->firedan1();
  EXPECT_EQ(actionOf(*b), Action::Fire);
}

TEST_F(BossTest, KingKongGroundSensorFollowsTheFloor) {
  boss* b = spawnBoss("bossKingKong");
  auto* sensor = b->gameObject()->child("groundSensor")->getComponent<childOfKong>();
  ASSERT_NE(sensor, nullptr);
  GameObject* floor = tagged("boderDown", {0, 0, 0}, 16);
  GameObject* wall = tagged("sol");
  // The sensor looks for the floor's tag, so touching an object tagged otherwise leaves the boss
  // counted as airborne.
  sensor->onTriggerBegin(touching(wall));
  EXPECT_FALSE(b->isGround);
  sensor->onTriggerBegin(touching(floor));
  EXPECT_TRUE(b->isGround);
  sensor->onTriggerEnd(touching(floor));
  EXPECT_FALSE(b->isGround);
}

struct RowCase {
  const char* name;
  float playerX;
  float step;  // x from one thorn to the next after the first two
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }
class ThornRow : public BossTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ThornRow, SevenThornsTheFirstTwoAtTheFirePointThenStepping) {
  const RowCase& c = GetParam();
  // The two models are parked far away under tags of their own. The copies are then found by tag,
  // and the models themselves are left out of the count by pointer.
  GameObject* a = tagged("thornA", {100, 100, 0});
  GameObject* bb = tagged("thornB", {100, 100, 0});
  boss* b = spawnBoss("bossKingKong", {0, 0, 0}, [&](boss* k) {
    k->thorn1.reset(a);
    k->thorb2.reset(bb);
  });
  b->isGround = true;
  playerAt({c.playerX, 0.15f, 0});
  const Vec3 fp = b->firePosition();
  b->shot();
  // At most 7 x 0.3 = 2.1 s of waiting, so 2.5 s is enough for the whole row.
  run(2.5);  // seven waits of 0.2 to 0.3 s
  std::vector<float> xs;
  for (const char* tag : {"thornA", "thornB"})
    for (GameObject* t : engine_->findAllWithTag(tag))
      if (t != a && t != bb) {
        EXPECT_FLOAT_EQ(t->position().y, fp.y);
        xs.push_back(t->position().x);
      }
  ASSERT_EQ(xs.size(), 7u);
  // Thorns come back from the search in no promised order. Sorting by x, and reversing for a row
  // that goes left, puts them in order outward from the fire point.
  std::sort(xs.begin(), xs.end());
  if (c.step < 0) std::reverse(xs.begin(), xs.end());
  EXPECT_NEAR(xs[0], fp.x, 1e-4);
  EXPECT_NEAR(xs[1], fp.x, 1e-4);
  // With a step of 0.6 the third thorn (i = 2) stands 0.6 from the fire point and the seventh (i =
  // 6) stands 3.0 away.
  for (int i = 2; i < 7; ++i) EXPECT_NEAR(xs[i], fp.x + c.step * (i - 1), 1e-4) << i;
  // The counter, the flag and the running x must all be back at their starting values, so that the
  // next row begins at the fire point again.
  EXPECT_EQ(b->countThorn, 0) << "the row is over";
  EXPECT_FALSE(b->V);
  EXPECT_NEAR(b->thornX, fp.x, 1e-4);
}
const RowCase kRows[] = {{"playerLeft", -5, -0.6f}, {"playerRight", 5, 0.6f}};
INSTANTIATE_TEST_SUITE_P(Sides, ThornRow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RowCase>& i) { return std::string(i.param.name); });

// ---- the thrower's curve --------------------------------------------------------------------

struct ThrowCase {
  const char* name;
  float playerX;
  float lift;  // P1's height over the fire point
};
void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }
class ThrowPath : public BossTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ThrowPath, FourPointsFromTheFirePointOntoThePlayer) {
  const ThrowCase& c = GetParam();
  boss* b = spawnBoss();
  player* p = playerAt({c.playerX, 0.2f, 0});
  const Vec3 fp = b->firePosition();
  // Bombs already present are counted first, so the check is on the one that the shot adds.
  const size_t bombsBefore = engine_->findComponents("bomb", false).size();
  b->shot();
  EXPECT_EQ(engine_->findComponents("bomb", false).size(), bombsBefore + 1);
  // Asserted rather than expected, because the lines below index all four points.
  ASSERT_EQ(b->vt.size(), 4u);
  EXPECT_EQ(b->vt[0], fp);
  EXPECT_NEAR(b->vt[1].x, (fp.x + c.playerX) / 2, 1e-5);
  // The lift depends on distance: 0.5 for a player at 3, and 1.4 for players at 6 and -5.
  EXPECT_NEAR(b->vt[1].y, fp.y + c.lift, 1e-5);
  EXPECT_EQ(b->vt[2], p->gameObject()->position());
  // The last point lies 2 below the player (0.2 - 2 = -1.8), so the path goes on down past the
  // player instead of stopping there.
  EXPECT_NEAR(b->vt[3].y, 0.2f - 2, 1e-5);
  const std::vector<Vec3> curve = boss::catmullRom(b->vt);
  // Three segments of ten pieces plus the starting point make 31, which puts the four control
  // points at indexes 0, 10, 20 and 30.
  ASSERT_EQ(curve.size(), 31u) << "ten pieces for each of three segments";
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(curve[k * 10].x, b->vt[k].x, 1e-4) << "the curve passes through point " << k;
    EXPECT_NEAR(curve[k * 10].y, b->vt[k].y, 1e-4) << "the curve passes through point " << k;
  }
  // Over the middle point the curve rises above the straight line from the fire point.
  EXPECT_GT(curve[5].y, std::min(fp.y, b->vt[1].y));
}
const ThrowCase kThrows[] = {{"near", 3, 0.5f}, {"far", 6, 1.4f}, {"farLeft", -5, 1.4f}};
INSTANTIATE_TEST_SUITE_P(Distances, ThrowPath, ::testing::ValuesIn(kThrows),
                         [](const ::testing::TestParamInfo<ThrowCase>& i) { return std::string(i.param.name); });

// ---- runs -----------------------------------------------------------------------------------

TEST_F(BossTest, RunEndingAtItsTargetStaysBusyUntilABullet) {
  // With three points the bullet below wounds but does not kill. A dead boss stays busy, which
  // would hide the release that the test looks for.
  Prefs::SetInt("max_hit_points_of_boss", 3);
  boss* b = spawnBoss("boss", {0, 0, 0}, [](boss* k) {
    k->vtRight = 2;
    k->timeMove = 0.5f;
  });
  b->doMoveRight();
  // The move takes 0.5 s, so this leaves a full second after arrival in which the boss could
  // wrongly become free.
  run(1.5);
  EXPECT_NEAR(b->gameObject()->position().x, 2, 1e-3);
  EXPECT_EQ(b->getState(), bossFight::kIdle);
  EXPECT_TRUE(b->stopS) << "no marker met: the boss stays busy";
  b->onContactBegin(touching(tagged("die", {2, 0.5f, 0}, 14)));
  EXPECT_FALSE(b->stopS) << "a bullet ends the run";
  EXPECT_EQ(b->hitPoints, 2);
}

struct EndCase {
  const char* name;
  bool longRun;
  double ends;  // seconds after the marker
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
class RunEnd : public BossTest, public ::testing::WithParamInterface<EndCase> {};

// A run that meets a marker turns back and starts one timed routine that later frees the boss. The
// flag first records that the routine is under way, so further markers in the same run are
// ignored.
TEST_P(RunEnd, OneRoutinePerRunEvenWithTwoMarkers) {
  const EndCase& c = GetParam();
  boss* b = spawnBoss("boss", {0, 0, 0}, [](boss* k) {
    k->vtLeft = -4;
    k->vtRight = 4;
  });
  GameObject* marker = tagged("borderDownFake", {0, 0, 0}, 0);
  // Set before the run starts, as roll 2 does; the routine then takes 2.2 s instead of 0.6 s.
  b->move2 = c.longRun;
  b->doMoveRight();
  b->onTriggerBegin(touching(marker));
  EXPECT_TRUE(b->first);
  run(0.05);
  EXPECT_TRUE(b->facingLeft()) << "bounced back";
  EXPECT_EQ(b->getState(), bossFight::kRun);
  run(0.25);
  b->onTriggerBegin(touching(marker));  // a second marker in the same run
  // 0.3 s have passed since the first marker, so this stops 0.1 s before the expected end: at 0.5
  // s for the short run and 2.1 s for the long one. The next wait goes 0.1 s past it.
  run(c.ends - 0.3 - 0.1);
  EXPECT_TRUE(b->stopS) << "still running";
  run(0.2);
  EXPECT_FALSE(b->stopS) << "the end-of-run routine ended the run";
  EXPECT_FALSE(b->first);
  EXPECT_FALSE(b->move2);
  EXPECT_EQ(b->getState(), bossFight::kIdle);
  // A new action now must not be cut short by a stray second routine.
  b->doMoveLeft();
  // A routine started by the second marker at 0.3 s would end at 0.9 s in the short case. The new
  // run covers 0.7 s to 1.2 s, so it would be cut short within this wait.
  run(0.5);
  EXPECT_TRUE(b->stopS) << "a second end-of-run routine was started";
}
const EndCase kEnds[] = {{"shortRun", false, 0.6}, {"longRun", true, 2.2}};
INSTANTIATE_TEST_SUITE_P(Runs, RunEnd, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

// The tag is the same as that of a turning marker, so the layer alone decides: 0 turns the boss
// and 8 does not.
TEST_F(BossTest, MarkerOnAnotherLayerIsNoTurn) {
  boss* b = spawnBoss();
  b->doMoveRight();
  b->onTriggerBegin(touching(tagged("borderDownFake", {0, 0, 0}, 8)));  // a camera marker
  EXPECT_FALSE(b->first);
  run(0.05);
  EXPECT_FALSE(b->facingLeft());
}

// ---- jumps ----------------------------------------------------------------------------------

TEST_F(BossTest, JumpLaunchesTowardThePlayerAndLandingRestsBeforeReady) {
  boss* b = spawnBoss("boss", {0, 0, 0}, [](boss* k) { k->timeDelayJump = 1; });
  playerAt({-3, 0.15f, 0});
  b->jump3();
  EXPECT_EQ(actionOf(*b), Action::Jump);
  // The launch velocity is checked one step after jump3(), which itself just sets the action.
  engine_->step();
  EXPECT_TRUE(b->jumping);
  EXPECT_NEAR(b->rb->velocity().x, -3, 1e-4) << "a near jump to the left";
  // The landing is reported by hand, as the scene has no floor and the boss no gravity.
  b->onContactBegin(touching(tagged("boderDown", {0, -0.1f, 0}, 16)));
  EXPECT_FALSE(b->jumping);
  EXPECT_EQ(b->getState(), bossFight::kIdle);
  // The rest after landing lasts timeDelayJump, here 1 s. The checks at 0.9 s and 1.1 s stand on
  // either side of it.
  run(0.9);
  EXPECT_TRUE(b->stopS);
  run(0.2);
  EXPECT_FALSE(b->stopS);
}

// ---- hit points, stomps, the bar ------------------------------------------------------------

struct PointsCase {
  const char* name;
  bool bossFirst;
  int saved;  // < 0: never received
  float expected;
};
void PrintTo(const PointsCase& c, std::ostream* os) { *os << c.name; }
class BossHitPoints : public BossTest, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(BossHitPoints, FirstBossHasThreeOthersTheSavedValue) {
  const PointsCase& c = GetParam();
  // A negative case leaves the key unset, which is tested apart from a stored zero.
  if (c.saved >= 0) Prefs::SetInt("max_hit_points_of_boss", c.saved);
  boss* b = spawnBoss("boss", {0, 0, 0}, [&](boss* k) { k->bossFirst = c.bossFirst; });
  EXPECT_EQ(b->hitPoints, c.expected);
  EXPECT_EQ(b->maxHitPoints, c.expected);
}
// The first boss has 3 points even when 7 is saved. Another boss starts from 1, which a saved 4
// replaces but a saved 0 does not, so no boss here begins without hit points.
const PointsCase kPoints[] = {
    {"firstBossIgnoresTheConfiguration", true, 7, 3},
    {"firstBossWithoutConfiguration", true, -1, 3},
    {"laterBossWithoutConfiguration", false, -1, 1},
    {"laterBossConfigured", false, 4, 4},
    {"laterBossConfiguredZeroKeepsOne", false, 0, 1},
};
INSTANTIATE_TEST_SUITE_P(Config, BossHitPoints, ::testing::ValuesIn(kPoints),
                         [](const ::testing::TestParamInfo<PointsCase>& i) { return std::string(i.param.name); });

struct StompCase {
  const char* name;
  const char* kind;
  float tam;
  float below;  // how far under tam the player is
  bool stomp;
};
void PrintTo(const StompCase& c, std::ostream* os) { *os << c.name; }
class BossStomp : public BossTest, public ::testing::WithParamInterface<StompCase> {};

// The limit is inclusive: a player exactly at tam stomps, and one 0.01 lower dies. The boss stands
// at y 0, so the player's y is also its height above the boss.
TEST_P(BossStomp, ExactlyTamStompsLowerKillsThePlayer) {
  const StompCase& c = GetParam();
  // Three points keep the boss alive after the stomp, so its hit state and its flight can be seen.
  Prefs::SetInt("max_hit_points_of_boss", 3);
  boss* b = spawnBoss(c.kind);
  // Checks the value shipped in the template against the table, since the player's height below is
  // derived from it.
  EXPECT_FLOAT_EQ(b->tam, c.tam);
  player* p = playerAt({3, b->tam - c.below, 0});  // clear of the boss: only this contact counts
  b->onContactBegin(touching(p->gameObject()));
  if (c.stomp) {
    EXPECT_EQ(b->hitPoints, 2);
    EXPECT_FALSE(p->isDie);
    EXPECT_FLOAT_EQ(p->rb->velocity().y, 10) << "the player bounces off";
    EXPECT_EQ(b->getState(), bossFight::kHit);
    // Long enough for the hit state to pass into the run that follows it.
    run(0.35);
    EXPECT_EQ(b->getState(), bossFight::kRun) << "the boss runs away";
    EXPECT_TRUE(b->facingLeft()) << "away from a player to its right";
  } else {
    EXPECT_EQ(b->hitPoints, 3);
    EXPECT_TRUE(p->isDie);
  }
}
const StompCase kStomps[] = {
    {"throwerAtTam", "boss", 1.31f, 0, true},       {"throwerBelow", "boss", 1.31f, 0.01f, false},
    {"kingKongAtTam", "bossKingKong", 1.62f, 0, true}, {"kingKongBelow", "bossKingKong", 1.62f, 0.01f, false},
    {"scorpionAtTam", "bossScorpion", 1.03f, 0, true}, {"scorpionBelow", "bossScorpion", 1.03f, 0.01f, false},
    {"throwerFromTheSide", "boss", 1.31f, 1.31f, false},
};
INSTANTIATE_TEST_SUITE_P(Kinds, BossStomp, ::testing::ValuesIn(kStomps),
                         [](const ::testing::TestParamInfo<StompCase>& i) { return std::string(i.param.name); });

TEST_F(BossTest, HealthBarHiddenAtFullHealthAppearsWithTheFirstHit) {
  // With 4 points a single hit leaves 3 / 4 = 0.75, the fraction used for the blended colour
  // below.
  Prefs::SetInt("max_hit_points_of_boss", 4);
  boss* b = spawnBoss();
  ASSERT_TRUE(b->slider);
  EXPECT_FALSE(b->slider->gameObject()->activeSelf());
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b->slider->fillColor[i], b->Hight[i], 1e-6) << "full health shows the full colour";
  b->onContactBegin(touching(tagged("die", {0.5f, 0.5f, 0}, 14)));
  EXPECT_TRUE(b->slider->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(b->slider->value, 3);
  EXPECT_FLOAT_EQ(b->slider->maxValue, 4);
  const Color mid = lerpColor(b->Low, b->Hight, 0.75f);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b->slider->fillColor[i], mid[i], 1e-5);
}

// The boss is set running first, so the test can show that an ice bullet interrupts nothing, while
// an ordinary one would end the action.
TEST_F(BossTest, IceBulletsAreDestroyedWithoutEffect) {
  Prefs::SetInt("max_hit_points_of_boss", 2);
  boss* b = spawnBoss();
  b->doMoveRight();
  GameObject* ice = tagged("fire_ice", {0.3f, 0.4f, 0}, 14);
  // The Ref turns empty once the object is destroyed, so it can be tested after the step, when the
  // raw pointer may no longer be valid.
  Ref<GameObject> iceRef(ice);
  b->onTriggerBegin(touching(ice));
  engine_->step();
  EXPECT_FALSE(iceRef) << "the ice bullet is gone";
  EXPECT_EQ(b->hitPoints, 2);
  EXPECT_TRUE(b->stopS) << "the run goes on";
  EXPECT_EQ(b->getState(), bossFight::kRun);
  EXPECT_FALSE(b->slider->gameObject()->activeSelf());
}

TEST_F(BossTest, BulletOutsideTheRaySendsTheBossAway) {
  Prefs::SetInt("max_hit_points_of_boss", 3);
  boss* b = spawnBoss();
  detector(b, {-6, 0.15f, 0}, 6);
  // The ray runs at height 0.15 and the player is at 3, so the detector does not see it although
  // its x is within the ray's span.
  playerAt({-2, 3, 0});  // above the ray
  engine_->step();
  b->firedan1();
  b->onContactBegin(touching(tagged("die", {-0.5f, 0.5f, 0}, 14)));
  // The bullet clears the busy flag left by the fire action, even though the state already shows
  // the hit.
  EXPECT_FALSE(b->stopS);
  EXPECT_EQ(b->getState(), bossFight::kHit);
  run(0.35);
  EXPECT_EQ(b->getState(), bossFight::kRun);
  EXPECT_FALSE(b->facingLeft()) << "runs right, away from the player on its left";
}

TEST_F(BossTest, DeathOpensTheDoorPaysTheRewardAndCountsOneKill) {
  boss* b = spawnBoss();  // 1 hit point without configuration
  GameObject* door = tagged("door", {5, 0, 0});
  // The door starts inactive, so finding it active later shows that the death opened it.
  door->setActive(false);
  b->dorr.reset(door);
  Ref<GameObject> self(b->gameObject());
  const int before = gc_->point;
  b->onContactBegin(touching(tagged("die", {0.5f, 0.5f, 0}, 14)));
  EXPECT_TRUE(door->activeSelf());
  EXPECT_TRUE(b->isdie);
  EXPECT_TRUE(b->stopS);
  EXPECT_EQ(b->getState(), bossFight::kDie);
  EXPECT_FALSE(b->slider->gameObject()->activeSelf());
  EXPECT_TRUE(b->box->isTrigger) << "falls through the floor";
  EXPECT_EQ(bot_->countKill, 1);
  EXPECT_EQ(gc_->point, before + gc_->point_boss);
  // A second bullet reaches the boss while its body is still falling. It must neither be used up
  // nor count another kill.
  GameObject* late = tagged("die", {0.5f, 0.5f, 0}, 14);
  Ref<GameObject> lateRef(late);
  b->onContactBegin(touching(late));
  engine_->step();
  EXPECT_TRUE(lateRef) << "a dead boss ignores bullets";
  EXPECT_EQ(bot_->countKill, 1);
  run(1.1);
  EXPECT_FALSE(self) << "removed a second after death";
}

// ---- a console run through an arena level ---------------------------------------------------

std::string quoted(const std::string& s) {
  // A quote cannot be escaped inside single quotes in the shell, so each one closes the string,
  // adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

TEST(BossArenaConsole, PlayerDropsOntoTheBossAndTheDoorOpens) {
  char pattern[] = "/tmp/pl-boss-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string scriptPath = dir + "/script.txt";
  // Each of the twelve commands answers with one line, which is what the count below expects. The
  // temporary stream closes at the end of this statement, so the script is complete on disk before
  // the program starts.
  std::ofstream(scriptPath) << "until scene 1 10\n"
                               "frames 2\n"
                               "expect active bossDoor = false\n"
                               "expect get boss.hitPoints = 1\n"
                               "hold right\n"
                               "until active bossDoor 6\n"
                               "release right\n"
                               "expect get boss.isdie = true\n"
                               "expect get player.isDie = false\n"
                               "expect get enemies:countBot.countKill = 1\n"
                               "run 1.2\n"
                               "expect find boss = error no object boss\n";
  const std::string content = std::string(PL_SOURCE_DIR) + "/tests/fixtures/bossArena";
  // A fresh data folder means no saved boss hit points, so the boss has the 1 point that the
  // script expects and a single stomp kills it.
  const std::string cmd = quoted(PL_BINARY) + " --headless --data-dir " + quoted(dir + "/data") + " --content " +
                          quoted(content) + " --script " + quoted(scriptPath) + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  // Reads until the program closes its output. Stopping early could leave it blocked on a full
  // pipe while pclose waits for it to end.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  // pclose returns a wait status, not the exit code, so it is unpacked with the WIF macros below.
  const int ws = pclose(p);
  std::istringstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 12u) << out;
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "ok") << "line " << i << "\n" << out;
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << out;
  std::filesystem::remove_all(dir);
}

}  // namespace
