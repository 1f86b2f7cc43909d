#pragma once
// The JSON records carried in the configuration strings, with their constructor values, and
// the small text helpers for the "a_b" values.
//
//   listDataMap maps = configRecords::read<listDataMap>(Data::JsonConfigMap.get(), "map configuration");
//   if (auto parts = configRecords::splitPair(Data::Bonus_it_ingame.get())) ...  // "2_10" -> {"2", "10"}
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/JsonMapper.h"

// Ad unit identifiers (key "id_ads", stored as Data::IdAds).
struct AdUnitIds {
  std::string banner_ID;
  std::string banner_ID_core_game;
  std::string interstitials_ID;
  std::string interstitials_ID_1;
  std::string video_ID;
  std::string open_app_ID;
  bool operator==(const AdUnitIds&) const = default;
};
PL_JSON_RECORD(AdUnitIds, banner_ID, banner_ID_core_game, interstitials_ID, interstitials_ID_1, video_ID, open_app_ID)

// Per-level options of one level template. The four option strings are compared with
// "true" / "false" exactly.
struct dataMap {
  std::string name = "C01";
  std::string list_object_show = "object1,object2,object3";  // object groups to keep
  std::string show_heart = "false";
  std::string show_princess = "true";
  std::string show_energy_tank = "true";
  std::string show_bullet_infinite = "true";
  bool operator==(const dataMap&) const = default;
};
PL_JSON_RECORD(dataMap, name, list_object_show, show_heart, show_princess, show_energy_tank, show_bullet_infinite)

// Map configuration (key "json_config_map", stored as Data::JsonConfigMap).
struct listDataMap {
  std::vector<dataMap> map{dataMap{}, dataMap{}};
  bool operator==(const listDataMap&) const = default;
};
PL_JSON_RECORD(listDataMap, map)

// Shot price (key "price_of_bullet"): the first paid shot costs priceBullet coins, each paid
// shot raises the price by increase.
struct dataFire {
  int priceBullet = 10;
  int increase = 5;
  bool operator==(const dataFire&) const = default;
};
PL_JSON_RECORD(dataFire, priceBullet, increase)

// Coin bonus (key "coin_bonuss"): the three amounts of the end-of-level roulette.
struct dataCoinBomus {
  int coin_buonus1 = 20;
  int coin_buonus2 = 30;
  int coin_buonus3 = 40;
  bool operator==(const dataCoinBomus&) const = default;
};
PL_JSON_RECORD(dataCoinBomus, coin_buonus1, coin_buonus2, coin_buonus3)

// Point values (key "point_structure").
struct bonus_point {
  int monter = 150;     // per enemy
  int coin = 50;        // per fruit
  int otherItem = 100;  // per other item
  int boss_ = 300;      // per boss
  bool operator==(const bonus_point&) const = default;
};
PL_JSON_RECORD(bonus_point, monter, coin, otherItem, boss_)

// One entry of the spin wheel.
struct DataSpin {
  std::string nameReward = "coin";
  float percentRewards = 10;
  int valueReward = 200;
  bool operator==(const DataSpin&) const = default;
};
PL_JSON_RECORD(DataSpin, nameReward, percentRewards, valueReward)

// Spin list (key "data_spin").
struct listDataSpin {
  std::vector<DataSpin> Spin{DataSpin{}, DataSpin{}};
  bool operator==(const listDataSpin&) const = default;
};
PL_JSON_RECORD(listDataSpin, Spin)

namespace configRecords {

// Parses `text` as record T. When the text is not a readable T, logs one line naming `what`
// and returns the constructor values.
template <class T>
T read(std::string_view text, std::string_view what) {
  T out{};
  pl::json::tryParse(text, out, what);
  return out;
}

// "a_b" values: splits at the last "_" ("2_10" -> {"2", "10"}, "NO_4" -> {"NO", "4"}).
// Empty when the text holds no "_".
std::optional<std::pair<std::string, std::string>> splitPair(std::string_view text);

// Splits at every `sep` ("head_diamond_coin" -> {"head", "diamond", "coin"}); empty parts kept.
std::vector<std::string> splitAll(std::string_view text, char sep);

// A whole decimal integer (optional sign, no spaces or other characters).
std::optional<int> parseInt(std::string_view text);

}  // namespace configRecords
