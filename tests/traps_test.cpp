// The traps over their shipped templates: spike heads pausing at their waypoints, the freeze of
// the saw, the spike head and the chain, fire routines, water and dry spikes on a grown player,
// bombs on landing, the trampoline and the arrow launching the player, fan wind, bricks, the
// one-way floor from below and above, the dropping fan platform, and placement from a level map.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "enemies/enemy.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "objects/arrow.h"
#include "objects/blocks.h"
#include "objects/blueFan.h"
#include "objects/bomb.h"
#include "objects/chainRotate.h"
#include "objects/childOfBomb.h"
#include "objects/fan.h"
#include "objects/fire.h"
#include "objects/rockHead.h"
#include "objects/sawMove.h"
#include "objects/solFake.h"
#include "objects/spikeHead.h"
#include "objects/spikes.h"
#include "objects/trampomline.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/data/PrefsStore.h"
#include "platform/data/TiledMap.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"
#include "state/Data.h"
#include "tests/PlacedKindTest.h"

using namespace pl;

// A stand-in enemy that counts its deaths: what spikes kill.
class spikeTarget : public enemy {
  PL_CLASS(spikeTarget)
 public:
  // The override only counts and does not call the base version, so a killed target stays in the
  // scene and its counter can still be read through a raw pointer after later steps.
  int died = 0;
  void die() override { ++died; }
};
PL_REGISTER(spikeTarget) { c.base<enemy>(); }

namespace {

// Shared ground for the cases: scene gravity is zero, so objects hang where they are spawned, and
// most touches are delivered by calling a trap's contact or trigger method directly. A case that
// needs falling or landing has to call gravityOn() itself.
class TrapTest : public PlacedKindTest {
 protected:
  void SetUp() override {
    PlacedKindTest::SetUp();
    Physics2D::of(*engine_).setGravity({0, 0});  // things stay where they are put unless a case drops them
  }

  // The shipped template of `cls` at `at` (not started yet).
  GameObject* make(const std::string& cls, Vec3 at = {0, 0, 0}) {
    // Uses EXPECT, not ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value. On failure the caller gets null back, so it has to check before
    // dereferencing.
    GameObject* go = engine_->instantiate(cls, at, identityRotation());
    EXPECT_NE(go, nullptr) << cls << ": " << engine_->lastLoadError();
    return go;
  }
  // Returns null both when the template cannot be instantiated and when it carries no T. In the
  // first case the test logs two failures, one from make() and one from here.
  template <class T>
  T* spawn(const std::string& cls, Vec3 at = {0, 0, 0}) {
    GameObject* go = make(cls, at);
    T* t = go ? go->getComponent<T>() : nullptr;
    EXPECT_NE(t, nullptr) << cls;
    return t;
  }
  // Also keeps the result in p_, which holds just the latest player: a second call overwrites it.
  player* spawnPlayer(Vec3 at) {
    p_ = spawn<player>("player", at);
    return p_;
  }
  // A static ground slab with its top at `top`.
  GameObject* ground(float top, float width = 6) {
    // The slab is 1 unit high and placed by its centre, so its centre sits half a unit below the
    // wanted surface: top 0 puts it at y = -0.5.
    GameObject* g = tagged("boderDown", {0, top - 0.5f, 0});
    g->setLayer(16);
    g->addComponent<BoxCollider2D>()->setSize({width, 1});
    return g;
  }
  // Converts seconds to steps at 60 a second. It rounds instead of truncating, so a product that
  // lands a hair below a whole number does not lose a frame.
  int frames(double seconds) const { return static_cast<int>(std::lround(seconds * 60)); }
  void run(double seconds) { engine_->runFrames(frames(seconds)); }
  void gravityOn() { Physics2D::of(*engine_).setGravity({0, -9.81f}); }

