// Physics frame cost through the engine layer against a bare Box2D world holding the same
// bodies: 2,000 small dynamic boxes piled on a static ground. Each engine frame is exactly one
// physics step (0.02 s), so the difference is what the layer adds: pose sync both ways, change
// checks, contact bookkeeping and the behaviours' per-frame calls. The boxes stand side by side
// (four rows, each box touching the ground or one box below), so a Box2D step is light and the
// layer's share shows; a tall pile would hide it under solver time.
//
// BM_TileOutlines times tracing a level-sized tile layer (130 x 30, a floor with pits, steps
// and floating platforms) into solid outlines, as each level load does per solid layer.
//
// BM_PhysicsRatio steps both worlds in turn within one run and reports layer_us, bare_us and
// ratio = layer / bare per step. "awake" keeps every body simulated (sleeping off), "settled"
// lets the pile fall asleep as a level's resting objects would.
//
// BM_LevelPhysicsRatio does the same for a level scene built from a Tiled map: a ground tile
// layer (outline colliders under the map's layer object) and an object layer of crates placed
// by the map, resting in rows on the floor (200, 2,000 or 10,000 of them; the map comes from
// tools/StressMap.h, which tools/make_stress_map writes to a file). The bare world is a copy of
// the scene's Box2D world made right after the load, so both hold the same bodies.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/core/Random.h"
#include "platform/data/TiledMap.h"
#include "platform/physics/Physics2D.h"
#include "tools/StressMap.h"

namespace {

constexpr int kBodies = 2000;
constexpr int kColumns = 500;
constexpr float kBox = 0.2f;
constexpr float kSpacing = 0.25f;
constexpr float kStep = 0.02f;
constexpr int kSettleSteps = 300;

pl::Vec2 slot(int i) {
  const int col = i % kColumns, row = i / kColumns;
  return {(static_cast<float>(col) - kColumns / 2.0f) * kSpacing, 0.5f + kBox / 2 + static_cast<float>(row) * kSpacing};
}

struct EngineWorld {
  std::unique_ptr<pl::Engine> engine = std::make_unique<pl::Engine>();
  pl::Physics2D* physics = nullptr;
  explicit EngineWorld(bool sleeping) {
    physics = &pl::Physics2D::of(*engine);
    physics->setAllowSleeping(sleeping);
    pl::GameObject* ground = engine->createObject("ground");
    ground->addComponent<pl::BoxCollider2D>()->size = {kColumns * kSpacing + 10, 1};
    for (int i = 0; i < kBodies; ++i) {
      pl::GameObject* g = engine->createObject("box");
      const pl::Vec2 p = slot(i);
      g->setPosition({p.x, p.y, 0});
      auto* rb = g->addComponent<pl::RigidBody2D>();
      rb->fixedRotation = false;
      rb->mass = 1;
      g->addComponent<pl::BoxCollider2D>()->size = {kBox, kBox};
    }
  }
  void step() { engine->step(kStep); }
};

struct BareWorld {
  b2World world{b2Vec2(0, -9.81f)};
  explicit BareWorld(bool sleeping) {
    world.SetAllowSleeping(sleeping);
    b2BodyDef gd;
    b2Body* ground = world.CreateBody(&gd);
    b2PolygonShape gs;
    gs.SetAsBox((kColumns * kSpacing + 10) / 2, 0.5f);
    ground->CreateFixture(&gs, 0);
    b2PolygonShape bs;
    bs.SetAsBox(kBox / 2, kBox / 2);
    b2FixtureDef fd;
    fd.shape = &bs;
    fd.density = 1.0f / (kBox * kBox);  // mass 1, as in the engine world
    fd.friction = 0.4f;
    for (int i = 0; i < kBodies; ++i) {
      b2BodyDef d;
      d.type = b2_dynamicBody;
      const pl::Vec2 p = slot(i);
      d.position.Set(p.x, p.y);
      world.CreateBody(&d)->CreateFixture(&fd);
    }
  }
  void step() { world.Step(kStep, 8, 3); }
};

// Times our layer's step and the bare Box2D step of the same world in alternation, each
// iteration, and reports both per-step times and their ratio.
template <class Layer, class Bare>
void timeSideBySide(benchmark::State& state, Layer stepLayer, Bare stepBare) {
  using Clock = std::chrono::steady_clock;
  Clock::duration tLayer{}, tBare{};
  int64_t steps = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    stepLayer();
    const auto b = Clock::now();
    stepBare();
    const auto c = Clock::now();
    tLayer += b - a;
    tBare += c - b;
    ++steps;
  }
  const double n = static_cast<double>(std::max<int64_t>(steps, 1));
  const double layerUs = std::chrono::duration<double, std::micro>(tLayer).count() / n;
  const double bareUs = std::chrono::duration<double, std::micro>(tBare).count() / n;
  state.counters["layer_us"] = layerUs;
  state.counters["bare_us"] = bareUs;
  state.counters["ratio"] = bareUs > 0 ? layerUs / bareUs : 0;
}

