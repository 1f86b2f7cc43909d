// Ground made of tiles: the outlines of solid tile layers cover exactly the solid tiles, merged
// trigger boxes too, and the shipped player runs along a floor of many tiles and over one-tile
// steps at full speed, getting both jumps back on every landing.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/data/TiledMap.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"
#include "tests/TileLevelTest.h"

using namespace pl;
using tilegrid::Grid;
using tilegrid::gridOf;
using tilegrid::mapJson;

namespace {

Grid randomGrid(uint32_t seed) {
  Random::seed(seed);
  Grid g;
  g.w = Random::rangeInclusive(1, 9);
  g.h = Random::rangeInclusive(1, 7);
  const int fill = Random::rangeInclusive(20, 80);
  for (int i = 0; i < g.w * g.h; ++i) g.gids.push_back(Random::chance() < fill ? static_cast<uint32_t>(Random::rangeInclusive(1, 5)) : 0u);
  return g;
}

// Winding number of a closed loop of tile corners around p (p never on an edge).
int winding(const std::vector<TilePoint>& loop, double px, double py) {
  int wn = 0;
  for (size_t i = 0, n = loop.size(); i < n; ++i) {
    const TilePoint a = loop[i], b = loop[(i + 1) % n];
    const double side = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
    if (a.y <= py && b.y > py && side > 0) ++wn;
    else if (a.y > py && b.y <= py && side < 0) --wn;
  }
  return wn;
}

long long area2(const std::vector<TilePoint>& loop) {
  long long a = 0;
  for (size_t i = 0, n = loop.size(); i < n; ++i)
    a += static_cast<long long>(loop[i].x) * loop[(i + 1) % n].y - static_cast<long long>(loop[(i + 1) % n].x) * loop[i].y;
  return a;
}

// Sample points of a tile in corner units (y up): its centre and just inside each edge and corner.
std::vector<std::pair<double, double>> samples(const Grid& g, int col, int rowFromTop) {
  const double x0 = col, y0 = g.h - rowFromTop - 1;
  std::vector<std::pair<double, double>> out;
  for (double fx : {0.02, 0.5, 0.98})
    for (double fy : {0.02, 0.5, 0.98}) out.push_back({x0 + fx, y0 + fy});
  return out;
}

// Checks the outlines of `g`: every sample of a solid tile lies in exactly one region, every
// sample of an empty tile in none; loops are axis-aligned, corners only, the outline
// counter-clockwise and holes clockwise; each region's tiles are joined through their sides.
void expectOutlinesCover(const Grid& g) {
  const auto regions = tileOutlines(g.gids, g.w, g.h);
  for (size_t r = 0; r < regions.size(); ++r) {
    SCOPED_TRACE("region " + std::to_string(r));
    ASSERT_FALSE(regions[r].loops.empty());
    for (size_t l = 0; l < regions[r].loops.size(); ++l) {
      const auto& loop = regions[r].loops[l];
      ASSERT_GE(loop.size(), 4u);
      if (l == 0) { EXPECT_GT(area2(loop), 0) << "outline not counter-clockwise"; }
      else EXPECT_LT(area2(loop), 0) << "hole not clockwise";
      for (size_t i = 0, n = loop.size(); i < n; ++i) {
        const TilePoint a = loop[(i + n - 1) % n], b = loop[i], c = loop[(i + 1) % n];
        EXPECT_TRUE(a.x == b.x || a.y == b.y) << "slanted edge";
        EXPECT_NE((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x), 0) << "point on a straight stretch";
      }
    }
  }
  std::vector<int> regionOf(static_cast<size_t>(g.w * g.h), -1);
  for (int row = 0; row < g.h; ++row)
    for (int col = 0; col < g.w; ++col)
      for (const auto& [px, py] : samples(g, col, row)) {
        int covering = 0, which = -1;
        for (size_t r = 0; r < regions.size(); ++r) {
          int wn = 0;
          for (const auto& loop : regions[r].loops) wn += winding(loop, px, py);
          ASSERT_TRUE(wn == 0 || wn == 1) << "region " << r << " winds " << wn << " times at " << px << "," << py;
          covering += wn;
          if (wn) which = static_cast<int>(r);
        }
        ASSERT_EQ(covering, g.solid(col, row) ? 1 : 0) << "tile col " << col << " row " << row << " at " << px << "," << py;
        if (which >= 0) {
          int& seen = regionOf[static_cast<size_t>(row * g.w + col)];
          ASSERT_TRUE(seen < 0 || seen == which) << "one tile in two regions";
          seen = which;
        }
      }
  // Side neighbours share a region; every region holds a tile.
  std::set<int> used;
  for (int row = 0; row < g.h; ++row)
    for (int col = 0; col < g.w; ++col) {
      if (!g.solid(col, row)) continue;
      const int r = regionOf[static_cast<size_t>(row * g.w + col)];
      used.insert(r);
      if (g.solid(col + 1, row)) { EXPECT_EQ(regionOf[static_cast<size_t>(row * g.w + col + 1)], r); }
      if (g.solid(col, row + 1)) { EXPECT_EQ(regionOf[static_cast<size_t>((row + 1) * g.w + col)], r); }
    }
  EXPECT_EQ(used.size(), regions.size());
}

// The merged trigger boxes cover every solid tile once and no empty tile.
void expectBoxesCover(const Grid& g) {
  std::vector<int> hits(static_cast<size_t>(g.w * g.h), 0);
  for (const TileRect& r : mergeTileRuns(g.gids, g.w, g.h))
    for (int row = r.row; row < r.row + r.h; ++row)
      for (int col = r.col; col < r.col + r.w; ++col) {
        ASSERT_TRUE(col >= 0 && row >= 0 && col < g.w && row < g.h) << "box outside the grid";
        ++hits[static_cast<size_t>(row * g.w + col)];
      }
  for (int row = 0; row < g.h; ++row)
    for (int col = 0; col < g.w; ++col)
      EXPECT_EQ(hits[static_cast<size_t>(row * g.w + col)], g.solid(col, row) ? 1 : 0) << "tile col " << col << " row " << row;
}

struct ShapeCase {
  const char* name;
  std::vector<std::string> rows;
  size_t regions;
  size_t holes;  // over all regions
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class TileShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TileShapes, OutlinesAndBoxesCoverExactlyTheSolidTiles) {
  const Grid g = gridOf(GetParam().rows);
  expectOutlinesCover(g);
  expectBoxesCover(g);
  const auto regions = tileOutlines(g.gids, g.w, g.h);
  EXPECT_EQ(regions.size(), GetParam().regions);
  size_t holes = 0;
  for (const auto& r : regions) holes += r.loops.size() - 1;
  EXPECT_EQ(holes, GetParam().holes);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, TileShapes,
    ::testing::Values(ShapeCase{"LongFloorIsOneRectangle", {"##########", "##########"}, 1, 0},
                      ShapeCase{"TwoWideOverThreeWide", {"##.", "###"}, 1, 0},
                      ShapeCase{"ThreeWideOverTwoWide", {"###", "##."}, 1, 0},
                      ShapeCase{"StepsUpAndDown", {"...##...", ".######.", "########"}, 1, 0},
                      ShapeCase{"RingWithAHole", {"####", "#..#", "####"}, 1, 1},
                      ShapeCase{"TwoHoles", {"#####", "#.#.#", "#####"}, 1, 2},
                      ShapeCase{"DiagonalTilesStayApart", {"#.", ".#"}, 2, 0},
                      ShapeCase{"HoleTouchingTheOutsideAtACorner", {"###.", "#.#.", "###."}, 1, 1},
                      ShapeCase{"PinchedRing", {"###", "#.#", "##."}, 1, 0},
                      ShapeCase{"IslandInAHole", {"#####", "#...#", "#.#.#", "#...#", "#####"}, 2, 1},
                      ShapeCase{"Checkerboard", {"#.#", ".#.", "#.#"}, 5, 0},
                      ShapeCase{"Empty", {"...", "..."}, 0, 0}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(TileShapesRandom, ManySeededGridsAreCoveredExactly) {
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Grid g = randomGrid(seed);
    expectOutlinesCover(g);
    expectBoxesCover(g);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

// ---- through the map converter and the engine -------------------------------------------------

class TileGround : public EngineTest {
 protected:
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }
};

// The built ChainCollider2D outlines, in world units, hold exactly the solid tiles' samples; a
// trigger layer keeps boxes.
TEST_F(TileGround, ConvertedLayerIsSolidExactlyWhereItsTilesAre) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Grid g = randomGrid(seed);
    GameObject* root = engine_->build(tiledMapToNode(mapJson(g), "g.tmj", "G01"), "g.tmj", nullptr);
    ASSERT_NE(root, nullptr);
    GameObject* layer = root->child("ground");
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->getComponents<BoxCollider2D>().empty());
    const auto chains = layer->getComponents<ChainCollider2D>();
    EXPECT_EQ(chains.size(), tileOutlines(g.gids, g.w, g.h).size());
    for (int row = 0; row < g.h; ++row)
      for (int col = 0; col < g.w; ++col)
        for (const auto& [px, py] : samples(g, col, row)) {
          const Vec2 p(static_cast<float>(px) * 0.32f, static_cast<float>(py) * 0.32f);
          int in = 0;
          for (auto* c : chains) in += c->containsLocal(p);
          ASSERT_EQ(in, g.solid(col, row) ? 1 : 0) << "tile col " << col << " row " << row;
        }
    engine_->destroy(root);
    engine_->step();
  }
  const Grid zone = gridOf({"##.", "###"});
  GameObject* root = engine_->build(tiledMapToNode(mapJson(zone, R"([{"name":"trigger","type":"bool","value":true}])"),
                                                   "z.tmj", "Z01"),
                                    "z.tmj", nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->child("ground")->getComponents<ChainCollider2D>().empty());
  EXPECT_FALSE(root->child("ground")->getComponents<BoxCollider2D>().empty());
}

