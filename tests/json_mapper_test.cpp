/*
 * Checks the JSON record mapper in both directions: text read into structs, and structs written as
 * text that must read back equal. Four records cover scalars, containers, nesting and an optional,
 * with defaults such as count 3 that tell a skipped member from a zeroed one. Reading has two
 * entry points: parse returns a new value and throws MapError on bad input, while tryParse reads
 * over an existing value and, on failure, returns false, logs one line and leaves the value alone.
 * The fixture captures the log around each test so that those lines can be checked.
 */
#include "platform/data/JsonMapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace {

struct AdUnits {
  std::string id_banner = "x";
  int count = 3;
  std::vector<int> list;
  bool operator==(const AdUnits&) const = default;
};
PL_JSON_RECORD(AdUnits, id_banner, count, list)

struct Item {
  std::string name = "none";
  int price = 10;
  float weight = 0.5f;
  bool operator==(const Item&) const = default;
};
PL_JSON_RECORD(Item, name, price, weight)

struct Shop {
  std::string title = "Shop";
  // Differs from Item's own defaults in all three members, so a test can tell whether a nested
  // record was read over the value Shop gave it or over a fresh Item.
  Item featured{"star", 99, 1.0f};
  std::vector<Item> items;
  std::map<std::string, Item> byId;
  std::vector<std::vector<int>> grid;
  bool operator==(const Shop&) const = default;
};
PL_JSON_RECORD(Shop, title, featured, items, byId, grid)

struct Types {
  int i = 1;
  float f = 1.5f;
  double d = 2.5;
  bool b = false;
  std::string s = "s";
  std::vector<int> v{9};
  std::map<std::string, int> m{{"k", 1}};
  Item item;
  // Holds a value by default, so reading null has a visible effect: it must clear the 4.
  std::optional<int> opt = 4;
  std::int64_t big = 0;
  std::uint8_t small = 0;
  bool operator==(const Types&) const = default;
};
PL_JSON_RECORD(Types, i, f, d, b, s, v, m, item, opt, big, small)

class JsonMapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::log::setCapture(true);
    // Drops text captured earlier, so a test that expects an empty log sees only its own lines.
    pl::log::clearCaptured();
  }
  void TearDown() override {
    pl::log::setCapture(false);
    pl::log::clearCaptured();
  }
};

TEST_F(JsonMapperTest, AbsentMembersKeepConstructorValues) {
  EXPECT_EQ(pl::json::parse<AdUnits>("{}"), AdUnits{});

  // An unknown key must not fail the read, even with an array as its value.
  const auto partial = pl::json::parse<AdUnits>(R"({"count": 5, "unknown": [1, 2]})");
  EXPECT_EQ(partial.count, 5);
  EXPECT_EQ(partial.id_banner, "x");
  EXPECT_TRUE(partial.list.empty());

  // Inside a nested record only the members the text names change.
  const auto shop = pl::json::parse<Shop>(R"({"featured": {"price": 5}})");
  EXPECT_EQ(shop.title, "Shop");
  EXPECT_EQ(shop.featured, (Item{"star", 5, 1.0f}));
}

TEST_F(JsonMapperTest, TryParseMergesOverCurrentValuesAndReplacesContainers) {
  AdUnits units{"b1", 7, {1, 2, 3}};
  ASSERT_TRUE(pl::json::tryParse(R"({"list": [4]})", units));
  // A container named in the text is replaced, not appended to: {1, 2, 3} read with [4] gives {4}.
  // The two absent members keep b1 and 7.
  EXPECT_EQ(units, (AdUnits{"b1", 7, {4}}));
  EXPECT_TRUE(pl::log::captured().empty()) << pl::log::captured();
}

