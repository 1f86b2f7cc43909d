// The player's death and revival: one heart per fall, growth absorbing a hit (but not water),
// fire immortality against enemies and traps, the out-of-hearts panels and skip button, the
// camera on revival, post-revival protection and its stomp trigger, growth and the zoom item.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ads/controllEvent.h"
#include "flow/canvasControll.h"
#include "flow/countDown.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/sdk/Analytics.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/physics/Physics2D.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Skeleton.h"
#include "platform/media/Sprite.h"
#include "platform/core/Time.h"
#include "enemies/enemy.h"
#include "player/afterDie.h"
#include "player/cameraFollow.h"
#include "player/player.h"

using namespace pl;

// A stand-in enemy: the state the protection table reads and a die() that counts.
class deathTestEnemy : public enemy {
  PL_CLASS(deathTestEnemy)
 public:
  // These two counters are plain fields so a test can set them directly, while code holding only
  // an enemy reads them through the overridden getters.
  int counT = 0;
  int countT = 0;
  int kills = 0;
  int getCounT() const override { return counT; }
  int getCountT() const override { return countT; }
  void die() override { ++kills; }
};
// The inherited isdie member is registered under the name "isDie", so a lookup by that name and
// direct C++ access reach the same flag.
PL_REGISTER(deathTestEnemy) {
  c.base<enemy>();
  c.field("isDie", &deathTestEnemy::isdie);
  c.field("counT", &deathTestEnemy::counT);
  c.field("countT", &deathTestEnemy::countT);
}

namespace {

// Tolerance for positions and scales that are reached by gradual movement; values assigned in one
// go are compared with EXPECT_FLOAT_EQ instead.
constexpr float kEps = 1e-4f;
const Vec3 kStart{3, 1, 0};

// Builds a small scene for each test: controllers, hidden panels, a camera and the real player
// template, backed by a temporary prefs directory. Tests call the player's methods directly and
// then advance time with run(), so each expectation belongs to a known moment after the call.
class PlayerDeath : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/pl-death-XXXXXX";
    dir_ = mkdtemp(tmpl);
    paths::setDataDir(dir_);
    paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
    Prefs::open(dir_);
    log::setCapture(true);
    engine_ = std::make_unique<Engine>();
    Physics2D::of(*engine_).setGravity({0, 0});  // the player stays where it is put

    gc_ = engine_->createObject("gameControll")->addComponent<gameControll>();
    // Has to be set before the first engine step, because that step runs the start methods.
    gc_->loadOnStart = false;

    engine_->createObject("controllEvent")->addComponent<controllEvent>();  // the start scene's forwarder
    GameObject* canvas = engine_->createObject("canvas");
    cv_ = canvas->addComponent<canvasControll>();
    // The panels begin inactive, so finding one active later proves that the game code opened it.
    cv_->panelLose = hidden("panelLose", canvas);
    cv_->panelEndGame = hidden("panelEndGame", canvas);
    cv_->btSkipLevel = hidden("btSkipLevel", canvas);
    countDown_ = cv_->panelLose->addComponent<countDown>();

    GameObject* camObj = engine_->createObject("camera");
    camObj->setPosition({6, 0, -10});
    cam_ = camObj->addComponent<cameraFollow>();

    buildPlayer();
    engine_->step();  // starts run: configuration copied, skin applied, layer 11

