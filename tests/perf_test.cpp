// The frame loop's pace over a fake clock, frame statistics, behaviours without per-frame work
// leaving the engine's call lists, resting bodies and static colliders that still follow their
// parents when those move, and resting bodies that a step leaves alone until a change notice.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Window.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"

using namespace pl;

namespace {

// Time stands still until the loop works (advance) or sleeps.
class FakeClock : public app::FrameClock {
 public:
  double t = 100.0;
  std::vector<double> sleeps;
  double now() override { return t; }
  void sleepFor(double s) override {
    sleeps.push_back(s);
    t += s;
  }
};

constexpr double kFrame = 1.0 / 60.0;

struct PaceCase {
  const char* name;
  std::vector<double> work;    // seconds of work in each frame, before frameDone
  std::vector<double> sleeps;  // expected sleep after each frame
};

class FramePacing : public ::testing::TestWithParam<PaceCase> {};

TEST_P(FramePacing, SleepsTheRestOfEachFrame) {
  const PaceCase& pc = GetParam();
  FakeClock clock;
  app::FramePacer pacer(clock, kFrame);
  ASSERT_EQ(pc.work.size(), pc.sleeps.size());
  for (size_t i = 0; i < pc.work.size(); ++i) {
    clock.t += pc.work[i];
    pacer.frameDone();
    EXPECT_NEAR(pacer.lastSleep(), pc.sleeps[i], 1e-9) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FramePacing,
    ::testing::Values(
        // Without vsync a quick frame sleeps the remainder, every frame.
        PaceCase{"QuickFrames", {0.004, 0.004, 0.010}, {kFrame - 0.004, kFrame - 0.004, kFrame - 0.010}},
        // Vsync already held the frame a whole frame: nothing left to sleep.
        PaceCase{"VsyncHeld", {kFrame, kFrame, kFrame}, {0, 0, 0}},
        // A little late: the next frame keeps the schedule and sleeps less.
        PaceCase{"SlightlyLate", {0.020, 0.005}, {0, 2 * kFrame - 0.020 - 0.005}},
        // Far behind (a stall): no burst of short frames afterwards, the pace starts again.
        PaceCase{"StallThenNormal", {0.200, 0.005, 0.005}, {0, kFrame - 0.005, kFrame - 0.005}}),
    [](const ::testing::TestParamInfo<PaceCase>& i) { return std::string(i.param.name); });

TEST(FramePacing, HoldsSixtyFramesASecondWithoutVsync) {
  FakeClock clock;
  app::FramePacer pacer(clock, kFrame);
  const double start = clock.t;
  for (int i = 0; i < 600; ++i) {
    clock.t += 0.003;  // a light frame
    pacer.frameDone();
  }
  EXPECT_NEAR(clock.t - start, 10.0, 1e-6);
  EXPECT_EQ(clock.sleeps.size(), 600u);
}

// Waking 2 ms early: the pace is still one frame per 1/60 s, and a sleep that wakes up to 2 ms
// late ends its frame by the time it is due; later than that, the frame ends that much less late.
TEST(FramePacing, WakingEarlyKeepsThePaceAndAbsorbsLateWakeUps) {
  struct LateClock : FakeClock {
    std::vector<double> late;  // how much each sleep oversleeps
    void sleepFor(double s) override {
      FakeClock::sleepFor(s);
      t += sleeps.size() <= late.size() ? late[sleeps.size() - 1] : 0;
    }
  } clock;
  clock.late = {0, 0, 0.0015, 0.005, 0, 0};
  app::FramePacer pacer(clock, kFrame, 0.002);
  std::vector<double> ends;
  for (int i = 0; i < 6; ++i) {
    clock.t += 0.004;  // a light frame
    pacer.frameDone();
    ends.push_back(clock.t - 100.0);
  }
  for (int i = 0; i < 6; ++i) {
    const double due = (i + 1) * kFrame;
    const double expected = due - 0.002 + clock.late[size_t(i)];
    EXPECT_NEAR(ends[size_t(i)], expected, 1e-9) << "frame " << i;
  }
  EXPECT_LE(ends[2], 3 * kFrame) << "1.5 ms late: still on time";
  EXPECT_NEAR(ends[3] - ends[2], kFrame + 0.0035, 1e-9) << "5 ms late: the frame is 3 ms longer, not 5";
  EXPECT_NEAR(ends[5] - ends[4], kFrame, 1e-9) << "the schedule holds";
}

TEST(FrameStatsReport, PercentilesAndCpuShare) {
  app::FrameStats s;
  s.begin(10.0, 1.0);
  double t = 10.0;
  for (int i = 1; i <= 100; ++i) {
    t += i * 0.001;  // frames of 1..100 ms
    s.frame(t);
  }
  s.end(t, 1.0 + (t - 10.0) / 4);
  EXPECT_EQ(s.frames(), 100);
  EXPECT_NEAR(s.percentile(0.5), 0.050, 1e-9);
  EXPECT_NEAR(s.percentile(0.95), 0.095, 1e-9);
  EXPECT_NEAR(s.percentile(1.0), 0.100, 1e-9);
  EXPECT_NEAR(s.percentile(0.0), 0.001, 1e-9);
  EXPECT_NEAR(s.cpuSeconds() / s.wallSeconds(), 0.25, 1e-9);
  EXPECT_NE(s.report().find("100 frames"), std::string::npos) << s.report();
  EXPECT_NE(s.report().find("(0.25 cores)"), std::string::npos) << s.report();
  app::FrameStats empty;
  EXPECT_EQ(empty.percentile(0.5), 0);
}

// ---- per-frame calls ---------------------------------------------------------------------------

std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}

class Still : public Behaviour {};  // nothing to do in any frame phase

class Ticker : public Behaviour {
 public:
  std::string tag;
  void fixedUpdate() override { calls().push_back(tag + ".fixed"); }
  void update() override { calls().push_back(tag + ".update"); }
};

class LateTicker : public Ticker {
 public:
  void lateUpdate() override { calls().push_back(tag + ".late"); }
};

// Switches a Ticker on the same object off and back on.
class Toggler : public Behaviour {
 public:
  Ticker* other = nullptr;
  void update() override { other->setEnabled(!other->enabled()); }
};

TEST(FrameCalls, OnlyOverriddenPhasesRunAndOrderHolds) {
  calls().clear();
  Engine e;
  for (int i = 0; i < 50; ++i) e.createObject("still")->addComponent<Still>();
  auto* a = e.createObject("a")->addComponent<Ticker>();
  a->tag = "a";
  for (int i = 0; i < 50; ++i) e.createObject("still")->addComponent<Still>();
  auto* b = e.createObject("b")->addComponent<LateTicker>();
  b->tag = "b";
  e.step(Time::kFixedStep);
  e.step(Time::kFixedStep);
  const std::vector<std::string> frame = {"a.fixed", "b.fixed", "a.update", "b.update", "b.late"};
  ASSERT_EQ(calls().size(), 2 * frame.size());
  for (size_t i = 0; i < calls().size(); ++i) EXPECT_EQ(calls()[i], frame[i % frame.size()]) << i;

  // A behaviour added later still joins, after the earlier ones; a disabled one skips its
  // turn and is called again once enabled.
  calls().clear();
  auto* c = e.createObject("c")->addComponent<Ticker>();
  c->tag = "c";
  a->setEnabled(false);
  e.step(Time::kFixedStep);
  EXPECT_EQ(calls(), (std::vector<std::string>{"b.fixed", "c.fixed", "b.update", "c.update", "b.late"}));
  calls().clear();
  a->setEnabled(true);
  e.step(Time::kFixedStep);
  EXPECT_EQ(calls(), (std::vector<std::string>{"a.fixed", "b.fixed", "c.fixed", "a.update", "b.update", "c.update", "b.late"}));
}

TEST(FrameCalls, DestroyedBehavioursLeaveTheLists) {
  calls().clear();
  Engine e;
  std::vector<GameObject*> objs;
  for (int i = 0; i < 3; ++i) {
    objs.push_back(e.createObject("t"));
    objs.back()->addComponent<Ticker>()->tag = std::to_string(i);
  }
  e.step(Time::kFixedStep);
  e.destroy(objs[1]);
  e.step(Time::kFixedStep);  // destroyed at the end of this frame
  calls().clear();
  e.step(Time::kFixedStep);
  EXPECT_EQ(calls(), (std::vector<std::string>{"0.fixed", "2.fixed", "0.update", "2.update"}));
}

TEST(FrameCalls, ToggledInTheSameFrameKeepsItsPlace) {
  calls().clear();
  Engine e;
  GameObject* g = e.createObject("g");
  auto* t = g->addComponent<Ticker>();
  t->tag = "t";
  g->addComponent<Toggler>()->other = t;
  for (int i = 0; i < 4; ++i) e.step(Time::kFixedStep);
  // Fixed steps run while enabled; the toggle in update flips it each frame.
  int fixed = 0;
  for (const auto& s : calls()) fixed += s == "t.fixed" ? 1 : 0;
  EXPECT_EQ(fixed, 2);
}

// ---- resting bodies under parents ---------------------------------------------------------------

struct ParentMoveCase {
  const char* name;
  int movedLevel;  // 0: the body's own object, 1: its parent, 2: the grandparent
};

class RestingUnderParents : public ::testing::TestWithParam<ParentMoveCase> {};

// A box asleep on a floor, two levels below the scene root (as map objects are). Moving any of
// its objects by code must still carry the body (and wake it), though an unmoved chain is
// skipped.
TEST_P(RestingUnderParents, BodyFollowsAMovedAncestor) {
  Engine e;
  Physics2D& ph = Physics2D::of(e);
  GameObject* floor = e.createObject("floor");
  floor->addComponent<BoxCollider2D>()->size = {40, 1};
  GameObject* top = e.createObject("map");
  top->setPosition({3, 0, 0});
  GameObject* layer = e.createObject("layer", top);
  layer->setLocalPosition({2, 0, 0});
  GameObject* box = e.createObject("box", layer);
  box->setLocalPosition({0, 0.75f, 0});
  auto* rb = box->addComponent<RigidBody2D>();
  box->addComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
  e.step(Time::kFixedStep);  // the body enters the world awake
  ASSERT_TRUE(rb->isAwake());
  for (int i = 0; i < 200 && rb->isAwake(); ++i) e.step(Time::kFixedStep);
  ASSERT_FALSE(rb->isAwake()) << "the box never came to rest";
  const Vec2 rest = rb->position();
  EXPECT_NEAR(rest.x, 5, 1e-3);

  // Resting and untouched: no pose changes, the body stays asleep.
  for (int i = 0; i < 10; ++i) e.step(Time::kFixedStep);
  EXPECT_FALSE(rb->isAwake());
  EXPECT_EQ(rb->position(), rest);

  GameObject* moved = GetParam().movedLevel == 0 ? box : GetParam().movedLevel == 1 ? layer : top;
  moved->setLocalPosition(moved->localPosition() + Vec3(4, 0, 0));  // a teleport-sized move
  e.step(Time::kFixedStep);
  EXPECT_NEAR(rb->position().x, rest.x + 4, 1e-3);
  EXPECT_NEAR(box->position().x, rest.x + 4, 1e-3);
  EXPECT_TRUE(rb->isAwake()) << "a body moved by code wakes up";
  EXPECT_GE(ph.bodyCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Levels, RestingUnderParents,
                         ::testing::Values(ParentMoveCase{"OwnObject", 0}, ParentMoveCase{"Parent", 1},
                                           ParentMoveCase{"Grandparent", 2}),
                         [](const ::testing::TestParamInfo<ParentMoveCase>& i) { return std::string(i.param.name); });

// A static collider (no body) under a map's layer object follows the layer object's move, and a
// ray finds it at the new place.
TEST(RestingUnderParents, StaticColliderFollowsItsLayerObject) {
  Engine e;
  Physics2D& ph = Physics2D::of(e);
  GameObject* top = e.createObject("map");
  GameObject* layer = e.createObject("ground", top);
  layer->setLocalPosition({5, 0, 0});
  GameObject* wall = e.createObject("wall", layer);
  wall->addComponent<BoxCollider2D>()->size = {1, 1};
  for (int i = 0; i < 3; ++i) e.step(Time::kFixedStep);
  auto hit = ph.raycast({0, 0}, {1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.x, 4.5f, 1e-4);
  top->setLocalPosition({2, 0, 0});
  e.step(Time::kFixedStep);
  hit = ph.raycast({0, 0}, {1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.x, 6.5f, 1e-4);
  // Only the layer's scale changes: the wall stays where it is and grows to twice the width.
  layer->setLocalScale({2, 1, 1});
  e.step(Time::kFixedStep);
  hit = ph.raycast({0, 0}, {1, 0}, 30);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.x, 6.0f, 1e-4);
}

// Far from the origin under an offset parent, a resting body still falls asleep and stays put:
// an unmoved object is never taken for a code move however its world position rounds.
TEST(RestingUnderParents, FarFromTheOriginABodyStillSleeps) {
  Engine e;
  Physics2D::of(e);
  GameObject* floor = e.createObject("floor");
  floor->setPosition({1000.3f, 0, 0});
  floor->addComponent<BoxCollider2D>()->size = {40, 1};
  GameObject* top = e.createObject("map");
  top->setPosition({987.13f, 0.37f, 0});
  GameObject* layer = e.createObject("layer", top);
  layer->setLocalPosition({11.71f, -0.37f, 0});
  GameObject* box = e.createObject("box", layer);
  box->setLocalPosition({1.3f, 0.75f, 0});
  auto* rb = box->addComponent<RigidBody2D>();
  box->addComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
  int steps = 0;
  do {
    e.step(Time::kFixedStep);
    ++steps;
  } while (rb->isAwake() && steps < 300);
  EXPECT_FALSE(rb->isAwake()) << "still awake after " << steps << " steps";
  const Vec3 at = box->position();
  for (int i = 0; i < 20; ++i) e.step(Time::kFixedStep);
  EXPECT_EQ(box->position(), at);
  EXPECT_FALSE(rb->isAwake());
}

}  // namespace

// ---- resting bodies cost nothing ------------------------------------------------------------------

namespace {

struct NoRefs : ReadContext {
  GameObject* resolve(const Json&) override { return nullptr; }
  std::string where() const override { return "test"; }
};

// Forty crates asleep in a row on a floor, under a map's layer object. Once they rest, a step
// looks at none of them; a change to one (a field assigned or set by name, a move) brings only
// that one back, and a moved layer brings all of them.
struct RestingRow {
  Engine e;
  Physics2D& ph = Physics2D::of(e);
  GameObject* layer = nullptr;
  std::vector<GameObject*> crates;
  RestingRow() {
    GameObject* floor = e.createObject("floor");
    floor->addComponent<BoxCollider2D>()->size = {60, 1};
    GameObject* map = e.createObject("map");
    layer = e.createObject("layer", map);
    layer->setLocalPosition({-10, 0, 0});
    for (int i = 0; i < 40; ++i) {
      GameObject* c = e.createObject("crate", layer);
      c->setLocalPosition({0.5f * static_cast<float>(i), 0.7f, 0});
      c->addComponent<RigidBody2D>();
      c->addComponent<BoxCollider2D>()->size = {0.4f, 0.4f};
      crates.push_back(c);
    }
  }
  bool anyAwake() const {
    for (GameObject* c : crates)
      if (c->getComponent<RigidBody2D>()->isAwake()) return true;
    return false;
  }
  void settle() {
    e.step(Time::kFixedStep);
    for (int i = 0; i < 400 && anyAwake(); ++i) e.step(Time::kFixedStep);
  }
};

struct ChangeCase {
  const char* name;
  std::function<void(RestingRow&)> change;
  int looked;                                  // bodies the next step looks at
  std::function<void(RestingRow&)> check;      // after a second of play
};

class RestingBodies : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(RestingBodies, UntouchedOnesCostNothingAndAChangeReachesItsBodies) {
  RestingRow row;
  row.settle();
  ASSERT_FALSE(row.anyAwake()) << "the row never came to rest";
  for (int i = 0; i < 5; ++i) {
    row.e.step(Time::kFixedStep);
    EXPECT_EQ(row.ph.lastStepWork().looked, 0);
    EXPECT_EQ(row.ph.lastStepWork().written, 0);
  }
  GetParam().change(row);
  row.e.step(Time::kFixedStep);
  EXPECT_EQ(row.ph.lastStepWork().looked, GetParam().looked);
  for (int i = 0; i < 60; ++i) row.e.step(Time::kFixedStep);
  GetParam().check(row);
}

RigidBody2D* body(RestingRow& r, int i) { return r.crates[static_cast<size_t>(i)]->getComponent<RigidBody2D>(); }

INSTANTIATE_TEST_SUITE_P(
    Changes, RestingBodies,
    ::testing::Values(
        ChangeCase{"FieldAssigned", [](RestingRow& r) { body(r, 7)->gravityScale = -1; }, 1,
                   [](RestingRow& r) {
                     EXPECT_GT(r.crates[7]->position().y, 2) << "the assigned gravity reached the body";
                     EXPECT_NEAR(r.crates[8]->position().y, 0.7f, 0.05f);
                   }},
        ChangeCase{"FieldSetByName",
                   [](RestingRow& r) {
                     NoRefs ctx;
                     RigidBody2D* rb = body(r, 7);
                     const FieldInfo* f = nullptr;
                     rb->classInfo().forEachField([&](const FieldInfo& fi) {
                       if (fi.name == "gravityScale") f = &fi;
                     });
                     ASSERT_NE(f, nullptr);
                     f->set(*rb, Json(-1.0), ctx);
                   },
                   1, [](RestingRow& r) { EXPECT_GT(r.crates[7]->position().y, 2); }},
        ChangeCase{"ColliderFieldAssigned", [](RestingRow& r) { r.crates[7]->getComponent<BoxCollider2D>()->size = {0.4f, 1.2f}; }, 1,
                   [](RestingRow& r) {
                     const auto b = r.crates[7]->getComponent<BoxCollider2D>()->worldBounds();
                     ASSERT_TRUE(b);
                     EXPECT_NEAR(b->max.y - b->min.y, 1.2f, 0.02f) << "the new size was built";
                   }},
        ChangeCase{"OneCrateMoved", [](RestingRow& r) { r.crates[7]->setLocalPosition({3.6f, 3, 0}); }, 1,
                   [](RestingRow& r) {
                     EXPECT_NEAR(r.crates[7]->position().y, 0.7f, 0.05f) << "it fell back onto the floor";
                     EXPECT_GT(body(r, 7)->position().x, -6.5f);
                   }},
        ChangeCase{"LayerMoved", [](RestingRow& r) { r.layer->setLocalPosition({-7, 0, 0}); }, 40,
                   [](RestingRow& r) {
                     EXPECT_NEAR(body(r, 0)->position().x, -7, 0.05f);
                     EXPECT_NEAR(body(r, 39)->position().x, -7 + 19.5f, 0.05f);
                   }}),
    [](const ::testing::TestParamInfo<ChangeCase>& i) { return std::string(i.param.name); });

}  // namespace
