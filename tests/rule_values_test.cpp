// The numbers of the rules, each written here as the rules give it and tested at its boundary:
// the shop's show chance (a draw below the rate opens it), the arrow and the heart re-arming 3 s
// on, the video badge from level 2 on, the chicken's trail every 0.37 s, the ice video's reward
// ending a pause, and the brick's heights 0.59 and 0.43 (with why the shipped brick uses others).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "enemies/chicken.h"
#include "menus/controllStart.h"
#include "objects/addHeart.h"
#include "objects/arrow.h"
#include "objects/blocks.h"
#include "objects/energy.h"
#include "objects/infiniteBullect.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"
#include "state/Data.h"
#include "tests/PlacedKindTest.h"

using namespace pl;

namespace {

class RuleValues : public PlacedKindTest {
 protected:
  void SetUp() override {
    PlacedKindTest::SetUp();
    Physics2D::of(*engine_).setGravity({0, 0});  // things stay where they are put
    engine_->step();  // the flow controller's start has run
  }
  template <class T>
  T* spawn(const std::string& templ, Vec3 at = {0, 0, 0}) {
    GameObject* go = engine_->instantiate(templ, at, identityRotation());
    EXPECT_NE(go, nullptr) << templ << ": " << engine_->lastLoadError();
    return go ? go->getComponent<T>() : nullptr;
  }
  int frames(double seconds) const { return static_cast<int>(std::lround(seconds * 60)); }
};

// ---- the shop's show chance: r from 0 to 100, the shop opens when r < rate

TEST_F(RuleValues, TheShopOpensOnlyForADrawBelowTheRate) {
  engine_->createObject("controllStart")->addComponent<controllStart>();
  ads* a = engine_->createObject("ads")->addComponent<ads>();
  // A seed for each draw the cases need (found by drawing, not assumed).
  std::map<int, uint32_t> seedFor;
  for (uint32_t s = 1; seedFor.size() < 101 && s < 200000; ++s) {
    Random::seed(s);
    seedFor.emplace(Random::chance(), s);
  }
  struct Case {
    int draw, rate;
    bool opens;
  };
  const Case cases[] = {{0, 0, false}, {0, 1, true},     {37, 37, false}, {37, 38, true},
                        {99, 100, true}, {100, 100, false}, {100, 101, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("draw " + std::to_string(c.draw) + ", rate " + std::to_string(c.rate));
    ASSERT_TRUE(seedFor.count(c.draw));
    Data::Rate_show_shop.set(c.rate);
    a->cancelInvoke("openShopFromDrum");
    Random::seed(seedFor[c.draw]);
    a->Drum();
    EXPECT_EQ(a->isInvoking("openShopFromDrum"), c.opens);
  }
}

// ---- re-arming after 3 s

TEST_F(RuleValues, AnArrowRearmsThreeSecondsAfterItIsSpent) {
  arrow* a = spawn<arrow>("arrow");
  player* p = spawn<player>("player", {3, 0.3f, 0});
  ASSERT_TRUE(a && p);
  engine_->step();
  a->onTriggerBegin(touching(p->gameObject()));
  // Spent 0.15 s after the launch, armed again 3 s after that: 3.15 s after the launch.
  engine_->runFrames(frames(0.15) + 2);
  ASSERT_EQ(a->gameObject()->layer(), 10);
  engine_->runFrames(frames(3.0) - 4);
  EXPECT_EQ(a->gameObject()->layer(), 10) << "still spent just before 3 s";
  engine_->runFrames(4);
  EXPECT_EQ(a->gameObject()->layer(), 0) << "armed 3 s after it was spent";
  EXPECT_EQ(a->getState(), 0);
}

TEST_F(RuleValues, TheHeartOfferTakesTouchesAgainThreeSecondsLater) {
  ads* a = engine_->createObject("ads")->addComponent<ads>();
  a->videoLoadEd = true;
  gc_->IN_or_NotIn = true;
  gc_->levelLuu = 3;
  Data::Bonus_vd_at_startlevel.set(1);
  addHeart* h = spawn<addHeart>("addHeart", {1, 0, 0});
  ASSERT_NE(h, nullptr);
  engine_->step();
  h->onTriggerBegin(touching(tagged("player")));
  ASSERT_TRUE(h->active);
  engine_->runFrames(frames(3.0) - 3);
  EXPECT_TRUE(h->active) << "just before 3 s";
  engine_->runFrames(4);
  EXPECT_FALSE(h->active) << "3 s after the offer";
}

// ---- the video badge shows from level 2 on (level > 1)

TEST_F(RuleValues, VideoBadgesShowFromTheSecondLevelOn) {
  for (int level : {0, 1, 2, 3}) {
    SCOPED_TRACE("level " + std::to_string(level));
    gc_->levelLuu = level;
    addHeart* h = spawn<addHeart>("addHeart", {1, 0, 0});
    energy* e = spawn<energy>("energy", {2, 0, 0});
    infiniteBullect* b = spawn<infiniteBullect>("infiniteBullect", {3, 0, 0});
    ASSERT_TRUE(h && e && b);
    engine_->step();
    const bool shown = level > 1;
    ASSERT_TRUE(h->imgAds && e->imgAds && b->imgAds);
    EXPECT_EQ(h->imgAds->activeSelf(), shown) << "heart";
    EXPECT_EQ(e->imgAds->activeSelf(), shown) << "energy";
    EXPECT_EQ(b->imgAds->activeSelf(), shown) << "infinite bullets";
    for (Behaviour* x : std::vector<Behaviour*>{h, e, b}) engine_->destroy(x->gameObject());
    engine_->step();
  }
}

// ---- the chicken's trail: first after 0.01 s, then every 0.37 s while it hovers

TEST_F(RuleValues, AHoveringChickenLeavesATrailPuffEvery037Seconds) {
  chicken* c = spawn<chicken>("chicken", {0, 2, 0});
  ASSERT_NE(c, nullptr);
  auto puffs = [&] {
    size_t n = 0;
    for (GameObject* go : engine_->sceneObjects())
      if (go->name() == "trail" && go->activeSelf() && !c->gameObject()->isAncestorOf(go)) ++n;
    return n;
  };
  std::vector<int> at;  // the frames at which a puff appeared
  size_t before = puffs();
  for (int f = 1; f <= frames(1.6); ++f) {
    engine_->step();
    const size_t now = puffs();
    if (now > before) at.push_back(f);
    before = now;
  }
  // 0.01, 0.38, 0.75, 1.12 and 1.49 s.
  ASSERT_EQ(at.size(), 5u);
  EXPECT_LE(at[0], 2);
  for (size_t i = 1; i < at.size(); ++i) {
    const double gap = (at[i] - at[i - 1]) / 60.0;
    EXPECT_NEAR(gap, 0.37, 1.5 / 60) << "puff " << i;
  }
}

// ---- the ice video's reward: the ice bullets, and a paused game runs again

TEST_F(RuleValues, TheIceVideoRewardEndsAPause) {
  ads* a = engine_->createObject("ads")->addComponent<ads>();
  Data::Give_ice_bullets.set(3);
  Prefs::SetInt("bullectIce", 0);
  struct Case {
    float scaleBefore, scaleAfter;
  };
  // Only a pause (time scale 0) is ended; another speed is left as it is.
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{0.5f, 0.5f}}) {
    SCOPED_TRACE("time scale " + std::to_string(c.scaleBefore));
    const int before = Prefs::GetInt("bullectIce", 0);
    Time::setTimeScale(c.scaleBefore);
    a->Action_videoBonusBullectIce();
    EXPECT_FLOAT_EQ(Time::timeScale(), c.scaleAfter);
    EXPECT_EQ(Prefs::GetInt("bullectIce", 0), before + 3);
  }
  Time::setTimeScale(1);
}

