// The shop: its record read once on creation, rentals over sessions, coin prices against the
// balance, watched-video counts, the goods in use and the skills. Each case builds the shipped
// shop panel template and drives the shop as its buttons do.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ads/controllEvent.h"
#include "menus/shop.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/UI.h"
#include "platform/sdk/Analytics.h"
#include "tests/EngineTest.h"

using namespace pl;

namespace {

// The shared fixture. A case saves its Prefs first, then builds the panel with openShop or
// createShop, because the shop reads its record on creation and writes its labels on opening.
// Values stored after that reach the shop only where a button press or another openShop reads them
// again.
class ShopTest : public EngineTest {
 protected:
  // Points the engine at the project's own content directory, so that instantiate("PanelShop")
  // finds the shipped template with its widgets already bound to the shop's fields.
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }

  // The shop panel as a scene holds it, opened the way the start screen opens it.
  shop* openShop() {
    // The panel has to be active before shop::instance is read. If no shop has registered itself
    // by then, the result is null, which the cases catch with ASSERT_NE before using it.
    panel_ = engine_->instantiate("PanelShop");
    panel_->setActive(true);
    shop* s = shop::instance;
    if (s) s->openShop();
    return s;
  }
  // Stops short of shop::openShop, so a case sees the fields just as creation left them, or can
  // change the saved record between creation and opening.
  shop* createShop() {
    panel_ = engine_->instantiate("PanelShop");
    panel_->setActive(true);
    return shop::instance;
  }
  // Takes a path relative to the card of the panel, for example "panelBullet" for
  // "panelShop/card/panelBullet".
  GameObject* child(const std::string& path) { return engine_->find("panelShop/card/" + path); }
  // Tests the whole chain of parents, so an object that is itself active under a hidden parent
  // counts as not shown. A path that finds nothing fails the case instead of passing silently as
  // hidden.
  bool shown(const std::string& path) {
    GameObject* g = child(path);
    EXPECT_NE(g, nullptr) << path;
    return g && g->activeInHierarchy();
  }
  std::string text(const pl::Ref<UIText>& t) { return t ? t->text : std::string("<none>"); }

  // The panel built last. A case that needs a second shop destroys this one and steps the engine
  // before it builds the next.
  GameObject* panel_ = nullptr;
};

// ---------------------------------------------------------------- the record

struct RecordCase {
  // Becomes the suffix of the generated test name, so it has to be unique within the table and
  // made of letters and digits.
  const char* name;
  const char* saved;  // "config_shop"
  // The expected fields, in the order the table lists them. Their names differ from the record's
  // keys: coin_buy_skin1 feeds coinBt1, coin_buy_bullet2 feeds BcoinBt2 and
  // amount_ball_free_inShop feeds amount_ball_free.
  float coinBt1, coinBt2, adsBt1, session_skin2, levelUnlockSkin1, BcoinBt2, amount_ball_free;
};
// GoogleTest finds this overload by the parameter's type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class ShopRecord : public ShopTest, public ::testing::WithParamInterface<RecordCase> {};

// The raw text is kept in config_shop even when it cannot be parsed; only the fields made from it
// fall back to defaults.
TEST_P(ShopRecord, FeedsTheShopFields) {
  const RecordCase& c = GetParam();
  Prefs::SetString("config_shop", c.saved);
  shop* s = createShop();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->config_shop, c.saved);
  EXPECT_FLOAT_EQ(s->coinBt1, c.coinBt1);
  EXPECT_FLOAT_EQ(s->coinBt2, c.coinBt2);
  EXPECT_FLOAT_EQ(s->adsBt1, c.adsBt1);
  EXPECT_FLOAT_EQ(s->session_skin2, c.session_skin2);
  EXPECT_FLOAT_EQ(s->levelUnlockSkin1, c.levelUnlockSkin1);
  EXPECT_FLOAT_EQ(s->BcoinBt2, c.BcoinBt2);
  EXPECT_FLOAT_EQ(s->amount_ball_free, c.amount_ball_free);
}

