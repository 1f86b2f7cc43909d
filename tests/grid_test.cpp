// The level grid on the real gameplay scene: which levels a tap loads, the stars of each
// button, page scrolling and the start screen's request to open on the grid.
#include <gtest/gtest.h>

#include "tests/GameplaySceneTest.h"
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flow/gameControll.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Time.h"
#include "platform/media/UI.h"
#include "state/Data.h"

using namespace pl;

namespace {

// Test fixture for the level grid. SetUp stores the settings and the level order, openGrid writes
// the progress keys and loads the gameplay scene, and the helpers then look up buttons and their
// place on screen. Settings go in before the scene loads, so a test that needs other values writes
// them before calling openGrid.
class Grid : public GameplaySceneTest {
 protected:
  void SetUp() override {
    GameplaySceneTest::SetUp();
    Data::TimeBetweenTwoShowsInter.set(30);  // a configured store: the built-in values stay out
    // With this on, levels above "lU" are locked; WithUnlockingOffEveryLevelIsPlayable switches it
    // off.
    Data::Unlock_level.set(true);
    Data::Level_need_internet_to_play.set(1000);  // the connection rule stays out of the way
    // Level n is entry n - 1 of this underscore-separated list, so level 3 loads "C02".
    Prefs::SetString("mapLoadOder", "C00_C01_C02_C03_C04_C05_C06_C07_C08_C09");
  }
  // The gameplay scene opened on the grid with "lU" = unlocked.
  gameControll* openGrid(int unlocked) {
    // Both keys must be stored before the load, because the scene acts on them as it starts.
    Prefs::SetInt("lU", unlocked);
    Prefs::SetInt("select_level_in_start", 1);
    engine_->loadSceneNow(1);
    EXPECT_EQ(engine_->lastLoadError(), "");
    engine_->step();
    gameControll* gc = gameControll::instance;
    // ASSERT_NE needs a function returning void, so a null instance is recorded here and each
    // caller asserts the result again before using it.
    EXPECT_NE(gc, nullptr);
    return gc;
  }
  // Levels count from 1 and levelBt from 0; at() throws for a level without a button.
  static GameObject* button(gameControll* gc, int level) { return gc->levelBt.at(level - 1)->gameObject(); }
  static bool onScreen(GameObject* go) {
    // Pages lie side by side, so the horizontal centre decides. A centre exactly on either edge
    // counts as off screen.
    const UIBox r = go->getComponent<UIRect>()->canvasRect();
    return r.center().x > 0 && r.center().x < UIRect::kReferenceWidth;
  }
};

TEST_F(Grid, TheStartScreenRequestOpensTheGridOnTheUnlockedPageInsteadOfALevel) {
  gameControll* gc = openGrid(25);
  ASSERT_NE(gc, nullptr);
  // The default of -1 tells a missing key from a stored 0: the request has to be used up by
  // writing 0, or the next load would open the grid again.
  EXPECT_EQ(Prefs::GetInt("select_level_in_start", -1), 0);
  EXPECT_FALSE(gc->levelTam);
  EXPECT_TRUE(gc->panelSelectLevel->activeSelf());
  // Pages count from 0 and hold ten levels, so level 25 is on page 2 with levels 21 to 30. The
  // four button checks below sit on both sides of that page's edges.
  EXPECT_EQ(gc->positionLevel, 2);
  EXPECT_FLOAT_EQ(gc->panelOfPL1->position().x, gc->vtStart1.at(2)->position().x);
  EXPECT_TRUE(onScreen(button(gc, 21)));
  EXPECT_TRUE(onScreen(button(gc, 30)));
  EXPECT_FALSE(onScreen(button(gc, 20)));
  EXPECT_FALSE(onScreen(button(gc, 31)));
  EXPECT_EQ(gc->textStartLV->text, "PLAY LEVEL 25");
}

TEST_F(Grid, WithoutTheRequestTheUnlockedLevelLoadsAtOnce) {
  // No request is stored here, so the first step loads level 2 itself and the grid panel stays
  // closed.
  Prefs::SetInt("lU", 2);
  engine_->loadSceneNow(1);
  ASSERT_EQ(engine_->lastLoadError(), "");
  engine_->step();
  gameControll* gc = gameControll::instance;
  ASSERT_NE(gc, nullptr);
  EXPECT_TRUE(gc->levelTam);
  EXPECT_EQ(gc->levelLuu, 2);
  EXPECT_FALSE(gc->panelSelectLevel->activeSelf());
}

TEST_F(Grid, ButtonsShowNumbersUpToTheUnlockedLevelAndLocksAfter) {
  gameControll* gc = openGrid(3);
  ASSERT_NE(gc, nullptr);
  for (int level = 1; level <= 50; ++level) {
    const bool open = level <= 3;
    auto* img = button(gc, level)->getComponent<UIImage>();
    // Locked multiples of ten get the boss picture, except 50: level 20 shows imgBoss1, while 50
    // and 19 show defaultBtLevel.
    EXPECT_EQ(img->sprite, open ? gc->afterBtLevel : (level % 10 == 0 && level < 50 ? gc->imgBoss1 : gc->defaultBtLevel))
        << level;
    // A locked button has its number text filled in as well; the text object is just inactive.
    EXPECT_EQ(gc->textBT.at(level - 1)->gameObject()->activeSelf(), open) << level;
    EXPECT_EQ(gc->textBT.at(level - 1)->text, std::to_string(level));
  }
  // Buttons above the maximum level are hidden.
  EXPECT_TRUE(button(gc, 50)->activeSelf());
  EXPECT_FALSE(button(gc, 51)->activeSelf());
  EXPECT_FALSE(button(gc, 100)->activeSelf());
}

TEST_F(Grid, ALockedLevelDoesNothingAndAPlayableOneLoads) {
  gameControll* gc = openGrid(3);
  ASSERT_NE(gc, nullptr);
  // Kept for comparison, so the locked tap is checked against whatever value opening the grid
  // left.
  const int before = gc->levelLuu;
  // click() returns true for a locked level too, so its result does not tell whether a level
  // loaded; levelTam does.
  EXPECT_TRUE(gc->levelBt.at(4)->click());  // level 5: locked
  engine_->step();
  EXPECT_FALSE(gc->levelTam);
  EXPECT_EQ(gc->levelLuu, before);
  EXPECT_TRUE(gc->panelSelectLevel->activeSelf());

  EXPECT_TRUE(gc->levelBt.at(2)->click());  // level 3: the highest unlocked
  engine_->step();
  ASSERT_TRUE(gc->levelTam);
  EXPECT_EQ(gc->levelTam->name(), "C02");
  EXPECT_EQ(gc->levelLuu, 3);
  EXPECT_FALSE(gc->panelSelectLevel->activeSelf());
}

TEST_F(Grid, WithUnlockingOffEveryLevelIsPlayable) {
  Data::Unlock_level.set(false);
  gameControll* gc = openGrid(1);
  ASSERT_NE(gc, nullptr);
  // Called directly, without a button. "lU" is 1, so level 7 would be locked if the setting were
  // on.
  gc->selectLevel(7);
  ASSERT_TRUE(gc->levelTam);
  EXPECT_EQ(gc->levelTam->name(), "C06");
  EXPECT_EQ(gc->levelLuu, 7);
}

TEST_F(Grid, ALevelWithoutATemplateLeavesTheGrid) {
  Prefs::SetString("mapLoadOder", "C00_C01_Q77_C03");
  // Level 3 is below the unlocked 5, so the unknown name "Q77" is what stops the load, not the
  // lock.
  gameControll* gc = openGrid(5);
  ASSERT_NE(gc, nullptr);
  gc->selectLevel(3);
  EXPECT_FALSE(gc->levelTam);
  EXPECT_TRUE(gc->panelSelectLevel->activeSelf());
}

TEST_F(Grid, StarsFollowTheSavedCountOfEachLevel) {
  struct Case { int saved; bool s1, s2, s3; };
  // Counts 0 to 3 light that many stars from the left; values outside that range, here 7 and -1,
  // light none.
  const std::vector<Case> cases{{0, false, false, false}, {1, true, false, false}, {2, true, true, false},
                                {3, true, true, true}, {7, false, false, false}, {-1, false, false, false}};
  // Case k belongs to level k + 1, so the count 2 at index 2 goes to "save_start3".
  for (size_t k = 0; k < cases.size(); ++k) Prefs::SetInt("save_start" + std::to_string(k + 1), cases[k].saved);
  gameControll* gc = openGrid(10);
  ASSERT_NE(gc, nullptr);
  for (size_t k = 0; k < cases.size(); ++k) {
    GameObject* bt = button(gc, static_cast<int>(k) + 1);
    const bool want[3] = {cases[k].s1, cases[k].s2, cases[k].s3};
    for (int s = 0; s < 3; ++s) {
      auto* star = bt->child("s" + std::to_string(s + 1))->getComponent<UIImage>();
      EXPECT_EQ(star->sprite, want[s] ? "ui/star" : "ui/star_empty") << "saved " << cases[k].saved << " star " << s + 1;
    }
  }
  // A star won later shows after the grid refresh.
  Prefs::SetInt("save_start1", 2);
  gc->setImgBT();
  EXPECT_EQ(button(gc, 1)->child("s2")->getComponent<UIImage>()->sprite, "ui/star");
}

TEST_F(Grid, ArrowsScrollOnePageAndShowThatPagesNumbers) {
  gameControll* gc = openGrid(15);
  ASSERT_NE(gc, nullptr);
  ASSERT_EQ(gc->positionLevel, 1);
  gc->backLevelSelect();  // back to page 0
  // Both arrows disappear as soon as the scroll starts and come back when it has ended, which
  // keeps a second tap from interrupting it.
  EXPECT_FALSE(gc->btLevelLeft->gameObject()->activeSelf());
  EXPECT_FALSE(gc->btLevelRight->gameObject()->activeSelf());
  // Ninety frames are enough for the scroll to finish, so the position below can be compared
  // exactly.
  for (int f = 0; f < 90; ++f) engine_->step();
  EXPECT_EQ(gc->positionLevel, 0);
  EXPECT_FLOAT_EQ(gc->panelOfPL1->position().x, 0.f);
  for (int level = 1; level <= 10; ++level) EXPECT_TRUE(onScreen(button(gc, level))) << level;
  EXPECT_FALSE(onScreen(button(gc, 11)));
  // Page 0 has no page before it, so the left arrow stays hidden after the scroll.
  EXPECT_FALSE(gc->btLevelLeft->gameObject()->activeSelf());
  EXPECT_TRUE(gc->btLevelRight->gameObject()->activeSelf());

  EXPECT_TRUE(gc->btLevelRight->click());  // on to page 1
  for (int f = 0; f < 90; ++f) engine_->step();
  EXPECT_EQ(gc->positionLevel, 1);
  for (int level = 11; level <= 20; ++level) EXPECT_TRUE(onScreen(button(gc, level))) << level;
  EXPECT_FALSE(onScreen(button(gc, 10)));
  EXPECT_FALSE(onScreen(button(gc, 21)));
  EXPECT_TRUE(gc->btLevelLeft->gameObject()->activeSelf());
  EXPECT_TRUE(gc->btLevelRight->gameObject()->activeSelf());
}

TEST_F(Grid, ThePageBackgroundFollowsTheThemeOfItsLevels) {
  // Names 12..21 (page 1) are candy-land levels: background index 7.
  std::string order = "C00";
  // Together with the first name this makes eleven C00 entries, so level 11, the first on page 1,
  // is still C00 although that page is expected to show ui/level_B.
  for (int k = 2; k <= 11; ++k) order += "_C00";
  for (int k = 12; k <= 21; ++k) order += "_B00";
  Prefs::SetString("mapLoadOder", order);
  gameControll* gc = openGrid(15);
  ASSERT_NE(gc, nullptr);
  auto* bg = gc->panelSelectLevel->getComponent<UIImage>();
  EXPECT_EQ(bg->sprite, "ui/level_B");
  // Sets the page by hand and lets unlockLevel refresh it without a scroll; the background image
  // is the same component with a new sprite.
  gc->positionLevel = 0;
  gc->unlockLevel();
  EXPECT_EQ(bg->sprite, "ui/level_C");
}

}  // namespace
