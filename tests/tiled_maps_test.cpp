// Maps as a level maker makes them in Tiled: layer roles kept as a layer property, objects placed
// from the palette taking their class and properties from their tile (wherever the tileset
// aligns them), and what the loader and --check-levels report about a map a save or a slip broke.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineTest.h"
#include "flow/LevelCheck.h"
#include "flow/countBot.h"
#include "platform/core/Log.h"
#include "platform/data/TiledMap.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kContent = std::string(PL_SOURCE_DIR) + "/content";

void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

json point(int id, const std::string& cls, double x, double y = 32) {
  return {{"id", id}, {"name", ""}, {"type", cls}, {"x", x}, {"y", y}, {"point", true}};
}
json tileObject(int id, long long gid, double x, double y, double w = 40, double h = 40) {
  return {{"id", id}, {"name", ""}, {"type", ""}, {"gid", gid}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
}
json objectLayer(int id, const std::string& name, const std::vector<json>& objects, const json& properties = json::array()) {
  json l{{"id", id}, {"name", name}, {"type", "objectgroup"}, {"objects", json::array()}};
  for (const json& o : objects) l["objects"].push_back(o);
  if (!properties.empty()) l["properties"] = properties;
  return l;
}
json role(const std::string& cls) {
  json p = json::array();
  p.push_back({{"name", "role"}, {"type", "string"}, {"value", cls}});
  return p;
}

// A map of 8 x 2 tiles of 32 pixels: a floor, the start and the door on "objects", then `layers`.
json smallMap(const std::vector<json>& layers, const std::vector<json>& tilesets = {}) {
  json ground = json::array();
  for (int i = 0; i < 16; ++i) ground.push_back(i < 8 ? 0 : 2);
  json sets = json::array();
  sets.push_back({{"firstgid", 1}, {"name", "tiles_C"}, {"tilecount", 16}});
  for (const json& t : tilesets) sets.push_back(t);
  json tag = json::array();
  tag.push_back({{"name", "tag"}, {"type", "string"}, {"value", "boderDown"}});
  json all = json::array();
  all.push_back({{"id", 1}, {"name", "ground"}, {"type", "tilelayer"}, {"width", 8}, {"height", 2}, {"data", ground}, {"properties", tag}});
  all.push_back(objectLayer(2, "objects", {point(1, "playerStart", 16), point(2, "door", 224), point(3, "checkPoint", 120)}));
  for (const json& l : layers) all.push_back(l);
  json map = json::object();
  map["type"] = "map";
  map["orientation"] = "orthogonal";
  map["infinite"] = false;
  map["width"] = 8;
  map["height"] = 2;
  map["tilewidth"] = 32;
  map["tileheight"] = 32;
  map["tilesets"] = sets;
  map["layers"] = all;
  return map;
}

// The object palette in small: tile 0 a mushroom with a speed of its own, tile 1 a coin, tile 2
// no class. Embedded (firstgid 17) unless written to a file.
json palette(const std::string& alignment = "bottom") {
  auto tile = [](int id, const char* cls, const char* image) {
    json t{{"id", id}, {"image", image}, {"imagewidth", 40}, {"imageheight", 40}};
    if (*cls) t["type"] = cls;
    return t;
  };
  json tiles = json::array();
  tiles.push_back(tile(0, "mushroom", "../art/icons/mushroom.png"));
  tiles[0]["properties"] = json::array();
  tiles[0]["properties"].push_back({{"name", "speed"}, {"type", "float"}, {"value", 2.5}});
  tiles.push_back(tile(1, "coin", "../art/icons/coin.png"));
  tiles.push_back(tile(2, "", "../art/icons/door.png"));
  json ts{{"name", "objects"}, {"columns", 0}, {"tilecount", 3}, {"tilewidth", 40}, {"tileheight", 40}};
  ts["tiles"] = tiles;
  if (!alignment.empty()) ts["objectalignment"] = alignment;
  return ts;
}
json external(const std::string& source) {
  json ts = json::object();
  ts["firstgid"] = 17;
  ts["source"] = source;
  return ts;
}
json speed(double v) {
  json p = json::array();
  p.push_back({{"name", "speed"}, {"type", "float"}, {"value", v}});
  return p;
}
json embedded(const json& ts, int firstGid = 17) {
  json t = ts;
  t["firstgid"] = firstGid;
  return t;
}

// The placed object `name` of the converted layer `layer`, or null.
const json* placed(const json& root, const std::string& layer, const std::string& name) {
  for (const json& l : root["children"])
    if (l["name"] == layer && l.contains("children"))
      for (const json& o : l["children"])
        if (o["name"] == name) return &o;
  return nullptr;
}

// An engine whose content folder holds the game's templates, scenes and art and levels (and
// tilesets) of its own.
class TiledMaps : public EngineTest {
 protected:
  std::string contentDir() const override { return content_; }
  void SetUp() override {
    char pattern[] = "/tmp/pl-tiledmaps-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    content_ = pattern;
    for (const char* d : {"templates", "scenes", "art"}) fs::create_directory_symlink(kContent + "/" + d, content_ + "/" + d);
    fs::create_directories(content_ + "/levels");
    EngineTest::SetUp();
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::remove_all(content_);
  }
  std::string level(const std::string& name, const json& map) {
    const std::string path = content_ + "/levels/" + name + ".tmj";
    writeFile(path, map.dump(1));
    return path;
  }
  json convert(const json& map, std::vector<std::string>* warnings = nullptr) {
    return pl::tiledMapToNode(map, content_ + "/levels/T.tmj", "T", {}, warnings);
  }
  std::string content_;
};

}  // namespace

