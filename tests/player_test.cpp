// The player: jumps and the animation state, wind, ice glide, sand and moss, the stomp table,
// fruit, the door, carriers, characters and the feet sensor. Built from the shipped player
// template on small worlds made in code.
#include <gtest/gtest.h>

#include "tests/EngineTest.h"
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/media/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/physics/Physics2D.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Skeleton.h"
#include "platform/data/TiledMap.h"
#include "platform/core/Time.h"
#include "platform/media/Tween.h"
#include "enemies/enemy.h"
#include "player/StompRules.h"
#include "player/getAnimationPlayer.h"
#include "player/player.h"

using namespace pl;

// A stand-in enemy of any kind: the stomp table meets it through the enemy base; its die() and
// de() only count.
class testEnemy : public enemy {
  // The kind is not fixed by the class: meet() gives the object a tag, and that tag picks the row
  // of the stomp table.
  PL_CLASS(testEnemy)
 public:
  // Plain numbers that a test sets before the contact. The two getters below hand them to the
  // stomp table as the enemy's state.
  int counT = 0, countT = 0;
  int died = 0, de_ = 0;
  int getCounT() const override { return counT; }
  int getCountT() const override { return countT; }
  void die() override { ++died; }
  void de() override { ++de_; }
};
// The name "isDie" is bound to a member of another spelling, isdie, which comes from the enemy
// base and is the one the table rows set through `dead`.
PL_REGISTER(testEnemy) {
  c.base<enemy>();
  c.field("counT", &testEnemy::counT);
  c.field("countT", &testEnemy::countT);
  c.field("isDie", &testEnemy::isdie);
}

namespace {

// Fixture for worlds built by hand. The content folder is the one in the source tree, so
// instantiate("player") loads the real template. A test lays out floor and zones first and calls
// spawn() last, because spawn() already runs frames.
class PlayerTest : public EngineTest {
 protected:
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }

  // A static box: ground by default (tag "boderDown", layer 16).
  GameObject* box(const std::string& tag, Vec2 center, Vec2 size, bool trigger = false, int layer = 16) {
    // An empty tag still gives the object a readable name, "box", while the tag itself stays
    // empty.
    GameObject* go = engine_->createObject(tag.empty() ? "box" : tag);
    go->setTag(tag);
    go->setLayer(layer);
    go->setPosition({center.x, center.y, 0});
    auto* b = go->addComponent<BoxCollider2D>();
    b->size = size;
    b->isTrigger = trigger;
    return go;
  }
  // The top face lies at y = -0.16 + 0.32 / 2 = 0 and the floor reaches from x = -20 to 20, so
  // heights in the tests can be read as height above ground.
  GameObject* floor() { return box("boderDown", {0, -0.16f}, {40, 0.32f}); }
  // A trigger spanning y = 0 to 0.6 over the whole floor. A player standing or landing anywhere on
  // the floor is inside it, so its touch flag is already set when spawn() returns.
  GameObject* zone(const std::string& tag) { return box(tag, {0, 0.3f}, {40, 0.6f}, true, 0); }

  // The shipped player standing at x = 0 on `floor()`.
  player* spawn(float x = 0) {
    GameObject* go = engine_->instantiate("player", Vec3(x, 0.2f, 0), identityRotation());
    // EXPECT and not ASSERT, because an ASSERT can only return from a void function. The null
    // return passes the failure on, and callers stop with their own ASSERT_NE.
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    if (!go) return nullptr;
    player* p = go->getComponent<player>();
    // The drop starts at y = 0.2, a little above the floor. Without a floor the player simply
    // keeps falling during these frames; the stomp tests accept that and place it by hand
    // afterwards.
    engine_->runFrames(40);  // lands
    return p;
  }
  int state(player* p) { return p->anim->getInteger("state"); }
  float vy(player* p) { return p->rb->velocity().y; }
  // Runs frames until `pred` holds (at most n); true if it did.
  template <class F>
  bool stepUntil(F pred, int n = 120) {
    // The condition is tested before each step, so one that already holds costs no frame. After n
    // steps the last return tests it once more, to count a change made by the final step.
    for (int i = 0; i < n; ++i) {
      if (pred()) return true;
      engine_->step();
    }
    return pred();
  }

};

// ---- jumps and states ------------------------------------------------------------------------