    // Values under test, set after the controllers copied their configuration.
    gc_->countHeart = 3;
    gc_->countLose = 0;
    // Each loss adds one to countLose, so starting from 0 the first loss gives 1 and offers no
    // skip, while the second gives 2 and does.
    gc_->loseToSkipLevel = 2;
    gc_->levelLuu = 5;
    gc_->showInterWhenDie = false;
    gc_->point = 0;
    p_->timeAfterSpawn = 3;
    p_->timeImmortal = 4;
    p_->nameLV = "C04";
    cam_->activeC = false;
    // Discards events queued during setup, so a test sees just the ones it causes.
    analytics::client().takeEvents();
  }

  // The engine goes first, while the prefs store is still open and its directory exists, so
  // objects being destroyed can still use both.
  void TearDown() override {
    engine_.reset();
    Prefs::close();
    log::setCapture(false);
    std::filesystem::remove_all(dir_);
  }

  GameObject* hidden(const std::string& name, GameObject* parent) {
    GameObject* go = engine_->createObject(name, parent);
    go->setActive(false);
    return go;
  }

  // The game's player template.
  void buildPlayer() {
    // A template that fails to load and one that lacks the component both end as a null p_, which
    // the assertion below reports.
    GameObject* go = engine_->instantiate("player", kStart, identityRotation());
    p_ = go ? go->getComponent<player>() : nullptr;
    ASSERT_NE(p_, nullptr) << "the player template has no player component";
  }

  // Converts seconds to frames at 60 per second: run(1) is 60 frames. A fraction rounds up, so a
  // wait is not cut short by a partial frame.
  void run(double seconds) { engine_->runFrames(static_cast<int>(std::ceil(seconds * 60))); }

  Skeleton* skeleton() { return p_->skeleton.get(); }
  Vec3 skeletonScale() { return skeleton()->gameObject()->localScale(); }
  int layer() { return p_->gameObject()->layer(); }
  // The grown state is read from the prefs store, which is where the player keeps it, so tests can
  // also force it by writing the same key.
  bool zoomed() { return Prefs::GetInt("is_zoomed", 0) != 0; }

  std::string dir_;
  std::unique_ptr<Engine> engine_;
  gameControll* gc_ = nullptr;
  canvasControll* cv_ = nullptr;
  countDown* countDown_ = nullptr;
  cameraFollow* cam_ = nullptr;
  player* p_ = nullptr;
};

// ---- one fall, one heart ---------------------------------------------------------------------

TEST_F(PlayerDeath, OneFallCostsOneHeartAndLaterHitsDoNothing) {
  // Layer 11 is the ordinary, attackable state. A death moves the player to 18 for the fall and to
  // 10 once the heart is taken.
  ASSERT_EQ(layer(), 11);
  p_->playerDie();
  EXPECT_TRUE(p_->canDie);
  EXPECT_TRUE(p_->isDie);
  EXPECT_TRUE(p_->die);
  EXPECT_EQ(layer(), 18);
  EXPECT_TRUE(p_->cc->isTrigger);
  // No frame has run since playerDie, so these are the values it sets immediately, before physics
  // changes them.
  EXPECT_FLOAT_EQ(p_->rb->velocity().y, 7);  // the death hop
  EXPECT_FLOAT_EQ(p_->rb->gravityScale, 1.5f);

  run(1);
  // The heart is taken 2 s after the first hit, so at 1 s the count is still 3 and both further
  // hits land in the middle of the fall.
  p_->playerDie();
  p_->playerDie1();  // a trap during the fall changes nothing either
  EXPECT_EQ(gc_->countHeart, 3);
  run(1.1);
  EXPECT_EQ(gc_->countHeart, 2);
  EXPECT_EQ(layer(), 10);
  EXPECT_EQ(p_->rb->bodyType, BodyType::Static);
  EXPECT_FLOAT_EQ(p_->rb->gravityScale, 0);

  // Had the hits at 1 s begun a second fall, its heart would have gone at about 3 s. Checking
  // again at 5.1 s catches such a delayed loss.
  run(3);  // respawned; still one heart down
  EXPECT_EQ(gc_->countHeart, 2);
  EXPECT_FALSE(p_->isDie);
  EXPECT_FALSE(p_->die);
  EXPECT_FALSE(p_->cc->isTrigger);
}

// ---- growth --------------------------------------------------------------------------------

struct GrowCase {
  int character;
  // Skeleton scale set before growing and the one expected afterwards. Growth also takes z from 1
  // to 0.
  Vec3 small, big;
};

