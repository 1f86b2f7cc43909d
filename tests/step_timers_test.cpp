// Box2D's step timers are ours and read no clock (platform/physics/StepTimers.cpp): a busy world
// step leaves every profile time at 0, and the step still simulates.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

TEST(StepTimers, WorldStepsWithoutTimingItself) {
  b2World world(b2Vec2(0.0f, -10.0f));
  b2BodyDef groundDef;
  b2Body* ground = world.CreateBody(&groundDef);
  b2EdgeShape edge;
  edge.SetTwoSided(b2Vec2(-50.0f, 0.0f), b2Vec2(50.0f, 0.0f));
  ground->CreateFixture(&edge, 0.0f);
  // Separate islands (each one timed by the library's own timers) and fast bodies (continuous
  // collision, timed too).
  std::vector<b2Body*> bodies;
  for (int i = 0; i < 20; ++i) {
    b2BodyDef d;
    d.type = b2_dynamicBody;
    d.position.Set(-40.0f + 4.0f * static_cast<float>(i), 2.0f);
    d.linearVelocity.Set(0.0f, i % 2 ? -200.0f : 0.0f);
    b2Body* b = world.CreateBody(&d);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b->CreateFixture(&box, 1.0f);
    bodies.push_back(b);
  }
  for (int s = 0; s < 60; ++s) world.Step(1.0f / 50.0f, 8, 3);
  const b2Profile& p = world.GetProfile();
  EXPECT_EQ(p.step, 0.0f);
  EXPECT_EQ(p.collide, 0.0f);
  EXPECT_EQ(p.solve, 0.0f);
  EXPECT_EQ(p.solveInit, 0.0f);
  EXPECT_EQ(p.solveVelocity, 0.0f);
  EXPECT_EQ(p.solvePosition, 0.0f);
  EXPECT_EQ(p.broadphase, 0.0f);
  EXPECT_EQ(p.solveTOI, 0.0f);
  // The fast ones did not tunnel through the ground: the step is the library's as before.
  for (b2Body* b : bodies) EXPECT_GT(b->GetPosition().y, 0.0f);
}
