#pragma once
// What a "--level" argument names: a campaign level by its number (1 to the count of the map
// order) or by its map's name in the order, or, where `otherExists` allows it, another level
// template by name (a daily level, the fallback level).
#include <functional>
#include <string>

namespace levelChoice {

struct Choice {
  int number = 0;     // the campaign number, 0 for a level outside the order
  std::string name;   // the map's name
  std::string error;  // set when nothing of that name or number exists, with the valid range
};

// `order` is the map order, names joined by '_' ("C00_C01_..."); `otherExists` says whether a
// name outside it is a level (null: none is).
Choice resolve(const std::string& level, const std::string& order, const std::function<bool(const std::string&)>& otherExists);

}  // namespace levelChoice