// ---- layer roles ----------------------------------------------------------------------------

// The role as a layer property (what Tiled 1.8 keeps), as Tiled's layer class (what 1.9 and later
// write), or both when they agree, gives the layer its component; a disagreement is an error.
TEST_F(TiledMaps, ALayerRoleIsItsPropertyOrItsClass) {
  const std::vector<json> enemies{point(10, "mushroom", 60)};
  json byProperty = smallMap({objectLayer(3, "enemies", enemies, role("countBot"))});
  json byClass = smallMap({objectLayer(3, "enemies", enemies)});
  byClass["layers"][2]["class"] = "countBot";
  json both = byProperty;
  both["layers"][2]["class"] = "countBot";
  for (const json* m : {&byProperty, &byClass, &both}) {
    const json root = convert(*m);
    const json& layer = root["children"].back();
    ASSERT_EQ(layer["name"], "enemies");
    ASSERT_TRUE(layer.contains("components")) << layer.dump();
    EXPECT_EQ(layer["components"][0]["type"], "countBot");
  }
  json clash = byProperty;
  clash["layers"][2]["class"] = "levelControll";
  try {
    convert(clash);
    ADD_FAILURE() << "a layer whose class and role differ loads";
  } catch (const pl::ReflectError& e) {
    EXPECT_NE(std::string(e.what()).find("layer 'enemies'"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("differ"), std::string::npos) << e.what();
  }
  // A tile layer may carry a role too (it is no collider property).
  json tiles = smallMap({});
  tiles["layers"][0]["properties"].push_back(role("countBot")[0]);
  EXPECT_EQ(convert(tiles)["children"][1]["components"].back()["type"], "countBot");
}

// The counter made from a role property counts the layer's enemies when the level runs.
TEST_F(TiledMaps, TheCounterOfARolePropertyCountsItsEnemies) {
  level("C00", smallMap({objectLayer(3, "enemies", {point(10, "mushroom", 60), point(11, "mushroom", 100)}, role("countBot"))}));
  pl::installLevelSource(*engine_);
  pl::GameObject* root = engine_->instantiate("Levels/C00");
  ASSERT_NE(root, nullptr) << engine_->lastLoadError();
  engine_->step();
  countBot* bot = root->child("enemies") ? root->child("enemies")->getComponent<countBot>() : nullptr;
  ASSERT_NE(bot, nullptr);
  EXPECT_EQ(bot->countBotStart, 2);
}

// ---- objects from the palette -----------------------------------------------------------------

// A tile object without a class of its own is an instance of its tile's class, with its tile's
// properties under its own; flip flags do not change the tile; a class of its own wins.
TEST_F(TiledMaps, ATileObjectTakesItsTilesClassAndProperties) {
  json map = smallMap({objectLayer(3, "enemies", {tileObject(10, 17, 60, 64), tileObject(11, 17, 100, 64), tileObject(13, 18, 180, 64)},
                                   role("countBot")),
                       objectLayer(4, "things", {tileObject(12, 18 | 0x80000000LL, 140, 64)})},
                      {embedded(palette())});
  map["layers"][2]["objects"][1]["properties"] = speed(1.25);
  map["layers"][2]["objects"][2]["type"] = "mushroom";
  std::vector<std::string> warnings;
  const json root = convert(map, &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  const json* a = placed(root, "enemies", "mushroom_10");
  const json* b = placed(root, "enemies", "mushroom_11");
  const json* c = placed(root, "things", "coin_12");
  const json* d = placed(root, "enemies", "mushroom_13");
  ASSERT_TRUE(a && b && c && d) << root.dump();
  EXPECT_EQ((*a)["template"], "mushroom");
  EXPECT_FLOAT_EQ((*a)["overrides"]["mushroom"]["speed"].get<float>(), 2.5f);   // the tile's
  EXPECT_FLOAT_EQ((*b)["overrides"]["mushroom"]["speed"].get<float>(), 1.25f);  // its own
  EXPECT_EQ((*c)["template"], "coin");                                          // flipped, the same tile
  EXPECT_FALSE(c->contains("overrides"));
  EXPECT_EQ((*d)["template"], "mushroom");  // its own class over the coin's tile
}

// Whatever the tileset's object alignment, a tile object is placed at the bottom centre of its
// picture as Tiled draws it: a 40 x 40 icon at x = 100, y = 60 on a map 64 pixels high.
TEST_F(TiledMaps, ATileObjectStandsAtTheBottomCentreOfItsPicture) {
  struct Row {
    const char* alignment;
    double x, y;  // the bottom centre in map pixels
  } rows[] = {{"", 120, 60},      {"unspecified", 120, 60}, {"bottomleft", 120, 60}, {"bottom", 100, 60}, {"bottomright", 80, 60},
              {"left", 120, 80},  {"center", 100, 80},      {"right", 80, 80},       {"topleft", 120, 100}, {"top", 100, 100},
              {"topright", 80, 100}};
  for (const Row& r : rows) {
    const json map = smallMap({objectLayer(3, "things", {tileObject(10, 17, 100, 60)})}, {embedded(palette(r.alignment))});
    const json root = convert(map);
    const json* o = placed(root, "things", "mushroom_10");
    ASSERT_NE(o, nullptr) << r.alignment;
    EXPECT_NEAR((*o)["position"][0].get<double>(), r.x / 100, 1e-5) << r.alignment;
    EXPECT_NEAR((*o)["position"][1].get<double>(), (64 - r.y) / 100, 1e-5) << r.alignment;
  }
}

// The palette as a file beside the levels (the shipped one is content/art/objects.tsj).
TEST_F(TiledMaps, AnExternalPaletteIsReadFromTheContentFolder) {
  writeFile(content_ + "/tilesets/pal.tsj", palette().dump());
  const json map = smallMap({objectLayer(3, "enemies", {tileObject(10, 17, 100, 60)}, role("countBot"))},
                            {external("../tilesets/pal.tsj")});
  std::vector<std::string> warnings;
  const json root = convert(map, &warnings);
  // The tileset's images are named from its own folder: ../art/icons/... from content/tilesets.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  const json* o = placed(root, "enemies", "mushroom_10");
  ASSERT_NE(o, nullptr) << root.dump();
  EXPECT_FLOAT_EQ((*o)["overrides"]["mushroom"]["speed"].get<float>(), 2.5f);
}

// ---- what a broken map reports ----------------------------------------------------------------

struct Broken {
  const char* name;
  json map;
  std::vector<std::string> said;  // parts of one report line; empty for a map that passes
};

class BrokenMap : public TiledMaps, public ::testing::WithParamInterface<Broken> {};

json lostRole() { return smallMap({objectLayer(3, "enemies", {point(10, "mushroom", 60), point(11, "angrypig", 100)})}); }
json trapOnCounter() {
  return smallMap({objectLayer(3, "enemies", {point(10, "mushroom", 60), point(11, "spikeHead", 100)}, role("countBot"))});
}
json enemyElsewhere() {
  return smallMap({objectLayer(3, "enemies", {point(10, "mushroom", 60)}, role("countBot")), objectLayer(4, "traps", {point(11, "slime", 100)})});
}
json classlessTile() { return smallMap({objectLayer(3, "things", {tileObject(10, 19, 100, 60)})}, {embedded(palette())}); }
json tileOfNoTileset() {
  json m = smallMap({objectLayer(3, "things", {tileObject(10, 99, 100, 60)})});
  m["tilesets"][0]["tilecount"] = 16;
  return m;
}
json missingImage() {
  json ts = palette();
  ts["tiles"][1]["image"] = "../art/icons/noSuchIcon.png";
  return smallMap({objectLayer(3, "things", {tileObject(10, 18, 100, 60)})}, {embedded(ts)});
}
json missingTilesetImage() {
  json m = smallMap({});
  m["tilesets"][0]["image"] = "../art/tiles/tiles_Q.png";
  return m;
}
json missingExternal() {
  return smallMap({objectLayer(3, "things", {tileObject(10, 18, 100, 60)})}, {external("../art/gone.tsj")});
}
json externalOutside() {
  return smallMap({objectLayer(3, "things", {point(10, "coin", 100)})}, {external("/etc/hostname")});
}
json farLeft() { return smallMap({objectLayer(3, "things", {point(10, "coin", -50000)})}); }
json farBelow() { return smallMap({objectLayer(3, "things", {point(10, "coin", 100, 64 + 921)})}); }
json justInside() { return smallMap({objectLayer(3, "things", {point(10, "coin", -1639), point(11, "coin", 256 + 1639, 64 + 919)})}); }

TEST_P(BrokenMap, IsReportedNamingTheFileTheLayerAndTheObject) {
  const Broken& b = GetParam();
  const std::string file = level("C00", b.map);
  std::ostringstream out;
  const int failed = levelCheck::checkLevels(out);
  const std::string text = out.str();
  if (b.said.empty()) {
    EXPECT_EQ(failed, 0) << text;
    EXPECT_EQ(text.find("C00.tmj: "), std::string::npos) << text;
    return;
  }
  EXPECT_EQ(failed, 1) << text;
  std::string line;
  for (std::istringstream lines(text); std::getline(lines, line);)
    if (line.rfind(file + ": ", 0) == 0) break;
  ASSERT_EQ(line.rfind(file + ": ", 0), 0u) << "names the file: " << text;
  for (const std::string& part : b.said) EXPECT_NE(line.find(part), std::string::npos) << "'" << part << "' in: " << line;
  EXPECT_EQ(count(text, line), 1u) << "said once: " << text;

  // The game's log says the same when the level loads, once however often it is made.
  pl::log::clearCaptured();
  engine_.reset();
  engine_ = std::make_unique<pl::Engine>();
  pl::installLevelSource(*engine_);
  for (int i = 0; i < 2; ++i)
    if (pl::GameObject* root = engine_->instantiate("Levels/C00")) engine_->destroy(root);
  EXPECT_EQ(count(pl::log::captured(), line), 1u) << pl::log::captured();
}

INSTANTIATE_TEST_SUITE_P(
    Maps, BrokenMap,
    ::testing::Values(
        Broken{"Sound", smallMap({objectLayer(3, "enemies", {point(10, "mushroom", 60)}, role("countBot"))}, {embedded(palette())}), {}},
        Broken{"JustInsideAScreen", justInside(), {}},
        Broken{"EnemyLayerLostItsRole", lostRole(),
               {"layer 'enemies'", "mushroom id 10", "angrypig id 11", "the enemy counter does not count", "lost its role",
                "\"role\" = \"countBot\""}},
        Broken{"TrapOnTheCounterLayer", trapOnCounter(), {"layer 'enemies'", "'spikeHead' (id 11)", "a trap on the enemy counter's layer"}},
        Broken{"EnemyOnAnotherLayer", enemyElsewhere(), {"layer 'traps'", "'slime' (id 11)", "the enemy counter does not count"}},
        Broken{"TileWithoutClass", classlessTile(), {"layer 'things'", "(id 10)", "tile 2", "has no class", "places nothing"}},
        Broken{"TileOfNoTileset", tileOfNoTileset(), {"layer 'things'", "(id 10)", "tile 99", "gives no class"}},
        Broken{"MissingIcon", missingImage(), {"tileset 'objects'", "noSuchIcon.png", "is missing"}},
        Broken{"MissingTilesetImage", missingTilesetImage(), {"tileset 'tiles_C'", "tiles_Q.png", "is missing"}},
        Broken{"MissingExternalTileset", missingExternal(), {"external tileset '../art/gone.tsj'", "the file is missing"}},
        Broken{"ExternalTilesetOutsideTheContent", externalOutside(), {"/etc/hostname", "outside the map's content folder"}},
        Broken{"FarLeftOfTheMap", farLeft(), {"layer 'things'", "(id 10)", "(-50000, 32)", "more than a screen outside the map"}},
        Broken{"FarBelowTheMap", farBelow(), {"layer 'things'", "(id 10)", "more than a screen outside the map"}}),
    [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

// A map that does not load is said once by the whole command (map check and campaign check),
// and the log has its error once.
TEST_F(TiledMaps, ALoadErrorIsSaidOnce) {
  json broken = smallMap({});
  broken.erase("width");
  level("C00", broken);
  pl::log::clearCaptured();
  std::ostringstream out;
  EXPECT_GE(levelCheck::checkAll(out), 2);
  const std::string error = "C00.tmj: map: width";
  EXPECT_EQ(count(out.str(), error), 1u) << out.str();
  EXPECT_NE(out.str().find("C00.tmj: does not load (said above), so C00 would play the L00 fallback"), std::string::npos) << out.str();
  EXPECT_EQ(count(pl::log::captured(), error), 1u) << pl::log::captured();
}
