#include "flow/gameControll.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ads/controllEvent.h"
#include "flow/bestRuns.h"
#include "flow/canvasControll.h"
#include "platform/sdk/Analytics.h"
#include "platform/core/Time.h"
#include "services/musicBackGround.h"
#include "state/ConfigRecords.h"
#include "state/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "platform/data/TiledMap.h"

PL_REGISTER(gameControll) {
  c.field("levelLuu", &gameControll::levelLuu);
  c.field("levelUnlock", &gameControll::levelUnlock);
  c.field("ULL", &gameControll::ULL);
  c.field("maxLevel", &gameControll::maxLevel);
  c.field("configMapOder", &gameControll::configMapOder);
  c.field("chuoi", &gameControll::chuoi);
  c.field("vtS", &gameControll::vtS);
  c.field("countC", &gameControll::countC);
  c.field("NewLevel", &gameControll::NewLevel);
  c.field("levelTam", &gameControll::levelTam);
  c.field("levelBt", &gameControll::levelBt);
  c.field("levelBt1", &gameControll::levelBt1);
  c.field("countHeart", &gameControll::countHeart);
  c.field("countCoin", &gameControll::countCoin);
  c.field("countLose", &gameControll::countLose);
  c.field("loseToSkipLevel", &gameControll::loseToSkipLevel);
  c.field("level_need_internet", &gameControll::level_need_internet);
  c.field("levelSelectWhenWin", &gameControll::levelSelectWhenWin);
  c.field("showInterWhenDie", &gameControll::showInterWhenDie);
  c.field("timeAfterSpawn", &gameControll::timeAfterSpawn);
  c.field("timeImmortal", &gameControll::timeImmortal);
  c.field("timeBetweenTwoShowsAppOpenAndInter", &gameControll::timeBetweenTwoShowsAppOpenAndInter);
  c.field("timeShowAppOpen", &gameControll::timeShowAppOpen);
  c.field("priceOfBullets", &gameControll::priceOfBullets);
  c.field("increase", &gameControll::increase);
  c.field("gia", &gameControll::gia);
  c.field("IN_or_NotIn", &gameControll::IN_or_NotIn);
  c.field("loadOnStart", &gameControll::loadOnStart);
  c.field("panelSelectLevel", &gameControll::panelSelectLevel);
  c.field("controlButtons", &gameControll::controlButtons);
  c.field("panelPause", &gameControll::panelPause);
  c.field("panelOptions", &gameControll::panelOptions);
  c.field("iconVideoIce", &gameControll::iconVideoIce);
  c.field("txtBulletIce", &gameControll::txtBulletIce);
  c.field("txtLevel", &gameControll::txtLevel);
  c.field("txtNameLevel", &gameControll::txtNameLevel);
  c.field("txtCoinInLevel", &gameControll::txtCoinInLevel);
  c.op("selectLevel1", &gameControll::selectLevel1).argsIn(1, 100);
  c.op("destroyLevel", &gameControll::destroyLevel);
  c.op("updateHeart", &gameControll::updateHeart);
  c.op("copyConfig", &gameControll::copyConfig);
  c.field("applicationId", &gameControll::applicationId);
  c.field("listImgStartLC", &gameControll::listImgStartLC);
  c.field("listImgStartLC1", &gameControll::listImgStartLC1);
  c.field("listImgStartLC2", &gameControll::listImgStartLC2);
  c.field("isHasChild", &gameControll::isHasChild);
  c.field("arrListCountry", &gameControll::arrListCountry);
  c.field("childOfListCountry", &gameControll::childOfListCountry);
  c.op("streamL", &gameControll::streamL);
  c.field("textBT", &gameControll::textBT);
  c.field("defaultBtLevel", &gameControll::defaultBtLevel);
  c.field("afterBtLevel", &gameControll::afterBtLevel);
  c.field("imgBoss1", &gameControll::imgBoss1);
  c.field("imgBoss2", &gameControll::imgBoss2);
  c.field("imgBoss3", &gameControll::imgBoss3);
  c.field("imgBoss4", &gameControll::imgBoss4);
  c.field("imgBoss5", &gameControll::imgBoss5);
  c.field("imgBoss6", &gameControll::imgBoss6);
  c.field("imgBoss7", &gameControll::imgBoss7);
  c.field("imgBoss8", &gameControll::imgBoss8);
  c.field("imgBossAf1", &gameControll::imgBossAf1);
  c.field("imgBossAf2", &gameControll::imgBossAf2);
  c.field("imgBossAf3", &gameControll::imgBossAf3);
  c.field("imgBossAf4", &gameControll::imgBossAf4);
  c.field("imgBossAf5", &gameControll::imgBossAf5);
  c.field("imgBossAf6", &gameControll::imgBossAf6);
  c.field("imgBossAf7", &gameControll::imgBossAf7);
  c.field("imgBossAf8", &gameControll::imgBossAf8);
  c.field("btLevelLeft", &gameControll::btLevelLeft);
  c.field("btLevelRight", &gameControll::btLevelRight);
  c.field("positionLevel", &gameControll::positionLevel);
  c.field("positionSL", &gameControll::positionSL);
  c.field("vt", &gameControll::vt);
  c.field("vtStart1", &gameControll::vtStart1);
  c.field("panelOfPL1", &gameControll::panelOfPL1);
  c.field("textStartLV", &gameControll::textStartLV);
  c.op("setVTselect", &gameControll::setVTselect);
  c.op("unlockLevel", &gameControll::unlockLevel);
  c.op("selectLevel", &gameControll::selectLevel);
  c.op("playInShop", &gameControll::playInShop);
  c.op("btPlayInSelectLevel", &gameControll::btPlayInSelectLevel);
  c.op("nextLevelSelect", &gameControll::nextLevelSelect);
  c.op("backLevelSelect", &gameControll::backLevelSelect);
  c.op("setImgBT", &gameControll::setImgBT);
  c.field("point", &gameControll::point);
  c.field("point_monter", &gameControll::point_monter);
  c.field("point_coin", &gameControll::point_coin);
  c.field("point_otherItem", &gameControll::point_otherItem);
  c.field("point_boss", &gameControll::point_boss);
  c.field("notFire", &gameControll::notFire);
  c.field("timeDelayFire", &gameControll::timeDelayFire);
  c.field("star", &gameControll::star);
  c.field("isRated", &gameControll::isRated);
  c.field("listRateButtons", &gameControll::listRateButtons);
  c.field("defaultStar", &gameControll::defaultStar);
  c.field("ratedStar", &gameControll::ratedStar);
  c.field("isMuteSound", &gameControll::isMuteSound);
  c.field("isVibrated", &gameControll::isVibrated);
  c.field("Ad", &gameControll::Ad);
  c.field("jumpA", &gameControll::jumpA);
  c.field("hitA", &gameControll::hitA);
  c.field("dieA", &gameControll::dieA);
  c.field("getFruist", &gameControll::getFruist);
  c.field("win", &gameControll::win);
  c.field("shoot", &gameControll::shoot);
  c.field("brick", &gameControll::brick);
  c.field("panelDialog", &gameControll::panelDialog);
  c.field("popupNoInternet", &gameControll::popupNoInternet);
  c.field("textOfPopupNoInternet", &gameControll::textOfPopupNoInternet);
  c.field("textError", &gameControll::textError);
  c.field("textNoCoins", &gameControll::textNoCoins);
  c.field("textMoreLevels", &gameControll::textMoreLevels);
  c.field("textCoin", &gameControll::textCoin);
  c.field("textPrice", &gameControll::textPrice);
  c.field("imgBoxCoin", &gameControll::imgBoxCoin);
  c.field("imageCoinBig", &gameControll::imageCoinBig);
  c.field("connectivityUrl", &gameControll::connectivityUrl);
  c.field("vtTextPlust", &gameControll::vtTextPlust);
  c.op("getDataPoint", &gameControll::getDataPoint);
  c.op("getDataFire", &gameControll::getDataFire);
  c.op("playSoundJump", &gameControll::playSoundJump);
  c.op("playSoundHit", &gameControll::playSoundHit);
  c.op("playSoundDie", &gameControll::playSoundDie);
  c.op("playSoundWin", &gameControll::playSoundWin);
  c.op("playSoundGetfruist", &gameControll::playSoundGetfruist);
  c.op("playSoundShoot", &gameControll::playSoundShoot);
  c.op("playSoundBrick", &gameControll::playSoundBrick);
  c.op("Vibrate", &gameControll::Vibrate);
  c.op("upDateCoin", &gameControll::upDateCoin);
  c.op("updateTextPrice", &gameControll::updateTextPrice);
  c.op("getAnimBox", &gameControll::getAnimBox);
  c.op("updatePoint", &gameControll::updatePoint);
  c.op("resetPoint", &gameControll::resetPoint);
  c.op("actionAfterSkipLevel", &gameControll::actionAfterSkipLevel);
  c.op("ActionAfInterForBT", &gameControll::ActionAfInterForBT);
  c.op("waitActionAfInterForBT", &gameControll::waitActionAfInterForBT);
  c.op("setIN_or_NotIn", &gameControll::setIN_or_NotIn);
  c.op("Drum_", &gameControll::Drum_);
  c.op("Drum", &gameControll::Drum);
  c.op("showEndPanelCounted", &gameControll::showEndPanelCounted);
  c.op("videoSaveClosed", &gameControll::videoSaveClosed);
  c.op("moveTextError", &gameControll::moveTextError);
  c.op("moveTextNoCoins", &gameControll::moveTextNoCoins);
  c.op("moveTextMoreLevels", &gameControll::moveTextMoreLevels);
  c.op("btPause", &gameControll::btPause);
  c.op("btPlay", &gameControll::btPlay);
  c.op("btClosePause", &gameControll::btClosePause);
  c.op("btClosePause1", &gameControll::btClosePause1);
  c.op("btSetting", &gameControll::btSetting);
  c.op("btCloseSetting", &gameControll::btCloseSetting);
  c.op("btRestart", &gameControll::btRestart);
  c.op("btRestart1", &gameControll::btRestart1);
  c.op("NextLevel", &gameControll::NextLevel);
  c.op("btHome", &gameControll::btHome);
  c.op("btBackToStart", &gameControll::btBackToStart);
  c.op("openPanelShop", &gameControll::openPanelShop);
  c.op("closePanelShop", &gameControll::closePanelShop);
  c.op("btSaveMe", &gameControll::btSaveMe);
  c.op("waitEndPanelAfterSaveMe", &gameControll::waitEndPanelAfterSaveMe);
  c.op("btClosePanelLose", &gameControll::btClosePanelLose);
  c.op("skipLevel", &gameControll::skipLevel);
  c.op("btTryAgain", &gameControll::btTryAgain);
  c.op("waitTryAgain", &gameControll::waitTryAgain);
  c.op("btLater", &gameControll::btLater);
  c.op("OnRateTapped", &gameControll::OnRateTapped);
  c.op("btSubmit", &gameControll::btSubmit);
  c.op("btFire", &gameControll::btFire);
  c.op("btFire_Ice", &gameControll::btFire_Ice);
  c.op("clearNotFire", &gameControll::clearNotFire);
  c.op("btRunLeftDown", &gameControll::btRunLeftDown);
  c.op("btRunRightDown", &gameControll::btRunRightDown);
  c.op("btRunUp", &gameControll::btRunUp);
  c.op("btJumpDown", &gameControll::btJumpDown);
  c.op("btJumpUp", &gameControll::btJumpUp);
  // reward panels
  c.field("coin_bonus1", &gameControll::coin_bonus1);
  c.field("coin_bonus2", &gameControll::coin_bonus2);
  c.field("coin_bonus3", &gameControll::coin_bonus3);
  c.field("coin_bonus", &gameControll::coin_bonus);
  c.field("listCoinBonus", &gameControll::listCoinBonus);
  c.field("coinB1", &gameControll::coinB1);
  c.field("coinB2", &gameControll::coinB2);
  c.field("coinB3", &gameControll::coinB3);
  c.field("focus", &gameControll::focus);
  c.field("textCoinBonus1", &gameControll::textCoinBonus1);
  c.field("textCoinBonus2", &gameControll::textCoinBonus2);
  c.field("textCoinBonus3", &gameControll::textCoinBonus3);
  c.field("countT", &gameControll::countT);
  c.field("phu", &gameControll::phu);
  c.field("phu1", &gameControll::phu1);
  c.field("h", &gameControll::h);
  c.field("d", &gameControll::d);
  c.field("i", &gameControll::i);
  c.field("highlightMoveTime", &gameControll::highlightMoveTime);
  c.field("panelBonusBullectIce", &gameControll::panelBonusBullectIce);
  c.field("textBonusBullectIce", &gameControll::textBonusBullectIce);
  c.field("textBtFireIce", &gameControll::textBtFireIce);
  c.field("adInBtFireIce", &gameControll::adInBtFireIce);
  c.op("getDataCoinBonus", &gameControll::getDataCoinBonus);
  c.op("savePoint", &gameControll::savePoint);
  c.op("randomBonusCoin", &gameControll::randomBonusCoin);
  c.op("waitRandomBonusCoin", &gameControll::waitRandomBonusCoin);
  c.op("btNoBonus", &gameControll::btNoBonus);
  c.op("waitNoBonus", &gameControll::waitNoBonus);
  c.op("btBonus", &gameControll::btBonus);
  c.op("moveTextErrorBonus", &gameControll::moveTextErrorBonus);
  c.op("Action_video_bonus", &gameControll::Action_video_bonus);
  c.op("videoBonusClosed", &gameControll::videoBonusClosed);
  c.op("setImgStar", &gameControll::setImgStar);
  c.op("btBox", &gameControll::btBox);
  c.op("watchVideoGiftBox", &gameControll::watchVideoGiftBox);
  c.op("btClosePNGiftBox", &gameControll::btClosePNGiftBox);
  c.op("moveTextErrorGiftBox", &gameControll::moveTextErrorGiftBox);
  c.op("videoBonusBullectIce", &gameControll::videoBonusBullectIce);
  c.op("btCloseBunusBullectIce", &gameControll::btCloseBunusBullectIce);
  c.op("activeGiveBullectIce", &gameControll::activeGiveBullectIce);
  c.op("closePamelPanelPrincess", &gameControll::closePamelPanelPrincess);
}

