// The in-level reward panels: best score, the end-of-level coin roulette and its take/triple
// buttons, the level-complete stars, the gift box and the ice refill, and a won level in the
// real gameplay scene leading through the bonus panel to the next level.
#include <gtest/gtest.h>

#include "tests/EngineTest.h"
#include "tests/GameplaySceneTest.h"
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/media/UI.h"
#include "player/player.h"
#include "state/Data.h"

using namespace pl;

namespace {

// Converts seconds to frames at 60 per second. It rounds because products of decimal fractions can
// land just below a whole number: 0.3 * 3 - 0.1 is a hair under 0.8, and truncating would run 47
// frames instead of 48.
void runSeconds(Engine& e, double s) { e.runFrames(static_cast<int>(std::lround(s * 60))); }

// A flow controller and a display with the bonus card (three coins and the highlight), the
// level-complete texts and stars, the gift-box and ice panels and the not-ready notice.
class Rewards : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Prefs::SetInt("typePlay", 1);

    // The tree is built under an inactive root, which is switched on after the references below
    // have been set, so the components are not active while half wired.
    root_ = engine_->createObject("root");
    root_->setActive(false);
    GameObject* canvasObj = engine_->createObject("Canvas", root_);
    cc_ = canvasObj->addComponent<canvasControll>();
    // Gives the new object a UIRect, which focusX and itemX later read. The text and image helpers
    // build on it by adding their component to the same object and returning that component
    // instead of the object.
    auto panel = [&](const char* name, GameObject* parent) {
      GameObject* g = engine_->createObject(name, parent);
      g->addComponent<UIRect>();
      return g;
    };
    auto text = [&](const char* name, GameObject* parent) { return panel(name, parent)->addComponent<UIText>(); };
    auto image = [&](const char* name, GameObject* parent) { return panel(name, parent)->addComponent<UIImage>(); };

    GameObject* bonus = panel("panelBonus", canvasObj);
    cc_->panelBonus.reset(bonus);
    cc_->btBonus.reset(panel("btBonus", bonus));
    cc_->btNoBonus.reset(panel("btNoBonus", bonus));
    cc_->pNoBonus.reset(panel("pNoBonus", bonus));
    // textCoinPlust and G_textCoinPlus refer to the same object, one to its text component and one
    // to the object itself. The tests read the wording through the first and the visibility
    // through the second.
    cc_->textCoinPlust.reset(text("G_textCoinPlus", bonus));
    cc_->G_textCoinPlus.reset(cc_->textCoinPlust->gameObject());
    GameObject* lc = panel("panelLevelComplete", canvasObj);
    cc_->panelLevelComplete.reset(lc);
    cc_->textPointLC.reset(text("textPointLC", lc));
    cc_->textPointLCmax.reset(text("textPointLCmax", lc));
    cc_->textCoinReward.reset(text("textCoinReward", canvasObj));
    cc_->panelGiftBox.reset(panel("panelGiftBox", canvasObj));
    cc_->panelPrincess_.reset(panel("panelPrincess_", canvasObj));
    cc_->ImgStartBot1.reset(image("ImgStartBot1", canvasObj));
    cc_->ImgStartBot2.reset(image("ImgStartBot2", canvasObj));
    cc_->ImgStartBot3.reset(image("ImgStartBot3", canvasObj));

