#pragma once
// Maps JSON text onto plain structs ("records") and back.
//
//   struct AdUnits { std::string id_banner = "x"; int count = 3; std::vector<int> list; };
//   PL_JSON_RECORD(AdUnits, id_banner, count, list)
//
//   AdUnits units = pl::json::parse<AdUnits>(text);        // throws pl::json::MapError
//   if (!pl::json::tryParse(text, units, "ad units")) ...   // logs, leaves `units` untouched
//   std::string text = pl::json::write(units);
//
// Rules when reading:
// - A member absent from the text keeps the value it already has (its constructor value when
//   parsing into a fresh record). Text members that the record does not declare are ignored.
// - A member present with the wrong type fails the whole read with MapError, whose message names
//   the member path (e.g. "shop.items[2].price: expected an integer, got string").
// - Integer members accept JSON integers in range and integral-valued floats (2.0, 2e3); 2.5,
//   true, "2" and null are rejected. Float members accept any JSON number. bool members accept
//   only true/false. null is a wrong type for everything except std::optional.
// - Text larger than json::kMaxBytes or nested deeper than json::kMaxDepth is refused before it is
//   parsed (JsonLimits.h); so is a nlohmann::json member value nested deeper than the limit.
// - std::vector and std::map<std::string, T> members are replaced by the text's array/object;
//   their record elements start from constructor values.
//
// PL_JSON_RECORD must appear at namespace scope, in the namespace of the record (it defines
// functions found by argument-dependent lookup, plus nlohmann's to_json/from_json).
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/data/JsonLimits.h"

namespace pl::json {

class MapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {

// Where a value sits in the document; formatted only when reporting an error.
struct Path {
  const Path* parent = nullptr;
  const char* member = nullptr;  // set for a record member or map entry
  std::string_view key;          // map entry key
  std::size_t index = 0;         // array element when member and key are empty
  bool isIndex = false;

  std::string str() const {
    std::string out = parent ? parent->str() : std::string();
    if (isIndex) {
      out += '[' + std::to_string(index) + ']';
    } else if (member) {
      if (!out.empty()) out += '.';
      out += member;
    } else if (!key.empty() || parent) {
      out += "[\"" + std::string(key) + "\"]";
    }
    return out;
  }
};

inline const char* typeName(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer";
    case nlohmann::json::value_t::number_float: return "number";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::object: return "object";
    default: return "value";
  }
}

[[noreturn]] inline void fail(const Path& path, const std::string& what) {
  std::string where = path.str();
  throw MapError((where.empty() ? std::string("document") : where) + ": " + what);
}

[[noreturn]] inline void wrongType(const Path& path, const char* expected, const nlohmann::json& j) {
  fail(path, std::string("expected ") + expected + ", got " + typeName(j));
}

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsStringMap : std::false_type {};
template <class T, class C, class A> struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

struct NoopMember {
  template <class M> void operator()(const char*, M&) const {}
};
template <class T>
concept Record = requires(T& t) { plJsonMembers(t, NoopMember{}); };

template <class T> void read(const nlohmann::json& j, T& out, const Path& path);
template <class T> nlohmann::json toJson(const T& value);

template <class T>
void readInteger(const nlohmann::json& j, T& out, const Path& path) {
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (!std::in_range<T>(v)) fail(path, "integer " + std::to_string(v) + " out of range");
    out = static_cast<T>(v);
  } else if (j.is_number_integer()) {
    const auto v = j.get<std::int64_t>();
    if (!std::in_range<T>(v)) fail(path, "integer " + std::to_string(v) + " out of range");
    out = static_cast<T>(v);
  } else if (j.is_number_float()) {
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) fail(path, "expected an integer, got " + j.dump());
    // Bounds as powers of two, exact in double: [-2^digits, 2^digits) for signed types.
    const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double low = std::is_signed_v<T> ? -limit : 0.0;
    if (d < low || d >= limit) fail(path, "integer " + j.dump() + " out of range");
    out = static_cast<T>(d);
  } else {
    wrongType(path, "an integer", j);
  }
}

template <class T>
void readFloat(const nlohmann::json& j, T& out, const Path& path) {
  if (!j.is_number()) wrongType(path, "a number", j);
  const double d = j.get<double>();
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) {
    fail(path, "number " + j.dump() + " out of range");
  }
  out = static_cast<T>(d);
}

template <class T>
void read(const nlohmann::json& j, T& out, const Path& path) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    // Copying recurses per level: a value nested past the limit is refused, not copied.
    if (std::string why = valueLimitError(j); !why.empty()) fail(path, why);
    out = j;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) wrongType(path, "a boolean", j);
    out = j.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    readInteger(j, out, path);
  } else if constexpr (std::is_floating_point_v<T>) {
    readFloat(j, out, path);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) wrongType(path, "a string", j);
    out = j.get_ref<const std::string&>();
  } else if constexpr (IsOptional<T>::value) {
    if (j.is_null()) {
      out.reset();
    } else {
      typename T::value_type v{};
      read(j, v, path);
      out = std::move(v);
    }
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) wrongType(path, "an array", j);
    T result;
    result.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      Path at{&path, nullptr, {}, i, true};
      typename T::value_type v{};
      read(j[i], v, at);
      result.push_back(std::move(v));
    }
    out = std::move(result);
  } else if constexpr (IsStringMap<T>::value) {
    if (!j.is_object()) wrongType(path, "an object", j);
    T result;
    for (auto it = j.begin(); it != j.end(); ++it) {
      Path at{&path, nullptr, it.key(), 0, false};
      typename T::mapped_type v{};
      read(it.value(), v, at);
      result.emplace(it.key(), std::move(v));
    }
    out = std::move(result);
  } else if constexpr (Record<T>) {
    if (!j.is_object()) wrongType(path, "an object", j);
    plJsonMembers(out, [&](const char* name, auto& member) {
      auto found = j.find(name);
      if (found == j.end()) return;
      Path at{&path, name, {}, 0, false};
      read(*found, member, at);
    });
  } else {
    // Types with their own nlohmann from_json: convert, reporting failures as MapError.
    try {
      out = j.get<T>();
    } catch (const nlohmann::json::exception& e) {
      fail(path, e.what());
    }
  }
}