// Two sets of defaults must stay apart. Text that cannot be read as a record leaves the shop's own
// values, such as price 1000 and level 4, while a readable object fills its gaps with 999 and 10.
// One field of the wrong type rejects the whole record: "cheap" gives 1000, not 999. In
// SeveralFields the shop takes 30 from amount_ball_free_inShop and ignores the 7 under
// amount_ball_free.
INSTANTIATE_TEST_SUITE_P(
    Shop, ShopRecord,
    ::testing::Values(
        // shop defaults
        RecordCase{"NeverConfigured", "_", 1000, 2000, 10, 100000, 4, 400, 15},
        RecordCase{"NotJson", "{coin_buy_skin1: 5", 1000, 2000, 10, 100000, 4, 400, 15},
        RecordCase{"WrongFieldType", R"({"coin_buy_skin1": "cheap"})", 1000, 2000, 10, 100000, 4, 400, 15},
        RecordCase{"NotAnObject", "[1, 2, 3]", 1000, 2000, 10, 100000, 4, 400, 15},
        // a readable record: its missing fields take the record defaults
        RecordCase{"OneField", R"({"coin_buy_skin1": 1500})", 1500, 2000, 20, 5, 10, 2000, 15},
        RecordCase{"EmptyObject", "{}", 999, 2000, 20, 5, 10, 2000, 15},
        RecordCase{"SeveralFields",
                   R"({"coin_buy_bullet2": 250, "session_skin2": 100000, "levelUnlockSkin1": 2,
                       "amount_ball_free_inShop": 30, "amount_ball_free": 7})",
                   999, 2000, 20, 100000, 2, 250, 30}),
    [](const ::testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

// The price is changed to 10 between creation and opening. Both the field and the label still say
// 1500, so opening formats the values already held and does not parse the record again.
TEST_F(ShopTest, RecordIsReadOnceOnCreation) {
  Prefs::SetString("config_shop", R"({"coin_buy_skin1": 1500})");
  shop* s = createShop();
  ASSERT_NE(s, nullptr);
  Prefs::SetString("config_shop", R"({"coin_buy_skin1": 10})");
  s->openShop();
  EXPECT_FLOAT_EQ(s->coinBt1, 1500);
  EXPECT_EQ(text(s->textcoinBt1), "1500");
}

// The "_" case runs first and proves the log free of the message, so finding it later ties it to
// the broken record. The first panel is destroyed and the engine stepped in between, because only
// a newly created shop reads the record.
TEST_F(ShopTest, UnreadableRecordIsLoggedUnlessNeverConfigured) {
  Prefs::SetString("config_shop", "_");
  createShop();
  EXPECT_EQ(log::captured().find("shop: record unreadable"), std::string::npos);
  engine_->destroy(panel_);
  engine_->step();
  Prefs::SetString("config_shop", "{broken");
  createShop();
  EXPECT_NE(log::captured().find("shop: record unreadable"), std::string::npos);
}

// ---------------------------------------------------------------- opening: notes, locks

struct NoteCase {
  const char* name;
  // Rental length in sessions, written to the record as a whole number.
  float length;
  const char* note;
};
void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class ShopRentalNote : public ShopTest, public ::testing::WithParamInterface<NoteCase> {};

// One length goes to a skin and to a bullet, which shows that both kinds of goods word their note
// by the same rule.
TEST_P(ShopRentalNote, ShowsTheRentalLength) {
  const NoteCase& c = GetParam();
  Prefs::SetString("config_shop", "{\"session_skin2\": " + std::to_string(static_cast<int>(c.length)) +
                                      ", \"session_bullet3\": " + std::to_string(static_cast<int>(c.length)) + "}");
  shop* s = openShop();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(text(s->textNoteBt2), c.note);
  EXPECT_EQ(text(s->BtextNoteBt3), c.note);
  // The record default (5) for the others.
  EXPECT_EQ(text(s->textNoteBt1), "Rent for 5 round");
}

// The limit itself counts as unlimited: 100000 and 250000 lose the number, 99999 still shows it.
INSTANTIATE_TEST_SUITE_P(Shop, ShopRentalNote,
                         ::testing::Values(NoteCase{"Unlimited100000", 100000, "Unlimited"},
                                           NoteCase{"MoreThanUnlimited", 250000, "Unlimited"},
                                           NoteCase{"JustBelow", 99999, "Rent for 99999 round"},
                                           NoteCase{"OneSession", 1, "Rent for 1 round"}),
                         [](const ::testing::TestParamInfo<NoteCase>& i) { return std::string(i.param.name); });

// The coin label stops at 99999 although 123456 are saved. A view label shows the saved count
// followed by a slash, and a counter that was never saved reads as 0.
TEST_F(ShopTest, OpeningWritesPricesCountsAndThePlayLabel) {
  Prefs::SetInt("lU", 9);
  Prefs::SetInt("coin", 123456);
  Prefs::SetInt("count_view_ads_skin2", 3);
  Prefs::SetInt("count_view_ads_infinite", 1);
  shop* s = openShop();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(text(s->textStratLV), "PLAY LEVEL 9");
  EXPECT_EQ(text(s->textCoin), "99999");
  EXPECT_EQ(text(s->textCoinBt2), "2000");
  EXPECT_EQ(text(s->textBtBuyAds3), "30");
  EXPECT_EQ(text(s->BtextCoinBt2), "400");
  EXPECT_EQ(text(s->textView_ads_skin2), "3/");
  EXPECT_EQ(text(s->textView_ads_skin1), "0/");
  EXPECT_EQ(text(s->StextView_ads_skin3), "1/");
  EXPECT_EQ(text(s->textNameFreeBall), "15 BALL");
  // Opens on the characters tab.
  EXPECT_TRUE(shown("panelCharacter"));
  EXPECT_FALSE(shown("panelBullet"));
  EXPECT_FALSE(shown("listE_I"));
  // The open tab's button carries the Default sprite and the other button the After sprite, which
  // is easy to read the wrong way round.
  EXPECT_EQ(s->btoC->sprite, s->spriteBtcharacterDefault);
  EXPECT_EQ(s->btoB->sprite, s->spriteBtcharacterAfter);
}

// Reaching the unlock level is enough: at level 8, skin 2 with unlock level 8 is open. The list of
// buttons and the unlock text of a good exclude each other, so both are checked.
TEST_F(ShopTest, GoodsAboveTheLevelReachedAreLocked) {
  Prefs::SetInt("lU", 8);  // skin 1 (4) and skin 2 (8) open, skin 3 (16) locked
  shop* s = openShop();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->listBt1->activeSelf());
  EXPECT_TRUE(s->listBt2->activeSelf());
  EXPECT_FALSE(s->text_unlock_Skin2->gameObject()->activeSelf());
  EXPECT_FALSE(s->ListBt3->activeSelf());
  EXPECT_TRUE(s->text_unlock_Skin3->gameObject()->activeSelf());
  EXPECT_EQ(text(s->text_unlock_Skin3), "Complete level 16");
  // Bullets: 2 opens at 6, 3 at 12.
  EXPECT_TRUE(s->BlistBt2->activeSelf());
  // Level 8 is past the 6 of bullet 2 but short of the 12 of bullet 3.
  EXPECT_FALSE(s->BListBt3->activeSelf());
  EXPECT_EQ(text(s->Btext_unlock_Skin3), "Complete level 12");
}

