// Levels as Tiled maps and the level session: template names from the map load order, the
// "Levels/L00" fallback, per-level options, the in-level interstitial settings, and tile merging.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "flow/LevelCheck.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/Analytics.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Physics2D.h"
#include "platform/PrefsStore.h"
#include "platform/TiledMap.h"

using namespace pl;

namespace {

const std::string kBuiltInOrder =
    "C00_C01_C02_C03_C04_C05_C06_C07_C08_C09_R00_R01_R02_R03_R04_R05_R06_R07_R08_R09_S00_S01_S02_S03_S04_S05_S06_S07_"
    "S08_S09_N00_N01_N02_N03_N04_N05_N06_N07_N08_N09_D00_D01_D02_D03_D04_D05_D06_D07_D08_D09_T00_T01_T02_T03_T04_T05_"
    "T06_T07_T08_T09_H00_H01_H02_H03_H04_H05_H06_H07_H08_H09_B00_B01_B02_B03_B04_B05_B06_B07_B08_B09";

class LevelSession : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pl-levels-XXXXXX";
    dir_ = mkdtemp(tmpl);
    paths::setDataDir(dir_);
    paths::setContentDir(std::string(PL_SOURCE_DIR) + "/tests/fixtures/levels");
    Prefs::open(dir_);
    Prefs::SetString("mapLoadOder", kBuiltInOrder);
    Prefs::SetInt("maxLevel", 50);
    Prefs::SetInt("unlock_level", 1);
    Prefs::SetInt("lU", 100);
    Prefs::SetInt("typePlay", 1);
    log::setCapture(true);
    log::clearCaptured();
    engine_ = std::make_unique<Engine>();
    GameObject* go = engine_->createObject("gameControll");
    gc_ = go->addComponent<gameControll>();
    gc_->loadOnStart = false;
    gc_->copyConfig();
  }
  void TearDown() override {
    engine_.reset();
    Prefs::close();
    log::setCapture(false);
    std::filesystem::remove_all(dir_);
  }
  // Loads level n and returns the created template's root name.
  std::string load(int n) {
    gc_->selectLevel1(n);
    return gc_->levelTam ? gc_->levelTam->name() : std::string("(none)");
  }

  std::string dir_;
  std::unique_ptr<Engine> engine_;
  gameControll* gc_ = nullptr;
};

TEST_F(LevelSession, MapOrderPicksTemplateByLevelNumber) {
  EXPECT_EQ(load(1), "C00");
  EXPECT_EQ(gc_->levelLuu, 1);
  EXPECT_EQ(load(11), "R00");
  EXPECT_EQ(gc_->chuoi, "R00");
  EXPECT_EQ(gc_->levelLuu, 11);
  EXPECT_EQ(gc_->countC, 0);
  EXPECT_EQ(gc_->countHeart, 3);
  // A name without a map falls back to L00 but is still the name chosen.
  EXPECT_EQ(load(42), "L00");
  EXPECT_EQ(gc_->chuoi, "D01");
}

TEST_F(LevelSession, LastLevelWithGridLengthTakesLastName) {
  Prefs::SetInt("maxLevel", 10);
  gc_->copyConfig();
  gc_->selectLevel1(10);
  EXPECT_EQ(gc_->chuoi, "C09");  // no grid of that length: scanned
  gc_->levelBt.resize(10);
  EXPECT_EQ(load(10), "B09");
  gc_->levelBt.clear();
  gc_->levelBt1.resize(10);
  EXPECT_EQ(load(10), "B09");
}

TEST_F(LevelSession, AboveMaxLevelReloadsLastOrFallsBack) {
  EXPECT_EQ(load(60), "L00");  // first load of the scene: no name yet
  EXPECT_EQ(gc_->chuoi, "");
  EXPECT_EQ(load(11), "R00");
  EXPECT_EQ(load(60), "R00");
  EXPECT_EQ(gc_->levelLuu, 60);
}

TEST_F(LevelSession, PlayableLimit) {
  struct Case {
    int unlockFlag, lU, request;
    std::string root;
    int levelLuu;
  } cases[] = {
      {1, 1, 11, "C00", 1},     // capped at "lU"
      {0, 1, 11, "R00", 11},    // every level up to 100 playable
      {1, 500, 11, "R00", 11},  // "lU" capped at 100
      {0, 1, 150, "R00", 100},  // 100 at most, above maxLevel: the last name stays
  };
  for (const auto& c : cases) {
    Prefs::SetInt("unlock_level", c.unlockFlag);
    Prefs::SetInt("lU", c.lU);
    gc_->copyConfig();
    if (c.request == 150) load(11);
    EXPECT_EQ(load(c.request), c.root) << "unlock " << c.unlockFlag << " lU " << c.lU << " level " << c.request;
    EXPECT_EQ(gc_->levelLuu, c.levelLuu);
    EXPECT_EQ(gc_->levelUnlock, std::min(c.unlockFlag ? c.lU : 100, 100));
  }
}

