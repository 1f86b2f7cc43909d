// Engine components: animator state entry, data validation of bound calls, skeleton playback,
// buttons, particles, audio sources and UI layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/media/Animator.h"
#include "platform/media/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/media/Skeleton.h"
#include "platform/media/Sprite.h"
#include "platform/media/UI.h"

using namespace pl;

namespace {

// Records, by name, the operations an animator or a button calls.
class CompShow : public Behaviour {
  // Ties the class to the PL_REGISTER block below, so data can name it as "CompShow" both as a
  // component type and as the class of a bound call.
  PL_CLASS(CompShow)
 public:
  // Kept in call order and not cleared by the class, so a test can compare the whole history and
  // catch an extra call as well as a missing one.
  std::vector<std::string> calls;
  void showIdle() { calls.push_back("showIdle"); }
  void showJump() { calls.push_back("showJump"); }
  void showRun() { calls.push_back("showRun"); }
  // The one operation that takes an argument. Binding it without "args" gives the wrong-arity load
  // error, and args of 3 record "hit3".
  void hit(int n) { calls.push_back("hit" + std::to_string(n)); }
};
// Bound calls in data look operations up by these strings, so a method left out here could not be
// named from an animator state or a button.
PL_REGISTER(CompShow) {
  c.op("showIdle", &CompShow::showIdle);
  c.op("showJump", &CompShow::showJump);
  c.op("showRun", &CompShow::showRun);
  c.op("hit", &CompShow::hit);
}

// The operation's name doubles as the state's name, so currentState() can be compared with the
// same strings that land in CompShow::calls.
Json stateRecord(int value, const std::string& op) {
  return {{"param", "state"}, {"value", value}, {"state", op}, {"call", {{"class", "CompShow"}, {"op", op}}}};
}

// The calls carry no "target", so they run on the CompShow of the animator's own object. Only
// values 0, 1 and 2 have a state, which leaves 7 free as an unmatched value.
Json animatedNode() {
  return {{"name", "hero"},
          {"components",
           {{{"type", "CompShow"}},
            {{"type", "Animator"},
             {"states", {stateRecord(0, "showIdle"), stateRecord(1, "showRun"), stateRecord(2, "showJump")}}}}}};
}

struct ComponentsTest : ::testing::Test {
  Engine engine;
  void SetUp() override {
    // The log is reached through free functions and not through the engine, so capture is switched
    // on and emptied here, then undone in TearDown, to keep one test's messages out of the next.
    log::setCapture(true);
    log::clearCaptured();
  }
  void TearDown() override {
    log::setCapture(false);
    log::clearCaptured();
  }
};

// ---- animator

TEST_F(ComponentsTest, AnimatorEntersInitialStateThenOnlyOnChanges) {
  // The second argument is the file name that load errors quote, and the null parent makes the
  // hero a root object.
  GameObject* go = engine.build(animatedNode(), "hero.json", nullptr);
  auto* show = go->getComponent<CompShow>();
  auto* anim = go->getComponent<Animator>();
  // Building enters no state by itself; the first step does, using whatever value the parameter
  // holds by then.
  engine.step();
  ASSERT_EQ(show->calls, (std::vector<std::string>{"showIdle"}));
  EXPECT_EQ(anim->currentState(), "showIdle");

  anim->setInteger("state", 2);
  engine.step();
  EXPECT_EQ(show->calls.back(), "showJump");
  EXPECT_EQ(show->calls.size(), 2u);

  // Same value again: no new entry.
  anim->setInteger("state", 2);
  engine.runFrames(2);
  EXPECT_EQ(show->calls.size(), 2u);

  // Several writes in one frame enter only the final state; a round trip enters nothing.
  anim->setInteger("state", 1);
  // The animator was in state 2, so ending on 0 is a real change. The 1 written before it is never
  // entered, which is why calls grows by one and not by two.
  anim->setInteger("state", 0);
  engine.step();
  EXPECT_EQ(show->calls.back(), "showIdle");
  EXPECT_EQ(show->calls.size(), 3u);
  anim->setInteger("state", 2);
  // State 0 is already the entered one, so going to 2 and back before the step leaves nothing to
  // do. The animator compares values once a frame and does not queue writes.
  anim->setInteger("state", 0);
  engine.step();
  EXPECT_EQ(show->calls.size(), 3u);
  EXPECT_EQ(anim->getInteger("state"), 0);

  // A value with no state keeps the current one.
  anim->setInteger("state", 7);
  engine.step();
  EXPECT_EQ(show->calls.size(), 3u);
  EXPECT_EQ(anim->currentState(), "showIdle");
}

TEST_F(ComponentsTest, AnimatorWritesWhileInactiveApplyOnReactivation) {
  GameObject* go = engine.build(animatedNode(), "hero.json", nullptr);
  auto* show = go->getComponent<CompShow>();
  auto* anim = go->getComponent<Animator>();
  engine.step();
  go->setActive(false);
  // The value is stored while the object is off, but no state is entered until a frame runs with
  // the object active again. The old state is not entered a second time on reactivation, so
  // showRun is the only new call.
  anim->setInteger("state", 1);
  engine.runFrames(2);
  EXPECT_EQ(show->calls, (std::vector<std::string>{"showIdle"}));
  go->setActive(true);
  engine.step();
  EXPECT_EQ(show->calls, (std::vector<std::string>{"showIdle", "showRun"}));
}

TEST_F(ComponentsTest, AnimatorStateWrittenBeforeStartIsTheFirstEntered) {
  GameObject* go = engine.build(animatedNode(), "hero.json", nullptr);
  // Written between build and the first step, so it replaces the default 0 before any state is
  // entered and showIdle never runs.
  go->getComponent<Animator>()->setInteger("state", 2);
  engine.step();
  EXPECT_EQ(go->getComponent<CompShow>()->calls, (std::vector<std::string>{"showJump"}));
}

// ---- bound calls are checked when data loads

TEST_F(ComponentsTest, BadBoundCallsFailTheLoadNamingFileObjectAndName) {
  struct Case {
    const char* component;
    Json field;
    // The part of the bad data that the error text has to quote, so that whoever edits the file
    // can find the mistake.
    const char* mustName;
  };
  const Json unknownOp = {{"class", "CompShow"}, {"op", "noSuchShow"}};
  const Json unknownClass = {{"class", "NoSuchClass"}, {"op", "showIdle"}};
  // The operation exists but takes one int and none is given, so the name lookup succeeds and the
  // argument check has to fail.
  const Json wrongArity = {{"class", "CompShow"}, {"op", "hit"}};
  // Covers both keys that can hold a state's call ("call" and "onEnter"), an unrecognised key in a
  // state record, and two of the button's events.
  const std::vector<Case> cases = {
      {"Animator", Json{{"states", {{{"value", 1}, {"call", unknownOp}}}}}, "noSuchShow"},
      {"Animator", Json{{"states", {{{"value", 1}, {"call", unknownClass}}}}}, "NoSuchClass"},
      {"Animator", Json{{"states", {{{"value", 1}, {"onEnter", wrongArity}}}}}, "hit"},
      {"Animator", Json{{"states", {{{"value", 1}, {"colour", 3}}}}}, "colour"},
      {"UIButton", Json{{"onClick", unknownOp}}, "noSuchShow"},
      {"UIButton", Json{{"onDown", unknownClass}}, "NoSuchClass"},
  };
  for (const auto& c : cases) {
    // The row is const, so its field is copied before the component type is added to make a
    // complete component record.
    Json comp = c.field;
    comp["type"] = c.component;
    const Json node = {{"name", "badObject"}, {"components", {{{"type", "CompShow"}}, comp}}};
    // Counted before the build because a failed load leaves its partly built objects alive until
    // the frame ends. The comparison is therefore made after the step.
    const size_t before = engine.objectCount();
    try {
      engine.build(node, "file.json", nullptr);
      // Reached only when build() does not throw. It records the failure without leaving the loop,
      // so the remaining rows still run.
      ADD_FAILURE() << c.component << " loaded with " << c.field.dump();
    } catch (const ReflectError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("file.json"), std::string::npos) << msg;
      EXPECT_NE(msg.find("badObject"), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.mustName), std::string::npos) << msg;
    }
    engine.step();  // the failed tree is dropped at the end of the frame
    EXPECT_EQ(engine.objectCount(), before);
  }
}