TEST_F(PlayerDeath, ZoomGrowsToTheCharactersSizeAndShrinksBack) {
  const GrowCase cases[] = {
      {0, {0.15f, 0.14f, 1}, {0.18f, 0.17f, 0}},
      {2, {0.07f, 0.07f, 1}, {0.085f, 0.085f, 0}},
  };
  // The same skeleton object serves both cases; the character pref and the starting scale are what
  // change.
  for (const GrowCase& k : cases) {
    SCOPED_TRACE(k.character);
    Prefs::SetInt("character", k.character);
    skeleton()->gameObject()->setLocalScale(k.small);
    p_->zoom();
    EXPECT_TRUE(zoomed());
    // The collider takes its grown size and offset within the call, while the skeleton needs
    // several frames to catch up.
    EXPECT_EQ(p_->cc->size, p_->sizeAf0);
    EXPECT_FLOAT_EQ(p_->cc->offset.get().y, 0.072f);
    run(0.05);
    // An order of -10 is the hidden half of the blink and 4 the normal one, so the later check for
    // 4 also proves the blink does not end on a hidden frame.
    EXPECT_EQ(skeleton()->sortingOrder, -10);  // blinking while it grows
    run(5);
    EXPECT_NEAR(skeletonScale().x, k.big.x, kEps);
    EXPECT_NEAR(skeletonScale().y, k.big.y, kEps);
    EXPECT_FLOAT_EQ(skeletonScale().z, 0);
    EXPECT_EQ(skeleton()->sortingOrder, 4);

    p_->unZoom();
    // Layer 21 marks the shrinking phase. The pref and the collider change at once, but layer 11
    // returns only when the shrink is over.
    EXPECT_EQ(layer(), 21);
    EXPECT_FALSE(zoomed());
    EXPECT_EQ(p_->cc->size, p_->sizeStart0);
    EXPECT_FLOAT_EQ(p_->cc->offset.get().y, 0.02355073f);
    run(5);
    EXPECT_EQ(layer(), 11);
    const float smallX = k.character == 0 ? 0.15f : 0.07f, smallY = k.character == 0 ? 0.14f : 0.07f;
    EXPECT_NEAR(skeletonScale().x, smallX, kEps);
    EXPECT_NEAR(skeletonScale().y, smallY, kEps);
  }
}

TEST_F(PlayerDeath, GrownPlayerShrinksInsteadOfDyingUnlessWaterWasTouched) {
  p_->zoom();
  run(5);
  // The hit is spent on the growth: the pref is cleared and the shrink begins, with none of the
  // death flags set.
  p_->playerDie();
  EXPECT_FALSE(p_->canDie);
  EXPECT_FALSE(p_->isDie);
  EXPECT_EQ(layer(), 21);
  EXPECT_FALSE(zoomed());
  // Long enough for the shrink to end and well past the 2 s at which a real death would have taken
  // a heart.
  run(4);
  EXPECT_EQ(gc_->countHeart, 3);
  EXPECT_EQ(layer(), 11);

  p_->zoom();
  run(5);
  // With this flag set, being grown no longer helps: the player goes to the falling layer and
  // loses a heart after 2 s.
  p_->touchWater = true;
  p_->playerDie1();
  EXPECT_TRUE(p_->canDie);
  EXPECT_EQ(layer(), 18);
  run(2.1);
  EXPECT_EQ(gc_->countHeart, 2);
}