// Bullet 3 from the daily gift is usable before its level; an owned bullet 2 is not.
TEST_F(ShopTest, DailyBullet3IsUsableBeforeItsLevelButBullet2IsNot) {
  Prefs::SetInt("lU", 1);
  Prefs::SetInt("session", 3);
  Prefs::SetInt("boughtBullet3", 1);
  // A rental key holds the session in which the rental ends, not its length. Both rentals here are
  // still running in session 3, so the level alone makes the difference between the two bullets.
  Prefs::SetInt("bullet3_RentalTerm", 3 + 10000);
  Prefs::SetInt("boughtBullet2", 1);
  Prefs::SetInt("bullet2_RentalTerm", 3 + 5);
  shop* s = openShop();
  ASSERT_NE(s, nullptr);
  s->openBullet();
  EXPECT_FALSE(s->Btext_unlock_Skin3->gameObject()->activeSelf());
  EXPECT_TRUE(s->BListBt3->activeSelf());
  // activeInHierarchy also needs the parents to be active, so openBullet has to switch to the
  // bullet tab before this check.
  EXPECT_TRUE(s->BbtUse3->activeInHierarchy());
  EXPECT_TRUE(s->Btext_unlock_Skin2->gameObject()->activeSelf());
  EXPECT_FALSE(s->BlistBt2->activeSelf());
}

