// Levels as Tiled maps and the level session: template names from the map load order, the
// "Levels/L00" fallback, per-level options, the in-level interstitial settings, and tile merging.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "ads/controllEvent.h"
#include "flow/LevelCheck.h"
#include "flow/countBot.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "bosses/Dragon.h"
#include "bosses/Princess.h"
#include "bosses/boss.h"
#include "enemies/enemy.h"
#include "enemies/chameleon.h"
#include "enemies/gaw.h"
#include "enemies/plant.h"
#include "enemies/rino.h"
#include "enemies/rinoextra.h"
#include "enemies/rock.h"
#include "enemies/trunk.h"
#include "objects/box1.h"
#include "objects/newBox.h"
#include "objects/spikes.h"
#include "platform/sdk/Analytics.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/physics/Physics2D.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Sprite.h"
#include "platform/media/UI.h"
#include "platform/data/TiledMap.h"
#include "state/Data.h"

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
    engine_->createObject("controllEvent")->addComponent<controllEvent>();  // the start scene's forwarder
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
      EXPECT_EQ(std::get<std::string>(ev.params[0].value), "11");  // numbers go out as text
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
  // Every map in the folder is checked: the campaign's two themes so far and the fallback.
  int maps = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(PL_SOURCE_DIR) + "/content/levels"))
    maps += e.path().extension() == ".tmj";
  EXPECT_GE(maps, 21);
  EXPECT_NE(out.str().find(std::to_string(maps) + " level map(s) checked"), std::string::npos) << out.str();
}

TEST_F(LevelSession, CheckerReportsBrokenMaps) {
  std::ostringstream out;
  EXPECT_EQ(levelCheck::checkLevels(out), 2) << out.str();
  EXPECT_NE(out.str().find("X01.tmj"), std::string::npos);
  EXPECT_NE(out.str().find("X02.tmj"), std::string::npos);
}

// ---- the map converter ---------------------------------------------------------------------

// The floor top of the shipped levels: 28% up a 9.2-unit-high screen centred on y = 0.
constexpr float kFloorTop = -2.02f;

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
    if (c["type"] == "ChainCollider2D") ++boxes;
    if (c["type"] == "TileLayer") {
      std::vector<uint32_t> gids;
      std::string why;
      ASSERT_TRUE(readTileRuns(c["gidRuns"].get<std::string>(), gids, why)) << why;
      for (uint32_t gid : gids) tiles += gid != 0;
    }
  }
  EXPECT_GT(tiles, 800);
  EXPECT_LE(boxes, 16);  // floor pieces, fill and platforms, not one per tile

  // Built for real: the floor from the lead-in to the first pit is one outline, solid two tiles
  // down from the floor top and open above it, and the pit (x 4.16 .. 4.80: two tiles, a single
  // jump for the first level) stays open down to the spikes.
  GameObject* level = engine.build(node, "C00.tmj", nullptr);
  GameObject* g = level->child("ground");
  ASSERT_NE(g, nullptr);
  auto solidAt = [&](float x, float y) -> ChainCollider2D* {
    const Vec2 p(x - g->position().x, y - g->position().y);
    for (auto* c : g->getComponents<ChainCollider2D>())
      if (!c->isTrigger && c->containsLocal(p)) return c;
    return nullptr;
  };
  ChainCollider2D* floor = solidAt(-8.1f, kFloorTop - 0.02f);
  ASSERT_NE(floor, nullptr);
  for (float x = -8.1f; x < 4.15f; x += 0.05f) {
    EXPECT_EQ(solidAt(x, kFloorTop - 0.02f), floor) << x;
    EXPECT_EQ(solidAt(x, kFloorTop - 0.62f), floor) << x;
    EXPECT_EQ(solidAt(x, kFloorTop + 0.02f), nullptr) << x;
  }
  for (float y = -4.15f; y < 4.6f; y += 0.05f)
    for (float x = 4.17f; x < 4.80f; x += 0.05f) EXPECT_EQ(solidAt(x, y), nullptr) << "pit covered at " << x << ", " << y;
  EXPECT_NE(solidAt(4.85f, kFloorTop - 0.02f), nullptr) << "the ground goes on after two tiles";
  // The pit's bottom: two spikes traps resting on the ground there, one a cell.
  GameObject* traps = level->child("traps");
  ASSERT_NE(traps, nullptr);
  int inPit = 0;
  for (GameObject* t : traps->children())
    if (t->position().x > 4.16f && t->position().x < 4.80f) {
      ++inPit;
      EXPECT_EQ(t->tag(), "spikes");
      EXPECT_NE(t->getComponent<spikes>(), nullptr);
      // The point 0.08 above the pit's ground.
      EXPECT_EQ(solidAt(t->position().x, t->position().y - 0.06f), nullptr) << "spikes inside the ground";
      EXPECT_NE(solidAt(t->position().x, t->position().y - 0.1f), nullptr) << "spikes above no ground";
    }
  EXPECT_EQ(inPit, 2);
  EXPECT_EQ(level->child("spikes"), nullptr) << "no stand-in spike tile layer";
  GameObject* marker = level->child("camera");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->layer(), 8);
  EXPECT_TRUE(marker->getComponent<BoxCollider2D>()->isTrigger);
}

// Every shipped level is framed for the camera (16.4 x 9.2 units at 16:9, at y = 0, from x = 0
// to checkCamera): ground across the bottom of the screen, a wall at each end inside the view,
// the player start near x = 0.5 on the floor top, the door in view at the right end, and an
// enemy counter layer.
TEST(TiledMap, ShippedLevelsAreFramedForTheCamera) {
  TempPrefs prefs;
  Engine engine;
  paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
  const float halfW = 8.2f, halfH = 4.6f;
  int maps = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PL_SOURCE_DIR) + "/content/levels")) {
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    ++maps;
    GameObject* level = engine.build(loadTiledMapFile(entry.path().string(), name), name + ".tmj", nullptr);
    ASSERT_NE(level, nullptr);
    const float checkCamera = level->child("levelControll")->getComponent<levelControll>()->checkCamera;
    // Unnamed objects are named "<class>_<id>".
    auto placed = [&](const std::string& cls) -> GameObject* {
      for (GameObject* o : level->child("objects")->children())
        if (o->name().rfind(cls + "_", 0) == 0) return o;
      return nullptr;
    };
    GameObject* start = placed("playerStart");
    GameObject* door = placed("door");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(door, nullptr);
    EXPECT_NEAR(start->position().x, 0.48f, 1e-4f);
    EXPECT_NEAR(start->position().y, kFloorTop, 1e-4f);
    EXPECT_GT(checkCamera, 0.0f);
    EXPECT_LT(door->position().x, checkCamera + halfW - 0.5f);  // on screen when the camera stops

    // The solid outlines' bounds in world space: left, right, bottom, top.
    struct Box { float l, r, b, t; };
    auto boxesOf = [](GameObject* layer) {
      std::vector<Box> out;
      for (auto* c : layer->getComponents<ChainCollider2D>()) {
        if (c->loops.get().empty()) continue;
        const Vec2 o{layer->position().x + c->offset.get().x, layer->position().y + c->offset.get().y};
        Box b{1e9f, -1e9f, 1e9f, -1e9f};
        for (const Vec2& p : c->loops.get()[0]) {
          b.l = std::min(b.l, o.x + p.x), b.r = std::max(b.r, o.x + p.x);
          b.b = std::min(b.b, o.y + p.y), b.t = std::max(b.t, o.y + p.y);
        }
        out.push_back(b);
      }
      return out;
    };
    const auto ground = boxesOf(level->child("ground"));
    const auto walls = boxesOf(level->child("walls"));
    // The screen at x = 0: ground from its left edge to the start, its top the floor top, solid
    // deep into the fill, and the ground's bottom below the screen's.
    GameObject* groundLayer = level->child("ground");
    auto solidAt = [&](float x, float y) {
      const Vec2 p(x - groundLayer->position().x, y - groundLayer->position().y);
      for (auto* c : groundLayer->getComponents<ChainCollider2D>())
        if (c->containsLocal(p)) return true;
      return false;
    };
    for (float x = -halfW + 0.01f; x <= 0.48f; x += 0.05f) {
      EXPECT_TRUE(solidAt(x, kFloorTop - 0.01f) && solidAt(x, -4.19f)) << "no floor at " << x;
      EXPECT_FALSE(solidAt(x, kFloorTop + 0.01f)) << "floor above the floor top at " << x;
    }
    EXPECT_LE(std::min_element(ground.begin(), ground.end(), [](const Box& a, const Box& b) { return a.b < b.b; })->b,
              -halfH);
    // Closing walls: each one's inner face inside the view at its end, up past the screen top.
    auto wallFaces = [&](bool left) {
      return std::any_of(walls.begin(), walls.end(), [&](const Box& b) {
        const bool inView = left ? b.l <= -halfW && b.r > -halfW + 0.3f && b.r < -halfW + 1.5f
                                 : b.r >= checkCamera + halfW && b.l < checkCamera + halfW - 0.3f &&
                                       b.l > checkCamera + halfW - 1.5f;
        return inView && b.t >= halfH && b.b <= kFloorTop + 1e-4f;
      });
    };
    EXPECT_TRUE(wallFaces(true));
    EXPECT_TRUE(wallFaces(false));
    GameObject* enemies = level->child("enemies");
    ASSERT_NE(enemies, nullptr);
    EXPECT_NE(enemies->getComponent<countBot>(), nullptr);
    engine.destroy(level);
    engine.step();
  }
  EXPECT_GE(maps, 28) << "the level maps were not found";  // campaign maps, L00 and the seven daily levels
}

