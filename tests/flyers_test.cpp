// The flyers (bat, bee and its bombs, blue bird, ghost, chicken) and the riding platforms
// (brown, grey) over their shipped templates: the bat's attack rules and flight home, the bee's
// exact-arrival pause and bombs, the blue bird's trail after a freeze, the ghost's vanishing
// layers, the chicken's freeze cases, the platforms' states, riding them with the real player,
// and placement from a level map.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "enemies/bat.h"
#include "enemies/bee.h"
#include "enemies/blueBird.h"
#include "enemies/brown.h"
#include "enemies/chicken.h"
#include "enemies/danBee.h"
#include "enemies/ghost.h"
#include "enemies/grey.h"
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

namespace {

// Fixture for the suites below. Kinds are spawned under level_, the "enemies" object whose
// countBot the shot tests read for the kill count. run(), tagged(), touching() and gc_ come from
// the base fixture. Many tests call the contact or trigger handlers by hand, so those outcomes
// don't depend on colliders really meeting.
class FlyerTest : public PlacedKindTest {
 protected:
  void SetUp() override {
    PlacedKindTest::SetUp();
    level_ = engine_->createObject("enemies");
    engine_->createObject("someEnemy", level_);
    bot_ = level_->addComponent<countBot>();
  }

  // Builds a shipped template under level_ and returns its T, or null after recording a failure.
  // Pass startNow = false when start() has to see fields the test sets, such as waypoints or
  // spawnTime; the caller's next step then runs start(). With the default, fields set afterwards
  // come too late for start().
  template <class T>
  T* spawn(const std::string& templ, Vec3 at = {0, 0, 0}, bool startNow = true) {
    GameObject* go = engine_->instantiate(templ, at, identityRotation(), level_);
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    if (!go) return nullptr;
    T* t = go->getComponent<T>();
    EXPECT_NE(t, nullptr);
    if (startNow) engine_->step();  // start()
    return t;
  }
  // The shipped player, standing still (no floor unless the test makes one).
  player* playerAt(Vec3 at) {
    GameObject* go = engine_->instantiate("player", at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    return go ? go->getComponent<player>() : nullptr;
  }
  // `top` is the height of the walking surface, not the centre: the box is 0.32 high and its
  // centre sits 0.16 lower, so floor(0) spans y = -0.32 to 0.
  GameObject* floor(float top, float width = 40) {
    GameObject* go = tagged("boderDown", {0, top - 0.16f, 0});
    go->setLayer(16);
    go->addComponent<BoxCollider2D>()->size = {width, 0.32f};
    return go;
  }
  // Live scene objects whose name starts with `name`.
  std::vector<GameObject*> named(const std::string& name) const {
    // Matches by prefix, so anything whose name merely begins with `name` counts too. For "trail"
    // that includes the prototype, which the puff counters subtract.
    std::vector<GameObject*> out;
    for (GameObject* go : engine_->sceneObjects())
      if (go->name().rfind(name, 0) == 0 && !go->destroyed()) out.push_back(go);
    return out;
  }

  GameObject* level_ = nullptr;
  countBot* bot_ = nullptr;
};

// Distance in the x/y plane; z is left out.
float dist(const GameObject* a, Vec3 b) {
  const Vec3 d = a->position() - b;
  return std::sqrt(d.x * d.x + d.y * d.y);
}

// ---- bat ----------------------------------------------------------------------------------------

struct BatCase {
  const char* name;
  // Put on the player after its start, which would otherwise overwrite it with 11.
  int playerLayer;
  int hearts;
  // Where the player stands on the x axis, the bat being at 0; the test sets the reach to 1.5.
  float distance;
  bool attacks;
};
// GoogleTest finds this overload by argument lookup and prints the row's name in failure messages
// instead of its raw bytes. The other case structs have one for the same reason.
void PrintTo(const BatCase& c, std::ostream* os) { *os << c.name; }
class BatAttack : public FlyerTest, public ::testing::WithParamInterface<BatCase> {};

TEST_P(BatAttack, ChasesOnlyAnAttackablePlayerInReach) {
  const BatCase& k = GetParam();
  bat* b = spawn<bat>("bat", {0, 0, 0});
  b->lineOfSize = 0;  // out of reach until the player is set up
  player* p = playerAt({k.distance, 0, 0});
  ASSERT_NE(p, nullptr);
  // There is no floor here, so gravity would pull the player down and change the distance the row
  // asks for.
  p->rb->setGravityScale(0);
  b->players.reset(p->gameObject());
  engine_->step();  // the player's start puts it on layer 11
  p->gameObject()->setLayer(k.playerLayer);
  gc_->countHeart = k.hearts;
  b->lineOfSize = 1.5f;
  b->speed = 1;
  run(0.5);
  // At speed 1 for 0.5 s a chase covers about half a unit, so 0.2 leaves room for a late start,
  // while a bat that stays home must not have moved at all.
  const float moved = dist(b->gameObject(), {0, 0, 0});
  if (k.attacks) {
    EXPECT_GT(moved, 0.2f) << "chased the player";
    EXPECT_EQ(b->getState(), 2);
  } else {
    EXPECT_FLOAT_EQ(moved, 0) << "stayed home";
    EXPECT_EQ(b->getState(), 0);
  }
}

// The first two rows attack, the second with the lowest heart count that still allows it. Each
// later row changes just one condition of the first row (hearts, layer or distance), so a failure
// points at one rule. The reach of 1.5 lies between 1.2 and 1.6.
const BatCase kBatCases[] = {
    {"NormalLayerWithHearts", 11, 3, 1.2f, true},
    {"LastHeart", 11, 1, 1.2f, true},
    {"NoHeartsLeft", 11, 0, 1.2f, false},
    {"ProtectedAfterRevival", 17, 3, 1.2f, false},
    {"Dying", 18, 3, 1.2f, false},
    {"Dead", 10, 3, 1.2f, false},
    {"AtTheDoor", 13, 3, 1.2f, false},
    {"OutOfReach", 11, 3, 1.6f, false},
};
// The lambda turns the row's name into the test name, so names must be unique and hold only
// letters and digits, which is what GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Rules, BatAttack, ::testing::ValuesIn(kBatCases),
                         [](const ::testing::TestParamInfo<BatCase>& i) { return std::string(i.param.name); });

// Timeline counted from the touch: still flying at 0.5 s, home at 1.0 s (`time`), ready again at
// 1.2 s. The checks fall at 0.5, 1.05, 1.3 and 1.8 s, around each change. The player stays in
// reach throughout, so only notAttack holds the bat back.
TEST_F(FlyerTest, BatTouchingThePlayerFliesHomeAndAttacksAgainOnlyOnceHome) {
  bat* b = spawn<bat>("bat", {0, 0, 0});
  player* p = playerAt({1, 0, 0});
  p->rb->setGravityScale(0);
  b->players.reset(p->gameObject());
  engine_->step();
  p->gameObject()->setLayer(11);
  b->lineOfSize = 3;
  b->time = 1;
  b->speed = 1;
  run(0.5);
  ASSERT_GT(b->gameObject()->position().x, 0.1f);
  // The touch is handed over by hand. After 0.5 s at speed 1 the bat is only about halfway to the
  // player.
  b->onTriggerBegin(touching(p->gameObject()));
  EXPECT_TRUE(b->notAttack);
  run(0.5);
  EXPECT_TRUE(b->notAttack) << "no attack on the way home, the player still in reach";
  // 1.05 s in total is past the 1 s flight but short of the 1.2 s at which notAttack clears, so
  // being home and not yet ready are both visible here.
  run(0.55);
  EXPECT_LT(dist(b->gameObject(), {0, 0, 0}), 1e-4f) << "home after `time`";
  EXPECT_EQ(b->getState(), 4);
  EXPECT_TRUE(b->notAttack);
  run(0.25);
  EXPECT_FALSE(b->notAttack) << "ready 0.2 s after reaching home";
  run(0.5);
  EXPECT_GT(b->gameObject()->position().x, 0.1f) << "chasing again";
}

TEST_F(FlyerTest, FrozenBatStaysPut) {
  bat* b = spawn<bat>("bat", {0, 0, 0});
  player* p = playerAt({1, 0, 0});
  p->rb->setGravityScale(0);
  b->players.reset(p->gameObject());
  engine_->step();
  p->gameObject()->setLayer(11);
  // A 2 s freeze: the first check, at 1 s, falls inside it and the second, at 2.5 s, half a second
  // after the thaw.
  Data::time_freeze.set(2);
  b->freeze();
  run(1);
  EXPECT_FLOAT_EQ(dist(b->gameObject(), {0, 0, 0}), 0);
  run(1.5);
  EXPECT_GT(dist(b->gameObject(), {0, 0, 0}), 0.1f) << "chases after the thaw";
}

// ---- bee ----------------------------------------------------------------------------------------

struct BeeCase {
  const char* name;
  Vec3 start;  // the first waypoint is (0, 0)
  bool pauses;
};
void PrintTo(const BeeCase& c, std::ostream* os) { *os << c.name; }
class BeeStart : public FlyerTest, public ::testing::WithParamInterface<BeeCase> {};

// The match with the first waypoint is exact: a start only 0.05 away counts as already under way,
// and the bee leaves without its 0.8 s pause.
TEST_P(BeeStart, HoversOnlyWhenExactlyOnItsFirstWaypoint) {
  bee* b = spawn<bee>("bee", GetParam().start, false);
  b->position = {{0, 0, 0}, {-3, 0, 0}};
  b->speed = 1;
  b->dan.reset();  // no bombs here
  engine_->step();
  // 0.7 s is still inside the 0.8 s pause. A bee that doesn't pause has covered about 0.7 by then
  // at speed 1, well past the 0.5 asked for below.
  run(0.7);
  const float x = b->gameObject()->position().x;
  if (GetParam().pauses) {
    EXPECT_FLOAT_EQ(x, GetParam().start.x) << "hovering";
    // `move` is true while the bee pauses, not while it travels; the grey platform uses its `move`
    // the same way.
    EXPECT_TRUE(b->move);
    run(0.3);
    EXPECT_LT(b->gameObject()->position().x, GetParam().start.x - 0.05f) << "on its way after 0.8 s";
  } else {
    EXPECT_LT(x, GetParam().start.x - 0.5f) << "no pause";
  }
}
const BeeCase kBeeCases[] = {{"OnItsFirstWaypoint", {0, 0, 0}, true}, {"NearItsFirstWaypoint", {0.05f, 0, 0}, false}};
INSTANTIATE_TEST_SUITE_P(Start, BeeStart, ::testing::ValuesIn(kBeeCases),
                         [](const ::testing::TestParamInfo<BeeCase>& i) { return std::string(i.param.name); });

// Timeline: the drop starts at once (state 1), the bomb leaves at 0.3 s, and the next drop starts
// at 1.0 s with its bomb at 1.3 s. The checks fall at 0.25, 0.35, 0.85 and 1.4 s.
TEST_F(FlyerTest, BeeDropsABombEveryCycleWhileItFlies) {
  engine_->createObject("p")->addComponent<player>();  // bombs need a player
  // Starting 0.5 away from the first waypoint avoids the opening pause, which would shift the
  // times below.
  bee* b = spawn<bee>("bee", {0.5f, 0, 0}, false);
  b->position = {{0, 0, 0}, {-3, 0, 0}};
  // Slow enough that the 1.4 s of the test cover only about 0.28 units, so the bee reaches no
  // waypoint and no pause there disturbs the cycle.
  b->speed = 0.2f;
  b->timeDelayFire = 0.2f;
  engine_->step();
  EXPECT_EQ(b->getState(), 1);
  run(0.25);
  EXPECT_EQ(engine_->findComponents("danBee").size(), 0u);
  run(0.1);
  ASSERT_EQ(engine_->findComponents("danBee").size(), 1u) << "0.3 s after the start of a drop";
  run(0.5);
  EXPECT_EQ(b->getState(), 0);
  run(0.25);  // 1.0 s + the next 0.3 s: the second bomb
  run(0.3);
  EXPECT_EQ(engine_->findComponents("danBee").size(), 2u);
}

struct BombCase {
  // Tag of the object the bomb touches. It also names the test, so it must hold only letters and
  // digits.
  const char* tag;
  bool bursts;
};
void PrintTo(const BombCase& c, std::ostream* os) { *os << c.tag; }
class BombMeets : public FlyerTest, public ::testing::WithParamInterface<BombCase> {};

TEST_P(BombMeets, BurstsIntoTwoFragmentsThrownUpAndOut) {
  engine_->createObject("p")->addComponent<player>();
  GameObject* go = engine_->instantiate("danBee", {1, 2, 0}, identityRotation());
  ASSERT_NE(go, nullptr) << engine_->lastLoadError();
  // The Ref turns false once the object is destroyed, so the bomb can still be asked about after
  // the burst, when the raw `go` may no longer be used.
  Ref<GameObject> bomb(go);
  auto* d = go->getComponent<danBee>();
  engine_->step();
  // Checked before the contact, while the bomb is still falling straight down at its own speed.
  EXPECT_FLOAT_EQ(d->rb->velocity().y, -d->speed);
  d->onContactBegin(touching(tagged(GetParam().tag, {1, 1.9f, 0})));
  // Lets the burst take effect before the Ref and the fragments are looked at.
  engine_->step();
  const auto pieces1 = named("danBeePiece1");
  const auto pieces2 = named("danBeePiece2");
  if (!GetParam().bursts) {
    EXPECT_TRUE(bomb);
    EXPECT_TRUE(pieces1.empty());
    return;
  }
  EXPECT_FALSE(bomb) << "the bomb is gone";
  ASSERT_EQ(pieces1.size(), 1u);
  ASSERT_EQ(pieces2.size(), 1u);
  // The bomb burst at x = 1, so piece 1 must be to its right and moving right, and piece 2 to its
  // left and moving left.
  EXPECT_GT(pieces1[0]->position().x, 1.0f);
  EXPECT_LT(pieces2[0]->position().x, 1.0f);
  EXPECT_GT(pieces1[0]->template getComponent<RigidBody2D>()->velocity().x, 0);
  EXPECT_LT(pieces2[0]->template getComponent<RigidBody2D>()->velocity().x, 0);
  run(0.7);
  EXPECT_TRUE(named("danBeePiece1").empty()) << "fragments are short-lived";
}
// Five tags burst the bomb. "fruits" is the counterexample: the bomb passes it unharmed and leaves
// no fragments.
const BombCase kBombCases[] = {{"boderDown", true}, {"sol", true},    {"player", true},
                               {"chain", true},     {"spikes", true}, {"fruits", false}};
INSTANTIATE_TEST_SUITE_P(Tags, BombMeets, ::testing::ValuesIn(kBombCases),
                         [](const ::testing::TestParamInfo<BombCase>& i) { return std::string(i.param.tag); });

// The counterpart of the bomb tests above, which create a player first. With no player component
// in the scene the bomb is gone within two steps, without touching anything.
TEST_F(FlyerTest, BombWithoutAPlayerRemovesItself) {
  Ref<GameObject> bomb(engine_->instantiate("danBee", {0, 0, 0}, identityRotation()));
  ASSERT_TRUE(bomb);
  engine_->step();
  engine_->step();
  EXPECT_FALSE(bomb);
}

// ---- blue bird ----------------------------------------------------------------------------------

TEST_F(FlyerTest, BlueBirdCrossesBetweenItsMarkers) {
  blueBird* b = spawn<blueBird>("blueBird", {0, 0, 0});
  // vt and vt1 are the x positions the bird flies between. Touching "bb1" sends it right to vt1,
  // touching "bb" sends it left to vt, and until the first marker it doesn't move.
  b->vt = -2;
  b->vt1 = 2;
  b->time1 = 1;
  run(0.5);
  EXPECT_FLOAT_EQ(b->gameObject()->position().x, 0) << "still until its first marker";
  b->onTriggerBegin(touching(tagged("bb1", {0, 0, 0})));
  // The flight lasts time1 = 1 s; the extra 0.1 s makes sure it has ended, so the bird must stand
  // on the target and not merely near it.
  run(1.1);
  EXPECT_NEAR(b->gameObject()->position().x, 2, 1e-4);
  EXPECT_TRUE(b->facingRight());
  EXPECT_TRUE(b->flip);
  b->onTriggerBegin(touching(tagged("bb", {2, 0, 0})));
  run(1.1);
  EXPECT_NEAR(b->gameObject()->position().x, -2, 1e-4);
  EXPECT_FALSE(b->facingRight());
}

TEST_F(FlyerTest, BlueBirdFrozenOnceLeavesNoMorePuffs) {
  Data::time_freeze.set(1);
  blueBird* b = spawn<blueBird>("blueBird", {0, 0, 0});
  b->vt = -3;
  b->vt1 = 3;
  b->onTriggerBegin(touching(tagged("bb1", {0, 0, 0})));
  // named() also finds the prototype, hence the -1. The size is unsigned, so this counts on the
  // prototype being in the scene.
  auto puffs = [&] { return named("trail").size() - 1; };  // the prototype is one
  run(1.3);  // puffs at 0.01, 0.61 and 1.21 of which each lives a second
  EXPECT_EQ(puffs(), 2u);
  const float x = b->gameObject()->position().x;
  b->freeze();
  run(0.6);  // t = 1.9: the call at 1.81 leaves one more puff and stops
  EXPECT_EQ(puffs(), 2u) << "the puffs of 1.21 and 1.81";
  EXPECT_FLOAT_EQ(b->gameObject()->position().x, x) << "frozen in place";
  // The freeze began at 1.3 s and lasts 1 s, so the thaw comes at 2.3 s; this run ends at 2.9 s,
  // 0.6 s into the resumed flight.
  run(1);
  EXPECT_FALSE(b->ice);
  EXPECT_GT(b->gameObject()->position().x, x) << "flies on after the thaw";
  // Ends at 4.4 s. The last puff, from 1.81 s, expired at about 2.81 s, so a count of zero means
  // no new ones were made after the thaw.
  run(1.5);
  EXPECT_EQ(puffs(), 0u) << "no puffs for the rest of its life";
  EXPECT_FALSE(b->isInvoking("createT"));
}

// ---- ghost --------------------------------------------------------------------------------------

struct GhostCase {
  const char* name;
  double freezeAt;  // seconds after the vanishing starts (< 0: never)
};
void PrintTo(const GhostCase& c, std::ostream* os) { *os << c.name; }
class GhostVanish : public FlyerTest, public ::testing::WithParamInterface<GhostCase> {};

TEST_P(GhostVanish, ChangesLayersOnTime) {
  // Longer than the rest of the vanishing: a freeze at 1.2 s or 1.8 s lasts until 4.2 s or 4.8 s,
  // past the last check at 3.05 s. A vanishing that waited for the thaw would miss its checks.
  Data::time_freeze.set(3);
  ghost* g = spawn<ghost>("ghost", {0, 0, 0}, false);
  g->position = {{0, 0, 0}, {-2, 0, 0}};
  g->spawnTime = 1;
  // Far beyond the 3 s of the test, so that only one vanishing is seen.
  g->timeDelay = 100;
  engine_->step();
  // The drawn skeleton is an object of its own with its own layer, so the body and the art are
  // both checked.
  GameObject* art = g->skeleton->gameObject();
  // (time, layer, state) from the start; the vanishing begins at 1.0 s.
  struct Check {
    double at;
    int layer;
    int state;
  };
  // The times sit 0.05 s on either side of each change: the layer goes to 10 at 1.4 s and back to
  // 13 at 2.6 s, and the state returns to 0 at 3.0 s. The state turns 2 together with the return
  // to layer 13.
  const Check checks[] = {{1.05, 13, 1}, {1.35, 13, 1}, {1.45, 10, 1}, {2.0, 10, 1},
                          {2.55, 10, 1}, {2.65, 13, 2}, {2.95, 13, 2}, {3.05, 13, 0}};
  // Turns the row's offset into time from the start: 0.2 becomes 1.2 s and 0.8 becomes 1.8 s. -1
  // means no freeze.
  const double freezeAt = GetParam().freezeAt >= 0 ? 1.0 + GetParam().freezeAt : -1;
  double now = 0;
  bool frozen = false;
  for (const Check& c : checks) {
    // Splits the run when the freeze falls between two checks. For 1.2 s: from 1.05 it runs 0.15
    // s, freezes, then runs the remaining 0.15 s to the check at 1.35.
    if (freezeAt >= 0 && !frozen && freezeAt < c.at) {
      run(freezeAt - now);
      now = freezeAt;
      g->freeze();
      frozen = true;
    }
    run(c.at - now);
    now = c.at;
    EXPECT_EQ(g->gameObject()->layer(), c.layer) << "at " << c.at;
    EXPECT_EQ(art->layer(), c.layer) << "its art at " << c.at;
    EXPECT_EQ(g->getState(), c.state) << "at " << c.at;
  }
  if (frozen) {
    EXPECT_TRUE(g->ice) << "still frozen: the vanishing ran on its own clock";
  }
}
const GhostCase kGhostCases[] = {{"NotFrozen", -1}, {"FrozenBeforeItGoes", 0.2}, {"FrozenWhileGone", 0.8}};
INSTANTIATE_TEST_SUITE_P(Freeze, GhostVanish, ::testing::ValuesIn(kGhostCases),
                         [](const ::testing::TestParamInfo<GhostCase>& i) { return std::string(i.param.name); });

// What touches the ghost is the gameplay scene's layer settings: shown (13) it meets the player
// (11) and the player's bullets (14); vanished (10) it meets neither.
struct GhostLayerCase {
  const char* name;
  int ghostLayer, otherLayer;
  bool touches;
};
void PrintTo(const GhostLayerCase& c, std::ostream* os) { *os << c.name; }
class GhostLayers : public FlyerTest, public ::testing::WithParamInterface<GhostLayerCase> {};

TEST_P(GhostLayers, InTheGameplayScene) {
  std::ifstream in(std::string(PL_SOURCE_DIR) + "/content/scenes/gamePlay.json");
  ASSERT_TRUE(in.good());
  const Json scene = Json::parse(in);
  Physics2D& phys = Physics2D::of(*engine_);
  // Applies the shipped scene's own settings to the physics. No ghost is spawned; only the
  // question of which layers collide is asked.
  phys.sceneLoaded(scene);
  EXPECT_EQ(phys.layersCollide(GetParam().ghostLayer, GetParam().otherLayer), GetParam().touches);
}
// The ghost's layers come from its constants, so a changed constant is checked against the scene
// file too. 11 and 14 are the player's and the bullets' layers.
const GhostLayerCase kGhostLayerCases[] = {
    {"ShownMeetsThePlayer", ghost::kShownLayer, 11, true},
    {"ShownMeetsBullets", ghost::kShownLayer, 14, true},
    {"VanishedMissesThePlayer", ghost::kVanishedLayer, 11, false},
    {"VanishedMissesBullets", ghost::kVanishedLayer, 14, false},
};
INSTANTIATE_TEST_SUITE_P(Scene, GhostLayers, ::testing::ValuesIn(kGhostLayerCases),
                         [](const ::testing::TestParamInfo<GhostLayerCase>& i) { return std::string(i.param.name); });

struct HideCase {
  const char* name;
  bool dead, frozen;
};
void PrintTo(const HideCase& c, std::ostream* os) { *os << c.name; }
class GhostHideSkipped : public FlyerTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(GhostHideSkipped, WhileDeadOrFrozen) {
  Data::time_freeze.set(5);
  ghost* g = spawn<ghost>("ghost", {0, 0, 0}, false);
  g->position = {{0, 0, 0}, {-2, 0, 0}};
  // Keeps the ghost's own timer out of the test, so the direct hide() call is the only thing that
  // could start a vanishing.
  g->spawnTime = 100;
  engine_->step();
  if (GetParam().dead) g->die();
  if (GetParam().frozen) g->freeze();
  const int before = g->getState();
  g->hide();
  // Had hide() taken effect, the layer would have changed after 0.4 s. Half a second is also short
  // of the 0.6 s after which a shot ghost is removed, so the dead one can still be asked.
  run(0.5);
  EXPECT_EQ(g->gameObject()->layer(), 13) << "no vanishing";
  if (!GetParam().dead) {
    EXPECT_EQ(g->getState(), before);
  }
}
const HideCase kHideCases[] = {{"Dead", true, false}, {"Frozen", false, true}};
INSTANTIATE_TEST_SUITE_P(Calls, GhostHideSkipped, ::testing::ValuesIn(kHideCases),
                         [](const ::testing::TestParamInfo<HideCase>& i) { return std::string(i.param.name); });

// The ghost starts exactly on its first waypoint, where a bee would hover for 0.8 s, yet is
// halfway to the second after 0.5 s. It reaches x = -1 at 1.0 s and has already turned round at
// 1.05 s.
TEST_F(FlyerTest, GhostPatrolsAndTurnsWithoutPausing) {
  ghost* g = spawn<ghost>("ghost", {0, 0, 0}, false);
  g->position = {{0, 0, 0}, {-1, 0, 0}};
  g->speed = 1;
  g->spawnTime = 100;
  engine_->step();
  run(0.5);
  EXPECT_NEAR(g->gameObject()->position().x, -0.5f, 0.05f);
  run(0.55);
  EXPECT_TRUE(g->facingRight()) << "turned at the far waypoint";
}

// ---- chicken ------------------------------------------------------------------------------------

TEST_F(FlyerTest, ChickenDropsOnThePlayerBelowLandsWaitsAndFliesBack) {
  floor(0);
  chicken* c = spawn<chicken>("chicken", {0, 1.5f, 0});
  c->time = 0.5f;
  player* p = playerAt({0, 0.2f, 0});
  ASSERT_NE(p, nullptr);
  // Waits for the event instead of a fixed time. The step limit makes a missed drop fail the
  // ASSERT below rather than loop forever; the other waiting loops do the same.
  for (int i = 0; i < 30 && !c->falling; ++i) engine_->step();
  ASSERT_TRUE(c->falling) << "the player entered its zone";
  EXPECT_TRUE(c->notfly);
  EXPECT_EQ(c->getState(), 1);
  p->gameObject()->setPosition({3, 0.2f, 0});  // out of the way
  for (int i = 0; i < 120 && c->falling; ++i) engine_->step();
  ASSERT_FALSE(c->falling) << "landed";
  EXPECT_EQ(c->getState(), 2);
  EXPECT_TRUE(c->isWFly);
  // Gravity is off from the landing on, for the wait and the flight back. isWFly covers the same
  // stretch and clears only at the start height.
  EXPECT_FLOAT_EQ(c->rb->gravityScale, 0);
  // After landing come a 1 s wait and a flight home of `time` = 0.5 s. The checks at 1.05 s and
  // 1.6 s come just after each of them ends.
  run(1.05);
  EXPECT_EQ(c->getState(), 0) << "flying back";
  EXPECT_FALSE(c->notfly);
  run(0.55);
  EXPECT_NEAR(c->gameObject()->position().y, 1.5f, 1e-3);
  EXPECT_FALSE(c->isWFly);
}

struct ChickenCase {
  const char* name;
  int phase;  // 0 hovering, 1 dropping, 2 flying back
};
void PrintTo(const ChickenCase& c, std::ostream* os) { *os << c.name; }
class ChickenFreeze : public FlyerTest, public ::testing::WithParamInterface<ChickenCase> {};

// The freeze lasts 1 s, and what follows the thaw depends on the phase it interrupted: a hovering
// chicken goes on hovering, a dropping one starts its ground wait in mid-air, and one flying back
// resumes the flight.
TEST_P(ChickenFreeze, ResumesByPhase) {
  Data::time_freeze.set(1);
  chicken* c = spawn<chicken>("chicken", {0, 2, 0});
  c->time = 1;
  auto puffs = [&] { return named("trail").size() - 1; };
  switch (GetParam().phase) {
    case 0: {
      c->freeze();
      EXPECT_EQ(c->rb->type(), BodyType::Static) << "held in place";
      run(0.9);
      EXPECT_GE(puffs(), 2u) << "frozen while hovering it keeps puffing";
      run(0.3);
      EXPECT_EQ(c->rb->type(), BodyType::Dynamic);
      EXPECT_FALSE(c->falling);
      EXPECT_NEAR(c->gameObject()->position().y, 2, 1e-4);
      break;
    }
    case 1: {
      // Called directly, so no player is needed. There is no floor either, so the chicken can't
      // land and the wait that follows must come from the thaw.
      c->fall();
      run(0.1);
      c->freeze();
      const float y = c->gameObject()->position().y;
      run(0.5);
      EXPECT_FLOAT_EQ(c->gameObject()->position().y, y) << "held mid-drop";
      run(0.55);  // thawed, still in the air: the ground wait starts anyway
      EXPECT_TRUE(c->isWFly);
      EXPECT_TRUE(c->falling);
      // Counted from the freeze, the thaw is at 1.0 s and the wait ends at 2.0 s. The checks at
      // 1.95 s and 2.15 s lie on either side of that.
      run(0.9);
      EXPECT_EQ(c->getState(), 1) << "still waiting";
      run(0.2);
      EXPECT_EQ(c->getState(), 0) << "flies back 1 s after the thaw without landing";
      break;
    }
    case 2: {
      // Moved by hand 1.5 below its start height, so the flight back has a distance to cover and
      // can be caught partway.
      c->gameObject()->setPosition({0, 0.5f, 0});
      c->onContactBegin(touching(tagged("boderDown", {0, 0, 0})));  // landed down here
      run(1.3);                                                     // flying back for 0.3 s
      ASSERT_EQ(c->getState(), 0);
      c->freeze();
      const float y = c->gameObject()->position().y;
      EXPECT_GT(y, 0.5f);
      run(0.5);
      EXPECT_FLOAT_EQ(c->gameObject()->position().y, y) << "the flight stops";
      run(0.6);
      EXPECT_GT(c->gameObject()->position().y, y) << "resumed at once on the thaw";
      // Now 1.2 s after the thaw, enough even for a full flight of `time` = 1 s, so the chicken
      // must be home whether it had the whole flight or only the rest of it to do.
      run(1.1);
      EXPECT_NEAR(c->gameObject()->position().y, 2, 1e-3);
      EXPECT_FALSE(c->isWFly);
      break;
    }
  }
}
const ChickenCase kChickenCases[] = {{"Hovering", 0}, {"Dropping", 1}, {"FlyingBack", 2}};
INSTANTIATE_TEST_SUITE_P(Phases, ChickenFreeze, ::testing::ValuesIn(kChickenCases),
                         [](const ::testing::TestParamInfo<ChickenCase>& i) { return std::string(i.param.name); });

// ---- damage bullets and removal ----------------------------------------------------------------

struct DeathCase {
  const char* kind;
  bool solid;        // the bullet arrives as a solid contact (else as a trigger overlap)
  // Expected value of the enemy's d1 after the hit. In the table it goes together with a fling;
  // the kinds that record no side stop dead.
  bool sideRecorded;
  Vec2 fling;        // velocity after a bullet from the right
  int dyingValue;
  // Seconds from the hit to the removal of the object.
  float destroyAt;
};
void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.kind; }
class FlyerShot : public FlyerTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(FlyerShot, DiesByItsRowAndIsRemovedOnTime) {
  const DeathCase& k = GetParam();
  // Looked up through the base class, so one test body serves all the kinds. Only the ghost needs
  // the cast below, to keep it from vanishing during the test.
  enemy* e = spawn<enemy>(k.kind, {0, 0, 0}, false);
  // A single waypoint at its own position gives a patrolling kind nowhere to go, so the velocities
  // below come from the hit alone.
  e->position = {{0, 0, 0}};
  if (auto* g = dynamic_cast<ghost*>(e)) g->spawnTime = 100;
  engine_->step();
  Ref<GameObject> go(e->gameObject());
  // The bullet is to the right of the enemy, so a kind that is flung goes left and up, as (-3, 3).
  Ref<GameObject> bullet(tagged("die", {0.2f, 0.3f, 0}));
  if (k.solid) e->onContactBegin(touching(bullet.get()));
  else e->onTriggerBegin(touching(bullet.get()));
  EXPECT_TRUE(e->isDead());
  EXPECT_EQ(e->d1, k.sideRecorded);
  // Read before the next step, while the velocity is still exactly what the hit set.
  EXPECT_FLOAT_EQ(e->rb->velocity().x, k.fling.x);
  EXPECT_FLOAT_EQ(e->rb->velocity().y, k.fling.y);
  EXPECT_EQ(e->getState(), k.dyingValue);
  EXPECT_EQ(bot_->countKill, 1);
  engine_->step();
  EXPECT_FALSE(bullet) << "the bullet is used up";
  // Brackets the removal: a bat with 0.6 s must still exist after about 0.55 s and be gone after
  // about 0.65 s. The step above adds a little to both.
  run(k.destroyAt - 0.05);
  EXPECT_TRUE(go);
  run(0.1);
  EXPECT_FALSE(go) << "removed";
}
const DeathCase kDeathCases[] = {
    {"bat", false, false, {0, 0}, 3, 0.6f},     {"bee", false, false, {0, 0}, 2, 0.5f},
    {"blueBird", false, true, {-3, 3}, 1, 0.5f}, {"ghost", false, false, {0, 0}, 3, 0.6f},
    {"chicken", true, true, {-3, 3}, 3, 1.0f},
};
INSTANTIATE_TEST_SUITE_P(Kinds, FlyerShot, ::testing::ValuesIn(kDeathCases),
                         [](const ::testing::TestParamInfo<DeathCase>& i) { return std::string(i.param.kind); });

