// The enemies: the life cycle every kind shares (freeze, damage bullets, death, removal, kill
// report and score) over the shipped templates of each kind, and the cases where kinds differ:
// the angry pig's two stomp heights, the rock's split children, the snail's shell, the turtle's
// spikes, the mushroom on spikes, and placement from a level map.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "enemies/angrypig.h"
#include "enemies/enemy.h"
#include "enemies/mushroom.h"
#include "enemies/radish.h"
#include "enemies/rock.h"
#include "enemies/slime.h"
#include "enemies/snail.h"
#include "enemies/turtle.h"
#include "flow/countBot.h"
#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/data/TiledMap.h"
#include "platform/media/Sprite.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"
#include "state/Data.h"
#include "tests/PlacedKindTest.h"

using namespace pl;

// An enemy of any tag whose die() only counts: what a kicked shell runs into.
class shellTarget : public enemy {
  PL_CLASS(shellTarget)
 public:
  int died = 0;
  void die() override { ++died; }
};
PL_REGISTER(shellTarget) { c.base<enemy>(); }

namespace {

class EnemyTest : public PlacedKindTest {
 protected:
  void SetUp() override {
    PlacedKindTest::SetUp();
    GameObject* level = engine_->createObject("enemies");
    engine_->createObject("someEnemy", level);
    bot_ = level->addComponent<countBot>();
  }

  // The shipped template of `kind` at `at`, walking towards a waypoint 1 unit to its left.
  enemy* spawn(const std::string& kind, Vec3 at = {0, 0, 0}) {
    GameObject* go = engine_->instantiate(kind, at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    if (!go) return nullptr;
    auto* e = go->getComponent<enemy>();
    EXPECT_NE(e, nullptr);
    if (e) e->position = {at, at + Vec3(-1, 0, 0)};
    if (auto* r = dynamic_cast<rock*>(e)) r->position1 = r->position2 = e->position;
    if (e && e->rb) e->rb->setGravityScale(0);  // no floor here
    engine_->step();                               // start()
    return e;
  }
  void solid(enemy* e, GameObject* other) { e->onContactBegin(touching(other)); }
  void trigger(enemy* e, GameObject* other) { e->onTriggerBegin(touching(other)); }

  countBot* bot_ = nullptr;
};

// ---- the shared life cycle, kind by kind -------------------------------------------------------

struct KindCase {
  const char* kind;
  const char* deadFlag;  // the dead flag's reflected name
  bool bulletSide;       // a damage bullet records its side
  Vec2 flingFromRight;   // velocity after a bullet from the right
  Vec2 flingFromLeft;
  bool keepsFacing;      // the death spin keeps a right facing
  float spinTime;
  int dyingValue;
  float stateAt;  // the removal's state step (< 0: none)
  int stateValue;
  float destroyAt;
  bool alwaysCalf;  // the ice block shows without the effect setting
};

void PrintTo(const KindCase& k, std::ostream* os) { *os << k.kind; }

const KindCase kKinds[] = {
    {"mushroom", "isdie", true, {-3, 3}, {3, 3}, true, 1.0f, 2, 0.2f, 0, 0.9f, true},
    {"angrypig", "isdie", true, {-3, 3}, {3, 3}, true, 1.0f, 3, 0.2f, 0, 0.9f, false},
    {"rock", "isdie", true, {-3, 3}, {3, 3}, true, 1.0f, 2, 0.2f, 0, 0.9f, false},
    {"slime", "isdie", true, {-3, 3}, {3, 3}, true, 1.0f, 1, 0.2f, 0, 0.9f, false},
    {"radish", "isDie", false, {0, 4}, {0, 4}, true, 1.0f, 2, -1, 0, 0.8f, false},
    {"snail", "isdie", true, {-3, 3}, {3, 3}, true, 0.7f, 6, 0.2f, 3, 0.5f, false},
    {"turtle", "isDie", false, {0, 3}, {0, 3}, false, 1.0f, 2, 0.2f, 0, 0.9f, false},
};

class KindLifeCycle : public EnemyTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindLifeCycle, FreezeLastsWholeSecondsOfScaledTimeAndRestoresTheSpeed) {
  const KindCase& k = GetParam();
  Data::time_freeze.set(2);
  Data::Show_effect.set(false);  // only the mushroom shows its ice block then
  enemy* e = spawn(k.kind);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->skeleton);
  ASSERT_TRUE(e->calf);
  e->skeleton->timeScale = 1.5f;
  ASSERT_FALSE(e->calf->activeSelf()) << "hidden until frozen";
  Ref<GameObject> bullet(tagged("fire_ice", {0, 0, 0}));
  trigger(e, bullet.get());
  engine_->step();
  EXPECT_FALSE(bullet) << "the ice bullet is used up";
  EXPECT_TRUE(e->ice);
  EXPECT_FLOAT_EQ(e->skeleton->timeScale, 0);
  EXPECT_EQ(e->calf->activeSelf(), k.alwaysCalf);

