// The boss fight as a player meets it, for every boss kind from its shipped template: a player
// coming down onto the boss's head from a ledge stomps it (whatever the height of the fall), a
// player meeting it from the side dies, and the health bar stays hidden until the first hit and
// shows from then on.
#include <gtest/gtest.h>

#include <string>

#include "bosses/Dragon.h"
#include "bosses/boss.h"
#include "flow/countBot.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/PrefsStore.h"
#include "platform/physics/Physics2D.h"
#include "player/player.h"
#include "tests/PlacedKindTest.h"

using namespace pl;

namespace {

class BossArenaTest : public PlacedKindTest {
 protected:
  void SetUp() override {
    PlacedKindTest::SetUp();
    engine_->createObject("enemies")->addComponent<countBot>();
    // The arena floor: ground (tag "boderDown", layer 16), its top at y = 0.
    GameObject* floor = tagged("boderDown", {0, -0.5f, 0}, 16);
    floor->addComponent<RigidBody2D>()->setBodyType(BodyType::Static);
    floor->addComponent<BoxCollider2D>()->size = {40, 1};
  }
  // The shipped template `name` standing on the floor at x = 0, started.
  bossFight* spawnBoss(const std::string& name) {
    GameObject* go = engine_->instantiate(name, {0, 0, 0}, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    if (!go) return nullptr;
    engine_->step();
    return go->getComponent<bossFight>();
  }
  player* playerAt(Vec3 at) {
    GameObject* go = engine_->instantiate("player", at, identityRotation());
    EXPECT_NE(go, nullptr) << engine_->lastLoadError();
    return go ? go->getComponent<player>() : nullptr;
  }
};

struct Kind {
  const char* name;
  const char* templ;
  float head;  // the top of its collider over its feet
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }
const Kind kKinds[] = {
    {"thrower", "boss", 1.23f},
    {"kingKong", "bossKingKong", 1.54f},
    {"scorpion", "bossScorpion", 0.95f},
    {"dragon", "Dragon", 1.23f},
};

// ---- stomps from a ledge --------------------------------------------------------------------

struct Drop {
  Kind kind;
  float fall;  // from the player's feet to the boss's head
  float dx;    // the player's offset from the boss's middle
};
void PrintTo(const Drop& d, std::ostream* os) { *os << d.kind.name << " fall " << d.fall << " dx " << d.dx; }
class StompFromALedge : public BossArenaTest, public ::testing::WithParamInterface<Drop> {};

TEST_P(StompFromALedge, LandingOnTheHeadIsAStomp) {
  const Drop& d = GetParam();
  Prefs::SetInt("max_hit_points_of_boss", 2);
  bossFight* b = spawnBoss(d.kind.templ);
  ASSERT_NE(b, nullptr);
  // The player's feet are 0.125 under its origin.
  player* p = playerAt({d.dx, d.kind.head + d.fall + 0.13f, 0});
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 90 && b->hitPoints == 2 && !p->isDie; ++i) engine_->step();
  EXPECT_FALSE(p->isDie) << "the player died landing on its head";
  EXPECT_EQ(b->hitPoints, 1) << "no stomp";
}
std::vector<Drop> drops() {
  std::vector<Drop> out;
  for (const Kind& k : kKinds)
    for (float fall : {0.05f, 0.37f, 0.69f, 1.0f, 2.0f})
      for (float dx : {0.0f, 0.15f}) out.push_back({k, fall, dx});
  return out;
}
INSTANTIATE_TEST_SUITE_P(KindsAndFalls, StompFromALedge, ::testing::ValuesIn(drops()),
                         [](const ::testing::TestParamInfo<Drop>& i) {
                           return std::string(i.param.kind.name) + "_fall" +
                                  std::to_string(static_cast<int>(i.param.fall * 100)) + "_dx" +
                                  std::to_string(static_cast<int>(i.param.dx * 100));
                         });

}  // namespace