TEST_F(PlayerTest, TwoJumpsBetweenLandingsAndDoubleJumpState) {
  // The ground has to exist before spawn(), or the frames run there would end in a fall instead of
  // a landing.
  floor();
  player* p = spawn();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->countJump, 0);
  // Layer 11 is the normal player layer here; the door test expects a switch to 13.
  EXPECT_EQ(p->gameObject()->layer(), 11);
  EXPECT_EQ(state(p), 0);

  p->btJumpDown();
  // Count and flag change inside the press itself. The animation state needs frames, which is why
  // it is read after runFrames.
  EXPECT_EQ(p->countJump, 1);
  EXPECT_TRUE(p->isJumping);
  engine_->runFrames(3);
  EXPECT_EQ(state(p), static_cast<int>(MovementState::jumping));
  // The airborne material is on while flying.
  ASSERT_TRUE(p->cc->material.get().has_value());
  EXPECT_EQ(*p->cc->material.get(), p->snipperyPlayer);

  p->btJumpDown();
  EXPECT_EQ(p->countJump, 2);
  engine_->step();
  EXPECT_EQ(state(p), static_cast<int>(MovementState::doubleJump));

  // A third press changes nothing.
  engine_->runFrames(2);
  // Read straight before the press with no step between, so gravity cannot alter it and any
  // difference would come from the third press.
  const float before = vy(p);
  p->btJumpDown();
  EXPECT_EQ(p->countJump, 2);
  EXPECT_FLOAT_EQ(vy(p), before);

  // Falling after the double jump is state 3, not 4.
  ASSERT_TRUE(stepUntil([&] { return vy(p) < -0.1f; }));
  // The loop ends as soon as the speed is seen; one more step lets the animation state follow it.
  engine_->step();
  EXPECT_EQ(state(p), static_cast<int>(MovementState::falling));

  // Landing gives both jumps back.
  ASSERT_TRUE(stepUntil([&] { return p->countJump == 0 && !p->isJumping; }, 180));
  engine_->runFrames(2);
  EXPECT_EQ(state(p), 0);
  // The landed player has no material override, the counterpart of the airborne check above. A
  // leftover override would mean that landing did not undo the jump's change.
  EXPECT_FALSE(p->cc->material.get().has_value());
}

TEST_F(PlayerTest, VerticalWindAfterSecondJumpShowsJumping) {
  floor();
  player* p = spawn();
  ASSERT_NE(p, nullptr);
  p->btJumpDown();
  engine_->runFrames(3);
  p->btJumpDown();
  // Set by hand instead of building a fan. This flag makes windDirection act on the vertical
  // speed; the side wind test uses touchFanBlue1 for the horizontal one.
  p->touchFanBlue = true;
  p->windDirection = 2.5f;
  engine_->runFrames(3);
  EXPECT_EQ(p->countJump, 2);
  // The wind value replaces the vertical speed and is not added to it: after three frames the
  // speed is still 2.5, with neither the jump's speed nor gravity left in it.
  EXPECT_NEAR(vy(p), 2.5f, 1e-4f);
  // With two jumps used and no wind, an upward move shows doubleJump; the wind takes precedence
  // over the jump count.
  EXPECT_EQ(state(p), static_cast<int>(MovementState::jumping));
}

TEST_F(PlayerTest, RunningSetsFacingAndState) {
  floor();
  player* p = spawn();
  ASSERT_NE(p, nullptr);
  const float x0 = p->gameObject()->position().x;
  p->btRunLDown();
  engine_->runFrames(30);
  EXPECT_EQ(state(p), static_cast<int>(MovementState::running));
  EXPECT_TRUE(p->sprite->flipX);
  EXPECT_LT(p->gameObject()->position().x, x0 - 0.5f);
  // Facing left shows twice, as the sprite's flipX and as a half turn of the object around y. Both
  // have to stay in step.
  EXPECT_NEAR(p->gameObject()->eulerAngles().y, 180, 0.5f);
  // Pressed without releasing left first: the newer direction replaces the held one.
  p->btRunRDown();
  engine_->runFrames(2);
  EXPECT_FALSE(p->sprite->flipX);
  p->btRunUp();
  engine_->runFrames(2);
  EXPECT_EQ(state(p), 0);
  EXPECT_NEAR(p->rb->velocity().x, 0, 1e-4f);
  // Ignored presses: a blocked direction and a dead player.
  p->notRunR = true;
  p->btRunRDown();
  EXPECT_EQ(p->dirX, 0);
  p->notRunR = false;
  // Set directly, so that only the guards in the press handlers are tested and no death sequence
  // runs.
  p->isDie = true;
  p->btRunRDown();
  p->btJumpDown();
  EXPECT_EQ(p->dirX, 0);
  EXPECT_EQ(p->countJump, 0);
}

// ---- surfaces and wind -----------------------------------------------------------------------

