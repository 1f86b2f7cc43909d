// Pickups, boxes and the backdrop over their shipped templates: the heart's video offer in each
// situation, a fruit landing on spikes, the ice bonus paying once, crates by hits and options,
// the coin box running empty, the brick for a small and a grown player (a real head-butt from
// below, so the templates' geometry meets the hit measure), clouds and the parallax backdrop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "platform/net/Web.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "objects/addHeart.h"
#include "objects/backGroundMove.h"
#include "objects/box1.h"
#include "objects/childOfBox.h"
#include "objects/childOfItem.h"
#include "objects/duoc.h"
#include "objects/girdBackGround.h"
#include "objects/infiniteBullect.h"
#include "objects/coulds.h"
#include "objects/energy.h"
#include "objects/fruist.h"
#include "objects/iceBullectBonus.h"
#include "objects/newB.h"
#include "objects/newBox.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/TiledMap.h"
#include "platform/data/PrefsStore.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"
#include "state/Data.h"
#include "tests/PlacedKindTest.h"

using namespace pl;

namespace {

// Common ground for the tests below: a level session that holds a levelControll, a way to place
// shipped templates, and a player that can be held still. Most tests call a touch or contact
// handler directly with a built collision, so the result rests on that one call; the brick, the
// falling fruit and the dark zone run through the physics steps instead.
class PickupTest : public PlacedKindTest {
 protected:
  // The base set-up must come first, because engine_ is used straight after it. The session exists
  // and has had one step before a test places its first object.
  void SetUp() override {
    PlacedKindTest::SetUp();
    GameObject* root = engine_->createObject("C01");
    lc_ = engine_->createObject("session", root)->addComponent<levelControll>();
    engine_->step();
  }