// A map's origin: everything it places moves by the same amount, in world units.
TEST(TiledMap, MapOriginShiftsTilesObjectsAndReferences) {
  TempPrefs prefs;
  Engine engine;
  paths::setContentDir(std::string(PL_SOURCE_DIR) + "/tests/fixtures/levels");
  // 4 x 3 tiles (128 x 96 px): one ground tile at column 1, row 2; a door at the point (80, 48);
  // its sprite size names the point (32, 64).
  const Json map = Json::parse(R"({"type":"map","width":4,"height":3,"tilewidth":32,"tileheight":32,"layers":[
    {"name":"ground","type":"tilelayer","width":4,"height":3,"data":[0,0,0,0, 0,0,0,0, 0,1,0,0]},
    {"name":"objects","type":"objectgroup","objects":[
      {"id":1,"name":"exit","type":"door","x":80,"y":48,"point":true,
       "properties":[{"name":"SpriteRenderer.size","type":"object","value":2}]},
      {"id":2,"name":"","type":"","x":32,"y":64,"point":true}]}]})");
  struct Case {
    const char* origin;  // extra map properties
    float dx, dy;        // expected shift from the bottom-left placement
  } cases[] = {
      {"[]", 0, 0},
      {R"([{"name":"originX","type":"int","value":64},{"name":"originY","type":"int","value":32}])", -0.64f, -0.64f},
      {R"([{"name":"originY","type":"int","value":96},{"name":"checkCamera","type":"float","value":2}])", 0, 0},
      {R"([{"name":"originX","type":"int","value":-32}])", 0.32f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    Json m = map;
    m["properties"] = Json::parse(c.origin);
    GameObject* root = engine.build(tiledMapToNode(m, "o.tmj", "O01"), "o.tmj", nullptr);
    ASSERT_NE(root, nullptr);
    GameObject* door = root->child("objects")->child("exit");
    ASSERT_NE(door, nullptr);
    EXPECT_NEAR(door->position().x, 0.80f + c.dx, 1e-5f);
    EXPECT_NEAR(door->position().y, 0.48f + c.dy, 1e-5f);
    const Vec2 ref = door->getComponent<SpriteRenderer>()->size;
    EXPECT_NEAR(ref.x, 0.32f + c.dx, 1e-5f);
    EXPECT_NEAR(ref.y, 0.32f + c.dy, 1e-5f);
    GameObject* ground = root->child("ground");
    auto* tile = ground->getComponent<ChainCollider2D>();
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->loops.get().size(), 1u);
    ASSERT_EQ(tile->loops.get()[0].size(), 4u);
    Vec2 mid{0, 0};
    for (const Vec2& p : tile->loops.get()[0]) mid += p * 0.25f;
    EXPECT_NEAR(ground->position().x + tile->offset.get().x + mid.x, 0.48f + c.dx, 1e-5f);
    EXPECT_NEAR(ground->position().y + tile->offset.get().y + mid.y, 0.16f + c.dy, 1e-5f);
    engine.destroy(root);
    engine.step();
  }
  // The origin is whole map pixels; anything else names the property.
  for (const char* bad : {R"([{"name":"originX","type":"string","value":"left"}])",
                          R"([{"name":"originY","type":"float","value":1.5}])"}) {
    Json m = map;
    m["properties"] = Json::parse(bad);
    try {
      tiledMapToNode(m, "o.tmj", "O01");
      ADD_FAILURE() << bad << ": no error";
    } catch (const ReflectError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("o.tmj"), std::string::npos) << msg;
      EXPECT_NE(msg.find(Json::parse(bad)[0]["name"].get<std::string>()), std::string::npos) << msg;
    }
  }
}

// A layer's class is a component of its layer object: the enemy counter counts the placed
// objects of its layer.
TEST(TiledMap, LayerClassBecomesItsComponent) {
  TempPrefs prefs;
  Engine engine;
  paths::setContentDir(std::string(PL_SOURCE_DIR) + "/tests/fixtures/levels");
  Json map = Json::parse(R"({"type":"map","width":4,"height":2,"tilewidth":32,"tileheight":32,"layers":[
    {"name":"enemies","class":"countBot","type":"objectgroup","objects":[
      {"id":1,"name":"","type":"fruit","x":16,"y":16,"point":true},
      {"id":2,"name":"","type":"fruit","x":48,"y":16,"point":true},
      {"id":3,"name":"","type":"","x":0,"y":0,"point":true}]},
    {"name":"props","class":"","type":"objectgroup","objects":[
      {"id":4,"name":"","type":"fruit","x":80,"y":16,"point":true}]}]})");
  GameObject* root = engine.build(tiledMapToNode(map, "e.tmj", "E01"), "e.tmj", nullptr);
  ASSERT_NE(root, nullptr);
  GameObject* enemies = root->child("enemies");
  auto* counter = enemies->getComponent<countBot>();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(root->child("props")->getComponent<countBot>(), nullptr);  // an empty class adds nothing
  engine.step();
  EXPECT_EQ(counter->countBotStart, 2);  // the placed objects, not the bare point
  EXPECT_EQ(countBot::instance, counter);

  Json bad = map;
  bad["layers"][0]["class"] = "noSuchCounter";
  try {
    tiledMapToNode(bad, "e.tmj", "E01");
    ADD_FAILURE() << "unknown layer class: no error";
  } catch (const ReflectError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("e.tmj"), std::string::npos) << msg;
    EXPECT_NE(msg.find("'enemies'"), std::string::npos) << msg;
    EXPECT_NE(msg.find("noSuchCounter"), std::string::npos) << msg;
  }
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

// ---- what the shipped maps promise a player ---------------------------------------------------

// A map's tile layers as grids of filled cells, and its placed objects, read from the .tmj text.
struct TileGrid {
  int w = 0, h = 0;
  std::map<std::string, std::vector<bool>> layers;
  Json objects = Json::array();
  Json enemies = Json::array();  // the "enemies" layer: enemies and their waypoint polylines
  Json traps = Json::array();    // the "traps" layer
  Json all = Json::array();      // every object of every object layer
  bool at(const std::string& layer, int x, int y) const {
    auto it = layers.find(layer);
    return it != layers.end() && x >= 0 && y >= 0 && x < w && y < h && it->second[size_t(y * w + x)];
  }
  bool solid(int x, int y) const { return at("ground", x, y) || at("walls", x, y); }
  // The cell a placed object's point falls in.
  std::pair<int, int> cellOf(const std::string& type, float dy = 0) const {
    for (const auto& o : objects)
      if (o.value("type", "") == type)
        return {int(o["x"].get<float>() / 32), int((o["y"].get<float>() + dy) / 32)};
    return {-1, -1};
  }
};