namespace {
// Already carries the "Levels/" prefix, unlike the names campaignName returns, which selectLevel1
// prefixes itself.
const char* kFallback = "Levels/L00";

// "loading_end" carries its time as a number to the analytics client.
void sendLoadingEnd(double seconds) {
  if (auto* f = controllEvent::instance) f->LogEvent1ParamValueLong("loading_end", "loading_time", seconds);
}

}  // namespace

void gameControll::awake() {
  claimInstance();
  if (!Ad) Ad.reset(gameObject()->getComponent<pl::AudioSource>());
  // A store that never received a configuration still reads the key's default of 1: store the
  // configuration the live services object holds (shipped and built-in values, or what it
  // fetched since). Without one (the gameplay scene on its own) the shipped configuration goes
  // in over the built-in values, so play can start.
  if (Data::TimeBetweenTwoShowsInter.get() == 1) {
    if (auto* m = musicBackGround::instance) m->SaveDataConfig();
    else musicBackGround::storeBuiltIn();
  }
}

void gameControll::start() {
  // The start screen stamps the load in real time (its loading bar ignores the time scale):
  // measure against the same clock, or a pause earlier in the launch shows as a negative load.
  const float startLoading = pl::Prefs::GetFloat("startLoading", 0);
  sendLoadingEnd(pl::Time::realtimeSinceStartup() - static_cast<double>(startLoading));
  isMuteSound = pl::Prefs::GetInt("mute", 0) == 1;
  if (Ad) Ad->mute = isMuteSound;
  isVibrated = pl::Prefs::GetInt("isVibrated", 0) == 0;
  copyConfig();
  if (loadOnStart) streamL();
  if (ULL) unlockLevel();
  if (auto* c = canvasControll::instance; c && c->G_textCoinPlus) vtTextPlust = c->G_textCoinPlus->localPosition().y;
  upDateCoin();
  setIN_or_NotIn();
}