    GameObject* gcObj = engine_->createObject("gameControll", root_);
    gc_ = gcObj->addComponent<gameControll>();
    gc_->loadOnStart = false;
    gc_->listImgStartLC.reset(image("listImgStartLC", lc));
    gc_->listImgStartLC1.reset(image("listImgStartLC1", lc));
    gc_->listImgStartLC2.reset(image("listImgStartLC2", lc));
    gc_->focus.reset(panel("focus", bonus));
    // Three different offsets, so the position of the highlight alone tells which coin it rests
    // on.
    const float xs[] = {-160, 0, 160};
    for (int k = 0; k < 3; ++k) {
      GameObject* coin = panel(("coinB" + std::to_string(k + 1)).c_str(), bonus);
      coin->getComponent<UIRect>()->offset.x = xs[k];
      gc_->listCoinBonus.emplace_back(coin);
    }
    // The single fields point at the same objects as the list entries, so the list has to be
    // filled first.
    gc_->coinB1 = gc_->listCoinBonus[0];
    gc_->coinB2 = gc_->listCoinBonus[1];
    gc_->coinB3 = gc_->listCoinBonus[2];
    gc_->textCoinBonus1.reset(text("textCoinBonus1", bonus));
    gc_->textCoinBonus2.reset(text("textCoinBonus2", bonus));
    gc_->textCoinBonus3.reset(text("textCoinBonus3", bonus));
    gc_->textError.reset(panel("textError", canvasObj));
    gc_->panelBonusBullectIce.reset(panel("panelBonusBullectIce", canvasObj));
    gc_->textBtFireIce.reset(text("txtBulletIce", canvasObj));
    gc_->adInBtFireIce.reset(panel("iconVideoIce", canvasObj));
    root_->setActive(true);
    // The panels start hidden, which lets a later activeSelf check prove that a handler opened
    // one.
    for (GameObject* c : canvasObj->children()) c->setActive(false);
    // rfind with position 0 is a prefix test, so the three coins and the highlight stay on while
    // the buttons and texts of the card are off. They come into view as soon as panelBonus is
    // activated.
    for (GameObject* c : bonus->children()) c->setActive(c == gc_->focus.get() || c->name().rfind("coinB", 0) == 0);
    // This frame runs before the amounts are set, so nothing it does can replace them.
    engine_->step();
    // Distinct amounts, so the pay-out tells which coin was drawn.
    gc_->coin_bonus1 = 20;
    gc_->coin_bonus2 = 30;
    gc_->coin_bonus3 = 40;
  }

  // Shows the bonus panel and runs a roulette of `steps` steps.
  void startRoulette(int steps) {
    cc_->panelBonus->setActive(true);
    gc_->randomBonusCoin();
    // randomBonusCoin has just drawn a random length into phu1. Overwriting it before the next
    // frame makes the run predictable; in the opposite order the chosen length would be lost.
    gc_->phu1 = steps;
  }
  // Highlight and coins share the bonus card as parent, so their offsets can be compared directly.
  float focusX() const { return gc_->focus->getComponent<UIRect>()->offset.x; }
  float itemX(int k) const { return gc_->listCoinBonus[k]->getComponent<UIRect>()->offset.x; }

  GameObject* root_ = nullptr;
  canvasControll* cc_ = nullptr;
  gameControll* gc_ = nullptr;
};

// No frame runs between the draws, so the checks after the loop see the state a fresh roulette
// starts from, and they also show that drawing again resets it.
TEST_F(Rewards, RouletteDrawsItsLengthFromFourToElevenAndStartsOnTheFirstCoin) {
  std::set<int> seen;
  for (int n = 0; n < 300; ++n) {
    gc_->randomBonusCoin();
    ASSERT_GE(gc_->phu1, 4);
    ASSERT_LE(gc_->phu1, 11);
    seen.insert(gc_->phu1);
  }
  // Lengths 4 to 11 are eight values. With an even draw, the chance that 300 tries miss one of
  // them is negligible, so the random source needs no fixed seed here.
  EXPECT_EQ(seen.size(), 8u);  // every length occurs
  EXPECT_EQ(gc_->countT, 1);
  EXPECT_EQ(gc_->phu, 1);
  EXPECT_TRUE(gc_->h);
  EXPECT_FALSE(gc_->d || gc_->i);
  EXPECT_FLOAT_EQ(focusX(), itemX(0));
  EXPECT_EQ(gc_->textCoinBonus1->text, "+20");
  EXPECT_EQ(gc_->textCoinBonus2->text, "+30");
  EXPECT_EQ(gc_->textCoinBonus3->text, "+40");
}