TileGrid gridOf(const Json& map) {
  TileGrid g;
  g.w = map["width"];
  g.h = map["height"];
  for (const auto& l : map["layers"]) {
    if (l["type"] == "tilelayer") {
      std::vector<bool> cells;
      for (const auto& gid : l["data"]) cells.push_back(gid.get<long long>() != 0);
      g.layers[l["name"]] = cells;
      continue;
    }
    for (const auto& o : l["objects"]) g.all.push_back(o);
    if (l["name"] == "objects") {
      g.objects = l["objects"];
    } else if (l["name"] == "enemies") {
      g.enemies = l["objects"];
    } else if (l["name"] == "traps") {
      g.traps = l["objects"];
    }
  }
  return g;
}

// Grids drawn as text, one character a cell: '#' ground, 'W' wall, 'm' moss, 's' sand, '@' the
// player start (standing on the cell below), 'D' the door, '^' a spikes trap; enemies as the level maker writes
// them: 'M' a mushroom (the '-' cells before it its waypoints), 'H' a radish hovering in its
// cell, 'N' a snail, 'T' a turtle, 'L' a plant, 'Y' a bunny, 'G' a gaw, 'K' a chicken hovering
// in its cell, and '>' a turn marker.
TileGrid gridOf(const std::vector<std::string>& rows) {
  TileGrid g;
  g.w = int(rows[0].size());
  g.h = int(rows.size());
  for (const char* l : {"ground", "walls", "moss", "sand", "turns"}) g.layers[l].assign(size_t(g.w * g.h), false);
  int id = 1;
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      const char c = rows[size_t(y)][size_t(x)];
      const size_t i = size_t(y * g.w + x);
      if (c == '#') g.layers["ground"][i] = true;
      if (c == 'W') g.layers["walls"][i] = true;
      if (c == 'm') g.layers["moss"][i] = true;
      if (c == 's') g.layers["sand"][i] = true;
      if (c == '@') g.objects.push_back({{"type", "playerStart"}, {"x", x * 32 + 16}, {"y", (y + 1) * 32}});
      if (c == 'D') g.objects.push_back({{"type", "door"}, {"x", x * 32 + 16}, {"y", y * 32}});
      if (c == '>') g.layers["turns"][i] = true;
      if (c == '^') g.traps.push_back({{"type", "spikes"}, {"x", x * 32 + 16}, {"y", (y + 1) * 32 - 8}});
      static const std::map<char, std::string> kinds{{'M', "mushroom"}, {'H', "radish"}, {'N', "snail"},
                                                     {'T', "turtle"},   {'L', "plant"},  {'Y', "bunny"},
                                                     {'G', "gaw"},      {'K', "chicken"}};
      if (auto k = kinds.find(c); k != kinds.end()) {
        // The origin 0.11 below the ground line (for the radish: below its cell; the plant's
        // at it, the bunny's and gaw's 1 px below); the chicken hovers at its cell's centre.
        const int feet = k->second == "plant" ? 0 : (k->second == "bunny" || k->second == "gaw") ? 1 : 11;
        Json e{{"id", id++}, {"type", k->second}, {"x", x * 32 + 16},
               {"y", k->second == "chicken" ? y * 32 + 16 : (y + 1) * 32 + feet}};
        int first = x;
        while (first > 0 && rows[size_t(y)][size_t(first - 1)] == '-') --first;
        if (k->second == "mushroom" || k->second == "radish") {
          g.enemies.push_back({{"id", id}, {"type", ""}, {"x", e["x"]}, {"y", e["y"]},
                               {"polyline", {{{"x", 0}, {"y", 0}}, {{"x", (first - x) * 32}, {"y", 0}}}}});
          e["properties"] = {{{"name", "position"}, {"type", "object"}, {"value", id++}}};
        }
        g.enemies.push_back(e);
      }
    }
  return g;
}

// Enemies a player would see fall or float, as texts: a walking enemy whose origin is not just
// under a ground line (0.10 to 0.14 units, or at it for the kinds whose feet are their origin), or
// whose waypoints leave the ground; a snail, bunny, trunk or duck that walks off an edge before a turn
// marker or a wall turns it; a hovering one (radish, bee) inside solid ground.
std::vector<std::string> enemyFaults(const TileGrid& g) {
  std::vector<std::string> out;
  std::map<long long, Json> byId;
  for (const auto& o : g.enemies) byId[o.value("id", 0LL)] = o;
  for (const auto& e : g.enemies) {
    const std::string kind = e.value("type", "");
    if (kind.empty()) continue;  // waypoint geometry
    const float x = e["x"].get<float>(), y = e["y"].get<float>();
    const int col = int(x / 32), row = int(y / 32);  // a standing enemy's origin lies in the ground cell
    const std::string what = kind + " at column " + std::to_string(col);
    std::vector<int> walk{col};
    for (const auto& p : e.value("properties", Json::array()))
      if (p.value("name", "") == "position" && byId.count(p["value"].get<long long>())) {
        const Json& line = byId[p["value"].get<long long>()];
        walk.clear();
        for (const auto& pt : line["polyline"]) {
          walk.push_back(int((line["x"].get<float>() + pt["x"].get<float>()) / 32));
          if (pt["y"].get<float>() != 0) out.push_back(what + ": a waypoint off its line");
        }
      }
    const int left = std::min(walk.front(), walk.back()), right = std::max(walk.front(), walk.back());
    // Flyers: the radish's and bee's bodies fill the cell above their origin, the others'
    // the cell of their point.
    static const std::set<std::string> hovering{"radish", "bee", "chicken", "blueBird", "bat", "ghost", "skull"};
    if (hovering.count(kind)) {
      const int body = (kind == "radish" || kind == "bee") ? row - 1 : row;
      for (int c = left; c <= right; ++c)
        if (g.solid(c, body)) out.push_back(what + ": hovers inside the ground");
      continue;
    }
    const float below = y - float(row) * 32;  // pixels below the ground line
    // Most walkers' origins sit 11-13 px under their feet; the plant's, bunny's, trunk's and duck's
    // at them.
    static const std::map<std::string, float> feet{{"plant", 0}, {"bunny", 1}, {"trunk", 1}, {"duck", 1},
                                                   {"gaw", 1},   {"rino", 1},  {"chameleon", 1}};
    const float want = feet.count(kind) ? feet.at(kind) : 12;
    if (below < want - 2 || below > want + 2) out.push_back(what + ": not standing on a ground line");
    for (int c = left; c <= right; ++c)
      if (!g.solid(c, row) || g.solid(c, row - 1)) out.push_back(what + ": walks off the ground at column " + std::to_string(c));
    static const std::set<std::string> turnedByMarkers{"snail", "bunny", "trunk", "duck", "gaw", "rino", "chameleon"};
    if (turnedByMarkers.count(kind))
      for (int step : {-1, 1})
        for (int c = col + step;; c += step) {
          if (g.at("turns", c, row - 1) || g.at("walls", c, row - 1)) break;
          if (!g.solid(c, row) || c < 0 || c >= g.w) {
            out.push_back(what + ": walks off the edge at column " + std::to_string(c));
            break;
          }
        }
  }
  return out;
}

// Wall cells a player can land on (nothing solid above) that are not ground: "sol" walls give
// no jumps back, so a player landing there could be stuck.
std::vector<std::string> wallTopsWithoutGround(const TileGrid& g) {
  std::vector<std::string> out;
  for (int y = 1; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      if (g.at("walls", x, y) && !g.solid(x, y - 1))
        out.push_back("wall top at column " + std::to_string(x) + ", row " + std::to_string(y));
  return out;
}

// Jumps of the floor route (the floor row the start stands on, from the start to the door) with
// fewer than `runUp` plain floor columns before them: pits, and blocks standing on the floor.
// Sand and moss slow or stop the player, so they do not count as run-up.
std::vector<std::string> jumpsWithoutRunUp(const TileGrid& g, int runUp) {
  std::vector<std::string> out;
  const auto [startX, floorRow] = g.cellOf("playerStart");
  const int doorX = g.cellOf("door").first;
  auto kind = [&](int x) {
    if (!g.solid(x, floorRow)) return 'p';
    return g.solid(x, floorRow - 1) ? 'w' : 'r';
  };
  int runFrom = startX;
  for (int x = startX + 1; x <= doorX; ++x) {
    const char k = kind(x), before = kind(x - 1);
    if (k == 'r' && before != 'r') runFrom = x;
    if (k == 'r' || k == before) continue;
    const std::string what = std::string(k == 'p' ? "pit" : "wall") + " at column " + std::to_string(x);
    if (before != 'r') {
      out.push_back(what + " right after a " + (before == 'p' ? "pit" : "wall"));
      continue;
    }
    int plain = 0;
    for (int c = x - 1; c >= runFrom && !g.at("moss", c, floorRow - 1) && !g.at("sand", c, floorRow - 1); --c) ++plain;
    if (plain < runUp) out.push_back(what + ": " + std::to_string(plain) + " plain column(s) before it");
  }
  return out;
}

constexpr int kRunUp = 3;  // plain floor columns the level maker leaves before every jump

std::vector<std::string> shippedMaps() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(std::string(PL_SOURCE_DIR) + "/content/levels"))
    if (e.path().extension() == ".tmj") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