void gameControll::copyConfig() {
  ULL = Data::Unlock_level.get();
  maxLevel = static_cast<float>(Data::MaxLevel.get());
  levelUnlock = pl::Prefs::GetInt("lU", 1);
  countCoin = pl::Prefs::GetInt("coin", 0);
  updateHeart();
  showInterWhenDie = Data::ShowInterWhenDie.get();
  // Times no configuration gave keep this object's own values.
  timeAfterSpawn = static_cast<float>(Data::TimeAfterSpawn.getOr(static_cast<int>(timeAfterSpawn)));
  timeImmortal = static_cast<float>(Data::TimeImmortal.getOr(static_cast<int>(timeImmortal)));
  levelSelectWhenWin = static_cast<float>(Data::LevelSelectWhenWin.get());
  timeBetweenTwoShowsAppOpenAndInter = static_cast<float>(Data::TimeBetweenTwoShowsAppOpenAndInter.get());
  loseToSkipLevel = Data::Number_of_times_to_lose_to_skip_level.get();
  level_need_internet = Data::Level_need_internet_to_play.get();
  getDataFire();
  getDataCoinBonus();
  getDataPoint();
}

// Chooses what the player sees first. With Stream at 2, campaign play gets the grid and other play
// types go straight to a level; with other Stream values a level is loaded unless a one-time
// request asks for the grid.
void gameControll::streamL() {
  // The grid is looked for in order: this controller's own panel, the display's panelSelectLevel,
  // then its panelSelectLevel1. It may still be null afterwards, hence the test before each use.
  pl::GameObject* grid = panelSelectLevel.get();
  if (!grid)
    if (auto* c = canvasControll::instance) grid = c->panelSelectLevel ? c->panelSelectLevel.get() : c->panelSelectLevel1.get();
  if (Data::Stream.get() == 2) {
    if (Data::TypePlay.get() == 1) {
      // Campaign: the grid stays up, on the unlocked level's page from the second session on.
      if (grid) grid->setActive(true);
      if (pl::Prefs::GetInt("session", 0) >= 2) jumpToPage(true);
    } else {
      // TypePlay is not 1 on this branch, so selectLevel1 takes the number from LevelSelectInDaily
      // and the argument has no effect.
      selectLevel1(levelUnlock);
    }
  } else if (pl::Prefs::GetInt("select_level_in_start", 0) == 1) {
    // The request is used up as it is read, so the next scene start does not open the grid this
    // way unless the key has been set again.
    pl::Prefs::SetInt("select_level_in_start", 0);
    if (grid) grid->setActive(true);
    setVTselect();
  } else {
    selectLevel1(levelUnlock);
  }
}

