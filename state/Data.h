/*
 * Lets callers read or write a setting through a named constant, without spelling out its key or
 * default. The constant holds only the key and, for numbers and strings, the value to use until
 * something is stored; the value itself lives in the preferences store, shared by everyone who
 * uses that key. musicBackGround stores its configuration fields through the second group, and
 * other code sees them at its next get. A reader that runs before the first store gets the default
 * given here.
 */
#pragma once
// Typed access to the stored values with a fixed key and read default each: a few game-state
// flags and every value copied in from remote configuration.
//
//   int max = Data::MaxLevel.get();
//   Data::TypePlay.set(2);
//
// Booleans are stored as int: set writes 1 or 0, get is true only when the stored value is 1.
// Nothing is cached; every get asks the preferences store again.
#include <string>

#include "state/DatakeyName.h"

class Data {
 public:
  struct IntValue {
    // Raw pointers keep these structs usable as static constexpr constants; the key is not copied,
    // so it must point to storage that lasts for the whole run.
    const char* key;
    // Used by get while the key has no stored value; getOr ignores it in favour of the caller's
    // fallback.
    int def;
    int get() const;
    // The stored value, or `fallback` when the key was never stored.
    int getOr(int fallback) const;
    // Const because it changes the store and not this object, which lets it be called on the
    // constexpr constants.
    void set(int value) const;
  };
  // Has no default of its own: a key never stored reads false.
  struct BoolValue {
    const char* key;
    bool get() const;  // false unless the stored int is exactly 1
    void set(bool value) const;
  };
  struct StringValue {
    const char* key;
    const char* def;
    std::string get() const;
    void set(const std::string& value) const;
  };

  // ---- game state
  static constexpr IntValue CountWin{DatakeyName::countWin, 0};
  static constexpr IntValue CountLose{DatakeyName::countLose, 0};
  static constexpr BoolValue OpenPopupDaily{DatakeyName::openPopupDaily};
  static constexpr BoolValue OpenShop{DatakeyName::openShop};
  static constexpr IntValue session_in_day{DatakeyName::session_in_day, 0};
  static constexpr IntValue LevelSelectInDaily{DatakeyName::levelSelectInDaily, 1};
  // 1 = campaign play, 2 = daily challenge play.
  static constexpr IntValue TypePlay{DatakeyName::typePlay, 1};
  static constexpr BoolValue GetGift6Star{DatakeyName::getGift6Star};
  static constexpr BoolValue GetGift15Star{DatakeyName::getGift15Star};
  static constexpr BoolValue GetGift21Star{DatakeyName::getGift21Star};
  static constexpr BoolValue firstOpenSpin{DatakeyName::firstOpenSpin};
  static constexpr IntValue secondsQuitSpin{DatakeyName::secondsQuit, 43200};
  // Shares the default of Config_show_more_game, so the two compare equal until one of them is
  // stored.
  static constexpr StringValue Old_config_show_more_game{DatakeyName::old_config_show_more_game, "_"};

  // Best star count of a daily level ("starOfLevelDaily" + level number, default 0).
  static int GetStarOfLevelDaily(int level);
  // Writes the count as given, without comparing it with the stored one; a caller that wants to
  // keep the best must compare first.
  static void SetStarOfLevelDaily(int level, int star);

