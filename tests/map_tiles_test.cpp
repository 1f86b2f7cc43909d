// A map's tile numbers read straight from its text (takeTileData) and carried as runs of text
// ("gidRuns"): the converted level is the same as through the plain JSON path, arrays that are
// not plain tile numbers are left to the map's checks, and a map cannot name tiles it lacks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Paths.h"
#include "platform/data/JsonLimits.h"
#include "platform/data/PrefsStore.h"
#include "platform/data/TiledMap.h"

using namespace pl;

namespace {

struct Fixture {
  std::string dir;
  Fixture() {
    char tmpl[] = "/tmp/pl-map-tiles-XXXXXX";
    dir = mkdtemp(tmpl);
    paths::setDataDir(dir);
    Prefs::open(dir);
    paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
  }
  ~Fixture() {
    Prefs::close();
    std::filesystem::remove_all(dir);
  }
};

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A 3x2 map: one tile layer with `data` (JSON text), one object layer; with `property`, a map
// property named "data" too.
std::string smallMap(const std::string& data, const std::string& extra = "", bool property = true) {
  return std::string(R"({"type":"map","width":3,"height":2,"tilewidth":32,"tileheight":32,"orientation":"orthogonal",
 "tilesets":[{"firstgid":1,"name":"t","tilecount":8}],)") +
         (property ? R"("properties":[{"name":"data","type":"string","value":"[1,2,3]"}],)" : "") + R"(
 "layers":[{"type":"tilelayer","name":"ground","width":3,"height":2,"data":)" +
         data + extra + R"(},
  {"type":"objectgroup","name":"things","objects":[],"properties":[{"name":"data","type":"int","value":4}]}]})";
}

}  // namespace

TEST(MapTiles, RunsTextRoundTrips) {
  const std::vector<std::vector<uint32_t>> cases = {
      {}, {0}, {7}, {0, 0, 0, 0}, {5, 5, 0, 5, 5, 5}, {4294967295u, 4294967295u, 1}, {1, 2, 3, 4}};
  for (const auto& gids : cases) {
    std::vector<uint32_t> back = {99};
    std::string why;
    const std::string text = tileRunsText(gids);
    ASSERT_TRUE(readTileRuns(text, back, why)) << text << ": " << why;
    EXPECT_EQ(back, gids) << text;
  }
  EXPECT_EQ(tileRunsText({0, 0, 0, 5, 6, 6}), "3*0,5,2*6");
}

TEST(MapTiles, RunsTextRefusesAnythingElse) {
  for (const char* bad : {"a", "1,", ",1", "1,,2", "0*5", "3*", "*3", "1**2", "-1", "1.5", "4294967296",
                          "16777217*0", "1 ,2", "2*4294967296"}) {
    std::vector<uint32_t> out;
    std::string why;
    EXPECT_FALSE(readTileRuns(bad, out, why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
  // A field value that does not read fails the build with the field named, not a crash.
  Fixture f;
  Engine engine;
  const Json node = {{"name", "t"}, {"components", {{{"type", "TileLayer"}, {"gidRuns", "3*x"}}}}};
  try {
    engine.build(node, "t.json", nullptr);
    ADD_FAILURE() << "a bad gidRuns was taken";
  } catch (const ReflectError& e) {
    EXPECT_NE(std::string(e.what()).find("gidRuns"), std::string::npos) << e.what();
  }
}

TEST(MapTiles, TakesOnlyTileLayerArraysOfTileNumbers) {
  std::vector<std::vector<uint32_t>> tiles;
  const std::string text = takeTileData(smallMap("[0, 1,\n 2,3 ,0,4294967295]"), tiles);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0], (std::vector<uint32_t>{0, 1, 2, 3, 0, 4294967295u}));
  const Json j = Json::parse(text);
  EXPECT_EQ(j["layers"][0]["data"], Json({{"$tiles", 0}}));
  // The other "data" keys (a property named so, a property's value, an object layer's) stay.
  EXPECT_EQ(j["properties"][0]["value"], "[1,2,3]");
  EXPECT_EQ(j["layers"][1]["properties"][0]["value"], 4);
  // Apart from the placeholder, the text is the map as it was.
  Json restored = j;
  restored["layers"][0]["data"] = tiles[0];
  EXPECT_EQ(restored, Json::parse(smallMap("[0, 1, 2, 3, 0, 4294967295]")));

  // Anything but plain tile numbers stays in the text as it was.
  for (const char* data : {"[0,1,2,3,-1,0]", "[0,1,2,3,1.5,0]", "[0,1,2,3,1e2,0]", "[0,1,2,3,4294967296,0]",
                           "[0,1,2,3,\"4\",0]", "[0,1,2,3,4,]", "[0,1,2,3,04,0]", "[[0],1,2,3,4,5]", "[0,1 2,3,4,5]"}) {
    const std::string map = smallMap(data);
    EXPECT_EQ(takeTileData(map, tiles), map) << data;
    EXPECT_TRUE(tiles.empty()) << data;
  }
  // Text that names the placeholder itself is left whole.
  const std::string named = smallMap("[0,1,2,3,4,5]", R"(,"note":"$tiles")");
  EXPECT_EQ(takeTileData(named, tiles), named);
  EXPECT_TRUE(tiles.empty());
}

TEST(MapTiles, MapCannotNameTilesItLacks) {
  Fixture f;
  Engine engine;
  const std::string dir = f.dir + "/levels";
  std::filesystem::create_directories(dir);
  auto load = [&](const std::string& text) {
    std::ofstream(dir + "/m.tmj") << text;
    return loadTiledMapFile(dir + "/m.tmj", "M");
  };
  // Through the file: the tiles arrive as they are written.
  const Json node = load(smallMap("[0,1,2,3,0,5]", "", false));
  std::string runs;
  for (const Json& child : node.at("children"))
    if (child.at("name") == "ground") runs = child.at("components").at(0).at("gidRuns").get<std::string>();
  std::vector<uint32_t> gids;
  std::string why;
  ASSERT_TRUE(readTileRuns(runs, gids, why)) << why;
  EXPECT_EQ(gids, (std::vector<uint32_t>{0, 1, 2, 3, 0, 5}));
  // A layer that spells the placeholder with an escape names no tiles: the map's own check says
  // the data must be an array, even though another layer's tiles were taken out.
  const std::string forged = R"({"type":"map","width":3,"height":2,"tilewidth":32,"tileheight":32,
 "tilesets":[{"firstgid":1,"name":"t","tilecount":8}],
 "layers":[{"type":"tilelayer","name":"a","width":3,"height":2,"data":{"\u0024tiles":0}},
           {"type":"tilelayer","name":"b","width":3,"height":2,"data":[1,1,1,1,1,1]}]})";
  try {
    load(forged);
    ADD_FAILURE() << "a forged placeholder was taken";
  } catch (const ReflectError& e) {
    EXPECT_NE(std::string(e.what()).find("tile data must be a JSON array"), std::string::npos) << e.what();
  }
}

TEST(MapTiles, ShippedLevelsConvertAsThroughPlainJson) {
  Fixture f;
  Engine engine;
  int levels = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PL_SOURCE_DIR) + "/content/levels")) {
    if (entry.path().extension() != ".tmj") continue;
    const std::string path = entry.path().string(), name = entry.path().stem().string();
    const Json plain = tiledMapToNode(json::parseLimited(readText(path)), path, name);
    EXPECT_EQ(loadTiledMapFile(path, name), plain) << name;
    ++levels;
  }
  EXPECT_GE(levels, 80);
}