void gameControll::getDataFire() {
  // The price grows per paid shot and may pass the int range as a float: clamp before converting.
  auto whole = [](float f) { return std::isfinite(f) ? static_cast<int>(std::clamp(f, -2147483520.0f, 2147483520.0f)) : 0; };
  dataFire rec{whole(priceOfBullets), whole(increase)};
  const std::string text = Data::Price_of_bullet.get();
  if (text.empty() || text == "_") pl::log::info("shot price: no record received yet; using the built-in values");
  if (text.empty() || text == "_" || !pl::json::tryParse(text, rec, "shot price")) {
    gia = priceOfBullets;  // the current price and growth stay
    return;
  }
  // A shot never pays the player: a negative price or growth is refused.
  if (rec.priceBullet < 0 || rec.increase < 0) {
    pl::log::info("shot price: refused a negative price (" + std::to_string(rec.priceBullet) + ", growth " +
                  std::to_string(rec.increase) + "); the current values stay");
    gia = priceOfBullets;
    return;
  }
  priceOfBullets = static_cast<float>(rec.priceBullet);
  increase = static_cast<float>(rec.increase);
  gia = priceOfBullets;
}

// The four members change together after a successful parse or not at all, so an unreadable record
// cannot leave a mix of old and new point values.
void gameControll::getDataPoint() {
  bonus_point p;
  const std::string text = Data::Point_structure.get();
  if (text.empty() || text == "_") return pl::log::info("point values: no record received yet; using the built-in values");
  if (!pl::json::tryParse(text, p, "point values")) return;
  point_monter = p.monter;
  point_coin = p.coin;
  point_otherItem = p.otherItem;
  point_boss = p.boss_;
}