// ---- the brick: broken by a jumping player 0.59 above it, or from 0.43 below it

struct BrickHeightCase {
  const char* name;
  float dy;  // player origin minus brick origin
  bool jumping;
  bool breaks;
};
void PrintTo(const BrickHeightCase& c, std::ostream* os) { *os << c.name; }

class BrickHeights : public RuleValues, public ::testing::WithParamInterface<BrickHeightCase> {};

// A brick with its own (constructor) heights, on a bare object.
TEST_P(BrickHeights, TheRuleHeightsDecide) {
  const BrickHeightCase& k = GetParam();
  GameObject* go = engine_->createObject("brick");
  go->addComponent<BoxCollider2D>()->setSize({0.32f, 0.32f});
  blocks* b = go->addComponent<blocks>();
  EXPECT_FLOAT_EQ(b->heightTop, 0.59f);
  EXPECT_FLOAT_EQ(b->heightBelow, 0.43f);
  player* p = spawn<player>("player", {0, k.dy, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();
  p->isJumping = k.jumping;
  b->onContactBegin(touching(p->gameObject()));
  EXPECT_EQ(b->broken, k.breaks);
}

INSTANTIATE_TEST_SUITE_P(Rows, BrickHeights,
                         ::testing::Values(BrickHeightCase{"JumpingAtTheTopHeight", 0.59f, true, true},
                                           BrickHeightCase{"JumpingJustUnderTheTopHeight", 0.58f, true, false},
                                           BrickHeightCase{"WalkingAtTheTopHeight", 0.59f, false, false},
                                           BrickHeightCase{"ButtingAtTheBelowHeight", -0.43f, true, true},
                                           BrickHeightCase{"ButtingJustShortOfIt", -0.42f, true, false},
                                           BrickHeightCase{"SideOn", 0.0f, true, false}),
                         [](const ::testing::TestParamInfo<BrickHeightCase>& i) { return std::string(i.param.name); });

// The shipped brick is one tile (0.32) and the player's capsule is about 0.3 tall: when they
// touch, the origins are never 0.59 or 0.43 apart, so the rule's heights could never break it.
// The template's heights lie within what a landing and a head-butt reach.
TEST_F(RuleValues, TheShippedBrickUsesHeightsThePlayerCanReach) {
  blocks* b = spawn<blocks>("blocks");
  player* p = spawn<player>("player", {3, 0, 0});
  ASSERT_TRUE(b && p);
  const auto* box = b->gameObject()->getComponent<BoxCollider2D>();
  const auto* capsule = p->gameObject()->getComponent<CapsuleCollider2D>();
  ASSERT_TRUE(box && capsule);
  const float brickTop = box->offset.get().y + box->size.get().y / 2;
  const float brickBottom = box->offset.get().y - box->size.get().y / 2;
  const float feet = capsule->offset.get().y - capsule->size.get().y / 2;  // below the player's origin
  const float head = capsule->offset.get().y + capsule->size.get().y / 2;
  const float landingDy = brickTop - feet;     // standing on it
  const float buttingDy = head - brickBottom;  // head against its underside
  EXPECT_LT(landingDy, 0.59f) << "the rule's top height is out of reach";
  EXPECT_LT(buttingDy, 0.43f) << "the rule's below height is out of reach";
  EXPECT_LE(b->heightTop, landingDy);
  EXPECT_GT(b->heightTop, 0.0f) << "walking past its side does not break it";
  EXPECT_LE(b->heightBelow, buttingDy);
  EXPECT_GT(b->heightBelow, 0.0f);
}

}  // namespace