void BM_PhysicsRatio(benchmark::State& state) {
  const bool sleeping = state.range(0) != 0;
  EngineWorld layer(sleeping);
  BareWorld bare(sleeping);
  for (int i = 0; i < kSettleSteps; ++i) {
    layer.step();
    bare.step();
  }
  timeSideBySide(state, [&] { layer.step(); }, [&] { bare.step(); });
  state.counters["awake_bodies"] = [&] {
    int n = 0;
    for (b2Body* b = layer.physics->world().GetBodyList(); b; b = b->GetNext()) n += b->IsAwake() ? 1 : 0;
    return n;
  }();
}
BENCHMARK(BM_PhysicsRatio)->ArgName("settled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Each side alone, for the plain per-step figures.
void BM_EngineStep(benchmark::State& state) {
  EngineWorld layer(false);
  for (int i = 0; i < kSettleSteps; ++i) layer.step();
  for (auto _ : state) layer.step();
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMicrosecond);

void BM_BareStep(benchmark::State& state) {
  BareWorld bare(false);
  for (int i = 0; i < kSettleSteps; ++i) bare.step();
  for (auto _ : state) bare.step();
}
BENCHMARK(BM_BareStep)->Unit(benchmark::kMicrosecond);

// A level-like ground layer: a floor six rows deep with pits and steps, and platforms above.
std::vector<uint32_t> levelTiles(int w, int h) {
  pl::Random::seed(7);
  std::vector<uint32_t> g(static_cast<size_t>(w * h), 0);
  int top = h - 6;
  for (int c = 0; c < w; ++c) {
    if (pl::Random::chance() < 8) top = std::clamp(top + pl::Random::rangeInclusive(-1, 1), h - 9, h - 4);
    const bool pit = c % 17 >= 14;
    for (int r = pit ? h : top; r < h; ++r) g[static_cast<size_t>(r * w + c)] = 1;
    if (c % 11 < 4) g[static_cast<size_t>((top - 4) * w + c)] = 1;
  }
  return g;
}

void BM_TileOutlines(benchmark::State& state) {
  constexpr int kW = 130, kH = 30;
  const std::vector<uint32_t> tiles = levelTiles(kW, kH);
  size_t regions = 0;
  for (auto _ : state) {
    const auto outlines = pl::tileOutlines(tiles, kW, kH);
    regions = outlines.size();
    benchmark::DoNotOptimize(outlines.data());
  }
  state.counters["regions"] = static_cast<double>(regions);
}
BENCHMARK(BM_TileOutlines)->Unit(benchmark::kMicrosecond);

// ---- a level scene from a Tiled map ----------------------------------------------------------

using pl::stress::kCratePx;
using pl::stress::stressMap;

// A copy of a Box2D world's bodies and fixtures (positions, velocities, mass, sleep state).
void copyWorld(b2World& from, b2World& to) {
  std::vector<b2Body*> src;
  for (b2Body* b = from.GetBodyList(); b; b = b->GetNext()) src.push_back(b);
  std::reverse(src.begin(), src.end());  // creation order
  to.SetGravity(from.GetGravity());
  for (b2Body* b : src) {
    b2BodyDef d;
    d.type = b->GetType();
    d.position = b->GetPosition();
    d.angle = b->GetAngle();
    d.linearVelocity = b->GetLinearVelocity();
    d.angularVelocity = b->GetAngularVelocity();
    d.linearDamping = b->GetLinearDamping();
    d.angularDamping = b->GetAngularDamping();
    d.fixedRotation = b->IsFixedRotation();
    d.bullet = b->IsBullet();
    d.gravityScale = b->GetGravityScale();
    d.awake = b->IsAwake();
    b2Body* c = to.CreateBody(&d);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      b2FixtureDef fd;
      fd.shape = f->GetShape();
      fd.density = f->GetDensity();
      fd.friction = f->GetFriction();
      fd.restitution = f->GetRestitution();
      fd.isSensor = f->IsSensor();
      fd.filter = f->GetFilterData();
      c->CreateFixture(&fd);
    }
    if (d.type == b2_dynamicBody) {
      b2MassData md;
      b->GetMassData(&md);
      c->SetMassData(&md);
    }
  }
}