TEST_F(ComponentsTest, CallArgumentsAndTargetsComeFromData) {
  // The button's object has no CompShow of its own, so the click can only be recorded if "target"
  // leads to the sibling object and the 3 is passed on to hit().
  const Json node = {
      {"name", "root"},
      {"children",
       {{{"name", "target"}, {"components", {{{"type", "CompShow"}}}}},
        {{"name", "btn"},
         {"components",
          {{{"type", "UIButton"}, {"onClick", {{"target", "target"}, {"class", "CompShow"}, {"op", "hit"}, {"args", {3}}}}}}}}}}};
  GameObject* root = engine.build(node, "ui.json", nullptr);
  EXPECT_TRUE(root->child("btn")->getComponent<UIButton>()->click());
  EXPECT_EQ(root->child("target")->getComponent<CompShow>()->calls, (std::vector<std::string>{"hit3"}));
}

// ---- skeleton

struct SkeletonTest : ComponentsTest {
  // Belongs to the engine through its object, so it is valid only while that object lives.
  Skeleton* skel = nullptr;
  void SetUp() override {
    ComponentsTest::SetUp();
    // Idle has no frames for the shield skin while jump does, which gives both the override and
    // the fallback. Jump's frames are written as numbers but are read back as text, such as "1".
    const Json node = {
        {"name", "body"},
        {"components",
         {{{"type", "Skeleton"},
           {"skin", "basic"},
           {"skins", {"basic", "shield"}},
           {"animation", "idle"},
           {"animations",
            {{{"name", "idle"}, {"fps", 10}, {"frames", {"i0", "i1"}}},
             {{"name", "jump"}, {"fps", 10}, {"frames", {0, 1, 2, 3}}, {"skins", {{"shield", {"s0", "s1", "s2", "s3"}}}}}}}}}}};
    skel = engine.build(node, "body.json", nullptr)->getComponent<Skeleton>();
  }
};