// Finds the n-th name in a text of three-character names joined by underscores. With maxLevel 50
// and "L05_L02_L09_L01", level 3 needs the second underscore, at index 7, and returns the three
// characters from index 8, "L09". Nothing is loaded, but the scan changes countC and vtS.
std::string gameControll::campaignName(int n) {
  const std::string& order = configMapOder;
  const float fn = static_cast<float>(n);
  // The first name has no underscore in front of it, so the scan below could not find it. An empty
  // order text gives an empty name.
  if (n == 1) return order.substr(0, 3);
  // The last level takes the final three characters without counting, provided its number also
  // equals the size of one of the two grids. With 50 buttons and maxLevel 50, level 50 gets the
  // last name even when the text holds fewer than 50.
  if (fn == maxLevel && (n == static_cast<int>(levelBt.size()) || n == static_cast<int>(levelBt1.size())))
    return order.size() >= 3 ? order.substr(order.size() - 3) : order;
  if (n > 1 && fn <= maxLevel) {
    // The three characters right after the (n-1)-th underscore.
    countC = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (order[i] != '_') continue;
      if (++countC == n - 1) {
        vtS = static_cast<int>(i + 1);
        // A separator at the very end has no name behind it; the loop then stops and the last
        // chosen name is returned instead.
        if (i + 1 < order.size()) return order.substr(i + 1, 3);
        break;
      }
    }
  }
  // An unmatched number repeats the name of the last campaign load. While chuoi is still empty,
  // selectLevel1 answers with the fallback level and selectLevel with a refusal.
  return chuoi;  // above the maximum, or the order is too short
}