  // A second ice bullet on a frozen enemy is destroyed and changes nothing.
  Ref<GameObject> second(tagged("fire_ice", {0, 0, 0}));
  trigger(e, second.get());
  engine_->step();
  EXPECT_FALSE(second);

  run(1.8);
  EXPECT_TRUE(e->ice);
  Time::setTimeScale(0);  // paused: the freeze holds
  run(5);
  EXPECT_TRUE(e->ice);
  Time::setTimeScale(1);
  run(0.3);
  EXPECT_FALSE(e->ice);
  EXPECT_FLOAT_EQ(e->skeleton->timeScale, 1.5f) << "played on at the speed it had";
  EXPECT_FALSE(e->calf->activeSelf());
}

TEST_P(KindLifeCycle, IceBlockFollowsTheEffectSetting) {
  Data::Show_effect.set(true);
  enemy* e = spawn(GetParam().kind);
  ASSERT_NE(e, nullptr);
  e->freeze();
  EXPECT_TRUE(e->calf->activeSelf());
}

TEST_P(KindLifeCycle, DamageBulletFlingsAwayFromItsSide) {
  const KindCase& k = GetParam();
  for (const bool fromRight : {true, false}) {
    SCOPED_TRACE(fromRight ? "bullet from the right" : "bullet from the left");
    enemy* e = spawn(k.kind, {fromRight ? 0.0f : 10.0f, 0, 0});
    ASSERT_NE(e, nullptr);
    const float x = e->gameObject()->position().x;
    Ref<GameObject> bullet(tagged("die", {x + (fromRight ? 0.2f : -0.2f), 0, 0}));
    solid(e, bullet.get());
    EXPECT_TRUE(e->isDead());
    EXPECT_EQ(e->d1, k.bulletSide && fromRight);
    EXPECT_EQ(e->d2, k.bulletSide && !fromRight);
    const Vec2 v = e->rb->velocity();
    const Vec2 want = fromRight ? k.flingFromRight : k.flingFromLeft;
    EXPECT_FLOAT_EQ(v.x, want.x);
    EXPECT_FLOAT_EQ(v.y, want.y);
    EXPECT_EQ(e->getState(), k.dyingValue);
    engine_->step();
    EXPECT_FALSE(bullet) << "the bullet is destroyed";
  }
}

TEST_P(KindLifeCycle, SecondDieScoresAgainButCountsOneKill) {
  const KindCase& k = GetParam();
  enemy* e = spawn(k.kind);
  ASSERT_NE(e, nullptr);
  gc_->point = 0;
  e->die();
  e->die();
  EXPECT_EQ(bot_->countKill, 1);
  EXPECT_EQ(gc_->point, 2 * gc_->point_monter);
  // The dead flag is readable under the kind's own name.
  const FieldInfo* f = e->classInfo().field(k.deadFlag);
  ASSERT_NE(f, nullptr) << k.deadFlag;
  WriteContext w;
  EXPECT_EQ(f->get(*e, w), Json(true));
}