// ---- the shipped player on tile ground --------------------------------------------------------

class TileGroundRun : public TileLevelTest {
 protected:
  // Ground tiles: a floor two tiles deep from column 0 to `cols`, with a one-tile step up over
  // [stepUp, stepDown). Built through the map converter as a level layer tagged like the game's.
  void buildGround(int cols, int stepUp, int stepDown) {
    std::vector<std::string> rows(4, std::string(static_cast<size_t>(cols), '.'));
    for (int c = 0; c < cols; ++c) {
      rows[2][static_cast<size_t>(c)] = rows[3][static_cast<size_t>(c)] = '#';
      if (c >= stepUp && c < stepDown) rows[1][static_cast<size_t>(c)] = '#';
    }
    buildRows(rows);
  }
};

using tilegrid::kTile;

TEST_F(TileGroundRun, FullSpeedAlongAFloorOfTilesAndOverStepsLandingResetsJumps) {
  const int stepUp = 30, stepDown = 42;
  buildGround(90, stepUp, stepDown);
  player* p = spawn(0.5f);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->countJump, 0);
  const float standY = p->gameObject()->position().y;  // the body's origin above its feet
  const float speed = p->moveSpeed;
  p->btRunRDown();
  engine_->runFrames(3);  // up to speed: the run is applied from the next update on

  int landings = 0, jumps = 0, frames = 0;
  bool jumpedStep = false, jumpedFlat = false, jumpedLow = false;
  float lastVy = 0;
  int checkIn = 0;  // frames until a landing's jump count is checked
  std::vector<float> xs{p->gameObject()->position().x};
  while (p->gameObject()->position().x < 80 * kTile && frames < 1200) {
    const float x = p->gameObject()->position().x;
    // Jumps: once on the flat, once up onto the step, once on the low floor after it.
    if (!jumpedFlat && x > 10 * kTile) jumpedFlat = true, p->btJumpDown(), ++jumps;
    if (!jumpedStep && x > (stepUp - 1.4f) * kTile) jumpedStep = true, p->btJumpDown(), ++jumps;
    if (!jumpedLow && x > (stepDown + 8) * kTile) jumpedLow = true, p->btJumpDown(), ++jumps;
    engine_->step();
    ++frames;
    const float nx = p->gameObject()->position().x;
    SCOPED_TRACE("frame " + std::to_string(frames) + " x " + std::to_string(nx));
    ASSERT_GE(p->rb->velocity().x, speed * 0.99f) << "slowed down";
    // Over every tenth of a second (a whole number of physics steps): ground friction takes
    // about a tenth of the run; a snag on a seam stops it dead.
    xs.push_back(nx);
    if (xs.size() > 6) { ASSERT_GE(nx - xs[xs.size() - 7], speed * 6 * Time::kHeadlessFrame * 0.8f) << "stopped moving"; }
    // A landing: falling one frame, standing the next. The feet sensor's touch is seen in the
    // physics step after the body stops, so both jumps are back two frames later.
    const float vy = p->rb->velocity().y;
    if (checkIn > 0 && --checkIn == 0) { EXPECT_EQ(p->countJump, 0) << "landing kept the jump count"; }
    if (lastVy < -0.3f && std::fabs(vy) < 0.05f) {
      ++landings;
      checkIn = 2;
    }
    lastVy = vy;
    EXPECT_FALSE(p->isDie);
  }
  EXPECT_GE(p->gameObject()->position().x, 80 * kTile);
  EXPECT_EQ(jumps, 3);
  // The three jumps and the drop off the step all end on the ground with both jumps back.
  EXPECT_GE(landings, 4);
  EXPECT_EQ(p->countJump, 0);
  EXPECT_NEAR(p->gameObject()->position().y, standY, 0.02f);
}