// ---- the player meets the flyers ----------------------------------------------------------------

struct MeetCase {
  const char* kind;
};
void PrintTo(const MeetCase& c, std::ostream* os) { *os << c.kind; }
class PlayerMeetsFlyer : public FlyerTest, public ::testing::WithParamInterface<MeetCase> {};

TEST_P(PlayerMeetsFlyer, FallingOnItKillsItAndFlyingIntoItHurts) {
  enemy* e = spawn<enemy>(GetParam().kind, {0, 0, 0}, false);
  e->position = {{0, 0, 0}};
  if (auto* g = dynamic_cast<ghost*>(e)) g->spawnTime = 100;
  engine_->step();
  player* p = playerAt({0, 1.2f, 0});
  // The player falls from 1.2 above under its own gravity and real collisions; no handler is
  // called by hand in this test.
  for (int i = 0; i < 90 && !e->isDead(); ++i) engine_->step();
  EXPECT_TRUE(e->isDead()) << "stomped from above";
  EXPECT_FALSE(p->canDie);

  // A second enemy, since the first is dead. It stands 5 units away, clear of the first encounter.
  enemy* side = spawn<enemy>(GetParam().kind, {5, 0, 0}, false);
  side->position = {{5, 0, 0}};
  if (auto* g = dynamic_cast<ghost*>(side)) g->spawnTime = 100;
  engine_->step();
  // Puts the player 0.4 to the left and slightly above, then clears gravity and any speed left
  // from the stomp, so that running right brings it in from the side and not from the top.
  p->gameObject()->setPosition({4.6f, 0.25f, 0});
  p->rb->setGravityScale(0);
  p->rb->setVelocity({0, 0});
  p->btRunRDown();
  for (int i = 0; i < 60 && !p->canDie; ++i) engine_->step();
  // canDie turning true is how the player shows it was hurt; the stomp above must have left it
  // false.
  EXPECT_TRUE(p->canDie) << "hurt from the side";
  EXPECT_FALSE(side->isDead());
}
const MeetCase kMeetCases[] = {{"bat"}, {"bee"}, {"blueBird"}, {"ghost"}, {"chicken"}};
INSTANTIATE_TEST_SUITE_P(Kinds, PlayerMeetsFlyer, ::testing::ValuesIn(kMeetCases),
                         [](const ::testing::TestParamInfo<MeetCase>& i) { return std::string(i.param.kind); });

