// Hostile and damaged input: nesting and size limits on JSON readers, templates that contain
// themselves, and counts that saturate instead of wrapping around.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "flow/LevelCheck.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Reflection.h"
#include "platform/data/JsonLimits.h"
#include "platform/data/JsonMapper.h"
#include "platform/data/PrefsStore.h"
#include "platform/data/TiledMap.h"

namespace fs = std::filesystem;

namespace {

// Repeats the opening and closing characters around one inner value: nested(2) gives "[[1]]".
// Building by repetition keeps depths of several hundred thousand cheap, with no recursion in the
// test itself. The caller has to pass a matching pair of characters.
std::string nested(std::size_t depth, char open = '[', char close = ']', const std::string& inner = "1") {
  return std::string(depth, open) + inner + std::string(depth, close);
}
// {"a":{"a":...{"a":1}...}}
std::string nestedObjects(std::size_t depth) {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += "{\"a\":";
  out += "1";
  out += std::string(depth, '}');
  return out;
}

// Creates missing parent folders first. The stream is a temporary, so the file is flushed and
// closed when the statement ends and a loader can read it on the next line. Binary mode keeps the
// bytes as given.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// ---- the text check --------------------------------------------------------------------------

struct TextCase {
  // Becomes part of the test's name through the generator below, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
  std::string text;
  bool accepted;
};

class JsonTextLimits : public ::testing::TestWithParam<TextCase> {};

// Sends one text through three entry points that must agree: the bare check, which returns an
// empty reason for acceptable text, the parse that reports through a message, and the parse that
// throws.
TEST_P(JsonTextLimits, CheckedBeforeParsing) {
  const TextCase& c = GetParam();
  const std::string why = pl::json::textLimitError(c.text);
  EXPECT_EQ(why.empty(), c.accepted) << why;
  std::string parseWhy;
  const nlohmann::json j = pl::json::parseLimited(c.text, parseWhy);
  if (c.accepted) {
    EXPECT_FALSE(j.is_discarded()) << parseWhy;
  } else {
    // A refusal comes back as a discarded value, not as null, which would be a valid JSON result.
    EXPECT_TRUE(j.is_discarded());
    EXPECT_NE(parseWhy.find("deeper than 64"), std::string::npos) << parseWhy;
    // The throwing form uses nlohmann's own exception type, so callers that already catch parse
    // errors handle the limit too.
    EXPECT_THROW(pl::json::parseLimited(c.text), nlohmann::json::parse_error);
  }
}

// The cap is 64 open levels at one time. The siblings case opens 121 brackets but is at most 61
// deep, so it passes. In the escaped quote case, a scanner that ended the string at the
// backslash-quote would count the 500 braces after it and refuse valid text.
INSTANTIATE_TEST_SUITE_P(
    Depth, JsonTextLimits,
    ::testing::Values(TextCase{"ArraysAtTheCap", nested(64), true}, TextCase{"ArraysOnePast", nested(65), false},
                      TextCase{"ObjectsAtTheCap", nestedObjects(64), true},
                      TextCase{"ObjectsOnePast", nestedObjects(65), false},
                      TextCase{"HundredThousandDeep", nested(100000), false},
                      TextCase{"BracketsInsideStringsDoNotCount", "[\"" + std::string(500, '[') + "\"]", true},
                      TextCase{"EscapedQuoteKeepsTheStringOpen", "[\"\\\"" + std::string(500, '{') + "\"]", true},
                      TextCase{"SiblingsDoNotAddUp", "[" + nested(60) + "," + nested(60) + "]", true}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(JsonLimits, SizeCapAndShortQuotes) {
  pl::json::Limits small;
  small.maxBytes = 10;
  // This text is exactly 10 bytes and the next is 11, so the limit itself is still accepted.
  EXPECT_TRUE(pl::json::textLimitError("[1,2,3,45]", small).empty());
  EXPECT_NE(pl::json::textLimitError("[1,2,3,456]", small).find("larger than the limit"), std::string::npos);

  EXPECT_EQ(pl::json::shortQuote("abc"), "'abc'");
  const std::string quoted = pl::json::shortQuote(std::string(200000, '['));
  // The quote keeps a short prefix and states the full length, so a huge input cannot flood a
  // message.
  EXPECT_LT(quoted.size(), 80u);
  EXPECT_NE(quoted.find("(200000 bytes)"), std::string::npos) << quoted;
  // The line break becomes a question mark, which keeps a quoted text on one line.
  EXPECT_EQ(pl::json::shortQuote("a\nb"), "'a?b'");
}

TEST(JsonLimits, ParsedValuesAreMeasuredWithoutRecursion) {
  // nlohmann's parse has no depth cap of its own, so these values reach the measure whole; it must
  // apply the same 64 as the text check.
  EXPECT_TRUE(pl::json::valueLimitError(nlohmann::json::parse(nested(64))).empty());
  EXPECT_FALSE(pl::json::valueLimitError(nlohmann::json::parse(nested(65))).empty());
  // Parsing itself is iterative; measuring must be too.
  const nlohmann::json deep = nlohmann::json::parse(nested(200000));
  EXPECT_FALSE(pl::json::valueLimitError(deep).empty());
}

// ---- the record mapper -------------------------------------------------------------------------

struct Holder {
  // The starting value differs from the 5 in the texts below, so a test can see whether a refused
  // read touched the record.
  int count = 3;
  // Takes any JSON value, which gives the deep nesting a place inside an otherwise ordinary
  // record.
  nlohmann::json extra;
};
PL_JSON_RECORD(Holder, count, extra)

TEST(JsonMapperLimits, DeepValuesAreRefusedWithShortMessages) {
  pl::log::setCapture(true);
  // The record's own braces use one level, so nested(63) in a member reaches 64 and passes, while
  // nested(64) reaches 65 and is refused.
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  } cases[] = {
      {"member at the cap", "{\"count\":5,\"extra\":" + nested(63) + "}", true},
      {"member one past", "{\"count\":5,\"extra\":" + nested(64) + "}", false},
      {"hundred thousand deep", "{\"count\":5,\"extra\":" + nested(100000) + "}", false},
      {"long unterminated string", "{\"count\":5,\"extra\":\"" + std::string(100000, 'x'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pl::log::clearCaptured();
    Holder h;
    EXPECT_EQ(pl::json::tryParse(c.text, h, "holder"), c.accepted);
    // A refused text leaves the record as it was: "count":5 stands before the bad part, yet count
    // is still 3.
    EXPECT_EQ(h.count, c.accepted ? 5 : 3);
    if (!c.accepted) {
      const std::string log = pl::log::captured();
      EXPECT_NE(log.find("json: cannot read holder"), std::string::npos) << log;
      EXPECT_LT(log.size(), 400u) << "the message quotes only a short prefix";
    }
  }
  // A value handed over already parsed is measured before it is copied.
  const nlohmann::json deep = nlohmann::json::parse("{\"extra\":" + nested(1000) + "}");
  // This path skips the text check, since the value is already parsed. fromJson throws MapError
  // here, where tryParse returns false and logs.
  Holder h;
  EXPECT_THROW(pl::json::fromJson(deep, h), pl::json::MapError);
  // Capture outlasts this test, so it is switched off for those that follow.
  pl::log::setCapture(false);
}

// ---- maps, templates and scenes ------------------------------------------------------------------

class HostileContent : public ::testing::Test {
 protected:
  // Gives each test its own data and content folders, then an engine on top of them. The paths
  // come before the engine, so nothing is looked up in the shipped content.
  void SetUp() override {
    // mkdtemp writes the folder's name over the X characters, so this has to be a writable array
    // and not a string literal.
    char tmpl[] = "/tmp/pl-hostile-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    pl::paths::setDataDir(dir_ + "/data");
    pl::paths::setContentDir(dir_ + "/content");
    pl::Prefs::open(dir_ + "/data");
    pl::log::setCapture(true);
    pl::log::clearCaptured();
    // The objects in the test maps have the type "door", and this is the template that type names.
    writeText(content("templates/door.json"), R"({"name": "door", "tag": "door"})");
    engine_ = std::make_unique<pl::Engine>();
    // Connects level names to map files: instantiate("Levels/S01") then reads levels/S01.tmj.
    pl::installLevelSource(*engine_);
  }
  // The engine goes first, while its preferences and files still exist, and the folder goes last.
  // The content path is put back because it is shared by the whole process.
  void TearDown() override {
    engine_.reset();
    pl::Prefs::close();
    pl::log::setCapture(false);
    pl::paths::setContentDir(PL_CONTENT_DIR);
    fs::remove_all(dir_);
  }
  // Must match the folder given to setContentDir, or the engine would not find the files a test
  // writes.
  fs::path content(const std::string& rel) const { return fs::path(dir_) / "content" / rel; }

  // A one-layer map whose objects are `objects` (JSON array text) and whose map properties are
  // `properties`.
  static std::string map(const std::string& objects, const std::string& properties = "[]") {
    // Both arguments are pasted in as raw text, so a test can pass values no JSON writer would
    // produce. The map lists no tilesets although its layer uses tile 1; the loader accepts that,
    // as the N02 map below shows.
    return R"({"type":"map","width":2,"height":1,"tilewidth":32,"tileheight":32,"properties":)" + properties +
           R"(,"layers":[{"name":"ground","type":"tilelayer","width":2,"height":1,"data":[1,1]},
              {"name":"objects","type":"objectgroup","objects":)" +
           objects + "}]}";
  }

  // Root of everything the test writes; TearDown deletes it with its contents.
  std::string dir_;
  std::unique_ptr<pl::Engine> engine_;
};

TEST_F(HostileContent, DeepMapPropertyIsALoadErrorNamingTheFile) {
  const std::string deep = map("[]", R"([{"name":"x","type":"string","value":)" + nested(300000) + "}]");
  writeText(content("levels/D01.tmj"), deep);
  try {
    pl::loadTiledMapFile(content("levels/D01.tmj").string(), "D01");
    FAIL() << "a map nested 300,000 deep must not load";
  } catch (const pl::ReflectError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("D01.tmj"), std::string::npos) << msg;
    EXPECT_NE(msg.find("deeper than 64"), std::string::npos) << msg;
    // The file is over 600,000 bytes long, so this bound shows that the message does not repeat
    // the input.
    EXPECT_LT(msg.size(), 400u);
  }
}

// Numbers far outside any level (a position of 1e39 would reach the physics engine and abort
// it) are load errors naming the file and the number.
TEST_F(HostileContent, AbsurdMapNumbersAreLoadErrors) {
  struct Case {
    const char* name;
    std::string text;
    // The number as the message prints it, which can differ from the map's spelling: 1e39 appears
    // as 1e+39. In the last case each factor fits an int but the product does not: 555555584 * 32
    // = 17777778688, so the message shows the factors.
    const char* quoted;
  } cases[] = {
      {"object x = 1e39", map(R"([{"id":1,"name":"far","type":"door","x":1e39,"y":16,"point":true}])"), "1e+39"},
      {"object rotation = -1e300", map(R"([{"id":1,"name":"spin","type":"door","x":1,"y":1,"rotation":-1e300}])"),
       "-1e+300"},
      {"layer height past the int range",
       R"({"type":"map","width":2,"height":1,"layers":[{"name":"g","type":"tilelayer","width":2,"height":3.3e16,"data":[1,1]}]})",
       "3.3e+16"},
      {"tile width past the int range",
       R"({"type":"map","width":2,"height":1,"tilewidth":1e12,"layers":[]})", "1000000000000"},
      {"map height in pixels past the int range",
       R"({"type":"map","width":2,"height":555555584,"tileheight":32,"layers":[]})", "2x555555584 tiles of 32x32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeText(content("levels/N01.tmj"), c.text);
    try {
      pl::loadTiledMapFile(content("levels/N01.tmj").string(), "N01");
      // ADD_FAILURE records the problem and goes on to the next case, where FAIL would leave the
      // whole test.
      ADD_FAILURE() << "loaded";
    } catch (const pl::ReflectError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("N01.tmj"), std::string::npos) << msg;
      EXPECT_NE(msg.find("out of range"), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.quoted), std::string::npos) << msg;
    }
  }
  // At the edge: a billion pixels is still a number the loader takes.
  writeText(content("levels/N02.tmj"), map(R"([{"id":1,"name":"edge","type":"door","x":1e9,"y":16,"point":true}])"));
  EXPECT_NO_THROW(pl::loadTiledMapFile(content("levels/N02.tmj").string(), "N02"));
}

// Tile numbers outside 32 bits or outside every tileset, a tileset without a usable first
// number, and colours that are not colours are load errors that say where they are; flipped
// tiles and the last tile of a tileset still load.
TEST_F(HostileContent, BadTileNumbersAndColoursAreLoadErrorsSayingWhere) {
  // The colour cases need an object that can take a colour, so this template has a SpriteRenderer.
  writeText(content("templates/lamp.json"), R"({"name": "lamp", "components": [{"type": "SpriteRenderer"}]})");
  auto tiles = [](const std::string& tilesets, const std::string& data) {
    return R"({"type":"map","width":2,"height":1,"tilewidth":32,"tileheight":32,"tilesets":)" + tilesets +
           R"(,"layers":[{"name":"ground","type":"tilelayer","width":2,"height":1,"data":)" + data + "}]}";
  };
  auto colour = [](const std::string& value) {
    return map(R"([{"id":1,"name":"lamp1","type":"lamp","x":16,"y":16,"point":true,
                    "properties":[{"name":"color","type":"color","value":)" + value + "}]}]");
  };
  // Covers tiles 1 to 4, so tile 9 belongs to no tileset and 4 is the last valid one.
  const std::string oneSet = R"([{"firstgid":1,"tilecount":4,"name":"t"}])";
  struct Case {
    const char* name;
    std::string text;
    // In the flipped case, 2147483652 is 2^31 + 4: Tiled keeps flip flags in the top bits, and
    // what remains is tile 4. 4294967296 is 2^32, the first number that no longer fits 32 bits. A
    // tileset without a tile count has no known end, so tile 900 is accepted there.
    std::vector<const char*> says;  // empty: the map loads
  } cases[] = {
      {"tile number past 32 bits", tiles(oneSet, "[1,4294967296]"), {"layer 'ground'", "tile numbers"}},
      {"tile in no tileset", tiles(oneSet, "[1,9]"), {"layer 'ground'", "tile 9 at column 1, row 0 is in no tileset"}},
      {"first number not a number", tiles(R"([{"firstgid":"one","tilecount":4}])", "[1,1]"), {"'firstgid'"}},
      {"tile count below zero", tiles(R"([{"firstgid":1,"tilecount":-3}])", "[1,1]"), {"'tilecount'"}},
      {"flipped last tile", tiles(oneSet, "[2147483652,4]"), {}},
      {"tileset of unknown size", tiles(R"([{"firstgid":1,"source":"far.tsx"}])", "[1,900]"), {}},
      {"colour of letters", colour(R"("#zzzzzz")"), {"layer 'objects'", "object 'lamp1'", "colour property 'color'"}},
      {"colour too short", colour(R"("#12345")"), {"layer 'objects'", "object 'lamp1'", "'#12345'"}},
      {"colour as a number", colour("255"), {"colour property 'color'", "not a number"}},
      {"colour with alpha", colour(R"("#80ff0000")"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeText(content("levels/T01.tmj"), c.text);
    try {
      pl::loadTiledMapFile(content("levels/T01.tmj").string(), "T01");
      // Reached when the map loaded, which is right just for cases that list no message parts.
      EXPECT_TRUE(c.says.empty()) << "loaded";
    } catch (const pl::ReflectError& e) {
      const std::string msg = e.what();
      EXPECT_FALSE(c.says.empty()) << msg;
      EXPECT_NE(msg.find("T01.tmj"), std::string::npos) << msg;
      for (const char* part : c.says) EXPECT_NE(msg.find(part), std::string::npos) << part << " in: " << msg;
    }
  }
}

TEST_F(HostileContent, DeepTemplateAndSceneFilesAreLoadErrors) {
  writeText(content("templates/deep.json"), "{\"name\":\"deep\",\"x\":" + nested(100000) + "}");
  // instantiate does not throw for a bad file: it returns null and leaves the reason in
  // lastLoadError.
  EXPECT_EQ(engine_->instantiate("deep"), nullptr);
  EXPECT_NE(engine_->lastLoadError().find("deep.json"), std::string::npos) << engine_->lastLoadError();
  EXPECT_NE(engine_->lastLoadError().find("deeper than 64"), std::string::npos) << engine_->lastLoadError();
}

TEST_F(HostileContent, LevelContainingItselfIsALoadErrorNamingFileAndObject) {
  // An object's type names what to build in its place, so an object of type "Levels/S01" inside
  // S01.tmj asks for the same file again without end.
  writeText(content("levels/S01.tmj"),
            map(R"([{"id":1,"name":"loop","type":"Levels/S01","x":16,"y":16,"point":true},
                    {"id":2,"name":"","type":"door","x":48,"y":16,"point":true}])"));
  EXPECT_EQ(engine_->instantiate("Levels/S01"), nullptr);
  const std::string err = engine_->lastLoadError();
  EXPECT_NE(err.find("S01.tmj"), std::string::npos) << err;
  // A map can hold many objects, so the message has to name the one that closes the loop.
  EXPECT_NE(err.find("loop"), std::string::npos) << "names the object: " << err;
  EXPECT_NE(err.find("contains itself"), std::string::npos) << err;

  // Two levels naming each other: the cycle is reported the same way.
  writeText(content("levels/S02.tmj"), map(R"([{"id":1,"name":"there","type":"Levels/S03","x":16,"y":16,"point":true}])"));
  writeText(content("levels/S03.tmj"), map(R"([{"id":1,"name":"back","type":"Levels/S02","x":16,"y":16,"point":true}])"));
  // S02 asks for S03, which asks for S02 again, so comparing a level with its direct parent would
  // not find this loop.
  EXPECT_EQ(engine_->instantiate("Levels/S02"), nullptr);
  EXPECT_NE(engine_->lastLoadError().find("contains itself"), std::string::npos) << engine_->lastLoadError();

  // The level checker reports it instead of recursing.
  std::ostringstream out;
  // Three files on disk now belong to a loop, so at least three problems are expected.
  EXPECT_GE(levelCheck::checkLevels(out), 3);
  EXPECT_NE(out.str().find("S01.tmj"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("contains itself"), std::string::npos) << out.str();
}

TEST_F(HostileContent, TemplateCyclesAreLoadErrors) {
  writeText(content("templates/ping.json"), R"({"name": "ping", "template": "pong"})");
  writeText(content("templates/pong.json"), R"({"name": "pong", "template": "ping"})");
  EXPECT_EQ(engine_->instantiate("ping"), nullptr);
  // Template loops are stopped by a nesting limit, so the message speaks of depth and not of a
  // template containing itself.
  EXPECT_NE(engine_->lastLoadError().find("nest too deep"), std::string::npos) << engine_->lastLoadError();
  // Here the loop runs through a child object instead of the file's own "template" key, and it
  // must end as well. The wording of the error is left open.
  writeText(content("templates/self.json"), R"({"name": "self", "children": [{"template": "self"}]})");
  EXPECT_EQ(engine_->instantiate("self"), nullptr);
  EXPECT_FALSE(engine_->lastLoadError().empty());
}

// ---- counts ------------------------------------------------------------------------------------

struct AddCase {
  const char* name;
  // The expected result sits beside the operands; it differs from the plain sum where that would
  // leave the int range.
  int a, b, sum;
};

class SaturatingAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(SaturatingAdd, ClampsToTheIntRange) {
  const AddCase& c = GetParam();
  EXPECT_EQ(pl::addSaturated(c.a, c.b), c.sum);
}

// MaxPlusMin has operands of opposite sign, which cannot overflow, so the exact -1 is required.
// NearMax ends at INT_MAX - 2 and shows that clamping does not start before the limit.
INSTANTIATE_TEST_SUITE_P(Counts, SaturatingAdd,
                         ::testing::Values(AddCase{"Plain", 20, 22, 42}, AddCase{"MaxPlusOne", INT_MAX, 1, INT_MAX},
                                           AddCase{"MaxPlusMax", INT_MAX, INT_MAX, INT_MAX},
                                           AddCase{"MinMinusOne", INT_MIN, -1, INT_MIN},
                                           AddCase{"MaxPlusMin", INT_MAX, INT_MIN, -1},
                                           AddCase{"NearMax", INT_MAX - 5, 3, INT_MAX - 2}),
                         [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

// A field read from data holds only values of its type: one past the int range is refused, not
// wrapped around; the edge itself is taken.
TEST_F(HostileContent, FieldValuesOutsideTheirTypeAreRefused) {
  struct Case {
    const char* name;
    // Kept as text, because several of these numbers do not fit an int, and pasted unquoted into
    // the JSON as a number.
    const char* value;
    bool accepted;
  } cases[] = {
      {"int max", "2147483647", true},   {"int max + 1", "2147483648", false},
      {"int min", "-2147483648", true},  {"int min - 1", "-2147483649", false},
      {"whole float past int", "1e39", false}, {"huge unsigned", "18446744073709551615", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pl::Json node = pl::Json::parse(std::string(R"({"name":"t","components":[{"type":"TileLayer","width":)") +
                                          c.value + "}]}");
    if (c.accepted) {
      pl::GameObject* go = engine_->build(node, "t.json", nullptr);
      ASSERT_NE(go, nullptr);
      // Comparing the decimal text shows that the edge values arrive exactly. A wrapped 2147483648
      // would have shown up as a negative width.
      EXPECT_EQ(std::to_string(go->getComponent<pl::TileLayer>()->width), c.value);
    } else {
      try {
        // build throws to its caller, unlike instantiate, so the refusal is caught here and not
        // read from lastLoadError.
        engine_->build(node, "t.json", nullptr);
        ADD_FAILURE() << "accepted";
      } catch (const pl::ReflectError& e) {
        EXPECT_NE(std::string(e.what()).find("integer in range"), std::string::npos) << e.what();
      }
    }
  }
}

TEST_F(HostileContent, StoredCoinsAtTheLimitStayThereOnAPickup) {
  pl::Prefs::SetInt("coin", INT_MAX);
  // AddInt returns the new total and stores it too, which the next line reads back.
  EXPECT_EQ(pl::Prefs::AddInt("coin", 1), INT_MAX);
  EXPECT_EQ(pl::Prefs::GetInt("coin"), INT_MAX);
  // Two above the minimum, so subtracting 10 would pass it; the total stops at INT_MIN.
  pl::Prefs::SetInt("coin", INT_MIN + 2);
  EXPECT_EQ(pl::Prefs::AddInt("coin", -10), INT_MIN);
  // The third argument is the starting value for a missing key: 1 + 5 = 6.
  EXPECT_EQ(pl::Prefs::AddInt("absent", 5, 1), 6);
}

}  // namespace
