#pragma once
// Small levels drawn as text: a grid of rows from the top ('#' solid, '.' empty) turned into a
// Tiled map, built through the map converter, with the shipped player placed on it.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/TiledMap.h"
#include "player/player.h"
#include "tests/EngineTest.h"

namespace tilegrid {

// A grid written as text rows from the top: '#' solid, '.' empty.
struct Grid {
  int w = 0, h = 0;
  std::vector<uint32_t> gids;  // row by row from the top
  bool solid(int col, int rowFromTop) const {
    return col >= 0 && rowFromTop >= 0 && col < w && rowFromTop < h && gids[static_cast<size_t>(rowFromTop * w + col)] != 0;
  }
};

inline Grid gridOf(const std::vector<std::string>& rows) {
  Grid g;
  g.h = static_cast<int>(rows.size());
  g.w = g.h ? static_cast<int>(rows[0].size()) : 0;
  for (const auto& r : rows)
    for (char ch : r) g.gids.push_back(ch == '#' ? 1u : 0u);
  return g;
}

// A one-layer map of `g` (32-pixel tiles) with the layer's Tiled properties `props`.
inline pl::Json mapJson(const Grid& g, const std::string& props = "[]") {
  pl::Json data = pl::Json::array();
  for (uint32_t v : g.gids) data.push_back(v);
  pl::Json layer{{"name", "ground"}, {"type", "tilelayer"}, {"width", g.w}, {"height", g.h}, {"data", data},
                 {"properties", pl::Json::parse(props)}};
  return pl::Json{{"type", "map"}, {"width", g.w}, {"height", g.h}, {"tilewidth", 32}, {"tileheight", 32},
                  {"layers", pl::Json::array({layer})}};
}

constexpr float kTile = 0.32f;  // world units

}  // namespace tilegrid

class TileLevelTest : public EngineTest {
 protected:
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }
  // Ground rows from the top, tagged and layered like the game's ground, with the top of the
  // second row from the bottom at y = 0; column c spans x from c to c + 1 tiles.
  void buildRows(const std::vector<std::string>& rows) {
    const tilegrid::Grid g = tilegrid::gridOf(rows);
    pl::Json map = tilegrid::mapJson(
        g, R"([{"name":"tag","type":"string","value":"boderDown"},{"name":"layer","type":"int","value":16}])");
    map["properties"] =
        pl::Json::parse("[{\"name\":\"originY\",\"type\":\"int\",\"value\":" + std::to_string((g.h - 2) * 32) + "}]");
    level_ = engine_->build(pl::tiledMapToNode(map, "run.tmj", "R01"), "run.tmj", nullptr);
    ASSERT_NE(level_, nullptr);
  }
  // The shipped player at (x, y), after 40 frames to settle.
  player* spawn(float x, float y = 0.2f) {
    pl::GameObject* go = engine_->instantiate("player", pl::Vec3(x, y, 0), pl::identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    if (!go) return nullptr;
    engine_->runFrames(40);
    return go->getComponent<player>();
  }
  pl::GameObject* level_ = nullptr;
};
