// The on-screen controls show only where they are used: after a touch (or on a touch device),
// not after keys or a pad; the saved setting forces them on or off; while they are hidden they
// are neither drawn nor pressed by a pointer, and the HUD's shot indicators carry the fire price
// and the ice stock instead.
#include <gtest/gtest.h>

#include <string>

#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "flow/touchControls.h"
#include "platform/core/InputMap.h"
#include "platform/media/UI.h"
#include "tests/GameplaySceneTest.h"

using namespace pl;

namespace {

// Each test starts in the gameplay scene with level 1 selected, 500 coins and no touch recorded.
// tc_ belongs to the scene loaded last, so a test that calls open() again must use the refreshed
// pointer.
class TouchButtons : public GameplaySceneTest {
 protected:
  void SetUp() override {
    GameplaySceneTest::SetUp();
    // The flag is static and outlives both scene and test, so it is cleared before the scene loads
    // and again in TearDown. Otherwise one test's touch would show the buttons in the next.
    touchControls::lastInputTouch = false;
    // Enough coins for a shot: with fewer than the price, the game switches btFire off itself, and
    // the checks on the controls would fail for that reason.
    Prefs::SetInt("coin", 500);
    open();
  }
  void TearDown() override {
    touchControls::lastInputTouch = false;
    GameplaySceneTest::TearDown();
  }
  // Also called in mid-test to load the scene afresh, which makes the new touchControls read the
  // saved setting. A failed ASSERT here leaves only this helper, not the test that called it.
  void open() {
    engine_->loadSceneNow(1);
    ASSERT_EQ(engine_->lastLoadError(), "");
    engine_->step();
    ASSERT_NE(gameControll::instance, nullptr);
    gameControll::instance->selectLevel1(1);
    engine_->step();
    tc_ = touchControls::instance;
    ASSERT_NE(tc_, nullptr);
  }
  // Looks in the UI draw order, because a hidden control stays active and its active flag would
  // not tell. A mistyped path is reported as a failure, so it cannot pass as "not drawn".
  bool drawn(const char* path) {
    GameObject* g = engine_->find(path);
    EXPECT_NE(g, nullptr) << path;
    for (GameObject* d : input::uiDrawOrder(*engine_))
      if (d == g) return true;
    return false;
  }
  // What a finger at the middle of the object's rectangle presses.
  UIButton* pressedAt(const char* path) {
    // The path must name an existing object with a UIRect.
    GameObject* g = engine_->find(path);
    return input::buttonAt(*engine_, g->getComponent<UIRect>()->canvasRect().center());
  }

