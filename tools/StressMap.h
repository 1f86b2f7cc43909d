#pragma once
// A stress map for physics figures: a floor four tiles deep, a step and a floating platform at
// each end, and an object layer of `crates` objects of class `crateClass` in four rows standing
// on the floor, 25 px apart (each 20 px square). The bench's level-scene cases load it with a
// crate template of their own; tools/make_stress_map.cpp writes it to a file.
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace pl::stress {

inline constexpr int kCrateRows = 4;
inline constexpr int kCratePx = 20;   // 0.2 units
inline constexpr int kCrateGapPx = 25;
inline constexpr int kTilePx = 100;   // one unit per tile

inline Json stressMap(int crates, const std::string& crateClass = "Stress/crate") {
  const int columns = (crates + kCrateRows - 1) / kCrateRows;
  const int floorTiles = columns * kCrateGapPx / kTilePx + 2;
  const int w = floorTiles + 12, h = 12;
  std::vector<int> data(static_cast<size_t>(w * h), 0);
  auto solid = [&](int c, int r) { data[static_cast<size_t>(r * w + c)] = 1; };
  for (int c = 0; c < w; ++c)
    for (int r = h - 4; r < h; ++r) solid(c, r);
  for (int c = 0; c < 4; ++c) solid(c, h - 5), solid(w - 1 - c, h - 5);  // steps
  for (int c = 1; c < 4; ++c) solid(c, h - 9), solid(w - 1 - c, h - 9);  // platforms
  Json objects = Json::array();
  const int floorTopPx = (h - 4) * kTilePx;
  const int left = 6 * kTilePx;
  for (int i = 0; i < crates; ++i) {
    const int col = i % columns, row = i / columns;
    objects.push_back({{"id", i + 1},
                       {"class", crateClass},
                       {"x", left + col * kCrateGapPx},
                       {"y", floorTopPx - (row + 1) * kCrateGapPx + (kCrateGapPx - kCratePx)},
                       {"width", kCratePx},
                       {"height", kCratePx}});
  }
  return {{"type", "map"},
          {"orientation", "orthogonal"},
          {"infinite", false},
          {"width", w},
          {"height", h},
          {"tilewidth", kTilePx},
          {"tileheight", kTilePx},
          {"tilesets", Json::array({{{"firstgid", 1}, {"tilecount", 1}, {"name", "stress"}}})},
          {"layers",
           Json::array({{{"type", "tilelayer"}, {"name", "ground"}, {"width", w}, {"height", h}, {"data", data},
                         {"properties", Json::array({{{"name", "layer"}, {"type", "int"}, {"value", 16}}})}},
                        {{"type", "objectgroup"}, {"name", "object01"}, {"objects", objects}}})}};
}

}  // namespace pl::stress