// ---- brown --------------------------------------------------------------------------------------

TEST_F(FlyerTest, BrownRiddenStaysAtNextPostAndReturnsOnlyItsHeight) {
  brown* b = spawn<brown>("brown", {0, 0, 0});
  b->nextPost = {1, -1, 0};
  b->speed = 1;
  b->time = 0.5f;
  // Stands in for a rider: the test sets `move` itself, and later clears it and calls move1() to
  // start the return.
  b->move = true;
  run(1);
  EXPECT_EQ(b->getState(), 0) << "moving down: not below nextPost";
  // The way to (1, -1) is about 1.41 long, so at speed 1 it is still under way after 1 s and has
  // arrived by 2 s. The third second shows that it doesn't turn back while ridden.
  run(1);
  EXPECT_LT(dist(b->gameObject(), {1, -1, 0}), 1e-4f) << "at nextPost";
  run(1);
  EXPECT_LT(dist(b->gameObject(), {1, -1, 0}), 1e-4f) << "stays there while ridden";
  b->move = false;
  b->move1();
  EXPECT_EQ(b->getState(), 2);
  // The return takes `time` = 0.5 s. Only y is restored: the platform ends at (1, 0), not at (0,
  // 0).
  run(0.6);
  EXPECT_NEAR(b->gameObject()->position().y, 0, 1e-4) << "back at its start height";
  EXPECT_NEAR(b->gameObject()->position().x, 1, 1e-4) << "but not its start x";
  EXPECT_EQ(b->getState(), 0);
}

