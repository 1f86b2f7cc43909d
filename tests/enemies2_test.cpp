// The jumpers, bouncers, chargers and shooters over their shipped templates: each kind's death
// by bullet, stomp and shell, the bunny's turns and saw jumps, the duck's hop schedules, the
// skull's bounces, the player sensor's sight line, the rino's readiness, the chameleon's strike
// distance, shots begun before a freeze, the trunk's patrol after losing sight, and placement
// from a level map.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "enemies/bunny.h"
#include "enemies/chameleon.h"
#include "enemies/duck.h"
#include "enemies/gaw.h"
#include "enemies/plant.h"
#include "enemies/rino.h"
#include "enemies/rinoextra.h"
#include "enemies/skull.h"
#include "enemies/snail.h"
#include "enemies/trunk.h"
#include "flow/countBot.h"
#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/data/TiledMap.h"
#include "platform/media/Tween.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"
#include "player/playerWeapons.h"
#include "state/Data.h"
#include "tests/PlacedKindTest.h"

using namespace pl;

namespace {

// Shared fixture for the tests below. It builds a real engine scene from shipped templates and
// then either calls an enemy's contact handlers by hand or steps the engine so that sensors,
// timers and tweens act on their own. A handler called directly takes effect at once, so a test
// can read the result without a frame in between. Anything that start() reads has to be set
// through the `before` hook of spawn(), because spawn() itself runs the first frame.
class Enemies2Test : public PlacedKindTest {
 protected:
  // The base set-up has to come first because it provides engine_. The countBot is added before
  // any enemy exists, so deaths in the tests have a counter to report to.
  void SetUp() override {
    PlacedKindTest::SetUp();
    GameObject* level = engine_->createObject("enemies");
    bot_ = level->addComponent<countBot>();
  }