TEST_P(KindLifeCycle, RemovalStepsAndSpin) {
  const KindCase& k = GetParam();
  enemy* e = spawn(k.kind);
  ASSERT_NE(e, nullptr);
  e->turn(180);
  engine_->step();
  ASSERT_TRUE(e->facingRight());
  Ref<GameObject> go(e->gameObject());
  e->die();
  EXPECT_EQ(e->getState(), k.dyingValue);
  double t = 0;
  auto until = [&](double at) {
    run(at - t);
    t = at;
  };
  if (k.stateAt > 0) {
    until(k.stateAt - 0.05);
    EXPECT_EQ(e->getState(), k.dyingValue);
    until(k.stateAt + 0.05);
    EXPECT_EQ(e->getState(), k.stateValue);
  }
  until(std::min(k.spinTime, k.destroyAt - 0.05f) + 0.02);
  if (k.spinTime < k.destroyAt) {
    const Vec3 r = go->eulerAngles();
    EXPECT_NEAR(std::fmod(r.z + 360, 360), 280, 1) << "toppled to -80";
    EXPECT_EQ(e->facingRight(), k.keepsFacing);
  }
  until(k.destroyAt - 0.05);
  EXPECT_TRUE(go) << "still there just before its removal";
  until(k.destroyAt + 0.05);
  EXPECT_FALSE(go) << "removed";
}

TEST_P(KindLifeCycle, FrozenEnemyShotDiesAtOnceAndIsRemovedWhileFrozen) {
  const KindCase& k = GetParam();
  Data::time_freeze.set(5);
  enemy* e = spawn(k.kind);
  ASSERT_NE(e, nullptr);
  e->freeze();
  Ref<GameObject> go(e->gameObject());
  solid(e, tagged("die", {1, 0, 0}));
  EXPECT_TRUE(e->isDead());
  EXPECT_TRUE(e->ice) << "dying does not end the freeze";
  run(k.destroyAt + 0.1);
  EXPECT_FALSE(go);
  // A dead enemy leaves ice bullets alone.
  enemy* d = spawn(k.kind, {20, 0, 0});
  d->die();
  Ref<GameObject> bullet(tagged("fire_ice", {20, 0, 0}));
  trigger(d, bullet.get());
  engine_->step();
  EXPECT_TRUE(bullet);
  EXPECT_FALSE(d->ice);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindLifeCycle, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.kind); });

TEST_F(EnemyTest, NoBotCounterStillScores) {
  engine_->destroy(bot_->gameObject());
  engine_->step();
  enemy* e = spawn("mushroom");
  gc_->point = 0;
  e->die();
  EXPECT_EQ(gc_->point, gc_->point_monter);
}

// ---- the waypoint patrol -----------------------------------------------------------------------

TEST_F(EnemyTest, PatrolWalksBackAndForthFacingItsWayAndPausesAtWaypoints) {
  // Created on its first waypoint, the second 1 unit to its left: it arrives at once, turns
  // left and pauses with state 0.
  auto* m = static_cast<mushroom*>(spawn("mushroom", {0, 0, 0}));
  m->speed = 1;
  EXPECT_TRUE(m->move);
  EXPECT_EQ(m->getState(), 0);
  EXPECT_FALSE(m->facingRight());
  EXPECT_EQ(m->nextPostIndex, 1);
  EXPECT_TRUE(m->first);
  run(0.55);
  EXPECT_FALSE(m->move);
  EXPECT_EQ(m->getState(), 1);
  run(0.5);
  EXPECT_NEAR(m->gameObject()->position().x, -0.5f, 0.1f);
  run(0.8);  // at the second waypoint it turns right and pauses again
  EXPECT_NEAR(m->gameObject()->position().x, -1, 0.1f) << "arrived: within 0.1 of the waypoint";
  EXPECT_TRUE(m->facingRight());
  EXPECT_TRUE(m->move);
  EXPECT_EQ(m->nextPostIndex, 0);
}