TEST_F(FlyerTest, BrownBelowNextPostShowsState1AndANewRideStopsTheReturn) {
  brown* b = spawn<brown>("brown", {0, 0, 0});
  b->nextPost = {0, 1, 0};
  b->speed = 1;
  b->time = 1;
  b->move = true;
  run(0.5);
  // The state follows the height relative to nextPost: at y = 0.5, below the target of 1, it is 1,
  // while the platform above its target in the previous test showed 0.
  EXPECT_EQ(b->getState(), 1) << "moving up towards a higher nextPost";
  b->move = false;
  b->move1();
  run(0.3);
  const float y = b->gameObject()->position().y;
  // The return takes 1 s and is stopped after 0.3 s. Were it still running next to the ride, the
  // platform would be pulled back down.
  b->move = true;  // ridden again mid-return
  run(0.3);
  EXPECT_GT(b->gameObject()->position().y, y) << "moving to nextPost again, the return stopped";
}

// ---- grey ---------------------------------------------------------------------------------------

struct GreyCase {
  const char* name;
  std::vector<Vec3> waypoints;  // the platform starts on the first
  std::vector<int> states;      // the state after each pause, in order
};
void PrintTo(const GreyCase& c, std::ostream* os) { *os << c.name; }
class GreyStates : public FlyerTest, public ::testing::WithParamInterface<GreyCase> {};

