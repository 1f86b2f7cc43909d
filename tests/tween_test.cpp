/*
 * Exercises the tween functions by starting short tweens on engine objects, stepping a fixed frame
 * clock to a chosen moment and reading positions, values and callback counts. The fixture owns the
 * engine, while running tweens sit in the shared list behind pl::Tweens::get(), so a finished,
 * killed or orphaned tween can be checked for by its count. Options such as delay, ease and
 * onComplete are chained in the statement that starts the tween, before a frame runs. The
 * callbacks capture locals by reference, so a tween has to end before those locals go out of
 * scope.
 */
#include "platform/media/Tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace {

using pl::Ease;
using pl::Vec3;

class TweenTest : public ::testing::Test {
 protected:
  // Steps whole 1/60 s frames covering `seconds`.
  void run(float seconds) {
    // Taking 1e-3 off first keeps a product that rounding puts just above a whole number from
    // costing an extra frame. run(0.75f) becomes 44.999 and rounds up to 45 frames.
    const int frames = static_cast<int>(std::ceil(seconds * 60.0f - 1e-3f));
    for (int i = 0; i < frames; ++i) engine.step();
  }
  pl::GameObject* make(const char* name, Vec3 pos = Vec3(0, 0, 0)) {
    pl::GameObject* go = engine.createObject(name);
    go->setPosition(pos);
    return go;
  }

  pl::Engine engine;
};

// Signed angle about z in (-180, 180].
float zAngle(const pl::GameObject* go) {
  float z = go->localEulerAngles().z;
  return z > 180.0f ? z - 360.0f : z;
}