class ShippedMap : public ::testing::TestWithParam<std::string> {
 protected:
  TileGrid grid() const {
    std::ifstream in(std::string(PL_SOURCE_DIR) + "/content/levels/" + GetParam() + ".tmj");
    return gridOf(Json::parse(in));
  }
};

TEST_P(ShippedMap, EveryWallTopIsGround) {
  const auto faults = wallTopsWithoutGround(grid());
  EXPECT_TRUE(faults.empty()) << faults.size() << " fault(s), first: " << faults.front();
}

TEST_P(ShippedMap, EveryFloorJumpHasARunUp) {
  const TileGrid g = grid();
  ASSERT_GE(g.cellOf("playerStart").first, 0);
  ASSERT_GT(g.cellOf("door").first, g.cellOf("playerStart").first);
  const auto faults = jumpsWithoutRunUp(g, kRunUp);
  EXPECT_TRUE(faults.empty()) << faults.size() << " fault(s), first: " << faults.front();
}

TEST_P(ShippedMap, EveryEnemyStandsWhereItWalks) {
  const auto faults = enemyFaults(grid());
  EXPECT_TRUE(faults.empty()) << faults.size() << " fault(s), first: " << faults.front();
}

// Pits whose bottom is not lined with spikes (a player falling in would wait there forever), and
// spikes that float or sit inside the ground, as texts. Spikes rest 8 px above their cell's floor.
std::vector<std::string> pitFaults(const TileGrid& g) {
  std::vector<std::string> out;
  const int floorRow = g.cellOf("playerStart").second;
  std::set<int> spiked;
  for (const auto& t : g.traps) {
    if (t.value("type", "") != "spikes") continue;
    const int col = int(t["x"].get<float>() / 32), row = int((t["y"].get<float>() + 8) / 32) - 1;
    const std::string what = "spikes at column " + std::to_string(col);
    if (g.solid(col, row) || !g.solid(col, row + 1)) out.push_back(what + ": not resting on ground");
    if (g.solid(col, floorRow)) out.push_back(what + ": under the floor, not in a pit");
    spiked.insert(col);
  }
  for (int x = 0; x < g.w; ++x)
    if (!g.solid(x, floorRow) && !spiked.count(x)) out.push_back("pit at column " + std::to_string(x) + " without spikes");
  if (g.layers.count("spikes")) out.push_back("a stand-in spike tile layer");
  return out;
}

TEST_P(ShippedMap, EveryPitEndsInSpikes) {
  const auto faults = pitFaults(grid());
  EXPECT_TRUE(faults.empty()) << faults.size() << " fault(s), first: " << faults.front();
}

// Objects that travel a polyline (their "position" field) but do not start on its first point,
// as texts: they would jump there on their first step.
std::vector<std::string> waypointFaults(const TileGrid& g) {
  std::vector<std::string> out;
  std::map<long long, Json> byId;
  for (const auto& o : g.all) byId[o.value("id", 0LL)] = o;
  for (const auto& o : g.all)
    for (const auto& p : o.value("properties", Json::array())) {
      if (p.value("name", "") != "position" || p.value("type", "") != "object") continue;
      const std::string what = o.value("type", "") + " " + std::to_string(o.value("id", 0LL));
      auto line = byId.find(p["value"].get<long long>());
      if (line == byId.end() || !line->second.contains("polyline") || line->second["polyline"].empty()) {
        out.push_back(what + ": its position names no polyline");
        continue;
      }
      const Json& first = line->second["polyline"][0];
      const float fx = line->second["x"].get<float>() + first["x"].get<float>();
      const float fy = line->second["y"].get<float>() + first["y"].get<float>();
      if (std::abs(fx - o["x"].get<float>()) > 0.5f || std::abs(fy - o["y"].get<float>()) > 0.5f)
        out.push_back(what + ": not on its polyline's first point");
    }
  return out;
}

TEST_P(ShippedMap, EveryWaypointObjectStartsOnItsLine) {
  const auto faults = waypointFaults(grid());
  EXPECT_TRUE(faults.empty()) << faults.size() << " fault(s), first: " << faults.front();
}