// ---------------------------------------------------------------- buying for coins

struct PriceCase {
  const char* name;
  // A pointer to the shop method behind the buy button, so one test body can press seven different
  // buttons.
  void (shop::*buy)();
  int price;          // the shop default of that good
  const char* owned;  // ownership key, or the skill count
  int gained;         // ownership value or count after a purchase
};
void PrintTo(const PriceCase& c, std::ostream* os) { *os << c.name; }

class ShopPrice : public ShopTest, public ::testing::WithParamInterface<PriceCase> {};

// The price must be strictly below the balance. For skin 1, 1000 coins buy nothing and stay 1000,
// while 1001 buy it and leave 1. The balance is set after opening, so the purchase has to read the
// saved coins at the press and not a value remembered from openShop.
TEST_P(ShopPrice, ExactlyThePriceIsNotEnoughOneCoinMoreIs) {
  const PriceCase& c = GetParam();
  // Past the unlock level of each good, so that only the price can refuse a purchase.
  Prefs::SetInt("lU", 50);
  Prefs::SetInt("session", 2);
  shop* s = openShop();
  ASSERT_NE(s, nullptr);

  Prefs::SetInt("coin", c.price);
  (s->*c.buy)();
  EXPECT_EQ(Prefs::GetInt("coin", -1), c.price);
  EXPECT_EQ(Prefs::GetInt(c.owned, 0), 0);

  Prefs::SetInt("coin", c.price + 1);
  (s->*c.buy)();
  EXPECT_EQ(Prefs::GetInt("coin", -1), 1);
  EXPECT_EQ(Prefs::GetInt(c.owned, 0), c.gained);
  EXPECT_EQ(text(s->textCoin), "1");
}

// The record is never saved here, so the prices are the shop's own defaults. The shot pack adds 15
// because that is the default amount_ball_free; energy adds one at a time.
INSTANTIATE_TEST_SUITE_P(
    Shop, ShopPrice,
    ::testing::Values(PriceCase{"Skin1", &shop::btBuyByCoin1, 1000, "boughtSkin1", 1},
                      PriceCase{"Skin2", &shop::btBuyByCoin2, 2000, "boughtSkin2", 1},
                      PriceCase{"Skin3", &shop::btBuyByCoin3, 3000, "boughtSkin3", 1},
                      PriceCase{"Bullet2", &shop::BbtBuyByCoin2, 400, "boughtBullet2", 1},
                      PriceCase{"Bullet3", &shop::BbtBuyByCoin3, 3000, "boughtBullet3", 1},
                      PriceCase{"Energy", &shop::SbtBuyByCoin2, 50, "count_enegry", 1},
                      PriceCase{"ShotPack", &shop::SbtBuyByCoin3, 50, "count_infinite", 15}),
    [](const ::testing::TestParamInfo<PriceCase>& i) { return std::string(i.param.name); });