// A walker killed while it stands at a waypoint stays dead: the end of the pause neither sets it
// walking again nor holds the falling body on its path.
struct PauseCase {
  const char* kind;
  double pause;
};
void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.kind; }
class DeathDuringPause : public EnemyTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(DeathDuringPause, TheBodyFallsOn) {
  enemy* e = spawn(GetParam().kind);
  ASSERT_TRUE(e->move) << "paused at its first waypoint";
  e->rb->setGravityScale(1);
  e->die();
  run(GetParam().pause + 0.1);
  EXPECT_TRUE(e->move);
  EXPECT_NE(e->getState(), 1);
  EXPECT_LT(e->gameObject()->position().y, -0.3f) << "falling, not walking";
}
const PauseCase kPauseCases[] = {{"mushroom", 0.5}, {"angrypig", 0.6}, {"rock", 0.6}};
INSTANTIATE_TEST_SUITE_P(Walkers, DeathDuringPause, ::testing::ValuesIn(kPauseCases),
                         [](const ::testing::TestParamInfo<PauseCase>& i) { return std::string(i.param.kind); });

// ---- kinds -------------------------------------------------------------------------------------

TEST_F(EnemyTest, MushroomOnSpikesDiesWithoutFlingOnlyWhileWalking) {
  auto* m = static_cast<mushroom*>(spawn("mushroom"));
  m->move = true;  // standing at a waypoint
  trigger(m, tagged("spikes", {0, 0, 0}));
  EXPECT_FALSE(m->isDead());
  m->move = false;
  m->rb->setVelocity({0.5f, -0.25f});
  trigger(m, tagged("spikes", {0, 0, 0}));
  EXPECT_TRUE(m->isDead());
  EXPECT_FLOAT_EQ(m->rb->velocity().x, 0.5f);
  EXPECT_FLOAT_EQ(m->rb->velocity().y, -0.25f);
}

TEST_F(EnemyTest, AngryPigCountsOnlyStompsFromHighEnough) {
  auto* pig = static_cast<angrypig*>(spawn("angrypig"));
  const float speed = pig->speed;
  // The player 0.35 above: the player's rules bounce it, the pig stays calm.
  solid(pig, tagged("player", {0, 0.35f, 0}));
  EXPECT_EQ(pig->counT, 0);
  EXPECT_EQ(pig->skeleton->skin(), "basic");
  // 0.4 above: counted, and the first makes it angry.
  solid(pig, tagged("player", {0, 0.4f, 0}));
  EXPECT_EQ(pig->counT, 1);
  EXPECT_EQ(pig->skeleton->skin(), "hunger");
  EXPECT_EQ(pig->getState(), 2);
  EXPECT_FLOAT_EQ(pig->speed, speed + 2);
  EXPECT_FLOAT_EQ(pig->timeDelayPsSand, 0.42f);
  // A second counted stomp does not add speed again; a third is not counted.
  solid(pig, tagged("player", {0, 0.5f, 0}));
  solid(pig, tagged("player", {0, 0.5f, 0}));
  EXPECT_EQ(pig->counT, 2);
  EXPECT_FLOAT_EQ(pig->speed, speed + 2);

  // The player's "af" trigger leaving it 0.3 above angers a calm pig.
  auto* calm = static_cast<angrypig*>(spawn("angrypig", {5, 0, 0}));
  calm->onTriggerEnd(touching(tagged("af", {5, 0.29f, 0})));
  EXPECT_EQ(calm->counT, 0);
  calm->onTriggerEnd(touching(tagged("af", {5, 0.3f, 0})));
  EXPECT_EQ(calm->counT, 1);
  EXPECT_EQ(calm->skeleton->skin(), "hunger");
}

TEST_F(EnemyTest, AngryPigWalksOnWithoutPausing) {
  auto* pig = static_cast<angrypig*>(spawn("angrypig"));
  EXPECT_TRUE(pig->move) << "a calm pig pauses at its first waypoint";
  run(0.65);
  EXPECT_FALSE(pig->move);
  pig->counT = 1;
  pig->nextPostIndex = 0;
  pig->nextPost = pig->gameObject()->position();
  engine_->step();
  EXPECT_FALSE(pig->move);
  EXPECT_EQ(pig->nextPostIndex, 1);
}