// The first coin is lit from the start, so a run of n steps makes n - 1 moves of 0.3 s. For 5
// steps the end comes at 1.2 s on item 4 % 3 = 1, which pays 30.
TEST_F(Rewards, RouletteEndsOnItemStepsMinusOneModThreeAndOffersTripleThenTake) {
  const int amounts[] = {20, 30, 40};
  for (int steps = 4; steps <= 11; ++steps) {
    SCOPED_TRACE("steps " + std::to_string(steps));
    const int item = (steps - 1) % 3;
    // Clears what the previous length left behind. Without this the old amount and the visible
    // buttons would fail the checks made while the roulette is still spinning.
    gc_->coin_bonus = 0;
    cc_->btBonus->setActive(false);
    cc_->btNoBonus->setActive(false);
    startRoulette(steps);
    const double end = 0.3 * (steps - 1);
    // Stops 0.1 s before the expected end, and the 0.2 s run below stops 0.1 s after it. This
    // brackets the moment with six frames on either side.
    runSeconds(*engine_, end - 0.1);
    EXPECT_FALSE(cc_->btBonus->activeSelf()) << "still spinning";
    EXPECT_EQ(gc_->coin_bonus, 0);
    runSeconds(*engine_, 0.2);
    EXPECT_EQ(gc_->coin_bonus, amounts[item]);
    EXPECT_EQ(gc_->h, item == 0);
    EXPECT_EQ(gc_->d, item == 1);
    EXPECT_EQ(gc_->i, item == 2);
    EXPECT_TRUE(cc_->btBonus->activeSelf());
    EXPECT_FALSE(cc_->btNoBonus->activeSelf()) << "take comes 1.5 s after triple";
    // Brings the clock to 1.6 s after the end, just past the delay of the take button.
    runSeconds(*engine_, 1.5);
    EXPECT_TRUE(cc_->btNoBonus->activeSelf());
    EXPECT_FLOAT_EQ(focusX(), itemX(item));
    EXPECT_EQ(gc_->countT, steps);
  }
}

// A time scale of 0 stops scaled time, so a roulette that waited on it would never finish. Four
// steps need 0.9 s, which fits in the one second run here.
TEST_F(Rewards, RouletteRunsInRealTimeWhileTheGameIsPaused) {
  Time::setTimeScale(0);
  startRoulette(4);
  runSeconds(*engine_, 1.0);
  EXPECT_EQ(gc_->coin_bonus, 20);
  EXPECT_TRUE(cc_->btBonus->activeSelf());
}