  // A failed load is recorded with the engine's message but does not stop the test, and null comes
  // back. A caller that goes on to use the object needs its own ASSERT to end the test there.
  GameObject* spawn(const std::string& name, Vec3 at = {0, 0, 0}) {
    GameObject* go = engine_->instantiate(name, at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    return go;
  }
  // The shipped player, held still at `at` (no gravity) unless `falls`.
  player* playerAt(Vec3 at, bool falls = false) {
    // Gives null when the template did not load or carries no player. With gravity scale 0, a
    // position or velocity that a test sets is not changed by falling before the handler runs.
    GameObject* go = spawn("player", at);
    player* p = go ? go->getComponent<player>() : nullptr;
    if (p && p->rb && !falls) p->rb->setGravityScale(0);
    return p;
  }
  // Counts objects that carry a childOfBox component and whose name starts with the prefix. rfind
  // with position 0 can match at the start alone, so "childOfBox" also counts a name with a
  // suffix, but not one that has the text further in.
  int countNamed(const std::string& prefix) const {
    int n = 0;
    for (Behaviour* b : engine_->findComponents("childOfBox", false))
      if (b->gameObject()->name().rfind(prefix, 0) == 0) ++n;
    return n;
  }

  levelControll* lc_ = nullptr;
};

// ---- the heart's video offer ----------------------------------------------------------------

struct HeartCase {
  // This and the other name fields become the last part of the gtest name, so each must be unique
  // within its table and hold just letters, digits or underscores.
  const char* name;
  bool adsExist;
  bool videoLoaded;
  bool eligible;  // IN_or_NotIn
  int level;
  // The offer is allowed from this level on, the level itself included: level 5 with start level 5
  // shows it, level 2 with start level 5 does not.
  int startLevel;  // saved "bonus_vd_at_startlevel"
  bool videoShown;
  // False means the heart can be touched again: a shown offer lets go of it within 3 seconds,
  // while a touch that showed nothing leaves it switched on.
  bool activeAfter3s;  // still inactive to touches
};

const HeartCase kHearts[] = {
    {"NoAdScheduler", false, false, true, 3, 1, false, true},
    {"NoVideoLoadedOnlyRequests", true, false, true, 3, 1, false, true},
    {"LoadedVideoShowsTheOffer", true, true, true, 3, 1, true, false},
    {"BelowTheStartLevel", true, true, true, 2, 5, false, true},
    {"AtTheStartLevel", true, true, true, 5, 5, true, false},
    {"NotEligibleForInsistentAds", true, true, false, 3, 1, false, true},
};

class HeartOffer : public PickupTest, public ::testing::WithParamInterface<HeartCase> {};

// One touch, then a wait, then a second touch. The first shows whether the offer comes up, the
// wait shows whether the heart becomes ready again, and the second proves it by what happens.
TEST_P(HeartOffer, TouchShowsTheVideoOnlyWhenLoadedAndAllowed) {
  const HeartCase& k = GetParam();
  ads* a = nullptr;
  if (k.adsExist) {
    a = engine_->createObject("ads")->addComponent<ads>();
    // The heart is never handed the ads object, so the static instance has to be this one for the
    // flags set below to matter.
    ASSERT_EQ(ads::instance, a);
    a->videoLoadEd = k.videoLoaded;
    a->video_save = true;  // another purpose left over: the heart clears it
  }
  // The row's values are in place before the heart is spawned and stepped, so it sees them whether
  // it reads them at its start or at the touch.
  gc_->IN_or_NotIn = k.eligible;
  gc_->levelLuu = k.level;
  Data::Bonus_vd_at_startlevel.set(k.startLevel);
  GameObject* go = spawn("addHeart", {1, 0, 0});
  auto* h = go->getComponent<addHeart>();
  ASSERT_EQ(addHeart::instance, h);
  engine_->step();
  ASSERT_TRUE(h->imgAds);
  // Every row has a level of 2 or more, so the badge is expected to show in all of them, even
  // where the offer is refused.
  EXPECT_EQ(h->imgAds->activeSelf(), k.level > 1) << "the badge shows after the first level";

  GameObject* who = tagged("player");
  h->onTriggerBegin(touching(who));
  EXPECT_TRUE(h->active);
  if (a) {
    EXPECT_TRUE(a->videoAddHeart);
    EXPECT_FALSE(a->video_save);
    // onRewarded holds the name of the reward action as text, so comparing it tells whether an
    // offer was made without playing a video.
    EXPECT_EQ(a->onRewarded == "ads.Action_videoAddHeart", k.videoShown);
    if (k.videoShown) {
      EXPECT_EQ(a->position_VD, "add_heart");
      EXPECT_EQ(a->rewardType_VD, "heart");
    }
  }
  // Slightly more than 3 seconds, so that a reset due at 3 has surely happened.
  run(3.1);
  EXPECT_EQ(h->active, k.activeAfter3s);

  // A later touch, now with a video: only a heart that showed its offer reacts again.
  if (a) {
    // Emptied first, so that any text found afterwards comes from the second touch. In the row
    // without a loaded video, the flag is now on, yet the heart is still active from the first
    // touch and must stay silent.
    a->onRewarded.clear();
    a->videoLoadEd = true;
    h->onTriggerBegin(touching(who));
    EXPECT_EQ(!a->onRewarded.empty(), k.videoShown);
  }
  EXPECT_EQ(gc_->countHeart, 3) << "no heart until the reward";
}

INSTANTIATE_TEST_SUITE_P(Rows, HeartOffer, ::testing::ValuesIn(kHearts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickupTest, HeartRewardAddsOneHeartAndHidesIt) {
  ads* a = engine_->createObject("ads")->addComponent<ads>();
  GameObject* go = spawn("addHeart");
  engine_->step();
  // Calls the action that onRewarded names, as if the video had been watched to its end. The count
  // goes from 3 to 4.
  a->Action_videoAddHeart();
  EXPECT_EQ(gc_->countHeart, 4);
  EXPECT_FALSE(go->activeSelf());
}

// Four presses: no video, a flag without a video, a real loaded video, and one more. touchBT may
// turn true at the third press alone, since a press that showed nothing must not use up the
// button.
TEST_F(PickupTest, HeartButtonWithoutVideoRequestsAndWithVideoShowsOnce) {
  ads* a = engine_->createObject("ads")->addComponent<ads>();
  auto* h = spawn("addHeart")->getComponent<addHeart>();
  engine_->step();
  h->btGetHeart();
  EXPECT_FALSE(h->touchBT);
  EXPECT_TRUE(a->onRewarded.empty());
  a->videoLoadEd = true;  // the flag alone, with no video behind it
  h->btGetHeart();
  EXPECT_FALSE(h->touchBT) << "nothing showed: the button works again";
  // The probe answers yes just while the request is made and is taken out right after, so the
  // faked answer does not reach later steps or tests.
  pl::web::setInterfaceProbe([] { return true; });
  a->RequestRewarded("add_heart");
  pl::web::setInterfaceProbe({});
  run(1.0);  // the local network's latency
  // Without a loaded video the next press would prove nothing, so the test stops here if the
  // request failed.
  ASSERT_TRUE(a->videoLoadEd);
  h->btGetHeart();
  EXPECT_TRUE(h->touchBT);
  EXPECT_EQ(a->onRewarded, "ads.Action_videoAddHeart");
  // Cleared so that a second offer would be visible: the text from the third press would otherwise
  // still be there.
  a->onRewarded.clear();
  h->btGetHeart();
  EXPECT_TRUE(a->onRewarded.empty()) << "the button works once";
}

// The same ladder as for the heart button, but success is seen by the button hiding itself. It
// must survive the first two presses, or the player would lose the offer without having seen a
// video.
TEST_F(PickupTest, EnergyButtonShowsTheZoomVideoOnceAndHides) {
  ads* a = engine_->createObject("ads")->addComponent<ads>();
  GameObject* go = spawn("energy");
  auto* e = go->getComponent<energy>();
  engine_->step();
  e->btGetenergy();
  EXPECT_TRUE(go->activeSelf()) << "no video: the button stays";
  a->videoLoadEd = true;  // the flag alone, with no video behind it
  e->btGetenergy();
  EXPECT_TRUE(go->activeSelf()) << "nothing showed: the button stays";
  pl::web::setInterfaceProbe([] { return true; });
  a->RequestRewarded("zoom_player");
  pl::web::setInterfaceProbe({});
  run(1.0);  // the local network's latency
  ASSERT_TRUE(a->videoLoadEd);
  e->btGetenergy();
  EXPECT_TRUE(a->videoZoom);
  EXPECT_EQ(a->onRewarded, "ads.Action_videoZoom");
  EXPECT_EQ(a->position_VD, "zoom_player");
  EXPECT_FALSE(go->activeSelf());
}

// ---- fruit and the ice bonus ------------------------------------------------------------------

struct FruitFloorCase {
  const char* name;
  const char* floorTag;
  bool survives;
};
const FruitFloorCase kFloors[] = {{"OnSpikesVanishes", "spikes", false}, {"OnGroundStays", "boderDown", true}};

class FruitLanding : public PickupTest, public ::testing::WithParamInterface<FruitFloorCase> {};

// The floor is 0.32 high and centred at -0.16, so its top lies at y = 0. The fruit is dropped from
// 0.6 and, if it survives, rests with its centre about 0.13 above that.
TEST_P(FruitLanding, AFallingFruitMeetsTheFloorBelowIt) {
  GameObject* floor = tagged(GetParam().floorTag, {0, -0.16f, 0});
  floor->addComponent<RigidBody2D>()->bodyType = BodyType::Static;
  floor->addComponent<BoxCollider2D>()->size = {2, 0.32f};
  // A Ref reads empty once its object is destroyed, which is what the spikes row checks; a plain
  // pointer would be left dangling.
  Ref<GameObject> fruit(spawn("fruist", {0, 0.6f, 0}));
  const int coins = Prefs::GetInt("coin", 0);
  run(1.5);
  EXPECT_EQ(static_cast<bool>(fruit), GetParam().survives);
  if (fruit) {
    EXPECT_NEAR(fruit->position().y, 0.13f, 0.05f) << "resting on the floor";
  }
  EXPECT_EQ(Prefs::GetInt("coin", 0), coins) << "nothing is paid";
}

INSTANTIATE_TEST_SUITE_P(Rows, FruitLanding, ::testing::ValuesIn(kFloors),
                         [](const auto& info) { return std::string(info.param.name); });

struct CollectCase {
  const char* name;
  bool asTrigger;
  // Both ways of meeting the fruit pay the coin and count it for the level; the trigger alone adds
  // point_coin to the score.
  bool scores;
};
const CollectCase kCollects[] = {{"MetAsATriggerScores", true, true}, {"MetAsASolidBodyDoesNot", false, false}};

class FruitCollect : public PickupTest, public ::testing::WithParamInterface<CollectCase> {};

// The player stands at (5, 0) and the fruit at (1, 2), so they do not meet by themselves and the
// single handler call is what collects it. Coins go from 5 to 6.
TEST_P(FruitCollect, PaysOneCoinAndLeavesTheEffectWhereTheFruitWas) {
  Prefs::SetInt("coin", 5);
  // The saved count was changed directly, so the game controller is told to refresh before
  // anything is paid.
  gc_->upDateCoin();
  player* p = playerAt({5, 0, 0});
  ASSERT_NE(p, nullptr);
  GameObject* fruit = spawn("fruist", {1, 2, 0});
  engine_->step();
  const int points = gc_->point;
  if (GetParam().asTrigger) p->onTriggerBegin(touching(fruit));
  else p->onContactBegin(touching(fruit));
  EXPECT_FALSE(fruit->activeSelf());
  EXPECT_EQ(Prefs::GetInt("coin", 0), 6);
  EXPECT_EQ(lc_->countCoinInLevel, 1);
  EXPECT_EQ(gc_->point, points + (GetParam().scores ? gc_->point_coin : 0));
  Behaviour* fx = nullptr;
  // Leaves fx at the last effect found, or null if there is none, which the ASSERT below catches.
  for (Behaviour* b : engine_->findComponents("fruistCollection", false)) fx = b;
  ASSERT_NE(fx, nullptr) << "the collect effect is shown";
  EXPECT_NEAR(fx->gameObject()->position().x, 1, 0.05f);
  run(0.3);
  EXPECT_TRUE(engine_->findComponents("fruistCollection", false).empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, FruitCollect, ::testing::ValuesIn(kCollects),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks on both sides of the 0.2 second lifetime: still there at 0.1, gone at 0.3.
TEST_F(PickupTest, FruitCollectEffectRemovesItselfAfterAFifthOfASecond) {
  Ref<GameObject> fx(spawn("fruistCollection"));
  run(0.1);
  EXPECT_TRUE(fx);
  run(0.2);
  EXPECT_FALSE(fx);
}

// One saved bullet plus a gift of 2 makes 3. If the second touch paid as well, it would be 5.
TEST_F(PickupTest, IceBonusPaysOnceWhenTouchedTwice) {
  Data::Give_ice_bullets.set(2);
  Prefs::SetInt("bullectIce", 1);
  GameObject* go = spawn("iceBullectBonus");
  auto* b = go->getComponent<iceBullectBonus>();
  GameObject* who = tagged("player");
  b->onTriggerBegin(touching(tagged("fruits")));
  EXPECT_EQ(Prefs::GetInt("bullectIce", 0), 1) << "only the player takes it";
  b->onTriggerBegin(touching(who));
  b->onTriggerBegin(touching(who));
  EXPECT_EQ(Prefs::GetInt("bullectIce", 0), 3);
  EXPECT_FALSE(go->activeSelf());
}

// ---- crates -----------------------------------------------------------------------------------

struct CrateCase {
  const char* name;
  // Hits needed to break the crate. For example, n = 3 with "BB" ends at countn 2 and unbroken,
  // while n = 1 with "BBB" stays at countn 1, because hits after the break are not counted.
  int n;
  // A coin crate differs twice: landings from above do not count at all, and breaking it drops no
  // fruit.
  bool cointB;
  // Text, not a flag, and compared exactly: "True" with a capital leaves the tank off and the
  // fruit drops as usual.
  const char* energyTank;  // levelControll.show_energy_tank
  const char* hits;        // 'B' a head-butt from below, 'A' a landing from above
  int countn;
  bool broken;
  bool fruit;
  bool tank;
};

const CrateCase kCrates[] = {
    {"ThreeHitsBreakOnTheThird", 3, false, "false", "BBB", 3, true, true, false},
    {"TwoOfThreeHitsOnlyBump", 3, false, "false", "BB", 2, false, false, false},
    {"LandingsBreakAPlainCrate", 2, false, "false", "AA", 2, true, true, false},
    {"CoinCrateIgnoresLandings", 1, true, "false", "AAA", 0, false, false, false},
    {"CoinCrateBreaksWithoutFruit", 1, true, "false", "B", 1, true, false, false},
    {"EnergyTankReplacesTheFruit", 1, false, "true", "B", 1, true, false, true},
    {"OnlyTheExactTrueEnablesTheTank", 1, false, "True", "B", 1, true, true, false},
    {"HitsAfterBreakingCountNothing", 1, false, "false", "BBB", 1, true, true, false},
};

class CrateHits : public PickupTest, public ::testing::WithParamInterface<CrateCase> {};

TEST_P(CrateHits, BreaksOnTheNthHitAndDropsByItsOptions) {
  const CrateCase& k = GetParam();
  lc_->show_energy_tank = k.energyTank;
  GameObject* parent = engine_->createObject("drops");
  // The crate gets a parent of its own because its drops become children of that parent. They can
  // then be counted after the crate itself is gone.
  GameObject* go = engine_->instantiate("box1", {0, 1, 0}, identityRotation(), parent);
  ASSERT_NE(go, nullptr) << engine_->lastLoadError();
  Ref<GameObject> crate(go);
  auto* b = go->getComponent<box1>();
  b->n = k.n;
  b->cointB = k.cointB;
  b->en.reset(engine_->templateAsset("iceBullectBonus"));  // any item stands for the tank here
  player* p = playerAt({5, 0, 0});
  ASSERT_NE(p, nullptr);
  engine_->step();

  for (const char* h = k.hits; *h; ++h) {
    const bool below = *h == 'B';
    // The crate's centre is at y = 1, so the player is put at 0.48 for a head-butt and at 1.62 for
    // a landing. The handler tells the two apart by where the player is.
    p->gameObject()->setPosition({0, below ? 1 - 0.52f : 1 + 0.62f, 0});
    // Known values before each hit: a bump must bring countJump from 2 to 1 and the vertical speed
    // from 0 to 10.
    p->countJump = 2;
    p->rb->setVelocity({0, 0});
    const int before = b->countn;
    b->onContactBegin(touching(p->gameObject()));
    // True just for a hit that counted without breaking the crate. With n = 3 and "BBB", hits one
    // and two are checked and the third is not; a landing that a coin crate ignores is skipped as
    // well.
    if (b->countn > before && b->countn < b->n) {
      EXPECT_EQ(p->countJump, 1) << "a bump gives one more air jump";
      EXPECT_FLOAT_EQ(p->rb->velocity().y, 10);
    }
    p->gameObject()->setPosition({5, 0, 0});  // out of the way of real contacts
    p->rb->setVelocity({0, 0});
  }
  EXPECT_EQ(b->countn, k.countn);
  EXPECT_EQ(b->first, k.broken);
  // One piece is expected for each entry in the crate's list. Further hits on a broken crate would
  // show up here as a multiple of that number.
  const int pieces = static_cast<int>(b->childOfBox.size());
  EXPECT_EQ(countNamed("childOfBox"), k.broken ? pieces : 0) << "debris once, on the break";
  run(0.3);
  EXPECT_EQ(static_cast<bool>(crate), !k.broken) << "a broken crate goes 0.2 s later";
  int fruits = 0, tanks = 0;
  for (GameObject* c : parent->children()) {
    if (c->getComponent<fruist>()) ++fruits;
    if (c->getComponent<iceBullectBonus>()) {
      ++tanks;
      EXPECT_NEAR(c->position().y, 1.5f, 1e-4) << "the item appears above the crate";
    }
  }
  EXPECT_EQ(fruits, k.fruit ? 1 : 0);
  EXPECT_EQ(tanks, k.tank ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, CrateHits, ::testing::ValuesIn(kCrates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickupTest, DebrisRemovesItselfAfterItsTime) {
  Ref<GameObject> d(spawn("childOfBox"));
  // Without gravity the piece stays where it is, so its own timer is what removes it. The checks
  // at 0.9 and 1.1 seconds close in on the time of 1.
  d->getComponent<RigidBody2D>()->setGravityScale(0);
  d->getComponent<childOfBox>()->time = 1;
  run(0.9);
  EXPECT_TRUE(d);
  run(0.2);
  EXPECT_FALSE(d);
}

// ---- the coin box -----------------------------------------------------------------------------

TEST_F(PickupTest, CoinBoxWithOneCoinPaysOnceThenShowsEmpty) {
  Prefs::SetInt("coin", 10);
  GameObject* go = spawn("newBox", {0, 1, 0});
  auto* b = go->getComponent<newBox>();
  player* p = playerAt({0, 1 - 0.52f, 0});
  engine_->step();
  const int points = gc_->point;
  for (int hit = 0; hit < 3; ++hit) {
    // Put back under the box for every hit, since the half second of simulation in between may
    // have moved the player.
    p->gameObject()->setPosition({0, 1 - 0.52f, 0});
    b->onContactBegin(touching(p->gameObject()));
    run(0.5);
  }
  EXPECT_EQ(b->countT, 1);
  EXPECT_EQ(b->sr->sprite, "objects/coinbox_empty");
  // Extra time for the payment and the bump to finish before the totals are read: 10 coins become
  // 11, although the box was hit three times.
  run(1);
  EXPECT_EQ(Prefs::GetInt("coin", 0), 11);
  EXPECT_EQ(lc_->countCoinInLevel, 1);
  EXPECT_EQ(gc_->point, points + gc_->point_coin);
  EXPECT_NEAR(go->position().y, 1, 1e-4) << "back at rest after the bump";
}

// ---- the brick: a real head-butt from below -----------------------------------------------------

struct BrickCase {
  const char* name;
  bool zoomed;
  bool breaks;
};
const BrickCase kBricks[] = {{"SmallPlayerBumpsIt", false, false}, {"GrownPlayerBreaksIt", true, true}};

class BrickHeadButt : public PickupTest, public ::testing::WithParamInterface<BrickCase> {};

// No handler is called here. The player is sent up at speed 7 from y = 0.3 and must reach the
// brick at 1.2 through the physics, so the template's colliders decide whether this counts as a
// hit from below.
TEST_P(BrickHeadButt, JumpingIntoItFromBelow) {
  Ref<GameObject> brick(spawn("newB", {0, 1.2f, 0}));
  Ref<newB> b(brick->getComponent<newB>());  // reads empty once the brick is gone
  player* p = playerAt({0, 0.3f, 0}, true);
  ASSERT_NE(p, nullptr);
  engine_->step();
  Prefs::SetInt("is_zoomed", GetParam().zoomed ? 1 : 0);  // after the player's own start-of-level size
  p->rb->setVelocity({0, 7});
  bool sentDown = false;
  // Starts at the brick's resting height, so passing 1.3 later takes a real rise of more than 0.1.
  float highest = 1.2f;
  for (int i = 0; i < 30; ++i) {
    engine_->step();
    // A grown player destroys the brick during this loop, so it is checked before each use.
    if (brick) highest = std::max(highest, brick->position().y);
    // Speed and height are tested in the same step, because the downward push may last just a few
    // steps and would be missed by a check after the loop.
    if (p->rb->velocity().y <= -2.5f && p->gameObject()->position().y < 0.8f) sentDown = true;
  }
  EXPECT_TRUE(sentDown) << "the head-butt sends the player down";
  // If the component has already gone with its brick, that counts as broken.
  EXPECT_EQ(b ? b->first : true, GetParam().breaks);
  run(0.5);
  EXPECT_EQ(static_cast<bool>(brick), !GetParam().breaks);
  if (!GetParam().breaks) {
    EXPECT_GT(highest, 1.3f) << "bumped up";
    EXPECT_NEAR(brick->position().y, 1.2f, 1e-3) << "and back";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BrickHeadButt, ::testing::ValuesIn(kBricks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- cloud and backdrop -----------------------------------------------------------------------

TEST_F(PickupTest, CloudDriftsAndJumpsBackAtTheEndOfItsRoute) {
  spawn("hP", {4, 3, 0});  // the end of the route, 2 units ahead
  GameObject* go = spawn("coulds", {1, 3, 0});
  auto* c = go->getComponent<coulds>();
  c->speed = 2;
  // The x that the cloud returns to. It differs from the spawn x of 1, so the two cannot be
  // confused: drifting gives 1 + 2 * 0.5 = 2 after half a second, while a value below -0.8 can
  // come from the jump back alone.
  c->vtfDau = -1;
  run(0.5);
  EXPECT_NEAR(go->position().x, 2, 0.1f) << "drifting at its speed";
  float lowest = 10;
  for (int i = 0; i < 60; ++i) {
    engine_->step();
    lowest = std::min(lowest, go->position().x);
  }
  EXPECT_LT(lowest, -0.8f) << "sent back to its start x at the marker";
  EXPECT_NEAR(go->position().y, 3, 1e-3) << "keeping its height";
}

// The zone is 1 wide around x = 3, so it begins at 2.5. The tile outlives a moment at x = 0 first,
// which shows that it is the overlap that removes it, then its centre is moved onto the zone's
// edge.
TEST_F(PickupTest, BackdropTileGoesAtADarkZone) {
  GameObject* dark = tagged("borderBlack", {3, 0, 0});
  dark->addComponent<RigidBody2D>()->bodyType = BodyType::Static;
  auto* box = dark->addComponent<BoxCollider2D>();
  box->size = {1, 1};
  box->isTrigger = true;
  Ref<GameObject> tile(spawn("girdBackGround", {0, 0, 0}));
  run(0.1);
  EXPECT_TRUE(tile);
  tile->setPosition({2.5f, 0, 0});
  run(0.1);
  EXPECT_FALSE(tile);
}

struct BackdropCase {
  const char* name;
  float playerVx;
  float expectVx;
};
const BackdropCase kBackdrops[] = {{"PlayerRunsRight", 3, 0.5f}, {"PlayerRunsLeft", -3, -0.5f}, {"PlayerStands", 0, 0}};

class BackdropMove : public PickupTest, public ::testing::WithParamInterface<BackdropCase> {};

// The backdrop starts at speed 1, which no row expects, so update() has to write the speed each
// time, even the 0 for a standing player. It is called without an engine step, so the player's
// speed is still exactly the one set here.
TEST_P(BackdropMove, FollowsTheRunningDirectionAtHalfAUnit) {
  player* p = playerAt({0, 0, 0});
  ASSERT_NE(p, nullptr);
  auto* bg = spawn("backGroundMove")->getComponent<backGroundMove>();
  bg->rb->setVelocity({1, 0});
  p->rb->setVelocity({GetParam().playerVx, 0});
  bg->update();
  EXPECT_FLOAT_EQ(bg->rb->velocity().x, GetParam().expectVx);
}

INSTANTIATE_TEST_SUITE_P(Rows, BackdropMove, ::testing::ValuesIn(kBackdrops),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- placement from a level map ---------------------------------------------------------------

TEST_F(PickupTest, EveryObjectIsPlacedFromALevelMapWithItsProperties) {
  // Built from the source directory, so the fixture is found whatever folder the test is run from.
  const std::string file = std::string(PL_SOURCE_DIR) + "/tests/fixtures/pickups/P01.tmj";
  Json node = loadTiledMapFile(file, "C91");
  GameObject* root = engine_->build(node, file, nullptr);
  ASSERT_NE(root, nullptr) << engine_->lastLoadError();
  engine_->step();
  auto* crate = engine_->findObjectOfType<box1>();
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->n, 3);
  // CrateHits relies on this same link when it counts the drops under the crate's parent.
  EXPECT_EQ(crate->l.get(), crate->gameObject()->parent()) << "drops go beside the crate";
  auto* coinBox = engine_->findObjectOfType<newBox>();
  ASSERT_NE(coinBox, nullptr);
  EXPECT_EQ(coinBox->n, 2);
  // The box keeps its starting height, which has to be the height the map gave it.
  EXPECT_NEAR(coinBox->vtStart, coinBox->gameObject()->position().y, 1e-4);
  auto* cloud = engine_->findObjectOfType<coulds>();
  ASSERT_NE(cloud, nullptr);
  EXPECT_FLOAT_EQ(cloud->vtfDau, 2);
  // From here on the checks ask just whether each kind was built from the map, not what values it
  // holds.
  EXPECT_NE(engine_->findObjectOfType<newB>(), nullptr);
  EXPECT_NE(engine_->findObjectOfType<fruist>(), nullptr);
  EXPECT_NE(engine_->findObjectOfType<duoc>(), nullptr);
  EXPECT_NE(engine_->findObjectOfType<addHeart>(true), nullptr) << "placed (the level options may switch it off)";
  EXPECT_NE(engine_->findObjectOfType<energy>(), nullptr);
  EXPECT_NE(engine_->findObjectOfType<infiniteBullect>(), nullptr);
  EXPECT_NE(engine_->findObjectOfType<iceBullectBonus>(), nullptr);
  EXPECT_NE(engine_->findObjectOfType<childOfItem>(), nullptr);
  EXPECT_NE(engine_->findObjectOfType<girdBackGround>(), nullptr);
  EXPECT_NE(engine_->findObjectOfType<backGroundMove>(), nullptr);
  EXPECT_NE(engine_->findWithTag("hP"), nullptr);
}

}  // namespace
