// The player's weapons on the real player and bullet templates: paid shots and their growing
// price, free shots and the fire button's looks, the grown player's two darts, the triple shot,
// the ice volley and its empty stock, the bullet item, the bullets' contact rules (walls, the
// layers that stop bullets, ground hops) and the enemies' pellet bursting into shards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Sprite.h"
#include "platform/media/UI.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"
#include "player/playerWeapons.h"
#include "tests/GameplaySceneTest.h"

using namespace pl;

namespace {

// True once the object is destroyed, and still true after its memory is gone.
bool gone(const pl::Ref<pl::GameObject>& r) { return !r || r->destroyed(); }

// Tolerance for positions that follow directly from a spawn point or an offset. Distances flown
// over several frames are checked with wider bounds.
constexpr float kEps = 1e-4f;
// The muzzle positions below are measured from this spawn point: half a unit ahead of the player,
// so x is 3.5 when it faces right and 2.5 when it faces left, at height 1.
const Vec3 kStart{3, 1, 0};

class Weapons : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/pl-weapons-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // The folders are set and the prefs opened before the engine exists. The fresh folder means a
    // test starts with no saved keys, which the tests rely on when they leave bullectIce or
    // count_infinite unset.
    paths::setDataDir(dir_);
    paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
    Prefs::open(dir_);
    log::setCapture(true);
    engine_ = std::make_unique<Engine>();
    Physics2D& physics = Physics2D::of(*engine_);
    physics.setGravity({0, 0});  // shots fly where they are aimed
    // As in the gameplay scene: shots pass each other and the player.
    physics.setLayerCollision(14, 14, false);
    physics.setLayerCollision(14, 11, false);

    gc_ = engine_->createObject("gameControll")->addComponent<gameControll>();
    // Has to be cleared before the first engine step below, because that step runs the components'
    // start.
    gc_->loadOnStart = false;
    gc_->textCoin.reset(text("textCoin"));
    gc_->textPrice.reset(text("textPrice"));
    gc_->textBtFireIce.reset(text("textBtFireIce"));
    gc_->textBonusBullectIce.reset(text("textBonusBullectIce"));
    // The badge, the panel and the no-coins text begin inactive, so a test that later finds one
    // active knows the weapon code switched it on.
    gc_->adInBtFireIce.reset(hidden("adInBtFireIce"));
    gc_->panelBonusBullectIce.reset(hidden("panelBonusBullectIce"));
    gc_->textNoCoins.reset(hidden("textNoCoins"));

    GameObject* canvas = engine_->createObject("canvas");
    cv_ = canvas->addComponent<canvasControll>();
    cv_->btFire.reset(engine_->createObject("btFire", canvas));
    cv_->imgBtFire.reset(engine_->createObject("imgBtFire", cv_->btFire.get())->addComponent<UIImage>());
    cv_->imgCoinInBtfire.reset(engine_->createObject("imgCoinInBtfire", cv_->btFire.get())->addComponent<UIImage>());
    // Four different strings, so comparing the button image's sprite with one of them tells which
    // look was chosen.
    cv_->spriteFireDefault = "fire_default";
    cv_->spriteFireDarts = "fire_darts";
    cv_->spriteFire3 = "fire_3";
    cv_->spriteFireAf = "fire_free";

    // A missing template leaves p_ null, and the assertion then ends SetUp before the step.
    // googletest skips the test body after a fatal failure here but still runs TearDown.
    GameObject* go = engine_->instantiate("player", kStart, identityRotation());
    p_ = go ? go->getComponent<player>() : nullptr;
    ASSERT_NE(p_, nullptr) << "the player template has no player component";
    engine_->step();  // start: configuration copied, layer 11

    // Set after the step so that start cannot overwrite them. With a price of 10 and an increase
    // of 5, successive paid shots cost 10, 15, 20 and so on. Tests that need other numbers replace
    // them before firing.
    gc_->priceOfBullets = 10;
    gc_->increase = 5;
    cv_->btFire->setActive(true);  // the start hid it: no coins yet
    gc_->levelLuu = 5;
    Prefs::SetInt("is_zoomed", 0);
    // Drops what the startup logged, so a test that searches the log finds only messages caused by
    // its own actions.
    log::clearCaptured();
  }

  void TearDown() override {
    // The engine goes first, while the prefs are still open and the data folder still exists, so
    // objects torn down with it do not meet a closed store.
    engine_.reset();
    Prefs::close();
    log::setCapture(false);
    // The time scale is global and outlives the engine. The empty ice stock test leaves it at 0,
    // which would carry over into the next test in the same process.
    Time::setTimeScale(1);
    std::filesystem::remove_all(dir_);
  }

  UIText* text(const std::string& name) { return engine_->createObject(name)->addComponent<UIText>(); }
  GameObject* hidden(const std::string& name) {
    GameObject* go = engine_->createObject(name);
    go->setActive(false);
    return go;
  }

  // Live copies (not template assets) carrying `tag`.
  std::vector<GameObject*> live(const std::string& tag) const {
    std::vector<GameObject*> out;
    // The player's bullet templates can carry the same tag as their copies, so without this filter
    // a template could be counted as a fired shot.
    for (GameObject* g : engine_->findAllWithTag(tag))
      if (!g->isTemplate()) out.push_back(g);
    return out;
  }
  // Live copies named `name` (every bullet and shard has a sprite), in creation order.
  std::vector<GameObject*> named(const std::string& name) const {
    std::vector<GameObject*> out;
    // Searching by component instead of by tag also finds the pellet's shards. An object already
    // marked destroyed is skipped, even if the engine has not yet removed it from its lists.
    for (Behaviour* b : engine_->findComponents("SpriteRenderer", false)) {
      GameObject* g = b->gameObject();
      if (!g->isTemplate() && !g->destroyed() && g->name() == name) out.push_back(g);
    }
    return out;
  }

  // The shot direction follows the sprite's flip flag, so turning the player needs no movement:
  // the muzzle moves from x 3.5 to 2.5 and the bullets get dirX -1.
  void faceLeft() {
    p_->sprite->flipX = true;
    p_->dirX = 0;  // the animation update keeps the flag while standing
  }
  // The tests count 60 frames to the second, so a wait of 4 s is written as 4 * 60 frames plus a
  // small margin.
  void frames(int n) { engine_->runFrames(n); }
  Vec2 at(GameObject* g) const { return {g->position().x, g->position().y}; }

  std::string dir_;
  std::unique_ptr<Engine> engine_;
  // These three point at components that belong to engine_. They are unusable once it is reset,
  // and p_ already is after a test destroys the player object.
  gameControll* gc_ = nullptr;
  canvasControll* cv_ = nullptr;
  player* p_ = nullptr;
};