TEST_F(PlayerDeath, LevelStartGrowthSpendsEnergyOrKeepsTheCarriedSize) {
  struct Case {
    // Energy, the earlier grown state and the keep flag are the three prefs zoomAtLevelStart
    // decides from. One unit of energy buys growth, 2 becoming 1. With none left, both other flags
    // must be 1, otherwise the player starts small and the grown pref is cleared.
    int energy, zoomedBefore, keepZoom;
    bool grows;
    int energyAfter;
  } cases[] = {
      {2, 0, 0, true, 1},
      {0, 1, 1, true, 0},
      {0, 1, 0, false, 0},
      {0, 0, 1, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.energy << "/" << k.zoomedBefore << "/" << k.keepZoom);
    Prefs::SetInt("count_enegry", k.energy);
    Prefs::SetInt("is_zoomed", k.zoomedBefore);
    Prefs::SetInt("zoom_in_on_next_level", k.keepZoom);
    // An earlier case may have left the grown collider, which would hide a missing resize or fail
    // a case that should stay small.
    p_->cc->setSize(p_->sizeStart0);
    p_->zoomAtLevelStart();
    EXPECT_EQ(zoomed(), k.grows);
    EXPECT_EQ(p_->cc->size, k.grows ? p_->sizeAf0 : p_->sizeStart0);
    EXPECT_EQ(Prefs::GetInt("count_enegry", 0), k.energyAfter);
  }
}

// ---- fire immortality ------------------------------------------------------------------------

TEST_F(PlayerDeath, FireImmortalityIgnoresEnemiesButNotTraps) {
  p_->startImmortal();
  EXPECT_TRUE(p_->isImmortal);
  EXPECT_TRUE(p_->psFire->gameObject()->activeSelf());
  // The enemy hit comes first because it must leave the player unharmed, whereas the trap hit
  // below ends the immortality.
  p_->playerDie();  // enemy, bomb, boss or dragon fire
  EXPECT_FALSE(p_->canDie);
  EXPECT_EQ(layer(), 11);

  p_->playerDie1();  // a trap
  EXPECT_TRUE(p_->canDie);
  EXPECT_EQ(layer(), 18);
  // 2.1 s is well inside the 4 s of timeImmortal, so it is the death, not the timer, that puts the
  // flames out.
  run(2.1);
  EXPECT_EQ(gc_->countHeart, 2);
  EXPECT_FALSE(p_->isImmortal);
  EXPECT_FALSE(p_->psFire->gameObject()->activeSelf());
}

TEST_F(PlayerDeath, TheFirstImmortalityTimerToFinishEndsIt) {
  p_->startImmortal();
  run(1);
  p_->startImmortal();  // a second pickup does not extend the first
  // 3.8 s after the first pickup, just short of timeImmortal. The second timer alone would run
  // until 5 s, so an end by 4.2 s must come from the first.
  run(2.8);
  EXPECT_TRUE(p_->isImmortal);
  run(0.4);  // 4.2 s after the first pickup
  EXPECT_FALSE(p_->isImmortal);
  EXPECT_FALSE(p_->psFire->gameObject()->activeSelf());
}

// ---- out of hearts ---------------------------------------------------------------------------

struct LoseCase {
  const char* name;
  // Copied to the level's sawTheVideo. While it is false the save-me panel opens; once true, the
  // end panel does.
  bool continueUsed;
  int lossesBefore;
  int level;
  bool endPanel, losePanel, skip;
};