// The event object is created and stepped before the shop opens, so that it is in place when the
// purchase reports its event.
TEST_F(ShopTest, CoinPurchaseSwapsTheBuyButtonsForUseAndSendsTheSkinName) {
  engine_->createObject("events")->addComponent<controllEvent>();
  engine_->step();
  Prefs::SetInt("lU", 50);
  Prefs::SetInt("session", 4);
  Prefs::SetInt("coin", 5000);
  shop* s = openShop();
  ASSERT_NE(s, nullptr);
  // Taking the events also empties the queue. What came before is dropped here, so the single
  // event counted below belongs to the purchase.
  analytics::client().takeEvents();
  s->btBuyByCoin2();
  EXPECT_FALSE(s->btBuyCoin2->activeSelf());
  EXPECT_FALSE(s->btBuyAds2->activeSelf());
  EXPECT_TRUE(s->btUse2->activeSelf());
  EXPECT_EQ(Prefs::GetInt("coin", 0), 3000);
  // The shop default length of skin 2 is unlimited (100000 sessions).
  EXPECT_EQ(Prefs::GetInt("skin2_RentalTerm", 0), 4 + 100000);
  // The end session is kept twice, in Prefs and in the shop's field, and a purchase has to update
  // both.
  EXPECT_EQ(s->skin2_RentalTerm, 4 + 100000);
  const auto events = analytics::client().takeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "buy_item_coin");
  ASSERT_EQ(events[0].params.size(), 1u);
  EXPECT_EQ(events[0].params[0].name, "skin_name");
  EXPECT_EQ(std::get<std::string>(events[0].params[0].value), "Bob");
  // Bullets send nothing.
  s->BbtBuyByCoin2();
  EXPECT_TRUE(analytics::client().takeEvents().empty());
  EXPECT_EQ(Prefs::GetInt("boughtBullet2", 0), 1);
}

// ---------------------------------------------------------------- rentals over sessions

// The note tells the number of sessions a purchase stores: the stored end minus the session
// it was bought in, whatever the record's length looks like.
TEST_F(ShopTest, RentalNoteTellsTheTermAPurchaseStores) {
  struct Case {
    // Fractions round to the nearest whole session before they are used: 4.6 becomes 5 and is
    // stored as 3 + 5 = 8, 7.4 becomes 7 and is stored as 3 + 7 = 10.
    float length;
    const char* note;
    int storedEnd;  // bought in session 3
  };
  for (const Case& c : {Case{5, "Rent for 5 round", 8}, Case{4.6f, "Rent for 5 round", 8}, Case{7.4f, "Rent for 7 round", 10},
                        Case{1, "Rent for 1 round", 4}}) {
    SCOPED_TRACE(c.note);
    Prefs::SetString("config_shop", "{\"session_skin1\": " + std::to_string(c.length) +
                                        ", \"coin_buy_skin1\": 100, \"levelUnlockSkin1\": 1}");
    Prefs::SetInt("session", 3);
    Prefs::SetInt("coin", 500);
    // Prefs outlive the panel, so the skin bought in the previous round has to be taken back or
    // there would be nothing left to buy.
    Prefs::SetInt("boughtSkin1", 0);
    shop* s = openShop();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text(s->textNoteBt1), c.note);
    s->btBuyByCoin1();
    EXPECT_EQ(Prefs::GetInt("skin1_RentalTerm", 0), c.storedEnd);
    // The next length is seen only by a new shop, so the old one is removed and the engine stepped
    // before the loop builds another.
    engine_->destroy(panel_);
    engine_->step();
  }
}