// Pressing into a tall wall whose face is made of rows of different widths (stacked pieces when
// merged into boxes), the jumping player slides back down its face and lands: no hanging on a
// seam mid-air.
TEST_F(TileGroundRun, PlayerPressingIntoAWallOfUnevenRowsSlidesDownAndLands) {
  buildRows({"..........##.....",
             "..........####...",
             "..........###....",
             "..........######.",
             "..........#####..",
             "..........##.....",
             "..........#######",
             "#################",
             "#################"});
  player* p = spawn(2.2f);
  ASSERT_NE(p, nullptr);
  const float standY = p->gameObject()->position().y;
  p->btRunRDown();
  engine_->runFrames(30);  // against the face at x = 3.2
  EXPECT_NEAR(p->gameObject()->position().x, 3.2f - 0.083f, 0.03f);
  for (int jump = 0; jump < 3; ++jump) {
    SCOPED_TRACE("jump " + std::to_string(jump));
    p->btJumpDown();
    int still = 0, frames = 0;
    engine_->step();
    while (!(p->countJump == 0 && std::fabs(p->gameObject()->position().y - standY) < 0.02f) && frames < 120) {
      const float y0 = p->gameObject()->position().y;
      engine_->step();
      ++frames;
      // Hanging: no vertical motion over a frame while above the floor.
      if (std::fabs(p->gameObject()->position().y - y0) < 1e-4f && y0 > standY + 0.05f) ++still;
      else still = 0;
      ASSERT_LT(still, 4) << "hangs on the wall at y " << y0;
    }
    EXPECT_LT(frames, 120) << "never landed";
    EXPECT_EQ(p->countJump, 0);
  }
}

// Standing anywhere on a floor of tiles (over a seam between two tiles or mid-tile), a jump lifts.
TEST_F(TileGroundRun, JumpFromStandingLiftsEverywhere) {
  buildGround(40, 100, 100);
  for (float at : {5.0f, 5.5f, 6.0f, 7.25f, 8.0f}) {
    SCOPED_TRACE("x " + std::to_string(at * kTile));
    player* p = spawn(at * kTile);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->countJump, 0);
    const float y0 = p->gameObject()->position().y;
    EXPECT_NEAR(y0, 0.13f, 0.03f);  // the feet on the floor top at y = 0
    p->btJumpDown();
    engine_->runFrames(8);
    EXPECT_GT(p->gameObject()->position().y, y0 + 0.3f);
    ASSERT_TRUE([&] {
      for (int i = 0; i < 200; ++i, engine_->step())
        if (p->countJump == 0 && std::fabs(p->rb->velocity().y) < 0.01f) return true;
      return false;
    }());
    EXPECT_NEAR(p->gameObject()->position().y, y0, 0.02f);
    engine_->destroy(p->gameObject());
    engine_->step();
  }
}

}  // namespace