TEST_F(PlayerTest, IceGlidesAfterReleaseUntilARunPress) {
  floor();
  // Laid over the floor before the spawn, so the player lands inside it and touchIce is set on
  // return.
  zone("ice");
  player* p = spawn();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->touchIce);
  p->btRunRDown();
  engine_->runFrames(10);
  // Running on ice schedules a repeating call. It is not cancelled by the release but ends by
  // itself later, as checked further down.
  EXPECT_TRUE(p->isInvoking("CreateIceOnR"));
  p->btRunUp();
  EXPECT_TRUE(p->g);
  // The glide speed is fixed at the moment of release: a moveSpeed of 3 would give 2.5. Its sign
  // follows the facing, see the end of the test.
  EXPECT_FLOAT_EQ(p->speedReduce, p->moveSpeed / 1.2f);
  const float x0 = p->gameObject()->position().x;
  // Checked on each of thirty frames, because the glide must hold its speed and not fade out.
  for (int i = 0; i < 30; ++i) {
    engine_->step();
    EXPECT_FLOAT_EQ(p->rb->velocity().x, p->moveSpeed / 1.2f);
  }
  EXPECT_GT(p->gameObject()->position().x, x0 + 0.3f);
  // The ice splash stops itself once the run button is up.
  engine_->runFrames(30);
  EXPECT_FALSE(p->isInvoking("CreateIceOnR"));

  p->btRunLDown();
  EXPECT_FALSE(p->g);
  engine_->step();
  EXPECT_FLOAT_EQ(p->rb->velocity().x, -p->moveSpeed);
  // Released facing left: the glide goes left.
  p->btRunUp();
  // No step is needed before this check, since the release itself computes the value. Dividing by
  // a negative number is what turns the glide to the left.
  EXPECT_FLOAT_EQ(p->speedReduce, p->moveSpeed / -1.2f);
}

TEST_F(PlayerTest, SandSlowsAndLeavingRestoresTheCreationSpeed) {
  floor();
  // The tag ends with a space, and box() passes it on unchanged. Trimming it would make a
  // different tag that touchSand may not respond to.
  GameObject* sand = zone("sand ");
  // Both zones cover the same area, so the rule that sand suppresses the glide is tested with ice
  // really present.
  zone("ice");
  player* p = spawn();
  ASSERT_NE(p, nullptr);
  // speedTam keeps the speed from creation, while moveSpeed is the working value that sand
  // divides: 2.5 would become 1.
  const float created = p->speedTam;
  EXPECT_TRUE(p->touchSand);
  EXPECT_FLOAT_EQ(p->moveSpeed, created / 2.5f);
  // On sand that is also ice, releasing the run starts no glide.
  p->btRunRDown();
  engine_->runFrames(5);
  EXPECT_TRUE(p->isInvoking("CreateSandR"));
  p->btRunUp();
  EXPECT_FALSE(p->g);
  engine_->runFrames(5);
  EXPECT_NEAR(p->rb->velocity().x, 0, 1e-4f);

  // This tells a restore from an undo: multiplying back would give 7.5 * 2.5 = 18.75, whereas the
  // creation speed must return whatever moveSpeed has become.
  p->moveSpeed = 7.5f;  // changed since creation
  // Switching the zone off ends the contact without moving the player; the two frames after it let
  // the end be noticed.
  sand->setActive(false);
  engine_->runFrames(2);
  EXPECT_FALSE(p->touchSand);
  EXPECT_FLOAT_EQ(p->moveSpeed, created);
  EXPECT_FALSE(p->isInvoking("CreateSandR"));
}

TEST_F(PlayerTest, SideWindCases) {
  floor();
  player* p = spawn();
  ASSERT_NE(p, nullptr);
  struct Case {
    float wind;
    int run;  // -1 left, 0 none, +1 right
    float expectVx;
  };
  // Taken before the loop as the base of the expected speeds. While running, only the wind's
  // direction matters: winds of 1.5 and 2 against the player both leave s / 3.5. For s = 3.5 that
  // is 1 against the wind and 4.2 with it.
  const float s = p->moveSpeed;
  const Case cases[] = {
      {0, +1, 0},              // no wind: stands still even while running
      {0, -1, 0},
      {-1.5f, +1, s / 3.5f},   // against the wind
      {-1.5f, -1, -s * 1.2f},  // with the wind
      {2.0f, 0, 2.0f},         // carried
      {2.0f, -1, -s / 3.5f},
  };
  // Stays set for all cases, since no case clears it; only wind and run direction vary.
  p->touchFanBlue1 = true;
  for (const Case& c : cases) {
    // Each case begins with the button up. Otherwise the "carried" case, which presses nothing,
    // would inherit the run of the case before.
    p->btRunUp();
    p->windDirection = c.wind;
    if (c.run > 0) p->btRunRDown();
    if (c.run < 0) p->btRunLDown();
    engine_->step();
    EXPECT_NEAR(p->rb->velocity().x, c.expectVx, 1e-4f) << "wind " << c.wind << " run " << c.run;
  }
}

