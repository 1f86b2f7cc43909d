// The princess and her gift panel: the bubble next to her, the gifts the saved list offers (and
// the extra life left out at full lives), the roulette's stop step choosing the gift, the four
// payments, the roulette running in real time while the game is paused, her leaving the level on
// the panel's close and when the level options hide her.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bosses/Princess.h"
#include "bosses/panelPrincess.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "objects/addHeart.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/UI.h"
#include "player/player.h"
#include "state/Data.h"
#include "tests/PlacedKindTest.h"

using namespace pl;

namespace {

// Shared fixture for the princess and panel tests. Each test that needs a panel sets the saved
// gift list, builds the panel with makePanel() and wakes it with open(), because the offer is
// fixed at waking.
class PrincessTest : public PlacedKindTest {
 protected:
  void SetUp() override {
    PlacedKindTest::SetUp();
  }

  // A panel like the scene's: four gift icons side by side, the marker, the close button and
  // the caption. It wakes (reads the gift list) when `open` is called.
  panelPrincess* makePanel() {
    panel_ = engine_->createObject("panelPrincess_");
    // The panel is switched off before the component is added, so it cannot wake while its
    // references are still empty.
    panel_->setActive(false);
    auto* pp = panel_->addComponent<panelPrincess>();
    const char* names[] = {"head", "diamond", "impotal", "coin"};
    Ref<GameObject>* slots[] = {&pp->head, &pp->diamond, &pp->impotal, &pp->coin};
    for (int k = 0; k < 4; ++k) {
      GameObject* g = engine_->createObject(names[k], panel_);
      // The icons stand two units apart at x = -3, -1, 1 and 3. The distinct x values let a test
      // tell from the marker's position which gift was chosen.
      g->setLocalPosition({-3.0f + 2.0f * k, 0, 0});
      slots[k]->reset(g);
    }
    GameObject* focus = engine_->createObject("focus", panel_);
    focus->setLocalPosition({0, -1, 0});
    pp->focus.reset(focus);
    pp->btClose.reset(engine_->createObject("btClose", panel_));
    GameObject* caption = engine_->createObject("caption", panel_);
    caption->setLocalPosition({0, 0.5f, 0});
    pp->imgTextP.reset(caption);
    pp->textRewardedP.reset(caption->addComponent<UIText>());
    return pp;
  }
  // Call makePanel() first. The gift list and countHeart must also be set before this, since
  // waking the panel turns them into the list of offered gifts.
  void open() { panel_->setActive(true); }
  // Returns the names of the offered gifts in the panel's own order. An empty reference becomes
  // "?", so a lost icon shows up as a mismatch instead of a crash.
  std::vector<std::string> offered(const panelPrincess& pp) const {
    std::vector<std::string> out;
    for (const auto& g : pp.l) out.push_back(g ? g->name() : "?");
    return out;
  }

  // Null until makePanel() sets it, so open() and lookups of the panel's children depend on that
  // call.
  GameObject* panel_ = nullptr;
};

// ---- the princess ---------------------------------------------------------------------------

TEST_F(PrincessTest, BubbleShowsWhileThePlayerStandsNextToHer) {
  GameObject* go = engine_->instantiate("Princess", {0, 0, 0}, identityRotation());
  ASSERT_NE(go, nullptr) << engine_->lastLoadError();
  auto* pr = go->getComponent<Princess>();
  ASSERT_TRUE(pr->WV);
  EXPECT_FALSE(pr->WV->activeSelf());
  // An object with another tag goes first, to prove that the bubble reacts to the "player" tag and
  // not to just any contact.
  GameObject* other = engine_->createObject("rock");
  other->setTag("rock");
  pr->onTriggerBegin(touching(other));
  EXPECT_FALSE(pr->WV->activeSelf());
  GameObject* pl = engine_->createObject("player");
  pl->setTag("player");
  pr->onTriggerBegin(touching(pl));
  EXPECT_TRUE(pr->WV->activeSelf());
  pr->onTriggerEnd(touching(pl));
  EXPECT_FALSE(pr->WV->activeSelf());
}

TEST_F(PrincessTest, BubbleButtonReachesThePrincess) {
  GameObject* go = engine_->instantiate("Princess", {0, 0, 0}, identityRotation());
  auto* pr = go->getComponent<Princess>();
  auto* button = pr->WV->getComponent<UIButton>();
  ASSERT_NE(button, nullptr);
  // The bubble starts hidden, so it is shown before the click, as it would be with the player
  // beside her.
  pr->WV->setActive(true);
  // Without a loaded video the notice shows and she stays.
  EXPECT_TRUE(button->click());
  EXPECT_TRUE(go->activeSelf());
}

TEST_F(PrincessTest, ClosingThePanelSendsHerAwayAndResumesTime) {
  GameObject* go = engine_->instantiate("Princess", {0, 0, 0}, identityRotation());
  auto* cc = engine_->createObject("Canvas")->addComponent<canvasControll>();
  GameObject* panel = engine_->createObject("panelPrincess_");
  cc->panelPrincess_.reset(panel);
  // Time is stopped beforehand so that the final scale of 1 can only come from closing the panel.
  Time::setTimeScale(0);
  gc_->closePamelPanelPrincess();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1);
}

