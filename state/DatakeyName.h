/*
 * Gives Data one compile-time definition of each key text, so that reading and writing a value
 * cannot drift apart in spelling. The class holds no state and needs no object. A text is the
 * identity of a value already saved on a device: under another text the saved value is no longer
 * found. Renaming a constant leaves saved values alone, changing its text does not.
 */
#pragma once
// The key texts of every value Data reads and writes. Each constant is named like its key,
// except firstOpenSpin, which is stored as "firstOS".

class DatakeyName {
 public:
  // Game-state values.
  static constexpr const char* countWin = "countWin";
  static constexpr const char* countLose = "countLose";
  static constexpr const char* openPopupDaily = "openPopupDaily";
  static constexpr const char* openShop = "openShop";
  // sessionCounter::countLaunch adds one per launch and puts it back to 1 when the local date has
  // changed, so the second launch on one day reads 2.
  static constexpr const char* session_in_day = "session_in_day";
  static constexpr const char* levelSelectInDaily = "levelSelectInDaily";
  // countLaunch stores 1 here on the very first launch, which selects campaign play.
  static constexpr const char* typePlay = "typePlay";
  static constexpr const char* getGift6Star = "getGift6Star";
  static constexpr const char* getGift15Star = "getGift15Star";
  static constexpr const char* getGift21Star = "getGift21Star";
  static constexpr const char* firstOpenSpin = "firstOS";
  static constexpr const char* secondsQuit = "secondsQuit";
  // A record of its own beside config_show_more_game: writing one leaves the other as it was.
  static constexpr const char* old_config_show_more_game = "old_config_show_more_game";
  // Prefix of the daily levels' star records ("starOfLevelDaily" + level number).
  static constexpr const char* starOfLevelDaily = "starOfLevelDaily";

  // Values copied in from remote configuration.
  static constexpr const char* idAds = "idAds";
  static constexpr const char* config_show_more_game = "config_show_more_game";
  static constexpr const char* zoom_in_on_next_level = "zoom_in_on_next_level";
  static constexpr const char* show_effect = "show_effect";
  static constexpr const char* showInterWhenDie = "showInterWhenDie";
  static constexpr const char* unlock_level = "unlock_level";
  static constexpr const char* displayNameLevel = "displayNameLevel";
  static constexpr const char* stream = "stream";
  static constexpr const char* timer = "timer";
  static constexpr const char* number_of_times_to_lose_to_skip_level = "number_of_times_to_lose_to_skip_level";
  static constexpr const char* level_need_internet_to_play = "level_need_internet_to_play";
  static constexpr const char* bonus_vd_at_startlevel = "bonus_vd_at_startlevel";
  static constexpr const char* session_show_app_open = "session_show_app_open";
  static constexpr const char* session_show_app_open_in_day = "session_show_app_open_in_day";
  static constexpr const char* maxLevel = "maxLevel";
  // In milliseconds, unlike the two gaps below: 1500 keeps the waiting dialog up for 1.5 s before
  // the interstitial.
  static constexpr const char* time_before_show_inter = "time_before_show_inter";
  static constexpr const char* max_hit_points_of_boss = "max_hit_points_of_boss";
  static constexpr const char* coinReward = "coinReward";
  // In seconds, and it applies together with timeBetweenTwoShowsInter: with 20 here and 3 there,
  // an interstitial asked for about 4 s after a rewarded video still does not show.
  static constexpr const char* timeBetweenTwoShowsVideoAndInter = "timeBetweenTwoShowsVideoAndInter";
  static constexpr const char* timeBetweenTwoShowsInter = "timeBetweenTwoShowsInter";
  // Read and written by Data::TimeBetweenTwoShowsAppOpenAndInter (the ad kinds in the other order).
  static constexpr const char* timeBetweenTwoShowsInterAndAppOpen = "timeBetweenTwoShowsInterAndAppOpen";
  static constexpr const char* timeAfterSpawn = "timeAfterSpawn";
  static constexpr const char* timeImmortal = "timeImmortal";
  static constexpr const char* time_freeze = "time_freeze";
  static constexpr const char* levelSelectWhenWin = "levelSelectWhenWin";
  static constexpr const char* bonus_it_at_endlevel = "bonus_it_at_endlevel";
  static constexpr const char* percentage_show_inter = "percentage_show_inter";
  static constexpr const char* give_ice_bullets = "give_ice_bullets";
  static constexpr const char* rate_show_shop = "rate_show_shop";
  // The spelling is part of the stored key, so it has to stay. The value joins level template
  // names with underscores, as in "C00_C01_C02".
  static constexpr const char* mapLoadOder = "mapLoadOder";
  static constexpr const char* princess_gift_list = "princess_gift_list";
  static constexpr const char* jsonConfigMap = "jsonConfigMap";
  static constexpr const char* price_of_bullet = "price_of_bullet";
  static constexpr const char* coin_bonus = "coin_bonus";
  static constexpr const char* config_shop = "config_shop";
  static constexpr const char* list_country = "list_country";
  static constexpr const char* point_structure = "point_structure";
  // A text of the form "YES_4": the extra interstitial shows at level 4 but not at level 3.
  // "NO_4", or a text without the underscore, shows none.
  static constexpr const char* bonus_it_at_startlevel = "bonus_it_at_startlevel";
  static constexpr const char* bonus_it_ingame = "bonus_it_ingame";
  static constexpr const char* URL = "URL";
  static constexpr const char* data_spin = "data_spin";
};