// Each level wears its theme's tileset, named by the first letter of its name (C meadow, R rocky
// hills, S snow, ...); the fallback L00 wears the meadow.
TEST_P(ShippedMap, WearsItsThemesTileset) {
  std::ifstream in(std::string(PL_SOURCE_DIR) + "/content/levels/" + GetParam() + ".tmj");
  const Json map = Json::parse(in);
  ASSERT_TRUE(map.contains("tilesets") && map["tilesets"].is_array() && !map["tilesets"].empty());
  const char letter = std::string("CRSNDTHB").find(GetParam()[0]) == std::string::npos ? 'C' : GetParam()[0];
  const std::string want = std::string("tiles_") + letter;
  EXPECT_EQ(map["tilesets"][0].value("name", ""), want);
  EXPECT_EQ(map["tilesets"][0].value("image", ""), "../art/tiles/" + want + ".png");
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedMap, ::testing::ValuesIn(shippedMaps()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The two checks catch the faults they are for, on small grids.
TEST(MapChecks, FindTheFaultsTheyAreFor) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<std::string> wallTops, jumps;
  } cases[] = {
      {"Clean", {"..........", ".@.....D..", "##########"}, {}, {}},
      {"BareWallStep", {"..........", "......W...", ".@...WW.D.", "##########"},
       {"wall top at column 6, row 1", "wall top at column 5, row 2"}, {}},
      {"CappedWallStep", {"......#...", ".@...#W.D.", "##########"}, {}, {}},
      {"MossUpToThePit", {"...........", ".@..mmm...D", "#######.###"}, {}, {"pit at column 7: 0 plain column(s) before it"}},
      {"StartTooCloseToAPit", {"...........", ".@.mm.....D", "##...######"}, {}, {"pit at column 2: 1 plain column(s) before it"}},
      {"RunUpOfThree", {"............", ".@.mm...#..D", "############"}, {}, {}},
      {"SandCountsLikeMoss", {"...........", ".@..ss....D", "######.####"}, {}, {"pit at column 6: 0 plain column(s) before it"}},
      {"WallRightAfterPit", {"............", ".@......#.D.", "#####...####"}, {}, {"wall at column 8 right after a pit"}},
      {"PitRightAfterWall", {"............", ".@...#....D.", "######..####"}, {}, {"pit at column 6 right after a wall"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TileGrid g = gridOf(c.rows);
    EXPECT_EQ(wallTopsWithoutGround(g), c.wallTops);
    EXPECT_EQ(jumpsWithoutRunUp(g, kRunUp), c.jumps);
  }
}

// The pit check finds bare pits and misplaced spikes, on small grids.
TEST(MapChecks, FindPitsWithoutSpikes) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<std::string> faults;
  } cases[] = {
      {"PitWithSpikes", {"..........", ".@.....D..", "###..#####", "...^^.....", "##########"}, {}},
      {"BarePit", {"..........", ".@.....D..", "###..#####", "..........", "##########"},
       {"pit at column 3 without spikes", "pit at column 4 without spikes"}},
      {"SpikesOverAHole", {"..........", ".@.....D..", "###..#####", "...^^.....", "####.#####"},
       {"spikes at column 4: not resting on ground"}},
      {"SpikesUnderTheFloor", {"..........", ".@.....D..", "###..#####", "...^^.^...", "##########"},
       {"spikes at column 6: under the floor, not in a pit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pitFaults(gridOf(c.rows)), c.faults);
  }
}

// The waypoint check finds objects off their line's start, and lines that are not there.
TEST(MapChecks, FindWaypointObjectsOffTheirLine) {
  auto mapWith = [](float ox, float oy, long long ref, bool polyline) {
    Json line{{"id", 1}, {"type", ""}, {"x", 100}, {"y", 200}};
    if (polyline) line["polyline"] = {{{"x", 0}, {"y", 0}}, {{"x", 0}, {"y", 96}}};
    Json saw{{"id", 2}, {"type", "sawMove"}, {"x", ox}, {"y", oy},
             {"properties", {{{"name", "position"}, {"type", "object"}, {"value", ref}}}}};
    TileGrid g;
    g.all = {line, saw};
    return g;
  };
  struct Case {
    const char* name;
    TileGrid grid;
    std::vector<std::string> faults;
  } cases[] = {
      {"OnTheFirstPoint", mapWith(100, 200, 1, true), {}},
      {"OnTheLastPoint", mapWith(100, 296, 1, true), {"sawMove 2: not on its polyline's first point"}},
      {"BesideTheLine", mapWith(116, 200, 1, true), {"sawMove 2: not on its polyline's first point"}},
      {"NamesAPoint", mapWith(100, 200, 1, false), {"sawMove 2: its position names no polyline"}},
      {"NamesNothing", mapWith(100, 200, 7, true), {"sawMove 2: its position names no polyline"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(waypointFaults(c.grid), c.faults);
  }
}

// The enemy check finds enemies placed off their ground, on small grids.
TEST(MapChecks, FindEnemiesOffTheirGround) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<std::string> faults;
    int groundX = -1, groundY = -1;  // a ground cell drawn in after the grid (under a flyer)
  } cases[] = {
      {"WalkerOnGround", {"..........", "..---M....", "##########"}, {}},
      {"WalkerPatrolOverAPit", {"..........", "..---M....", "###.######"}, {"mushroom at column 5: walks off the ground at column 3"}},
      {"WalkerInTheAir", {"....M.....", "..........", "##########"},
       {"mushroom at column 4: walks off the ground at column 4"}},
      {"SnailBetweenMarkers", {"..........", ".>..N.>...", "#.#####.##"}, {}},
      {"SnailTurnedByAWall", {"..........", ".>..N..W..", "##########"}, {}},
      {"SnailWithoutAMarker", {"..........", ".>..N.....", "#######.##"}, {"snail at column 4: walks off the edge at column 7"}},
      {"TurtleOnGround", {"..........", "....T.....", "##########"}, {}},
      {"PlantOnGround", {"..........", "....L.....", "##########"}, {}},
      {"PlantInTheAir", {"....L.....", "..........", "##########"}, {"plant at column 4: walks off the ground at column 4"}},
      {"BunnyBetweenMarkers", {"..........", ".>..Y.>...", "#.#####.##"}, {}},
      {"BunnyWithoutAMarker", {"..........", ".>..Y.....", "#######.##"}, {"bunny at column 4: walks off the edge at column 7"}},
      {"RadishOverAPit", {"..........", "..---H....", "..........", "###...####"}, {}},
      // The ground drawn into its cell below.
      {"RadishInTheGround", {"..........", "..---H....", "##########"}, {"radish at column 5: hovers inside the ground"}, 4, 1},
      {"GawBetweenMarkers", {"..........", ".>..G.>...", "#.#####.##"}, {}},
      {"GawWithoutAMarker", {"..........", ".>..G.....", "#######.##"}, {"gaw at column 4: walks off the edge at column 7"}},
      {"GawInTheAir", {".>..G.>...", "..........", "##########"},
       {"gaw at column 4: walks off the ground at column 4", "gaw at column 4: walks off the edge at column 3",
        "gaw at column 4: walks off the edge at column 5"}},
      {"ChickenOverTheFloor", {"....K.....", "..........", "##########"}, {}},
      {"ChickenInTheGround", {"....K.....", "..........", "##########"}, {"chicken at column 4: hovers inside the ground"}, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TileGrid g = gridOf(c.rows);
    if (c.groundX >= 0) g.layers["ground"][size_t(c.groundY * g.w + c.groundX)] = true;
    EXPECT_EQ(enemyFaults(g), c.faults);
  }
}

// Every template of a level object kind (one whose behaviour is an enemy or level object of the
// game: a header in enemies/ or objects/, or a bare hazard tagged "chain") is placed in at least
// three campaign levels (so a player meets each kind more than once), except the ones below,
// which the game makes itself or which no level places yet.
TEST(TiledMap, ShippedLevelsPlaceEveryKindOfObject) {
  const std::string src = PL_SOURCE_DIR;
  std::map<std::string, std::set<std::string>> placed;  // kind -> the campaign levels placing it
  for (const std::string& name : shippedMaps()) {
    if (name.rfind("day_", 0) == 0 || name == "L00") continue;
    for (const auto& o : gridOf(Json::parse(std::ifstream(src + "/content/levels/" + name + ".tmj"))).all)
      placed[o.value("type", "")].insert(name);
  }
  const std::set<std::string> notPlaced{
      // Made by the objects that own them: the bomb and its fragments and the thorns by bosses, a
      // crate's debris and its item's glow, the fruit's collect effect, the bee's bombs, the
      // rock's split children, the HUD's crate button animation.
      "bomb", "childOfBomb", "thorn", "childOfBox", "childOfItem", "fruistCollection", "danBee", "rock_small",
      "rock_tiny", "getAnimBtBox",
      // Not placed yet: the backdrop tiles that give way to dark zones (no level has one).
      "girdBackGround"};
  std::set<std::string> kinds, missing;
  for (const auto& f : std::filesystem::directory_iterator(src + "/content/templates")) {
    if (f.path().extension() != ".json") continue;
    const Json t = Json::parse(std::ifstream(f.path()));
    bool kind = t.value("tag", "") == "chain";
    for (const auto& c : t.value("components", Json::array())) {
      const std::string type = c.value("type", "");
      kind = kind || std::filesystem::exists(src + "/enemies/" + type + ".h") ||
             std::filesystem::exists(src + "/objects/" + type + ".h");
    }
    if (!kind) continue;
    const std::string name = f.path().stem().string();
    kinds.insert(name);
    if (!placed.count(name)) missing.insert(name);
    else EXPECT_GE(placed[name].size(), 3u) << name << " is placed in fewer than three campaign levels";
  }
  EXPECT_GT(kinds.size(), 40u) << "the templates were not found";
  EXPECT_EQ(missing, notPlaced);
}

// The crate drops the level's item offers: an energy tank or free bullets.
TEST(TiledMap, CrateDropsTheItemOffers) {
  TempPrefs prefs;
  Engine engine;
  paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
  GameObject* crate = engine.instantiate("box1");
  ASSERT_NE(crate, nullptr);
  auto* b = crate->getComponent<box1>();
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->en);
  ASSERT_TRUE(b->infinite);
  EXPECT_NE(b->en->getComponent("energy"), nullptr);
  EXPECT_NE(b->infinite->getComponent("infiniteBullect"), nullptr);
}

// Every shipped level's enemies load as their kinds, each patrolling kind with its two waypoints
// (the right end first, where it starts), the rock with the stretch its split children walk, all
// counted by the level's enemy counter; and the campaign places every kind built so far.
TEST(TiledMap, ShippedLevelsPlaceTheirEnemies) {
  TempPrefs prefs;
  Engine engine;
  paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
  std::set<std::string> kinds, placedClasses;
  int crates = 0, coinBoxes = 0;
  for (const std::string& name : shippedMaps()) {
    SCOPED_TRACE(name);
    GameObject* level = engine.build(loadTiledMapFile(std::string(PL_SOURCE_DIR) + "/content/levels/" + name + ".tmj", name),
                                     name + ".tmj", nullptr);
    ASSERT_NE(level, nullptr);
    engine.step();
    GameObject* layer = level->child("enemies");
    ASSERT_NE(layer, nullptr);
    int placed = 0;
    std::set<std::string> levelKinds;  // this level's own kinds (maps sort by name, not campaign order)
    for (GameObject* o : layer->children()) {
      auto* e = o->getComponent<enemy>();
      ASSERT_NE(e, nullptr) << o->name() << " is not an enemy";
      ++placed;
      kinds.insert(e->kind());
      levelKinds.insert(e->kind());
      EXPECT_EQ(o->tag(), e->kind()) << o->name();
      if (auto* t = o->getComponent<trunk>()) {
        EXPECT_LT(t->vtLeft, t->vtRight) << o->name();
        EXPECT_NEAR(t->vtRight, o->position().x, 0.1f) << o->name() << ": starts at its right end";
      }
      static const std::set<std::string> patrolling{"mushroom", "angrypig", "rock", "slime", "radish"};
      if (!patrolling.count(e->kind())) continue;
      ASSERT_EQ(e->position.size(), 2u) << o->name();
      EXPECT_GT(e->position[0].x, e->position[1].x + 0.3f) << o->name() << ": the right end first";
      EXPECT_FLOAT_EQ(e->position[0].y, e->position[1].y) << o->name();
      if (auto* r = o->getComponent<rock>()) {
        EXPECT_TRUE(r->position1 == r->position) << o->name();
        EXPECT_TRUE(r->position2 == r->position) << o->name();
      }
    }
    EXPECT_EQ(layer->getComponent<countBot>()->countBotStart, placed);
    // Every placed object of a behaviour class loads with that behaviour; the pits' spikes are
    // spikes; each charger's sensor watches its own enemy from its left.
    int backdrops = 0;
    for (GameObject* l : level->children())
      for (GameObject* o : l->children()) {
        const std::string cls = o->name().substr(0, o->name().rfind('_'));
        backdrops += cls == "backGroundMove";
        if (ClassRegistry::get().find(cls)) {
          EXPECT_NE(o->getComponent(cls), nullptr) << o->name() << " does not load as a " << cls;
          placedClasses.insert(cls);
        }
        if (l->name() == "traps" && cls == "spikes") {
          EXPECT_NE(o->getComponent<spikes>(), nullptr) << o->name();
        }
        if (auto* eye = o->getComponent<rinoextra>()) {
          pl::Behaviour* watched = eye->n == 0   ? static_cast<pl::Behaviour*>(eye->rinos.get())
                                   : eye->n == 1 ? static_cast<pl::Behaviour*>(eye->gaws.get())
                                   : eye->n == 2 ? static_cast<pl::Behaviour*>(eye->plants.get())
                                   : eye->n == 3 ? static_cast<pl::Behaviour*>(eye->trunks.get())
                                                 : static_cast<pl::Behaviour*>(eye->chameleons.get());
          ASSERT_NE(watched, nullptr) << o->name() << ": no enemy of its kind " << eye->n;
          EXPECT_LE(o->position().x, watched->gameObject()->position().x + 0.01f) << o->name();
          EXPECT_GE(eye->vtRight, watched->gameObject()->position().x - 0.2f) << o->name() << ": cannot see its enemy's place";
        }
      }
    for (GameObject* o : level->child("objects")->children()) {
      if (o->name().rfind("box1", 0) == 0) {
        ++crates;
        EXPECT_NE(o->getComponent<box1>(), nullptr) << o->name();
      }
      if (o->name().rfind("newBox", 0) == 0) {
        ++coinBoxes;
        EXPECT_NE(o->getComponent<newBox>(), nullptr) << o->name();
      }
    }
    EXPECT_EQ(backdrops, 1) << "one moving backdrop a level";
    if (name == "C00") {
      EXPECT_EQ(levelKinds, std::set<std::string>{"mushroom"}) << "the first level meets mushrooms only";
    }
    engine.destroy(level);
    engine.step();
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"mushroom", "angrypig", "rock", "slime", "radish", "snail", "turtle", "plant",
                                          "bunny", "trunk", "bee", "duck", "gaw", "chameleon", "rino", "chicken",
                                          "blueBird", "bat", "ghost", "skull"}));
  for (const char* cls : {"sawMove", "spikeHead", "rockHead", "chainRotate", "fire", "trampomline", "arrow", "blueFan",
                          "fan", "blocks", "solFake", "rinoextra", "brown", "grey", "fruist", "addHeart", "energy",
                          "infiniteBullect", "iceBullectBonus", "coulds", "duoc", "newB"}) {
    EXPECT_TRUE(placedClasses.count(cls)) << cls << " is in no shipped level";
  }
  EXPECT_GE(crates, 3);
  EXPECT_GE(coinBoxes, 3);
}

