// The daily challenge popup: buttons opened by the saved day count, each day level's stars kept
// apart from the campaign's, the star bar and its cap, and the three one-time gifts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTest.h"
#include "flow/countBot.h"
#include "flow/gameControll.h"
#include "menus/BtOfDailyChange.h"
#include "menus/PopupDaily.h"
#include "menus/controllStart.h"
#include "platform/media/UI.h"
#include "state/Data.h"
#include "state/SessionCounter.h"

using namespace pl;

namespace {

// Tests write their saved values first and call open() last, because the popup reads the day count
// and the stars, and pays gifts, while it opens. open() also fills root_, which button() and
// face() search.
class Daily : public EngineTest {
 protected:
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }
  void TearDown() override {
    // The date source set by a test captures a local string by reference, so it must be gone
    // before that string's lifetime can matter to a later date query.
    sessionCounter::setDateSource(nullptr);
    EngineTest::TearDown();
  }

  PopupDaily* open() {
    return showPopup<PopupDaily>("PopupDaily", root_);
  }
  // Clears root_ first because it is a raw pointer to the popup of the previous run. button() and
  // face() dereference it unchecked, so call open() again before using them.
  void relaunch() {
    root_ = nullptr;
    EngineTest::relaunch();
  }
  // Finds a button by its object name, which is the 1-based day number. A missing number gives
  // null, but root_, "frame" and "buttons" must exist, since those steps are not checked.
  BtOfDailyChange* button(int n) {
    GameObject* b = root_->child("frame")->child("buttons")->child(std::to_string(n));
    return b ? b->getComponent<BtOfDailyChange>() : nullptr;
  }
  std::string face(int n) { return button(n)->gameObject()->getComponent<UIImage>()->sprite; }
  // Element 0 belongs to day level 1, so {3, 2} writes 3 stars to level 1 and 2 to level 2. Levels
  // past the end of the list keep what they had.
  static void setStars(const std::vector<int>& stars) {
    for (size_t i = 0; i < stars.size(); ++i) Data::SetStarOfLevelDaily(static_cast<int>(i) + 1, stars[i]);
  }

  // Set by open(), or by hand when the start screen shows the popup itself.
  GameObject* root_ = nullptr;
};

// ---- which buttons open -------------------------------------------------------------------------

struct DayCase {
  const char* name;
  // The saved count starts at 0 on the first day, so the open buttons number day + 1, capped at 7:
  // 3 gives 4, and 40 still gives 7.
  int day;
  int open;  // buttons 1..open are open
};

class DailyButtons : public Daily, public ::testing::WithParamInterface<DayCase> {};

TEST_P(DailyButtons, ButtonsOneToDayPlusOneAreOpen) {
  Prefs::SetInt("day", GetParam().day);
  PopupDaily* p = open();
  ASSERT_NE(p, nullptr);
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    BtOfDailyChange* b = button(n);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->index_, n);
    const bool open = n <= GetParam().open;
    EXPECT_EQ(b->isOpen(), open);
    EXPECT_EQ(face(n), open ? p->spriteBtAf : p->spriteBtDf);
    EXPECT_EQ(b->img4->sprite, open ? p->spriteBtFakeAf : p->spriteBtFakeDf);
    // The boss picture is checked for open buttons only; nothing is asserted about img0 on a
    // locked one.
    if (open) {
      EXPECT_EQ(b->img0->sprite, b->imgBossAf);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Days, DailyButtons,
                         ::testing::Values(DayCase{"firstDay", 0, 1}, DayCase{"secondDay", 1, 2},
                                           DayCase{"fourthDay", 3, 4}, DayCase{"seventhDay", 6, 7},
                                           DayCase{"longAfter", 40, 7}),
                         [](const ::testing::TestParamInfo<DayCase>& info) { return std::string(info.param.name); });

TEST_F(Daily, DaysPlayedNeedNotBeConsecutive) {
  std::string today = "01-03-2026";
  // The lambda reads the variable by reference, so assigning to it below moves the clock without
  // setting a new source.
  sessionCounter::setDateSource([&] { return today; });
  sessionCounter::countLaunch();  // the first launch: day 0
  today = "09-03-2026";           // a week without playing
  sessionCounter::countLaunch();
  sessionCounter::countLaunch();  // the same day again counts nothing
  // The default of -1 tells a missing key from a stored 0. Three launches on two different dates
  // give 1, which opens buttons 1 and 2 but not 3.
  EXPECT_EQ(Prefs::GetInt("day", -1), 1);
  open();
  EXPECT_TRUE(button(1)->isOpen());
  EXPECT_TRUE(button(2)->isOpen());
  EXPECT_FALSE(button(3)->isOpen());
}