TEST_F(SkeletonTest, PlaybackCompletionAndSpeeds) {
  struct Case {
    bool loop;
    // The two scales multiply: 0.5 s at 1.2 times 0.5 moves the animation by 0.3 s, which at 10
    // fps is frame 3.
    float entryScale, skeletonScale, advance;
    bool complete;
    float time;
    // A clip that does not loop counts its end as one loop. For a looping one, 0.95 s is two
    // passes of 0.4 s plus 0.15 s, so 2 loops and frame 1.
    int loops;
    int frame;
  };
  // jump: 4 frames at 10 fps = 0.4 s.
  const std::vector<Case> cases = {
      {false, 1, 1, 0.25f, false, 0.25f, 0, 2},
      {false, 1, 1, 0.5f, true, 0.4f, 1, 3},   // holds its last frame
      {true, 1, 1, 0.55f, true, 0.15f, 1, 1},  // wrapped once
      {true, 1, 1, 0.95f, true, 0.15f, 2, 1},
      {false, 2, 1, 0.25f, true, 0.4f, 1, 3},  // the entry's speed
      {false, 1.2f, 0.5f, 0.5f, false, 0.3f, 0, 3},
      {true, 1, 0, 5.0f, false, 0.0f, 0, 0},   // frozen
  };
  for (const auto& c : cases) {
    // The skeleton's scale outlives setAnimation, so every row sets it. The entry's scale belongs
    // to the entry just returned and has to be set after that call, which also restarts the time
    // and loop count.
    skel->timeScale = c.skeletonScale;
    TrackEntry* e = skel->setAnimation(0, "jump", c.loop);
    ASSERT_NE(e, nullptr);
    e->timeScale = c.entryScale;
    skel->advance(c.advance);
    const std::string label = "loop=" + std::to_string(c.loop) + " advance=" + std::to_string(c.advance);
    EXPECT_EQ(skel->isComplete(), c.complete) << label;
    EXPECT_NEAR(skel->animationTime(), c.time, 1e-4) << label;
    EXPECT_EQ(e->completedLoops, c.loops) << label;
    EXPECT_EQ(skel->currentFrameIndex(), c.frame) << label;
  }
}

TEST_F(SkeletonTest, FirstAnimationFromDataAndEngineFramesAdvanceIt) {
  EXPECT_EQ(skel->currentAnimation(), "idle");
  EXPECT_EQ(skel->currentFrame(), "i0");
  engine.runFrames(9);  // 0.15 s: second frame
  EXPECT_EQ(skel->currentFrame(), "i1");
  // Freezing game time stops the skeleton although frames still run. The scale is not part of this
  // engine object, so it is put back to 1 at the end.
  Time::setTimeScale(0);
  const float t = skel->animationTime();
  engine.runFrames(10);
  EXPECT_FLOAT_EQ(skel->animationTime(), t);
  Time::setTimeScale(1);
}