TEST_F(TweenTest, MoveXLandsExactlyAndCompletesOnceActiveOrNot) {
  for (bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    pl::GameObject* go = make("mover", Vec3(1.1f, 2.0f, 0.0f));
    go->setActive(active);
    int done = 0;
    pl::tween::moveX(go, 3.3f, 1.5f).ease(Ease::Linear).onComplete([&] { ++done; });
    EXPECT_TRUE(pl::tween::isTweening(go));

    // Half of 1.5 s is 45 frames, and half way from 1.1 to 3.3 is 2.2. One frame moves 2.2 / 90 =
    // 0.024, so the tolerance allows for about two frames.
    run(0.75f);
    EXPECT_NEAR(go->position().x, 2.2f, 0.05f);
    EXPECT_EQ(done, 0);

    run(1.0f);
    EXPECT_EQ(go->position().x, 3.3f);  // exact: 1.1 + (3.3 - 1.1) * 1 would miss it
    EXPECT_EQ(go->position().y, 2.0f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(pl::tween::isTweening(go));
    EXPECT_EQ(pl::Tweens::get().count(), 0u);
  }
}

TEST_F(TweenTest, EasesKeepTheirShapeAndEndExactly) {
  enum Mid { Below, Half, Above };
  struct Case {
    Ease ease;
    Mid mid;  // value at half time against 0.5
    bool overshoots, undershoots;
  };
  // In curves start slowly (InQuad is 0.25 at half time), Out curves mirror them (0.75) and InOut
  // curves cross 0.5 there. OutBack runs past the end before settling, InBack dips below the start
  // first.
  const Case cases[] = {
      {Ease::Linear, Half, false, false},     {Ease::InQuad, Below, false, false},
      {Ease::OutQuad, Above, false, false},   {Ease::InOutQuad, Half, false, false},
      {Ease::InCubic, Below, false, false},   {Ease::OutCubic, Above, false, false},
      {Ease::InOutCubic, Half, false, false}, {Ease::InSine, Below, false, false},
      {Ease::OutSine, Above, false, false},   {Ease::InOutSine, Half, false, false},
      {Ease::OutBack, Above, true, false},    {Ease::InBack, Below, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    std::vector<float> seen;
    bool done = false;
    pl::tween::value(0.0f, 1.0f, 1.0f, [&](float v) { seen.push_back(v); }).ease(c.ease).onComplete([&] { done = true; });
    // 30 frames reach exactly half time, which needs the tween to advance on the first step. One
    // frame short, InOutCubic would give 4 * (29/60)^3 = 0.452, outside the 0.02 allowed below.
    run(0.5f);
    ASSERT_FALSE(seen.empty());
    const float mid = seen.back();
    run(0.6f);
    ASSERT_TRUE(done);
    EXPECT_EQ(seen.back(), 1.0f);
    if (c.mid == Half) {
      EXPECT_NEAR(mid, 0.5f, 0.02f);
    } else if (c.mid == Below) {
      EXPECT_LT(mid, 0.45f);
    } else {
      EXPECT_GT(mid, 0.55f);
    }
    const float hi = *std::max_element(seen.begin(), seen.end());
    const float lo = *std::min_element(seen.begin(), seen.end());
    EXPECT_EQ(hi > 1.0f, c.overshoots) << "max " << hi;
    EXPECT_EQ(lo < 0.0f, c.undershoots) << "min " << lo;
    if (!c.overshoots && !c.undershoots) {
      EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
  }
}

// Both tweens have the same delay and length, so the clock is the one difference. The real-time
// delay has to run on the unscaled clock too, or that tween would never start at scale 0.
TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweensOnly) {
  pl::GameObject* scaled = make("scaled");
  pl::GameObject* real = make("real");
  bool scaledDone = false, realDone = false;
  pl::tween::moveX(scaled, 1.0f, 0.5f).delay(0.1f).onComplete([&] { scaledDone = true; });
  pl::tween::moveX(real, 1.0f, 0.5f).delay(0.1f).realTime().onComplete([&] { realDone = true; });

  pl::Time::setTimeScale(0.0f);
  run(2.0f);
  EXPECT_EQ(scaled->position().x, 0.0f);
  EXPECT_FALSE(scaledDone);
  EXPECT_TRUE(pl::tween::isTweening(scaled));
  EXPECT_EQ(real->position().x, 1.0f);
  EXPECT_TRUE(realDone);

  pl::Time::setTimeScale(1.0f);
  run(0.7f);
  EXPECT_EQ(scaled->position().x, 1.0f);
  EXPECT_TRUE(scaledDone);
}

TEST_F(TweenTest, KillStopsTweensWithOrWithoutCompleting) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "complete" : "plain");
    pl::GameObject* go = make("killed");
    int done = 0, updates = 0;
    pl::Ref<pl::Tween> handle = &pl::tween::moveY(go, 4.0f, 1.0f).onComplete([&] { ++done; });
    // The last argument ties the value tween to the object; that link is what lets kill find it
    // and return 2.
    pl::tween::value(0, 1, 1.0f, [&](float) { ++updates; }, go);
    run(0.25f);
    const float y = go->position().y;
    ASSERT_GT(y, 0.0f);
    ASSERT_TRUE(handle);

    EXPECT_EQ(pl::tween::kill(go, complete), 2);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(pl::tween::isTweening(go));
    // Read after the kill, so an update made by a completing kill is allowed and only later ones
    // fail the test.
    const int updatesAtKill = updates;
    run(1.0f);
    EXPECT_EQ(go->position().y, complete ? 4.0f : y);
    EXPECT_EQ(done, complete ? 1 : 0);
    EXPECT_EQ(updates, updatesAtKill);
  }
}

TEST_F(TweenTest, DestroyedObjectDropsItsTweensSilently) {
  pl::GameObject* go = make("doomed");
  pl::GameObject* child = engine.createObject("child", go);
  pl::GameObject* other = make("other");
  int callbacks = 0, updates = 0;
  pl::tween::move(go, Vec3(5, 5, 0), 1.0f).onComplete([&] { ++callbacks; });
  pl::tween::rotate(child, Vec3(0, 0, 90), 1.0f).onComplete([&] { ++callbacks; });
  pl::tween::value(0, 1, 1.0f, [&](float) { ++updates; }, child).onComplete([&] { ++callbacks; });
  pl::tween::moveX(other, 1.0f, 0.5f);
  run(0.2f);

  engine.destroy(go);
  // The step lets the engine finish the destruction before the counts are read; updates up to this
  // point are tolerated.
  engine.step();
  const int updatesAfterDestroy = updates;
  EXPECT_EQ(pl::Tweens::get().count(), 1u);  // only `other` is left
  run(1.5f);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(updates, updatesAfterDestroy);
  EXPECT_EQ(other->position().x, 1.0f);
  EXPECT_EQ(pl::Tweens::get().count(), 0u);
}