TEST_F(PlayerDeath, LastHeartOpensTheLoseOrEndPanel) {
  // A level session whose name is the template's.
  GameObject* root = engine_->createObject("C04");
  auto* lc = engine_->createObject("level", root)->addComponent<levelControll>();
  engine_->step();

  const LoseCase cases[] = {
      {"continue left: save-me panel", false, 5, 5, false, true, false},
      {"first loss: no skip yet", true, 0, 5, true, false, false},
      {"second loss: skip offered", true, 1, 5, true, false, true},
      {"level 99: skip offered", true, 4, 99, true, false, true},
      {"level 100: never a skip", true, 4, 100, true, false, false},
  };
  // All cases share one scene, so the panels, the skip button and the clock flag are reset first;
  // otherwise a case could pass on what the previous one opened.
  for (const LoseCase& k : cases) {
    SCOPED_TRACE(k.name);
    cv_->panelLose->setActive(false);
    cv_->panelEndGame->setActive(false);
    cv_->btSkipLevel->setActive(false);
    cv_->stopRunTime = false;
    lc->sawTheVideo = k.continueUsed;
    // A single heart makes this death the last one.
    gc_->countHeart = 1;
    gc_->countLose = k.lossesBefore;
    gc_->levelLuu = k.level;
    // The saved count grows from case to case, so the check below compares the difference and not
    // a fixed number.
    const int savedLosses = Prefs::GetInt("count_loseC04", 0);
    analytics::client().takeEvents();
    p_->runningRight = true;

    p_->playerDie();
    // The heart goes at 2 s and a respawn would follow at about 2.46 s, so isDie still being true
    // at 2.6 s shows that none happened.
    run(2.6);
    EXPECT_EQ(gc_->countHeart, 0);
    // The session's loss count rises whichever panel opens, while the level_lose event and the
    // saved count below belong to the end panel alone.
    EXPECT_EQ(gc_->countLose, k.lossesBefore + 1);
    EXPECT_EQ(cv_->panelEndGame->activeSelf(), k.endPanel);
    EXPECT_EQ(cv_->panelLose->activeSelf(), k.losePanel);
    EXPECT_EQ(cv_->btSkipLevel->activeSelf(), k.skip);
    EXPECT_TRUE(cv_->stopRunTime);
    EXPECT_FALSE(p_->runningRight);
    EXPECT_TRUE(p_->isDie) << "no respawn without a heart";

    const auto events = analytics::client().takeEvents();
    int loseEvents = 0;
    for (const auto& e : events) {
      if (e.name != "level_lose") continue;
      ++loseEvents;
      // A fatal assertion, because the lines below index both parameters.
      ASSERT_EQ(e.params.size(), 2u);
      EXPECT_EQ(e.params[0].name, "level");
      EXPECT_EQ(paramText(e.params[0].value), std::to_string(k.level));
      EXPECT_EQ(e.params[1].name, "level_name");
      EXPECT_EQ(paramText(e.params[1].value), "C04");
    }
    EXPECT_EQ(loseEvents, k.endPanel ? 1 : 0);
    EXPECT_EQ(Prefs::GetInt("count_loseC04", 0), savedLosses + (k.endPanel ? 1 : 0));
    if (k.losePanel) {
      // The countdown begins when the panel opens and has already taken off its first unit by this
      // moment.
      EXPECT_EQ(countDown_->remainingDuration, countDown_->Duration - 1);
    }

    // Ready for the next case: a living player again.
    p_->canDie = false;
    p_->isDie = false;
    p_->gameObject()->setLayer(11);
  }
}

// ---- revival -------------------------------------------------------------------------------

TEST_F(PlayerDeath, RevivalReturnsToTheCheckpointOrTheLevelStart) {
  struct Case {
    bool checkpoint;
    Vec3 respawn;
    // The camera's expected x after revival: 0 at the level start, or the checkpoint's own x. Only
    // the checkpoint case switches following on.
    float cameraX;
    bool following;
  } cases[] = {
      {false, kStart, 0, false},
      {true, {10, 2, 0}, 10, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.checkpoint ? "checkpoint" : "level start");
    // Camera and player start away from every expected position, so the checks below can pass only
    // if the revival really moves them.
    cam_->gameObject()->setPosition({6, 0, -10});
    cam_->activeC = false;
    p_->touchCheckPoint = k.checkpoint;
    if (k.checkpoint) p_->checkPoint = k.respawn;
    p_->gameObject()->setPosition({8, 2, 0});

    p_->playerDie();
    // 2.2 s falls between the loss of the heart at 2 s and the move back at 2.45 s, when the
    // camera still has its normal speed.
    run(2.2);
    EXPECT_FLOAT_EQ(cam_->Speed, cam_->speedTam) << "not slowed before the heart is gone";
    run(0.3);  // 2.5 s: moved back, revival animation
    EXPECT_NEAR(cam_->Speed, cam_->speedTam / 1.3f, kEps);
    // Following again after a checkpoint jump, the camera eases around the player.
    EXPECT_NEAR(cam_->gameObject()->position().x, k.cameraX, k.following ? 0.5f : kEps);
    EXPECT_NEAR(cam_->gameObject()->position().y, 0, kEps);
    EXPECT_EQ(cam_->activeC, k.following);
    EXPECT_NEAR(p_->gameObject()->position().x, k.respawn.x, kEps);
    EXPECT_NEAR(p_->gameObject()->position().y, k.respawn.y, kEps);
    EXPECT_FALSE(p_->isDie);
    EXPECT_TRUE(p_->life);
    // The body stays static during the revival animation, so the gravity scale of 3 is already set
    // but moves nothing until the body turns dynamic at about 2.86 s.
    EXPECT_EQ(p_->rb->bodyType, BodyType::Static);
    EXPECT_FLOAT_EQ(p_->rb->gravityScale, 3);

    run(0.5);  // revival over
    EXPECT_FALSE(p_->life);
    EXPECT_EQ(p_->rb->bodyType, BodyType::Dynamic);
    EXPECT_FLOAT_EQ(cam_->Speed, cam_->speedTam);
    // Outlasts the 3 s of timeAfterSpawn, so the next case begins with an attackable player.
    run(4);  // protection over
  }
}