// The last campaign level ends in the first boss's arena: the thrower with its 3 hit points, its
// run between two turn markers over the arena floor, its detector at the arena's left edge looking
// across the run, and the exit door that only the boss's death opens (the level has no other).
// ---- boss arenas -----------------------------------------------------------------------------

// A boss level built from its shipped map (`before` runs first, e.g. to store a saved value the
// boss reads), with the looks into it the arena checks share.
class ArenaLevel {
 public:
  explicit ArenaLevel(const std::string& name, const std::function<void()>& before = {})
      : file_(std::string(PL_SOURCE_DIR) + "/content/levels/" + name + ".tmj") {
    paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
    if (before) before();
    level = engine.build(loadTiledMapFile(file_, name), name + ".tmj", nullptr);
    std::ifstream in(file_);
    map = Json::parse(in);
    grid = gridOf(map);
    for (const auto& p : map["properties"])
      if (p["name"] == "originX") originX = p["value"].get<float>();
  }
  ~ArenaLevel() {
    if (!level) return;
    engine.destroy(level);
    engine.step();
  }
  // The components T on the objects of the level's layers.
  template <class T>
  std::vector<T*> all() const {
    std::vector<T*> out;
    for (GameObject* layer : level->children())
      for (GameObject* o : layer->children())
        if (auto* t = o->getComponent<T>()) out.push_back(t);
    return out;
  }
  // The level's one object with T; null (and a failed check) when there is none or more than one.
  template <class T>
  T* only() const {
    const auto v = all<T>();
    EXPECT_EQ(v.size(), 1u);
    return v.size() == 1 ? v[0] : nullptr;
  }
  int doors() const {
    int n = 0;
    for (GameObject* layer : level->children())
      for (GameObject* o : layer->children()) n += o->name().rfind("door_", 0) == 0;
    return n;
  }
  // Whether the tile layer `name` ("ground", "walls") is solid at world (x, y).
  bool solid(const char* name, float x, float y) const {
    GameObject* layer = level->child(name);
    if (!layer) return false;
    const Vec2 p(x - layer->position().x, y - layer->position().y);
    for (auto* c : layer->getComponents<ChainCollider2D>())
      if (c->containsLocal(p)) return true;
    return false;
  }
  int colOf(float wx) const { return int((wx * 100 + originX) / 32); }
  float xOf(const Json& o) const { return (o["x"].get<float>() - originX) / 100; }
  // The map row of the object placed from template `type`; -1 when none is.
  int rowOf(const std::string& type) const {
    int row = -1;
    for (const auto& o : grid.all)
      if (o.value("type", "") == type) row = int(o["y"].get<float>() / 32) - 1;
    return row;
  }
  // Whether a hidden turn marker stands in columns from..to of `row`.
  bool markerIn(int row, int from, int to) const {
    for (int c = from; c <= to; ++c)
      if (grid.at("turns", c, row)) return true;
    return false;
  }

  TempPrefs prefs;
  Engine engine;
  GameObject* level = nullptr;
  Json map;
  TileGrid grid;
  float originX = 0;

 private:
  std::string file_;
};