  // ---- copied in from remote configuration
  static constexpr StringValue IdAds{DatakeyName::idAds, ""};
  static constexpr StringValue Config_show_more_game{DatakeyName::config_show_more_game, "_"};
  static constexpr BoolValue Zoom_in_on_next_level{DatakeyName::zoom_in_on_next_level};
  // Reads false until stored, although the matching field in musicBackGround starts true;
  // Unlock_level behaves the same way.
  static constexpr BoolValue Show_effect{DatakeyName::show_effect};
  static constexpr BoolValue ShowInterWhenDie{DatakeyName::showInterWhenDie};
  static constexpr BoolValue Unlock_level{DatakeyName::unlock_level};
  static constexpr BoolValue DisplayNameLevel{DatakeyName::displayNameLevel};
  // musicBackGround keeps these numbers as float and stores them truncated, so 3.9 is read back as
  // 3.
  static constexpr IntValue Stream{DatakeyName::stream, 1};
  static constexpr IntValue Timer{DatakeyName::timer, 1};
  static constexpr IntValue Number_of_times_to_lose_to_skip_level{DatakeyName::number_of_times_to_lose_to_skip_level, 1};
  static constexpr IntValue Level_need_internet_to_play{DatakeyName::level_need_internet_to_play, 1};
  static constexpr IntValue Bonus_vd_at_startlevel{DatakeyName::bonus_vd_at_startlevel, 1};
  static constexpr IntValue Session_show_app_open{DatakeyName::session_show_app_open, 1};
  static constexpr IntValue Session_show_app_open_in_day{DatakeyName::session_show_app_open_in_day, 1};
  // The default here is separate from the built-in value in musicBackGround: before the first
  // store this reads 1, while the field there starts at 50.
  static constexpr IntValue MaxLevel{DatakeyName::maxLevel, 1};
  static constexpr IntValue Time_before_show_inter{DatakeyName::time_before_show_inter, 1};
  static constexpr IntValue Max_hit_points_of_boss{DatakeyName::max_hit_points_of_boss, 1};
  // Reads 100 while nothing is stored, whereas a stored 0 is returned as 0.
  static constexpr IntValue CoinReward{DatakeyName::coinReward, 100};
  static constexpr IntValue TimeBetweenTwoShowsVideoAndInter{DatakeyName::timeBetweenTwoShowsVideoAndInter, 1};
  static constexpr IntValue TimeBetweenTwoShowsInter{DatakeyName::timeBetweenTwoShowsInter, 1};
  // The key constant has the words in a different order from this name, so search DatakeyName for
  // that spelling.
  static constexpr IntValue TimeBetweenTwoShowsAppOpenAndInter{DatakeyName::timeBetweenTwoShowsInterAndAppOpen, 1};
  static constexpr IntValue TimeAfterSpawn{DatakeyName::timeAfterSpawn, 1};
  static constexpr IntValue TimeImmortal{DatakeyName::timeImmortal, 1};
  static constexpr IntValue time_freeze{DatakeyName::time_freeze, 1};
  static constexpr IntValue LevelSelectWhenWin{DatakeyName::levelSelectWhenWin, 1};
  static constexpr IntValue Bonus_it_at_endlevel{DatakeyName::bonus_it_at_endlevel, 1};
  static constexpr IntValue Percentage_show_inter{DatakeyName::percentage_show_inter, 1};
  static constexpr IntValue Give_ice_bullets{DatakeyName::give_ice_bullets, 1};
  static constexpr IntValue Rate_show_shop{DatakeyName::rate_show_shop, 1};
  // The placeholder still contains a separator: splitAll on "_" gives two empty parts, not an
  // empty list.
  static constexpr StringValue MapLoadOder{DatakeyName::mapLoadOder, "_"};
  static constexpr StringValue princess_gift_list{DatakeyName::princess_gift_list, "_"};
  // The placeholder is not valid JSON, so configRecords::read logs a line and returns the record's
  // constructor values.
  static constexpr StringValue JsonConfigMap{DatakeyName::jsonConfigMap, "_"};
  static constexpr StringValue Price_of_bullet{DatakeyName::price_of_bullet, "_"};
  static constexpr StringValue Coin_bonus{DatakeyName::coin_bonus, "_"};
  static constexpr StringValue Config_shop{DatakeyName::config_shop, "_"};
  static constexpr StringValue List_country{DatakeyName::list_country, "_"};
  static constexpr StringValue Point_structure{DatakeyName::point_structure, "_"};
  // Until stored, splitPair on "_" returns a pair of empty strings and not an empty optional, so
  // check the parts too.
  static constexpr StringValue Bonus_it_at_startlevel{DatakeyName::bonus_it_at_startlevel, "_"};
  static constexpr StringValue Bonus_it_ingame{DatakeyName::bonus_it_ingame, "_"};
  static constexpr StringValue URL{DatakeyName::URL, "_"};
  static constexpr StringValue Data_spin{DatakeyName::data_spin, "_"};
};