struct OptionCase {
  const char* name;
  const char* showPrincess;
  bool shown;
};
// Makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
class PrincessOption : public PrincessTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(PrincessOption, LevelOptionsHideHer) {
  const OptionCase& c = GetParam();
  // The case's text is spliced in between JSON quotes as it stands, so it must not hold quotes or
  // backslashes. The entry's name, C07, is also the name of the root object created below.
  Data::JsonConfigMap.set(std::string(R"({"map":[{"name":"C07","list_object_show":"object01","show_heart":"true",)") +
                          R"("show_princess":")" + c.showPrincess +
                          R"(","show_energy_tank":"false","show_bullet_infinite":"false"}]})");
  GameObject* root = engine_->createObject("C07");
  GameObject* princess = engine_->instantiate("Princess", {0, 0, 0}, identityRotation(), root);
  ASSERT_NE(princess, nullptr) << engine_->lastLoadError();
  // levelControll joins the same root after the princess is in place, and a single engine step is
  // enough for the option to take effect.
  engine_->createObject("session", root)->addComponent<levelControll>();
  engine_->step();
  EXPECT_EQ(princess->activeSelf(), c.shown);
}
// Only the exact text "false" hides her. The comparison is case-sensitive, so "False" leaves her
// visible.
const OptionCase kOptions[] = {{"hidden", "false", false}, {"shown", "true", true}, {"anyOtherTextShows", "False", true}};
// The case name becomes part of the test name, so it has to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Options, PrincessOption, ::testing::ValuesIn(kOptions),
                         [](const ::testing::TestParamInfo<OptionCase>& i) { return std::string(i.param.name); });

// ---- the gifts on offer ---------------------------------------------------------------------

struct OfferCase {
  const char* name;
  const char* list;
  int hearts;
  std::vector<std::string> gifts;
};
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }
class GiftOffer : public PrincessTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(GiftOffer, TheSavedListNamesTheGifts) {
  const OfferCase& c = GetParam();
  Data::princess_gift_list.set(c.list);
  gc_->countHeart = c.hearts;
  panelPrincess* pp = makePanel();
  open();
  EXPECT_EQ(pp->listGift, c.list);
  EXPECT_EQ(offered(*pp), c.gifts);
  // The life's icon must be visible exactly when it is on offer; an icon left out of the list is
  // also hidden.
  EXPECT_EQ(pp->head->activeSelf(), std::find(c.gifts.begin(), c.gifts.end(), "head") != c.gifts.end());
}
// The words in the list differ from the icon names: "heart" offers the head icon and "immportal"
// the impotal one, while "head" matches nothing. The order is the panel's, not the list's, so
// "coin_heart" gives head, then coin. Four hearts count as full lives.
const OfferCase kOffers[] = {
    {"defaultListNeverOffersTheLife", "head_diamond_immportal_coin", 3, {"diamond", "impotal", "coin"}},
    {"allFour", "heart_diamond_immportal_coin", 3, {"head", "diamond", "impotal", "coin"}},
    {"fullLivesLeaveTheLifeOut", "heart_diamond_immportal_coin", 4, {"diamond", "impotal", "coin"}},
    {"lifeAndCoin", "coin_heart", 2, {"head", "coin"}},
    {"nothingKnown", "gold_silver", 3, {}},
};
INSTANTIATE_TEST_SUITE_P(Lists, GiftOffer, ::testing::ValuesIn(kOffers),
                         [](const ::testing::TestParamInfo<OfferCase>& i) { return std::string(i.param.name); });

struct StopCase {
  int step;
  const char* gift;
};
class StopStep : public PrincessTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopStep, WithAllFourTheStopStepPicksTheGift) {
  Data::princess_gift_list.set("heart_diamond_immportal_coin");
  panelPrincess* pp = makePanel();
  open();
  ASSERT_NE(pp->giftAt(GetParam().step), nullptr);
  EXPECT_EQ(pp->giftAt(GetParam().step)->name(), GetParam().gift);
}
// The gift's index is the step modulo the number of gifts: 4 mod 4 = 0 gives head, and 11 mod 4 =
// 3 gives coin.
const StopCase kStops[] = {{4, "head"}, {5, "diamond"}, {6, "impotal"}, {7, "coin"},
                           {8, "head"}, {9, "diamond"}, {10, "impotal"}, {11, "coin"}};