TEST_P(GreyStates, AfterEachPause) {
  const GreyCase& k = GetParam();
  grey* g = spawn<grey>("grey", k.waypoints[0], false);
  g->position = k.waypoints;
  g->speed = 2;
  g->time = 0.5f;
  run(0.05);
  EXPECT_TRUE(g->move) << "paused on its first waypoint at once";
  EXPECT_EQ(g->getState(), 0);
  std::vector<int> seen;
  // `move` is true during a pause, so a change from true to false marks the moment the platform
  // leaves a waypoint. The state is recorded there, once for each pause.
  bool pausing = g->move;
  // The limit is 12 s at 60 steps a second; the loop ends sooner, once enough pauses have been
  // seen.
  for (int i = 0; i < 60 * 12 && seen.size() < k.states.size(); ++i) {
    engine_->step();
    if (pausing && !g->move) seen.push_back(g->getState());  // a pause just ended
    pausing = g->move;
  }
  EXPECT_EQ(seen, k.states);
}
// The state is 2 on leaving the first waypoint, 1 on leaving the last and 0 in between. The route
// is a loop: with three waypoints the last is followed by the first again (2, 0, 1, 2), not by the
// middle one.
const GreyCase kGreyCases[] = {
    {"TwoWaypoints", {{0, 0, 0}, {2, 0, 0}}, {2, 1, 2, 1}},
    {"ThreeWaypoints", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, {2, 0, 1, 2, 0, 1}},
    {"FourWaypoints", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {2, 0, 0, 1, 2}},
};
INSTANTIATE_TEST_SUITE_P(Waypoints, GreyStates, ::testing::ValuesIn(kGreyCases),
                         [](const ::testing::TestParamInfo<GreyCase>& i) { return std::string(i.param.name); });