TEST_F(Daily, AnOpenButtonPlaysItsDayLevelAndALockedOneDoesNothing) {
  // Day 2 opens buttons 1 to 3, so 5 is locked and 3 is the last open one.
  Prefs::SetInt("day", 2);
  open();
  button(5)->Me->click();  // locked
  EXPECT_EQ(Data::LevelSelectInDaily.get(), 1);
  EXPECT_EQ(Data::TypePlay.get(), 1);
  button(3)->Me->click();
  // The expected 3 and 2 both differ from the 1 that the locked click left behind, so a click that
  // did nothing would fail here.
  EXPECT_EQ(Data::LevelSelectInDaily.get(), 3);
  EXPECT_EQ(Data::TypePlay.get(), 2);
}

TEST_F(Daily, AButtonNotNamedAfterADayStaysLocked) {
  // Day 10 is enough to open all seven real buttons, so this one can stay locked only because its
  // name gives no day number.
  Prefs::SetInt("day", 10);
  GameObject* go = engine_->createObject("bonus");
  go->addComponent<UIImage>();
  auto* b = go->addComponent<BtOfDailyChange>();
  engine_->step();
  EXPECT_EQ(b->index_, 0);
  EXPECT_FALSE(b->isOpen());
  // Calls the handler directly, so the refusal is tested in Ontap itself and not just in the
  // clickable part of the button.
  b->Ontap();
  EXPECT_EQ(Data::TypePlay.get(), 1);
  // The log has to mention the object's name, so that a wrongly named button can be found.
  EXPECT_NE(log::captured().find("bonus"), std::string::npos);
}

TEST_F(Daily, EachButtonShowsItsLevelsBestStars) {
  Prefs::SetInt("day", 6);
  // Levels 1 to 4 hold 0 to 3 stars, which is why the loop expects n - 1. For n = 3 that is 2
  // stars: img1 and img2 lit, img3 dark.
  setStars({0, 1, 2, 3, 0, 0, 0});
  PopupDaily* p = open();
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const int s = n - 1;
    BtOfDailyChange* b = button(n);
    EXPECT_EQ(b->img1->sprite, s >= 1 ? p->starAf : p->starDf);
    EXPECT_EQ(b->img2->sprite, s >= 2 ? p->starAf : p->starDf);
    EXPECT_EQ(b->img3->sprite, s >= 3 ? p->starAf : p->starDf);
  }
}

// ---- the bar and the gifts ----------------------------------------------------------------------

struct GiftCase {
  const char* name;
  std::vector<int> stars;
  // Whether the star total reaches 6, 15 and 21.
  bool gift6, gift15, gift21;
  const char* lastIcon;  // the notice shows the last gift paid ("" when none was)
};

class DailyGifts : public Daily, public ::testing::WithParamInterface<GiftCase> {};

TEST_P(DailyGifts, DueGiftsArePaidInOneRefresh) {
  const GiftCase& c = GetParam();
  setStars(c.stars);
  // The starting balances are not zero, so a gift that overwrote the balance instead of adding to
  // it would fail: 40 coins must become 2040.
  Prefs::SetInt("coin", 40);
  Prefs::SetInt("count_enegry", 1);
  // The rental term is counted from the current session: 12 + 10000 = 10012.
  Prefs::SetInt("session", 12);
  PopupDaily* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Prefs::GetInt("coin", 0), 40 + (c.gift6 ? 2000 : 0));
  EXPECT_EQ(Prefs::GetInt("count_enegry", 0), 1 + (c.gift15 ? 5 : 0));
  EXPECT_EQ(Prefs::GetInt("boughtBullet3", 0), c.gift21 ? 1 : 0);
  EXPECT_EQ(Prefs::GetInt("bullet3_RentalTerm", 0), c.gift21 ? 10012 : 0);
  EXPECT_EQ(Prefs::GetInt("idBullet", 0), c.gift21 ? 2 : 0);
  EXPECT_EQ(Data::GetGift6Star.get(), c.gift6);
  EXPECT_EQ(Data::GetGift15Star.get(), c.gift15);
  EXPECT_EQ(Data::GetGift21Star.get(), c.gift21);
  const bool reached[] = {c.gift6, c.gift15, c.gift21};
  // Comparing the equality with a bool checks both directions: a reached gift shows its
  // listSpriteGift picture, and an unreached one must not.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(p->listImgGift[i]->sprite == p->listSpriteGift[i], reached[i]) << "gift icon " << i;
  // The label must show the balance after the payment, so the refresh has to pay before it writes
  // the text or write it again.
  EXPECT_EQ(p->textCoin->text, std::to_string(Prefs::GetInt("coin", 0)));
  const std::string last = c.lastIcon;
  EXPECT_EQ(p->Notification->activeSelf(), !last.empty());
  if (!last.empty()) {
    // Several gifts can be paid in one refresh, but only the last keeps its icon. With 15 stars
    // both coins and energy are paid, and imgE alone is active.
    EXPECT_EQ(p->imgC->activeSelf(), last == "imgC");
    EXPECT_EQ(p->imgE->activeSelf(), last == "imgE");
    EXPECT_EQ(p->imgD->activeSelf(), last == "imgD");
    if (last == "imgC") {
      EXPECT_EQ(p->textNotification->text, "+2000");
    } else if (last == "imgE") {
      EXPECT_EQ(p->textNotification->text, "+5");
    }
    // The 21-star gift has no amount to print, so its notice hides the text.
    EXPECT_EQ(p->textNotification->gameObject()->activeSelf(), last != "imgD");
  }
}

