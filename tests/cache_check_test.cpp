// The level check's cache reach: a fruit, a heart or a crate named "cache" must be a double jump
// (with a quarter tile to spare) from some ground or ledge top, a ceiling cutting the rise.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "flow/JumpCheck.h"
#include "platform/core/Paths.h"

namespace {

using nlohmann::json;
using levelCheck::Movement;

// A map from rows of text, one character per 32 px tile: '#' ground, '^' a pit-bottom spike,
// caches placed as the level maker places them: 'o' fruit and '+' a heart centred in their cell,
// 'B' a crate hanging with its top 2 px over the cell's top; 'f' a fruit not named "cache".
json mapOf(const std::vector<std::string>& rows) {
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  json ground = json::array(), objects = json::array();
  int id = 1;
  auto object = [&](const char* cls, int c, int y, const char* name) {
    objects.push_back({{"id", id++}, {"name", name}, {"type", cls}, {"x", c * 32 + 16}, {"y", y}, {"point", true}});
  };
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const char ch = rows[r][c];
      ground.push_back(ch == '#' ? 1 : 0);
      if (ch == '^') object("spikes", c, (r + 1) * 32 - 8, "");
      if (ch == 'o') object("fruit", c, r * 32 + 16, "cache");
      if (ch == 'f') object("fruit", c, r * 32 + 16, "");
      if (ch == '+') object("addHeart", c, r * 32 + 16, "cache");
      if (ch == 'B') object("box1", c, r * 32 - 2, "cache");
    }
  const json props = json::array({{{"name", "tag"}, {"type", "string"}, {"value", "boderDown"}},
                                  {{"name", "layer"}, {"type", "int"}, {"value", 16}},
                                  {{"name", "trigger"}, {"type", "bool"}, {"value", false}}});
  return {{"width", w},
          {"height", h},
          {"tilewidth", 32},
          {"tileheight", 32},
          {"properties", json::array({{{"name", "originX"}, {"type", "int"}, {"value", 0}}})},
          {"layers", json::array({{{"type", "tilelayer"}, {"name", "ground"}, {"width", w}, {"height", h},
                                   {"data", ground}, {"properties", props}},
                                  {{"type", "objectgroup"}, {"name", "objects"}, {"objects", objects}}})}};
}

levelCheck::CacheShapes shapes() {
  std::vector<std::string> notes;
  const auto s = levelCheck::cacheShapesFrom(pl::paths::contentDir(), notes);
  EXPECT_TRUE(notes.empty()) << notes.front();
  return s;
}

// Open ground with one cache `up` cells over the floor (1: the cell on the ground), and the same
// kind of thing not marked as a cache far out of reach, which must not count.
std::vector<std::string> overFloor(char cache, int up) {
  std::vector<std::string> rows(12, std::string(12, '.'));
  rows[0][10] = 'f';
  rows[11] = std::string(12, '#');
  rows[11 - up][5] = cache;
  return rows;
}