TEST_F(FlyerTest, GreyStartsInState2) {
  // Placed away from both waypoints, so there is no pause at the start and state 2 is seen before
  // any has ended.
  grey* g = spawn<grey>("grey", {5, 5, 0}, false);
  g->position = {{0, 0, 0}, {2, 0, 0}};
  engine_->step();
  EXPECT_EQ(g->getState(), 2);
  EXPECT_FALSE(g->move);
}

// ---- riding with the real player ----------------------------------------------------------------

TEST_F(FlyerTest, PlayerRidesTheBrownPlatformAndJumpsOff) {
  brown* b = spawn<brown>("brown", {0, 0, 0});
  b->nextPost = {0, -1, 0};
  b->speed = 0.5f;
  b->time = 0.5f;
  player* p = playerAt({0, 0.8f, 0});
  for (int i = 0; i < 60 && !b->move; ++i) engine_->step();
  ASSERT_TRUE(b->move) << "landed on it";
  EXPECT_EQ(p->gameObject()->parent(), b->gameObject()) << "carried";
  run(1);
  // At speed 0.5 the platform sinks about half a unit in this second, so 0.3 leaves room for the
  // landing.
  EXPECT_LT(b->gameObject()->position().y, -0.3f) << "sinks while ridden";
  // The rider's height above the platform's origin must hold while both move; a drift would mean
  // it slips or sinks in.
  EXPECT_NEAR(p->gameObject()->position().y - b->gameObject()->position().y, 0.445f, 0.03f) << "the player on it";
  p->btJumpDown();
  for (int i = 0; i < 30 && b->move; ++i) engine_->step();
  EXPECT_FALSE(b->move) << "left it";
  EXPECT_NE(p->gameObject()->parent(), b->gameObject());
  EXPECT_EQ(b->getState(), 2) << "returning";
  // Moved away and held still, so the player can't fall back onto the platform and stop the return
  // with a new ride.
  p->gameObject()->setPosition({5, 5, 0});
  p->rb->setGravityScale(0);
  p->rb->setVelocity({0, 0});
  run(0.6);
  EXPECT_NEAR(b->gameObject()->position().y, 0, 1e-3);
}