TEST_F(SkeletonTest, UnknownNamesLogAndKeepThePrevious) {
  TrackEntry* e = skel->setAnimation(0, "jump", false);
  skel->advance(0.1f);
  // An unknown name returns the entry already playing, not null. The loop flag passed with it is
  // ignored too, so jump stays a single run and keeps its time of 0.1 s.
  TrackEntry* same = skel->setAnimation(0, "dance", true);
  EXPECT_EQ(same, e);
  EXPECT_EQ(skel->currentAnimation(), "jump");
  EXPECT_FALSE(e->loop);
  EXPECT_NEAR(skel->animationTime(), 0.1f, 1e-5);
  EXPECT_NE(log::captured().find("dance"), std::string::npos);

  skel->setSkin("gold");
  EXPECT_EQ(skel->skin(), "basic");
  EXPECT_NE(log::captured().find("gold"), std::string::npos);
}

TEST_F(SkeletonTest, SkinPicksItsOwnFramesOrTheDefaultOnes) {
  skel->setAnimation(0, "jump", false);
  skel->advance(0.15f);
  EXPECT_EQ(skel->currentFrame(), "1");
  // Changing the skin does not restart the animation: 0.15 s is still frame index 1, now looked up
  // in the shield's list.
  skel->setSkin("shield");
  EXPECT_EQ(skel->currentFrame(), "s1");
  skel->setAnimation(0, "idle", true);
  EXPECT_EQ(skel->currentFrame(), "i0");  // no shield frames for idle
}

TEST_F(SkeletonTest, CompletionCallbackMayStartTheNextAnimation) {
  TrackEntry* e = skel->setAnimation(0, "jump", false);
  int fired = 0;
  // Runs inside advance(), so the track's entry is replaced while the skeleton is still handling
  // the old one's end.
  e->onComplete = [&](TrackEntry&) {
    ++fired;
    skel->setAnimation(0, "idle", true);
  };
  // Just past jump's 0.4 s, so the end is crossed once.
  skel->advance(0.45f);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(skel->currentAnimation(), "idle");
  skel->advance(1.0f);  // the new entry has no callback
  EXPECT_EQ(fired, 1);
}

// ---- buttons

TEST_F(ComponentsTest, ButtonRunsItsCallOnlyWhenActiveAndInteractable) {
  struct Case {
    bool interactable, selfActive, parentActive, ran;
  };
  // The last row leaves the button's own flag on and turns off only its parent, so the button has
  // to test activity through the hierarchy.
  const std::vector<Case> cases = {
      {true, true, true, true},
      {false, true, true, false},
      {true, false, true, false},
      {true, true, false, false},
  };
  // The same call is bound to all three events, so a usable button records exactly 3 calls and a
  // blocked one records 0.
  const Json call = {{"class", "CompShow"}, {"op", "showJump"}};
  for (const auto& c : cases) {
    const Json button = {{"type", "UIButton"}, {"onClick", call}, {"onDown", call}, {"onUp", call}};
    const Json bt = {{"name", "bt"}, {"components", Json::array({Json{{"type", "CompShow"}}, button})}};
    const Json node = {{"name", "panel"}, {"children", Json::array({bt})}};
    GameObject* panel = engine.build(node, "panel.json", nullptr);
    GameObject* btObj = panel->child("bt");
    auto* ui = btObj->getComponent<UIButton>();
    ui->interactable = c.interactable;
    btObj->setActive(c.selfActive);
    panel->setActive(c.parentActive);
    EXPECT_EQ(ui->click(), c.ran);
    EXPECT_EQ(ui->press(), c.ran);
    EXPECT_EQ(ui->release(), c.ran);
    EXPECT_EQ(btObj->getComponent<CompShow>()->calls.size(), c.ran ? 3u : 0u);
    engine.destroy(panel);
    engine.step();
  }
}

TEST_F(ComponentsTest, HeldButtonReleasesEvenAfterItStopsBeingInteractable) {
  const Json node = {{"name", "runRight"},
                     {"components",
                      {{{"type", "CompShow"}},
                       {{"type", "UIButton"},
                        {"onDown", {{"class", "CompShow"}, {"op", "showRun"}}},
                        {"onUp", {{"class", "CompShow"}, {"op", "showIdle"}}}}}}};
  GameObject* go = engine.build(node, "hud.json", nullptr);
  auto* button = go->getComponent<UIButton>();
  ASSERT_TRUE(button->press());
  EXPECT_TRUE(button->pressed());
  // Models a button disabled under the player's finger. If release() checked interactable here,
  // onUp would never run and the running would not end.
  button->interactable = false;
  EXPECT_TRUE(button->release());
  // The first release used up the hold, and without one a button that is not interactable refuses
  // to run onUp.
  EXPECT_FALSE(button->release());  // nothing held any more
  EXPECT_EQ(go->getComponent<CompShow>()->calls, (std::vector<std::string>{"showRun", "showIdle"}));
}