TEST(CacheCheck, ShapesComeFromTheTemplates) {
  const auto s = shapes();
  EXPECT_FLOAT_EQ(s.at("fruit").halfWidth, 0.14f);  // a circle of radius 0.14
  EXPECT_FLOAT_EQ(s.at("fruit").bottom, -0.14f);
  // A crate's box, 0.36 wide and tall, hangs below its point.
  EXPECT_FLOAT_EQ(s.at("box1").halfWidth, 0.18f);
  EXPECT_NEAR(s.at("box1").top, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(s.at("box1").bottom, -0.36f);
}

// With jump 6.0 and gravity 9.81 x 3 the feet rise about 0.61 units a jump, so a double jump lifts
// the head (0.298 over the feet) about 1.52 units: 4.75 tiles of 0.32.
TEST(CacheCheck, HeightsADoubleJumpReaches) {
  struct Case {
    char cache;
    int up;
    bool reachable;
  } cases[] = {
      {'o', 1, true},   // on the ground
      {'o', 5, true},   // bottom 1.30 units up: the head gets 0.2 past it
      {'o', 6, false},  // bottom 1.62 units up: over the head's reach
      {'+', 5, true},  {'+', 6, false},
      {'B', 5, true},   // the crate's bottom 1.26 units up: head-butted
      {'B', 6, false},  // its bottom 1.58 units up
  };
  const auto s = shapes();
  for (const Case& k : cases) {
    const auto problems = levelCheck::cacheProblems(mapOf(overFloor(k.cache, k.up)), Movement{}, s);
    EXPECT_EQ(problems.empty(), k.reachable) << k.cache << " " << k.up << " cells up";
    if (!k.reachable && !problems.empty()) {
      EXPECT_NE(problems.front().find("x 1.8, y 2."), std::string::npos) << problems.front();  // column 5, row 5
      EXPECT_EQ(problems.size(), 1u);
    }
  }
}

TEST(CacheCheck, LedgesAndCeilingsCount) {
  // Too high from the floor, but a double jump from the ledge.
  std::vector<std::string> ledge = overFloor('o', 8);
  ledge[8].replace(2, 3, "###");
  EXPECT_TRUE(levelCheck::cacheProblems(mapOf(ledge), Movement{}, shapes()).empty());

  // A fruit in a crack of a low roof over a spiked pit: from the open floor beside it the double
  // jump reaches it; under a roof two tiles up, the first rise stops at the roof and the second
  // falls short.
  std::vector<std::string> open(12, std::string(12, '.'));
  open[11] = "####...#####";
  open[10].replace(4, 3, "^^^");
  open[6][5] = 'o';  // five cells over the floor
  EXPECT_TRUE(levelCheck::cacheProblems(mapOf(open), Movement{}, shapes()).empty());
  std::vector<std::string> roofed = open;
  for (int r = 0; r <= 8; ++r) roofed[r] = std::string(12, '#');
  for (int r = 7; r <= 8; ++r) roofed[r][5] = '.';
  roofed[6][5] = 'o';
  const auto problems = levelCheck::cacheProblems(mapOf(roofed), Movement{}, shapes());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems.front().find("fruit cache at x 1.8"), std::string::npos) << problems.front();
}

// Nothing says a player gets on top of a roof (solid two tiles deep or more over open air), so a
// cache over one is out of reach; over a ledge (one tile deep) it is in reach.
TEST(CacheCheck, RoofTopsAreNoPlaceToJumpFrom) {
  for (int deep : {1, 2, 3}) {
    std::vector<std::string> rows = overFloor('o', 10);  // over the floor's reach
    for (int r = 2; r < 2 + deep; ++r) rows[r] = std::string(12, '#');
    const auto problems = levelCheck::cacheProblems(mapOf(rows), Movement{}, shapes());
    EXPECT_EQ(problems.size(), deep == 1 ? 0u : 1u) << deep << " tiles deep";
  }
}

// Every shipped level but the fallback hides at least one cache, and each is in reach.
TEST(CacheCheck, EveryShippedLevelHasReachableCaches) {
  const auto s = shapes();
  int levels = 0;
  for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(pl::paths::contentDir()) / "levels")) {
    if (f.path().extension() != ".tmj") continue;
    const bool fallback = f.path().stem() == "L00";
    std::ifstream in(f.path());
    const json map = json::parse(in, nullptr, false);
    int caches = 0;
    for (const json& layer : map["layers"]) {
      if (!layer.contains("objects")) continue;
      for (const json& o : layer["objects"]) caches += o.value("name", std::string()) == "cache";
    }
    if (!fallback) {
      EXPECT_GT(caches, 0) << f.path().stem();
    }
    for (const auto& p : levelCheck::cacheProblems(map, Movement{}, s)) ADD_FAILURE() << f.path().stem() << ": " << p;
    ++levels;
  }
  EXPECT_GE(levels, 88);
}

}  // namespace