TEST_F(FlyerTest, PlayerRidesTheGreyPlatformAndJumpsOff) {
  grey* g = spawn<grey>("grey", {0, 0, 0}, false);
  g->position = {{0, 0, 0}, {2, 0, 0}};
  g->speed = 1;
  g->time = 0.3f;
  engine_->step();
  player* p = playerAt({0, 0.5f, 0});
  for (int i = 0; i < 60 && p->gameObject()->parent() != g->gameObject(); ++i) engine_->step();
  ASSERT_EQ(p->gameObject()->parent(), g->gameObject()) << "riding";
  // The offset at the moment of landing. Being carried means this stays the same while the
  // platform moves, wherever on it the player landed.
  const float dx = p->gameObject()->position().x - g->gameObject()->position().x;
  run(1);
  EXPECT_GT(g->gameObject()->position().x, 0.5f);
  EXPECT_NEAR(p->gameObject()->position().x - g->gameObject()->position().x, dx, 0.03f) << "carried along";
  EXPECT_NEAR(p->gameObject()->position().y - g->gameObject()->position().y, 0.245f, 0.03f);
  p->btJumpDown();
  engine_->step();
  EXPECT_NE(p->gameObject()->parent(), g->gameObject()) << "the jump leaves it";
  EXPECT_GT(p->rb->velocity().y, 3);
}