  touchControls* tc_ = nullptr;
};

const char* const kControls[] = {"Canvas/listButton/btRunLeft", "Canvas/listButton/btRunRight", "Canvas/listButton/btJump",
                                 "Canvas/listButton/btFire", "Canvas/listButton/btFire_Ice"};

TEST_F(TouchButtons, HiddenWithoutATouchAndNotPressedByAPointer) {
  EXPECT_EQ(tc_->mode, touchControls::Follow);
  EXPECT_FALSE(tc_->buttonsShown);
  for (const char* c : kControls) {
    EXPECT_TRUE(engine_->find(c)->activeInHierarchy()) << c << ": the game's own switch is left alone";
    EXPECT_FALSE(drawn(c)) << c;
    EXPECT_EQ(pressedAt(c), nullptr) << c;
  }
  EXPECT_TRUE(engine_->find("Canvas/listButton/hudShots")->activeInHierarchy());
  // The console and the game still reach a hidden button.
  EXPECT_TRUE(engine_->find("Canvas/listButton/btFire_Ice")->getComponent<UIButton>()->click());
}

TEST_F(TouchButtons, ATouchShowsThemAndKeysHideThemAgain) {
  // touched() and keysUsed() act at once, so no engine step is needed before the checks.
  tc_->touched();
  EXPECT_TRUE(tc_->buttonsShown);
  for (const char* c : kControls) {
    EXPECT_TRUE(drawn(c)) << c;
    // Comparing with the control's own button also catches another button lying on top of it.
    EXPECT_EQ(pressedAt(c), engine_->find(c)->getComponent<UIButton>()) << c;
  }
  EXPECT_FALSE(engine_->find("Canvas/listButton/hudShots")->activeSelf()) << "the buttons carry price and stock";
  tc_->keysUsed();
  for (const char* c : kControls) EXPECT_FALSE(drawn(c)) << c;
  EXPECT_TRUE(engine_->find("Canvas/listButton/hudShots")->activeSelf());
}

TEST_F(TouchButtons, TheFrontEndsFlagIsFollowedFrameByFrame) {
  // Only the flag changes here, so a step must run before the component takes it up.
  touchControls::lastInputTouch = true;
  engine_->step();
  EXPECT_TRUE(drawn("Canvas/listButton/btJump"));
  touchControls::lastInputTouch = false;
  engine_->step();
  EXPECT_FALSE(drawn("Canvas/listButton/btJump"));
}

TEST_F(TouchButtons, TheSettingForcesThemAndIsSaved) {
  struct Case {
    int mode;
    bool touch, shown;
  } cases[] = {{0, false, false}, {0, true, true}, {1, false, true}, {1, true, true}, {2, true, false}, {2, false, false}};
  for (const auto& c : cases) {
    // Set before setMode(), which works out the visibility at once from the flag; no step runs in
    // between.
    touchControls::lastInputTouch = c.touch;
    tc_->setMode(c.mode);
    // The default -1 is no valid mode, so a setting that was never saved fails the check.
    EXPECT_EQ(Prefs::GetInt("touch_buttons", -1), c.mode);
    EXPECT_EQ(tc_->buttonsShown, c.shown) << "mode " << c.mode << " touch " << c.touch;
    EXPECT_EQ(drawn("Canvas/listButton/btRunLeft"), c.shown) << "mode " << c.mode << " touch " << c.touch;
  }
  // Read again by the next gameplay scene.
  tc_->setMode(touchControls::Always);
  // With no touch recorded, only the saved Always can show the buttons after the reload.
  touchControls::lastInputTouch = false;
  open();
  EXPECT_EQ(tc_->mode, touchControls::Always);
  EXPECT_TRUE(drawn("Canvas/listButton/btJump"));
  // The settings button's cycle: always -> never -> follow.
  tc_->nextMode();
  EXPECT_EQ(tc_->mode, touchControls::Never);
  tc_->nextMode();
  EXPECT_EQ(tc_->mode, touchControls::Follow);
}

TEST_F(TouchButtons, ThePausePanelsButtonCyclesTheSettingAndNamesIt) {
  GameObject* bt = engine_->find("Canvas/panelPause/card/btTouchButtons");
  ASSERT_NE(bt, nullptr);
  engine_->find("Canvas/panelPause")->setActive(true);
  const char* const labels[] = {"TOUCH BUTTONS: ON", "TOUCH BUTTONS: OFF", "TOUCH BUTTONS: AUTO"};
  // The test starts from Follow, so the first click gives Always and the third returns to Follow;
  // labels[i] belongs to modes[i].
  const int modes[] = {touchControls::Always, touchControls::Never, touchControls::Follow};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(bt->getComponent<UIButton>()->click());
    EXPECT_EQ(tc_->mode, modes[i]);
    EXPECT_EQ(Prefs::GetInt("touch_buttons", -1), modes[i]);
    EXPECT_EQ(engine_->find("Canvas/panelPause/card/btTouchButtons/label")->getComponent<UIText>()->text, labels[i]);
  }
}

TEST_F(TouchButtons, AnUnknownSettingIsRefusedAndAStoredOneFallsBackToFollowing) {
  // Never is set first so that a refused 7 can be told from a fallback to Follow.
  tc_->setMode(touchControls::Never);
  tc_->setMode(7);
  EXPECT_EQ(tc_->mode, touchControls::Never);
  EXPECT_EQ(Prefs::GetInt("touch_buttons", -1), touchControls::Never);
  // Written straight to Prefs, since setMode() would refuse it; the next scene then meets the bad
  // value while loading.
  Prefs::SetInt("touch_buttons", -3);
  open();
  EXPECT_EQ(tc_->mode, touchControls::Follow);
  EXPECT_NE(log::captured().find("touch buttons: setting -3 unknown"), std::string::npos);
}

TEST_F(TouchButtons, HudIndicatorsCarryTheFirePriceAndTheIceStock) {
  gameControll* gc = gameControll::instance;
  gc->priceOfBullets = 12;
  gc->updateTextPrice();
  gc->upDateCoin();
  engine_->step();
  EXPECT_EQ(engine_->find("Canvas/listButton/hudShots/fire/textFirePrice")->getComponent<UIText>()->text, "-12");
  EXPECT_TRUE(engine_->find("Canvas/listButton/hudShots/fire")->activeInHierarchy());
  // The HUD takes the stock from the ice button's own text, so writing "4" there is enough for it
  // to appear after one step.
  engine_->find("Canvas/listButton/btFire_Ice/txtBulletIce")->getComponent<UIText>()->text = "4";
  engine_->step();
  EXPECT_EQ(engine_->find("Canvas/listButton/hudShots/ice/textIceStock")->getComponent<UIText>()->text, "4");
  // Coins short of the price: no fire button, and no price in the HUD either.
  Prefs::SetInt("coin", 5);
  gc->upDateCoin();
  // 5 coins are below the price of 12: upDateCoin() switches btFire off, and the HUD indicator is
  // checked after the following step.
  engine_->step();
  EXPECT_FALSE(engine_->find("Canvas/listButton/btFire")->activeSelf());
  EXPECT_FALSE(engine_->find("Canvas/listButton/hudShots/fire")->activeInHierarchy());
}

}  // namespace