// Floats are written with the shortest text that reads back as the same float (0.1f -> 0.1).
template <class T>
double shortestFloat(T v) {
  if (!std::isfinite(v)) return static_cast<double>(v);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  *res.ptr = '\0';
  return std::strtod(buf, nullptr);
}

template <class T>
nlohmann::json toJson(const T& value) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    return value;
  } else if constexpr (std::is_same_v<T, float>) {
    return shortestFloat(value);
  } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return value;
  } else if constexpr (IsOptional<T>::value) {
    return value ? toJson(*value) : nlohmann::json(nullptr);
  } else if constexpr (IsVector<T>::value) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& v : value) out.push_back(toJson(v));
    return out;
  } else if constexpr (IsStringMap<T>::value) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [k, v] : value) out[k] = toJson(v);
    return out;
  } else if constexpr (Record<T>) {
    nlohmann::json out = nlohmann::json::object();
    plJsonMembers(value, [&](const char* name, const auto& member) { out[name] = toJson(member); });
    return out;
  } else {
    return nlohmann::json(value);
  }
}

inline nlohmann::json parseText(std::string_view text) {
  if (std::string why = textLimitError(text); !why.empty()) throw MapError("JSON beyond limits: " + why);
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    throw MapError(clipMessage(std::string("malformed JSON: ") + e.what()));
  }
}

}  // namespace detail

// Reads `j` into `out` (absent members keep their values). Throws MapError.
template <class T>
void fromJson(const nlohmann::json& j, T& out) {
  detail::read(j, out, detail::Path{});
}

template <class T>
nlohmann::json toJson(const T& value) {
  return detail::toJson(value);
}

// Parses `text` into a default-constructed T. Throws MapError on malformed text or wrong types.
template <class T>
T parse(std::string_view text) {
  T out{};
  fromJson(detail::parseText(text), out);
  return out;
}

// Parses `text` over the current values of `out`. On failure `out` is left exactly as it was,
// one error line naming `what` and the reason is logged, and false is returned.
template <class T>
bool tryParse(std::string_view text, T& out, std::string_view what = "record") {
  try {
    T copy = out;
    fromJson(detail::parseText(text), copy);
    out = std::move(copy);
    return true;
  } catch (const std::exception& e) {
    log::error(std::string("json: cannot read ") + std::string(what) + ": " + e.what());
    return false;
  }
}

// The record as compact JSON text (indent >= 0 pretty-prints).
template <class T>
std::string write(const T& value, int indent = -1) {
  return toJson(value).dump(indent);
}

}  // namespace pl::json

// ---- record declaration ------------------------------------------------------------------------

#define PL_JSON_PARENS ()
#define PL_JSON_EXPAND(...) PL_JSON_EXPAND3(PL_JSON_EXPAND3(PL_JSON_EXPAND3(PL_JSON_EXPAND3(__VA_ARGS__))))
#define PL_JSON_EXPAND3(...) PL_JSON_EXPAND2(PL_JSON_EXPAND2(PL_JSON_EXPAND2(PL_JSON_EXPAND2(__VA_ARGS__))))
#define PL_JSON_EXPAND2(...) PL_JSON_EXPAND1(PL_JSON_EXPAND1(PL_JSON_EXPAND1(PL_JSON_EXPAND1(__VA_ARGS__))))
#define PL_JSON_EXPAND1(...) __VA_ARGS__
#define PL_JSON_FOR_EACH(macro, ...) __VA_OPT__(PL_JSON_EXPAND(PL_JSON_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define PL_JSON_FOR_EACH_STEP(macro, first, ...) \
  macro(first) __VA_OPT__(PL_JSON_FOR_EACH_AGAIN PL_JSON_PARENS(macro, __VA_ARGS__))
#define PL_JSON_FOR_EACH_AGAIN() PL_JSON_FOR_EACH_STEP
#define PL_JSON_VISIT_MEMBER(m) plJsonVisit(#m, plJsonRec.m);

// Declares the JSON members of record `Type` (up to 85 members; more fails to compile).
#define PL_JSON_RECORD(Type, ...)                                                                 \
  template <class PlJsonF>                                                                        \
  [[maybe_unused]] inline void plJsonMembers(Type& plJsonRec, PlJsonF&& plJsonVisit) {            \
    PL_JSON_FOR_EACH(PL_JSON_VISIT_MEMBER, __VA_ARGS__)                                           \
  }                                                                                               \
  template <class PlJsonF>                                                                        \
  [[maybe_unused]] inline void plJsonMembers(const Type& plJsonRec, PlJsonF&& plJsonVisit) {      \
    PL_JSON_FOR_EACH(PL_JSON_VISIT_MEMBER, __VA_ARGS__)                                           \
  }                                                                                               \
  [[maybe_unused]] inline void to_json(nlohmann::json& plJsonOut, const Type& plJsonIn) {         \
    plJsonOut = ::pl::json::toJson(plJsonIn);                                                     \
  }                                                                                               \
  [[maybe_unused]] inline void from_json(const nlohmann::json& plJsonIn, Type& plJsonOut) {       \
    ::pl::json::fromJson(plJsonIn, plJsonOut);                                                    \
  }