TEST_F(Rewards, TakingAFourStepRoulettePaysTheFirstAmountAndOpensLevelComplete) {
  Prefs::SetInt("coin", 100);
  gc_->point = 250;
  // The level number selects the key the score is stored under, so 3 leads to point3 below.
  gc_->levelLuu = 3;
  startRoulette(4);
  // 0.9 s for the four steps, then 1.6 s to get past the 1.5 s delay of the take button.
  runSeconds(*engine_, 0.9 + 1.6);
  ASSERT_TRUE(cc_->btNoBonus->activeSelf());
  gc_->btNoBonus();
  EXPECT_FALSE(cc_->btBonus->activeSelf());
  EXPECT_FALSE(cc_->btNoBonus->activeSelf());
  EXPECT_TRUE(cc_->G_textCoinPlus->activeSelf());
  EXPECT_EQ(cc_->textCoinPlust->text, "You get 20 coins");
  runSeconds(*engine_, 1.5);
  EXPECT_FALSE(cc_->panelLevelComplete->activeSelf()) << "the gain text shows for 1.6 s";
  EXPECT_EQ(Prefs::GetInt("coin", 0), 100);
  // Reaches 1.7 s after the button. The coins are added when the gain text finishes, not when the
  // button is pressed, so the balance still reads 100 before this run and 120 after it.
  runSeconds(*engine_, 0.2);
  EXPECT_TRUE(cc_->panelLevelComplete->activeSelf());
  EXPECT_FALSE(cc_->panelBonus->activeSelf());
  EXPECT_FALSE(cc_->G_textCoinPlus->activeSelf());
  EXPECT_EQ(cc_->textCoinPlust->text, "");
  // The text has risen during the pay-out and must be back at its starting height, ready for the
  // next one.
  EXPECT_FLOAT_EQ(cc_->G_textCoinPlus->localPosition().y, gc_->vtTextPlust);
  EXPECT_EQ(Prefs::GetInt("coin", 0), 120);
  EXPECT_EQ(gc_->countCoin, 120);
  EXPECT_EQ(cc_->textPointLC->text, "250");
  EXPECT_EQ(Prefs::GetInt("point3", -1), 250);
  // Waits well beyond the pay-out, so that a second, delayed payment would show in the balance.
  runSeconds(*engine_, 3);
  EXPECT_EQ(Prefs::GetInt("coin", 0), 120) << "paid once";
}