struct LevelScene {
  std::unique_ptr<pl::Engine> engine = std::make_unique<pl::Engine>();
  pl::Physics2D* physics = nullptr;
  b2World bare{b2Vec2(0, -9.81f)};
  LevelScene(int crates, bool sleeping) {
    physics = &pl::Physics2D::of(*engine);
    physics->setAllowSleeping(sleeping);
    bare.SetAllowSleeping(sleeping);
    engine->addTemplateSource("Stress/", [](const std::string&, std::string& file) -> std::shared_ptr<const pl::Json> {
      file = "stress crate";
      return std::make_shared<const pl::Json>(pl::Json{{"name", "crate"},
                      {"components",
                       {{{"type", "RigidBody2D"}, {"fixedRotation", false}, {"mass", 1}},
                        {{"type", "BoxCollider2D"}, {"size", {kCratePx / 100.0, kCratePx / 100.0}}}}}});
    });
    pl::TiledOptions opt;
    opt.levelClass.clear();
    engine->build(pl::tiledMapToNode(stressMap(crates), "stress.tmj", "Stress", opt), "stress.tmj", nullptr);
    engine->step(pl::Time::kFixedStep);  // builds the bodies and takes one step
    copyWorld(physics->world(), bare);
  }
  void stepLayer() { engine->step(pl::Time::kFixedStep); }
  void stepBare() { bare.Step(kStep, 8, 3); }
};

void BM_LevelPhysicsRatio(benchmark::State& state) {
  const int crates = static_cast<int>(state.range(0));
  const bool sleeping = state.range(1) != 0;
  LevelScene scene(crates, sleeping);
  for (int i = 0; i < kSettleSteps; ++i) {
    scene.stepLayer();
    scene.stepBare();
  }
  timeSideBySide(state, [&] { scene.stepLayer(); }, [&] { scene.stepBare(); });
  int awake = 0, bodies = 0;
  for (b2Body* b = scene.physics->world().GetBodyList(); b; b = b->GetNext()) {
    awake += b->IsAwake() && b->GetType() == b2_dynamicBody ? 1 : 0;
    bodies += b->GetType() == b2_dynamicBody ? 1 : 0;
  }
  state.counters["awake_bodies"] = awake;
  state.counters["bodies"] = bodies;
}
BENCHMARK(BM_LevelPhysicsRatio)
    ->ArgNames({"crates", "settled"})
    ->ArgsProduct({{200, 2000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace
