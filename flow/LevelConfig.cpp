/*
 * Reads the level session's settings straight from the preference store, one key per function.
 * Nothing is cached here, so each call asks the store again and two calls can differ when a value
 * was written between them. A key without a stored value gives the default passed beside it, and
 * the header lists the same keys and defaults, so change both together.
 */
#include "flow/LevelConfig.h"

#include "platform/PrefsStore.h"

using pl::Prefs;

namespace levelConfig {

std::string MapLoadOder() { return Prefs::GetString("mapLoadOder", "_"); }
int MaxLevel() { return Prefs::GetInt("maxLevel", 1); }
bool Unlock_level() { return Prefs::GetInt("unlock_level", 0) == 1; }
std::string JsonConfigMap() { return Prefs::GetString("jsonConfigMap", "_"); }
std::string Bonus_it_ingame() { return Prefs::GetString("bonus_it_ingame", "_"); }
bool DisplayNameLevel() { return Prefs::GetInt("displayNameLevel", 0) == 1; }
int TypePlay() { return Prefs::GetInt("typePlay", 1); }
int LevelSelectInDaily() { return Prefs::GetInt("levelSelectInDaily", 1); }
int Timer() { return Prefs::GetInt("timer", 1); }
int Percentage_show_inter() { return Prefs::GetInt("percentage_show_inter", 1); }
bool ShowInterWhenDie() { return Prefs::GetInt("showInterWhenDie", 0) == 1; }
int TimeAfterSpawn() { return Prefs::GetInt("timeAfterSpawn", 1); }
int TimeImmortal() { return Prefs::GetInt("timeImmortal", 1); }
int LevelSelectWhenWin() { return Prefs::GetInt("levelSelectWhenWin", 1); }
// The key has Inter before AppOpen, the reverse of the function name; values are stored under the
// key's spelling, so the two must not be aligned.
int TimeBetweenTwoShowsAppOpenAndInter() { return Prefs::GetInt("timeBetweenTwoShowsInterAndAppOpen", 1); }
int Number_of_times_to_lose_to_skip_level() { return Prefs::GetInt("number_of_times_to_lose_to_skip_level", 1); }
int Level_need_internet_to_play() { return Prefs::GetInt("level_need_internet_to_play", 1); }

}  // namespace levelConfig