TEST_F(JsonMapperTest, NestedRecordsInVectorsAndMapsStartFromConstructorValues) {
  const auto shop = pl::json::parse<Shop>(R"({
      "title": "Skins",
      "items": [{"name": "jack", "price": 100}, {}, {"weight": 2}],
      "byId": {"a": {"name": "alpha"}, "b": {"price": 0, "weight": 0.25}},
      "grid": [[1, 2], [], [3]]
  })");
  EXPECT_EQ(shop.title, "Skins");
  EXPECT_EQ(shop.featured, (Item{"star", 99, 1.0f}));
  ASSERT_EQ(shop.items.size(), 3u);
  EXPECT_EQ(shop.items[0], (Item{"jack", 100, 0.5f}));
  EXPECT_EQ(shop.items[1], Item{});
  EXPECT_EQ(shop.items[2], (Item{"none", 10, 2.0f}));
  ASSERT_EQ(shop.byId.size(), 2u);
  EXPECT_EQ(shop.byId.at("a"), (Item{"alpha", 10, 0.5f}));
  // An explicit 0 must win over the default price of 10.
  EXPECT_EQ(shop.byId.at("b"), (Item{"none", 0, 0.25f}));
  EXPECT_EQ(shop.grid, (std::vector<std::vector<int>>{{1, 2}, {}, {3}}));

  const auto list = pl::json::parse<std::vector<Item>>(R"([{"price": 1}, {"price": 2}])");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].price, 2);
  EXPECT_EQ(list[1].name, "none");
}

TEST_F(JsonMapperTest, MemberTypesAreCheckedStrictly) {
  struct Case {
    const char* text;
    const char* failingPath;  // nullptr: accepted
  };
  // Many cases sit just past a limit: -2147483649 is one below the smallest int, 256 one above the
  // largest uint8, and 1e39 exceeds the float maximum of about 3.4e38. 9007199254740993 is 2^53 +
  // 1, which a double cannot hold.
  const Case cases[] = {
      {R"({"i": 2})", nullptr},
      {R"({"i": 2.0})", nullptr},
      {R"({"i": -3e2})", nullptr},
      {R"({"i": 2.5})", "i:"},
      {R"({"i": "abc"})", "i:"},
      {R"({"i": "2"})", "i:"},
      {R"({"i": true})", "i:"},
      {R"({"i": null})", "i:"},
      {R"({"i": 3000000000})", "i:"},
      {R"({"i": -2147483649})", "i:"},
      {R"({"i": 1e20})", "i:"},
      {R"({"f": 3})", nullptr},
      {R"({"f": "1.5"})", "f:"},
      {R"({"f": 1e39})", "f:"},
      {R"({"d": 1e300})", nullptr},
      {R"({"b": true})", nullptr},
      {R"({"b": 1})", "b:"},
      {R"({"b": "true"})", "b:"},
      {R"({"s": 5})", "s:"},
      {R"({"s": ["a"]})", "s:"},
      {R"({"v": [1, "a"]})", "v[1]:"},
      {R"({"v": {}})", "v:"},
      {R"({"v": 1})", "v:"},
      {R"({"m": []})", "m:"},
      {R"({"m": {"a": 1, "b": "x"}})", "m[\"b\"]:"},
      {R"({"item": 5})", "item:"},
      {R"({"item": {"price": "x"}})", "item.price:"},
      {R"({"opt": null})", nullptr},
      {R"({"opt": 1.5})", "opt:"},
      {R"({"small": 255})", nullptr},
      {R"({"small": 256})", "small:"},
      {R"({"small": -1})", "small:"},
      {R"({"big": 9007199254740993})", nullptr},
      {R"({"big": 18446744073709551615})", "big:"},
      {R"([1])", "document:"},
  };
  // Each member differs from its default, so both a partial write and a reset to defaults would
  // show in the comparison.
  const Types sentinel{7, 7.5f, 7.25, true, "keep", {7}, {{"x", 7}}, Item{"kept", 7, 7.0f}, 7, 7, 7};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    pl::log::clearCaptured();
    Types target = sentinel;
    const bool ok = pl::json::tryParse(c.text, target, "types");
    if (!c.failingPath) {
      EXPECT_TRUE(ok) << pl::log::captured();
      EXPECT_NO_THROW(pl::json::parse<Types>(c.text));
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(target, sentinel) << "a failed read must leave the target untouched";
    const std::string log = pl::log::captured();
    EXPECT_NE(log.find("error: json: cannot read types: "), std::string::npos) << log;
    EXPECT_NE(log.find(c.failingPath), std::string::npos) << log;
    // One newline means one log line for each failed read.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    try {
      pl::json::parse<Types>(c.text);
      ADD_FAILURE() << "parse accepted it";
    } catch (const pl::json::MapError& e) {
      // Searching backwards from position 0 can match only at the start, so the message has to
      // begin with the member's path.
      EXPECT_EQ(std::string(e.what()).rfind(c.failingPath, 0), 0u) << e.what();
    }
  }
}