TEST_F(TweenTest, PunchRotationShakesAndReturnsToStart) {
  struct Case {
    float elasticity;
    bool swingsBack;  // also turns to the side opposite the strength
  };
  for (const Case& c : {Case{1.0f, true}, Case{0.0f, false}}) {
    SCOPED_TRACE(c.elasticity);
    pl::GameObject* go = make("punched");
    go->setLocalEulerAngles(Vec3(0, 0, 15));
    const pl::Quat start = go->localRotation();
    float lo = std::numeric_limits<float>::max(), hi = -lo;
    pl::tween::punchRotation(go, Vec3(0, 0, 30), 0.5f, 6, c.elasticity).onUpdate([&] {
      lo = std::min(lo, zAngle(go) - 15.0f);
      hi = std::max(hi, zAngle(go) - 15.0f);
    });
    run(0.6f);
    EXPECT_GT(hi, 10.0f);
    if (c.swingsBack) {
      EXPECT_LT(lo, -5.0f);
    } else {
      EXPECT_GT(lo, -0.01f);
    }
    EXPECT_FALSE(pl::tween::isTweening(go));
    const pl::Quat end = go->localRotation();
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(end[i], start[i]);
  }
}

TEST_F(TweenTest, RotateTakesTheShortestArcAndLandsOnTarget) {
  pl::GameObject* go = make("turner");
  pl::tween::rotate(go, Vec3(0, 180, 0), 0.01f);  // a quick turn, done in one frame
  engine.step();
  EXPECT_FALSE(pl::tween::isTweening(go));
  EXPECT_NEAR(go->eulerAngles().y, 180.0f, 1e-3f);

  pl::tween::rotate(go, Vec3(0, 90, 0), 1.0f).ease(Ease::Linear);  // 180 -> 90 backwards
  // Half way along the short arc is 135 degrees; the long way round covers 270 and would stand at
  // 315.
  run(0.5f);
  EXPECT_NEAR(go->eulerAngles().y, 135.0f, 2.0f);
  run(0.6f);
  EXPECT_NEAR(go->eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(TweenTest, PathVisitsPointsInOrderAtConstantSpeed) {
  pl::GameObject* go = make("walker");
  const std::vector<Vec3> points = {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 4, 0}};  // 8 units in all
  std::vector<Vec3> trail;
  // 8 units in 4 s is 2 units a second, 0.033 a frame, so the 0.04 radius below cannot miss a
  // corner. The 120th sample, at 2 s, has covered 4 units and stands at (2, 2).
  pl::tween::path(go, points, 4.0f).ease(Ease::Linear).onUpdate([&] { trail.push_back(go->position()); });
  run(4.1f);
  ASSERT_FALSE(trail.empty());
  EXPECT_EQ(trail.back(), points.back());

  // Each point is passed (within one frame's travel) after the one before it.
  size_t from = 0;
  for (const Vec3& p : points) {
    auto it = std::find_if(trail.begin() + static_cast<long>(from), trail.end(),
                           [&](const Vec3& q) { return glm::length(q - p) < 0.04f; });
    ASSERT_NE(it, trail.end()) << "missed point " << p.x << "," << p.y;
    from = static_cast<size_t>(it - trail.begin());
  }
  // Half the time is half the length: the middle of the second segment.
  EXPECT_NEAR(glm::length(trail[119] - Vec3(2, 2, 0)), 0.0f, 0.05f);
  // Always on the polyline: x or y sits on a corner's line.
  for (const Vec3& q : trail) {
    const bool onSeg = std::fabs(q.y) < 1e-4f || std::fabs(q.x - 2) < 1e-4f || std::fabs(q.y - 2) < 1e-4f ||
                       std::fabs(q.x) < 1e-4f;
    EXPECT_TRUE(onSeg) << q.x << "," << q.y;
  }
}

TEST_F(TweenTest, DelayAndLoops) {
  struct Case {
    pl::LoopType type;
    int loops;
    float endX;
  };
  // Restart ends each pass at 1. Yoyo turns round, so an even number of passes ends back at 0 and
  // an odd one at 1.
  const Case cases[] = {{pl::LoopType::Restart, 3, 1.0f}, {pl::LoopType::Yoyo, 2, 0.0f}, {pl::LoopType::Yoyo, 3, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loops);
    pl::GameObject* go = make("looper");
    int done = 0;
    pl::tween::moveX(go, 1.0f, 0.5f).delay(0.5f).loops(c.loops, c.type).onComplete([&] { ++done; });
    run(0.45f);
    EXPECT_EQ(go->position().x, 0.0f);  // still waiting
    // Stops 0.05 s before the end: with 3 loops, 1.95 s of 0.5 + 3 * 0.5 = 2.0 s. The next 0.2 s
    // crosses it, which a delay repeated on each loop would not.
    run(0.5f * static_cast<float>(c.loops));
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(pl::tween::isTweening(go));
    run(0.2f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(go->position().x, c.endX);
    pl::destroy(go);
  }
}

TEST_F(TweenTest, CompletionCallbackMayChainKillAndDestroy) {
  pl::GameObject* go = make("chained");
  pl::GameObject* victim = make("victim");
  pl::GameObject* doomed = make("doomed");
  int firstDone = 0, secondDone = 0, victimDone = 0;
  // Changes the tween list from inside its own update: one entry is killed, one loses its object
  // and two are added, and the pass has to survive all of it.
  pl::tween::moveX(go, 1.0f, 0.5f).onComplete([&] {
    ++firstDone;
    pl::tween::kill(victim);  // a tween later in the list, mid-pass
    pl::destroy(doomed);
    pl::tween::moveX(go, -1.0f, 0.5f).ease(Ease::OutBack).onComplete([&] { ++secondDone; });
    pl::tween::scale(go, Vec3(2, 2, 2), 0.5f);  // grows the list past its capacity mid-pass
  });
  pl::tween::moveY(victim, 1.0f, 2.0f).onComplete([&] { ++victimDone; });
  pl::tween::moveY(doomed, 1.0f, 2.0f).onComplete([&] { ++victimDone; });
  run(0.55f);
  EXPECT_EQ(firstDone, 1);
  EXPECT_TRUE(pl::tween::isTweening(go));
  EXPECT_FALSE(pl::tween::isTweening(victim));
  const float victimY = victim->position().y;
  // Total time is 1.55 s, short of the 2 s moves, so the unmoved y and the empty list are what
  // show that the killed and orphaned tweens are gone.
  run(1.0f);
  EXPECT_EQ(secondDone, 1);
  EXPECT_EQ(go->position().x, -1.0f);
  EXPECT_EQ(go->localScale(), Vec3(2, 2, 2));
  EXPECT_EQ(victim->position().y, victimY);
  EXPECT_EQ(victimDone, 0);
  EXPECT_EQ(pl::Tweens::get().count(), 0u);
}

TEST_F(TweenTest, NullTargetIsLoggedAndHarmless) {
  bool done = false;
  // The chain calls onComplete on the result, so moveX must return something usable even for a
  // null target; the callback is then never called.
  pl::tween::moveX(nullptr, 1.0f, 0.1f).onComplete([&] { done = true; });
  run(0.5f);
  EXPECT_FALSE(done);
  EXPECT_EQ(pl::Tweens::get().count(), 0u);
}

}  // namespace