// Bought in session 7 for 5, the rental ends at 7 + 5 = 12 and holds while the session is below
// that: 7, 8, 9, 10 and 11, five sessions counting the one of the purchase.
TEST_F(ShopTest, SkinRentedInSession7For5IsOwnedThrough11AndDroppedIn12) {
  Prefs::SetString("config_shop", R"({"session_skin1": 5, "coin_buy_skin1": 100, "levelUnlockSkin1": 1})");
  Prefs::SetInt("session", 7);
  Prefs::SetInt("coin", 500);
  shop* s = openShop();
  ASSERT_NE(s, nullptr);
  s->btBuyByCoin1();
  s->chooseSkin(1);
  EXPECT_EQ(Prefs::GetInt("skin1_RentalTerm", 0), 12);
  for (int session = 7; session <= 12; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    Prefs::SetInt("session", session);
    // Opening is what ends a rental: it compares the current session with the stored end and
    // writes boughtSkin1 back to 0, here in session 12.
    s->openShop();
    const bool owned = session <= 11;
    EXPECT_EQ(Prefs::GetInt("boughtSkin1", -1), owned ? 1 : 0);
    EXPECT_EQ(s->btBuyCoin1->activeSelf(), !owned);
    // The skin stays in use until the start screen of its last session resets it.
    EXPECT_EQ(Prefs::GetInt("character", -1), 1);
  }
}

// ---------------------------------------------------------------- videos

TEST_F(ShopTest, VideoButtonWithEnoughViewsClaimsWithoutAVideo) {
  Prefs::SetInt("lU", 50);
  Prefs::SetInt("session", 2);
  Prefs::SetInt("count_view_ads_bullet2", 4);  // the shop default needs 4
  Prefs::SetInt("count_view_ads_skin1", 9);    // needs 10
  shop* s = openShop();
  ASSERT_NE(s, nullptr);
  s->openBullet();
  s->BbtBuyByAds2();
  EXPECT_EQ(Prefs::GetInt("boughtBullet2", 0), 1);
  EXPECT_EQ(Prefs::GetInt("count_view_ads_bullet2", -1), 0);
  // With no record saved, bullet 2 is rented for 5 sessions, just as if it had been paid for in
  // coins.
  EXPECT_EQ(Prefs::GetInt("bullet2_RentalTerm", 0), 2 + 5);
  EXPECT_TRUE(s->BbtUse2->activeSelf());
  EXPECT_FALSE(s->textError->activeSelf());

  // One view short: nothing is counted or granted; with no video the notice rises.
  s->openCharacter();
  s->btBuyByAds1();
  EXPECT_EQ(Prefs::GetInt("boughtSkin1", 0), 0);
  EXPECT_EQ(Prefs::GetInt("count_view_ads_skin1", -1), 9);
  EXPECT_TRUE(s->textError->activeSelf());
  // Read after the press and before any frame runs, so it is the resting height from which the
  // notice rises.
  const float startY = s->textError->position().y;
  engine_->runFrames(60);
  EXPECT_GT(s->textError->position().y, startY + 0.5f);
  // After 150 frames in all the notice is hidden and back at its starting height. Without the
  // return, each further showing would begin higher up.
  engine_->runFrames(90);
  EXPECT_FALSE(s->textError->activeSelf());
  EXPECT_NEAR(s->textError->position().y, startY, 1e-3);
}

struct SkillVideoCase {
  const char* name;
  void (shop::*press)();
  // Counts the videos watched towards the next grant; countKey is the stock of the skill itself,
  // to which gained is added.
  const char* viewKey;
  const char* countKey;
  int gained;
};
void PrintTo(const SkillVideoCase& c, std::ostream* os) { *os << c.name; }

class ShopSkillVideo : public ShopTest, public ::testing::WithParamInterface<SkillVideoCase> {};