TEST_F(JsonMapperTest, AcceptedNumbersConvertExactly) {
  EXPECT_EQ(pl::json::parse<Types>(R"({"i": 2.0})").i, 2);
  EXPECT_EQ(pl::json::parse<Types>(R"({"i": -3e2})").i, -300);
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would have a
  // wider type.
  EXPECT_EQ(pl::json::parse<Types>(R"({"i": -2147483648})").i, -2147483647 - 1);
  EXPECT_EQ(pl::json::parse<Types>(R"({"f": 3})").f, 3.0f);
  EXPECT_EQ(pl::json::parse<Types>(R"({"big": 9007199254740993})").big, 9007199254740993LL);
  EXPECT_EQ(pl::json::parse<Types>(R"({"opt": null})").opt, std::nullopt);
  EXPECT_EQ(pl::json::parse<Types>(R"({"opt": 5})").opt, 5);
}

TEST_F(JsonMapperTest, MalformedTextFailsAndLeavesTheTargetUntouched) {
  // Some texts, such as the one with trailing words, begin with a complete object. The count must
  // still be 8 afterwards, so nothing may be applied before the whole text has parsed.
  const char* texts[] = {"", "   ", "{", R"({"count": })", "[1, 2", R"({"count": 1} trailing)", "nope",
                         R"({'count': 1})", R"({"count": 1,})"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    pl::log::clearCaptured();
    AdUnits units{"kept", 8, {8}};
    EXPECT_FALSE(pl::json::tryParse(text, units, "ad units"));
    EXPECT_EQ(units, (AdUnits{"kept", 8, {8}}));
    EXPECT_NE(pl::log::captured().find("error: json: cannot read ad units: malformed JSON"), std::string::npos)
        << pl::log::captured();
    EXPECT_THROW(pl::json::parse<AdUnits>(text), pl::json::MapError);
  }
}

TEST_F(JsonMapperTest, WrittenTextReadsBackEqual) {
  Shop shop;
  // The quote and the newline must be escaped to survive the round trip.
  shop.title = "Q\"uote\n";
  shop.items = {Item{"a", -1, 0.1f}, Item{}};
  shop.byId = {{"z", Item{"zed", 3, 1e-3f}}};
  shop.grid = {{1}, {}};
  const std::string text = pl::json::write(shop);
  EXPECT_EQ(pl::json::parse<Shop>(text), shop);
  // Floats are written with their shortest exact text, not as widened doubles.
  EXPECT_NE(text.find(R"("weight":0.1)"), std::string::npos) << text;
  EXPECT_EQ(text.find("0.100000001"), std::string::npos) << text;

  Types types;
  // The default is 4, so the writer has to record the empty state: if it left the member out,
  // reading back would give 4.
  types.opt.reset();
  EXPECT_EQ(pl::json::parse<Types>(pl::json::write(types, 2)), types);

  // The record also works through nlohmann's own conversions, with the same strict reading.
  nlohmann::json j = shop;
  EXPECT_EQ(j.get<Shop>(), shop);
  // A string where an int belongs, so the strict check has to act inside a nested record here too.
  j["featured"]["price"] = "free";
  EXPECT_THROW(j.get<Shop>(), pl::json::MapError);
}

}  // namespace