TEST_F(EnemyTest, RockSplitsIntoAFastAndASlowChildThatScoreButDoNotCount) {
  auto* r = static_cast<rock*>(spawn("rock", {2, 0, 0}));
  engine_->createObject("player");  // children vanish without one
  r->speed = 1;
  r->position1 = {{3, 0, 0}, {2, 0, 0}};
  r->position2 = {{4, 0, 0}, {5, 0, 0}};
  const size_t before = engine_->findAllWithTag("rock").size();
  r->de();
  r->die();
  std::vector<rock*> children;
  for (GameObject* go : engine_->findAllWithTag("rock"))
    if (auto* c = go->getComponent<rock>(); c && c != r) children.push_back(c);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(engine_->findAllWithTag("rock").size(), before + 2);
  EXPECT_GE(children[0]->speed, 1 + 0.9f);
  EXPECT_LE(children[0]->speed, 1 + 1.3f);
  EXPECT_GE(children[1]->speed, 1 - 0.5f);
  EXPECT_LE(children[1]->speed, 1 - 0.2f);
  for (rock* c : children) {
    EXPECT_FALSE(c->notChild);
    EXPECT_EQ(c->position, r->position1);
    EXPECT_EQ(c->position1, r->position2);
  }
  EXPECT_LT(children[0]->skeleton->sortingOrder, children[1]->skeleton->sortingOrder) << "the second in front";
  engine_->step();
  EXPECT_TRUE(children[0]->facingRight()) << "turned right, walking to its first waypoint on the right";
  EXPECT_GT(children[0]->gameObject()->position().x, 2);
  EXPECT_EQ(bot_->countKill, 1) << "the parent counted";

  gc_->point = 0;
  children[0]->die();
  EXPECT_EQ(bot_->countKill, 1) << "a child does not count";
  EXPECT_EQ(gc_->point, gc_->point_monter) << "but scores";
}

TEST_F(EnemyTest, RockThatDoesNotSplitAndChildrenWithoutAPlayer) {
  auto* r = static_cast<rock*>(spawn("rock", {2, 0, 0}));
  r->notInstantiate = true;
  const size_t before = engine_->findAllWithTag("rock").size();
  r->de();
  EXPECT_EQ(engine_->findAllWithTag("rock").size(), before);
  // A split child with no player in the scene removes itself.
  Ref<GameObject> go(engine_->instantiate("rock_small", {6, 0, 0}, identityRotation()));
  ASSERT_TRUE(go);
  ASSERT_NE(go->getComponent<rock>(), nullptr);
  EXPECT_FALSE(go->getComponent<rock>()->notChild);
  engine_->step();
  EXPECT_FALSE(go);
}

TEST_F(EnemyTest, SlimeDropsAppearUnlessFrozenAndLast1_4Seconds) {
  auto* s = static_cast<slime*>(spawn("slime"));
  engine_->createObject("player")->addComponent<shellTarget>();  // a stand-in object for the player
  s->cancelInvoke("createChild");
  s->freeze();
  s->createChild();
  EXPECT_TRUE(engine_->findComponents("childSlime").empty()) << "no drop while frozen";
  s->ice = false;
  s->createChild();
  ASSERT_EQ(engine_->findComponents("childSlime").size(), 1u);
  Ref<GameObject> drop(engine_->findComponents("childSlime")[0]->gameObject());
  static_cast<childSlime*>(drop->getComponent("childSlime"))->players.reset(s->gameObject());
  run(1.3);
  EXPECT_TRUE(drop);
  run(0.2);
  EXPECT_FALSE(drop);
}

