#pragma once
// The stored values the level session reads, by their preference keys and read defaults.
// Booleans are stored as int and read true only when the stored value is 1.
#include <string>

namespace levelConfig {

std::string MapLoadOder();      // "mapLoadOder", "_"
int MaxLevel();                 // "maxLevel", 1
bool Unlock_level();            // "unlock_level", false
std::string JsonConfigMap();    // "jsonConfigMap", "_"
std::string Bonus_it_ingame();  // "bonus_it_ingame", "_"
bool DisplayNameLevel();        // "displayNameLevel", false
int TypePlay();                 // "typePlay", 1
int LevelSelectInDaily();       // "levelSelectInDaily", 1
int Timer();                    // "timer", 1
int Percentage_show_inter();    // "percentage_show_inter", 1
bool ShowInterWhenDie();        // "showInterWhenDie", false
int TimeAfterSpawn();           // "timeAfterSpawn", 1
int TimeImmortal();             // "timeImmortal", 1
int LevelSelectWhenWin();       // "levelSelectWhenWin", 1
int TimeBetweenTwoShowsAppOpenAndInter();  // "timeBetweenTwoShowsInterAndAppOpen", 1
int Number_of_times_to_lose_to_skip_level();  // "number_of_times_to_lose_to_skip_level", 1
int Level_need_internet_to_play();  // "level_need_internet_to_play", 1

}  // namespace levelConfig