// The totals sit on both sides of each threshold: 5 and 6, 14 and 15, 20 and 21.
INSTANTIATE_TEST_SUITE_P(
    Stars, DailyGifts,
    ::testing::Values(GiftCase{"none", {0, 0, 0, 0, 0, 0, 0}, false, false, false, ""},
                      GiftCase{"fiveStars", {3, 2, 0, 0, 0, 0, 0}, false, false, false, ""},
                      GiftCase{"sixStars", {3, 2, 1, 0, 0, 0, 0}, true, false, false, "imgC"},
                      GiftCase{"fourteenStars", {3, 3, 3, 3, 2, 0, 0}, true, false, false, "imgC"},
                      GiftCase{"fifteenStars", {3, 3, 3, 3, 3, 0, 0}, true, true, false, "imgE"},
                      GiftCase{"twentyStars", {3, 3, 3, 3, 3, 3, 2}, true, true, false, "imgE"},
                      GiftCase{"allTwentyOne", {3, 3, 3, 3, 3, 3, 3}, true, true, true, "imgD"}),
    [](const ::testing::TestParamInfo<GiftCase>& info) { return std::string(info.param.name); });

TEST_F(Daily, AGiftIsPaidOnceAlsoOnReopeningAndAfterARelaunch) {
  setStars({3, 3, 0, 0, 0, 0, 0});
  PopupDaily* p = open();
  EXPECT_EQ(Prefs::GetInt("coin", 0), 2000);
  p->Close();
  // Gives the closing popup time to finish before it is opened again.
  engine_->runFrames(200);
  p = open();
  // Refreshes a second time on the popup that is already open, since a refresh can also pay.
  p->SetStarBar();
  EXPECT_EQ(Prefs::GetInt("coin", 0), 2000);
  // After this the popup can know about the earlier payment only from saved data.
  relaunch();
  p = open();
  EXPECT_EQ(Prefs::GetInt("coin", 0), 2000);
  EXPECT_FALSE(p->Notification->activeSelf()) << "nothing new to announce";
  EXPECT_EQ(p->listImgGift[0]->sprite, p->listSpriteGift[0]) << "a paid gift still shows as reached";
  // More stars later pay only the gift that is new.
  setStars({3, 3, 3, 3, 3, 0, 0});
  // The total is now 15. The 6-star gift stays paid, so coins remain at 2000 and only energy
  // rises, from 0 to 5.
  p->SetStarBar();
  EXPECT_EQ(Prefs::GetInt("coin", 0), 2000);
  EXPECT_EQ(Prefs::GetInt("count_enegry", 0), 5);
}

struct BarCase {
  const char* name;
  std::vector<int> stars;
  // The sum of the seven records, each first limited to 0..3, divided by 30.
  float fill;
};

class DailyBar : public Daily, public ::testing::WithParamInterface<BarCase> {};

TEST_P(DailyBar, TheBarShowsTheStarsOutOfThirty) {
  setStars(GetParam().stars);
  PopupDaily* p = open();
  EXPECT_NEAR(p->imgSlider->fillAmount, GetParam().fill, 1e-5f);
  // Seven levels of three stars give at most 21, so the bar never passes 0.7.
  EXPECT_LE(p->imgSlider->fillAmount, 21.0f / 30.0f + 1e-6f);
}