// Energy needs 2 views and the shot pack 3, so 1 is too few for both and 3 is enough for both. The
// counter goes to 0 and not down by the price: energy loses its surplus view. From a stock of 4,
// energy ends at "x5" and the shot pack at "x16".
TEST_P(ShopSkillVideo, EnoughViewsGrantTheSkillAndResetTheCounter) {
  const SkillVideoCase& c = GetParam();
  Prefs::SetString("config_shop", R"({"video_views_to_buy_enegry": 2, "video_views_to_buy_infinite": 3,
                                      "amount_ball_free_inShop": 12})");
  Prefs::SetInt(c.countKey, 4);
  Prefs::SetInt(c.viewKey, 1);
  shop* s = openShop();
  ASSERT_NE(s, nullptr);
  s->openSkill();
  (s->*c.press)();  // too few views: nothing
  EXPECT_EQ(Prefs::GetInt(c.countKey, 0), 4);
  // Saved while the shop is open, so the second press must read the counter from Prefs again.
  Prefs::SetInt(c.viewKey, 3);
  (s->*c.press)();
  EXPECT_EQ(Prefs::GetInt(c.countKey, 0), 4 + c.gained);
  EXPECT_EQ(Prefs::GetInt(c.viewKey, -1), 0);
  // The two skills have their own labels, chosen here by the key of the case.
  const bool energy = std::string(c.countKey) == "count_enegry";
  EXPECT_EQ(text(energy ? s->StextView_ads_skin2 : s->StextView_ads_skin3), "0/");
  EXPECT_EQ(text(energy ? s->textImgenegry : s->textImgInfinite), "x" + std::to_string(4 + c.gained));
}