TEST_F(LevelSession, DailyPlayLoadsDayTemplateOrFallback) {
  Prefs::SetInt("typePlay", 2);
  Prefs::SetInt("levelSelectInDaily", 4);
  EXPECT_EQ(load(1), "L00");  // no "day_4" map
  EXPECT_EQ(gc_->levelLuu, 4);
}

TEST_F(LevelSession, PreviousTemplateIsDestroyed) {
  load(1);
  Ref<GameObject> first = gc_->levelTam;
  load(11);
  engine_->step();
  EXPECT_FALSE(first);
  EXPECT_EQ(engine_->find("C00"), nullptr);
  EXPECT_NE(engine_->find("R00"), nullptr);
}

TEST_F(LevelSession, BadMapsFallBackWithTheErrorLogged) {
  Prefs::SetString("mapLoadOder", "X01_X02");
  EXPECT_EQ(load(1), "L00");
  EXPECT_NE(log::captured().find("X01.tmj"), std::string::npos);
  EXPECT_NE(log::captured().find("malformed"), std::string::npos);
  log::clearCaptured();
  EXPECT_EQ(load(2), "L00");
  const std::string logged = log::captured();
  EXPECT_NE(logged.find("X02.tmj"), std::string::npos) << logged;
  EXPECT_NE(logged.find("dragonSpawner"), std::string::npos) << logged;
  EXPECT_NE(logged.find("id 3"), std::string::npos) << logged;
}

TEST_F(LevelSession, LevelObjectNamesItselfAndReportsStart) {
  analytics::client().takeEvents();
  load(11);
  auto* lc = levelControll::instance;
  ASSERT_NE(lc, nullptr);
  EXPECT_EQ(lc->gameObject()->parent()->name(), "R00");
  EXPECT_EQ(lc->nameLV, "R00");
  engine_->step();
  int starts = 0, firsts = 0;
  for (const auto& ev : analytics::client().takeEvents()) {
    if (ev.name == "level_start") ++starts;
    if (ev.name == "first_level_start") ++firsts;
    if (ev.name == "level_start") {
      ASSERT_EQ(ev.params.size(), 4u);
      EXPECT_EQ(ev.params[3].name, "level_name");
      EXPECT_EQ(std::get<std::string>(ev.params[3].value), "R00");
      EXPECT_EQ(std::get<int64_t>(ev.params[0].value), 11);
    }
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(firsts, 1);
  EXPECT_EQ(Prefs::GetInt("firststartLevel11"), 1);
  load(11);
  engine_->step();
  firsts = 0;
  for (const auto& ev : analytics::client().takeEvents()) firsts += ev.name == "first_level_start";
  EXPECT_EQ(firsts, 0);
}

TEST_F(LevelSession, MapConfigurationHidesUnnamedGroups) {
  Prefs::SetString("mapLoadOder", "G01");
  Prefs::SetString("jsonConfigMap",
                   R"({"map":[{"name":"C00","list_object_show":"object01"},
                              {"name":"G01","list_object_show":"object02,object05","show_heart":"true",
                               "show_princess":"false","show_energy_tank":"true","show_bullet_infinite":"true"},
                              {"name":"G01","list_object_show":"object03"}]})");
  ASSERT_EQ(load(1), "G01");
  auto* lc = levelControll::instance;
  ASSERT_NE(lc, nullptr);
  EXPECT_EQ(lc->listObjectShow, "object02,object05");
  EXPECT_EQ(lc->show_princess, "false");
  engine_->step();
  for (int k = 1; k <= 10; ++k) {
    ASSERT_EQ(lc->objects[static_cast<size_t>(k - 1)].size(), 1u) << k;
    const bool shown = lc->objects[static_cast<size_t>(k - 1)][0]->activeSelf();
    EXPECT_EQ(shown, k == 2 || k == 5) << "group " << k;
  }
}