// The limit applies to each level, not to the total: {9, 99, 3, ...} counts as 21, and {-5, 3}
// counts as 0 + 3 = 3, not -2.
INSTANTIATE_TEST_SUITE_P(
    Bar, DailyBar,
    ::testing::Values(BarCase{"empty", {0, 0, 0, 0, 0, 0, 0}, 0.0f}, BarCase{"sevenStars", {1, 1, 1, 1, 1, 1, 1}, 7.0f / 30},
                      BarCase{"allLevelsFull", {3, 3, 3, 3, 3, 3, 3}, 21.0f / 30},
                      BarCase{"recordsAboveThreeCountAsThree", {9, 99, 3, 3, 3, 3, 3}, 21.0f / 30},
                      BarCase{"negativeRecordsCountAsNone", {-5, 3, 0, 0, 0, 0, 0}, 3.0f / 30}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST_F(Daily, CampaignStarsDoNotCountForTheDailyChallenge) {
  // Three stars in each of these keys would make 21 and pay all the gifts if the popup read them
  // by mistake, so the empty bar and zero coins prove the records are separate.
  for (int n = 1; n <= 7; ++n) Prefs::SetInt("save_start" + std::to_string(n), 3);
  PopupDaily* p = open();
  EXPECT_NEAR(p->imgSlider->fillAmount, 0.0f, 1e-6f);
  EXPECT_EQ(Prefs::GetInt("coin", 0), 0);
  EXPECT_EQ(button(1)->img1->sprite, p->starDf);
}

// ---- a day level played through the gameplay scene ----------------------------------------------

TEST_F(Daily, ADayLevelWinSavesItsStarsApartFromTheCampaignLevelOfTheSameNumber) {
  // The campaign record of 1 differs from the 3 stars won below, so an overwrite would show.
  Prefs::SetInt("save_start3", 1);
  // Play type 2 makes the gameplay scene take its level from LevelSelectInDaily. Both must be set
  // before the scene loads.
  Data::TypePlay.set(2);
  Data::LevelSelectInDaily.set(3);
  engine_->loadSceneNow(engine_->sceneIndexOf("gamePlay"));
  engine_->step();
  gameControll* gc = gameControll::instance;
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(gc->levelTam);
  EXPECT_EQ(gc->levelTam->name(), "day_3");
  EXPECT_EQ(gc->levelLuu, 3);
  countBot* counter = gc->levelTam->getComponentInChildren<countBot>(true);
  ASSERT_NE(counter, nullptr);
  ASSERT_GT(counter->countBotStart, 0) << "each day level has enemies to count";
  // Sets the kill count to the full enemy count instead of fighting, which is worth three stars
  // when the result is saved.
  counter->countKill = counter->countBotStart;
  counter->saveStartOfLevel();
  EXPECT_EQ(Data::GetStarOfLevelDaily(3), 3);
  EXPECT_EQ(Prefs::GetInt("save_start3", 0), 1) << "the campaign's level 3 keeps its own record";
}

TEST_F(Daily, ADayLevelIsPlayedFromTheStartScreenAndHomeReturnsToThePopup) {
  Prefs::SetInt("firstTimeDay", 1);  // not the very first launch, which loads a level by itself
  Prefs::SetInt("day", 1);
  engine_->loadSceneNow(0);
  engine_->step();
  controllStart* start = controllStart::instance;
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(start->popupDaily) << "the start screen has the daily popup";
  start->ActionOpenDaily();
  engine_->step();
  ASSERT_TRUE(start->popupDaily->activeInHierarchy());
  // The popup was opened by the start screen and not by open(), so button() needs its root set
  // here.
  root_ = start->popupDaily.get();
  ASSERT_TRUE(button(2)->Me->click());
  EXPECT_FALSE(start->popupDaily->activeSelf()) << "the popup hides behind the loading bar";
  EXPECT_EQ(Data::TypePlay.get(), 2);
  // Waits for the loading bar for at most 300 steps and stops as soon as the scene changes. The
  // assertion after it reports a timeout.
  for (int i = 0; i < 60 * 5 && engine_->sceneIndex() == 0; ++i) engine_->step();
  ASSERT_EQ(engine_->sceneIndex(), 1);
  engine_->step();
  gameControll* gc = gameControll::instance;
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(gc->levelTam);
  EXPECT_EQ(gc->levelTam->name(), "day_2");
  EXPECT_EQ(gc->levelLuu, 2);

  gc->btHome();
  for (int i = 0; i < 10 && engine_->sceneIndex() == 1; ++i) engine_->step();
  ASSERT_EQ(engine_->sceneIndex(), 0);
  engine_->step();
  // Loading the start scene again makes a new controller, so the pointer taken earlier must not be
  // used.
  start = controllStart::instance;
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->popupDaily && start->popupDaily->activeInHierarchy()) << "home from a day level reopens the popup";
  EXPECT_EQ(Data::TypePlay.get(), 1);
  EXPECT_FALSE(Data::OpenPopupDaily.get()) << "the request is used once";
}

TEST_F(Daily, EveryDayLevelLoadsInDailyPlay) {
  Data::TypePlay.set(2);
  for (int day = 1; day <= 7; ++day) {
    SCOPED_TRACE(day);
    Data::LevelSelectInDaily.set(day);
    // The scene is loaded afresh for each day, because the level is chosen while the scene starts.
    engine_->loadSceneNow(engine_->sceneIndexOf("gamePlay"));
    engine_->step();
    gameControll* gc = gameControll::instance;
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(gc->levelTam);
    EXPECT_EQ(gc->levelTam->name(), "day_" + std::to_string(day));
  }
}

}  // namespace