// ---- particles

std::vector<Particle> burstWithSeed(Engine& engine, uint32_t seed) {
  GameObject* go = engine.createObject("fx");
  go->setPosition({3, 4, 0});
  auto* fx = go->addComponent<ParticleEffect>();
  fx->radius = 0.5f;
  fx->spread = 90;
  // Seeded right before emit(), so the particles' random draws start from the same point whatever
  // was drawn earlier.
  Random::seed(seed);
  fx->emit(25);
  // Moves each particle by 0.1 s of its velocity, a step the test undoes to recover the starting
  // points. The effect's object is never stepped by the engine, so nothing else ages it.
  fx->simulate(0.1f);
  return fx->particles();
}

TEST_F(ComponentsTest, ParticleEmitIsDeterministicForASeed) {
  const auto a = burstWithSeed(engine, 42);
  const auto b = burstWithSeed(engine, 42);
  const auto c = burstWithSeed(engine, 43);
  ASSERT_EQ(a.size(), 25u);
  ASSERT_EQ(b.size(), a.size());
  // One differing position is enough to show that the seed matters; requiring all 25 to differ
  // would be stricter than needed.
  bool anyDiffers = false;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].velocity, b[i].velocity);
    EXPECT_EQ(a[i].life, b[i].life);
    anyDiffers = anyDiffers || a[i].position != c[i].position;
    // Started within the radius, headed within the spread around "up" (45 to 135 degrees).
    const Vec2 start = a[i].position - a[i].velocity * 0.1f;
    EXPECT_LE(glm::length(start - Vec2{3, 4}), 0.5f + 1e-4f);
    // At exactly 45 degrees from "up" the two components are equal, so staying within the spread
    // means y is at least the size of x. The small margin absorbs rounding.
    EXPECT_GE(a[i].velocity.y, std::abs(a[i].velocity.x) - 1e-4f);
  }
  EXPECT_TRUE(anyDiffers);
}

TEST_F(ComponentsTest, ParticleEffectEmitsAtItsRateForItsDurationThenRunsOut) {
  GameObject* go = engine.createObject("dust");
  auto* fx = go->addComponent<ParticleEffect>();
  fx->rate = 20;
  // Falls between the 10th particle at 0.5 s and the 11th at 0.55 s, so small rounding errors in
  // the summed steps cannot change the count.
  fx->duration = 0.525f;
  fx->burst = 3;
  // Ten seconds outlasts the 3 s simulated first, so no particle dies before the count is taken.
  fx->lifeMin = fx->lifeMax = 10;
  // The burst appears at once, before any simulated time.
  fx->play();
  EXPECT_EQ(fx->particles().size(), 3u);
  for (int i = 0; i < 60; ++i) fx->simulate(0.05f);  // 3 s
  EXPECT_EQ(fx->particles().size(), 13u);  // 3 + 20/s for 0.525 s, whole particles only
  EXPECT_FALSE(fx->isEmitting());
  // Emitting ends with the duration, but the effect counts as playing until its last particle
  // dies. The next 8 s bring the total to 11 s, past the last one's end at about 10.5 s.
  EXPECT_TRUE(fx->isPlaying());
  fx->simulate(8);
  EXPECT_FALSE(fx->isPlaying());
}

// ---- audio

