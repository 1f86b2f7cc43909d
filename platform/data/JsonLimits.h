#pragma once
// Limits on JSON that comes from outside the program (served configuration, level maps,
// templates, scenes, console values, stored records).
//
// nlohmann's parser is iterative, but copying, comparing and dumping a value recurse once per
// level of nesting: a document nested 100,000 deep parses and then overflows the stack on its
// first copy. Every reader therefore checks the text before parsing (its size, and the nesting of
// arrays and objects outside strings, in one pass without recursion), and values that did not
// come through such a parse are checked with valueLimitError before they are copied or dumped.
//
//   pl::Json j = pl::json::parseLimited(text);              // throws nlohmann parse_error
//   std::string why;
//   pl::Json k = pl::json::parseLimited(text, why);         // discarded + reason, never throws
//   log::error("bad value " + pl::json::shortQuote(text));  // at most a short prefix
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pl::json {

// Arrays and objects nested at most this deep (the top-level array or object is depth 1).
inline constexpr std::size_t kMaxDepth = 64;
// Text of at most this many bytes (the largest scene is well under 1 MB).
inline constexpr std::size_t kMaxBytes = 16u * 1024u * 1024u;
// Characters of a bad value quoted in an error message.
inline constexpr std::size_t kQuoteChars = 40;

struct Limits {
  std::size_t maxDepth = kMaxDepth;
  std::size_t maxBytes = kMaxBytes;
};

// `text` for an error message: whole when short, else its first `maxChars` characters, "..."
// and the full length. Control characters become '?', so the quote stays on one line.
inline std::string shortQuote(std::string_view text, std::size_t maxChars = kQuoteChars) {
  const bool cut = text.size() > maxChars;
  std::string out = "'";
  for (char c : text.substr(0, maxChars)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  out += cut ? "...' (" + std::to_string(text.size()) + " bytes)" : "'";
  return out;
}

// An error message cut to at most `maxChars` characters (parser messages quote the token they
// stopped at, which may be a whole megabyte string).
inline std::string clipMessage(std::string message, std::size_t maxChars = 240) {
  if (message.size() > maxChars) message = message.substr(0, maxChars) + "...";
  return message;
}

// Empty when `text` is within the limits, else the reason ("nesting deeper than 64 at byte 65").
// Brackets inside strings do not count; the text need not be valid JSON (the parser judges that).
inline std::string textLimitError(std::string_view text, const Limits& limits = {}) {
  if (text.size() > limits.maxBytes)
    return "text of " + std::to_string(text.size()) + " bytes is larger than the limit of " +
           std::to_string(limits.maxBytes);
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limits.maxDepth)
        return "nesting deeper than " + std::to_string(limits.maxDepth) + " at byte " + std::to_string(i);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return {};
}

// Empty when the parsed value `j` nests at most maxDepth deep, else the reason. Walks the value
// with an explicit stack, so it is safe on values of any depth.
template <class BasicJson>
std::string valueLimitError(const BasicJson& j, const Limits& limits = {}) {
  if (!j.is_structured()) return {};
  std::vector<std::pair<const BasicJson*, std::size_t>> stack{{&j, 1}};
  while (!stack.empty()) {
    const auto [v, depth] = stack.back();
    stack.pop_back();
    if (depth > limits.maxDepth) return "nesting deeper than " + std::to_string(limits.maxDepth);
    for (const auto& child : *v)
      if (child.is_structured()) stack.push_back({&child, depth + 1});
  }
  return {};
}

namespace detail {
[[noreturn]] inline void throwLimit(const std::string& why) {
  throw nlohmann::json::parse_error::create(199, 0, why, static_cast<const nlohmann::json*>(nullptr));
}
}  // namespace detail

// Parses `text` after the limit check. Throws nlohmann::json::parse_error for malformed text
// and for text beyond the limits, so existing handlers of malformed JSON report both.
inline nlohmann::json parseLimited(std::string_view text, const Limits& limits = {}) {
  if (std::string why = textLimitError(text, limits); !why.empty()) detail::throwLimit(why);
  return nlohmann::json::parse(text.begin(), text.end());
}

// Parses `text` after the limit check, never throwing: a discarded value on failure, with the
// reason in `why` ("malformed JSON" or the limit passed).
inline nlohmann::json parseLimited(std::string_view text, std::string& why, const Limits& limits = {}) {
  why = textLimitError(text, limits);
  if (!why.empty()) return nlohmann::json(nlohmann::json::value_t::discarded);
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) why = "malformed JSON";
  return j;
}

}  // namespace pl::json