TEST_F(Rewards, TripleWithoutAVideoShowsTheNoticeThenPaysTheSingleAmount) {
  Prefs::SetInt("coin", 10);
  startRoulette(5);
  // Five steps end at 1.2 s on the second coin, hence the 30 below. The remaining 1.6 s lets both
  // buttons appear.
  runSeconds(*engine_, 1.2 + 1.6);
  ASSERT_EQ(gc_->coin_bonus, 30);
  // Pauses the game first, so the check below proves that the handler itself restores the time
  // scale.
  Time::setTimeScale(0);
  gc_->btBonus();
  EXPECT_FALSE(cc_->btBonus->activeSelf());
  EXPECT_FALSE(cc_->btNoBonus->activeSelf());
  EXPECT_TRUE(gc_->textError->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_TRUE(cc_->panelBonus->activeSelf()) << "no video: the panel stays";
  // The notice lasts about 2 s and is bracketed by 1.9 s and 2.1 s. The 1.6 s gain text starts
  // after it, so the coins arrive later here than with the take button.
  runSeconds(*engine_, 1.9);
  EXPECT_FALSE(cc_->G_textCoinPlus->activeSelf()) << "the notice rises first";
  runSeconds(*engine_, 0.2);
  EXPECT_FALSE(gc_->textError->activeSelf());
  EXPECT_EQ(cc_->textCoinPlust->text, "You get 30 coins");
  runSeconds(*engine_, 1.7);
  EXPECT_TRUE(cc_->panelLevelComplete->activeSelf());
  EXPECT_EQ(Prefs::GetInt("coin", 0), 40) << "the single amount, not three times";
  runSeconds(*engine_, 3);
  EXPECT_EQ(Prefs::GetInt("coin", 0), 40);
}

// Calls the reward handler directly with a drawn amount set by hand, so no roulette has to run.
// The amount 40 becomes 120, and the panel hidden by SetUp must be opened by the handler.
TEST_F(Rewards, VideoRewardPaysThreeTimesTheDrawnAmount) {
  Prefs::SetInt("coin", 0);
  gc_->coin_bonus = 40;
  cc_->pNoBonus->setActive(true);
  gc_->Action_video_bonus();
  EXPECT_TRUE(cc_->panelBonus->activeSelf());
  EXPECT_FALSE(cc_->pNoBonus->activeSelf());
  EXPECT_EQ(cc_->textCoinPlust->text, "You get 120 coins");
  // The pay-out is due at 1.6 + 1 = 2.6 s, so this stops just before it and the next run just
  // after.
  runSeconds(*engine_, 2.5);
  EXPECT_EQ(Prefs::GetInt("coin", 0), 0) << "1 s after the 1.6 s rise";
  runSeconds(*engine_, 0.2);
  EXPECT_EQ(Prefs::GetInt("coin", 0), 120);
  EXPECT_TRUE(cc_->panelLevelComplete->activeSelf());
  EXPECT_FALSE(cc_->panelBonus->activeSelf());
  EXPECT_TRUE(cc_->pNoBonus->activeSelf());
}

TEST_F(Rewards, BonusVideoClosedWithoutRewardOpensLevelCompleteWithoutCoins) {
  Prefs::SetInt("coin", 7);
  gc_->coin_bonus = 40;
  gc_->videoBonusClosed();
  EXPECT_TRUE(cc_->panelLevelComplete->activeSelf());
  // Longer than the 2.6 s a rewarded video takes to pay, so a late payment would be noticed.
  runSeconds(*engine_, 3);
  EXPECT_EQ(Prefs::GetInt("coin", 0), 7);
}

TEST_F(Rewards, BestScoreIsKeptUnlessBeatenAndBothAreShown) {
  struct Case {
    int stored, point, best;
  };
  // Covers a score below the record, one above it, a zero score and a tie. With 500 stored and 200
  // played, the record stays 500 while the panel shows 200 beside it.
  for (const Case& c : {Case{500, 200, 500}, Case{100, 300, 300}, Case{0, 0, 0}, Case{40, 40, 40}}) {
    SCOPED_TRACE(std::to_string(c.stored) + " vs " + std::to_string(c.point));
    gc_->levelLuu = 7;
    Prefs::SetInt("point7", c.stored);
    gc_->point = c.point;
    gc_->savePoint();
    EXPECT_EQ(Prefs::GetInt("point7", -1), c.best);
    EXPECT_EQ(cc_->textPointLC->text, std::to_string(c.point));
    EXPECT_EQ(cc_->textPointLCmax->text, std::to_string(c.best));
  }
  // The default of -1 tells a key that was never written from a stored score of 0.
  EXPECT_EQ(Prefs::GetInt("point8", -1), -1) << "only the level played is written";
}

TEST_F(Rewards, LevelCompleteStarsCopyTheEarnedHudStars) {
  cc_->ImgStartBot1->sprite = cc_->imgStartNewAf;
  cc_->ImgStartBot2->sprite = cc_->imgStartNewDefault;
  cc_->ImgStartBot3->sprite = cc_->imgStartNewAf;
  gc_->listImgStartLC1->sprite = cc_->imgStartNewAf;  // left over from an earlier win
  gc_->setImgStar();
  EXPECT_EQ(gc_->listImgStartLC->sprite, cc_->imgStartNewAf);
  EXPECT_EQ(gc_->listImgStartLC1->sprite, cc_->imgStartNewDefault);
  EXPECT_EQ(gc_->listImgStartLC2->sprite, cc_->imgStartNewAf);
}

// A record that cannot be parsed must leave the amounts from SetUp in place. The valid record
// afterwards shows that the same call does replace them.
TEST_F(Rewards, MalformedCoinBonusRecordKeepsTheAmounts) {
  Data::Coin_bonus.set("{not json");
  gc_->getDataCoinBonus();
  EXPECT_EQ(gc_->coin_bonus1, 20);
  EXPECT_EQ(gc_->coin_bonus3, 40);
  // The key spelling belongs to the stored format that getDataCoinBonus reads, so it must not be
  // changed on one side alone.
  Data::Coin_bonus.set(R"({"coin_buonus1": 5, "coin_buonus2": 6, "coin_buonus3": 7})");
  gc_->getDataCoinBonus();
  EXPECT_EQ(gc_->coin_bonus1, 5);
  EXPECT_EQ(gc_->coin_bonus2, 6);
  EXPECT_EQ(gc_->coin_bonus3, 7);
}

TEST_F(Rewards, GiftBoxWithoutAVideoShowsTheNoticeAndResumesPlay) {
  gc_->btBox();
  EXPECT_TRUE(cc_->panelGiftBox->activeSelf());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_EQ(cc_->textCoinReward->text, "+" + std::to_string(Data::CoinReward.get()));
  gc_->watchVideoGiftBox();
  EXPECT_FALSE(cc_->panelGiftBox->activeSelf());
  EXPECT_TRUE(gc_->textError->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1.0f);
  // Opens the box, and with it the pause, a second time, so that the close button is tested from
  // the same state as the video button.
  gc_->btBox();
  gc_->btClosePNGiftBox();
  EXPECT_FALSE(cc_->panelGiftBox->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(Rewards, IceRefillAddsTheConfiguredBulletsAndHidesTheBadge) {
  Prefs::SetInt("bullectIce", 2);
  gc_->adInBtFireIce->setActive(true);
  gc_->activeGiveBullectIce();
  // The expected count is built from the configured amount, so changing that setting does not
  // break the test.
  const int n = 2 + Data::Give_ice_bullets.get();
  EXPECT_EQ(Prefs::GetInt("bullectIce", 0), n);
  EXPECT_EQ(gc_->textBtFireIce->text, std::to_string(n));
  EXPECT_FALSE(gc_->adInBtFireIce->activeSelf());
  // Without a video the panel closes on the notice.
  gc_->panelBonusBullectIce->setActive(true);
  Time::setTimeScale(0);
  gc_->videoBonusBullectIce();
  EXPECT_FALSE(gc_->panelBonusBullectIce->activeSelf());
  EXPECT_TRUE(gc_->textError->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(Prefs::GetInt("bullectIce", 0), n) << "nothing without the video";
}

// ---- the real gameplay scene

class RewardsScene : public GameplaySceneTest {
 protected:
  // Runs frames until `go` is active, at most `seconds`.
  bool runUntilActive(GameObject* go, double seconds) {
    // Looks before stepping, so an object that is already active costs no frame. The check after
    // the loop covers the last step.
    for (int f = 0; f < seconds * 60; ++f) {
      if (go->activeInHierarchy()) return true;
      engine_->step();
    }
    return go->activeInHierarchy();
  }
  UIButton* button(const char* path) {
    // Gives null both for a missing object and for one without a button, so callers assert the
    // result before using it.
    GameObject* g = engine_->find(path);
    return g ? g->getComponent<UIButton>() : nullptr;
  }
};

TEST_F(RewardsScene, AWonLevelLeadsThroughTheBonusToTheNextLevelWithTheCoinsAdded) {
  // Stored before the scene loads, so its components find the balance of 50 when they start.
  Prefs::SetInt("coin", 50);
  engine_->loadSceneNow(1);
  ASSERT_EQ(engine_->lastLoadError(), "");
  engine_->runFrames(3);
  gameControll* gc = gameControll::instance;
  canvasControll* cc = canvasControll::instance;
  ASSERT_NE(gc, nullptr);
  ASSERT_NE(cc, nullptr);
  ASSERT_EQ(gc->levelLuu, 1);
  ASSERT_EQ(gc->listCoinBonus.size(), 3u);
  ASSERT_NE(player::instance, nullptr);

  player::instance->finishLevel();  // what the door does
  ASSERT_TRUE(runUntilActive(cc->panelBonus.get(), 3));
  EXPECT_FALSE(cc->btBonus->activeSelf());
  EXPECT_FALSE(cc->btNoBonus->activeSelf());
  EXPECT_EQ(gc->textCoinBonus1->text, "+" + std::to_string(gc->coin_bonus1));
  // The longest roulette ends after 10 * 0.3 = 3 s and the take button follows 1.5 s later. The
  // limit of 4.9 s therefore covers any drawn length.
  ASSERT_TRUE(runUntilActive(cc->btNoBonus.get(), 0.3 * 11 + 1.6));
  EXPECT_TRUE(cc->btBonus->activeSelf());
  const int amounts[] = {gc->coin_bonus1, gc->coin_bonus2, gc->coin_bonus3};
  // The length is random here, so the expected coin is worked out from it: a length of 7 gives 6 %
  // 3 = 0, the first amount.
  const int drawn = amounts[(gc->phu1 - 1) % 3];
  EXPECT_EQ(gc->coin_bonus, drawn);
  // Must be read before the click, because the pay-out adds the drawn coins to this counter too.
  const int attempt = levelControll::instance->countCoinInLevel;

  UIButton* take = cc->btNoBonus->getComponent<UIButton>();
  ASSERT_NE(take, nullptr);
  // Clicking goes through the button's own binding in the scene, unlike the fixture tests above,
  // which call the handler directly.
  ASSERT_TRUE(take->click());
  ASSERT_TRUE(runUntilActive(cc->panelLevelComplete.get(), 2));
  EXPECT_FALSE(cc->panelBonus->activeInHierarchy());
  EXPECT_EQ(Prefs::GetInt("coin", 0), 50 + drawn);
  EXPECT_EQ(levelControll::instance->countCoinInLevel, attempt + drawn);
  EXPECT_EQ(cc->textCoinLC->text, std::to_string(attempt + drawn));
  EXPECT_EQ(cc->textPointLC->text, std::to_string(gc->point));
  EXPECT_EQ(cc->textPointLCmax->text, std::to_string(std::max(gc->point, Prefs::GetInt("point1", 0))));
  EXPECT_EQ(Prefs::GetInt("lU", 0), 2);

  UIButton* next = button("Canvas/panelLevelComplete/card/NextLevel");
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(next->click());
  engine_->runFrames(60);
  EXPECT_EQ(gc->levelLuu, 2);
  EXPECT_FALSE(cc->panelLevelComplete->activeInHierarchy());
  ASSERT_NE(levelControll::instance, nullptr);
  // Level numbers count from 1 and map names from 0, so level 2 plays C01. The instance is read
  // again here rather than kept from before the level change.
  EXPECT_EQ(levelControll::instance->nameLV, "C01");
  EXPECT_EQ(Prefs::GetInt("coin", 0), 50 + drawn) << "the coins stay";
}

// Compares the handler name stored on each listed button with the expected one, without clicking.
// Renaming an object on these paths or a handler has to be matched in this table, odd spellings
// included.
TEST_F(RewardsScene, TheRewardButtonsAreBoundToTheirHandlers) {
  engine_->loadSceneNow(1);
  ASSERT_EQ(engine_->lastLoadError(), "");
  struct Case {
    const char* path;
    const char* op;
  };
  for (const Case& c : {Case{"Canvas/panelBonus/card/btBonus", "btBonus"},
                        Case{"Canvas/panelBonus/card/btNoBonus", "btNoBonus"},
                        Case{"Canvas/listButton/btBox", "btBox"},
                        Case{"Canvas/panelGiftBox/card/btWatchVideoGiftBox", "watchVideoGiftBox"},
                        Case{"Canvas/panelGiftBox/card/btClosePNGiftBox", "btClosePNGiftBox"},
                        Case{"Canvas/panelBonusBullectIce/card/btVideoBonusBullectIce", "videoBonusBullectIce"},
                        Case{"Canvas/panelBonusBullectIce/card/btCloseBunusBullectIce", "btCloseBunusBullectIce"},
                        Case{"Canvas/panelPrincess_/card/btClosePrincess", "closePamelPanelPrincess"}}) {
    UIButton* b = button(c.path);
    // Has to stop the test, since the next line dereferences the button. The path in the message
    // tells which entry failed.
    ASSERT_NE(b, nullptr) << c.path;
    EXPECT_EQ(b->onClick.op, c.op) << c.path;
  }
}

}  // namespace