// ---- paid shots ------------------------------------------------------------------------------

struct PaidCase {
  const char* name;
  int coins;
  // A float, while the coins are whole numbers: the charge is rounded, but the price itself keeps
  // its fraction, as in 12.5 + 5 = 17.5.
  float price;
  int coinsAfter;
  float priceAfter;
  // The price label holds the next price with a minus sign. The value "before" stands for a label
  // the refused shot did not touch.
  const char* priceText;
  // Compares the coins left with the raised price: 25 coins against 15 keep the button, 0 coins
  // against 15 hide it.
  bool fireShown;
  int shots;
};
// googletest finds this overload by argument-dependent lookup and prints the case name in its
// messages instead of the struct's raw bytes. The other case structs have one for the same reason.
void PrintTo(const PaidCase& c, std::ostream* os) { *os << c.name; }


class PaidShot : public Weapons, public ::testing::WithParamInterface<PaidCase> {};

TEST_P(PaidShot, CostsTheRoundedPriceAndRaisesItByIncrease) {
  const PaidCase k = GetParam();
  Prefs::SetInt("coin", k.coins);
  // The default type spawns a single object, so the number of live "die" objects equals the number
  // of shots. The triple type would give three for one shot.
  Prefs::SetInt("idBullet", 0);
  gc_->priceOfBullets = k.price;
  // A marker text: if the shot is refused, the label must still hold it afterwards.
  gc_->textPrice->text = "before";
  p_->fire();
  // Traced for the halves: 12.5 is charged as 12, so 30 coins become 18, while 13.5 is charged as
  // 14, so 40 coins become 26.
  EXPECT_EQ(Prefs::GetInt("coin"), k.coinsAfter);
  EXPECT_FLOAT_EQ(gc_->priceOfBullets, k.priceAfter);
  EXPECT_EQ(gc_->textPrice->text, k.priceText);
  EXPECT_EQ(cv_->btFire->activeSelf(), k.fireShown);
  EXPECT_EQ(live("die").size(), static_cast<size_t>(k.shots));
  EXPECT_EQ(gc_->textNoCoins->activeSelf(), k.shots == 0) << "a refused shot says so on screen";
  if (k.shots) {
    EXPECT_EQ(gc_->textCoin->text, std::to_string(k.coinsAfter));
    // The flow controller's count follows, or the next fruit would pay back the shot.
    EXPECT_EQ(gc_->countCoin, k.coinsAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Price, PaidShot,
    ::testing::Values(
        // Exactly the price: nothing left, and the grown price is out of reach.
        PaidCase{"ExactlyThePrice", 10, 10, 0, 15, "-15", false, 1},
        PaidCase{"PlentyOfCoins", 100, 10, 90, 15, "-15", true, 1},
        // Enough for this shot and the next one (15 of 20 left), so the button stays.
        PaidCase{"TwoShotsLeft", 35, 10, 25, 15, "-15", true, 1},
        // Fewer coins than the price: no shot and no debt; the button goes.
        PaidCase{"NotEnoughCoins", 9, 10, 9, 10, "before", false, 0},
        // The price is paid to the nearest coin, halves to even.
        PaidCase{"HalfRoundsDownToEven", 30, 12.5f, 18, 17.5f, "-17.5", true, 1},
        PaidCase{"HalfRoundsUpToEven", 40, 13.5f, 26, 18.5f, "-18.5", true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Weapons, EveryPaidShotRaisesThePriceByIncrease) {
  Prefs::SetInt("coin", 100);
  // Coins and price after each shot. The shot is charged at the price before the raise: 100 - 10 =
  // 90, 90 - 15 = 75, 75 - 20 = 55, 55 - 25 = 30.
  const std::vector<std::pair<int, float>> after{{90, 15}, {75, 20}, {55, 25}, {30, 30}};
  for (const auto& [coins, price] : after) {
    p_->fire();
    EXPECT_EQ(Prefs::GetInt("coin"), coins);
    EXPECT_FLOAT_EQ(gc_->priceOfBullets, price);
  }
  // 30 coins and a price of 30: one more, then the button is gone.
  EXPECT_TRUE(cv_->btFire->activeSelf());
  // Coins equal to the price are enough, so this shot goes through and leaves 0 against a new
  // price of 35.
  p_->fire();
  EXPECT_EQ(Prefs::GetInt("coin"), 0);
  EXPECT_FALSE(cv_->btFire->activeSelf());
  // No frame has run between the shots, so none has flown into anything or reached the end of its
  // lifetime, and the whole series can still be counted.
  EXPECT_EQ(live("die").size(), 5u);
}

TEST_F(Weapons, TheFireButtonFiresThroughTheFlowControllerOncePerCooldown) {
  Prefs::SetInt("coin", 100);
  // The cooldown belongs to this path through the flow controller. Calling fire() on the player
  // directly, as the other tests do, can be repeated without waiting.
  gc_->btFire();
  gc_->btFire();  // inside the 1.5 s cooldown: ignored
  EXPECT_EQ(Prefs::GetInt("coin"), 90);
  // For a delay of 1.5 s this is 90 + 2 = 92 frames. The next shot then costs the raised price, 90
  // - 15 = 75.
  frames(static_cast<int>(std::ceil(gc_->timeDelayFire * 60)) + 2);
  gc_->btFire();
  EXPECT_EQ(Prefs::GetInt("coin"), 75);
}

// ---- free shots ------------------------------------------------------------------------------

struct FreeCase {
  const char* name;
  // Stored as idBullet. It picks the look that returns once the free shots are used up, not the
  // look during them.
  int type;
  const char* sprite;  // the button's look after the last free shot
};
void PrintTo(const FreeCase& c, std::ostream* os) { *os << c.name; }


class LastFreeShot : public Weapons, public ::testing::WithParamInterface<FreeCase> {};

TEST_P(LastFreeShot, BringsBackTheChosenBulletsLookAndTheCoinBadge) {
  const FreeCase k = GetParam();
  Prefs::SetInt("coin", 50);
  Prefs::SetInt("idBullet", k.type);
  Prefs::SetInt("count_infinite", 2);
  // Redraws the button from the stored count. While free shots remain, the look is the free one
  // whatever the bullet type, the coin badge is hidden and the label shows the plain count without
  // a minus sign.
  p_->infiniteBullet();
  EXPECT_EQ(cv_->imgBtFire->sprite, "fire_free");
  EXPECT_FALSE(cv_->imgCoinInBtfire->gameObject()->activeSelf());
  EXPECT_EQ(gc_->textPrice->text, "2");

  p_->fire();
  EXPECT_EQ(Prefs::GetInt("count_infinite"), 1);
  EXPECT_EQ(gc_->textPrice->text, "1");
  EXPECT_EQ(cv_->imgBtFire->sprite, "fire_free");
  EXPECT_FALSE(cv_->imgCoinInBtfire->gameObject()->activeSelf());

  // Takes the count from 1 to 0, which is the moment the button switches back: the look of the
  // chosen type, the badge and the price label return together.
  p_->fire();
  EXPECT_EQ(Prefs::GetInt("count_infinite"), 0);
  EXPECT_EQ(cv_->imgBtFire->sprite, k.sprite);
  EXPECT_TRUE(cv_->imgCoinInBtfire->gameObject()->activeSelf());
  EXPECT_EQ(gc_->textPrice->text, "-10");
  // Free shots cost nothing and leave the price alone.
  EXPECT_EQ(Prefs::GetInt("coin"), 50);
  EXPECT_FLOAT_EQ(gc_->priceOfBullets, 10);

  // The same call now finds no free shots and charges the untouched price: 50 - 10 = 40.
  p_->fire();  // now paid
  EXPECT_EQ(Prefs::GetInt("coin"), 40);
}

INSTANTIATE_TEST_SUITE_P(Looks, LastFreeShot,
                         ::testing::Values(FreeCase{"Default", 0, "fire_default"}, FreeCase{"Darts", 1, "fire_darts"},
                                           FreeCase{"Triple", 2, "fire_3"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Weapons, TheLastFreeShotWithTooFewCoinsHidesTheButton) {
  Prefs::SetInt("coin", 4);
  Prefs::SetInt("count_infinite", 1);
  // The free shot itself needs no coins and is still fired. Only afterwards are the 4 coins
  // compared with the price of 10, and the button goes.
  p_->fire();
  EXPECT_EQ(live("die").size(), 1u);
  EXPECT_FALSE(cv_->btFire->activeSelf());
}

TEST_F(Weapons, FreeShotsAreRestoredAtLevelStartAndAddedByTheItem) {
  Prefs::SetInt("count_infinite", 3);
  // Hidden on purpose, so that finding it active afterwards proves restoreBulletButton() brought
  // it back.
  cv_->btFire->setActive(false);
  p_->restoreBulletButton();
  EXPECT_TRUE(cv_->btFire->activeSelf());
  EXPECT_EQ(cv_->imgBtFire->sprite, "fire_free");
  EXPECT_EQ(gc_->textPrice->text, "3");

  // The fraction is cut off and not rounded: 15.7 adds 15 shots to the 3 in stock, giving 18,
  // where rounding would give 19.
  p_->amount_ball_free = 15.7f;  // whole shots only
  p_->infiniteBulletPluse();
  EXPECT_EQ(Prefs::GetInt("count_infinite"), 18);
  EXPECT_EQ(gc_->textPrice->text, "18");
}

TEST_F(Weapons, NoFreeShotsLeaveTheButtonAtLevelStart) {
  // With count_infinite unset there is nothing to restore, so this look has to survive the call
  // instead of turning into the free one.
  cv_->imgBtFire->sprite = "fire_default";
  p_->restoreBulletButton();
  EXPECT_EQ(cv_->imgBtFire->sprite, "fire_default");
}

struct ItemCase {
  const char* name;
  int level;
  // The count starts at 0 in a fresh store, so this is exactly what the item granted.
  int freeAfter;
  bool itemShown;
};
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }


class BulletItem : public Weapons, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(BulletItem, GivesFreeShotsAtOnceOnlyOnTheFirstLevels) {
  const ItemCase k = GetParam();
  gc_->levelLuu = k.level;
  gc_->point = 0;
  GameObject* item = engine_->createObject("item");
  item->setTag("infinite_bullet");
  // touchBulletItem() takes no argument and works on the item held here, so it has to be set
  // before the call.
  p_->pendingItem.reset(item);
  p_->touchBulletItem();
  EXPECT_EQ(Prefs::GetInt("count_infinite"), k.freeAfter);
  EXPECT_EQ(item->activeSelf(), k.itemShown);
  // The points are given on any of the tested levels, including level 2, where the free shots are
  // withheld and the item stays.
  EXPECT_EQ(gc_->point, gc_->point_otherItem);
  EXPECT_TRUE(p_->notActiveEnegy);
  // The flag raised by the item is temporary. 242 frames are just over four seconds, by which time
  // it must have dropped again.
  frames(4 * 60 + 2);
  EXPECT_FALSE(p_->notActiveEnegy);
}

// From level 2 on the item needs a video, and with no ad scheduler none is offered.
INSTANTIATE_TEST_SUITE_P(Levels, BulletItem,
                         ::testing::Values(ItemCase{"Level0", 0, 15, false}, ItemCase{"Level1", 1, 15, false},
                                           ItemCase{"Level2NeedsAVideo", 2, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- shot types ------------------------------------------------------------------------------

TEST_F(Weapons, AGrownPlayersDartsLeaveTwiceFromTheSameMuzzle) {
  Prefs::SetInt("coin", 100);
  Prefs::SetInt("idBullet", 1);
  Prefs::SetInt("is_zoomed", 1);
  // This changes the template the copies are made from, so it has to happen before fire(). With
  // speed 0 the offsets can still be measured several frames later.
  p_->bulletStraight->getComponent<bulletsPlayer>()->speed = 0;  // darts stay where they appear
  p_->fire();
  // Copied before the player moves, to have the muzzle of the moment of firing for both
  // comparisons.
  const Vec2 muzzle = p_->firePoint;
  EXPECT_NEAR(muzzle.x, kStart.x + 0.5f, kEps);
  EXPECT_NEAR(muzzle.y, kStart.y, kEps);
  ASSERT_EQ(named("bulletStraight").size(), 1u);
  // The pair straddles the muzzle: the first dart appears 0.25 above it, at 1.25, and the second
  // 0.1 below it, at 0.9.
  EXPECT_NEAR(at(named("bulletStraight")[0]).y, muzzle.y + 0.25f, kEps);

  // Without this move the test could not tell a remembered muzzle from one worked out again: the
  // second dart must appear at x 3.5, not near the new position at 5.5.
  p_->gameObject()->setPosition({5, 2, 0});  // the player moves before the second dart
  // The two waits bracket the delay of the second dart: it is not there after 7 frames but is
  // after 11.
  frames(7);                                  // 0.117 s
  EXPECT_EQ(named("bulletStraight").size(), 1u);
  frames(4);                                  // 0.183 s
  const auto darts = named("bulletStraight");
  ASSERT_EQ(darts.size(), 2u);
  const Vec2 second = at(darts[1]);
  EXPECT_NEAR(second.x, muzzle.x, kEps);
  EXPECT_NEAR(second.y, muzzle.y - 0.1f, kEps);
  EXPECT_EQ(Prefs::GetInt("coin"), 90);  // one price for the pair
}

TEST_F(Weapons, ANormalSizedPlayerFiresOneDart) {
  Prefs::SetInt("coin", 100);
  Prefs::SetInt("idBullet", 1);
  p_->fire();
  // Half a second is well past the point where a grown player's second dart would appear, and
  // short enough that the first has not expired.
  frames(30);
  EXPECT_EQ(named("bulletStraight").size(), 1u);
}

struct TypeCase {
  const char* name;
  int type;
  // The order matters, because the test compares these names one by one with the shots it finds.
  std::vector<std::string> bullets;  // object names of the copies
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }


class ShotType : public Weapons, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ShotType, SpawnsItsBulletsAtTheMuzzleFlyingTheWayThePlayerFaces) {
  const TypeCase k = GetParam();
  Prefs::SetInt("coin", 100);
  Prefs::SetInt("idBullet", k.type);
  // Turned before firing, since the muzzle side and the bullets' direction are fixed at the moment
  // of the shot.
  faceLeft();
  p_->fire();
  EXPECT_NEAR(p_->firePoint.x, kStart.x - 0.5f, kEps);
  // Looked up before any frame runs, so the bullets still stand at the muzzle and can be compared
  // with it exactly.
  const auto shots = live("die");
  ASSERT_EQ(shots.size(), k.bullets.size());
  for (size_t i = 0; i < shots.size(); ++i) {
    EXPECT_EQ(shots[i]->name(), k.bullets[i]);
    EXPECT_NEAR(at(shots[i]).x, kStart.x - 0.5f, kEps);
    EXPECT_NEAR(at(shots[i]).y, kStart.y, kEps);
    auto* b = shots[i]->getComponent<bulletsPlayer>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->dirX, -1);
    EXPECT_TRUE(shots[i]->getComponent<SpriteRenderer>()->flipX);
  }
  frames(6);
  // Asks for the tagged objects again instead of reusing the earlier list, whose pointers could be
  // stale after six frames.
  for (GameObject* s : live("die")) EXPECT_LT(at(s).x, kStart.x - 0.5f) << s->name() << " flies left";
}

INSTANTIATE_TEST_SUITE_P(
    Types, ShotType,
    ::testing::Values(TypeCase{"Default", 0, {"bulletsPlayer"}}, TypeCase{"Darts", 1, {"bulletStraight"}},
                      TypeCase{"Triple", 2, {"bulletStraight1", "bulletTop", "bulletBelow"}},
                      TypeCase{"UnknownTypeIsTheTriple", 7, {"bulletStraight1", "bulletTop", "bulletBelow"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Weapons, TheTripleShotFansOut) {
  Prefs::SetInt("coin", 100);
  Prefs::SetInt("idBullet", 2);
  p_->fire();
  frames(10);
  ASSERT_EQ(named("bulletTop").size(), 1u);
  ASSERT_EQ(named("bulletStraight1").size(), 1u);
  ASSERT_EQ(named("bulletBelow").size(), 1u);
  // Without gravity the middle bullet keeps the muzzle height of 1, so it serves as the reference
  // line for the other two.
  const float top = at(named("bulletTop")[0]).y, mid = at(named("bulletStraight1")[0]).y,
              below = at(named("bulletBelow")[0]).y;
  EXPECT_GT(top, mid + 0.1f);
  EXPECT_NEAR(mid, kStart.y, kEps);
  EXPECT_LT(below, mid - 0.1f);
}

TEST_F(Weapons, AMissingBulletTemplateIsLoggedNotACrash) {
  Prefs::SetInt("coin", 100);
  // The bullet type is unset and so the default one, whose template is this field. Clearing it
  // makes the shot run into the missing template.
  p_->dan.reset();
  p_->fire();
  EXPECT_TRUE(live("die").empty());
  EXPECT_NE(log::captured().find("bullet template is not set"), std::string::npos);
}

// ---- ice -------------------------------------------------------------------------------------

TEST_F(Weapons, IceShotsCountDownTheStockAndTheLastShowsTheVideoBadge) {
  Prefs::SetInt("bullectIce", 2);
  // One volley takes one unit from the stock but spawns three bullets: 2 becomes 1 with three
  // bullets out. The second volley makes it six, as no frame has run in between.
  p_->fireIce();
  EXPECT_EQ(Prefs::GetInt("bullectIce"), 1);
  EXPECT_EQ(gc_->textBtFireIce->text, "1");
  EXPECT_EQ(live("fire_ice").size(), 3u);
  EXPECT_FALSE(gc_->adInBtFireIce->activeSelf());

  p_->fireIce();
  EXPECT_EQ(Prefs::GetInt("bullectIce"), 0);
  EXPECT_EQ(gc_->textBtFireIce->text, "0");
  EXPECT_EQ(live("fire_ice").size(), 6u);
  EXPECT_TRUE(gc_->adInBtFireIce->activeSelf());
  // Using up the stock only shows the badge. The pause comes with the next press, when there is
  // nothing left to fire.
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(Weapons, AnEmptyIceStockPausesAndOffersMoreInsteadOfFiring) {
  // The size of the offer, which the panel shows as "+3". The stock itself stays at 0, so opening
  // the panel credits nothing.
  Prefs::SetInt("give_ice_bullets", 3);
  p_->fireIce();
  EXPECT_TRUE(live("fire_ice").empty());
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  EXPECT_TRUE(gc_->panelBonusBullectIce->activeSelf());
  EXPECT_EQ(gc_->textBonusBullectIce->text, "+3");
  EXPECT_EQ(Prefs::GetInt("bullectIce"), 0);
}

TEST_F(Weapons, IceBulletsDoNotTouchCoinsOrThePrice) {
  // Twenty coins would pay for a normal shot at 10, so an unchanged balance shows that the ice
  // volley bypasses the coin price altogether.
  Prefs::SetInt("coin", 20);
  Prefs::SetInt("bullectIce", 1);
  p_->fireIce();
  EXPECT_EQ(Prefs::GetInt("coin"), 20);
  EXPECT_FLOAT_EQ(gc_->priceOfBullets, 10);
  for (GameObject* s : live("fire_ice")) EXPECT_NE(s->getComponent<bullectIce>(), nullptr);
}

// ---- bullet contacts -------------------------------------------------------------------------

enum class Reaction { Destroyed, Hop, Nothing };

struct ContactCase {
  const char* name;
  const char* bullet;  // template
  bool bounce;         // for the damage bullets
  const char* tag;
  int layer;
  Reaction reaction;
};
void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }


class BulletContact : public Weapons, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(BulletContact, FollowsTheOtherObjectsTagAndLayer) {
  const ContactCase k = GetParam();
  // Held through a Ref because the contact may destroy the bullet, and gone() must still be able
  // to ask about it afterwards.
  pl::Ref<GameObject> b = engine_->instantiate(k.bullet, {0, 5, 0}, identityRotation());
  ASSERT_NE(b, nullptr);
  // Only the damage bullets have this component and its bounce flag. For the ice templates the
  // lookup gives null and the case's value is ignored.
  if (auto* d = b->getComponent<bulletsPlayer>()) d->bounce = k.bounce;
  auto* rb = b->getComponent<RigidBody2D>();
  // A slow fall as the starting point, so the reactions can be told apart: a hop replaces -0.5
  // with the bullet's force, and an ignored contact leaves it as it is.
  rb->setVelocity({1, -0.5f});
  GameObject* other = engine_->createObject("other");
  other->setTag(k.tag);
  other->setLayer(k.layer);
  // The contact is built by hand and passed straight to the handler. No physics step takes part,
  // so the other object needs no collider and just its tag and layer count.
  Contact c;
  c.other = other;
  // A template carries one of the two scripts, so one pointer may be null and is skipped. The
  // casts give both the common type the list needs.
  for (Behaviour* beh : {static_cast<Behaviour*>(b->getComponent<bulletsPlayer>()),
                         static_cast<Behaviour*>(b->getComponent<bullectIce>())})
    if (beh) beh->onContactBegin(c);
  EXPECT_EQ(gone(b), k.reaction == Reaction::Destroyed);
  if (k.reaction == Reaction::Hop) { EXPECT_FLOAT_EQ(rb->velocity().y, b->getComponent<bulletsPlayer>()->force); }
  if (k.reaction == Reaction::Nothing) { EXPECT_FLOAT_EQ(rb->velocity().y, -0.5f); }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BulletContact,
    ::testing::Values(
        ContactCase{"DamageOnWallTag", "bulletsPlayer", false, "sol", 0, Reaction::Destroyed},
        ContactCase{"DamageOnLayer12", "bulletsPlayer", false, "", 12, Reaction::Destroyed},
        ContactCase{"DamageOnLayer23", "bulletsPlayer", false, "", 23, Reaction::Destroyed},
        ContactCase{"DamageHopsOnGround", "bulletsPlayer", false, "boderDown", 0, Reaction::Hop},
        ContactCase{"DamageHopsOnLayer16", "bulletsPlayer", false, "", 16, Reaction::Hop},
        ContactCase{"DamageHopsOnCarrier", "bulletsPlayer", false, "bb", 0, Reaction::Hop},
        ContactCase{"DamageHopsOnMovingPlatform", "bulletsPlayer", false, "bb1", 0, Reaction::Hop},
        ContactCase{"BouncingDamageDiesOnGround", "bulletsPlayer", true, "boderDown", 0, Reaction::Destroyed},
        ContactCase{"BouncingDamageDiesOnLayer16", "bulletStraight", true, "", 16, Reaction::Destroyed},
        ContactCase{"DamageIgnoresAnEnemy", "bulletsPlayer", false, "mushroom", 0, Reaction::Nothing},
        ContactCase{"DamageIgnoresOtherLayers", "bulletsPlayer", false, "", 5, Reaction::Nothing},
        ContactCase{"IceOnWallTag", "bullect_ice_straight", false, "sol", 0, Reaction::Destroyed},
        ContactCase{"IceOnGround", "bullect_ice_straight", false, "boderDown", 0, Reaction::Destroyed},
        ContactCase{"IceOnCarrier", "bullect_ice_top", false, "bb1", 0, Reaction::Destroyed},
        ContactCase{"IceOnLayer12", "bullect_ice_below", false, "", 12, Reaction::Destroyed},
        ContactCase{"IceOnLayer16", "bullect_ice_straight", false, "", 16, Reaction::Destroyed},
        ContactCase{"IceOnLayer23", "bullect_ice_straight", false, "", 23, Reaction::Destroyed},
        ContactCase{"IceIgnoresAnEnemy", "bullect_ice_straight", false, "snail", 0, Reaction::Nothing}),
    [](const auto& info) { return std::string(info.param.name); });

struct WallCase {
  const char* name;
  int layer;
  bool destroyed;
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }


class BulletIntoWall : public Weapons, public ::testing::WithParamInterface<WallCase> {};

// A real flight into a wall: the contact alone decides (the probes are switched off).
TEST_P(BulletIntoWall, OnlyTheStoppingLayersDestroyIt) {
  const WallCase k = GetParam();
  GameObject* wall = engine_->createObject("wall");
  wall->setLayer(k.layer);
  // The near face is at 0.6 - 0.1 = 0.5. In half a second at 5 units per second a dart covers 2.5
  // units, so one that is not stopped has time to go right through.
  wall->setPosition({0.6f, 5, 0});
  wall->addComponent<RigidBody2D>()->bodyType = BodyType::Static;
  wall->addComponent<BoxCollider2D>()->size = {0.2f, 1};
  pl::Ref<GameObject> b = engine_->instantiate("bulletStraight", {0, 5, 0}, identityRotation());
  ASSERT_NE(b, nullptr);
  // An empty layer mask, set before the first frame so that no probe can end the flight ahead of
  // the contact.
  b->getComponent<bulletsPlayer>()->groundLayer = 0;
  frames(30);  // 0.5 s at 5 units per second: well into the wall
  EXPECT_EQ(gone(b), k.destroyed);
}

INSTANTIATE_TEST_SUITE_P(Layers, BulletIntoWall,
                         ::testing::Values(WallCase{"Layer12", 12, true}, WallCase{"Layer23", 23, true},
                                           WallCase{"Layer16", 16, true},  // darts die on ground
                                           WallCase{"Layer5", 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no contact possible (the layers ignore each other) the forward probe alone ends the flight
// just short of the wall.
TEST_F(Weapons, AForwardProbeOnAGroundLayerEndsTheFlight) {
  Physics2D::of(*engine_).setLayerCollision(14, 12, false);
  GameObject* wall = engine_->createObject("wall");
  wall->setLayer(12);
  // The near face is at 0.3 - 0.05 = 0.25, which the position bounds below refer to.
  wall->setPosition({0.3f, 5, 0});
  wall->addComponent<RigidBody2D>()->bodyType = BodyType::Static;
  wall->addComponent<BoxCollider2D>()->size = {0.1f, 1};
  pl::Ref<GameObject> b = engine_->instantiate("bullect_ice_straight", {0, 5, 0}, identityRotation());
  float lastX = 0;
  for (int i = 0; i < 30 && !gone(b); ++i) {
    // Read before the frame runs, because the bullet may be gone after it. The last value kept is
    // therefore where the final frame began.
    lastX = b->position().x;
    frames(1);
  }
  EXPECT_TRUE(gone(b));
  EXPECT_LT(lastX, 0.25f);  // never reached the wall's face
  // The lower bound comes to 0.05: the bullet must have flown some way towards the wall and not
  // ended right at its spawn point.
  EXPECT_GT(lastX, 0.25f - 0.04f - 0.06f - 0.1f);

  // The same wall off the probe's layers lets it fly through.
  wall->setLayer(5);
  // Contacts with layer 5 are switched off as well, so the probe's layer mask is the one thing
  // that differs from the first flight.
  Physics2D::of(*engine_).setLayerCollision(14, 5, false);
  pl::Ref<GameObject> c = engine_->instantiate("bullect_ice_straight", {0, 5, 0}, identityRotation());
  frames(30);
  EXPECT_FALSE(gone(c));
  // The wall's far face is at 0.35, so a position past 0.5 means the bullet went through it.
  EXPECT_GT(c->position().x, 0.5f);
}

// The plain shot falls, meets the ground and hops along it until its 3 s are up.
TEST_F(Weapons, APlainShotHopsAlongTheGroundUntilItsTimeIsUp) {
  // The fixture turns gravity off, but here the bullet has to fall for there to be anything to hop
  // on.
  Physics2D::of(*engine_).setGravity({0, -9.81f});
  p_->rb->setGravityScale(0);  // the player waits where it is
  GameObject* ground = engine_->createObject("ground");
  ground->setTag("boderDown");
  ground->setLayer(16);
  // The top of the ground is at 49 + 0.05 = 49.05, a quarter of a unit below the bullet's start.
  // It spans x -10 to 50, so the bullet cannot run off the end.
  ground->setPosition({20, 49, 0});
  ground->addComponent<RigidBody2D>()->bodyType = BodyType::Static;
  ground->addComponent<BoxCollider2D>()->size = {60, 0.1f};
  pl::Ref<GameObject> b = engine_->instantiate("bulletsPlayer", {0, 49.3f, 0}, identityRotation());
  auto* rb = b->getComponent<RigidBody2D>();
  int hops = 0;
  float lowest = 100;
  bool falling = false;
  for (int i = 0; i < 170; ++i) {  // 2.83 s
    frames(1);
    ASSERT_FALSE(gone(b)) << "frame " << i;
    const float vy = rb->velocity().y;
    // A hop is a change from falling in one frame to rising in a later one, so a bullet that
    // simply keeps rising is counted once.
    if (falling && vy > 0) ++hops;
    falling = vy < 0;
    lowest = std::min(lowest, b->position().y);
  }
  EXPECT_GE(hops, 3);
  EXPECT_GT(lowest, 49.05f);  // on the ground, never through it
  EXPECT_GT(b->position().x, 5);
  // Brings the total to 185 frames, about 3.08 s. Together with the 170 frames survived above,
  // this brackets the lifetime of 3 s.
  frames(15);
  EXPECT_TRUE(gone(b));
}

TEST_F(Weapons, ABulletLivesThreeSecondsAndNotWithoutThePlayer) {
  pl::Ref<GameObject> b = engine_->instantiate("bulletStraight", {0, 50, 0}, identityRotation());
  // With no speed and no gravity the bullet touches nothing, so its lifetime is the one thing left
  // that can end it.
  b->getComponent<bulletsPlayer>()->speed = 0;
  frames(170);
  EXPECT_FALSE(gone(b));
  frames(15);
  EXPECT_TRUE(gone(b));

  pl::Ref<GameObject> c = engine_->instantiate("bulletStraight", {0, 50, 0}, identityRotation());
  // The second bullet is new and far from expiring, so if it is gone two frames later the cause is
  // the missing player.
  engine_->destroy(p_->gameObject());
  frames(2);
  EXPECT_TRUE(gone(c));
}

TEST_F(Weapons, ASpinningBulletTurnsBackwardsAt480DegreesASecond) {
  for (bool spin : {true, false}) {
    pl::Ref<GameObject> b = engine_->instantiate("bulletsPlayer", {0, 50, 0}, identityRotation());
    auto* bp = b->getComponent<bulletsPlayer>();
    bp->rotationF = spin;
    // Starting at 90 keeps the angle positive after the backward turn, so the comparison does not
    // depend on how angles below zero are reported.
    b->setLocalEulerAngles({0, 0, 90});
    // Called directly, so exactly one step's rotation is measured, however many steps a frame
    // would run.
    bp->fixedUpdate();  // one physics step
    EXPECT_NEAR(b->localEulerAngles().z, spin ? 90 - 480 * Time::kFixedStep : 90, 0.01f) << (spin ? "spins" : "still");
  }
}

// ---- the enemies' pellet ---------------------------------------------------------------------

struct PelletCase {
  const char* name;
  const char* tag;
  bool plants;
  bool bursts;
  Vec2 shard1, shard2;  // offsets of the shards from the pellet
};
void PrintTo(const PelletCase& c, std::ostream* os) { *os << c.name; }


class PelletContact : public Weapons, public ::testing::WithParamInterface<PelletCase> {};

TEST_P(PelletContact, BurstsIntoTwoShardsOnWhatStopsIt) {
  const PelletCase k = GetParam();
  pl::Ref<GameObject> g = engine_->instantiate("dan", {2, 3, 0}, identityRotation());
  ASSERT_NE(g, nullptr);
  auto* d = g->getComponent<dan>();
  // Selects the other pair of shard offsets: (0.02, 0.05) and (0, -0.05) in place of (0, 0.05) and
  // (-0.05, -0.05).
  d->plants = k.plants;
  GameObject* other = engine_->createObject("other");
  other->setTag(k.tag);
  Contact c;
  c.other = other;
  // No frame has run since the pellet appeared, so it is still at (2, 3) and the shards' offsets
  // can be measured from there.
  d->onContactBegin(c);
  EXPECT_EQ(gone(g), k.bursts);
  const auto s1 = named("danShard1"), s2 = named("danShard2");
  // Fatal on a wrong count, because the lines below index the first element of both lists.
  ASSERT_EQ(s1.size(), k.bursts ? 1u : 0u);
  ASSERT_EQ(s2.size(), k.bursts ? 1u : 0u);
  if (!k.bursts) return;
  EXPECT_NEAR(at(s1[0]).x - 2, k.shard1.x, kEps);
  EXPECT_NEAR(at(s1[0]).y - 3, k.shard1.y, kEps);
  EXPECT_NEAR(at(s2[0]).x - 2, k.shard2.x, kEps);
  EXPECT_NEAR(at(s2[0]).y - 3, k.shard2.y, kEps);
  frames(60);  // shards are short-lived
  EXPECT_TRUE(named("danShard1").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tags, PelletContact,
    ::testing::Values(PelletCase{"Ground", "boderDown", false, true, {0, 0.05f}, {-0.05f, -0.05f}},
                      PelletCase{"Wall", "sol", false, true, {0, 0.05f}, {-0.05f, -0.05f}},
                      PelletCase{"Player", "player", false, true, {0, 0.05f}, {-0.05f, -0.05f}},
                      PelletCase{"PlayerBullet", "die", false, true, {0, 0.05f}, {-0.05f, -0.05f}},
                      PelletCase{"Spikes", "spikes", false, true, {0, 0.05f}, {-0.05f, -0.05f}},
                      PelletCase{"Snail", "snail", false, true, {0, 0.05f}, {-0.05f, -0.05f}},
                      PelletCase{"PlantsPellet", "sol", true, true, {0.02f, 0.05f}, {0, -0.05f}},
                      PelletCase{"FruitDoesNotStopIt", "fruits", false, false, {}, {}},
                      PelletCase{"IceBulletDoesNotStopIt", "fire_ice", false, false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Weapons, APelletFliesAtItsSpeedAndBurstsByCallOnlyOnce) {
  pl::Ref<GameObject> g = engine_->instantiate("dan", {2, 3, 0}, identityRotation());
  auto* d = g->getComponent<dan>();
  d->speed = -3;
  frames(31);
  // Half a second at -3 units per second leads from x 2 to 0.5. The tolerance is a little more
  // than the 0.05 covered in one frame.
  EXPECT_NEAR(g->position().x, 2 - 3 * 0.5f, 0.08f);
  EXPECT_NEAR(g->position().y, 3, kEps);
  d->danV();
  // The first call sets brock, and the second must add no shards. Unlike a contact, danV() leaves
  // the pellet itself alive.
  d->danV();
  EXPECT_TRUE(d->brock);
  EXPECT_EQ(named("danShard1").size(), 1u);
  EXPECT_EQ(named("danShard2").size(), 1u);
  EXPECT_FALSE(gone(g));
  engine_->destroy(p_->gameObject());
  frames(2);
  EXPECT_TRUE(gone(g));  // no player, no pellet
}

// ---- the gameplay scene's layers -------------------------------------------------------------

struct LayerPair {
  const char* name;
  // As the rows use them: 14 is the player's shots, 15 the pellets, 11 the player, 17 the
  // protected player, 12 walls and 16 ground.
  int a, b;
  bool collide;
};
void PrintTo(const LayerPair& c, std::ostream* os) { *os << c.name; }


class BulletLayers : public GameplaySceneTest, public ::testing::WithParamInterface<LayerPair> {};

// The scene's layer matrix is in force on the first scene with bodies.
TEST_P(BulletLayers, GameplaySceneKeepsBulletsOffEachOtherAndThePlayer) {
  const LayerPair k = GetParam();
  // This fixture does not go through Weapons::SetUp, so the pairs switched off by hand there play
  // no part and the matrix tested is the one the scene brings.
  engine_->loadSceneNow(1);
  EXPECT_EQ(Physics2D::of(*engine_).layersCollide(k.a, k.b), k.collide);
}

INSTANTIATE_TEST_SUITE_P(Matrix, BulletLayers,
                         ::testing::Values(LayerPair{"ShotsPassEachOther", 14, 14, false},
                                           LayerPair{"ShotsPassThePlayer", 14, 11, false},
                                           LayerPair{"ShotsPassTheProtectedPlayer", 14, 17, false},
                                           LayerPair{"ShotsHitWalls", 14, 12, true},
                                           LayerPair{"ShotsHitGround", 14, 16, true},
                                           LayerPair{"ShotsHitPellets", 14, 15, true},
                                           LayerPair{"PelletsHitThePlayer", 15, 11, true},
                                           LayerPair{"PelletsSpareTheProtectedPlayer", 15, 17, false},
                                           LayerPair{"PelletsPassEachOther", 15, 15, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