TEST_F(EnemyTest, RadishLosesItsLeavesOnceAndRunsAtItsSpeed) {
  auto* r = static_cast<radish*>(spawn("radish"));
  trigger(r, tagged("player", {0, 0.31f, 0}));
  EXPECT_EQ(r->counT, 0) << "too low";
  trigger(r, tagged("af", {0, -1, 0}));
  EXPECT_EQ(r->counT, 1) << "af counts at any height";
  EXPECT_TRUE(r->touchBD);
  EXPECT_EQ(r->getState(), 1);
  EXPECT_FLOAT_EQ(r->rb->gravityScale, 3);
  const float speed = r->speed;
  trigger(r, tagged("player", {0, 0.32f, 0}));
  EXPECT_EQ(r->counT, 2);
  EXPECT_FLOAT_EQ(r->speed, speed) << "no second leaf loss";
  EXPECT_TRUE(r->box->isTrigger);
  run(0.35);
  EXPECT_FALSE(r->box->isTrigger) << "solid 0.3 s after the first stomp";
  // Landing: runs facing its way at moveSpeed, turns at edge markers.
  r->moveSpeed = 2;
  solid(r, tagged("boderDown", {0, -1, 0}));
  EXPECT_EQ(r->getState(), 3);
  EXPECT_EQ(r->dirX, -1);
  engine_->step();
  EXPECT_FLOAT_EQ(r->rb->velocity().x, -2);
  trigger(r, tagged("borderDownFake", {-1, 0, 0}));
  EXPECT_EQ(r->dirX, 1);
  run(0.1);
  EXPECT_TRUE(r->facingRight());
  EXPECT_FLOAT_EQ(r->rb->velocity().x, 2);
}

// ---- the snail's shell -------------------------------------------------------------------------

struct ShellCase {
  const char* tag;
  bool killed;
};
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.tag; }

class ShellKills : public EnemyTest, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ShellKills, KickedShellKillsOnlyTheListedKinds) {
  auto* s = static_cast<snail*>(spawn("snail"));
  GameObject* other = tagged(GetParam().tag, {0.3f, 0, 0});
  auto* target = other->addComponent<shellTarget>();
  s->countT = 1;  // shut: a touch does not kill
  solid(s, other);
  EXPECT_EQ(target->died, 0);
  s->countT = 2;
  solid(s, other);
  EXPECT_EQ(target->died, GetParam().killed ? 1 : 0);
}

const ShellCase kShellCases[] = {
    {"radish", true},    {"angrypig", true}, {"rock", true},  {"ghost", true},    {"slime", true},
    {"duck", true},      {"bunny", true},    {"turtle", true}, {"chameleon", true}, {"mushroom", true},
    {"trunk", true},     {"plant", true},    {"gaw", true},   {"rino", true},     {"chicken", true},
    {"bat", false},      {"bee", false},     {"blueBird", false}, {"skull", false}, {"snail", false},
};
INSTANTIATE_TEST_SUITE_P(Tags, ShellKills, ::testing::ValuesIn(kShellCases),
                         [](const ::testing::TestParamInfo<ShellCase>& i) { return std::string(i.param.tag); });

TEST_F(EnemyTest, SnailShutKickAndWalkOut) {
  auto* s = static_cast<snail*>(spawn("snail"));
  s->moveSpeed = 1;
  // From the side while walking: no change.
  trigger(s, tagged("player", {0.3f, 0.1f, 0}));
  EXPECT_EQ(s->countT, 0);
  // From above: shut, pushed away from the player (who is to the right).
  trigger(s, tagged("player", {0.05f, 0.32f, 0}));
  EXPECT_EQ(s->countT, 1);
  EXPECT_TRUE(s->notRun);
  EXPECT_FLOAT_EQ(s->rb->velocity().x, -3);
  EXPECT_FLOAT_EQ(s->ccTr->size.get().x, 0.2f);
  EXPECT_FLOAT_EQ(s->ccCl->size.get().x, 0);
  run(0.25);
  EXPECT_EQ(s->getState(), 3);
  // A touch from the left kicks it to the right at moveSpeed + 2.5.
  trigger(s, tagged("player", {s->gameObject()->position().x - 0.3f, 0, 0}));
  EXPECT_EQ(s->countT, 2);
  EXPECT_EQ(s->getState(), 4);
  EXPECT_EQ(s->dirX, 1);
  engine_->step();
  EXPECT_FLOAT_EQ(s->rb->velocity().x, 3.5f);
  // 6 s after the kick it walks again, whatever the phase.
  trigger(s, tagged("player", {0, 0, 0}));
  EXPECT_EQ(s->countT, 3);
  run(6.05);
  EXPECT_EQ(s->countT, 0);
  EXPECT_FLOAT_EQ(s->moveSpeed, 1);
  EXPECT_EQ(s->getState(), 1);
}