// selectLevel1 points both references at the same object, so one destroy covers them. Both are
// cleared, so a second call finds nothing to destroy.
void gameControll::destroyLevel() {
  if (levelTam) pl::destroy(levelTam.get());
  levelTam.reset();
  NewLevel.reset();
}

void gameControll::selectLevel1(int n) {
  bestRuns::levelCreating();
  pl::Engine& e = pl::engine();
  pl::installLevelSource(e);  // once per engine
  const int a = ULL ? std::min(pl::Prefs::GetInt("lU", 1), 100) : 100;
  levelUnlock = a;
  configMapOder = Data::MapLoadOder.get();
  destroyLevel();

  std::string name;
  if (Data::TypePlay.get() == 1) {
    n = std::min(n, a);
    chuoi = campaignName(n);
    levelLuu = n;
    countC = 0;
    name = chuoi;
  } else {
    name = "day_" + std::to_string(Data::LevelSelectInDaily.get());
  }
  pl::GameObject* level = name.empty() ? nullptr : e.instantiate("Levels/" + name);
  if (!level) {
    pl::log::error("level " + (name.empty() ? std::string("(no name)") : name) + " not created; loading " + kFallback);
    level = e.instantiate(kFallback);
  }
  if (Data::TypePlay.get() != 1) levelLuu = Data::LevelSelectInDaily.get();

  NewLevel.reset(level);
  levelTam.reset(level);
  if (panelSelectLevel) panelSelectLevel->setActive(false);
  if (controlButtons) controlButtons->setActive(true);
  countHeart = 3;
  updateHeart();
  updateTextPrice();
  const int ice = pl::Prefs::GetInt("bullectIce", 0);
  if (txtBulletIce) txtBulletIce->text = std::to_string(ice);
  if (iconVideoIce && ice <= 0) iconVideoIce->setActive(true);
  if (auto* display = canvasControll::instance) display->RestartTime();
  bestRuns::levelCreated(*this, level);
}