  // The shipped template of `kind` at `at`, held still in the air (no gravity); `before` runs
  // before its start().
  template <class K = enemy>
  K* spawn(const std::string& kind, Vec3 at = {0, 0, 0}, const std::function<void(K*)>& before = {}) {
    // The EXPECT records the load error but does not end the test, and a function that returns a
    // value cannot use ASSERT. Null is returned instead, for the caller to check.
    GameObject* go = engine_->instantiate(kind, at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    if (!go) return nullptr;
    // The component is looked up by the base type and then cast, so asking for the wrong K for a
    // template fails here with the kind's name rather than later in the test.
    auto* e = dynamic_cast<K*>(go->getComponent<enemy>());
    EXPECT_NE(e, nullptr) << kind;
    if (!e) return nullptr;
    // Without gravity an enemy needs no floor and its vertical velocity changes only through its
    // own code. Tests that need it to rest on a floor turn gravity back on or hold its position.
    if (e->rb) e->rb->setGravityScale(0);
    if (before) before(e);
    // One frame has already passed when the caller gets the enemy, so fields changed afterwards
    // come too late for start().
    engine_->step();  // start()
    return e;
  }
  // A static box of `size` at `at`, tagged.
  GameObject* solidBox(const std::string& tag, Vec3 at, Vec2 size, int layer = 0) {
    GameObject* go = tagged(tag, at);
    go->setLayer(layer);
    go->addComponent<BoxCollider2D>()->size = size;
    return go;
  }
  // Delivers a solid contact straight to the handler, bypassing the physics world; neither body
  // needs to overlap the other or even have a collider.
  void solid(enemy* e, GameObject* other) { e->onContactBegin(touching(other)); }
  // The same shortcut for a trigger overlap. Keeping the two apart lets KindDeath check that a
  // kind reacts to one sort of contact and ignores the other.
  void trigger(enemy* e, GameObject* other) { e->onTriggerBegin(touching(other)); }
  // The full shipped player, for tests that need its behaviour; playerBox() is enough where
  // something only has to be seen.
  player* playerAt(Vec3 at) {
    GameObject* go = engine_->instantiate("player", at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    return go ? go->getComponent<player>() : nullptr;
  }
  // A sensor at `at` serving `e` as kind `n`, its sight line ending at `vtRight`.
  rinoextra* sensor(int n, enemy* e, Vec3 at, float vtRight) {
    GameObject* go = engine_->instantiate("rinoextra", at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    auto* s = go->getComponent<rinoextra>();
    // The kind number and the enemy reference are set independently, so a test can deliberately
    // pair a number with an enemy of another type.
    s->n = n;
    s->vtRight = vtRight;
    // Exactly the slot matching the enemy's real type is filled; the other casts give null and
    // leave their slots as the template has them. No frame is run here, so the caller can still
    // change the sensor before its first look.
    if (auto* r = dynamic_cast<rino*>(e)) s->rinos.reset(r);
    if (auto* g = dynamic_cast<gaw*>(e)) s->gaws.reset(g);
    if (auto* p = dynamic_cast<plant*>(e)) s->plants.reset(p);
    if (auto* t = dynamic_cast<trunk*>(e)) s->trunks.reset(t);
    if (auto* c = dynamic_cast<chameleon*>(e)) s->chameleons.reset(c);
    // Layer 11 matters: the masked case in kSightCases keeps only bit 11, so this box stays
    // visible while a wall on layer 16 drops out.
    return s;
  }
  // A stand-in for the player the sight line can hit: a solid box tagged "player".
  GameObject* playerBox(Vec3 at) { return solidBox("player", at, {0.2f, 0.3f}, 11); }

  // Not owned by the fixture; it belongs to the object created in SetUp().
  countBot* bot_ = nullptr;
};

// ---- death, kind by kind ----------------------------------------------------------------------

struct KindCase {
  const char* kind;
  // Looked up by name through the class info, because the kinds spell the flag differently
  // ("isDie" or "isdie") and share no common member for it.
  const char* deadFlag;
  bool bulletIsTrigger;  // the damage bullet arrives as a trigger overlap (trigger body)
  // Velocity expected right after the hit. A bullet from the right throws the body left, hence the
  // negative x in the first of the two.
  Vec2 flingFromRight, flingFromLeft;
  // The getState() value while dying. The numbers are each kind's own: 4 for the bunny but 0 for
  // the gaw.
  int dyingValue;
  // Seconds from the hit to the removal of the object, checked to within 0.05 s on either side.
  float destroyAt;
  bool shellKills;       // a kicked snail shell kills it
};
// GoogleTest finds this overload by argument lookup and prints the kind in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const KindCase& k, std::ostream* os) { *os << k.kind; }

// The skull is the exception twice over: it alone is hit through a trigger overlap, and it alone
// survives the kicked shell. The gaw is flung at 4 instead of 3 and stays longest, 2 s.
const KindCase kKinds[] = {
    {"bunny", "isDie", false, {-3, 3}, {3, 3}, 4, 1.2f, true},
    {"duck", "isdie", false, {-3, 3}, {3, 3}, 4, 1.4f, true},
    {"skull", "isDie", true, {-3, 3}, {3, 3}, 4, 1.2f, false},
    {"rino", "isdie", false, {-3, 3}, {3, 3}, 2, 0.6f, true},
    {"gaw", "isdie", false, {-4, 3}, {4, 3}, 0, 2.0f, true},
    {"chameleon", "isdie", false, {-3, 3}, {3, 3}, 3, 1.2f, true},
    {"plant", "isdie", false, {-3, 3}, {3, 3}, 2, 1.0f, true},
    {"trunk", "isdie", false, {-3, 3}, {3, 3}, 3, 0.6f, true},
};

class KindDeath : public Enemies2Test, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindDeath, DamageBulletFlingsAwayFromItsSideAndTheBodyIsRemoved) {
  const KindCase& k = GetParam();
  // Both sides run in one scene, the second enemy 10 units away from where the first one died.
  // Sharing the scene is what makes the kill count at the end 2.
  for (const bool fromRight : {true, false}) {
    SCOPED_TRACE(fromRight ? "bullet from the right" : "bullet from the left");
    enemy* e = spawn(k.kind, {fromRight ? 0.0f : 10.0f, 0, 0});
    ASSERT_NE(e, nullptr);
    // A Ref turns false once its object is destroyed, so the removal can be tested without
    // touching a dead pointer.
    Ref<GameObject> go(e->gameObject());
    const float x = go->position().x;
    // The offset of 0.2 to one side is what tells the enemy where the bullet came from; x is taken
    // from the object so the second pass at 10 works the same way.
    Ref<GameObject> bullet(tagged("die", {x + (fromRight ? 0.2f : -0.2f), 0, 0}));
    // Only the contact its body makes reacts.
    if (k.bulletIsTrigger) solid(e, bullet.get());
    else trigger(e, bullet.get());
    ASSERT_FALSE(e->isDead()) << "the other contact kind does not react";
    if (k.bulletIsTrigger) trigger(e, bullet.get());
    else solid(e, bullet.get());
    ASSERT_TRUE(e->isDead());
    EXPECT_EQ(e->d1, fromRight);
    EXPECT_EQ(e->d2, !fromRight);
    const Vec2 want = fromRight ? k.flingFromRight : k.flingFromLeft;
    EXPECT_FLOAT_EQ(e->rb->velocity().x, want.x);
    EXPECT_FLOAT_EQ(e->rb->velocity().y, want.y);
    EXPECT_EQ(e->getState(), k.dyingValue);
    // Reads the flag through reflection as Json, which also proves that the field is registered
    // under exactly this name.
    const FieldInfo* f = e->classInfo().field(k.deadFlag);
    ASSERT_NE(f, nullptr) << k.deadFlag;
    WriteContext w;
    EXPECT_EQ(f->get(*e, w), Json(true));
    // For the bunny this stops at 1.15 s, and the further 0.1 s reaches 1.25 s, so its removal at
    // 1.2 s has to fall between the two checks.
    run(k.destroyAt - 0.05);
    EXPECT_TRUE(go) << "still there just before its removal";
    EXPECT_FALSE(bullet) << "the bullet is used up";
    run(0.1);
    EXPECT_FALSE(go) << "removed";
  }
  // One kill for each pass of the loop: a death counted twice, or not at all, would show here.
  EXPECT_EQ(bot_->countKill, 2);
}

TEST_P(KindDeath, KickedShellKillsItAsTheShellsListSays) {
  const KindCase& k = GetParam();
  enemy* e = spawn(k.kind, {0.3f, 0, 0});
  auto* s = spawn<snail>("snail", {0, 0, 0});
  ASSERT_NE(e, nullptr);
  ASSERT_NE(s, nullptr);
  // The phase is set directly instead of stomping and kicking the snail, so the test depends only
  // on what a shell in this phase does to its target.
  s->countT = 2;  // kicked
  solid(s, e->gameObject());
  EXPECT_EQ(e->isDead(), k.shellKills);
}

TEST_P(KindDeath, FreezeStopsItAndTheThawRestoresItsSpeed) {
  const KindCase& k = GetParam();
  // Freezes last 1 s here, so the run of 1.1 s below ends just after the thaw.
  Data::time_freeze.set(1);
  Data::Show_effect.set(true);
  enemy* e = spawn(k.kind);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->skeleton);
  ASSERT_TRUE(e->calf);
  // A speed other than 1 is chosen so that a thaw which merely reset the scale to 1, instead of
  // restoring the saved value, would fail.
  e->skeleton->timeScale = 1.5f;
  Ref<GameObject> ice(tagged("fire_ice", {0, 0, 0}));
  trigger(e, ice.get());
  EXPECT_TRUE(e->ice);
  EXPECT_TRUE(e->calf->activeSelf());
  EXPECT_FLOAT_EQ(e->skeleton->timeScale, 0);
  run(1.1);
  EXPECT_FALSE(e->ice);
  EXPECT_FALSE(e->calf->activeSelf());
  EXPECT_FLOAT_EQ(e->skeleton->timeScale, 1.5f);
}

// The generator turns each row into a test name suffix, which GoogleTest requires to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, KindDeath, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.kind); });

// ---- the shipped player lands on each kind -----------------------------------------------------

struct StompCase {
  const char* kind;
  int countT;   // the skull's phase (others: 0)
  bool killed;  // landing on it kills it; otherwise the player is hurt
};
void PrintTo(const StompCase& c, std::ostream* os) { *os << c.kind << "_" << c.countT; }

class PlayerLands : public Enemies2Test, public ::testing::WithParamInterface<StompCase> {};

// Here the real physics decides: the player falls onto the enemy and the contact leads either to a
// stomp or to a hurt player, never both.
TEST_P(PlayerLands, OnTopStompsOrHurtsAsItsRowSays) {
  const StompCase& c = GetParam();
  // A box 0.32 high centred at -0.16 has its top at y = 0, so the enemy at 0.03 sits just above
  // the floor.
  solidBox("boderDown", {0, -0.16f, 0}, {40, 0.32f}, 16);
  // The bunny's direction and both ends of the skull's speed range are zeroed before start(), so
  // neither moves out from under the falling player.
  enemy* e = spawn(c.kind, {0, 0.03f, 0}, std::function<void(enemy*)>([&](enemy* k) {
                     if (auto* b = dynamic_cast<bunny*>(k)) b->dirX = 0;
                     if (auto* s = dynamic_cast<skull*>(k)) s->countT = c.countT, s->minSpeed = s->maxspeed = 0;
                   }));
  ASSERT_NE(e, nullptr);
  // The duck's hops run on a repeating timer that starts with it, so they have to be cancelled
  // after the spawn.
  if (auto* d = dynamic_cast<duck*>(e)) d->cancelInvoke("jump");
  tween::kill(e->gameObject());  // the trunk's patrol
  player* p = playerAt({0, 0.9f, 0});
  ASSERT_NE(p, nullptr);
  // Gives up after 90 frames, 1.5 s, so a player that misses fails the checks below instead of
  // hanging the test.
  for (int i = 0; i < 90 && !e->isDead() && !p->canDie; ++i) {
    // Put back before each frame so that neither the enemy's own motion nor the push of the
    // landing shifts it.
    e->gameObject()->setPosition({0, 0.03f, 0});
    engine_->step();
  }
  EXPECT_EQ(e->isDead(), c.killed);
  EXPECT_EQ(p->canDie, !c.killed) << "hurt instead";
}

// The skull has two rows because its phase decides the outcome: in phase 0 landing kills it, in
// phase 1 it hurts the player.
const StompCase kStompCases[] = {
    {"bunny", 0, true}, {"duck", 0, true}, {"skull", 0, true}, {"skull", 1, false}, {"rino", 0, true},
    {"gaw", 0, true},   {"chameleon", 0, true}, {"plant", 0, true}, {"trunk", 0, true},
};
INSTANTIATE_TEST_SUITE_P(Kinds, PlayerLands, ::testing::ValuesIn(kStompCases),
                         [](const ::testing::TestParamInfo<StompCase>& i) {
                           // The suffix keeps the two skull rows apart; without it both would be
                           // named "skull".
                           return std::string(i.param.kind) + (i.param.countT ? "_secondPhase" : "");
                         });

// ---- bunny ------------------------------------------------------------------------------------

TEST_F(Enemies2Test, BunnyTurnsAtAWallWithAPushAndAHold) {
  auto* b = spawn<bunny>("bunny");
  // With a speed of 1 the velocity equals the direction, so the checks below read -1 or 1
  // directly.
  b->moveSpeed = 1;
  engine_->step();
  EXPECT_FLOAT_EQ(b->rb->velocity().x, -1);
  EXPECT_EQ(b->getState(), 1);
  solid(b, tagged("sol", {-0.3f, 0, 0}));
  EXPECT_TRUE(b->notRun);
  EXPECT_FLOAT_EQ(b->dirX, 0);
  EXPECT_FLOAT_EQ(b->rb->velocity().x, 3) << "pushed away from the wall";
  // 0.7 s is still inside the hold of 0.8 s; the next 0.15 s brings the total to 0.85 s, just past
  // it.
  run(0.7);
  EXPECT_TRUE(b->notRun) << "held for 0.8 s";
  EXPECT_TRUE(b->facingRight());
  run(0.15);
  EXPECT_FALSE(b->notRun);
  EXPECT_FLOAT_EQ(b->dirX, 1) << "runs the way it now faces";
  // Ending the hold only sets the direction; it takes another frame for the run speed to show in
  // the velocity.
  engine_->step();
  EXPECT_FLOAT_EQ(b->rb->velocity().x, 1);
  // An edge marker turns it the same way; the player halts it for that instant only.
  trigger(b, tagged("borderDownFake", {0.3f, 0, 0}));
  EXPECT_FLOAT_EQ(b->rb->velocity().x, -3);
  // Waits out the second hold, after which the bunny faces left again and the player marker is met
  // in a plain run.
  run(0.9);
  trigger(b, tagged("player", {-0.3f, 0, 0}));
  EXPECT_FLOAT_EQ(b->rb->velocity().x, 0);
  engine_->step();
  EXPECT_FLOAT_EQ(b->rb->velocity().x, -1);
}

struct SawCase {
  const char* name;
  const char* marker;
  bool facingRight;
  bool jumps;
};
void PrintTo(const SawCase& c, std::ostream* os) { *os << c.name; }
class BunnySaw : public Enemies2Test, public ::testing::WithParamInterface<SawCase> {};

TEST_P(BunnySaw, JumpsOnlyAtTheMarkerOfItsFacing) {
  const SawCase& c = GetParam();
  auto* b = spawn<bunny>("bunny");
  if (c.facingRight) {
    // The shipped bunny faces left. The short run after the turn gives the new facing time to show
    // before it is asserted.
    b->turn(180);
    run(0.05);
  }
  ASSERT_EQ(b->facingRight(), c.facingRight);
  trigger(b, tagged(c.marker, {0, 0, 0}));
  // With gravity off the vertical velocity stays exactly 0 unless the marker made it jump, so an
  // exact comparison works.
  EXPECT_EQ(b->rb->velocity().y, c.jumps ? b->jumpForce : 0.0f);
}
const SawCase kSawCases[] = {{"sawCFacingLeft", "sawC", false, true},
                             {"sawCFacingRight", "sawC", true, false},
                             {"sawC1FacingRight", "sawC1", true, true},
                             {"sawC1FacingLeft", "sawC1", false, false}};
INSTANTIATE_TEST_SUITE_P(Markers, BunnySaw, ::testing::ValuesIn(kSawCases),
                         [](const ::testing::TestParamInfo<SawCase>& i) { return std::string(i.param.name); });

// ---- duck -------------------------------------------------------------------------------------

TEST_F(Enemies2Test, DuckHopsFourEachWayAndAnEdgeMarkerStartsTheWayBack) {
  // Hops come at 0.5 s, 1.5 s and so on, while the loop samples at whole seconds, half-way between
  // two hops, where a frame more or less cannot change the result.
  auto* d = spawn<duck>("duck", {0, 0, 0}, std::function<void(duck*)>([](duck* k) {
                          k->spawnTime = 0.5f;
                          k->timeDelay = 1;
                        }));
  std::vector<float> dirs;
  for (int hop = 0; hop < 9; ++hop) {
    run(1);
    dirs.push_back(d->rb->velocity().x > 0 ? 1.0f : -1.0f);
  }
  // Hops 1 to 4 go left and 5 to 8 right; the ninth starts a new cycle, which is why countT reads
  // 1 afterwards and not 9.
  const std::vector<float> want{-1, -1, -1, -1, 1, 1, 1, 1, -1};
  EXPECT_EQ(dirs, want);
  EXPECT_FALSE(d->facingRight()) << "turned back for the new cycle";
  EXPECT_EQ(d->countT, 1);
  // The marker sets the count to 4 as if the leftward hops were done, so the next hop is number 5,
  // the first one to the right.
  trigger(d, tagged("borderDownFake", {-0.3f, 0, 0}));
  EXPECT_EQ(d->countT, 4);
  EXPECT_FLOAT_EQ(d->rb->velocity().x, 2) << "pushed back from the edge";
  run(1);
  EXPECT_EQ(d->countT, 5);
  EXPECT_TRUE(d->facingRight()) << "turned first";
  EXPECT_GT(d->rb->velocity().x, 0);
}

struct ScheduleCase {
  const char* name;
  int freezes;
  int hops;  // hops in three seconds after the last thaw
};
void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }
class DuckSchedules : public Enemies2Test, public ::testing::WithParamInterface<ScheduleCase> {};

// Pins the way hop schedules pile up: a thaw starts another one and the earlier ones keep running,
// so the duck hops more often after each freeze.
TEST_P(DuckSchedules, EachThawAddsOneHopSchedule) {
  Data::time_freeze.set(1);
  auto* d = spawn<duck>("duck", {0, 0, 0}, std::function<void(duck*)>([](duck* k) {
                          k->spawnTime = 0.5f;
                          k->timeDelay = 1;
                        }));
  // Hops at 0.5, 1.5, ...; freezes at 0.7 and 2.9 (thaws at 1.7 and 3.9) offset the new schedules.
  run(0.7);
  if (GetParam().freezes >= 1) d->freeze();
  run(2.2);
  if (GetParam().freezes >= 2) d->freeze();
  run(1.1);  // t = 4.0
  int hops = 0;
  int last = d->countT;
  // 180 frames are 3 s. Hops are recognised by a change of countT between frames, which works only
  // because the schedules are offset; two hops in one frame would count as one.
  for (int i = 0; i < 180; ++i) {
    engine_->step();
    if (d->countT != last) ++hops;
    last = d->countT;
  }
  EXPECT_EQ(hops, GetParam().hops);
}
// Each schedule gives 3 hops in 3 s, so one, two and three schedules give 3, 6 and 9.
const ScheduleCase kScheduleCases[] = {{"neverFrozen", 0, 3}, {"frozenOnce", 1, 6}, {"frozenTwice", 2, 9}};
INSTANTIATE_TEST_SUITE_P(Freezes, DuckSchedules, ::testing::ValuesIn(kScheduleCases),
                         [](const ::testing::TestParamInfo<ScheduleCase>& i) { return std::string(i.param.name); });

TEST_F(Enemies2Test, DuckWithStopHopsOnceMoreThenStops) {
  auto* d = spawn<duck>("duck", {0, 0, 0}, std::function<void(duck*)>([](duck* k) {
                          k->spawnTime = 0.5f;
                          k->timeDelay = 1;
                          k->stop = true;
                        }));
  // Without the stop flag hops at 0.5, 1.5 and 2.5 s would bring the count to 3; with it the count
  // stays at 1 and the timer is gone.
  run(3);
  EXPECT_EQ(d->countT, 1);
  EXPECT_FALSE(d->isInvoking("jump"));
}

// ---- skull ------------------------------------------------------------------------------------

struct RangeCase {
  const char* name;
  float lo, hi;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
class SkullBounces : public Enemies2Test, public ::testing::WithParamInterface<RangeCase> {};

// The bounces are random, so the test makes 300 of them through the handler and checks the rules
// that must hold each time, without running frames between them.
TEST_P(SkullBounces, SpeedsStayInRangeAndEachBounceTogglesThePhase) {
  const RangeCase& r = GetParam();
  auto* s = spawn<skull>("skull", {0, 0, 0}, std::function<void(skull*)>([&](skull* k) {
                           k->minSpeed = r.lo;
                           k->maxspeed = r.hi;
                         }));
  GameObject* side = tagged("borderDownFake", {0, 0, 0});
  GameObject* floor = tagged("boderDown", {0, 0, 0});
  int both = 0;
  for (int i = 0; i < 300; ++i) {
    // Walls and floors alternate so that both axes get their turn as the bounced one, 150 times
    // each.
    const bool wall = i % 2 == 0;
    const float dx = s->dirX, dy = s->dirY;
    trigger(s, wall ? side : floor);
    ASSERT_GE(s->moveSpeed, r.lo);
    ASSERT_LE(s->moveSpeed, r.hi);
    ASSERT_GE(s->jumpForce, r.lo);
    ASSERT_LE(s->jumpForce, r.hi);
    ASSERT_EQ(s->countT, i + 1);
    // The bounced axis always reverses; the other one sometimes.
    ASSERT_EQ(wall ? s->dirX : s->dirY, -(wall ? dx : dy));
    // Counts the bounces in which the axis that was not hit reversed as well.
    if ((wall ? s->dirY : s->dirX) != (wall ? dy : dx)) ++both;
  }
  // One in three of 300 is about 100, with a standard deviation near 8. The limits of 60 and 140
  // lie almost five deviations away, so a chance failure is very unlikely.
  EXPECT_GT(both, 60) << "about one bounce in three reverses both axes";
  EXPECT_LT(both, 140);
  // A bounce changes only the direction and speed fields; the next frame turns them into the
  // velocity checked here.
  engine_->step();
  EXPECT_FLOAT_EQ(s->rb->velocity().x, s->dirX * s->moveSpeed);
  EXPECT_FLOAT_EQ(s->rb->velocity().y, s->dirY * s->jumpForce);
}
// The "fixed" row has equal ends, which checks that an empty range yields exactly that speed.
const RangeCase kRanges[] = {{"defaults", 1, 1.3f}, {"wide", 0.5f, 2.5f}, {"fixed", 2, 2}};
INSTANTIATE_TEST_SUITE_P(Ranges, SkullBounces, ::testing::ValuesIn(kRanges),
                         [](const ::testing::TestParamInfo<RangeCase>& i) { return std::string(i.param.name); });

TEST_F(Enemies2Test, SkullPhaseLookAndFreezeHold) {
  auto* s = spawn<skull>("skull");
  EXPECT_FLOAT_EQ(s->minSpeed, 1);
  EXPECT_FLOAT_EQ(s->maxspeed, 1.3f);
  // Each bounce starts a short transition and then a resting look: 1 leads to 2 in the second
  // phase, 3 leads back to 0 in the first. The runs of 0.35 s cover the transition.
  trigger(s, tagged("borderDownFake", {0, 0, 0}));
  EXPECT_EQ(s->getState(), 1) << "the bounce into the second phase";
  run(0.35);
  EXPECT_EQ(s->getState(), 2);
  EXPECT_EQ(s->getCountT(), 1);
  trigger(s, tagged("boderDown", {0, 0, 0}));
  EXPECT_EQ(s->getState(), 3);
  run(0.35);
  EXPECT_EQ(s->getState(), 0);
  // Frozen it stops; after the thaw it flies on with its old speeds and directions.
  Data::time_freeze.set(1);
  // Saved before the freeze, since the check is that a thaw brings back the same velocity and does
  // not pick new random speeds.
  const Vec2 before{s->dirX * s->moveSpeed, s->dirY * s->jumpForce};
  s->freeze();
  EXPECT_FLOAT_EQ(s->rb->velocity().x, 0);
  run(0.5);
  EXPECT_FLOAT_EQ(s->rb->velocity().x, 0);
  // Together with the 0.5 s above this makes 1.1 s, just past the freeze of 1 s.
  run(0.6);
  EXPECT_FLOAT_EQ(s->rb->velocity().x, before.x);
  EXPECT_FLOAT_EQ(s->rb->velocity().y, before.y);
}

// ---- the player sensor ------------------------------------------------------------------------

struct SightCase {
  const char* name;
  float playerX;
  bool wall;        // a wall at x = 1.5
  int wallLayer;
  int mask;         // the sensor's layer mask
  float vtRight;
  bool seen;
};
void PrintTo(const SightCase& c, std::ostream* os) { *os << c.name; }
class SensorSight : public Enemies2Test, public ::testing::WithParamInterface<SightCase> {};

TEST_P(SensorSight, TheFirstThingOnTheLineRightOfTheSensorCounts) {
  const SightCase& c = GetParam();
  // A plant stands in one place, so stopS turning true is a direct sign that the sensor saw the
  // player.
  auto* p = spawn<plant>("plant", {0, 0, 0});
  rinoextra* s = sensor(2, p, {0, 0.15f, 0}, c.vtRight);
  s->layer = c.mask;
  playerBox({c.playerX, 0.15f, 0});
  if (c.wall) solidBox("sol", {1.5f, 0.15f, 0}, {0.3f, 1}, c.wallLayer);
  engine_->step();  // the colliders enter the world
  engine_->step();
  EXPECT_EQ(p->stopS, c.seen) << "the plant fires only at a seen player";
}
// A mask of -1 has all bits set and so covers all layers, while 1 << 11 keeps only the player
// box's layer. The wall spans x from 1.35 to 1.65: it hides a player at 3 but not one at 1. A line
// that ends at 2.5 stops short of the player at 3, whose near side is at 2.9.
const SightCase kSightCases[] = {
    {"clearLine", 3, false, 0, -1, 5, true},
    {"wallInBetween", 3, true, 0, -1, 5, false},
    {"wallBehindThePlayer", 1, true, 0, -1, 5, true},
    {"wallOnAMaskedOutLayer", 3, true, 16, 1 << 11, 5, true},
    {"playerLeftOfTheSensor", -2, false, 0, -1, 5, false},
    {"playerBeyondTheLine", 3, false, 0, -1, 2.5f, false},
    {"lineEndingLeftOfTheSensor", 3, false, 0, -1, -4, false},
};
INSTANTIATE_TEST_SUITE_P(Lines, SensorSight, ::testing::ValuesIn(kSightCases),
                         [](const ::testing::TestParamInfo<SightCase>& i) { return std::string(i.param.name); });

TEST_F(Enemies2Test, SensorTellsTheTrunkAndChameleonWhetherTheyKeepRunning) {
  auto* t = spawn<trunk>("trunk", {0, 0, 0});
  auto* c = spawn<chameleon>("chameleon", {10, 0, 0});
  rinoextra* st = sensor(3, t, {0, 0.15f, 0}, 5);
  // The chameleon's sensor stands at 10 and its line ends at 15, so the end is a world x and not a
  // length.
  rinoextra* sc = sensor(4, c, {10, 0.15f, 0}, 15);
  (void)st;
  (void)sc;
  // With nobody in sight yet, both are told to keep running.
  engine_->step();
  EXPECT_TRUE(t->keepRun);
  EXPECT_TRUE(c->keepRun);
  // Each player box is 3 units to the right of its enemy. For the chameleon that is beyond
  // striking distance, so it walks up instead of attacking.
  playerBox({13, 0.15f, 0});
  GameObject* pt = playerBox({3, 0.15f, 0});
  engine_->step();
  engine_->step();
  EXPECT_FALSE(t->keepRun);
  EXPECT_TRUE(t->stopS) << "fires at the player";
  EXPECT_TRUE(t->facingRight()) << "turned to the player on its right";
  EXPECT_FALSE(c->keepRun);
  EXPECT_EQ(c->getState(), 1) << "walks up";
  // Only the trunk's player goes, so this checks that keepRun comes back once the line is empty.
  engine_->destroy(pt);
  engine_->step();
  engine_->step();
  EXPECT_TRUE(t->keepRun);
}

// ---- rino -------------------------------------------------------------------------------------

struct ReadyCase {
  const char* name;
  bool wall;  // a wall stands before the run's end
  bool readyAfter;
};
void PrintTo(const ReadyCase& c, std::ostream* os) { *os << c.name; }
class RinoReadiness : public Enemies2Test, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(RinoReadiness, ReadyAgainOnlyOneSecondAfterAWall) {
  solidBox("boderDown", {0, -0.16f, 0}, {40, 0.32f}, 16);
  // The run ends at x = 3 and a wall stands at 2, so with a wall the rino has to hit it before the
  // run is over.
  auto* r = spawn<rino>("rino", {0, 0.01f, 0}, std::function<void(rino*)>([](rino* k) {
                          k->vtLeft = -1;
                          k->vtRight = 3;
                          k->time = 0.8f;
                          k->gameObject()->setRotation(quatFromEuler({0, 180, 0}));  // the level faces it right
                        }));
  // spawn() switched gravity off; the rino needs it here to stay on the floor while it charges.
  r->rb->setGravityScale(3);
  GameObject* wall = GetParam().wall ? solidBox("sol", {2, 0.3f, 0}, {0.3f, 1}) : nullptr;
  engine_->step();
  r->doMoveRight();
  EXPECT_FALSE(r->runed);
  EXPECT_EQ(r->getState(), 1);
  EXPECT_EQ(r->tam, 1);
  double hitAt = -1;
  // Allows 2 s for a run of 0.8 s. Without a wall the loop uses up all 120 frames, so the later
  // check shows that the rino is still not ready long after its run ended.
  for (int i = 0; i < 120 && hitAt < 0; ++i) {
    engine_->step();
    if (r->getState() == 3) hitAt = i / 60.0;
  }
  EXPECT_EQ(hitAt >= 0, GetParam().wall) << "hit the wall";
  if (hitAt >= 0) {
    EXPECT_LT(r->rb->velocity().x, 0) << "rebounds from the wall";
    // 0.9 s is just under the one second of recovery; the 0.3 s further down takes it past.
    run(0.9);
    EXPECT_FALSE(r->runed) << "not ready before 1 s";
    EXPECT_EQ(r->getState(), 0);
  }
  run(0.3);
  EXPECT_EQ(r->runed, GetParam().readyAfter);
  // A ready rino whose sensor sees the player charges; an unready one ignores them.
  if (wall) engine_->destroy(wall);
  engine_->step();
  // Placed where the rino has ended up, which differs between the two cases because of the
  // rebound.
  rinoextra* s = sensor(0, r, r->gameObject()->position() + Vec3(0, 0.15f, 0), 10);
  (void)s;
  playerBox({r->gameObject()->position().x + 1.5f, 0.15f, 0});
  // tam goes up by one with each run, so comparing it with the earlier value tells a new charge
  // from none.
  const int tam = r->tam;
  engine_->step();
  engine_->step();
  EXPECT_EQ(r->tam, GetParam().readyAfter ? tam + 1 : tam);
}
const ReadyCase kReadyCases[] = {{"runIntoAWall", true, true}, {"runEndsInTheOpen", false, false}};
INSTANTIATE_TEST_SUITE_P(Runs, RinoReadiness, ::testing::ValuesIn(kReadyCases),
                         [](const ::testing::TestParamInfo<ReadyCase>& i) { return std::string(i.param.name); });

TEST_F(Enemies2Test, RinoTurnsAroundFromItsSecondRunOn) {
  auto* r = spawn<rino>("rino");
  r->doMoveLeft();
  run(0.05);
  EXPECT_FALSE(r->facingRight()) << "the first run keeps the level's facing";
  r->doMoveRight();
  run(0.05);
  EXPECT_TRUE(r->facingRight());
}

// ---- gaw --------------------------------------------------------------------------------------

TEST_F(Enemies2Test, GawRunsAtConstantSpeedAndStopsDeadAtAMarker) {
  // Four units in 2 s make 2 units per second: x should be 1 after half a second and 2 after a
  // whole one. An eased start would leave the first half-second short.
  auto* g = spawn<gaw>("gaw", {0, 0, 0}, std::function<void(gaw*)>([](gaw* k) {
                         k->vtRight = 4;
                         k->time = 2;
                       }));
  g->doMoveRight();
  run(0.5);
  const float x1 = g->gameObject()->position().x;
  run(0.5);
  const float x2 = g->gameObject()->position().x;
  EXPECT_NEAR(x1, 1, 0.05f);
  EXPECT_NEAR(x2 - x1, 1, 0.05f) << "linear";
  EXPECT_TRUE(g->facingRight());
  EXPECT_EQ(g->getState(), 2);
  // The marker comes half-way through the run, so a run that was not cancelled would carry the gaw
  // on towards 4.
  trigger(g, tagged("borderDownFake", {x2 + 0.2f, 0, 0}));
  EXPECT_EQ(g->getState(), 0);
  run(0.3);
  EXPECT_FLOAT_EQ(g->gameObject()->position().x, x2) << "stopped dead";
}

// ---- chameleon --------------------------------------------------------------------------------

struct StrikeCase {
  const char* name;
  float distance;
  bool strikes;
};
void PrintTo(const StrikeCase& c, std::ostream* os) { *os << c.name; }
class ChameleonReach : public Enemies2Test, public ::testing::WithParamInterface<StrikeCase> {};

// The limit itself does not count as near. The player box is 0.2 wide, so at distance 2.0 its near
// side is at 1.9 and still no strike follows: the distance is taken to the player's position, not
// to its surface.
TEST_P(ChameleonReach, StrikesBelowTwoUnitsElseWalksUp) {
  const StrikeCase& c = GetParam();
  auto* ch = spawn<chameleon>("chameleon", {0, 0, 0}, std::function<void(chameleon*)>([](chameleon* k) {
                                k->vtLeft = -3;
                                k->vtRight = 5;
                              }));
  rinoextra* s = sensor(4, ch, {0, 0.15f, 0}, 6);
  playerBox({c.distance, 0.15f, 0});
  s->look();  // one look, before the walk brings it nearer
  EXPECT_EQ(ch->stops, c.strikes);
  EXPECT_EQ(ch->getState(), c.strikes ? 2 : 1);
  run(0.05);
  EXPECT_TRUE(ch->facingRight()) << "faces the player";
}
const StrikeCase kStrikeCases[] = {{"at1_9", 1.9f, true}, {"at2_0", 2.0f, false}};
INSTANTIATE_TEST_SUITE_P(Distances, ChameleonReach, ::testing::ValuesIn(kStrikeCases),
                         [](const ::testing::TestParamInfo<StrikeCase>& i) { return std::string(i.param.name); });

TEST_F(Enemies2Test, ChameleonTongueTimesAndRunsOnWhenThePlayerIsGone) {
  auto* ch = spawn<chameleon>("chameleon", {0, 0, 0}, std::function<void(chameleon*)>([](chameleon* k) {
                                k->vtLeft = -3;
                                k->vtRight = 5;
                              }));
  ASSERT_TRUE(ch->luoi);
  // Called directly, with no sensor or player present, so the times below are measured from this
  // moment.
  ch->attack();
  // The checks fall at 0.45, 0.55, 0.95 and 1.55 s, each 0.05 s from one of the switching times
  // 0.5, 0.9 and 1.5.
  run(0.45);
  EXPECT_FALSE(ch->luoi->activeSelf());
  run(0.1);
  EXPECT_TRUE(ch->luoi->activeSelf()) << "out from 0.5 s";
  run(0.4);
  EXPECT_FALSE(ch->luoi->activeSelf()) << "in at 0.9 s";
  EXPECT_EQ(ch->getState(), 0);
  EXPECT_TRUE(ch->stops);
  run(0.6);
  EXPECT_FALSE(ch->stops) << "free at 1.5 s";
  // Set by hand in place of a sensor that reports nobody in sight; the chameleon then takes about
  // two seconds to start running again.
  ch->keepRun = true;
  run(2.05);
  EXPECT_EQ(ch->getState(), 1);
  EXPECT_TRUE(ch->facingRight()) << "runs right when not inside an edge marker";
}

// ---- shots begun before a freeze ------------------------------------------------------------

struct ShotCase {
  const char* kind;
};
void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.kind; }
class FrozenMidShot : public Enemies2Test, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(FrozenMidShot, TheShotStillLeavesAndNoNewOneStarts) {
  // Longer than the 1.9 s watched after the freeze, so no thaw can let a new shot through.
  Data::time_freeze.set(5);
  // The real player waits on its own small floor at x = -40, far outside the sensor's line, which
  // runs right from 0 to 6. The box `seen` is what gets fired at.
  solidBox("boderDown", {-40, -0.16f, 0}, {4, 0.32f}, 16);
  ASSERT_NE(playerAt({-40, 0.2f, 0}), nullptr);  // pellets need a player to exist
  enemy* e = spawn(GetParam().kind, {0, 0, 0}, std::function<void(enemy*)>([](enemy* k) {
                     if (auto* t = dynamic_cast<trunk*>(k)) t->timeDelayFire = 1, t->vtLeft = 0;
                     if (auto* p = dynamic_cast<plant*>(k)) p->timeDelayFire = 1;
                   }));
  ASSERT_NE(e, nullptr);
  // The number has to match the enemy: 2 serves a plant and 3 a trunk.
  rinoextra* s = sensor(std::string(GetParam().kind) == "plant" ? 2 : 3, e, {0, 0.15f, 0}, 6);
  GameObject* seen = playerBox({1, 0.15f, 0});
  // Every pellet that appears, counted once (a pellet that meets the player bursts and goes).
  std::set<GameObject*> shots;
  auto watch = [&](double seconds) {
    for (int i = 0; i < std::lround(seconds * 60); ++i) {
      engine_->step();
      // Looked up after each frame, because a pellet that appears and bursts between two rarer
      // checks would be missed.
      for (GameObject* d : engine_->findAllWithTag("dan")) shots.insert(d);
    }
  };
  watch(0.1);
  // The two kinds use different numbers for their firing state, hence either value is accepted.
  EXPECT_TRUE(e->getState() == 1 || e->getState() == 2) << "firing";
  e->freeze();
  // Takes the target away so that only the shot already under way can produce a pellet.
  engine_->destroy(seen);
  watch(0.4);
  EXPECT_EQ(shots.size(), 1u) << "the shot begun before the freeze";
  playerBox({3, 0.15f, 0});
  watch(1.5);  // past timeDelayFire: free to fire, but frozen
  EXPECT_EQ(shots.size(), 1u) << "a frozen shooter starts no new shot";
  (void)s;
}
const ShotCase kShotCases[] = {{"plant"}, {"trunk"}};
INSTANTIATE_TEST_SUITE_P(Shooters, FrozenMidShot, ::testing::ValuesIn(kShotCases),
                         [](const ::testing::TestParamInfo<ShotCase>& i) { return std::string(i.param.kind); });

TEST_F(Enemies2Test, ShotsFlyTheWayTheShooterFaces) {
  solidBox("boderDown", {-40, -0.16f, 0}, {4, 0.32f}, 16);
  ASSERT_NE(playerAt({-40, 0.2f, 0}), nullptr);
  auto* t = spawn<trunk>("trunk");
  // Stops the patrol so that the muzzle's side can be judged against a trunk that has not moved.
  tween::kill(t->gameObject());
  t->firedan1();  // player to the right
  // The pellet leaves some time after the firing starts, so the scene has to run before it can be
  // found.
  run(0.4);
  std::vector<GameObject*> shots = engine_->findAllWithTag("dan");
  ASSERT_EQ(shots.size(), 1u);
  auto* d = shots[0]->getComponent<dan>();
  ASSERT_NE(d, nullptr);
  EXPECT_GT(d->speed, 0) << "the trunk's right-hand shot flies right";
  EXPECT_FALSE(d->plants);
  EXPECT_GT(shots[0]->position().x, t->gameObject()->position().x) << "from the muzzle on its right";
  // A plant's pellet is marked as a plant's and flies the way the plant faces (left here).
  auto* p = spawn<plant>("plant", {5, 0, 0});
  p->firedan();
  run(0.35);
  shots = engine_->findAllWithTag("dan");
  ASSERT_EQ(shots.size(), 2u);
  // The search gives no order to rely on, so the plant's pellet is picked as the one that is not
  // the trunk's.
  dan* pd = shots[0]->getComponent<dan>() == d ? shots[1]->getComponent<dan>() : shots[0]->getComponent<dan>();
  EXPECT_LT(pd->speed, 0);
  EXPECT_TRUE(pd->plants);
}

// ---- trunk ------------------------------------------------------------------------------------

struct KeepRunCase {
  const char* name;
  bool firesRight;
  bool inMarker;
  bool runsRight;
};
void PrintTo(const KeepRunCase& c, std::ostream* os) { *os << c.name; }
class TrunkAfterFiring : public Enemies2Test, public ::testing::WithParamInterface<KeepRunCase> {};

// Losing sight of the player sends the trunk back on patrol after a pause, and an edge marker it
// stands in reverses the way it goes.
TEST_P(TrunkAfterFiring, PatrolsOnTheWayItFacesOnceThePlayerIsGone) {
  const KeepRunCase& c = GetParam();
  auto* t = spawn<trunk>("trunk", {0, 0, 0}, std::function<void(trunk*)>([](trunk* k) {
                           k->vtLeft = -4;
                           k->vtRight = 4;
                           k->time = 4;
                         }));
  if (c.firesRight) t->firedan1();
  else t->firedan2();
  // Both flags are set by hand; no marker or sensor is in the scene.
  t->notKeepRun = c.inMarker;
  t->keepRun = true;
  // About 0.35 s until the shot leaves and 1.15 s of the 1.2 s pause. The 0.3 s that follow carry
  // it past the pause and into the run.
  run(0.35 + 1.15);
  EXPECT_EQ(t->getState(), 0) << "stays where it fired until 1.2 s after the shot";
  const float x = t->gameObject()->position().x;
  run(0.3);
  EXPECT_EQ(t->getState(), 1);
  EXPECT_EQ(t->facingRight(), c.runsRight) << "faces its way";
  // Facing and movement are checked separately, so a trunk that walked backwards would fail.
  const float moved = t->gameObject()->position().x - x;
  EXPECT_EQ(moved > 0, c.runsRight) << moved;
}
// The trunk runs the way it fired unless it is inside a marker: fired right inside one means
// running left, fired left inside one means running right.
const KeepRunCase kKeepRunCases[] = {{"firedRight", true, false, true},
                                     {"firedRightInsideAMarker", true, true, false},
                                     {"firedLeft", false, false, false},
                                     {"firedLeftInsideAMarker", false, true, true}};
INSTANTIATE_TEST_SUITE_P(Cases, TrunkAfterFiring, ::testing::ValuesIn(kKeepRunCases),
                         [](const ::testing::TestParamInfo<KeepRunCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// ---- placement from a level map ----------------------------------------------------------------

// A rino placed with its run ends and a sensor that names it; a wall stands at the right end
// of the floor. The player walks into the sight line: the rino charges right into the wall,
// is thrown back and is ready again a second later.
TEST_F(Enemies2Test, RinoAndItsSensorPlacedFromALevelMapChargeIntoTheWall) {
  // PL_SOURCE_DIR makes the path independent of the directory the test is started from.
  const std::string file = std::string(PL_SOURCE_DIR) + "/tests/fixtures/enemies2/charge.tmj";
  Json node = loadTiledMapFile(file, "E02");
  GameObject* root = engine_->build(node, file, nullptr);
  ASSERT_NE(root, nullptr) << engine_->lastLoadError();
  engine_->step();
  auto* r = engine_->findObjectOfType<rino>();
  auto* s = engine_->findObjectOfType<rinoextra>();
  ASSERT_NE(r, nullptr);
  ASSERT_NE(s, nullptr);
  // Checks that the name in the map was resolved to this very object, the link that the sensor()
  // helper makes by hand in the other tests.
  EXPECT_EQ(s->rinos.get(), r) << "the sensor serves the rino the map names";
  EXPECT_FLOAT_EQ(r->vtRight, 7);
  r->gameObject()->setRotation(quatFromEuler({0, 180, 0}));  // facing its charge
  engine_->runFrames(30);  // settled on the floor
  EXPECT_TRUE(r->runed);
  const Vec3 at = r->gameObject()->position();
  // Placed at the sensor's own height, since the sight line runs level from there, and 3 units
  // ahead of the rino.
  GameObject* seen = playerBox({at.x + 3, s->gameObject()->position().y, 0});
  engine_->step();
  EXPECT_EQ(r->getState(), 1) << "charging";
  engine_->destroy(seen);  // the player jumps out of the way
  bool hit = false;
  for (int i = 0; i < 120 && !hit; ++i) {
    engine_->step();
    hit = r->getState() == 3;
  }
  ASSERT_TRUE(hit) << "charged into the wall";
  // Getting further than the player's place shows that the charge goes on to the wall and does not
  // end where the player was seen.
  EXPECT_GT(r->gameObject()->position().x, at.x + 3) << "through the player stand-in's place";
  EXPECT_FALSE(r->runed);
  // Just over the one second of recovery after the hit on the wall.
  run(1.05);
  EXPECT_TRUE(r->runed);
}

}  // namespace

namespace {

// The helper fills the plant slot, but kind 3 reads the trunk slot, which stays empty. The sensor
// has to report that and carry on without a crash.
TEST_F(Enemies2Test, SensorWithoutItsEnemyLogsAndSeesHarmlessly) {
  auto* p = spawn<plant>("plant", {0, 0, 0});
  rinoextra* s = sensor(3, p, {0, 0.15f, 0}, 5);  // a trunk's sensor given a plant
  playerBox({2, 0.15f, 0});
  engine_->runFrames(3);
  EXPECT_NE(log::captured().find("rinoextra rinoextra: no enemy set for kind 3"), std::string::npos) << log::captured();
  EXPECT_FALSE(p->stopS) << "serves only the kind it names";
  // The look itself still works and remembers what it hit; only the step of telling an enemy is
  // left out.
  ASSERT_TRUE(s->rcR.has_value());
  EXPECT_TRUE(s->rcR->object->compareTag("player"));
}

}  // namespace