TEST_F(EnemyTest, SnailTurnsAtWallsButNotTwiceIn0_2sNorAtCameraMarkers) {
  auto* s = static_cast<snail*>(spawn("snail"));
  GameObject* marker = tagged("sol", {-0.3f, 0, 0});
  marker->setLayer(8);
  trigger(s, marker);
  EXPECT_FLOAT_EQ(s->dirX, -1) << "layer 8 markers do not turn it";
  GameObject* wall = tagged("sol", {-0.3f, 0, 0});
  trigger(s, wall);
  EXPECT_FLOAT_EQ(s->dirX, 1);
  EXPECT_FLOAT_EQ(s->rb->velocity().x, 5);
  trigger(s, wall);
  EXPECT_FLOAT_EQ(s->dirX, 1) << "not again within 0.2 s";
  solid(s, tagged("borderDownFake", {0.3f, 0, 0}));
  EXPECT_FLOAT_EQ(s->dirX, -1) << "a solid edge marker always turns it";
  run(0.25);
  trigger(s, wall);
  EXPECT_FLOAT_EQ(s->dirX, 1);
}

// ---- the turtle's spikes -----------------------------------------------------------------------

TEST_F(EnemyTest, TurtleSpikeCycleAndFreezeHold) {
  auto* t = static_cast<turtle*>(spawn("turtle"));
  ASSERT_TRUE(t->childT);
  t->cancelInvoke("attck");
  t->spawnTime = 1;
  t->timeDelay = 2;
  t->invokeRepeating("attck", 1, 2);
  EXPECT_EQ(t->getCountT(), 1);
  run(1.05);  // first step: spikes out
  EXPECT_EQ(t->countT, 2);
  EXPECT_EQ(t->getState(), 4);
  EXPECT_FALSE(t->childT->activeSelf());
  run(0.3);
  EXPECT_TRUE(t->childT->activeSelf());
  run(0.3);
  EXPECT_EQ(t->getState(), 1);
  run(1.4);  // t = 3.05: pulling in
  EXPECT_EQ(t->countT, 3);
  EXPECT_EQ(t->getState(), 3);
  run(0.6);
  EXPECT_FALSE(t->childT->activeSelf());
  EXPECT_EQ(t->getState(), 0);
  // Frozen over a step: the phase stays.
  Data::time_freeze.set(3);
  t->freeze();
  run(2);
  EXPECT_EQ(t->countT, 3);
  run(1.5);
  EXPECT_EQ(t->countT, 4) << "resumes after the thaw";
}

TEST_F(EnemyTest, TurtleStopEndsTheCycle) {
  auto* t = static_cast<turtle*>(spawn("turtle"));
  t->cancelInvoke("attck");
  t->stop = true;
  t->invokeRepeating("attck", 0.1, 0.5);
  run(2);
  EXPECT_EQ(t->countT, 2);
}

// ---- the shipped player meets the shipped kinds -----------------------------------------------

struct MeetCase {
  const char* kind;
  bool stompKills;  // landing on it once kills it (the pig needs two counted stomps first)
};
void PrintTo(const MeetCase& c, std::ostream* os) { *os << c.kind; }