  player* p_ = nullptr;
};

// The values a state parameter takes, one entry per change, as "a b c".
std::string changes(const std::vector<int>& seen) {
  // The space goes in front of each entry except the first, so {2, 0, 2} gives "2 0 2" without a
  // trailing blank, and an empty list gives an empty string.
  std::ostringstream os;
  for (size_t i = 0; i < seen.size(); ++i) os << (i ? " " : "") << seen[i];
  return os.str();
}

// ---- spike heads ------------------------------------------------------------------------------

struct HeadCase {
  const char* name;
  std::vector<Vec3> waypoints;  // the head starts on the first
  bool horizontal;
  bool fourPoint;
  // Just the beginning of the sequence is listed; whatever follows it during the six seconds is
  // not compared.
  const char* states;  // "stateSH" changes from the start
};
// gtest finds this overload by argument-dependent lookup and uses it to show the row's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.name; }

// 2 travelling, 0 blink after 0.2 s of the pause, 1 top impact, 3 side impact.
const HeadCase kHeads[] = {
    {"OneWaypointPausesOnItAgainAndAgain", {{0, 0, 0}}, false, false, "2 0 2 1 0 2 1 0 2 1 0 2"},
    {"HorizontalHitsTheSideFromTheSecondArrival", {{0, 0, 0}, {1, 0, 0}}, true, false, "2 0 2 3 0 2 3 0 2"},
    {"FourPointsAlternateSideAndTop", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false, true,
     "3 0 2 1 0 2 3 0 2 1 0 2 3"},
};

// TEST_P needs a fixture that also implements WithParamInterface; the other parameterised groups
// below are built in the same way.
class SpikeHeadImpacts : public TrapTest, public ::testing::WithParamInterface<HeadCase> {};

TEST_P(SpikeHeadImpacts, PausesAtEachWaypointWithItsImpact) {
  const HeadCase& k = GetParam();
  // Spawned exactly on its first waypoint, so the first stop begins without any travel. The
  // waypoints, flags and speed are assigned before the first step, while the head has not started
  // yet.
  spikeHead* h = spawn<spikeHead>("spikeHead", k.waypoints[0]);
  ASSERT_NE(h, nullptr);
  h->position = k.waypoints;
  h->horizontal = k.horizontal;
  h->fourPoint = k.fourPoint;
  // At 20 units a second a frame covers a third of a unit, so the legs hardly add to the time of
  // the stops and the count of pauses stays predictable.
  h->speed = 20;  // 1 unit in 3 frames
  std::vector<int> seen;
  int pauses = 0;
  bool wasPaused = false;
  for (int i = 0; i < frames(6); ++i) {
    engine_->step();
    const int s = h->getState();
    // Records a state only when it differs from the last one recorded: 2 2 0 0 2 over five frames
    // becomes 2 0 2. The comparison therefore checks order, not duration.
    if (seen.empty() || seen.back() != s) seen.push_back(s);
    // A true `move` means the head is resting here, not travelling. Only the change from false to
    // true counts, so one stop of many frames is one pause.
    if (h->move && !wasPaused) ++pauses;
    wasPaused = h->move;
  }
  const std::string want = k.states;
  // Cuts the observed string to the length of the expected one, which makes this a prefix
  // comparison. A head that changes state too rarely leaves a shorter string and fails.
  EXPECT_EQ(changes(seen).substr(0, want.size()), want);
  // Each stop lasts 0.2 + delayTime (0.6) seconds and the legs are short: 6 stops in 6 s or more.
  EXPECT_GE(pauses, 6);
  // A stop takes 0.8 s, and 6 / 0.8 = 7.5, so within the run an eighth stop can begin but a ninth
  // cannot.
  EXPECT_LE(pauses, 8);
}

// The lambda turns the row's name into part of the test name. gtest accepts only letters, digits
// and underscores there and requires the names to be unique within the suite, which limits what a
// new row may be called.
INSTANTIATE_TEST_SUITE_P(Rows, SpikeHeadImpacts, ::testing::ValuesIn(kHeads),
                         [](const ::testing::TestParamInfo<HeadCase>& i) { return std::string(i.param.name); });

// The waypoint list is left as the template ships it. The check on the log looks for a fragment of
// the message, so rewording that message means changing this test too.
TEST_F(TrapTest, SpikeHeadWithoutWaypointsLogsAndStays) {
  spikeHead* h = spawn<spikeHead>("spikeHead", {2, 1, 0});
  ASSERT_NE(h, nullptr);
  run(1);
  EXPECT_NEAR(h->gameObject()->position().x, 2, 1e-5);
  EXPECT_NE(log::captured().find("no waypoints"), std::string::npos);
}

struct TravellerCase {
  // Serves as template name and as test name, so it must be a plain identifier.
  const char* cls;
};
void PrintTo(const TravellerCase& c, std::ostream* os) { *os << c.cls; }
const TravellerCase kTravellers[] = {{"sawMove"}, {"spikeHead"}, {"rockHead"}};

class TravellerData : public TrapTest, public ::testing::WithParamInterface<TravellerCase> {};

TEST_P(TravellerData, NegativeSpeedIsLoggedAndReplacedByOne) {
  GameObject* go = make(GetParam().cls);
  ASSERT_NE(go, nullptr);
  // Looked up by the base class: the waypoints, the speed and the freeze members belong to trap,
  // so one test body covers several kinds of trap.
  trap* t = go->getComponent<trap>();
  ASSERT_NE(t, nullptr);
  t->position = {{0, 0, 0}, {3, 0, 0}};
  // Set before the first step, because the correction is expected to be visible right after that
  // single step.
  t->speed = -4;
  engine_->step();
  EXPECT_FLOAT_EQ(t->speed, 1);
  EXPECT_NE(log::captured().find("is not a speed"), std::string::npos);
  run(2);
  const float x = go->position().x;
  // The bounds are the x values of the two waypoints themselves, so a kind that is still resting
  // on the first one at x = 0 passes as well as one under way.
  EXPECT_GE(x, 0.0f) << "never runs away from its waypoints";
  EXPECT_LE(x, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Rows, TravellerData, ::testing::ValuesIn(kTravellers),
                         [](const ::testing::TestParamInfo<TravellerCase>& i) { return std::string(i.param.cls); });

// ---- freeze -----------------------------------------------------------------------------------

struct FreezeCase {
  const char* cls;
  // False for the chain, where the second bullet is expected to survive the touch. The length of
  // the freeze must stay the same either way.
  bool secondBulletUsedUp;  // a second ice bullet on the frozen trap is destroyed
};
void PrintTo(const FreezeCase& c, std::ostream* os) { *os << c.cls; }

const FreezeCase kFreezes[] = {{"sawMove", true}, {"spikeHead", true}, {"chainRotate", false}};

class TrapFreeze : public TrapTest, public ::testing::WithParamInterface<FreezeCase> {
 protected:
  // The moving part's pose: position for travellers, the rotation's z for the chain.
  float pose(trap* t) const {
    // The waypoints given to the travellers differ only in x, so x alone shows their movement. The
    // chain is measured by its rotation.
    GameObject* go = t->gameObject();
    return GetParam().cls == std::string("chainRotate") ? go->rotation().z : go->position().x;
  }
};

TEST_P(TrapFreeze, SecondIceBulletDoesNotExtendTheFreeze) {
  const FreezeCase& k = GetParam();
  // The freeze length in seconds that the timeline below is built around: still frozen at about
  // 1.8 s, thawed by about 2.2 s.
  Data::time_freeze.set(2);
  Data::Show_effect.set(true);
  GameObject* go = make(k.cls);
  ASSERT_NE(go, nullptr);
  trap* t = go->getComponent<trap>();
  ASSERT_NE(t, nullptr);
  t->position = {{0, 0, 0}, {5, 0, 0}};
  t->speed = 1;
  // Deliberately not 1: if thawing simply wrote 1 instead of restoring the earlier value, the last
  // skeleton check would catch it. Traps without a skeleton skip these checks.
  if (t->skeleton) t->skeleton->timeScale = 1.5f;
  // For the spike head this leaves about 0.4 s of travel at speed 1, so it stands near x = 0.4
  // when the bullet arrives.
  run(1.2);  // the spike head first rests 0.8 s on the waypoint it starts on
  const float moving = pose(t);
  EXPECT_NE(moving, 0.0f) << "it moves before the freeze";

  // A Ref turns false once its object is destroyed, which a raw pointer could not report. The
  // removal shows only after a step, so one is run between the touch and the check.
  Ref<GameObject> first(tagged("fire_ice"));
  t->onTriggerBegin(touching(first.get()));
  engine_->step();
  EXPECT_FALSE(first) << "the ice bullet is used up";
  EXPECT_TRUE(t->ice);
  ASSERT_TRUE(t->calf);
  EXPECT_TRUE(t->calf->activeSelf());
  if (t->skeleton) {
    EXPECT_FLOAT_EQ(t->skeleton->timeScale, 0);
  }
  // Read after the bullet's own step, so any movement made up to then is not mistaken for movement
  // during the freeze.
  const float frozenAt = pose(t);

  run(1);
  EXPECT_NEAR(pose(t), frozenAt, 1e-4) << "a frozen trap does not move";
  // Arrives about 1 s into the freeze. If it restarted the 2 s, the trap would stay frozen until
  // about 3 s and the thaw check below would fail.
  Ref<GameObject> second(tagged("fire_ice"));
  t->onTriggerBegin(touching(second.get()));
  engine_->step();
  EXPECT_EQ(!second, k.secondBulletUsedUp);

  run(0.8);  // 1.8 s after the first bullet
  EXPECT_TRUE(t->ice);
  // The 3 s that follow are longer than what is left of the freeze, so a freeze counted in
  // unscaled time would end here. The scale has to go back to 1 before the thaw can be observed.
  Time::setTimeScale(0);  // paused: the freeze holds
  run(3);
  EXPECT_TRUE(t->ice);
  Time::setTimeScale(1);
  run(0.35);  // 2.15 s of scaled time: thawed, not held until 3 s by the second bullet
  EXPECT_FALSE(t->ice);
  EXPECT_FALSE(t->calf->activeSelf());
  if (t->skeleton) {
    EXPECT_FLOAT_EQ(t->skeleton->timeScale, 1.5f) << "played on at the speed it had";
  }
  run(0.5);
  // The absolute difference is used because the chain may swing in either direction after the
  // thaw.
  EXPECT_GT(std::fabs(pose(t) - frozenAt), 1e-3) << "and moves again";
}

INSTANTIATE_TEST_SUITE_P(Rows, TrapFreeze, ::testing::ValuesIn(kFreezes),
                         [](const ::testing::TestParamInfo<FreezeCase>& i) { return std::string(i.param.cls); });

TEST_F(TrapTest, ChainSwingsBetweenItsAngles) {
  chainRotate* c = spawn<chainRotate>("chainRotate");
  ASSERT_NE(c, nullptr);
  float lo = 0, hi = 0;
  bool turnedBack = false, turnedForth = false;
  for (int i = 0; i < frames(8); ++i) {
    // The direction is read before the step and compared after it, so a turn made inside that step
    // is seen exactly once.
    const bool before = c->movingClockwise;
    engine_->step();
    const float z = c->gameObject()->rotation().z;
    lo = std::min(lo, z);
    hi = std::max(hi, z);
    if (before && !c->movingClockwise) turnedBack = true;
    if (!before && c->movingClockwise) turnedForth = true;
  }
  EXPECT_TRUE(turnedBack && turnedForth);
  EXPECT_GT(hi, c->rightAngle);
  // The chain turns only after it has passed the angle, so some overshoot is required by the check
  // above, while this limit keeps it small. The left side is tested the same way.
  EXPECT_LT(hi, c->rightAngle + 0.05f) << "turns right after passing the angle";
  EXPECT_LT(lo, c->leftAngle);
  EXPECT_GT(lo, c->leftAngle - 0.05f);
}

TEST_F(TrapTest, StoneHeadLocksAtEachArrivalAndMovesOn) {
  rockHead* r = spawn<rockHead>("rockHead");
  ASSERT_NE(r, nullptr);
  r->position = {{0, 0, 0}, {0, 1, 0}};
  r->speed = 2;  // a leg takes 0.5 s
  // The head is spawned on its first waypoint, so it should arrive almost at once, shown by move1.
  // The cap of ten steps keeps a head that never arrives from looping forever; the checks below
  // then fail instead.
  for (int i = 0; i < 10 && !r->move1; ++i) engine_->step();  // the first physics step
  ASSERT_TRUE(r->childOfHead);
  EXPECT_TRUE(r->childOfHead->activeSelf()) << "a vertical head shows its rail";
  EXPECT_EQ(r->getState(), 3) << "arrived on the first waypoint: top impact";
  EXPECT_TRUE(r->move && r->move1);
  EXPECT_NEAR(r->gameObject()->position().y, 0, 1e-5);
  // From here the checks fall about 0.3, 0.8 and 1.35 s after the first lock. The head must be
  // under way at 0.8 s, and the leg of 0.5 s must be finished by 1.35 s.
  run(0.3);
  EXPECT_EQ(r->getState(), 0);
  run(0.5);
  EXPECT_EQ(r->getState(), 1);
  EXPECT_FALSE(r->move);
  run(0.55);
  EXPECT_NEAR(r->gameObject()->position().y, 1, 0.011) << "slid to the second waypoint";
  EXPECT_TRUE(r->move && r->move1) << "and locked there";
  EXPECT_EQ(r->getState(), 3);
}

// ---- fire -------------------------------------------------------------------------------------

struct FireCase {
  const char* name;
  // Must be in ascending order, since the test walks through them with a single index.
  std::vector<double> touches;  // seconds
  int flamesOut;       // times the flame goes out (a routine hides it even while a later one runs)
  double lastFlameAt;  // when the flame goes out for the last time
};
void PrintTo(const FireCase& c, std::ostream* os) { *os << c.name; }

// In the row with three quick touches the flame would come on at 0.7, 1.0 and 1.3 s. The first
// routine puts it out at 2.2 s; the other two reach their end at 2.5 and 2.8 s and find it already
// out, hence one flame-out and not three.
const FireCase kFires[] = {
    // A routine: after `time` (0.5 s) the hit look, 0.1 s later on, 0.1 s later the flame for 1.5 s.
    {"OneTouch", {0}, 1, 2.2},
    {"TwoTouchesFarApart", {0, 3}, 2, 5.2},
    {"ThreeQuickTouches", {0, 0.3, 0.6}, 1, 2.2},
};

class FireRoutines : public TrapTest, public ::testing::WithParamInterface<FireCase> {};

TEST_P(FireRoutines, EachTouchStartsItsOwnRoutine) {
  const FireCase& k = GetParam();
  fire* f = spawn<fire>("fire");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->child);
  player* p = spawnPlayer({0, 0.3f, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  // The row times depend on this value: 0.5 + 0.1 + 0.1 puts the flame on at 0.7 s, and 1.5 s more
  // puts it out at 2.2 s.
  f->time = 0.5f;
  int hits = 0, flamesOut = 0, lastFlameFrame = -1;
  // Seeded with the values from before the first touch, so the look the fire starts with is not
  // counted as a change.
  int prevState = f->getState();
  bool prevFlame = f->child->activeSelf();
  size_t next = 0;
  // Runs 3 s past the last touch, longer than the 2.2 s of a routine, so the last one has ended
  // before the final state is checked.
  for (int i = 0; i < frames(k.touches.back() + 3); ++i) {
    if (next < k.touches.size() && i == frames(k.touches[next])) {
      f->onContactBegin(touching(p->gameObject()));
      ++next;
    }
    engine_->step();
    const int s = f->getState();
    // Counts entries into state 2, not frames in it. Even with touches 0.3 s apart the hit looks
    // last 0.1 s each and do not overlap, so every routine gives its own entry.
    if (s == 2 && prevState != 2) ++hits;
    const bool flame = f->child->activeSelf();
    if (prevFlame && !flame) ++flamesOut;
    // Overwritten on each lit frame, so after the loop it holds the last one; for a single touch
    // that is about frame 132.
    if (flame) lastFlameFrame = i;
    prevState = s;
    prevFlame = flame;
  }
  EXPECT_EQ(hits, static_cast<int>(k.touches.size())) << "every routine sparks";
  EXPECT_EQ(flamesOut, k.flamesOut);
  EXPECT_NEAR(lastFlameFrame, frames(k.lastFlameAt), 2);
  EXPECT_EQ(f->getState(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, FireRoutines, ::testing::ValuesIn(kFires),
                         [](const ::testing::TestParamInfo<FireCase>& i) { return std::string(i.param.name); });

TEST_F(TrapTest, FireIgnoresWhatIsNotThePlayer) {
  fire* f = spawn<fire>("fire");
  ASSERT_NE(f, nullptr);
  // The tag "die" marks a shot, as in the spikes test below where such an object gets used up.
  f->onContactBegin(touching(tagged("die")));
  run(3);
  EXPECT_EQ(f->getState(), 0);
  EXPECT_FALSE(f->child->activeSelf());
}

// ---- spikes and water -------------------------------------------------------------------------

struct SpikeCase {
  const char* name;
  bool water;
  bool grown;
  bool dies;    // a death runs (else the growth absorbs the hit)
};
void PrintTo(const SpikeCase& c, std::ostream* os) { *os << c.name; }

const SpikeCase kSpikes[] = {
    {"DrySpikesShrinkAGrownPlayer", false, true, false},
    {"WaterKillsAGrownPlayer", true, true, true},
    {"DrySpikesKillASmallPlayer", false, false, true},
    {"WaterKillsASmallPlayer", true, false, true},
};

class SpikesOnPlayer : public TrapTest, public ::testing::WithParamInterface<SpikeCase> {};

TEST_P(SpikesOnPlayer, WaterKillsWhereDrySpikesShrink) {
  const SpikeCase& k = GetParam();
  player* p = spawnPlayer({0, 0.3f, 0});
  ASSERT_NE(p, nullptr);
  // The player has to be started before it can be grown or hurt, so one step comes first.
  engine_->step();
  if (k.grown) {
    p->zoom();
    run(1);
  }
  // Growth is recorded in the preferences under this key. ASSERT stops the row here if the player
  // is not in the size it is meant to test.
  ASSERT_EQ(Prefs::GetInt("is_zoomed", 0), k.grown ? 1 : 0);
  p->isImmortal = true;  // fire immortality does not protect from traps
  spikes* s = spawn<spikes>("spikes");
  ASSERT_NE(s, nullptr);
  s->water = k.water;
  // No step follows: the flags, the layer and the stored size are all expected to change within
  // this call.
  s->onContactBegin(touching(p->gameObject()));
  EXPECT_EQ(p->touchWater, k.water);
  EXPECT_EQ(p->isDie, k.dies);
  EXPECT_EQ(p->canDie, k.dies);
  if (!k.dies) {
    EXPECT_EQ(p->gameObject()->layer(), 21) << "shrinking";
    // The default of 1 is the opposite of the expected value, so an absent key fails the check
    // instead of passing it by accident.
    EXPECT_EQ(Prefs::GetInt("is_zoomed", 1), 0);
  } else {
    EXPECT_EQ(p->gameObject()->layer(), 18) << "dying";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SpikesOnPlayer, ::testing::ValuesIn(kSpikes),
                         [](const ::testing::TestParamInfo<SpikeCase>& i) { return std::string(i.param.name); });

TEST_F(TrapTest, SpikesUseUpBulletsAndKillBunniesAndDucks) {
  spikes* s = spawn<spikes>("spikes");
  ASSERT_NE(s, nullptr);
  Ref<GameObject> shot(tagged("die")), ice(tagged("fire_ice"));
  s->onContactBegin(touching(shot.get()));
  s->onContactBegin(touching(ice.get()));
  std::vector<spikeTarget*> targets;
  // All three carry the same component and differ only in their tag, so the result shows that the
  // tag decides. The order here fixes the indices used in the checks below.
  for (const char* tag : {"bunny", "duck", "mushroom"}) {
    GameObject* e = tagged(tag);
    targets.push_back(e->addComponent<spikeTarget>());
    s->onContactBegin(touching(e));
  }
  // Needed before the bullets are checked, since their destruction shows only after a step.
  engine_->step();
  EXPECT_FALSE(shot);
  EXPECT_FALSE(ice);
  EXPECT_EQ(targets[0]->died, 1) << "bunny";
  EXPECT_EQ(targets[1]->died, 1) << "duck";
  EXPECT_EQ(targets[2]->died, 0) << "other kinds handle spikes themselves";
}

// ---- bombs ------------------------------------------------------------------------------------

struct BombCase {
  const char* name;
  bool snow;
  double blastAfter;  // seconds from landing to the blast
};
void PrintTo(const BombCase& c, std::ostream* os) { *os << c.name; }

const BombCase kBombs[] = {{"BombBesideThePlayerExplodesLater", false, 1.5}, {"SnowBombExplodesOnLanding", true, 0}};

class BombLanding : public TrapTest, public ::testing::WithParamInterface<BombCase> {};

TEST_P(BombLanding, BlastHurtsThePlayerBesideIt) {
  const BombCase& k = GetParam();
  gravityOn();
  ground(0);
  // A standing player's origin is 0.126 above its feet, so at 0.13 it is practically on the ground
  // already and does not fall before the bomb comes down beside it.
  player* p = spawnPlayer({0, 0.13f, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  bomb* b = spawn<bomb>("bomb", {0.32f, 0.6f, 0});
  ASSERT_NE(b, nullptr);
  b->isSnow = k.snow;
  Ref<GameObject> bo(b->gameObject());
  int landed = -1, died = -1, blast = -1;
  for (int i = 0; i < frames(3) && died < 0; ++i) {
    engine_->step();
    // Landing is recognised by the body turning static. `bo` must be tested before `b` is used,
    // because `b` dangles once the bomb has been destroyed.
    if (landed < 0 && bo && b->rb && b->rb->type() == BodyType::Static) landed = i;
    // Recorded before the death, because the loop ends as soon as the player dies and both can
    // happen in the same frame.
    if (blast < 0 && engine_->findObjectOfType<childOfBomb>()) blast = i;
    if (died < 0 && p->isDie) died = i;
  }
  ASSERT_GE(landed, 0) << "the bomb lands";
  ASSERT_GE(blast, 0) << "and leaves a blast";
  // A delay of 1.5 s is 90 frames; the snow bomb's 0 means the same frame. Two frames either way
  // are allowed for the order of updates.
  EXPECT_NEAR(blast - landed, frames(k.blastAfter), 2);
  ASSERT_GE(died, 0) << "the blast hurts the player beside it";
  EXPECT_LE(died - blast, 2);
  run(0.5);
  EXPECT_FALSE(bo) << "the bomb is gone";
  EXPECT_EQ(engine_->findObjectOfType<childOfBomb>(), nullptr) << "and so is its blast";
}

INSTANTIATE_TEST_SUITE_P(Rows, BombLanding, ::testing::ValuesIn(kBombs),
                         [](const ::testing::TestParamInfo<BombCase>& i) { return std::string(i.param.name); });

TEST_F(TrapTest, BombHittingThePlayerHurtsAtOnceButNotAnImmortalOne) {
  // Both rounds share one engine, so they are played 5 units apart to keep them from touching each
  // other.
  for (const bool immortal : {false, true}) {
    SCOPED_TRACE(immortal ? "fire-immortal" : "plain");
    player* p = spawnPlayer({immortal ? 5.0f : 0.0f, 0.3f, 0});
    ASSERT_NE(p, nullptr);
    engine_->step();
    p->isImmortal = immortal;
    bomb* b = spawn<bomb>("bomb", {immortal ? 5.0f : 0.0f, 0.8f, 0});
    ASSERT_NE(b, nullptr);
    Ref<GameObject> bo(b->gameObject());
    engine_->step();
    // With gravity off the bomb hangs half a unit above the player, so the hit is delivered by
    // hand. The death flag and the layer are checked at once, while the bomb still exists.
    b->onContactBegin(touching(p->gameObject()));
    EXPECT_EQ(p->isDie, !immortal);
    EXPECT_EQ(bo->layer(), 10);
    run(0.4);
    EXPECT_FALSE(bo);
    // Removes this round's player, with a step to complete it, so the second round has just one
    // player in the scene.
    engine_->destroy(p->gameObject());
    engine_->step();
  }
}

TEST_F(TrapTest, BombGoesWhenThePlayerIsGone) {
  player* p = spawnPlayer({0, 0.3f, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  bomb* b = spawn<bomb>("bomb", {3, 3, 0});
  ASSERT_NE(b, nullptr);
  Ref<GameObject> bo(b->gameObject());
  // Shows first that the bomb lasts while the player exists, so its disappearance below can be put
  // down to the player's removal and not to a short life of its own.
  run(0.2);
  EXPECT_TRUE(bo);
  engine_->destroy(p->gameObject());
  run(0.1);
  EXPECT_FALSE(bo);
}

// ---- launchers --------------------------------------------------------------------------------

TEST_F(TrapTest, TrampolineLaunchesAPlayerLandingOnIt) {
  gravityOn();
  ground(0);
  trampomline* t = spawn<trampomline>("trampomline", {0, 0, 0});
  ASSERT_NE(t, nullptr);
  player* p = spawnPlayer({0, 0.6f, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  // A non-zero count makes the reset on launch visible; a fresh player might already be at 0. The
  // floor and brick tests use the same device.
  p->countJump = 2;
  float top = 0, fastest = 0;
  int launched = -1;
  for (int i = 0; i < frames(1.5); ++i) {
    engine_->step();
    // The peak is kept because gravity slows the player right after the launch: at scale 3 a frame
    // takes off 3 * 9.81 / 60, about 0.49, which the 0.6 tolerance below leaves room for.
    fastest = std::max(fastest, p->rb->velocity().y);
    top = std::max(top, p->gameObject()->position().y);
    if (launched < 0 && t->getState() == 1) {
      launched = i;
      EXPECT_EQ(p->countJump, 0) << "may jump again";
    }
  }
  ASSERT_GE(launched, 0);
  EXPECT_NEAR(fastest, t->forces, 0.6f) << "thrown up with its force";
  // Under gravity scale 3: forces^2 / (2 * 3 * 9.81) above the pad.
  EXPECT_GT(top, 0.6f + t->forces * t->forces / (2 * 3 * 9.81f) * 0.7f);
  EXPECT_EQ(t->getState(), 0) << "back to rest after 0.2 s";
}

TEST_F(TrapTest, ArrowIsSpentThenRearmsAndRevivalRearmsAtOnce) {
  // The level object is created before the arrow, since the arrow is expected to have entered
  // itself in the level's list after the first step.
  GameObject* lvl = engine_->createObject("levelControll");
  levelControll* lc = lvl->addComponent<levelControll>();
  arrow* a = spawn<arrow>("arrow", {0, 0, 0});
  ASSERT_NE(a, nullptr);
  // Placed 3 units away, so the touches that count are the ones delivered by hand.
  player* p = spawnPlayer({3, 0.3f, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  ASSERT_EQ(lc->arrows.size(), 1u) << "the arrow joins the level's list";

  a->onTriggerBegin(touching(p->gameObject()));
  EXPECT_FLOAT_EQ(p->rb->velocity().y, a->forces);
  EXPECT_TRUE(p->touchArrow);
  EXPECT_EQ(a->getState(), 1);
  run(0.2);
  EXPECT_EQ(a->gameObject()->layer(), 10) << "spent";
  ASSERT_TRUE(a->skeleton);
  EXPECT_EQ(a->skeleton->sortingOrder, -9);
  // Clears the speed left from the first launch. With gravity off it stays 0 unless the arrow
  // launches again, so the next check is unambiguous.
  p->rb->setVelocity({0, 0});
  a->onTriggerBegin(touching(p->gameObject()));
  EXPECT_FLOAT_EQ(p->rb->velocity().y, 0) << "a spent arrow launches nothing";
  run(3);
  EXPECT_EQ(a->gameObject()->layer(), 0) << "re-armed 3 s later";
  EXPECT_EQ(a->skeleton->sortingOrder, 3);
  EXPECT_EQ(a->getState(), 0);

  a->onTriggerBegin(touching(p->gameObject()));
  run(0.2);
  // Confirms that the arrow is spent again; otherwise the check after arrowNotHide() would pass
  // without that call having done anything. No step lies between, so the re-arming must be
  // immediate.
  ASSERT_EQ(a->gameObject()->layer(), 10);
  lc->arrowNotHide();  // the player revived
  EXPECT_EQ(a->gameObject()->layer(), 0);
}

// ---- wind -------------------------------------------------------------------------------------

struct WindCase {
  const char* name;
  bool side;  // side wind, else updraft
};
void PrintTo(const WindCase& c, std::ostream* os) { *os << c.name; }

const WindCase kWinds[] = {{"SideWind", true}, {"Updraft", false}};

class FanWind : public TrapTest, public ::testing::WithParamInterface<WindCase> {
 protected:
  // The two kinds of wind use different flags on the player. The updraft counts only when both of
  // its flags are set.
  bool windOn(const player* p) const {
    return GetParam().side ? p->touchFanBlue1 : (p->touchFanBlue && p->notJump);
  }
  float along(const player* p) const {
    const Vec3 at = p->gameObject()->position();
    return GetParam().side ? at.x : at.y;
  }
};

TEST_P(FanWind, BlowsOnThePlayerInsideWhileOn) {
  const WindCase& k = GetParam();
  blueFan* f = spawn<blueFan>("blueFan", {0, 0, 0});
  ASSERT_NE(f, nullptr);
  // True selects the side wind, false the updraft. The times below give this schedule: on at 0.5
  // s, off at 1.5 s, on again at 3.5 s and off at 4.5 s, so timeDelay runs from one start to the
  // next.
  f->n = k.side;
  f->spawnTime = 0.5f;
  f->timeFanOn = 1;
  f->timeDelay = 3;
  f->windDirection = 2;
  player* p = spawnPlayer({0, 0.5f, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  p->rb->setGravityScale(0);
  // A blow of 1 s at speed 2 carries the player about 2 units, which stays well within a box of
  // this size.
  f->gameObject()->getComponent<BoxCollider2D>()->setSize({20, 20});  // the player stays inside

  f->onTriggerBegin(touching(p->gameObject()));
  // The wind speed is handed over on entry even though the fan is off; only the flags that make it
  // act wait for the fan to start.
  EXPECT_FLOAT_EQ(p->windDirection, 2);
  EXPECT_TRUE(f->touchF);
  EXPECT_FALSE(windOn(p)) << "the fan is still off";
  run(0.6);
  EXPECT_TRUE(f->onFan);
  EXPECT_EQ(f->getState(), 1);
  EXPECT_TRUE(windOn(p));
  const float before = along(p);
  run(0.3);
  EXPECT_NEAR(along(p) - before, 2 * 0.3f, 0.05f) << "carried at the fan's wind speed";
  // Brings the clock to 1.55 s, just past the end of the first blow.
  run(0.65);
  EXPECT_FALSE(f->onFan) << "off after timeFanOn";
  EXPECT_FALSE(windOn(p));
  EXPECT_EQ(f->getState(), 0);

  run(2);  // on again at 3.5 s
  EXPECT_TRUE(windOn(p));
  // Only the player's flags are cleared; the fan keeps running, as the check of onFan below shows.
  f->onTriggerEnd(touching(p->gameObject()));
  EXPECT_FALSE(windOn(p)) << "leaving removes the wind at once";
  EXPECT_TRUE(f->onFan);
  // Now about 4.55 s, shortly after the second blow has ended.
  run(1);
  f->onTriggerBegin(touching(p->gameObject()));
  EXPECT_FALSE(windOn(p)) << "entering a fan that is off";
}

INSTANTIATE_TEST_SUITE_P(Rows, FanWind, ::testing::ValuesIn(kWinds),
                         [](const ::testing::TestParamInfo<WindCase>& i) { return std::string(i.param.name); });

// ---- one-way floor ----------------------------------------------------------------------------

struct FloorCase {
  const char* name;
  float startY;
  float startVy;
};
void PrintTo(const FloorCase& c, std::ostream* os) { *os << c.name; }

// The floor's origin is at 0, its top at 0.32; a standing player's origin is 0.126 above its feet.
const FloorCase kFloors[] = {{"JumpsUpThroughFromBelowAndLands", -0.25f, 8}, {"LandsFromAbove", 1.0f, 0}};

class OneWayFloor : public TrapTest, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(OneWayFloor, PassableFromBelowSolidFromAbove) {
  const FloorCase& k = GetParam();
  gravityOn();
  solFake* s = spawn<solFake>("solFake", {0, 0, 0});
  ASSERT_NE(s, nullptr);
  player* p = spawnPlayer({0, k.startY, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  // Set after the first step, once the player has started. Gravity then pulls the player back down
  // in both rows.
  p->rb->setVelocity({0, k.startVy});
  p->countJump = 2;
  float top = k.startY;
  for (int i = 0; i < frames(2); ++i) {
    engine_->step();
    top = std::max(top, p->gameObject()->position().y);
  }
  // Of use for the jump from below; the other row starts at 1.0 and passes it anyway. The limit
  // lies just over the standing height of 0.446, so merely standing on the floor is not enough.
  EXPECT_GT(top, 0.45f) << "got above the floor";
  EXPECT_NEAR(p->gameObject()->position().y, 0.32f + 0.126f, 0.03f) << "stands on it";
  EXPECT_NEAR(p->rb->velocity().y, 0, 0.05f);
  EXPECT_FALSE(s->box->isTrigger) << "solid under the player";
  EXPECT_EQ(p->countJump, 0) << "landing resets the jumps";
}

INSTANTIATE_TEST_SUITE_P(Rows, OneWayFloor, ::testing::ValuesIn(kFloors),
                         [](const ::testing::TestParamInfo<FloorCase>& i) { return std::string(i.param.name); });

TEST_F(TrapTest, OneWayFloorIsATriggerWhileThePlayerIsBelow) {
  solFake* s = spawn<solFake>("solFake", {0, 0, 0});
  ASSERT_NE(s, nullptr);
  player* p = spawnPlayer({0, -0.5f, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  EXPECT_TRUE(s->box->isTrigger);
  // The feet are then at 0.42 - 0.126 = 0.294, still a little under the floor's top at 0.32, yet
  // the floor must already be solid.
  p->gameObject()->setPosition({0, 0.42f, 0});
  engine_->step();
  EXPECT_FALSE(s->box->isTrigger) << "0.42 above counts";
}

// ---- bricks -----------------------------------------------------------------------------------

struct BrickCase {
  const char* name;
  // The sign tells the side: positive is on top, negative is below, and 0 is level with the brick,
  // where even a jumping player breaks nothing.
  float dy;        // player origin above the brick's
  bool jumping;
  bool breaks;
  // This and the debris speeds are read only in rows where the brick breaks; the others leave the
  // test early.
  float playerVy;  // after the break
  float debrisVy0, debrisVy1;
};
void PrintTo(const BrickCase& c, std::ostream* os) { *os << c.name; }

const BrickCase kBricks[] = {
    {"JumpedOnFromAbove", 0.3f, true, true, 10, -1.5f, -3},
    {"WalkedOnFromAbove", 0.3f, false, false, 0, 0, 0},
    {"HeadButtFromBelowBouncesDown", -0.34f, true, true, -3, 10, 7},
    {"TouchedFromTheSide", 0.0f, true, false, 0, 0, 0},
};

class BrickBreak : public TrapTest, public ::testing::WithParamInterface<BrickCase> {};

TEST_P(BrickBreak, BreaksOnlyFromAboveOrBelow) {
  const BrickCase& k = GetParam();
  blocks* b = spawn<blocks>("blocks", {0, 0, 0});
  ASSERT_NE(b, nullptr);
  player* p = spawnPlayer({0, k.dy, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  Ref<GameObject> brick(b->gameObject());
  p->isJumping = k.jumping;
  p->countJump = 2;
  // Zeroed so that any speed seen after the contact comes from the brick: 10 upwards from above,
  // -3 after a head butt.
  p->rb->setVelocity({0, 0});
  b->onContactBegin(touching(p->gameObject()));
  EXPECT_EQ(b->broken, k.breaks);
  if (!k.breaks) {
    EXPECT_EQ(p->countJump, 2);
    EXPECT_FLOAT_EQ(p->rb->velocity().y, 0);
    run(0.1);
    EXPECT_TRUE(brick);
    return;
  }
  EXPECT_FLOAT_EQ(p->rb->velocity().y, k.playerVy);
  EXPECT_EQ(p->countJump, 0);
  EXPECT_TRUE(b->box->isTrigger);
  EXPECT_EQ(b->getState(), 1);
  // The two pieces, copied at the brick's y +- 0.1.
  std::vector<GameObject*> pieces;
  // The outer loop goes by name, so pieces[0] is debris0 and pieces[1] is debris1. Inactive
  // objects and descendants of the brick are passed over, which leaves only the copies released
  // into the scene.
  for (const char* name : {"debris0", "debris1"})
    for (GameObject* go : engine_->sceneObjects())
      if (go->name() == name && go->activeSelf() && !brick->isAncestorOf(go)) pieces.push_back(go);
  ASSERT_EQ(pieces.size(), 2u);
  const Vec2 v0 = pieces[0]->getComponent<RigidBody2D>()->velocity();
  const Vec2 v1 = pieces[1]->getComponent<RigidBody2D>()->velocity();
  EXPECT_FLOAT_EQ(v0.y, k.debrisVy0);
  EXPECT_FLOAT_EQ(v1.y, k.debrisVy1);
  // The sideways speed is only bounded, not compared with an exact value as the vertical one is.
  EXPECT_LE(std::fabs(v0.x), 1.5f);
  // Positions are checked before any further step, while the pieces are still where they were
  // released.
  EXPECT_NEAR(pieces[0]->position().y, 0.1f, 1e-4);
  EXPECT_NEAR(pieces[1]->position().y, -0.1f, 1e-4);
  engine_->step();
  engine_->step();
  EXPECT_FALSE(brick) << "the brick is gone";
}

INSTANTIATE_TEST_SUITE_P(Rows, BrickBreak, ::testing::ValuesIn(kBricks),
                         [](const ::testing::TestParamInfo<BrickCase>& i) { return std::string(i.param.name); });

// ---- the dropping fan platform ----------------------------------------------------------------

TEST_F(TrapTest, FanPlatformDropsComesBackAndRevivalPutsItBack) {
  GameObject* lvl = engine_->createObject("levelControll");
  levelControll* lc = lvl->addComponent<levelControll>();
  fan* f = spawn<fan>("fan", {1, 2, 0});
  ASSERT_NE(f, nullptr);
  player* p = spawnPlayer({1, 2.3f, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  ASSERT_EQ(lc->fans.size(), 1u);
  // vt holds the home position, the place the platform is expected to return to.
  EXPECT_FLOAT_EQ(f->vt.y, 2);

  Ref<GameObject> under(tagged("player", {1, 1.5f, 0}));  // the player below the platform: no drop
  f->onContactBegin(touching(p->gameObject()));
  EXPECT_TRUE(f->isFall);
  // Counted from the touch, the checks come at 1.4, 1.7, 3.0 and 5.2 s. The drop begins at about
  // 1.5 s, has gone 10 units down by 3.0 s and is undone by about 5.0 s.
  run(1.4);
  EXPECT_NEAR(f->gameObject()->position().y, 2, 1e-5) << "waits timeFall";
  run(0.3);
  EXPECT_TRUE(f->box->isTrigger) << "the player falls through";
  run(1.3);
  EXPECT_NEAR(f->gameObject()->position().y, -8, 1e-3);
  run(2.2);  // 3.5 s after the drop began
  EXPECT_NEAR(f->gameObject()->position().y, 2, 1e-5) << "back home";
  EXPECT_FALSE(f->box->isTrigger);

  f->onContactBegin(touching(p->gameObject()));
  run(2.0);
  // Makes sure the platform is really on its way down, about half a second into the drop, so that
  // fanFly() has something to undo. It must act at once, as no step follows.
  ASSERT_LT(f->gameObject()->position().y, 1.9f);
  lc->fanFly();  // the player revived
  EXPECT_NEAR(f->gameObject()->position().y, 2, 1e-5);
  EXPECT_FALSE(f->box->isTrigger);
}

TEST_F(TrapTest, FanPlatformIgnoresAPlayerBelowIt) {
  fan* f = spawn<fan>("fan", {0, 2, 0});
  ASSERT_NE(f, nullptr);
  player* p = spawnPlayer({0, 1.5f, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  f->onContactBegin(touching(p->gameObject()));
  EXPECT_FALSE(f->isFall);
  // Twice the wait of about 1.5 s, so a drop started by mistake would show in the height by now.
  run(3);
  EXPECT_NEAR(f->gameObject()->position().y, 2, 1e-5);
}

// ---- placement from a level map ---------------------------------------------------------------

TEST_F(TrapTest, TrapsArePlacedFromALevelMap) {
  // Built from the source directory given at compile time, so the test does not depend on the
  // directory it is run from.
  const std::string file = std::string(PL_SOURCE_DIR) + "/tests/fixtures/traps/traps.tmj";
  Json node = loadTiledMapFile(file, "T01");
  GameObject* root = engine_->build(node, file, nullptr);
  ASSERT_NE(root, nullptr) << engine_->lastLoadError();
  engine_->step();
  auto* h = engine_->findObjectOfType<spikeHead>();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->position.size(), 4u);
  EXPECT_TRUE(h->fourPoint);
  // Compares two waypoints with each other, so the check does not depend on where in the map the
  // trap stands.
  EXPECT_NEAR(h->position[2].y - h->position[1].y, 1.0f, 1e-4);
  auto* saw = engine_->findObjectOfType<sawMove>();
  ASSERT_NE(saw, nullptr);
  EXPECT_EQ(saw->position.size(), 2u);
  EXPECT_FLOAT_EQ(saw->speed, 2);
  bool water = false, dry = false;
  // The conditional picks one of the two variables and sets it, so both end up true only if the
  // map holds at least one of each kind. The cast relies on the lookup being by the class name
  // "spikes".
  for (Behaviour* b : engine_->findComponents("spikes")) (static_cast<spikes*>(b)->water ? water : dry) = true;
  EXPECT_TRUE(water && dry);
  auto* bf = engine_->findObjectOfType<blueFan>();
  ASSERT_NE(bf, nullptr);
  EXPECT_TRUE(bf->n);
  // The sign must survive loading: a negative speed blows the other way along the axis.
  EXPECT_FLOAT_EQ(bf->windDirection, -2);
}

}  // namespace