TEST_F(ComponentsTest, AudioSourceClipsEndInRealTimeAndMuteFollowsTheField) {
  // One output is shared by the whole process, so events from earlier tests are cleared before
  // play order is compared.
  auto& out = HeadlessAudioOut::shared();
  out.clear();
  AudioClips::setLength("jingle", 0.5f);
  GameObject* go = engine.createObject("speaker");
  auto* src = go->addComponent<AudioSource>();
  src->clip = "jingle";
  src->play();
  src->playOneShot("boom");
  EXPECT_TRUE(src->isPlaying());
  Time::setTimeScale(0);  // a paused game does not hold sounds
  for (int i = 0; i < 40; ++i) engine.step();  // 0.67 s real time
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->oneShotsPlaying(), 1);  // "boom" has the 1 s default
  // Brings the total to 70 frames, about 1.17 s, which is past the 1 s default.
  for (int i = 0; i < 30; ++i) engine.step();
  EXPECT_EQ(src->oneShotsPlaying(), 0);
  Time::setTimeScale(1);

  src->loop = true;
  src->play();
  // Set after play(), so the change has to reach the sounding channel. That happens during the
  // next step, as a volume event of 0.
  src->mute = true;
  engine.step();
  const int ch = src->channel();
  ASSERT_NE(ch, 0);
  ASSERT_FALSE(out.events().empty());
  // Read before the object is switched off, because that adds a Stop event which then becomes the
  // last one.
  const auto& last = out.events().back();
  EXPECT_EQ(last.kind, HeadlessAudioOut::Event::Volume);
  EXPECT_EQ(last.channel, ch);
  EXPECT_EQ(last.volume, 0.0f);
  EXPECT_EQ(out.played(), (std::vector<std::string>{"jingle", "boom", "jingle"}));
  go->setActive(false);  // stops with its object
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(out.events().back().kind, HeadlessAudioOut::Event::Stop);
  // Clip lengths are shared as well, so the 0.5 s for "jingle" is removed for later tests.
  AudioClips::clear();
}

// ---- UI layout

TEST_F(ComponentsTest, UIRectsLayOutInsideTheirUIParents) {
  // The panel hangs from the canvas's top right corner, with y pointing up. On a 1280 by 720
  // canvas its left edge is 1280 - 10 - 400 = 870 and its bottom 720 - 10 - 200 = 510.
  const Json node = {
      {"name", "panel"},
      {"components", {{{"type", "UIRect"}, {"anchor", {1, 1}}, {"pivot", {1, 1}}, {"size", {400, 200}}, {"offset", {-10, -10}}}}},
      {"children",
       {{{"name", "bar"}, {"components", {{{"type", "UIRect"}, {"stretch", true}, {"inset", {5, 5, 5, 5}}}}}},
        {{"name", "icon"}, {"components", {{{"type", "UIRect"}, {"anchor", {0, 0.5}}, {"pivot", {0, 0.5}}, {"size", {50, 50}}}}}}}}};
  GameObject* panel = engine.build(node, "hud.json", nullptr);
  const UIBox p = panel->getComponent<UIRect>()->canvasRect();
  EXPECT_FLOAT_EQ(p.x, 870);
  EXPECT_FLOAT_EQ(p.y, 510);
  const UIBox bar = panel->child("bar")->getComponent<UIRect>()->canvasRect();
  EXPECT_FLOAT_EQ(bar.x, 875);
  // The inset is taken off both sides: 400 - 5 - 5 = 390 wide, and in the same way 190 high.
  EXPECT_FLOAT_EQ(bar.w, 390);
  EXPECT_FLOAT_EQ(bar.h, 190);
  const UIBox icon = panel->child("icon")->getComponent<UIRect>()->canvasRect();
  EXPECT_FLOAT_EQ(icon.x, 870);
  // Anchor and pivot both sit at half height, so the icon is centred on the panel: 510 + 100 - 25
  // = 585.
  EXPECT_FLOAT_EQ(icon.y, 585);
  EXPECT_TRUE(icon.contains(icon.center()));
  // Local positions shift elements at 100 reference pixels a unit, children with their parent.
  panel->setLocalPosition({0, 0.5f, 0});
  panel->child("icon")->setLocalPosition({0.2f, 0, 0});
  // No step is needed after a move, since canvasRect() already reflects the new positions. Half a
  // unit is 50 pixels, so 510 becomes 560.
  EXPECT_FLOAT_EQ(panel->getComponent<UIRect>()->canvasRect().y, 560);
  EXPECT_FLOAT_EQ(panel->child("bar")->getComponent<UIRect>()->canvasRect().y, 565);
  const UIBox moved = panel->child("icon")->getComponent<UIRect>()->canvasRect();
  // The icon adds its own 0.2 units, 20 pixels, to x and takes the panel's 50 pixels in y: 870 +
  // 20 = 890 and 585 + 50 = 635.
  EXPECT_FLOAT_EQ(moved.x, 890);
  EXPECT_FLOAT_EQ(moved.y, 635);
}

}  // namespace