class PlayerMeetsKind : public EnemyTest, public ::testing::WithParamInterface<MeetCase> {
 protected:
  void floor() {
    GameObject* go = tagged("boderDown", {0, -0.16f, 0});
    go->setLayer(16);
    go->addComponent<BoxCollider2D>()->size = {40, 0.32f};
  }
  // The kind standing on the floor at x, held on its spot (its origin is a little under its feet).
  enemy* standing(float x) {
    enemy* e = spawn(GetParam().kind, {x, -0.13f, 0});
    if (e) e->position = {e->gameObject()->position()};
    if (auto* s = dynamic_cast<snail*>(e)) s->moveSpeed = 0;
    if (e && e->rb) e->rb->setGravityScale(0);
    return e;
  }
  player* drop(Vec3 at) {
    GameObject* go = engine_->instantiate("player", at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    return go ? go->getComponent<player>() : nullptr;
  }
};

TEST_P(PlayerMeetsKind, LandingOnTopStompsAndWalkingIntoItHurts) {
  floor();
  enemy* e = standing(0);
  ASSERT_NE(e, nullptr);
  if (auto* r = dynamic_cast<radish*>(e)) r->counT = 1, r->box->setTrigger(false);  // on the ground already
  player* p = drop({0, 0.9f, 0});
  ASSERT_NE(p, nullptr);
  bool bounced = false;
  for (int i = 0; i < 90 && !e->isDead(); ++i) {
    engine_->step();
    if (p->rb->velocity().y > 2) bounced = true;
    if (bounced && p->rb->velocity().y < 0 && !e->isDead() && p->gameObject()->position().y < 0.6f) break;
  }
  if (!GetParam().stompKills) {
    // Calm, then angry: it takes more landings.
    for (int landing = 0; landing < 4 && !e->isDead(); ++landing) {
      p->gameObject()->setPosition({0, 0.9f, 0});
      p->rb->setVelocity({0, 0});
      for (int i = 0; i < 60 && !e->isDead(); ++i) engine_->step();
    }
  }
  EXPECT_TRUE(e->isDead()) << "stomped from above";
  EXPECT_TRUE(bounced) << "the player bounced off it";
  EXPECT_FALSE(p->canDie);
  EXPECT_EQ(bot_->countKill, 1);

  // Another one walked into from the side hurts the player.
  enemy* side = standing(1.2f);
  if (auto* r = dynamic_cast<radish*>(side)) r->counT = 1, r->box->setTrigger(false);
  p->gameObject()->setPosition({0.6f, 0.2f, 0});
  p->rb->setVelocity({0, 0});
  engine_->runFrames(20);
  p->btRunRDown();
  for (int i = 0; i < 120 && !p->canDie; ++i) engine_->step();
  EXPECT_TRUE(p->canDie) << "hurt from the side";
  EXPECT_FALSE(side->isDead());
}

const MeetCase kMeetCases[] = {{"mushroom", true}, {"angrypig", false}, {"rock", true},  {"slime", true},
                               {"radish", true},   {"turtle", true}};
INSTANTIATE_TEST_SUITE_P(Kinds, PlayerMeetsKind, ::testing::ValuesIn(kMeetCases),
                         [](const ::testing::TestParamInfo<MeetCase>& i) { return std::string(i.param.kind); });

// ---- placement from a level map ---------------------------------------------------------------

TEST_F(EnemyTest, KindsArePlacedFromALevelMapWithTheirWaypoints) {
  const std::string file = std::string(PL_SOURCE_DIR) + "/tests/fixtures/enemies/walkers.tmj";
  Json node = loadTiledMapFile(file, "E01");
  GameObject* root = engine_->build(node, file, nullptr);
  ASSERT_NE(root, nullptr) << engine_->lastLoadError();
  engine_->step();
  auto* m = engine_->findObjectOfType<mushroom>();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->position.size(), 2u);
  EXPECT_NEAR(m->position[1].x - m->position[0].x, 1.6f, 1e-4);
  EXPECT_FLOAT_EQ(m->speed, 1.5f);
  auto* t = engine_->findObjectOfType<turtle>();
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->timeDelay, 3);
  auto* cb = engine_->findObjectOfType<countBot>(true);
  ASSERT_NE(cb, nullptr);
}

}  // namespace