TEST_F(PlayerTest, MossHoldsUntilAJump) {
  floor();
  zone("moss");
  player* p = spawn();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->touchMoss);
  EXPECT_TRUE(p->udr);
  const float x0 = p->gameObject()->position().x;
  p->btRunRDown();
  engine_->runFrames(30);
  // The run button is down for all thirty frames, so the small tolerance shows that the moss holds
  // the player against an active run.
  EXPECT_NEAR(p->gameObject()->position().x, x0, 0.02f);
  p->btJumpDown();
  // The press lets go immediately, before any frame. The run is still held from earlier, so the
  // player moves right in the air without a second press.
  EXPECT_FALSE(p->udr);
  engine_->runFrames(10);
  EXPECT_GT(p->gameObject()->position().x, x0 + 0.1f);
  // Landing on moss ground holds the player again.
  ASSERT_TRUE(stepUntil([&] { return !p->isJumping; }, 180));
  // The run is still held here as well; landing has to set the hold again, and the last check
  // shows that it wins over the run.
  EXPECT_TRUE(p->udr);
  const float x1 = p->gameObject()->position().x;
  engine_->runFrames(20);
  EXPECT_NEAR(p->gameObject()->position().x, x1, 0.02f);
}

// ---- enemies -----------------------------------------------------------------------------------

class StompTest : public PlayerTest {
 protected:
  // An enemy of kind `tag` at y = 0 and the player `dy` above it, in the air.
  testEnemy* meet(const std::string& tag, float dy) {
    // One player serves all meetings of a test. Spawning runs frames, so it happens only at the
    // first call; position, speed and jump count are reset on each.
    if (!p_) {
      p_ = spawn();
      p_->rb->setGravityScale(0);
    }
    GameObject* go = engine_->createObject(tag);
    go->setTag(tag);
    // With the enemy at y = 0 the height difference equals `dy` exactly, with no rounding from a
    // subtraction. The threshold checks rely on that. Earlier enemies may stay at the same place,
    // because no frame runs between meetings.
    go->setPosition({5, 0, 0});
    p_->gameObject()->setPosition({5, dy, 0});
    // Start values chosen to show a reaction: a bounce sets x to 0, y to a positive speed and
    // countJump to 0, while an ignored contact leaves 0.5, -1 and 2.
    p_->rb->setVelocity({0.5f, -1});
    p_->countJump = 2;
    return go->addComponent<testEnemy>();
  }
  void touch(testEnemy* e, bool trigger) {
    // The handler is called directly, without physics, so the outcome depends on tag, height,
    // enemy state and the choice of handler. Only `other` is filled in.
    Contact c;
    c.other = e->gameObject();
    if (trigger) p_->onTriggerBegin(c);
    else p_->onContactBegin(c);
  }
  // Null until the first meet(). It has to be cleared whenever the engine is replaced, because the
  // player belongs to the old engine.
  player* p_ = nullptr;
};