TEST_F(PlayerDeath, ProtectionLastsTimeAfterSpawnThenThePlayerIsAttackableAgain) {
  p_->playerDie();
  run(3);  // 2 + 0.45 + 0.01 + 0.4 s: revived
  EXPECT_EQ(layer(), 17);
  EXPECT_EQ(skeleton()->skin(), "shield");
  EXPECT_TRUE(p_->afterDie->activeSelf());
  EXPECT_FALSE(p_->canDie);

  // Revival ends at 2.86 s and protection 3 s later, at 5.86 s. This check is at 5.8 s and the
  // next at 6.1 s, one on each side of the end.
  run(2.8);  // just under timeAfterSpawn (3 s) since the revival
  EXPECT_EQ(layer(), 17);
  EXPECT_TRUE(p_->afterDie->activeSelf());
  run(0.3);
  EXPECT_EQ(layer(), 11);
  EXPECT_EQ(skeleton()->skin(), "basic");
  EXPECT_FALSE(p_->afterDie->activeSelf());

  // A second death restarts the protection from the new revival.
  p_->playerDie();
  // The same 5.8 s, now counted from the second death. The heart count is 1 because two deaths
  // have each taken one from 3.
  run(3 + 2.8);
  EXPECT_EQ(layer(), 17);
  EXPECT_EQ(gc_->countHeart, 1);
}

// ---- the protection trigger ------------------------------------------------------------------

struct StompCase {
  const char* tag;
  // Per-kind state that decides whether a stomp kills: an angrypig needs counT 1 and a snail
  // countT 3, and below that the player only bounces.
  int counT, countT;
  bool isDie, isdie;
  float dy;  // enemy below the tracked object by this much
  bool kill, bounce;
  // Sideways speed expected after a bounce; 0 unless the kind pushes the player away.
  float vx = 0;
};

TEST_F(PlayerDeath, ProtectionTriggerStompsByTheTable) {
  const float jf = p_->jumpForce;
  // Rows come in pairs around a kind's height limit where it matters: a radish reacts at 0.32 but
  // not at 0.31, a skull with countT 2 at 0.30 but not at 0.29. A negative dy puts the enemy above
  // the tracked object, and the turtle row shows a kill even there. The door row checks that an
  // unlisted tag is ignored.
  const StompCase cases[] = {
      {"radish", 1, 0, false, false, 0.32f, true, true},
      {"radish", 1, 0, false, false, 0.31f, false, false},
      {"radish", 0, 0, false, false, 0.40f, false, true, 1.5f},  // pushed away, to the right
      {"radish", 1, 0, true, false, 0.50f, false, false},
      {"angrypig", 0, 0, false, false, 0.25f, false, true},
      {"angrypig", 1, 0, false, false, 0.25f, true, true},
      {"angrypig", 1, 0, false, false, 0.24f, false, false},
      {"rock", 0, 0, false, false, 0.28f, true, true},
      {"mushroom", 0, 0, false, false, 0.31f, false, false},
      {"turtle", 0, 0, false, false, -0.5f, true, true},
      {"gaw", 0, 0, false, false, 0.35f, true, true},
      {"rino", 0, 0, false, false, 0.36f, false, false},
      {"chicken", 0, 0, false, false, 0.40f, true, true},
      {"ghost", 0, 0, false, true, 0.50f, false, false},
      {"ghost", 0, 0, false, false, 0.32f, true, true},
      {"snail", 0, 3, false, false, 0.32f, true, true},
      {"snail", 0, 2, false, false, 0.32f, false, true},
      {"bat", 0, 0, true, false, 0.50f, false, false},
      {"bat", 0, 0, false, false, 0.40f, true, true},
      {"skull", 0, 2, false, false, 0.30f, true, true},
      {"skull", 0, 2, false, false, 0.29f, false, false},
      {"skull", 0, 1, false, false, -0.5f, false, true},
      {"bee", 0, 0, false, false, 0.32f, true, true},
      {"door", 0, 0, false, false, 1.0f, false, false},
  };
  auto* trigger = p_->afterDie->getComponent<afterDie>();
  ASSERT_NE(trigger, nullptr);
  p_->afterDie->setActive(true);
  for (const StompCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.tag << " dy " << k.dy);
    // The tracked object at height 0, so dy is exact at the thresholds.
    p_->gameObject()->setPosition({3, -p_->playerF->localPosition().y, 0});
    const Vec3 top = p_->playerF->position();
    GameObject* enemy = engine_->createObject(k.tag);
    enemy->setTag(k.tag);
    // The enemy stands 0.1 to the left, which is why the radish that pushes the player away sends
    // it right, with a positive 1.5.
    enemy->setPosition({top.x - 0.1f, top.y - k.dy, 0});
    auto* e = enemy->addComponent<deathTestEnemy>();
    e->counT = k.counT;
    e->countT = k.countT;
    e->isdie = k.isDie || k.isdie;  // the kind's dead flag, whatever its name
    // Starting values a bounce must change: it resets the jump count to 0 and sets the upward
    // speed to jumpForce. Without a bounce, both must stay as set here.
    p_->countJump = 2;
    p_->rb->setVelocity({0, -1});

    Contact c;
    c.other = enemy;
    // The contact is handed over directly, so the result depends on the given positions alone and
    // not on collision detection.
    trigger->onTriggerBegin(c);
    EXPECT_EQ(e->kills, k.kill ? 1 : 0);
    if (k.bounce) {
      EXPECT_EQ(p_->countJump, 0);
      EXPECT_FLOAT_EQ(p_->rb->velocity().y, jf);
      EXPECT_FLOAT_EQ(p_->rb->velocity().x, k.vx);
    } else {
      EXPECT_EQ(p_->countJump, 2);
      EXPECT_FLOAT_EQ(p_->rb->velocity().y, -1);
    }
    // The step after this carries out the removal before the next case, with the velocity zeroed
    // first so the player does not drift.
    engine_->destroy(enemy);
    p_->rb->setVelocity({0, 0});
    engine_->step();
  }
}