// StopCase has no name field, so the test name is built from the step, as in "step4".
INSTANTIATE_TEST_SUITE_P(Steps, StopStep, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& i) { return "step" + std::to_string(i.param.step); });

// ---- payments -------------------------------------------------------------------------------

struct PayCase {
  const char* name;
  const char* gift;
  const char* caption;
  int coins;   // added to "coin"
  int hearts;  // added to countHeart
  bool immortal;
};
void PrintTo(const PayCase& c, std::ostream* os) { *os << c.name; }
class GiftPay : public PrincessTest, public ::testing::WithParamInterface<PayCase> {};

TEST_P(GiftPay, EachGiftPaysItsReward) {
  const PayCase& c = GetParam();
  // Starting from 20 coins shows that a payment is added to the balance and does not replace it:
  // the gem must leave 120.
  Prefs::SetInt("coin", 20);
  gc_->countHeart = 2;
  GameObject* level = engine_->createObject("C03");
  auto* lc = engine_->createObject("session", level)->addComponent<levelControll>();
  player* p = engine_->instantiate("player", {0, 0, 0}, identityRotation())->getComponent<player>();
  Data::princess_gift_list.set("heart_diamond_immportal_coin");
  panelPrincess* pp = makePanel();
  open();
  // The icon is found by its object name, so the gift column of the table must match the names
  // given in makePanel().
  GameObject* gift = panel_->child(c.gift);
  EXPECT_EQ(pp->pay(gift), c.caption);
  EXPECT_EQ(Prefs::GetInt("coin", 0), 20 + c.coins);
  // The level's counter starts at zero and takes in only the payment, not the 20 coins already
  // saved.
  EXPECT_EQ(lc->countCoinInLevel, c.coins);
  EXPECT_EQ(gc_->countHeart, 2 + c.hearts);
  EXPECT_EQ(p->isImmortal, c.immortal);
}
// The gem is paid out as 100 coins, and the life and the super power leave the balance alone. The
// captions are compared in full, so a change of wording in the panel must be repeated here.
const PayCase kPays[] = {
    {"life", "head", "You got 1 more chance", 0, 1, false},
    {"gem", "diamond", "You got 1 gem", 100, 0, false},
    {"superPower", "impotal", "You got super power", 0, 0, true},
    {"coins", "coin", "You got 50 coin", 50, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Gifts, GiftPay, ::testing::ValuesIn(kPays),
                         [](const ::testing::TestParamInfo<PayCase>& i) { return std::string(i.param.name); });

TEST_F(PrincessTest, FourthLifeSwitchesTheLevelsExtraHeartOff) {
  GameObject* heart = engine_->createObject("addHeart");
  heart->addComponent<addHeart>();
  Data::princess_gift_list.set("heart");
  panelPrincess* pp = makePanel();
  gc_->countHeart = 2;
  open();
  // pay() is called directly, without the roulette. The first call raises the lives from 2 to 3
  // and the second to 4, the full count at which the level's heart goes away.
  pp->pay(pp->head.get());
  EXPECT_TRUE(heart->activeSelf()) << "three lives: the heart stays";
  pp->pay(pp->head.get());
  EXPECT_EQ(gc_->countHeart, 4);
  EXPECT_FALSE(heart->activeSelf());
}

// ---- the roulette ---------------------------------------------------------------------------

// The stop step is drawn from 4 to 11 inclusive, every value reachable; with the four gifts on
// offer steps 4 to 11 stop on gifts 0, 1, 2, 3, 0, 1, 2, 3, the highlighted one.
TEST_F(PrincessTest, StopStepsRunFromFourToElevenAndPickTheGiftsInTurn) {
  Data::princess_gift_list.set("heart_diamond_immportal_coin");
  gc_->countHeart = 2;  // not at full lives: the extra life is on offer too
  panelPrincess* pp = makePanel();
  open();
  ASSERT_EQ(pp->l.size(), 4u);
  std::set<int> seen;
  // Fixed seeds make the draws repeatable, and sixty rounds are enough for all eight stop steps to
  // turn up.
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    Random::seed(seed);
    pp->selectRewad();
    // The stop step is drawn shortly after the start, so the test lets a little time pass before
    // reading phu1.
    run(0.2);
    const int stop = pp->phu1;
    ASSERT_GE(stop, 4) << "seed " << seed;
    ASSERT_LE(stop, 11) << "seed " << seed;
    seen.insert(stop);
    // A roulette step takes about 0.3 seconds, so a stop at 4 needs about 1.2 seconds; the extra
    // 0.2 is slack.
    run(0.3 * stop + 0.2);
    ASSERT_EQ(pp->countT, stop);
    const int gift = (stop - 4) % 4;  // 4 -> 0, 5 -> 1, ... 8 -> 0 ...
    EXPECT_EQ(pp->giftAt(stop), pp->l[static_cast<size_t>(gift)].get()) << "step " << stop;
    EXPECT_EQ(pp->l[static_cast<size_t>(gift)]->localScale().x, 1.2f) << "step " << stop << " highlights its gift";
  }
  // Comparing the whole set catches both a value that is never drawn and one outside the range.
  EXPECT_EQ(seen, (std::set<int>{4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(PrincessTest, RouletteRunsWhilePausedAndPaysTheGiftItStopsOn) {
  Prefs::SetInt("coin", 0);
  Data::princess_gift_list.set("head_diamond_immportal_coin");  // three gifts: no life
  panelPrincess* pp = makePanel();
  open();
  ASSERT_EQ(pp->l.size(), 3u);
  Random::seed(11);
  // A time scale of zero is the pause. The roulette still has to advance, so its waits must not
  // depend on scaled time.
  Time::setTimeScale(0);
  pp->selectRewad();
  engine_->step();
  EXPECT_FALSE(pp->btClose->activeSelf()) << "no closing while the roulette runs";
  run(0.2);
  EXPECT_GE(pp->phu1, 4);
  EXPECT_LE(pp->phu1, 11);
  const int stop = pp->phu1;
  // The gift is worked out before the roulette ends, which makes the checks below a real
  // prediction. With three gifts, a stop at 7 gives 7 mod 3 = 1, the impotal.
  GameObject* expected = pp->giftAt(stop);
  run(0.3 * stop + 0.1);
  EXPECT_EQ(pp->countT, stop);
  EXPECT_EQ(expected->localScale().x, 1.2f) << "the paid gift is the highlighted one";
  // Only x is compared, because the marker sits one unit below the row of icons.
  EXPECT_NEAR(pp->focus->position().x, expected->position().x, 1e-5);
  EXPECT_TRUE(pp->imgTextP->activeSelf());
  const std::string caption = pp->textRewardedP->text;
  const int coins = Prefs::GetInt("coin", 0);
  // Which gift comes up depends on the seeded draw, so every possible payment has its own branch.
  if (expected == pp->diamond.get()) {
    EXPECT_EQ(caption, "You got 1 gem");
    EXPECT_EQ(coins, 100);
  } else if (expected == pp->coin.get()) {
    EXPECT_EQ(caption, "You got 50 coin");
    EXPECT_EQ(coins, 50);
  } else {
    EXPECT_EQ(caption, "You got super power");
    EXPECT_EQ(coins, 0);
  }
  // Gives the caption time to finish and hide, after which the close button returns.
  run(2.2);
  EXPECT_FALSE(pp->imgTextP->activeSelf());
  EXPECT_TRUE(pp->btClose->activeSelf());
  EXPECT_NEAR(pp->imgTextP->localPosition().y, pp->vtStart, 1e-5) << "the caption is back at rest";
  EXPECT_EQ(Prefs::GetInt("coin", 0), coins) << "paid once";
}

TEST_F(PrincessTest, FullLivesCycleOverTheOtherGifts) {
  Data::princess_gift_list.set("heart_diamond_immportal_coin");
  gc_->countHeart = 4;
  panelPrincess* pp = makePanel();
  open();
  // Covers the full range of stop steps, so no draw can land on the life while it is left out.
  for (int step = 4; step <= 11; ++step) EXPECT_NE(pp->giftAt(step), pp->head.get()) << step;
  EXPECT_EQ(pp->giftAt(4), pp->impotal.get()) << "4 mod 3 gifts";
}

TEST_F(PrincessTest, NoGiftOnOfferOnlyShowsTheCloseButton) {
  // "none" matches no known gift, so the offer is empty. giftAt() must then return null, as there
  // is no count to take the step modulo of.
  Data::princess_gift_list.set("none");
  panelPrincess* pp = makePanel();
  open();
  Time::setTimeScale(0);
  pp->selectRewad();
  run(0.3);
  EXPECT_TRUE(pp->btClose->activeSelf());
  EXPECT_EQ(pp->giftAt(5), nullptr);
}

}  // namespace