TEST_F(LevelSession, UnparsableMapConfigurationKeepsConstructorOptions) {
  Prefs::SetString("mapLoadOder", "G01");
  Prefs::SetString("jsonConfigMap", R"({"map": [{"name": "G01", "list_object_show": 5}]})");
  load(1);
  auto* lc = levelControll::instance;
  ASSERT_NE(lc, nullptr);
  EXPECT_EQ(lc->listObjectShow, levelControll().listObjectShow);
  EXPECT_EQ(lc->show_heart, "false");
  EXPECT_EQ(lc->show_princess, "true");
  engine_->step();
  for (const auto& group : lc->objects) EXPECT_TRUE(group.at(0)->activeSelf());
}

TEST_F(LevelSession, InLevelInterstitialSettings) {
  struct Case {
    const char* value;
    int startLevel, seconds;
    bool timer;
  } cases[] = {{"2_10", 2, 10, true}, {"abc", 99, 20, false}, {"x_10", 0, 0, false}, {"5_7", 5, 7, false}};
  // Ads apply outside the listed countries; no country is known here, so the level start's
  // eligibility check comes out true.
  Prefs::SetString("list_country", "OUT_VN");
  Prefs::SetString("coumtry_first", "");
  for (const auto& c : cases) {
    Prefs::SetString("bonus_it_ingame", c.value);
    gc_->IN_or_NotIn = true;
    load(3);
    auto* lc = levelControll::instance;
    ASSERT_NE(lc, nullptr);
    engine_->step();
    EXPECT_EQ(lc->inter_show_ingame, c.value);
    EXPECT_EQ(lc->levelStartS, c.startLevel) << c.value;
    EXPECT_EQ(lc->timeStartS, c.seconds) << c.value;
    EXPECT_EQ(lc->routineRunning(lc->co), c.timer) << c.value;
  }
  EXPECT_NE(log::captured().find("x_10"), std::string::npos);
}

TEST_F(LevelSession, CoinCounting) {
  load(1);
  auto* lc = levelControll::instance;
  ASSERT_NE(lc, nullptr);
  lc->updateCoinInLevel(1);
  lc->updateCoinInLevel(100);
  EXPECT_EQ(lc->countCoinInLevel, 101);
  lc->resetCoinInlevel();
  EXPECT_EQ(lc->countCoinInLevel, 0);
}

TEST_F(LevelSession, ShippedLevelsAllLoad) {
  paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
  std::ostringstream out;
  EXPECT_EQ(levelCheck::checkLevels(out), 0) << out.str();
  EXPECT_NE(out.str().find("11 level map(s) checked"), std::string::npos) << out.str();
}

TEST_F(LevelSession, CheckerReportsBrokenMaps) {
  std::ostringstream out;
  EXPECT_EQ(levelCheck::checkLevels(out), 2) << out.str();
  EXPECT_NE(out.str().find("X01.tmj"), std::string::npos);
  EXPECT_NE(out.str().find("X02.tmj"), std::string::npos);
}

// ---- the map converter ---------------------------------------------------------------------

// A preferences store of its own for tests that build level objects.
struct TempPrefs {
  std::string dir;
  TempPrefs() {
    char tmpl[] = "/tmp/pl-tiled-XXXXXX";
    dir = mkdtemp(tmpl);
    paths::setDataDir(dir);
    Prefs::open(dir);
  }
  ~TempPrefs() {
    Prefs::close();
    std::filesystem::remove_all(dir);
  }
};

