/*
 * Runs the shop screen, where skins and bullets are rented and skill packs are bought, for coins
 * or for watched videos. The record is read once in awake(); openShop() then reloads level and
 * session from saved values, drops ended rentals and fills the widgets. Purchases go through
 * good(), which gathers one item's prices, saved keys and widgets, and end in claim() or
 * grantSkill(). Saved values are the shared state: buying, choosing and drawing each read them
 * afresh, so openShop() must run before the cards show anything true. A small card animation
 * follows at the end.
 */
#include "menus/shop.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "ads/ads.h"
#include "ads/controllEvent.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "menus/controllStart.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Tween.h"
#include "platform/sdk/AppServices.h"
#include "services/musicBackGround.h"
#include "state/Data.h"

// The strings repeat the members' own spelling, odd casing included (textcoinBt1 beside
// textCoinBt2, listBt2 beside ListBt3). Renaming a member therefore means deciding whether its
// registered name moves too.
PL_REGISTER(shop) {
  // record-fed values
  c.field("coinBt1", &shop::coinBt1);
  c.field("coinBt2", &shop::coinBt2);
  c.field("coinBt3", &shop::coinBt3);
  c.field("adsBt1", &shop::adsBt1);
  c.field("adsBt2", &shop::adsBt2);
  c.field("adsBt3", &shop::adsBt3);
  c.field("BcoinBt2", &shop::BcoinBt2);
  c.field("BcoinBt3", &shop::BcoinBt3);
  c.field("BadsBt2", &shop::BadsBt2);
  c.field("BadsBt3", &shop::BadsBt3);
  c.field("ScoinBt2", &shop::ScoinBt2);
  c.field("ScoinBt3", &shop::ScoinBt3);
  c.field("SadsBt2", &shop::SadsBt2);
  c.field("SadsBt3", &shop::SadsBt3);
  c.field("session_skin1", &shop::session_skin1);
  c.field("session_skin2", &shop::session_skin2);
  c.field("session_skin3", &shop::session_skin3);
  c.field("levelUnlockSkin1", &shop::levelUnlockSkin1);
  c.field("levelUnlockSkin2", &shop::levelUnlockSkin2);
  c.field("levelUnlockSkin3", &shop::levelUnlockSkin3);
  c.field("Bsession_skin2", &shop::Bsession_skin2);
  c.field("Bsession_skin3", &shop::Bsession_skin3);
  c.field("levelUnlockBullet2", &shop::levelUnlockBullet2);
  c.field("levelUnlockBullet3", &shop::levelUnlockBullet3);
  c.field("amount_ball_free", &shop::amount_ball_free);
  // characters
  c.field("btBuyCoin1", &shop::btBuyCoin1);
  c.field("btBuyCoin2", &shop::btBuyCoin2);
  c.field("btBuyCoin3", &shop::btBuyCoin3);
  c.field("btBuyAds1", &shop::btBuyAds1);
  c.field("btBuyAds2", &shop::btBuyAds2);
  c.field("btBuyAds3", &shop::btBuyAds3);
  c.field("textcoinBt1", &shop::textcoinBt1);
  c.field("textCoinBt2", &shop::textCoinBt2);
  c.field("textCoinBt3", &shop::textCoinBt3);
  c.field("textBtBuyAds1", &shop::textBtBuyAds1);
  c.field("textBtBuyAds2", &shop::textBtBuyAds2);
  c.field("textBtBuyAds3", &shop::textBtBuyAds3);
  c.field("textView_ads_skin1", &shop::textView_ads_skin1);
  c.field("textView_ads_skin2", &shop::textView_ads_skin2);
  c.field("textView_ads_skin3", &shop::textView_ads_skin3);
  c.field("textNoteBt1", &shop::textNoteBt1);
  c.field("textNoteBt2", &shop::textNoteBt2);
  c.field("textNoteBt3", &shop::textNoteBt3);
  c.field("btUse0", &shop::btUse0);
  c.field("btUse1", &shop::btUse1);
  c.field("btUse2", &shop::btUse2);
  c.field("btUse3", &shop::btUse3);
  c.field("backGroundSkin0", &shop::backGroundSkin0);
  c.field("backGroundSkin1", &shop::backGroundSkin1);
  c.field("backGroundSkin2", &shop::backGroundSkin2);
  c.field("backGroundSkin3", &shop::backGroundSkin3);
  c.field("listBt1", &shop::listBt1);
  c.field("listBt2", &shop::listBt2);
  c.field("ListBt3", &shop::ListBt3);
  c.field("text_unlock_Skin1", &shop::text_unlock_Skin1);
  c.field("text_unlock_Skin2", &shop::text_unlock_Skin2);
  c.field("text_unlock_Skin3", &shop::text_unlock_Skin3);
  // bullets
  c.field("BbtBuyCoin2", &shop::BbtBuyCoin2);
  c.field("BbtBuyCoin3", &shop::BbtBuyCoin3);
  c.field("BbtBuyAds2", &shop::BbtBuyAds2);
  c.field("BbtBuyAds3", &shop::BbtBuyAds3);
  c.field("BtextCoinBt2", &shop::BtextCoinBt2);
  c.field("BtextCoinBt3", &shop::BtextCoinBt3);
  c.field("BtextBtBuyAds2", &shop::BtextBtBuyAds2);
  c.field("BtextBtBuyAds3", &shop::BtextBtBuyAds3);
  c.field("BtextView_ads_skin2", &shop::BtextView_ads_skin2);
  c.field("BtextView_ads_skin3", &shop::BtextView_ads_skin3);
  c.field("BtextNoteBt2", &shop::BtextNoteBt2);
  c.field("BtextNoteBt3", &shop::BtextNoteBt3);
  c.field("BbtUse0", &shop::BbtUse0);
  c.field("BbtUse2", &shop::BbtUse2);
  c.field("BbtUse3", &shop::BbtUse3);
  c.field("BbackGroundSkin0", &shop::BbackGroundSkin0);
  c.field("BbackGroundSkin2", &shop::BbackGroundSkin2);
  c.field("BbackGroundSkin3", &shop::BbackGroundSkin3);
  c.field("BlistBt2", &shop::BlistBt2);
  c.field("BListBt3", &shop::BListBt3);
  c.field("Btext_unlock_Skin2", &shop::Btext_unlock_Skin2);
  c.field("Btext_unlock_Skin3", &shop::Btext_unlock_Skin3);
  // skills
  c.field("StextCoinBt2", &shop::StextCoinBt2);
  c.field("StextCoinBt3", &shop::StextCoinBt3);
  c.field("StextBtBuyAds2", &shop::StextBtBuyAds2);
  c.field("StextBtBuyAds3", &shop::StextBtBuyAds3);
  c.field("StextView_ads_skin2", &shop::StextView_ads_skin2);
  c.field("StextView_ads_skin3", &shop::StextView_ads_skin3);
  c.field("textImgenegry", &shop::textImgenegry);
  c.field("textImgInfinite", &shop::textImgInfinite);
  c.field("textNameFreeBall", &shop::textNameFreeBall);
  // tabs
  c.field("panelCharacter", &shop::panelCharacter);
  c.field("panelBullet", &shop::panelBullet);
  c.field("panelSkill", &shop::panelSkill);
  c.field("btoC", &shop::btoC);
  c.field("btoB", &shop::btoB);
  c.field("btoS", &shop::btoS);
  c.field("spriteBtcharacterDefault", &shop::spriteBtcharacterDefault);
  c.field("spriteBtcharacterAfter", &shop::spriteBtcharacterAfter);
  c.field("selectC", &shop::selectC);
  c.field("selectB", &shop::selectB);
  c.field("selectS", &shop::selectS);
  c.field("listE_I", &shop::listE_I);
  // the rest
  c.field("textStratLV", &shop::textStratLV);
  c.field("textCoin", &shop::textCoin);
  c.field("panelGifBox", &shop::panelGifBox);
  c.field("texrCoinGiftBox", &shop::texrCoinGiftBox);
  c.field("textError", &shop::textError);
  c.field("popupNeedInternet", &shop::popupNeedInternet);
  c.field("pubTop", &shop::pubTop);
  c.field("bonusCanvas", &shop::bonusCanvas);
  // state
  c.field("config_shop", &shop::config_shop);
  c.field("levelUnlock", &shop::levelUnlock);
  c.field("session", &shop::session);
  c.field("skin1_RentalTerm", &shop::skin1_RentalTerm);
  c.field("skin2_RentalTerm", &shop::skin2_RentalTerm);
  c.field("skin3_RentalTerm", &shop::skin3_RentalTerm);
  c.field("Bskin2_RentalTerm", &shop::Bskin2_RentalTerm);
  c.field("Bskin3_RentalTerm", &shop::Bskin3_RentalTerm);

  // Handlers registered by name. Some take an argument, such as the skin number for chooseSkin or
  // the address for BtLink.
  c.op("openShop", &shop::openShop);
  c.op("off", &shop::off);
  c.op("openCharacter", &shop::openCharacter);
  c.op("openBullet", &shop::openBullet);
  c.op("openSkill", &shop::openSkill);
  c.op("btBuyByCoin1", &shop::btBuyByCoin1);
  c.op("btBuyByCoin2", &shop::btBuyByCoin2);
  c.op("btBuyByCoin3", &shop::btBuyByCoin3);
  c.op("BbtBuyByCoin2", &shop::BbtBuyByCoin2);
  c.op("BbtBuyByCoin3", &shop::BbtBuyByCoin3);
  c.op("btBuyByAds1", &shop::btBuyByAds1);
  c.op("btBuyByAds2", &shop::btBuyByAds2);
  c.op("btBuyByAds3", &shop::btBuyByAds3);
  c.op("BbtBuyByAds2", &shop::BbtBuyByAds2);
  c.op("BbtBuyByAds3", &shop::BbtBuyByAds3);
  c.op("SbtBuyByCoin2", &shop::SbtBuyByCoin2);
  c.op("SbtBuyByCoin3", &shop::SbtBuyByCoin3);
  c.op("SbtBuyByAds2", &shop::SbtBuyByAds2);
  c.op("SbtBuyByAds3", &shop::SbtBuyByAds3);
  c.op("chooseSkin", &shop::chooseSkin);
  c.op("chooseBullet", &shop::chooseBullet);
  c.op("offBtUseSkin", &shop::offBtUseSkin);
  c.op("offBtUseBullet", &shop::offBtUseBullet);
  c.op("upDateTextViewBtAds", &shop::upDateTextViewBtAds);
  c.op("upDateCoin", &shop::upDateCoin);
  c.op("updateCoin", &shop::updateCoin);
  c.op("btWatchVideo", &shop::btWatchVideo);
  c.op("video", &shop::video);
  c.op("closePanelGiftBox", &shop::closePanelGiftBox);
  c.op("moveTextError", &shop::moveTextError);
  c.op("btPlay", &shop::btPlay);
  c.op("BtLink", &shop::BtLink);
}

