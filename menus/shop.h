#pragma once
// The shop `shop`: character skins 1-3 and bullets 2-3 rented for a number of sessions, and the
// skills (energy, infinite-bullet packs), each bought for coins or for watched rewarded videos.
// One shop per scene (start screen and gameplay) registers itself in `instance`. Prices, video
// counts, rental lengths and unlock levels come from the shop record `dataShop`, read once when
// the shop is created. Ownership lives only in saved values ("boughtSkin1", "skin1_RentalTerm"...).
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/JsonMapper.h"
#include "platform/media/UI.h"

// The shop record (saved string "config_shop"): every field a number, with the record defaults.
struct dataShop {
  float coin_buy_skin1 = 999, coin_buy_skin2 = 2000, coin_buy_skin_3 = 3000;
  float video_views_to_buy_skin1 = 20, video_views_to_buy_skin2 = 40, video_views_to_buy_skin3 = 60;
  float coin_buy_bullet2 = 2000, coin_buy_bullet3 = 3000;
  float video_views_to_buy_bullet2 = 20, video_views_to_buy_bullet3 = 60;
  float coin_buy_enegry = 30, coin_buy_bullet_infinite = 20;
  float video_views_to_buy_enegry = 2, video_views_to_buy_infinite = 3;
  float session_skin1 = 5, session_skin2 = 5, session_skin3 = 5;
  float levelUnlockSkin1 = 10, levelUnlockSkin2 = 20, levelUnlockSkin3 = 30;
  float session_bullet2 = 5, session_bullet3 = 5;
  float levelUnlockBullet2 = 20, levelUnlockBullet3 = 30;
  float amount_ball_free_inShop = 15;
  float amount_ball_free = 5;  // read by the player for the in-level free-bullet video
};
PL_JSON_RECORD(dataShop, coin_buy_skin1, coin_buy_skin2, coin_buy_skin_3, video_views_to_buy_skin1,
               video_views_to_buy_skin2, video_views_to_buy_skin3, coin_buy_bullet2, coin_buy_bullet3,
               video_views_to_buy_bullet2, video_views_to_buy_bullet3, coin_buy_enegry, coin_buy_bullet_infinite,
               video_views_to_buy_enegry, video_views_to_buy_infinite, session_skin1, session_skin2, session_skin3,
               levelUnlockSkin1, levelUnlockSkin2, levelUnlockSkin3, session_bullet2, session_bullet3,
               levelUnlockBullet2, levelUnlockBullet3, amount_ball_free_inShop, amount_ball_free)

class shop : public pl::Registered<shop> {
  PL_CLASS(shop)
 public:
  using GO = pl::Ref<pl::GameObject>;
  using Text = pl::Ref<pl::UIText>;
  using Image = pl::Ref<pl::UIImage>;

  // ---- fed by the record (shop defaults)
  float coinBt1 = 1000, coinBt2 = 2000, coinBt3 = 3000;
  float adsBt1 = 10, adsBt2 = 20, adsBt3 = 30;
  float BcoinBt2 = 400, BcoinBt3 = 3000;
  float BadsBt2 = 4, BadsBt3 = 15;
  float ScoinBt2 = 50, ScoinBt3 = 50;
  float SadsBt2 = 2, SadsBt3 = 2;
  float session_skin1 = 5, session_skin2 = 100000, session_skin3 = 100000;
  float levelUnlockSkin1 = 4, levelUnlockSkin2 = 8, levelUnlockSkin3 = 16;
  float Bsession_skin2 = 5, Bsession_skin3 = 100000;
  float levelUnlockBullet2 = 6, levelUnlockBullet3 = 12;
  float amount_ball_free = 15;

  // ---- characters
  GO btBuyCoin1, btBuyCoin2, btBuyCoin3, btBuyAds1, btBuyAds2, btBuyAds3;
  Text textcoinBt1, textCoinBt2, textCoinBt3, textBtBuyAds1, textBtBuyAds2, textBtBuyAds3;
  Text textView_ads_skin1, textView_ads_skin2, textView_ads_skin3;
  Text textNoteBt1, textNoteBt2, textNoteBt3;
  GO btUse0, btUse1, btUse2, btUse3;
  GO backGroundSkin0, backGroundSkin1, backGroundSkin2, backGroundSkin3;
  GO listBt1, listBt2, ListBt3;
  Text text_unlock_Skin1, text_unlock_Skin2, text_unlock_Skin3;

