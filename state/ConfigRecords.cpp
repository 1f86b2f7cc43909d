/*
 * Cuts configuration text into parts and reads whole numbers from it, keeping no state between
 * calls.
 */
#include "state/ConfigRecords.h"

#include <charconv>

namespace configRecords {

std::optional<std::pair<std::string, std::string>> splitPair(std::string_view text) {
  const auto at = text.rfind('_');
  if (at == std::string_view::npos) return std::nullopt;
  return std::make_pair(std::string(text.substr(0, at)), std::string(text.substr(at + 1)));
}

std::vector<std::string> splitAll(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    // An empty text still gives one empty part.
    const auto at = text.find(sep, from);
    out.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return out;
}

std::optional<int> parseInt(std::string_view text) {
  // from_chars accepts a minus sign but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // "12a" stops before end, and a number outside int sets ec; both give an empty result.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace configRecords
