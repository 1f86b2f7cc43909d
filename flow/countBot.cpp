#include "flow/countBot.h"

#include <algorithm>
#include <string>

#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "state/Data.h"
#include "state/SavedKeys.h"

PL_REGISTER(countBot) {
  c.field("countBotStart", &countBot::countBotStart);
  c.field("countKill", &countBot::countKill);
  c.field("startLevelNow", &countBot::startLevelNow);
  c.op("updateKillBot", &countBot::updateKillBot);
  c.op("saveStartOfLevel", &countBot::saveStartOfLevel);
}

namespace {
void writeKills(int kills, int total) {
  if (canvasControll* cc = canvasControll::instance; cc && cc->textUpDateKillBot)
    cc->textUpDateKillBot->text = std::to_string(kills) + "/" + std::to_string(total);
}
}  // namespace

void countBot::awake() { claimInstance(); }

void countBot::start() {
  countBotStart = 0;
  // Only children active at this moment count; enemies added or activated later do not raise the
  // total.
  for (pl::GameObject* child : gameObject()->children())
    if (child->activeSelf()) ++countBotStart;
  writeKills(0, countBotStart);
  if (canvasControll* cc = canvasControll::instance) cc->setImgStartBot(0);
}

int countBot::starsFor(int kills, int total) {
  // With one or two enemies a third rounds down to 0, which would pay stars for no kill: count
  // one enemy as the third instead. No enemies at all still earns three (kills >= total).
  const int third = std::max(total / 3, 1);
  if (kills >= total) return 3;
  if (kills >= 2 * third) return 2;
  if (kills >= third) return 1;
  return 0;
}

void countBot::updateKillBot() {
  ++countKill;
  writeKills(countKill, countBotStart);
  // Stars are only ever filled here; the highest threshold met fills just its own star.
  const int star = starsFor(countKill, countBotStart);
  if (star > 0)
    if (canvasControll* cc = canvasControll::instance) cc->setImgStartBot(star);
}

void countBot::saveStartOfLevel() {
  startLevelNow = 0;
  gameControll* gc = gameControll::instance;
  if (!gc) {
    pl::log::error("countBot: no gameControll, stars not saved");
    return;
  }
  const bool campaign = Data::TypePlay.get() == 1;
  const std::string key = savedKeys::levelKey("save_start", gc->levelLuu);
  // Play type 1 keeps its records under a save_start key per level; other types go through the
  // daily store. Reading and writing must choose the same side.
  const int stored = campaign ? pl::Prefs::GetInt(key, 0) : Data::GetStarOfLevelDaily(gc->levelLuu);
  const int earned = starsFor(countKill, countBotStart);
  // An equal result is not written: with 2 stored, earning 2 leaves startLevelNow at 0, while
  // earning 3 stores 3 and reports 3.
  if (earned <= stored) return;
  if (campaign) pl::Prefs::SetInt(key, earned);
  else Data::SetStarOfLevelDaily(gc->levelLuu, earned);
  startLevelNow = earned;
}
