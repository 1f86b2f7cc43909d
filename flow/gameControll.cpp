#include "flow/gameControll.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "state/Data.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/TiledMap.h"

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
  c.field("levelTime", &gameControll::levelTime);
  c.field("loadOnStart", &gameControll::loadOnStart);
  c.field("panelSelectLevel", &gameControll::panelSelectLevel);
  c.field("controlButtons", &gameControll::controlButtons);
  c.field("panelPause", &gameControll::panelPause);
  c.field("panelOptions", &gameControll::panelOptions);
  c.field("iconVideoIce", &gameControll::iconVideoIce);
  c.field("txtHeart", &gameControll::txtHeart);
  c.field("txtPriceBullet", &gameControll::txtPriceBullet);
  c.field("txtBulletIce", &gameControll::txtBulletIce);
  c.field("txtLevel", &gameControll::txtLevel);
  c.field("txtNameLevel", &gameControll::txtNameLevel);
  c.field("txtCoinInLevel", &gameControll::txtCoinInLevel);
  c.field("onLevelLoaded", &gameControll::onLevelLoaded);
  c.op("selectLevel1", &gameControll::selectLevel1);
  c.op("destroyLevel", &gameControll::destroyLevel);
  c.op("updateHeart", &gameControll::updateHeart);
  c.op("copyConfig", &gameControll::copyConfig);
}

namespace {
const char* kFallback = "Levels/L00";

std::string priceText(float v) {
  std::ostringstream s;
  if (std::floor(v) == v) s << static_cast<long long>(v);
  else s << v;
  return s.str();
}
}  // namespace

void gameControll::awake() { claimInstance(); }

void gameControll::start() {
  copyConfig();
  if (loadOnStart) selectLevel1(levelUnlock);
}

void gameControll::copyConfig() {
  ULL = Data::Unlock_level.get();
  maxLevel = static_cast<float>(Data::MaxLevel.get());
  levelUnlock = pl::Prefs::GetInt("lU", 1);
  countCoin = pl::Prefs::GetInt("coin", 0);
  updateHeart();
  showInterWhenDie = Data::ShowInterWhenDie.get();
  timeAfterSpawn = static_cast<float>(Data::TimeAfterSpawn.get());
  timeImmortal = static_cast<float>(Data::TimeImmortal.get());
  levelSelectWhenWin = static_cast<float>(Data::LevelSelectWhenWin.get());
  timeBetweenTwoShowsAppOpenAndInter = static_cast<float>(Data::TimeBetweenTwoShowsAppOpenAndInter.get());
  loseToSkipLevel = Data::Number_of_times_to_lose_to_skip_level.get();
  level_need_internet = Data::Level_need_internet_to_play.get();
}

std::string gameControll::campaignName(int n) {
  const std::string& order = configMapOder;
  const float fn = static_cast<float>(n);
  if (n == 1) return order.substr(0, 3);
  if (fn == maxLevel && (n == static_cast<int>(levelBt.size()) || n == static_cast<int>(levelBt1.size())))
    return order.size() >= 3 ? order.substr(order.size() - 3) : order;
  if (n > 1 && fn <= maxLevel) {
    // The three characters right after the (n-1)-th underscore.
    countC = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (order[i] != '_') continue;
      if (++countC == n - 1) {
        vtS = static_cast<int>(i + 1);
        if (i + 1 < order.size()) return order.substr(i + 1, 3);
        break;
      }
    }
  }
  return chuoi;  // above the maximum, or the order is too short
}

void gameControll::destroyLevel() {
  if (levelTam) pl::destroy(levelTam.get());
  levelTam.reset();
  NewLevel.reset();
}

void gameControll::selectLevel1(int n) {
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
  if (txtPriceBullet) txtPriceBullet->text = "-" + priceText(priceOfBullets);
  const int ice = pl::Prefs::GetInt("bullectIce", 0);
  if (txtBulletIce) txtBulletIce->text = std::to_string(ice);
  if (iconVideoIce && ice <= 0) iconVideoIce->setActive(true);
  levelTime = static_cast<float>(Data::Timer.get());
  if (!onLevelLoaded.empty()) onLevelLoaded.invoke();
}

void gameControll::updateHeart() {
  if (txtHeart) txtHeart->text = std::to_string(countHeart);
}