TEST_F(StompTest, ThresholdIsInclusive) {
  struct Case {
    const char* tag;
    bool trigger;
    float threshold, k;
  };
  const Case cases[] = {{"slime", false, 0.28f, 3}, {"rino", false, 0.37f, 3}, {"chicken", false, 0.40f, 3},
                        {"bee", true, 0.32f, 3},    {"bat", true, 0.40f, 2},   {"rock", false, 0.28f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // The player stands exactly at the threshold, so a table comparing with "greater than" would
    // fail here: at 0.28 the slime must already die.
    testEnemy* e = meet(c.tag, c.threshold);
    touch(e, c.trigger);
    EXPECT_EQ(e->died, 1);
    EXPECT_EQ(p_->countJump, 0);
    EXPECT_FLOAT_EQ(p_->rb->velocity().x, 0);
    EXPECT_FLOAT_EQ(p_->rb->velocity().y, p_->jumpForce - c.k);
    EXPECT_FALSE(p_->canDie);
  }
}

TEST_F(StompTest, BelowThresholdHurts) {
  // One ten-thousandth below the slime's 0.28; together with the test above this pins the limit
  // from both sides.
  testEnemy* e = meet("slime", 0.2799f);
  touch(e, false);
  EXPECT_EQ(e->died, 0);
  EXPECT_TRUE(p_->canDie);
  EXPECT_TRUE(p_->die);
}

TEST_F(StompTest, ImmortalKillsWithoutBounceAndDanIsHarmless) {
  testEnemy* e = meet("slime", 0.0f);
  // The height is 0, which would hurt a normal player. Immortality turns the side contact into a
  // kill but must leave speed and jump count as meet() set them.
  p_->isImmortal = true;
  touch(e, false);
  EXPECT_EQ(e->died, 1);
  EXPECT_EQ(p_->countJump, 2);  // no bounce
  EXPECT_FLOAT_EQ(p_->rb->velocity().y, -1);
  // The same player is still immortal. This kind is the exception: it neither dies nor hurts.
  testEnemy* pellet = meet("dan", 0.0f);
  touch(pellet, false);
  EXPECT_EQ(pellet->died, 0);
  EXPECT_FALSE(p_->canDie);
}

TEST_F(StompTest, RowsReadTheEnemyState) {
  // An angry pig that is not angry yet only bounces the player.
  testEnemy* pig = meet("angrypig", 0.5f);
  // The value must be set after meet() and before touch(), since the table reads it during the
  // contact. 1 is the calm pig, 2 the angry one that dies.
  pig->counT = 1;
  touch(pig, false);
  EXPECT_EQ(pig->died, 0);
  EXPECT_FLOAT_EQ(p_->rb->velocity().y, p_->jumpForce - 2);
  // A snail resting in its shell does nothing from the side.
  testEnemy* snail = meet("snail", 0.0f);
  snail->countT = 2;
  touch(snail, true);
  EXPECT_FALSE(p_->canDie);
  EXPECT_EQ(p_->countJump, 2);
  // The rock splits before it dies.
  testEnemy* rock = meet("rock", 0.3f);
  touch(rock, false);
  EXPECT_EQ(rock->de_, 1);
  EXPECT_EQ(rock->died, 1);
  // A radish whose condition fails is ignored by the solid table.
  testEnemy* radish = meet("radish", 0.5f);
  // For the solid handler a radish needs counT 1 to be killed. With 0 the trigger handler deals
  // with it, see radish_calm in the table.
  radish->counT = 0;
  touch(radish, false);
  EXPECT_EQ(radish->died, 0);
  EXPECT_EQ(p_->countJump, 2);
  // A turtle out of its shell (countT even) cannot be stomped.
  testEnemy* turtle = meet("turtle", 0.5f);
  // Placed last because it hurts the shared player, and the snail check above needs canDie to be
  // still false.
  turtle->countT = 2;
  touch(turtle, false);
  EXPECT_EQ(turtle->died, 0);
  EXPECT_TRUE(p_->canDie);
}

// Every row of the stomp table: at the row's threshold the row's stomp, just below it the row's
// other outcome, with the enemy in the state the row asks for.
enum class Meets { Kill, Bounce, PushOff, KillJump, Hurt, Nothing };

// One kind of enemy in one state. `trigger` selects the handler, and the counters and `dead` are
// copied onto the enemy before contact. A kind whose reaction depends on its state has several
// rows, such as the four for the snail.
struct StompRow {
  const char* name;
  const char* tag;
  bool trigger;
  float threshold;
  int counT, countT;
  bool dead;
  Meets stomp;
  float k;  // the stomp's bounce: velocity y = jumpForce - k
  Meets below;
};

// GoogleTest finds this by argument lookup and prints the row's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const StompRow& r, std::ostream* os) { *os << r.name; }

class StompTableTest : public StompTest, public ::testing::WithParamInterface<StompRow> {
 protected:
  // Must run right after touch() with no step between, because the speeds are compared with the
  // exact values the handler set. `k` matters only for Kill and Bounce.
  void expect(testEnemy* e, Meets m, float k) {
    const float jf = p_->jumpForce;
    const Vec2 v = p_->rb->velocity();
    switch (m) {
      case Meets::Kill:
      case Meets::Bounce:
        EXPECT_EQ(e->died, m == Meets::Kill ? 1 : 0);
        EXPECT_EQ(p_->countJump, 0);
        EXPECT_FLOAT_EQ(v.x, 0);
        EXPECT_FLOAT_EQ(v.y, jf - k);
        EXPECT_FALSE(p_->canDie);
        break;
      case Meets::PushOff:  // off a calm radish, away from it (the player is not right of it)
        EXPECT_EQ(e->died, 0);
        EXPECT_EQ(p_->countJump, 0);
        // Both bodies are at x = 5, so equal positions count as "not right of it" and the push
        // goes left.
        EXPECT_FLOAT_EQ(v.x, -1.5f);
        EXPECT_FLOAT_EQ(v.y, jf - 2);
        EXPECT_FALSE(p_->canDie);
        break;
      case Meets::KillJump:
        EXPECT_EQ(e->died, 1);
        EXPECT_EQ(p_->countJump, 0);
        // The full jumpForce, with nothing subtracted, sets this outcome apart from an ordinary
        // kill.
        EXPECT_FLOAT_EQ(v.y, jf);
        EXPECT_FALSE(p_->canDie);
        break;
      case Meets::Hurt:
        EXPECT_EQ(e->died, 0);
        EXPECT_TRUE(p_->canDie);
        break;
      case Meets::Nothing:
        // Speed and jump count must still be the ones meet() set.
        EXPECT_EQ(e->died, 0);
        EXPECT_EQ(p_->countJump, 2);
        EXPECT_FLOAT_EQ(v.y, -1);
        EXPECT_FALSE(p_->canDie);
        break;
    }
  }
  testEnemy* meetAt(const StompRow& r, float dy) {
    testEnemy* e = meet(r.tag, dy);
    e->counT = r.counT;
    e->countT = r.countT;
    e->isdie = r.dead;
    return e;
  }
};

TEST_P(StompTableTest, StompAtThresholdOtherOutcomeJustBelow) {
  const StompRow& r = GetParam();
  testEnemy* at = meetAt(r, r.threshold);
  touch(at, r.trigger);
  {
    SCOPED_TRACE("at the threshold");
    expect(at, r.stomp, r.k);
  }
  EXPECT_EQ(at->de_, std::string(r.tag) == "rock" ? 1 : 0) << "only the rock splits, before it dies";
  // A fresh player for the second meeting (the first may have hurt it).
  engine_.reset();
  engine_ = std::make_unique<Engine>();
  // The old player died with its engine; null makes meet() spawn another one.
  p_ = nullptr;
  // Two thousandths under the limit, for example 0.278 for a limit of 0.28.
  testEnemy* below = meetAt(r, r.threshold - 0.002f);
  touch(below, r.trigger);
  SCOPED_TRACE("just below");
  expect(below, r.below, r.k);
  EXPECT_EQ(below->de_, 0);
}

// Where both outcomes are Hurt, height does not help and `k` is unused, as for "dan", whose height
// of 1.0 is far above the other rows. Where a kind appears with different counters, the pair shows
// which value switches the outcome: turtle 1 dies but 2 hurts, unless it is dead.
const StompRow kStompRows[] = {
    // solid bodies
    {"radish_leavesLost", "radish", false, 0.32f, 1, 0, false, Meets::Kill, 2, Meets::Hurt},
    {"angrypig_angry", "angrypig", false, 0.30f, 2, 0, false, Meets::Kill, 2, Meets::Hurt},
    {"angrypig_calm", "angrypig", false, 0.30f, 1, 0, false, Meets::Bounce, 2, Meets::Hurt},
    {"rock", "rock", false, 0.28f, 0, 0, false, Meets::Kill, 2, Meets::Hurt},
    {"slime", "slime", false, 0.28f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    {"duck", "duck", false, 0.32f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    {"bunny", "bunny", false, 0.32f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    {"turtle_spikesIn", "turtle", false, 0.30f, 0, 1, false, Meets::Kill, 3, Meets::Hurt},
    {"turtle_spikesOut", "turtle", false, 0.30f, 0, 2, false, Meets::Hurt, 3, Meets::Hurt},
    {"turtle_deadSpikesOut", "turtle", false, 0.30f, 0, 2, true, Meets::Kill, 3, Meets::Hurt},
    {"chameleon", "chameleon", false, 0.32f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    {"mushroom", "mushroom", false, 0.32f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    {"trunk", "trunk", false, 0.28f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    {"plant", "plant", false, 0.28f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    {"dan", "dan", false, 1.0f, 0, 0, false, Meets::Hurt, 0, Meets::Hurt},
    {"gaw", "gaw", false, 0.35f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    {"rino", "rino", false, 0.37f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    {"chicken", "chicken", false, 0.40f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    // trigger bodies
    {"ghost", "ghost", true, 0.32f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    {"snail_walking", "snail", true, 0.32f, 0, 0, false, Meets::Bounce, 2, Meets::Hurt},
    {"snail_shut", "snail", true, 0.32f, 0, 1, false, Meets::Bounce, 2, Meets::Hurt},
    {"snail_kicked", "snail", true, 0.32f, 0, 2, false, Meets::Bounce, 2, Meets::Nothing},
    {"snail_kickedTouched", "snail", true, 0.32f, 0, 3, false, Meets::KillJump, 0, Meets::Hurt},
    {"radish_calm", "radish", true, 0.32f, 0, 0, false, Meets::PushOff, 2, Meets::Hurt},
    {"bat", "bat", true, 0.40f, 0, 0, false, Meets::Kill, 2, Meets::Hurt},
    {"skull_even", "skull", true, 0.30f, 0, 2, false, Meets::Kill, 3, Meets::Hurt},
    {"skull_odd", "skull", true, 0.30f, 0, 1, false, Meets::Hurt, 3, Meets::Hurt},
    {"bee", "bee", true, 0.32f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
    {"blueBird", "blueBird", true, 0.32f, 0, 0, false, Meets::Kill, 3, Meets::Hurt},
};

// The row names become the test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryRow, StompTableTest, ::testing::ValuesIn(kStompRows),
                         [](const ::testing::TestParamInfo<StompRow>& i) { return std::string(i.param.name); });

// ---- pickups, door, carriers -------------------------------------------------------------------

TEST_F(PlayerTest, FruitPaysPointsOnlyAsTrigger) {
  floor();
  gameControll* gc = engine_->createObject("gameControll")->addComponent<gameControll>();
  gc->loadOnStart = false;
  levelControll* lc = engine_->createObject("levelControll")->addComponent<levelControll>();
  player* p = spawn();
  ASSERT_NE(p, nullptr);
  Prefs::SetInt("coin", 10);
  // The counter in memory and the saved value start equal, so the first fruit must save 10 + 1 =
  // 11.
  gc->countCoin = 10;
  gc->point = 0;
  const int coinsBefore = lc->countCoinInLevel;

  GameObject* a = engine_->createObject("fruitA");
  a->setTag("fruits");
  Contact c;
  c.other = a;
  p->onTriggerBegin(c);
  EXPECT_EQ(gc->point, gc->point_coin);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(Prefs::GetInt("coin"), 11);

  GameObject* b = engine_->createObject("fruitB");
  b->setTag("fruits");
  c.other = b;
  // Brings the counter level with the saved 11 before the second pickup, so that 12 is the
  // expected result.
  gc->countCoin = Prefs::GetInt("coin");
  p->onContactBegin(c);
  EXPECT_EQ(gc->point, gc->point_coin);  // no points for a solid fruit
  EXPECT_EQ(Prefs::GetInt("coin"), 12);
  EXPECT_EQ(lc->countCoinInLevel, coinsBefore + 2);

  GameObject* big = engine_->createObject("coin");
  big->setTag("coin");
  c.other = big;
  p->onTriggerBegin(c);
  // This tag is worth 100 where a fruit is worth 1: 12 + 100 saved, and 2 + 100 in the level
  // count. It pays no points even through the trigger handler.
  EXPECT_EQ(Prefs::GetInt("coin"), 112);
  EXPECT_EQ(lc->countCoinInLevel, coinsBefore + 102);
  EXPECT_EQ(gc->point, gc->point_coin);
}

TEST_F(PlayerTest, DoorRunsOncePerTwoSeconds) {
  floor();
  player* p = spawn();
  ASSERT_NE(p, nullptr);
  GameObject* door = box("door", {0, 0.3f}, {0.1f, 0.1f}, true, 0);
  // Inactive, so physics raises no contact of its own and only the three direct calls count.
  door->setActive(false);
  Contact c;
  c.other = door;
  p->onTriggerBegin(c);
  EXPECT_TRUE(p->isFinished);
  EXPECT_TRUE(p->vistory);
  EXPECT_TRUE(p->notJump);
  EXPECT_EQ(p->gameObject()->layer(), 13);
  EXPECT_FLOAT_EQ(vy(p), 11);
  engine_->step();
  EXPECT_EQ(state(p), static_cast<int>(MovementState::wallJump));
  engine_->runFrames(60);  // 1 s
  EXPECT_FALSE(p->vistory);
  p->onTriggerBegin(c);
  EXPECT_FALSE(p->vistory);  // still blocked
  // Together with the 61 frames already run this makes 131, and two seconds are 120. The refused
  // call in between must not extend the wait.
  engine_->runFrames(70);   // past 2 s
  EXPECT_FALSE(p->cD);
  p->onTriggerBegin(c);
  EXPECT_TRUE(p->vistory);
}

TEST_F(PlayerTest, RidingACarrierUntilAJump) {
  floor();
  GameObject* plat = engine_->createObject("platform");
  plat->setTag("bb");
  plat->setPosition({3, 0.8f, 0});
  auto* body = plat->addComponent<RigidBody2D>();
  body->bodyType = BodyType::Kinematic;
  auto* solid = plat->addComponent<BoxCollider2D>();
  solid->size = {1.0f, 0.2f};
  auto* top = plat->addComponent<BoxCollider2D>();
  top->size = {0.9f, 0.1f};
  // The solid box ends at y = 0.8 + 0.1 = 0.9 and this trigger spans 0.87 to 0.97, so it stands
  // out 0.07 above the surface where a rider's feet are. Being narrower than the platform, it does
  // not reach past the sides.
  top->offset = {0, 0.12f};
  top->isTrigger = true;
  engine_->step();

  // Not spawn(), which would start at y = 0.2, below the platform.
  GameObject* go = engine_->instantiate("player", Vec3(3, 1.4f, 0), identityRotation());
  ASSERT_NE(go, nullptr);
  player* p = go->getComponent<player>();
  ASSERT_TRUE(stepUntil([&] { return go->parent() == plat; }, 120));
  EXPECT_EQ(p->countJump, 0);
  engine_->runFrames(10);
  const float px0 = go->position().x, bx0 = plat->position().x;
  tween::moveX(plat, bx0 + 1.0f, 1.0f).ease(Ease::Linear);
  // The move takes 60 frames; the extra ten let it finish before the distances are compared.
  engine_->runFrames(70);
  const float moved = plat->position().x - bx0;
  EXPECT_GT(moved, 0.8f);
  // The rider presses nothing, so its whole movement has to come from the carrier.
  EXPECT_NEAR(go->position().x - px0, moved, 0.05f);
  EXPECT_EQ(go->parent(), plat);

  p->btJumpDown();
  // The press itself detaches the player, before any frame is run.
  EXPECT_EQ(go->parent(), nullptr);
  EXPECT_EQ(p->initParent.get(), nullptr);
}

TEST_F(PlayerTest, ShippedLevelPlacesThePlayerOnItsStart) {
  installLevelSource(*engine_);
  GameObject* level = engine_->instantiate("Levels/L00");
  ASSERT_NE(level, nullptr) << engine_->lastLoadError();
  ASSERT_NE(player::instance, nullptr);
  player* p = player::instance;
  EXPECT_TRUE(level->isAncestorOf(p->gameObject()));
  const Vec3 start = p->gameObject()->position();
  ASSERT_TRUE(stepUntil([&] { return p->touchBorderDown; }, 60));
  engine_->runFrames(10);
  EXPECT_EQ(p->countJump, 0);
  // A start point placed in the air or inside the ground would shift the player by more than this
  // tolerance when it settles.
  EXPECT_NEAR(p->gameObject()->position().y, start.y, 0.1f);  // stands where it was placed
  p->btRunRDown();
  engine_->runFrames(30);
  EXPECT_GT(p->gameObject()->position().x, start.x + 0.5f);
  // A double jump clears about three tiles.
  p->btRunUp();
  // Lets the player come to rest, so that `ground` is a standing height.
  engine_->runFrames(5);
  const float ground = p->gameObject()->position().y;
  p->btJumpDown();
  float top = ground;
  // The second press comes after 12 frames, 0.2 s into the first jump. The peak is tracked through
  // both loops, as it may lie in either.
  for (int i = 0; i < 12; ++i) {
    engine_->step();
    top = std::max(top, p->gameObject()->position().y);
  }
  p->btJumpDown();
  for (int i = 0; i < 60; ++i) {
    engine_->step();
    top = std::max(top, p->gameObject()->position().y);
  }
  // With tiles of 0.32 the peak must lie between 0.96 and 1.28 above the ground.
  EXPECT_GT(top - ground, 3 * 0.32f);
  EXPECT_LT(top - ground, 4 * 0.32f);
}

// ---- characters --------------------------------------------------------------------------------

TEST_F(PlayerTest, SavedCharacterPlaysItsOwnAnimations) {
  floor();
  // Must be saved before the spawn, since the choice is read while the player is being created.
  Prefs::SetInt("character", 2);
  player* p = spawn();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->listCharacter.size(), 4u);
  ASSERT_TRUE(p->skeleton);
  EXPECT_EQ(p->skeleton.get(), p->listCharacter[2].get());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p->listCharacter[i]->gameObject()->activeSelf(), i == 2);
  EXPECT_EQ(p->skeleton->skin(), "basic");
  auto* ga = p->gameObject()->getComponent<getAnimationPlayer>();
  ASSERT_NE(ga, nullptr);
  // The animation helper has to drive the chosen skeleton itself, or states would play on a hidden
  // character.
  EXPECT_EQ(ga->skeleton.get(), p->skeleton.get());
  EXPECT_EQ(ga->state, "idle");
  EXPECT_EQ(p->skeleton->currentAnimation(), "idle");

  p->btJumpDown();
  engine_->runFrames(3);
  EXPECT_EQ(ga->state, "jump");
  EXPECT_EQ(p->skeleton->currentAnimation(), "jump");
  EXPECT_FLOAT_EQ(p->skeleton->current(0)->timeScale, 1.2f);
  // The other characters' skeletons are left alone.
  EXPECT_NE(p->listCharacter[0]->currentAnimation(), "jump");

  const struct {
    const char* name;
    bool loop;
    float speed;
  } table[] = {{"run", true, 1.7f}, {"die", false, 0.8f}, {"life", false, 1.5f}, {"win", false, 1.1f}, {"other", true, 1}};
  for (const auto& row : table) {
    // Called directly and read back without a step, so the player's own update cannot set another
    // state in between. The unknown name "other" falls back to a looping idle at speed 1.
    ga->setAnimetionState(row.name);
    pl::TrackEntry* e = p->skeleton->current(0);
    EXPECT_EQ(e->animation, std::string(row.name) == "other" ? "idle" : row.name);
    EXPECT_EQ(e->loop, row.loop) << row.name;
    EXPECT_FLOAT_EQ(e->timeScale, row.speed) << row.name;
  }
}

TEST_F(PlayerTest, ShopRecordSetsFreeShots) {
  // Saved before the player exists, because the record is read at creation; no frame is run before
  // the check.
  Prefs::SetString("config_shop", R"({"amount_ball_free": 7})");
  GameObject* a = engine_->instantiate("player", Vec3(0, 0, 0), identityRotation());
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->getComponent<player>()->amount_ball_free, 7);
  engine_->destroy(a);
  engine_->step();
  Prefs::SetString("config_shop", "{broken");
  // Emptied here so that the search below can match only messages from loading the second player.
  log::clearCaptured();
  GameObject* b = engine_->instantiate("player", Vec3(0, 0, 0), identityRotation());
  // A record that cannot be parsed gives the default of 15, not the 7 from the earlier player, and
  // the log names the field.
  EXPECT_FLOAT_EQ(b->getComponent<player>()->amount_ball_free, 15);
  EXPECT_NE(log::captured().find("amount_ball_free"), std::string::npos);
}

}  // namespace