  // ---- bullets
  GO BbtBuyCoin2, BbtBuyCoin3, BbtBuyAds2, BbtBuyAds3;
  Text BtextCoinBt2, BtextCoinBt3, BtextBtBuyAds2, BtextBtBuyAds3;
  Text BtextView_ads_skin2, BtextView_ads_skin3;
  Text BtextNoteBt2, BtextNoteBt3;
  GO BbtUse0, BbtUse2, BbtUse3;
  GO BbackGroundSkin0, BbackGroundSkin2, BbackGroundSkin3;
  GO BlistBt2, BListBt3;
  Text Btext_unlock_Skin2, Btext_unlock_Skin3;

  // ---- skills
  Text StextCoinBt2, StextCoinBt3, StextBtBuyAds2, StextBtBuyAds3;
  Text StextView_ads_skin2, StextView_ads_skin3;
  Text textImgenegry, textImgInfinite, textNameFreeBall;

  // ---- tabs
  GO panelCharacter, panelBullet, panelSkill;
  Image btoC, btoB, btoS;
  std::string spriteBtcharacterDefault = "menus/tab_on", spriteBtcharacterAfter = "menus/tab";
  GO selectC, selectB, selectS;
  GO listE_I;

  // ---- the rest of the panel
  Text textStratLV, textCoin;
  GO panelGifBox;
  Text texrCoinGiftBox;
  GO textError, popupNeedInternet, pubTop;
  bool bonusCanvas = false;

  // ---- state
  std::string config_shop;
  int levelUnlock = 1;
  int session = 0;
  int skin1_RentalTerm = 0, skin2_RentalTerm = 0, skin3_RentalTerm = 0, Bskin2_RentalTerm = 0, Bskin3_RentalTerm = 0;
  int countView_skin1 = 0, countView_skin2 = 0, countView_skin3 = 0, BcountView_skin2 = 0, BcountView_skin3 = 0,
      ScountView_skin2 = 0, ScountView_skin3 = 0;

  void awake() override;

  // Copies the record in `text` into the shop fields; false (shop defaults kept) when unreadable.
  bool readConfig(const std::string& text);
  void refuseNegative(const std::vector<float>& prior);

  void openShop();
  void off();
  void openCharacter();
  void openBullet();
  void openSkill();

  void btBuyByCoin1();
  void btBuyByCoin2();
  void btBuyByCoin3();
  void BbtBuyByCoin2();
  void BbtBuyByCoin3();
  void btBuyByAds1();
  void btBuyByAds2();
  void btBuyByAds3();
  void BbtBuyByAds2();
  void BbtBuyByAds3();
  void SbtBuyByCoin2();
  void SbtBuyByCoin3();
  void SbtBuyByAds2();
  void SbtBuyByAds3();

  void chooseSkin(int n);
  void chooseBullet(int n);
  void offBtUseSkin(int n);
  void offBtUseBullet(int n);

  void upDateTextViewBtAds();
  void upDateCoin();
  void updateCoin();

  void btWatchVideo();
  void video();
  void closePanelGiftBox();
  void moveTextError();
  void btPlay();
  void BtLink(const std::string& url);

  // "Unlimited" from 100000 sessions on, else "Rent for N round".
  static std::string rentalNote(float length);

 private:
  struct Good;  // one skin or bullet: its record values, saved keys and UI
  Good good(int index);  // 0..2 skins 1..3, 3..4 bullets 2..3
  void prepareGood(const Good& g);
  void buyByCoin(int index);
  void buyByAds(int index);
  void claim(const Good& g);
  void buySkillByAds(bool energy);
  void grantSkill(bool energy);
  bool ownedSkin(int n) const;
  bool ownedBullet(int n) const;
  pl::Routine showNeedInternet();
};

// A shop card's character preview: plays the skin's idle frames ("ATLAS/idle_0", "ATLAS/idle_1")
// on its image in real time, so it also moves while the game is paused.
class skinPreview : public pl::Behaviour {
  PL_CLASS(skinPreview)
 public:
  std::string atlas = "jack";
  int frames = 2;
  float frameTime = 0.4f;
  void start() override;
  void update() override;

 private:
  float clock_ = 0;
  int frame_ = 0;
};