TEST(TiledMap, TileRunsMerge) {
  // Two rows of floor, a pillar of three tiles, two separate tiles.
  // row 0: . . W . . .
  // row 1: . . W . x .
  // row 2: # # # # # #
  // row 3: # # # # # #
  const std::vector<uint32_t> g = {0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  auto rects = mergeTileRuns(g, 6, 4);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_NE(std::find(rects.begin(), rects.end(), TileRect{2, 0, 1, 2}), rects.end());
  EXPECT_NE(std::find(rects.begin(), rects.end(), TileRect{4, 1, 1, 1}), rects.end());
  EXPECT_NE(std::find(rects.begin(), rects.end(), TileRect{0, 2, 6, 2}), rects.end());
}

TEST(TiledMap, ShippedLevelUsesFewCollidersPlacedInWorldUnits) {
  TempPrefs prefs;
  Engine engine;
  paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
  Json node = loadTiledMapFile(std::string(PL_SOURCE_DIR) + "/content/levels/C00.tmj", "C00");
  EXPECT_EQ(node["name"], "C00");
  const Json* ground = nullptr;
  for (const auto& c : node["children"])
    if (c["name"] == "ground") ground = &c;
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ((*ground)["tag"], "boderDown");
  EXPECT_EQ((*ground)["layer"], 16);
  int boxes = 0, tiles = 0;
  for (const auto& c : (*ground)["components"]) {
    if (c["type"] == "BoxCollider2D") ++boxes;
    if (c["type"] == "TileLayer")
      for (const auto& gid : c["gids"]) tiles += gid.get<int>() != 0;
  }
  EXPECT_GT(tiles, 80);
  EXPECT_LE(boxes, 10);  // floor pieces and platforms, not one per tile

  // Built for real: the first floor piece (14 tiles wide, 2 high, bottom-left at the origin).
  GameObject* level = engine.build(node, "C00.tmj", nullptr);
  GameObject* g = level->child("ground");
  ASSERT_NE(g, nullptr);
  bool found = false;
  for (auto* box : g->getComponents<BoxCollider2D>())
    if (std::abs(box->offset.x - 14 * 0.32f / 2) < 1e-4f && std::abs(box->offset.y - 0.32f) < 1e-4f) {
      EXPECT_NEAR(box->size.x, 14 * 0.32f, 1e-4f);
      EXPECT_NEAR(box->size.y, 0.64f, 1e-4f);
      EXPECT_FALSE(box->isTrigger);
      found = true;
    }
  EXPECT_TRUE(found);
  GameObject* sandLike = level->child("camera");
  ASSERT_NE(sandLike, nullptr);
  EXPECT_EQ(sandLike->layer(), 8);
  EXPECT_TRUE(sandLike->getComponent<BoxCollider2D>()->isTrigger);
}

TEST(TiledMap, ObjectPropertiesAndErrors) {
  TempPrefs prefs;
  Engine engine;
  paths::setContentDir(std::string(PL_SOURCE_DIR) + "/tests/fixtures/levels");
  Json map = Json::parse(R"({"type":"map","width":4,"height":2,"tilewidth":32,"tileheight":32,"layers":[
    {"name":"objects","type":"objectgroup","objects":[
      {"id":1,"name":"exit","type":"door","x":64,"y":32,"point":true,
       "properties":[{"name":"SpriteRenderer.sprite","type":"string","value":"objects/door2"},
                     {"name":"flipX","type":"bool","value":true}]},
      {"id":2,"name":"","type":"","x":0,"y":0,"polyline":[{"x":0,"y":0},{"x":32,"y":64}]}]}],
    "properties":[{"name":"checkCamera","type":"float","value":3.5}]})");
  Json node = tiledMapToNode(map, "m.tmj", "T01");
  GameObject* root = engine.build(node, "m.tmj", nullptr);
  GameObject* door = root->child("objects")->child("exit");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->tag(), "door");
  EXPECT_NEAR(door->position().x, 0.64f, 1e-5f);
  EXPECT_NEAR(door->position().y, 0.32f, 1e-5f);
  EXPECT_EQ(door->getComponent<SpriteRenderer>()->sprite, "objects/door2");
  EXPECT_TRUE(door->getComponent<SpriteRenderer>()->flipX);
  EXPECT_FLOAT_EQ(root->child("levelControll")->getComponent<levelControll>()->checkCamera, 3.5f);

  auto errorOf = [&](const std::string& patch, const std::string& what) {
    Json bad = map;
    bad.merge_patch(Json::parse(patch));
    try {
      tiledMapToNode(bad, "bad.tmj", "T01");
    } catch (const ReflectError& e) {
      return std::string(e.what());
    }
    ADD_FAILURE() << what << ": no error";
    return std::string();
  };
  const std::string unknownField = errorOf(R"({"properties":[{"name":"noSuchField","type":"int","value":1}]})", "field");
  EXPECT_NE(unknownField.find("bad.tmj"), std::string::npos);
  EXPECT_NE(unknownField.find("noSuchField"), std::string::npos);
  const std::string tileProp = errorOf(
      R"({"layers":[{"name":"ground","type":"tilelayer","width":4,"height":2,"data":[0,0,0,0,1,1,1,1],
                     "properties":[{"name":"colour","type":"string","value":"red"}]}]})", "tile property");
  EXPECT_NE(tileProp.find("ground"), std::string::npos);
  EXPECT_NE(tileProp.find("colour"), std::string::npos);
  const std::string objField = errorOf(
      R"({"layers":[{"name":"objects","type":"objectgroup","objects":[{"id":7,"name":"d","type":"door","x":0,"y":0,
           "properties":[{"name":"wobble","type":"int","value":1}]}]}]})", "object field");
  EXPECT_NE(objField.find("'d'"), std::string::npos);
  EXPECT_NE(objField.find("wobble"), std::string::npos);
}

}  // namespace