namespace {

// An unset reference is skipped, so a scene whose shop lacks some widget can still run the same
// code.
void show(const pl::Ref<pl::GameObject>& go, bool on) {
  if (go) go->setActive(on);
}
void setText(const pl::Ref<pl::UIText>& t, const std::string& s) {
  if (t) t->text = s;
}
// Whole numbers as the default number format shows them ("1000", not "1000.000000").
std::string num(float v) {
  const double r = std::round(static_cast<double>(v));
  // The tolerance hides float noise: 0.99995 prints as "1". A real fraction goes on to the
  // trimming below, where 2.5 is first "2.500000" and ends as "2.5".
  if (std::fabs(r - v) < 1e-4) return std::to_string(static_cast<long long>(r));
  std::string s = std::to_string(v);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
// Rounded to a whole count, clamped to the int range (a served value may be anything).
int whole(float v) {
  // Infinity becomes the nearest int limit and NaN becomes 0, because neither can be converted to
  // int with a defined result.
  if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<int>::max() : (v < 0 ? std::numeric_limits<int>::min() : 0);
  // The clamp has to come before the cast, since converting an out-of-range double to int is
  // undefined. Halves round away from zero, so 2.5 gives 3.
  return static_cast<int>(std::clamp<double>(std::round(static_cast<double>(v)), std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max()));
}
// The balance after paying `price` (never below what saturation allows, never wrapping).
int paid(int coin, float price) { return pl::addSaturated(coin, -std::max(whole(price), 0)); }
void clickSound() {
  if (auto* m = musicBackGround::instance) m->playbtClickSound();
}

}  // namespace

// One skin (index 0..2: skins 1..3) or bullet (index 3..4: bullets 2..3).
struct shop::Good {
  // Tells skins from bullets where they differ: only skins send purchase events, and only bullet 3
  // can escape the level lock.
  bool skin;
  int number;                // skin 1..3, bullet 2..3
  // Copies of the shop's values at the moment good() ran; later changes to the shop fields do not
  // reach an existing Good.
  float price, views, length, unlockLevel;
  const char *boughtKey, *rentalKey, *viewKey;
  const char* item;          // the video's item and the reward action's suffix
  const char* skinName;      // analytics name of a skin, empty for bullets
  // These two point into the shop object itself, so a Good must not outlive the shop that built
  // it. In the code here it stays local to one call.
  int* rentalTerm;
  int* countView;
  // A pointer to member: it names which flag of the ads object belongs to this item, and is
  // applied to the live instance only when a video is wanted.
  bool ads::*flag;
  GO btCoin, btAds, btUse, group;
  Text textCoinPrice, textAdsCount, textView, textNote, textUnlock;
};

// Builds the row for one item by positional initialisation, so the order of values must follow the
// order of the fields in Good. A new field has to be added at the same place in each case.
shop::Good shop::good(int i) {
  switch (i) {
    case 0:
      return {true, 1, coinBt1, adsBt1, session_skin1, levelUnlockSkin1, "boughtSkin1", "skin1_RentalTerm",
              "count_view_ads_skin1", "buySkin1", "Candy", &skin1_RentalTerm, &countView_skin1, &ads::video_buySkin1,
              btBuyCoin1, btBuyAds1, btUse1, listBt1, textcoinBt1, textBtBuyAds1, textView_ads_skin1, textNoteBt1,
              text_unlock_Skin1};
    case 1:
      return {true, 2, coinBt2, adsBt2, session_skin2, levelUnlockSkin2, "boughtSkin2", "skin2_RentalTerm",
              "count_view_ads_skin2", "buySkin2", "Bob", &skin2_RentalTerm, &countView_skin2, &ads::video_buySkin2,
              btBuyCoin2, btBuyAds2, btUse2, listBt2, textCoinBt2, textBtBuyAds2, textView_ads_skin2, textNoteBt2,
              text_unlock_Skin2};
    case 2:
      return {true, 3, coinBt3, adsBt3, session_skin3, levelUnlockSkin3, "boughtSkin3", "skin3_RentalTerm",
              "count_view_ads_skin3", "buySkin3", "Harry", &skin3_RentalTerm, &countView_skin3, &ads::video_buySkin3,
              btBuyCoin3, btBuyAds3, btUse3, ListBt3, textCoinBt3, textBtBuyAds3, textView_ads_skin3, textNoteBt3,
              text_unlock_Skin3};
    // From here the index and the bullet number part ways: index 3 is bullet 2, whose saved choice
    // in "idBullet" is 1.
    case 3:
      return {false, 2, BcoinBt2, BadsBt2, Bsession_skin2, levelUnlockBullet2, "boughtBullet2", "bullet2_RentalTerm",
              "count_view_ads_bullet2", "buyBullet2", "", &Bskin2_RentalTerm, &BcountView_skin2,
              &ads::video_buyBullet2, BbtBuyCoin2, BbtBuyAds2, BbtUse2, BlistBt2, BtextCoinBt2, BtextBtBuyAds2,
              BtextView_ads_skin2, BtextNoteBt2, Btext_unlock_Skin2};
    // Any index other than 0 to 3 lands here too and yields bullet 3, so callers must stay within
    // 0 to 4.
    default:
      return {false, 3, BcoinBt3, BadsBt3, Bsession_skin3, levelUnlockBullet3, "boughtBullet3", "bullet3_RentalTerm",
              "count_view_ads_bullet3", "buyBullet3", "", &Bskin3_RentalTerm, &BcountView_skin3,
              &ads::video_buyBullet3, BbtBuyCoin3, BbtBuyAds3, BbtUse3, BListBt3, BtextCoinBt3, BtextBtBuyAds3,
              BtextView_ads_skin3, BtextNoteBt3, Btext_unlock_Skin3};
  }
}

// The raw record text is kept in config_shop before parsing, so it remains readable there even if
// readConfig() rejects it.
void shop::awake() {
  claimInstance();
  config_shop = Data::Config_shop.get();
  readConfig(config_shop);
}

// The fields a record may not set below zero (see refuseNegative).
namespace {
// readConfig() saves the old values in this order and refuseNegative() restores them by the same
// index. Unlock levels are left out: a negative one merely means the item is not locked for a
// player at level 0 or above.
float shop::*const kNonNegative[] = {&shop::coinBt1, &shop::coinBt2, &shop::coinBt3, &shop::adsBt1, &shop::adsBt2,
                                     &shop::adsBt3, &shop::BcoinBt2, &shop::BcoinBt3, &shop::BadsBt2, &shop::BadsBt3,
                                     &shop::ScoinBt2, &shop::ScoinBt3, &shop::SadsBt2, &shop::SadsBt3,
                                     &shop::session_skin1, &shop::session_skin2, &shop::session_skin3,
                                     &shop::Bsession_skin2, &shop::Bsession_skin3, &shop::amount_ball_free};
}  // namespace

// Parses into a separate record first and touches the shop fields only once that has succeeded, so
// an unreadable text cannot leave a mix of old and new prices.
bool shop::readConfig(const std::string& text) {
  dataShop d;
  try {
    d = pl::json::parse<dataShop>(text);
  } catch (const std::exception& e) {
    // "_" is the never-configured value: the shop defaults apply without a word.
    if (!text.empty() && text != "_") pl::log::info(std::string("shop: record unreadable, shop defaults kept: ") + e.what());
    return false;
  }
  std::vector<float> prior;
  // Must run before the assignments below, otherwise the values to fall back on would already be
  // overwritten.
  for (auto field : kNonNegative) prior.push_back(this->*field);
  coinBt1 = d.coin_buy_skin1;
  coinBt2 = d.coin_buy_skin2;
  coinBt3 = d.coin_buy_skin_3;
  adsBt1 = d.video_views_to_buy_skin1;
  adsBt2 = d.video_views_to_buy_skin2;
  adsBt3 = d.video_views_to_buy_skin3;
  BcoinBt2 = d.coin_buy_bullet2;
  BcoinBt3 = d.coin_buy_bullet3;
  BadsBt2 = d.video_views_to_buy_bullet2;
  BadsBt3 = d.video_views_to_buy_bullet3;
  ScoinBt2 = d.coin_buy_enegry;
  ScoinBt3 = d.coin_buy_bullet_infinite;
  SadsBt2 = d.video_views_to_buy_enegry;
  SadsBt3 = d.video_views_to_buy_infinite;
  session_skin1 = d.session_skin1;
  session_skin2 = d.session_skin2;
  session_skin3 = d.session_skin3;
  levelUnlockSkin1 = d.levelUnlockSkin1;
  levelUnlockSkin2 = d.levelUnlockSkin2;
  levelUnlockSkin3 = d.levelUnlockSkin3;
  Bsession_skin2 = d.session_bullet2;
  Bsession_skin3 = d.session_bullet3;
  levelUnlockBullet2 = d.levelUnlockBullet2;
  levelUnlockBullet3 = d.levelUnlockBullet3;
  // Takes the shop's own amount from the record. The record also has a field called
  // amount_ball_free, with a different use, which is not read here.
  amount_ball_free = d.amount_ball_free_inShop;
  // Runs after all fields are assigned, since it checks the shop fields and not the record.
  refuseNegative(prior);
  return true;
}

// A served price, count or length below zero would pay the player for buying or take goods
// away: each such field keeps the value it had before the record, with a log line.

void shop::refuseNegative(const std::vector<float>& prior) {
  // The second bound keeps a shorter list of prior values from being read past its end.
  for (std::size_t i = 0; i < std::size(kNonNegative) && i < prior.size(); ++i) {
    float& value = this->*kNonNegative[i];
    // NaN fails this comparison as well, so it is replaced by the prior value just like a negative
    // number.
    if (value >= 0) continue;
    pl::log::info("shop: refused the negative value " + num(value) + " from the record; " + num(prior[i]) +
                  " stays");
    value = prior[i];
  }
}

std::string shop::rentalNote(float length) {
  // The number of sessions a purchase stores (rounded as claim() rounds it), not the raw value.
  return length >= 100000 ? "Unlimited" : "Rent for " + std::to_string(whole(length)) + " round";
}

// ---------------------------------------------------------------- opening

void shop::openShop() {
  // Both values must be fresh before prepareGood() runs, because it compares unlock levels with
  // levelUnlock and rental ends with session.
  levelUnlock = pl::Prefs::GetInt("lU", 1);
  session = pl::Prefs::GetInt("session", 0);
  setText(textStratLV, "PLAY LEVEL " + std::to_string(levelUnlock));
  if (auto* f = controllEvent::instance) f->LogEvent0ParamValue("open_shop");
  if (auto* a = ads::instance) {
    a->hideBanner();
    a->hideBannerIngame();
  }
  if (bonusCanvas) show(pubTop, true);
  upDateCoin();

  // Characters, then bullets: rentals whose end has come are dropped first.
  show(btUse1, false);
  show(btUse2, false);
  show(btUse3, false);
  // This pass clears ended rentals and shows the use button of each owned item. The offBtUse calls
  // after it then hide the button of the item in use, so the order matters: run earlier, they
  // would see rentals that are about to be dropped and have their result overwritten.
  for (int i = 0; i < 5; ++i) prepareGood(good(i));
  const int c = pl::Prefs::GetInt("character", 0);
  offBtUseSkin(c);
  // The highlight follows the saved choice alone, whereas the use buttons also depend on
  // ownership.
  for (int n = 0; n <= 3; ++n) show(n == 0 ? backGroundSkin0 : n == 1 ? backGroundSkin1 : n == 2 ? backGroundSkin2 : backGroundSkin3, n == c);
  const int b = pl::Prefs::GetInt("idBullet", 0);
  offBtUseBullet(b);
  // The saved ids skip no number: 0 is the default bullet, 1 is bullet 2 and 2 is bullet 3, hence
  // the shift against the widget names.
  show(BbackGroundSkin0, b == 0);
  show(BbackGroundSkin2, b == 1);
  show(BbackGroundSkin3, b == 2);

  // Skills.
  setText(StextBtBuyAds2, num(SadsBt2));
  setText(StextBtBuyAds3, num(SadsBt3));
  setText(StextCoinBt2, num(ScoinBt2));
  setText(StextCoinBt3, num(ScoinBt3));
  // The pack size shown is the raw number; grantSkill() adds it rounded to a whole count.
  setText(textNameFreeBall, num(amount_ball_free) + " BALL");
  upDateTextViewBtAds();
  // Each opening starts on the character tab, whichever tab was shown last.
  openCharacter();
}

// Brings one card in line with the saved values: ends the rental if due, fills the texts, then
// decides between locked, owned and for sale.
void shop::prepareGood(const Good& g) {
  // The stored term is the first session in which the item is no longer owned. With an end of 12,
  // session 11 gives -1 and keeps it, session 12 gives 0 and drops it. A missing term counts as 0,
  // so an item marked as bought without a term is dropped as soon as session is 0 or more.
  if (session - pl::Prefs::GetInt(g.rentalKey, 0) >= 0) pl::Prefs::SetInt(g.boughtKey, 0);
  if (g.btUse) g.btUse->setActive(false);
  setText(g.textAdsCount, num(g.views));
  setText(g.textCoinPrice, num(g.price));
  setText(g.textNote, rentalNote(g.length));
  // Read after the expiry step above, so a rental that has just ended counts as not owned.
  const bool owned = pl::Prefs::GetInt(g.boughtKey, 0) == 1;
  // Bullet 3 can be won before its level (daily gift): owned, it is never shown locked.
  const bool locked = g.unlockLevel > static_cast<float>(levelUnlock) && !(!g.skin && g.number == 3 && owned);
  if (g.textUnlock) {
    g.textUnlock->text = "Complete level " + num(g.unlockLevel);
    g.textUnlock->gameObject()->setActive(locked);
  }
  // The card's controls and its lock text exclude each other. The buttons are still set below for
  // a locked card, but their group is hidden.
  show(g.group, !locked);
  if (owned) {
    show(g.btCoin, false);
    show(g.btAds, false);
    show(g.btUse, true);
  } else {
    show(g.btCoin, true);
    show(g.btAds, true);
  }
}

void shop::off() {
  if (bonusCanvas) show(pubTop, false);
}

void shop::openCharacter() {
  show(panelCharacter, true);
  show(panelBullet, false);
  show(panelSkill, false);
  show(selectC, true);
  show(selectB, false);
  show(selectS, false);
  show(listE_I, false);
  // The sprite called Default is the look of the open tab and the one called After is the look of
  // the closed tabs.
  if (btoC) btoC->sprite = spriteBtcharacterDefault;
  if (btoB) btoB->sprite = spriteBtcharacterAfter;
  if (btoS) btoS->sprite = spriteBtcharacterAfter;
}

void shop::openBullet() {
  show(panelCharacter, false);
  show(panelBullet, true);
  show(panelSkill, false);
  show(selectC, false);
  show(selectB, true);
  show(selectS, false);
  show(listE_I, false);
  if (btoC) btoC->sprite = spriteBtcharacterAfter;
  if (btoB) btoB->sprite = spriteBtcharacterDefault;
  if (btoS) btoS->sprite = spriteBtcharacterAfter;
}

void shop::openSkill() {
  show(panelCharacter, false);
  show(panelBullet, false);
  show(panelSkill, true);
  show(selectC, false);
  show(selectB, false);
  show(selectS, true);
  // This list is shown on the skill tab only; the other two tabs hide it.
  show(listE_I, true);
  if (btoC) btoC->sprite = spriteBtcharacterAfter;
  if (btoB) btoB->sprite = spriteBtcharacterAfter;
  if (btoS) btoS->sprite = spriteBtcharacterDefault;
  // The counts are read again at each opening of the tab, so changes made to the saved values
  // since the last visit show up.
  setText(textImgenegry, "x" + std::to_string(pl::Prefs::GetInt("count_enegry", 0)));
  setText(textImgInfinite, "x" + std::to_string(pl::Prefs::GetInt("count_infinite", 0)));
}

// ---------------------------------------------------------------- skins and bullets

void shop::btBuyByCoin1() { buyByCoin(0); }
void shop::btBuyByCoin2() { buyByCoin(1); }
void shop::btBuyByCoin3() { buyByCoin(2); }
// Indexes 3 and 4 are good()'s rows for bullets 2 and 3.
void shop::BbtBuyByCoin2() { buyByCoin(3); }
void shop::BbtBuyByCoin3() { buyByCoin(4); }
void shop::btBuyByAds1() { buyByAds(0); }
void shop::btBuyByAds2() { buyByAds(1); }
void shop::btBuyByAds3() { buyByAds(2); }
void shop::BbtBuyByAds2() { buyByAds(3); }
void shop::BbtBuyByAds3() { buyByAds(4); }

// Pays, then hands over the item. The balance is read from the saved value rather than the
// displayed text, which upDateCoin() caps.
void shop::buyByCoin(int index) {
  pl::Prefs::Transaction saveTogether;  // pay and own, or neither
  const Good g = good(index);
  const int coin = pl::Prefs::GetInt("coin", 0);
  // The price must be below the balance: exactly the price is not enough.
  if (!(g.price < static_cast<float>(coin))) return;
  // With a price of 1000, a balance of 1500 becomes 500 and the smallest accepted balance, 1001,
  // becomes 1.
  pl::Prefs::SetInt("coin", paid(coin, g.price));
  upDateCoin();
  claim(g);
  if (auto* f = controllEvent::instance; f && g.skin) f->LogEvent1ParamValueString("buy_item_coin", "skin_name", g.skinName);
}

// One button serves two stages: while the saved view count is short it tries to start a video, and
// once the count is reached the press claims the item without a video. Nothing in this method
// raises the count.
void shop::buyByAds(int index) {
  pl::Prefs::Transaction saveTogether;  // pay and own, or neither
  const Good g = good(index);
  const int v = pl::Prefs::GetInt(g.viewKey, 0);
  // With 10 views needed, a count of 9 still asks for a video and a count of 10 goes on to the
  // claim. A need of 0 claims at the first press.
  if (g.views > static_cast<float>(v)) {
    ads* a = ads::instance;
    if (a) {
      // Keep this order: the reset first, then the flags of this purchase, and the video last, so
      // that the ads object already knows which reward is meant when the video starts.
      a->resetBool();
      a->*(g.flag) = true;
      a->video_shop = true;
    }
    // Three cases fall through to the notice: no ads object, no loaded video, or a video that
    // failed to show. The first two short-circuit, so showVideo() is not called for them.
    if (a && a->videoLoadEd && a->showVideo(std::string("ads.Action_video_") + g.item, "popup_shop", g.item)) return;
    // Asks for another video so that a later press may find one loaded.
    if (a) a->RequestRewarded("popup_shop");
    moveTextError();
    return;
  }
  // The whole count is spent, not just the needed part: 12 views against a need of 10 leave 0, not
  // 2.
  pl::Prefs::SetInt(g.viewKey, 0);
  *g.countView = 0;
  claim(g);
  if (auto* f = controllEvent::instance; f && g.skin) f->LogEvent1ParamValueString("buy_item_video", "skin_name", g.skinName);
}

// The good becomes owned for its rental length from this session on.
void shop::claim(const Good& g) {
  show(g.btCoin, false);
  show(g.btAds, false);
  show(g.btUse, true);
  pl::Prefs::SetInt(g.boughtKey, 1);
  // The session is read from the saved values, because the member is refreshed only by openShop().
  // Bought in session 7 with length 5, the end is 12, which covers sessions 7 to 11. The sum
  // saturates, so a huge length cannot wrap into a term that is already over.
  const int end = pl::addSaturated(pl::Prefs::GetInt("session", 0), std::max(whole(g.length), 0));
  // Ownership and term belong together: prepareGood() clears the first on the strength of the
  // second, so both must be written for each claim.
  pl::Prefs::SetInt(g.rentalKey, end);
  *g.rentalTerm = end;
}

bool shop::ownedSkin(int n) const {
  // The default skin has no saved flag and counts as owned in every case.
  if (n == 0) return true;
  if (n < 1 || n > 3) return false;
  return pl::Prefs::GetInt("boughtSkin" + std::to_string(n), 0) == 1;
}

bool shop::ownedBullet(int n) const {
  if (n == 0) return true;
  if (n < 1 || n > 2) return false;
  // Takes the saved bullet id, not the bullet number: id 1 looks up "boughtBullet2" and id 2 looks
  // up "boughtBullet3".
  return pl::Prefs::GetInt("boughtBullet" + std::to_string(n + 1), 0) == 1;
}

void shop::chooseSkin(int n) {
  // The range check also protects the names table below, which is indexed directly with n.
  if (n < 0 || n > 3) {
    pl::log::info("shop: chooseSkin: no skin " + std::to_string(n));
    return;
  }
  pl::Prefs::SetInt("character", n);
  show(backGroundSkin0, n == 0);
  show(backGroundSkin1, n == 1);
  show(backGroundSkin2, n == 2);
  show(backGroundSkin3, n == 3);
  static const char* names[] = {"Jack", "Candy", "Bob", "Harry"};
  if (auto* f = controllEvent::instance) f->LogEvent1ParamValueString("used_item", "skin_used", names[n]);
  // Redraws the use buttons for the new choice: the button of the skin just chosen disappears, and
  // that of the previous one returns if it is still owned.
  offBtUseSkin(n);
}

void shop::chooseBullet(int n) {
  if (n < 0 || n > 2) {
    pl::log::info("shop: chooseBullet: no bullet " + std::to_string(n));
    return;
  }
  // Saved as 0, 1, 2 for the default bullet, bullet 2 and bullet 3.
  pl::Prefs::SetInt("idBullet", n);
  show(BbackGroundSkin0, n == 0);
  show(BbackGroundSkin2, n == 1);
  show(BbackGroundSkin3, n == 2);
  offBtUseBullet(n);
}

// A use button is visible only for a skin that is owned and not the current one. With skins 0 and
// 2 owned and 2 in use, only button 0 shows.
void shop::offBtUseSkin(int n) {
  const GO use[] = {btUse0, btUse1, btUse2, btUse3};
  for (int i = 0; i <= 3; ++i) show(use[i], i != n && ownedSkin(i));
}

void shop::offBtUseBullet(int n) {
  // The position in this array is the saved bullet id, so the jump from BbtUse0 to BbtUse2 is
  // intended.
  const GO use[] = {BbtUse0, BbtUse2, BbtUse3};
  for (int i = 0; i <= 2; ++i) show(use[i], i != n && ownedBullet(i));
}

// ---------------------------------------------------------------- skills

void shop::SbtBuyByCoin2() {
  pl::Prefs::Transaction saveTogether;  // pay and own, or neither
  const int coin = pl::Prefs::GetInt("coin", 0);
  // The same strict rule as for skins: at a price of 50, a balance of 50 is refused and 51 leaves
  // 1.
  if (!(ScoinBt2 < static_cast<float>(coin))) return;
  pl::Prefs::SetInt("coin", paid(coin, ScoinBt2));
  grantSkill(true);
  upDateCoin();
}

void shop::SbtBuyByCoin3() {
  pl::Prefs::Transaction saveTogether;  // pay and own, or neither
  const int coin = pl::Prefs::GetInt("coin", 0);
  if (!(ScoinBt3 < static_cast<float>(coin))) return;
  pl::Prefs::SetInt("coin", paid(coin, ScoinBt3));
  grantSkill(false);
  upDateCoin();
}

void shop::SbtBuyByAds2() { buySkillByAds(true); }
void shop::SbtBuyByAds3() { buySkillByAds(false); }

// Shared by the coin and video paths. It adds to the saved count and updates the label, and leaves
// payment to the caller, which must already hold the transaction.
void shop::grantSkill(bool energy) {
  if (energy) {
    const int n = pl::addSaturated(pl::Prefs::GetInt("count_enegry", 0), 1);
    pl::Prefs::SetInt("count_enegry", n);
    setText(textImgenegry, "x" + std::to_string(n));
  } else {
    // One purchase adds a whole pack: with a pack of 15, a saved count of 3 becomes 18. The floor
    // at 0 keeps a purchase from taking any away.
    const int n = pl::addSaturated(pl::Prefs::GetInt("count_infinite", 0), std::max(whole(amount_ball_free), 0));
    pl::Prefs::SetInt("count_infinite", n);
    setText(textImgInfinite, "x" + std::to_string(n));
  }
}

// Follows the same two stages as buyByAds(), but ends in a count that grows instead of a rental,
// so it can be bought again and again.
void shop::buySkillByAds(bool energy) {
  pl::Prefs::Transaction saveTogether;  // pay and own, or neither
  const char* key = energy ? "count_view_ads_enegry" : "count_view_ads_infinite";
  const char* item = energy ? "buy_enegry" : "buy_infinite";
  const float needed = energy ? SadsBt2 : SadsBt3;
  const int v = pl::Prefs::GetInt(key, 0);
  if (needed > static_cast<float>(v)) {
    ads* a = ads::instance;
    if (a) {
      a->resetBool();
      (energy ? a->video_buy_enegry : a->video_buy_infinite) = true;
      a->video_shop = true;
    }
    if (a && a->videoLoadEd &&
        a->showVideo(energy ? "ads.Action_video_buy_enegry" : "ads.Action_video_buy_infinite", "popup_shop", item))
      return;
    if (a) a->RequestRewarded("popup_shop");
    moveTextError();
    return;
  }
  pl::Prefs::SetInt(key, 0);
  (energy ? ScountView_skin2 : ScountView_skin3) = 0;
  // The spent views are shown at once, without waiting for upDateTextViewBtAds().
  setText(energy ? StextView_ads_skin2 : StextView_ads_skin3, "0/");
  grantSkill(energy);
}

// ---------------------------------------------------------------- texts

void shop::upDateTextViewBtAds() {
  // The trailing slash is deliberate: the needed number sits in a separate text, so "3/" and "10"
  // together read as progress.
  auto view = [](const Text& t, const char* key) { setText(t, std::to_string(pl::Prefs::GetInt(key, 0)) + "/"); };
  view(textView_ads_skin1, "count_view_ads_skin1");
  view(textView_ads_skin2, "count_view_ads_skin2");
  view(textView_ads_skin3, "count_view_ads_skin3");
  view(BtextView_ads_skin2, "count_view_ads_bullet2");
  view(BtextView_ads_skin3, "count_view_ads_bullet3");
  view(StextView_ads_skin2, "count_view_ads_enegry");
  view(StextView_ads_skin3, "count_view_ads_infinite");
}

void shop::upDateCoin() {
  const int coin = pl::Prefs::GetInt("coin", 0);
  // Only the display is capped: a balance of 250000 shows as "99999" while the saved value stays
  // as it is.
  setText(textCoin, coin >= 100000 ? "99999" : std::to_string(coin));
}

void shop::updateCoin() { upDateCoin(); }

// ---------------------------------------------------------------- gift box, notice, play, links

void shop::btWatchVideo() {
  show(panelGifBox, true);
  int reward = Data::CoinReward.get();
  // The ads object's amount takes precedence over the saved one when that object exists; a
  // fractional amount loses its fraction here.
  if (auto* a = ads::instance) reward = static_cast<int>(a->coinReward);
  setText(texrCoinGiftBox, "+" + std::to_string(reward));
}

void shop::video() {
  // The box closes before the outcome is known, so it is gone even when no video can be shown and
  // the notice appears instead.
  show(panelGifBox, false);
  ads* a = ads::instance;
  if (a) {
    a->resetBool();
    a->video_giftBox = true;
  }
  if (a && a->videoLoadEd && a->showVideo("ads.Action_video_giftBox", "popup_giftBox", "coin")) return;
  if (a) a->RequestRewarded("popup_giftBox");
  moveTextError();
}

void shop::closePanelGiftBox() { show(panelGifBox, false); }

void shop::moveTextError() {
  if (!textError) return;
  pl::GameObject* e = textError.get();
  // A notice already rising is left to finish from where it started.
  if (e->activeSelf()) return;
  e->setActive(true);
  // The resting place is taken before the rise begins. Both it and the reference are captured by
  // value, because the callback runs after this function has returned.
  const pl::Vec3 p = e->position();
  GO ref = textError;
  pl::tween::moveY(e, p.y + 2, 2).onComplete([ref, p] {
    // The notice may have been destroyed during the rise, for instance by a scene change, so the
    // reference is tested again.
    if (!ref) return;
    // Hidden first, so that the jump back to the resting height is not seen.
    ref->setActive(false);
    pl::tween::moveY(ref.get(), p.y, 0.01f);
  });
}

void shop::btPlay() {
  clickSound();
  Data::TypePlay.set(1);
  // The saved flag lowers the threshold to 1 for good as far as this method goes. With a threshold
  // of 5, level 3 may play offline; after one blocked try at level 5 the flag is set, and offline
  // play is then refused from level 1 on.
  const int needed =
      pl::Prefs::GetInt("saveNeedInternet", 0) == 1 ? 1 : pl::Prefs::GetInt("level_need_internet_to_play", 1);
  const bool blocked = !pl::AppServices::internetReachable() && pl::Prefs::GetInt("lU", 1) >= needed;
  pl::Engine* e = pl::Engine::current();
  // The same button works in two scenes: during gameplay the game goes on behind the closed panel,
  // elsewhere a scene is loaded. With no current engine the second path is taken.
  if (e && e->sceneName() == "gamePlay") {
    if (blocked) {
      if (auto* c = canvasControll::instance) c->movePopupInternet();
      pl::Prefs::SetInt("saveNeedInternet", 1);
      return;
    }
    if (auto* c = canvasControll::instance; c && c->panelShop) c->panelShop->setActive(false);
    if (auto* g = gameControll::instance) g->playInShop();
    return;
  }
  if (blocked) {
    // The popup runs as a routine so that this handler can return at once while the popup waits to
    // be hidden.
    startRoutine(showNeedInternet());
    pl::Prefs::SetInt("saveNeedInternet", 1);
    return;
  }
  if (bonusCanvas) show(pubTop, false);
  if (auto* cs = controllStart::instance) {
    show(cs->panelShop, false);
    cs->loadScenes(2);
  }
}

pl::Routine shop::showNeedInternet() {
  show(popupNeedInternet, true);
  // The wait counts real time, so the popup also goes away while game time is stopped.
  co_await pl::WaitRealSeconds{2};
  show(popupNeedInternet, false);
}

void shop::BtLink(const std::string& url) {
  // A failure to open the link is logged and ends here, so it does not travel on into the code
  // that called the handler.
  try {
    pl::AppServices::openUrl(url);
  } catch (const std::exception& e) {
    pl::log::info(std::string("shop: opening the link failed: ") + e.what());
  }
}

// ---------------------------------------------------------------- card preview

PL_REGISTER(skinPreview) {
  c.field("atlas", &skinPreview::atlas);
  c.field("frames", &skinPreview::frames);
  c.field("frameTime", &skinPreview::frameTime);
}

void skinPreview::start() {
  // Shows frame 0 at once, matching the initial frame_, since update() sets a sprite only after a
  // full frameTime has passed.
  if (auto* img = gameObject()->getComponent<pl::UIImage>()) img->sprite = atlas + "/idle_0";
}

void skinPreview::update() {
  // Zero frames would make the modulo below divide by zero, and a frameTime of 0 or less would
  // give no pace, so the picture then stays still.
  if (frames < 1 || frameTime <= 0) return;
  clock_ += pl::Time::unscaledDeltaTime();
  if (clock_ < frameTime) return;
  // The remainder is kept instead of resetting to 0: with 0.4 per frame, a clock of 0.45 goes on
  // from 0.05 and the average pace holds. After a long stall each update still moves by one frame,
  // so it catches up over several updates.
  clock_ -= frameTime;
  frame_ = (frame_ + 1) % frames;
  if (auto* img = gameObject()->getComponent<pl::UIImage>()) img->sprite = atlas + "/idle_" + std::to_string(frame_);
}