// The 12 of the shot pack comes from amount_ball_free_inShop in the record saved by the test; the
// record does not change the single unit of energy.
INSTANTIATE_TEST_SUITE_P(
    Shop, ShopSkillVideo,
    ::testing::Values(SkillVideoCase{"Energy", &shop::SbtBuyByAds2, "count_view_ads_enegry", "count_enegry", 1},
                      SkillVideoCase{"ShotPack", &shop::SbtBuyByAds3, "count_view_ads_infinite", "count_infinite", 12}),
    [](const ::testing::TestParamInfo<SkillVideoCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- goods in use

struct BulletUseCase {
  const char* name;
  // Choices and saved numbers run 0, 1, 2, but the widgets are numbered 0, 2, 3: choice 1 lights
  // BbackGroundSkin2 and choice 2 lights BbackGroundSkin3.
  int choice;  // chooseBullet's argument
  int saved;   // "idBullet"
  const char* highlight;
};
void PrintTo(const BulletUseCase& c, std::ostream* os) { *os << c.name; }

class ShopBulletInUse : public ShopTest, public ::testing::WithParamInterface<BulletUseCase> {};

// Both rentals end in session 9 and the session is 1, so opening keeps them owned and the Use
// buttons depend only on which bullet is in use.
TEST_P(ShopBulletInUse, SavesTheBulletNumberTheFireButtonReads) {
  const BulletUseCase& c = GetParam();
  Prefs::SetInt("lU", 50);
  Prefs::SetInt("session", 1);
  Prefs::SetInt("boughtBullet2", 1);
  Prefs::SetInt("bullet2_RentalTerm", 9);
  Prefs::SetInt("boughtBullet3", 1);
  Prefs::SetInt("bullet3_RentalTerm", 9);
  shop* s = openShop();
  ASSERT_NE(s, nullptr);
  s->openBullet();
  s->chooseBullet(c.choice);
  EXPECT_EQ(Prefs::GetInt("idBullet", -1), c.saved);
  // The rows refer to the shop's own fields, so they show the state after the choice and are valid
  // only while the shop exists. The name is there to be matched with the highlight of the case.
  const struct {
    const char* name;
    const pl::Ref<GameObject>& highlight;
    const pl::Ref<GameObject>& use;
  } rows[] = {{"BbackGroundSkin0", s->BbackGroundSkin0, s->BbtUse0},
              {"BbackGroundSkin2", s->BbackGroundSkin2, s->BbtUse2},
              {"BbackGroundSkin3", s->BbackGroundSkin3, s->BbtUse3}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const bool inUse = std::string(r.name) == c.highlight;
    EXPECT_EQ(r.highlight->activeSelf(), inUse);
    EXPECT_EQ(r.use->activeSelf(), !inUse);  // every bullet here is owned
  }
  // Reopening shows the same bullet in use.
  s->openShop();
  // The choice has to come back from the saved idBullet. For saved 1, the default bullet offers
  // Use again and the highlight of bullet 3 stays off.
  EXPECT_EQ(s->BbtUse0->activeSelf(), c.saved != 0);
  EXPECT_EQ(s->BbackGroundSkin3->activeSelf(), c.saved == 2);
}

INSTANTIATE_TEST_SUITE_P(Shop, ShopBulletInUse,
                         ::testing::Values(BulletUseCase{"Default", 0, 0, "BbackGroundSkin0"},
                                           BulletUseCase{"Darts", 1, 1, "BbackGroundSkin2"},
                                           BulletUseCase{"Triple", 2, 2, "BbackGroundSkin3"}),
                         [](const ::testing::TestParamInfo<BulletUseCase>& i) { return std::string(i.param.name); });

// A Use button needs two things: the skin is owned and is not the one in use. Skin 2 is not owned,
// so its button stays hidden before and after the choice.
TEST_F(ShopTest, ChoosingASkinOffersUseOnlyForTheOtherOwnedSkins) {
  engine_->createObject("events")->addComponent<controllEvent>();
  engine_->step();
  Prefs::SetInt("lU", 50);
  Prefs::SetInt("session", 1);
  Prefs::SetInt("boughtSkin1", 1);
  Prefs::SetInt("skin1_RentalTerm", 20);
  Prefs::SetInt("boughtSkin3", 1);
  Prefs::SetInt("skin3_RentalTerm", 20);
  shop* s = openShop();
  ASSERT_NE(s, nullptr);
  // Skin 0 in use: its Use button hidden, the owned ones offered.
  EXPECT_FALSE(s->btUse0->activeSelf());
  EXPECT_TRUE(s->btUse1->activeSelf());
  EXPECT_FALSE(s->btUse2->activeSelf());
  EXPECT_TRUE(s->btUse3->activeSelf());
  // Clears the queue so that the one event expected below can only come from chooseSkin.
  analytics::client().takeEvents();
  s->chooseSkin(3);
  EXPECT_EQ(Prefs::GetInt("character", -1), 3);
  EXPECT_TRUE(s->btUse0->activeSelf());
  EXPECT_TRUE(s->btUse1->activeSelf());
  EXPECT_FALSE(s->btUse2->activeSelf());
  EXPECT_FALSE(s->btUse3->activeSelf());
  EXPECT_TRUE(s->backGroundSkin3->activeSelf());
  EXPECT_FALSE(s->backGroundSkin0->activeSelf());
  const auto events = analytics::client().takeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "used_item");
  EXPECT_EQ(std::get<std::string>(events[0].params.at(0).value), "Harry");
  // Out-of-range choices change nothing.
  s->chooseSkin(7);
  // Skins stop below 7 and bullets start at 0, so these calls try one end of each range.
  s->chooseBullet(-1);
  EXPECT_EQ(Prefs::GetInt("character", -1), 3);
  // HasKey tells a key that was never written from a saved 0, which is also the number of the
  // default bullet.
  EXPECT_FALSE(Prefs::HasKey("idBullet"));
}

// ---------------------------------------------------------------- gift box

TEST_F(ShopTest, GiftBoxWithoutAVideoClosesAndShowsTheNotice) {
  Prefs::SetInt("coinReward", 75);
  shop* s = openShop();
  ASSERT_NE(s, nullptr);
  s->btWatchVideo();
  EXPECT_TRUE(s->panelGifBox->activeSelf());
  EXPECT_EQ(text(s->texrCoinGiftBox), "+75");
  s->video();
  EXPECT_FALSE(s->panelGifBox->activeSelf());
  EXPECT_TRUE(s->textError->activeSelf());
  EXPECT_EQ(Prefs::GetInt("coin", 0), 0);
}

}  // namespace
