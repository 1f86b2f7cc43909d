// Content check: no body of a shipped level starts wedged into the level's solid ground. A body
// held between two surfaces closer than its own size (an enemy placed under a low platform)
// penetrates them on every physics step, and Box2D's continuous collision then sub-steps it over
// and over: a level with one such body ran about five times slower headless.
#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/data/TiledMap.h"
#include "platform/physics/Physics2D.h"

using namespace pl;

namespace {

struct TempData {
  std::string dir;
  TempData() {
    char tmpl[] = "/tmp/pl-wedged-XXXXXX";
    dir = mkdtemp(tmpl);
    paths::setDataDir(dir);
    Prefs::open(dir);
    paths::setContentDir(std::string(PL_SOURCE_DIR) + "/content");
  }
  ~TempData() {
    Prefs::close();
    std::filesystem::remove_all(dir);
  }
};

// The deepest penetration (metres, positive) of a dynamic body into a static solid, by body
// name, over `frames` frames of the level built on its own.
std::map<std::string, float> penetrations(const std::string& path, int frames) {
  Engine engine;
  GameObject* level = engine.build(loadTiledMapFile(path, std::filesystem::path(path).stem().string()), path, nullptr);
  EXPECT_NE(level, nullptr);
  std::map<std::string, float> deepest;
  for (int f = 0; f < frames; ++f) {
    engine.step();
    for (Behaviour* b : engine.findComponents("RigidBody2D", false)) {
      b2Body* body = static_cast<RigidBody2D*>(b)->box2dBody();
      if (!body || body->GetType() != b2_dynamicBody) continue;
      for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
        b2Contact* c = e->contact;
        if (!c->IsTouching() || c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) continue;
        if (e->other->GetType() != b2_staticBody) continue;
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        float& d = deepest[b->gameObject()->name()];
        for (int i = 0; i < c->GetManifold()->pointCount; ++i) d = std::max(d, -wm.separations[i]);
      }
    }
  }
  return deepest;
}

}  // namespace

// Deeper than this into the ground is wedged: a body landing from its placement goes about
// 0.011 deep at most in the shipped levels; one held in a gap smaller than itself about 0.045.
constexpr float kWedged = 0.03f;

TEST(WedgedBodies, ABodyHeldInAGapSmallerThanItselfIsFound) {
  TempData data;
  // Ground along the bottom row and a platform two rows up: a gap of one 32-pixel tile (0.32),
  // lower than the plant (0.36). A second plant stands in the open at the right.
  std::vector<int> tiles(8 * 4, 0);
  for (int c = 0; c < 8; ++c) tiles[3 * 8 + c] = 1;
  for (int c = 0; c < 4; ++c) tiles[1 * 8 + c] = 1;
  const Json map = {{"type", "map"}, {"width", 8}, {"height", 4}, {"tilewidth", 32}, {"tileheight", 32},
                    {"orientation", "orthogonal"},
                    {"tilesets", {{{"firstgid", 1}, {"name", "t"}, {"tilecount", 4}}}},
                    {"layers",
                     {{{"type", "tilelayer"}, {"name", "ground"}, {"width", 8}, {"height", 4}, {"data", tiles}},
                      {{"type", "objectgroup"},
                       {"name", "enemies"},
                       {"objects",
                        {{{"id", 1}, {"name", "low"}, {"type", "plant"}, {"x", 64}, {"y", 96}, {"point", true}},
                         {{"id", 2}, {"name", "open"}, {"type", "plant"}, {"x", 200}, {"y", 96}, {"point", true}}}}}}}};
  const std::string path = data.dir + "/gap.tmj";
  std::ofstream(path) << map.dump();
  const auto depth = penetrations(path, 60);
  ASSERT_TRUE(depth.count("low") && depth.count("open"));
  EXPECT_GT(depth.at("low"), kWedged);
  EXPECT_LT(depth.at("open"), kWedged);
}

TEST(WedgedBodies, NoShippedLevelStartsWithABodyInTheGround) {
  TempData data;
  int levels = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PL_SOURCE_DIR) + "/content/levels")) {
    if (entry.path().extension() != ".tmj") continue;
    ++levels;
    for (const auto& [name, depth] : penetrations(entry.path().string(), 60))
      EXPECT_LT(depth, kWedged) << entry.path().stem().string() << ": " << name << " is wedged into the ground";
  }
  EXPECT_GE(levels, 80);
}