// ---- placement from a level map -----------------------------------------------------------------

TEST_F(FlyerTest, FlyersAndPlatformsArePlacedFromALevelMap) {
  // Goes through the real loading path: the map file becomes a scene description, the engine
  // builds it, and the fields checked below have to arrive from the map.
  const std::string file = std::string(PL_SOURCE_DIR) + "/tests/fixtures/flyers/flyers.tmj";
  Json node = loadTiledMapFile(file, "F01");
  GameObject* root = engine_->build(node, file, nullptr);
  ASSERT_NE(root, nullptr) << engine_->lastLoadError();
  engine_->step();
  auto* g = engine_->findObjectOfType<grey>();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->position.size(), 3u);
  // Most checks compare differences, so they hold wherever in the map the object stands: the
  // second waypoint lies 1.6 to the right of the first, the third 0.64 above the second.
  EXPECT_NEAR(g->position[1].x - g->position[0].x, 1.6f, 1e-4);
  EXPECT_NEAR(g->position[2].y - g->position[1].y, 0.64f, 1e-4);
  auto* b = engine_->findObjectOfType<bee>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->position.size(), 2u);
  EXPECT_FLOAT_EQ(b->timeDelayFire, 2);
  auto* br = engine_->findObjectOfType<brown>();
  ASSERT_NE(br, nullptr);
  // `post` is the platform's own start and nextPost lies 0.96 below it, so this one sinks when
  // ridden.
  EXPECT_NEAR(br->nextPost.y - br->post.y, -0.96f, 1e-4);
  auto* gh = engine_->findObjectOfType<ghost>();
  ASSERT_NE(gh, nullptr);
  EXPECT_FLOAT_EQ(gh->timeDelay, 5);
  auto* bird = engine_->findObjectOfType<blueBird>();
  ASSERT_NE(bird, nullptr);
  EXPECT_FLOAT_EQ(bird->vt1 - bird->vt, 3.2f);
  EXPECT_NE(engine_->findObjectOfType<bat>(), nullptr);
  EXPECT_NE(engine_->findObjectOfType<chicken>(), nullptr);
}

}  // namespace