TEST_F(PlayerDeath, ProtectionTriggerMeasuresTheBlueBirdFromItselfAndActsOnlyWithHeartsLeft) {
  auto* trigger = p_->afterDie->getComponent<afterDie>();
  ASSERT_NE(trigger, nullptr);
  p_->afterDie->setActive(true);
  // The tracked object sits well above the trigger.
  p_->playerF->setLocalPosition({0, 1, 0});
  p_->afterDie->setLocalPosition({0, 0, 0});
  const float triggerY = p_->afterDie->position().y;

  // Creates an enemy of the given kind at height y, lets the trigger meet it once and returns how
  // often it died.
  auto meet = [&](const char* tag, float y) {
    GameObject* enemy = engine_->createObject(tag);
    enemy->setTag(tag);
    enemy->setPosition({0, y, 0});
    auto* e = enemy->addComponent<deathTestEnemy>();
    Contact c;
    c.other = enemy;
    trigger->onTriggerBegin(c);
    // Read before the enemy is destroyed, since the component goes with it.
    const int kills = e->kills;
    engine_->destroy(enemy);
    engine_->step();
    return kills;
  };
  EXPECT_EQ(meet("blueBird", triggerY - 0.1f), 0);  // 0.9 below playerF, but only 0.1 below the trigger
  EXPECT_EQ(meet("bee", triggerY - 0.1f), 1);       // measured from playerF
  EXPECT_EQ(meet("blueBird", triggerY - 0.4f), 1);
  // The same bee at the same height was killed above, so the missing heart is the only difference.
  gc_->countHeart = 0;
  EXPECT_EQ(meet("bee", triggerY - 0.1f), 0);
}

// ---- the zoom item and the reward text -------------------------------------------------------

TEST_F(PlayerDeath, ZoomItemGrowsAtOnceOnEarlyLevelsAndNeedsAVideoLater) {
  struct Case {
    int level;
    bool grows;
  } cases[] = {{0, true}, {1, true}, {2, false}, {7, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.level);
    // Undoes the growth of the previous case, so each level starts with a small player.
    Prefs::SetInt("is_zoomed", 0);
    p_->cc->setSize(p_->sizeStart0);
    gc_->levelLuu = k.level;
    gc_->point = 0;
    GameObject* item = engine_->createObject("zoomItem");
    item->setTag("zoom");

    p_->touchZoomItem(item);
    EXPECT_EQ(zoomed(), k.grows);
    EXPECT_EQ(p_->cc->size, k.grows ? p_->sizeAf0 : p_->sizeStart0);
    EXPECT_EQ(item->activeSelf(), !k.grows) << "without an ad scheduler nothing is granted";
    // The item is remembered whether or not growth was granted, and the points are awarded in both
    // cases too.
    EXPECT_EQ(p_->pendingItem.get(), item);
    EXPECT_EQ(gc_->point, gc_->point_otherItem);
    EXPECT_TRUE(p_->notActiveZoom);
    run(3.9);
    // The flag lasts 4 s from the touch: still set at 3.9 s and cleared by 4.1 s.
    EXPECT_TRUE(p_->notActiveZoom);
    run(0.2);
    EXPECT_FALSE(p_->notActiveZoom);
    engine_->destroy(item);
    run(3);  // any growth finishes
  }
}

TEST_F(PlayerDeath, RewardTextAppearsAboveThePlayerBriefly) {
  for (bool grown : {false, true}) {
    SCOPED_TRACE(grown ? "grown" : "normal");
    // Only the pref changes, not the collider or the skeleton, so the two heights below are chosen
    // by the stored state.
    Prefs::SetInt("is_zoomed", grown ? 1 : 0);
    const Vec3 at = p_->gameObject()->position();
    p_->showFU();
    engine_->step();
    // A Ref reads as empty once its object is destroyed, which the last check relies on; a raw
    // pointer would be left dangling.
    Ref<GameObject> copy;
    // The copy is found by its name prefix, leaving out the template itself and any copy already
    // destroyed in the previous round.
    for (GameObject* g : engine_->sceneObjects())
      if (g->name().rfind("FU", 0) == 0 && g != p_->FU.get() && !g->destroyed()) copy = g;
    ASSERT_TRUE(copy);
    EXPECT_NEAR(copy->position().x, at.x, kEps);
    EXPECT_NEAR(copy->position().y, at.y + (grown ? 0.99f : 0.87f), kEps);
    run(0.2);
    EXPECT_FALSE(copy) << "the copy is gone after 0.1 s";
  }
}

}  // namespace
