/*
 * Turns the text of a level choice into a campaign number and map name. It tries a position in the
 * order first, then a name in the order, then a name otherExists accepts; if none fits, only the
 * error is set.
 */
#include "flow/LevelChoice.h"

#include <sstream>
#include <vector>

namespace levelChoice {

Choice resolve(const std::string& level, const std::string& order, const std::function<bool(const std::string&)>& otherExists) {
  std::vector<std::string> names;
  std::istringstream in(order);
  for (std::string n; std::getline(in, n, '_');)
    if (!n.empty()) names.push_back(n);
  Choice c;
  // At most nine digits keep std::stol in range even for a 32-bit long; longer digit strings are
  // looked up as names instead.
  const bool number = !level.empty() && level.size() <= 9 && level.find_first_not_of("0123456789") == std::string::npos;
  if (number) {
    const long n = std::stol(level);
    if (n >= 1 && n <= long(names.size())) {
      c.number = int(n);
      c.name = names[size_t(n - 1)];
      return c;
    }
  } else {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == level) {
        c.number = int(i + 1);
        c.name = level;
        return c;
      }
    if (otherExists && !level.empty() && otherExists(level)) {
      c.name = level;
      return c;
    }
  }
  if (names.empty()) {
    c.error = "no level " + level + ": the map order is empty";
  } else {
    c.error = "no level " + level + ": give a number from 1 to " + std::to_string(names.size()) + " or a level's name (" + names.front() +
              " ... " + names.back() + (otherExists ? ", or a daily level such as day_1)" : ")");
  }
  return c;
}

}  // namespace levelChoice