// What every arena has: the fighter (placed from template `type`, `half` its half width) on the
// arena floor between its run targets, with floor under the whole run; a turn marker just inside
// each run target and none in the middle; the detector left of the run at chest height, its ray
// reaching past the run; and the exit, the door the fighter names, hidden, right of the run and
// inside the ray: the level's only door.
void expectArena(const ArenaLevel& a, const bossFight& f, const std::string& type, const bossDetector& d,
                 float half = 0.45f) {
  const Vec3 at = f.gameObject()->position();
  EXPECT_LT(f.vtLeft, at.x);
  EXPECT_GT(f.vtRight, at.x);
  EXPECT_NEAR(at.y, kFloorTop, 0.05f) << "stands on the arena floor";
  for (float fx = f.vtLeft - half; fx <= f.vtRight + half; fx += 0.1f)
    EXPECT_TRUE(a.solid("ground", fx, kFloorTop - 0.05f)) << "no arena floor at " << fx;

  const int row = a.rowOf(type);
  ASSERT_GE(row, 0) << "nothing is placed from the template " << type;
  const int cl = a.colOf(f.vtLeft), cr = a.colOf(f.vtRight);
  EXPECT_TRUE(a.markerIn(row, cl, cl + 2)) << "no marker right of vtLeft";
  EXPECT_TRUE(a.markerIn(row, cr - 2, cr)) << "no marker left of vtRight";
  EXPECT_FALSE(a.markerIn(row, cl + 3, cr - 3)) << "a marker in the middle of the run";

  EXPECT_LT(d.gameObject()->position().x, f.vtLeft - half);
  EXPECT_NEAR(d.gameObject()->position().y, kFloorTop + 0.15f, 0.05f);
  EXPECT_GT(d.vtRight, f.vtRight + half);

  ASSERT_TRUE(f.dorr);
  GameObject* exit = f.dorr.get();
  EXPECT_EQ(exit->name().rfind("door_", 0), 0u) << exit->name();
  EXPECT_FALSE(exit->activeSelf());
  EXPECT_GT(exit->position().x, f.vtRight);
  EXPECT_LT(exit->position().x, d.vtRight);
  EXPECT_EQ(a.doors(), 1);
}

TEST(TiledMap, LastCampaignLevelEndsInTheFirstBossArena) {
  ArenaLevel a("C09");
  ASSERT_NE(a.level, nullptr);
  boss* b = a.only<boss>();
  raycastBoss* d = a.only<raycastBoss>();
  ASSERT_TRUE(b && d);
  EXPECT_TRUE(b->bossFirst);
  EXPECT_FALSE(b->kingKong || b->scorpion) << "the first boss is the thrower";
  EXPECT_EQ(a.level->child("ground")->tag(), "boderDown");
  EXPECT_EQ(d->Boss.get(), b);
  expectArena(a, *b, "boss", *d);
}

// The dragon guards the last level of the night forest (fire balls) and of the candy land (water
// balls): it stands on the arena floor under a gap between high ledges (a player walking off the
// ledge lands on its head), runs between two turn markers, is woken by its detector at the arena's
// left edge looking across the run, and its death opens the only door of the level.
struct DragonArenaCase {
  const char* level;
  bool water;  // shoots water balls
};

void PrintTo(const DragonArenaCase& c, std::ostream* os) { *os << c.level << (c.water ? " (water balls)" : " (fire balls)"); }

class DragonArena : public ::testing::TestWithParam<DragonArenaCase> {};

TEST_P(DragonArena, GuardsTheHiddenDoorUnderTheLedges) {
  const DragonArenaCase& param = GetParam();
  ArenaLevel a(param.level);
  ASSERT_NE(a.level, nullptr);
  Dragon* dragon = a.only<Dragon>();
  raycastDragon* d = a.only<raycastDragon>();
  ASSERT_TRUE(dragon && d);
  EXPECT_TRUE(a.all<boss>().empty()) << "the dragon guards this arena alone";
  EXPECT_EQ(dragon->isStart, param.water);
  EXPECT_TRUE(param.water ? dragon->water : dragon->fires) << "no projectile template";
  const float x = dragon->gameObject()->position().x;
  EXPECT_LT(dragon->vtLeft, x - 0.45f);
  EXPECT_GT(dragon->vtRight, x + 0.45f);
  EXPECT_EQ(d->dragon.get(), dragon);
  expectArena(a, *dragon, "Dragon", *d);

  // Open air straight above the dragon (a drop onto its head), and a ledge beside it, above its
  // head and low enough to reach from the steps.
  for (float fy = kFloorTop + 0.05f; fy < kFloorTop + 3.0f; fy += 0.1f)
    EXPECT_FALSE(a.solid("ground", x, fy)) << "ground over the dragon's head at height " << fy - kFloorTop;
  bool ledge = false;
  for (float fx = x - 1.0f; fx <= x - 0.5f; fx += 0.05f)
    for (float fy = kFloorTop + 1.4f; fy <= kFloorTop + 2.2f; fy += 0.05f) ledge = ledge || a.solid("ground", fx, fy);
  EXPECT_TRUE(ledge) << "no ledge left of the dragon to drop onto its head from";
}

INSTANTIATE_TEST_SUITE_P(TiledMap, DragonArena,
                         ::testing::Values(DragonArenaCase{"N09", false}, DragonArenaCase{"B09", true}),
                         [](const ::testing::TestParamInfo<DragonArenaCase>& i) { return std::string(i.param.level); });

// The king kong's arenas: the kong (not the first boss) on the arena floor with room to walk under
// the high ledges over its run, a ledge within a drop of its head next to where it waits (its
// thorn rows run along the floor, so the fight is won from above), turn markers just inside the
// run targets, its detector across the run, and the hidden exit door its death opens.
class KingKongArena : public ::testing::TestWithParam<const char*> {};

TEST_P(KingKongArena, IsWonFromTheLedgesAtTheDoorItsDeathOpens) {
  ArenaLevel a(GetParam());
  ASSERT_NE(a.level, nullptr);
  boss* b = a.only<boss>();
  raycastBoss* d = a.only<raycastBoss>();
  ASSERT_TRUE(b && d);
  EXPECT_TRUE(b->kingKong);
  EXPECT_FALSE(b->scorpion);
  EXPECT_FALSE(b->bossFirst) << "only the first boss has the fixed 3 hit points";
  EXPECT_EQ(d->Boss.get(), b);
  auto* body = b->gameObject()->getComponent<BoxCollider2D>();
  ASSERT_NE(body, nullptr);
  const float x = b->gameObject()->position().x;
  const float halfW = body->size.get().x / 2, head = kFloorTop + body->offset.get().y + body->size.get().y / 2;
  expectArena(a, *b, "bossKingKong", *d, halfW);

  // Room to walk under the high ledges over the whole run, and a ledge to drop from, above its
  // head by less than a player's single jump.
  for (float fx = b->vtLeft - halfW; fx <= b->vtRight + halfW; fx += 0.1f)
    for (float fy = kFloorTop + 0.05f; fy <= head + 0.15f; fy += 0.05f)
      EXPECT_FALSE(a.solid("ground", fx, fy)) << "the kong cannot pass under the ground at " << fx << ", " << fy;
  bool ledge = false;
  for (float fx = x - 2.5f; fx <= x + 2.5f; fx += 0.1f)
    for (float fy = head + 0.3f; fy < head + 1.2f; fy += 0.05f)
      if (a.solid("ground", fx, fy) && !a.solid("ground", fx, fy + 0.05f)) ledge = true;
  EXPECT_TRUE(ledge) << "no ledge over the kong to drop onto its head from";
  const int row = a.rowOf("bossKingKong");
  EXPECT_FALSE(a.markerIn(row, a.colOf(x - halfW), a.colOf(x + halfW))) << "the kong starts on a marker and runs off";
}

INSTANTIATE_TEST_SUITE_P(Levels, KingKongArena, ::testing::Values("R09", "T09"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// The scorpion's arenas (the snow's and the caves' boss levels): one scorpion, not the game's
// first boss, running over open arena floor between two turn markers with headroom for its body,
// a perch at the height of its head left of the run to jump onto it from, its detector at the
// arena's left edge looking across the run, and the hidden exit door its death opens as the
// level's only door.
class ScorpionArena : public ::testing::TestWithParam<std::string> {};

TEST_P(ScorpionArena, GuardsTheOnlyDoorInAFairArena) {
  ArenaLevel a(GetParam());
  ASSERT_NE(a.level, nullptr);
  boss* b = a.only<boss>();
  raycastBoss* d = a.only<raycastBoss>();
  ASSERT_TRUE(b && d);
  EXPECT_TRUE(b->scorpion) << "the arena's boss is the scorpion";
  EXPECT_FALSE(b->bossFirst) << "only the meadow's boss is the first";
  EXPECT_EQ(d->Boss.get(), b);
  auto* body = b->gameObject()->getComponent<BoxCollider2D>();
  ASSERT_NE(body, nullptr);
  const float half = body->size.get().x / 2, head = body->offset.get().y + body->size.get().y / 2;
  expectArena(a, *b, "bossScorpion", *d, half);

  auto solid = [&](float px, float py) { return a.solid("ground", px, py) || a.solid("walls", px, py); };
  // Nothing solid where the boss's body passes, a little over its head.
  for (float fx = b->vtLeft - half; fx <= b->vtRight + half; fx += 0.08f)
    for (float fy = kFloorTop + 0.05f; fy <= kFloorTop + head + 0.15f; fy += 0.08f)
      EXPECT_FALSE(solid(fx, fy)) << "the boss's run is blocked at (" << fx << ", " << fy << ")";
  // A perch left of the run whose top is about the height of the boss's head.
  bool perch = false;
  for (float fx = b->vtLeft - half - 2.0f; fx < b->vtLeft - half; fx += 0.08f)
    perch = perch || (a.solid("ground", fx, kFloorTop + head - 0.1f) && !solid(fx, kFloorTop + head + 0.1f));
  EXPECT_TRUE(perch) << "no step at the height of the boss's head left of its run";
}

INSTANTIATE_TEST_SUITE_P(Levels, ScorpionArena, ::testing::Values("S09", "H09"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- the princess in the shipped levels ----------------------------------------------------------

// The shipped levels that place a princess.
std::vector<std::string> princessLevels() {
  std::vector<std::string> out;
  for (const std::string& name : shippedMaps()) {
    std::ifstream in(std::string(PL_SOURCE_DIR) + "/content/levels/" + name + ".tmj");
    const TileGrid g = gridOf(Json::parse(in));
    for (const auto& o : g.all)
      if (o.value("type", "") == "Princess") {
        out.push_back(name);
        break;
      }
  }
  return out;
}

// At least three levels hold a princess, each once, standing on the floor with open floor on both
// sides: no pit or wall within a run-up of her, so meeting her is never part of a jump.
TEST(TiledMap, ThreeShippedLevelsHoldAPrincessOnOpenGround) {
  const auto levels = princessLevels();
  EXPECT_GE(levels.size(), 3u);
  for (const std::string& name : levels) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(PL_SOURCE_DIR) + "/content/levels/" + name + ".tmj");
    const TileGrid g = gridOf(Json::parse(in));
    int count = 0;
    for (const auto& o : g.all) {
      if (o.value("type", "") != "Princess") continue;
      ++count;
      const int x = int(o["x"].get<float>() / 32), feetRow = int(o["y"].get<float>() / 32);
      EXPECT_TRUE(g.at("ground", x, feetRow)) << "no ground under her";
      for (int c = x - kRunUp - 1; c <= x + kRunUp + 1; ++c) {
        EXPECT_TRUE(g.at("ground", c, feetRow)) << "a pit at column " << c << " next to her";
        EXPECT_FALSE(g.solid(c, feetRow - 1)) << "a wall at column " << c << " next to her";
      }
    }
    EXPECT_EQ(count, 1);
  }
}

// The level options still send the princess of a shipped level away: "false" hides her when the
// level starts, "true" leaves her standing.
TEST_F(LevelSession, ShippedPrincessesFollowTheLevelOption) {
  paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
  const auto levels = princessLevels();
  ASSERT_FALSE(levels.empty());
  for (const std::string& name : levels)
    for (const bool shown : {false, true}) {
      SCOPED_TRACE(name + (shown ? " shown" : " hidden"));
      Prefs::SetString("mapLoadOder", name);
      Prefs::SetString("jsonConfigMap", R"({"map":[{"name":")" + name + R"(","show_princess":")" +
                                            (shown ? "true" : "false") + R"("}]})");
      ASSERT_EQ(load(1), name);
      engine_->step();
      Princess* p = Princess::instance;
      ASSERT_NE(p, nullptr);
      bool inLevel = false;
      for (GameObject* o = p->gameObject(); o; o = o->parent()) inLevel |= o == gc_->levelTam.get();
      EXPECT_TRUE(inLevel) << "the princess of the level just loaded";
      EXPECT_EQ(p->gameObject()->activeSelf(), shown);
    }
}

// ---- the desert's boss level --------------------------------------------------------------------

// The desert's last level ends in the thrower's arena. It is not the game's first boss, so its hit
// points are the saved "max_hit_points_of_boss"; its run lies over the arena floor between two
// turn markers; its detector at the arena's left edge sees across the run; a checkpoint stands
// just before the arena; and the level's only door is the hidden one the boss's death opens.
TEST(TiledMap, DesertBossLevelEndsInTheThrowersArena) {
  ArenaLevel a("D09", [] { Data::Max_hit_points_of_boss.set(4); });
  ASSERT_NE(a.level, nullptr);
  a.engine.step();
  boss* b = a.only<boss>();
  raycastBoss* d = a.only<raycastBoss>();
  ASSERT_TRUE(b && d);
  EXPECT_FALSE(b->bossFirst);
  EXPECT_FALSE(b->kingKong || b->scorpion) << "the thrower";
  EXPECT_FLOAT_EQ(b->maxHitPoints, 4) << "the saved hit points";
  EXPECT_FLOAT_EQ(b->hitPoints, 4);
  EXPECT_EQ(d->Boss.get(), b);
  expectArena(a, *b, "boss", *d);

  // The last checkpoint stands on the way in, within a stretch of the arena's left edge.
  const float dx = d->gameObject()->position().x;
  float lastCheckpoint = -1e9f;
  for (const auto& o : a.grid.all)
    if (o.value("type", "") == "checkPoint") lastCheckpoint = std::max(lastCheckpoint, a.xOf(o));
  EXPECT_LT(lastCheckpoint, dx);
  EXPECT_GT(lastCheckpoint, dx - 8) << "no checkpoint just before the arena";
}

// ---- the bosses' health bar ---------------------------------------------------------------------

// The sprite names the art files define ("sprite NAME" lines of content/art/*.txt).
std::set<std::string> artSprites() {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(std::string(PL_SOURCE_DIR) + "/content/art")) {
    if (e.path().extension() != ".txt") continue;
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("sprite ", 0) == 0) out.insert(line.substr(7));
  }
  return out;
}

// Every boss's health bar wears the bar art: a frame drawn over the slider's fill and a skull at
// its left end, both pictures the art files draw; its fill runs from dark red to red; it is hidden
// at full health and shows with the first hit.
class BossHealthBar : public ::testing::TestWithParam<const char*> {};

TEST_P(BossHealthBar, WearsItsArtAndShowsWithTheFirstHit) {
  TempPrefs prefs;
  Engine engine;
  paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
  GameObject* go = engine.instantiate(GetParam(), {0, 0, 0}, identityRotation(), nullptr);
  ASSERT_NE(go, nullptr) << engine.lastLoadError();
  engine.step();
  bossFight* f = go->getComponent<bossFight>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->slider);
  GameObject* bar = f->slider->gameObject();
  EXPECT_FALSE(bar->activeSelf()) << "hidden at full health";
  const auto sprites = artSprites();
  for (const char* part : {"frame", "icon"}) {
    SCOPED_TRACE(part);
    GameObject* child = bar->child(part);
    ASSERT_NE(child, nullptr);
    auto* img = child->getComponent<UIImage>();
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(sprites.count(img->sprite)) << img->sprite << " is drawn by no art file";
  }
  auto* frame = bar->child("frame")->getComponent<UIRect>();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->stretch) << "the frame covers the whole bar";
  for (const Color& c : {f->Low, f->Hight}) {
    EXPECT_GT(c[0], 2 * c[1]) << "a red fill";
    EXPECT_GT(c[0], 2 * c[2]) << "a red fill";
  }
  EXPECT_GT(f->Hight[0], f->Low[0]) << "full health is the brighter red";
  f->setHealth(f->maxHitPoints - 1, f->maxHitPoints);
  EXPECT_TRUE(bar->activeSelf()) << "shown after the first hit";
}
INSTANTIATE_TEST_SUITE_P(Bosses, BossHealthBar, ::testing::Values("boss", "bossKingKong", "bossScorpion", "Dragon"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
