// The player template as levels place it: every reference bound, the four characters at their
// normal sizes and drawn at the art's size, growth and shrink on the real skeleton objects, the
// flames of fire immortality and the floating reward sparkle.
#include <gtest/gtest.h>

#include "tests/EngineTest.h"
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/media/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/physics/Physics2D.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Skeleton.h"
#include "platform/media/Sprite.h"
#include "player/getAnimationPlayer.h"
#include "player/player.h"

using namespace pl;

namespace {

constexpr float kEps = 1e-4f;
// Character frames are 24x32 px, art is 100 px per world unit.
constexpr float kFrameW = 24 / 100.0f, kFrameH = 32 / 100.0f;
const char* const kCharacters[] = {"player_main", "player_girl", "player_m", "player_a"};

struct Size {
  float x, y;
};
// Skeleton object scales per character: normal and grown.
Size normalScale(int character) { return character == 0 ? Size{0.15f, 0.14f} : Size{0.07f, 0.07f}; }
Size grownScale(int character) { return character == 0 ? Size{0.18f, 0.17f} : Size{0.085f, 0.085f}; }

// A visible sprite or live particles on the object or below it.
bool shows(const GameObject* g) {
  if (auto* s = g->getComponent<SpriteRenderer>(); s && s->visible && !s->sprite.empty()) return true;
  if (auto* fx = g->getComponent<ParticleEffect>(); fx && fx->visible && !fx->particles().empty()) return true;
  for (const GameObject* c : g->children())
    if (c->activeSelf() && shows(c)) return true;
  return false;
}

class PlayerTemplate : public EngineTest {
 protected:
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }
  void SetUp() override {
    EngineTest::SetUp();
    Physics2D::of(*engine_).setGravity({0, 0});  // the player stays where it is put
  }

  // Places the player (as a level's playerStart does) with `character` chosen, and starts it.
  void spawn(int character) {
    Prefs::SetInt("character", character);
    GameObject* go = engine_->instantiate("playerStart", {2, 1, 0}, identityRotation());
    ASSERT_NE(go, nullptr) << engine_->lastLoadError();
    GameObject* body = go->children().empty() ? nullptr : go->children().front();
    p_ = body ? body->getComponent<player>() : nullptr;
    ASSERT_NE(p_, nullptr);
    engine_->step();
    ASSERT_TRUE(p_->skeleton);
  }

  void run(double seconds) { engine_->runFrames(static_cast<int>(std::ceil(seconds * 60))); }

  Vec3 skeletonScale() { return p_->skeleton->gameObject()->localScale(); }
  // World size of the drawn frame: the object's world scale times the skeleton's own scale.
  Size drawn(Skeleton* sk) {
    const Vec3 s = sk->gameObject()->lossyScale();
    return {kFrameW * std::fabs(s.x * sk->scaleX), kFrameH * std::fabs(s.y * sk->scaleY)};
  }

  player* p_ = nullptr;
};

// ---- references ------------------------------------------------------------------------------

TEST_F(PlayerTemplate, LoadsWithEveryReferenceBound) {
  spawn(0);
  GameObject* self = p_->gameObject();
  EXPECT_EQ(self->tag(), "player");
  EXPECT_EQ(self->layer(), 11);

  EXPECT_EQ(p_->rb.get(), self->getComponent<RigidBody2D>());
  EXPECT_EQ(p_->cc.get(), self->getComponent<CapsuleCollider2D>());
  EXPECT_EQ(p_->sprite.get(), self->getComponent<SpriteRenderer>());
  EXPECT_EQ(p_->anim.get(), self->getComponent<Animator>());
  ASSERT_TRUE(p_->afterDie);
  EXPECT_EQ(p_->afterDie->parent(), self);
  EXPECT_FALSE(p_->afterDie->activeSelf());
  ASSERT_TRUE(p_->playerF);
  EXPECT_EQ(p_->playerF->parent(), self);
  for (const auto* fx : {&p_->sandOnBS, &p_->mossOn, &p_->iceOn}) EXPECT_TRUE(*fx);

  // The flames are the player's own, dark until immortality lights them.
  ASSERT_TRUE(p_->psFire);
  EXPECT_EQ(p_->psFire->gameObject()->parent(), self);
  EXPECT_FALSE(p_->psFire->gameObject()->activeSelf());
  EXPECT_FALSE(p_->psFire->isPlaying());

  // The reward sparkle is a dormant asset, copied into the scene on demand.
  ASSERT_TRUE(p_->FU);
  EXPECT_TRUE(p_->FU->isTemplate());

  ASSERT_EQ(p_->listCharacter.size(), 4u);
  auto* ga = self->getComponent<getAnimationPlayer>();
  ASSERT_NE(ga, nullptr);
  ASSERT_EQ(ga->listCharacter.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kCharacters[i]);
    ASSERT_TRUE(p_->listCharacter[i]);
    EXPECT_EQ(p_->listCharacter[i]->gameObject()->name(), kCharacters[i]);
    EXPECT_EQ(p_->listCharacter[i]->gameObject()->parent(), self);
    EXPECT_EQ(ga->listCharacter[i].get(), p_->listCharacter[i].get());
  }
  EXPECT_EQ(p_->skeleton.get(), p_->listCharacter[0].get());
  EXPECT_EQ(log::captured().find("error"), std::string::npos) << log::captured();
}

// ---- sizes -----------------------------------------------------------------------------------

TEST_F(PlayerTemplate, EveryCharacterStartsAtItsNormalScaleAndIsDrawnAtTheArtSize) {
  spawn(0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kCharacters[i]);
    Skeleton* sk = p_->listCharacter[i].get();
    const Vec3 s = sk->gameObject()->localScale();
    EXPECT_NEAR(s.x, normalScale(i).x, kEps);
    EXPECT_NEAR(s.y, normalScale(i).y, kEps);
    const Size d = drawn(sk);
    EXPECT_NEAR(d.x / kFrameW, 1, 0.03);
    EXPECT_NEAR(d.y / kFrameH, 1, 0.03);
  }
}

TEST_F(PlayerTemplate, ZoomGrowsTheChosenCharacterAboutAFifthAndUnZoomReturnsIt) {
  for (int character : {0, 1, 2, 3}) {
    SCOPED_TRACE(kCharacters[character]);
    spawn(character);
    ASSERT_EQ(p_->skeleton.get(), p_->listCharacter[character].get());
    ASSERT_TRUE(p_->skeleton->gameObject()->activeInHierarchy());
    const Size normal = drawn(p_->skeleton.get());

    p_->zoom();
    run(5);
    EXPECT_NEAR(skeletonScale().x, grownScale(character).x, kEps);
    EXPECT_NEAR(skeletonScale().y, grownScale(character).y, kEps);
    const Size grown = drawn(p_->skeleton.get());
    EXPECT_NEAR(grown.x / normal.x, 1.2, 0.03);
    EXPECT_NEAR(grown.y / normal.y, 1.2, 0.03);

    p_->unZoom();
    EXPECT_EQ(p_->gameObject()->layer(), 21);
    run(5);
    EXPECT_NEAR(skeletonScale().x, normalScale(character).x, kEps);
    EXPECT_NEAR(skeletonScale().y, normalScale(character).y, kEps);
    EXPECT_EQ(p_->gameObject()->layer(), 11);
    EXPECT_EQ(p_->skeleton->sortingOrder, 4);  // not left hidden mid-blink

    engine_->destroy(p_->gameObject()->parent());
    engine_->step();
  }
}

// ---- flames and reward sparkle ---------------------------------------------------------------

TEST_F(PlayerTemplate, FlamesBurnThroughImmortalityThenGoOut) {
  spawn(0);
  p_->timeImmortal = 2;
  p_->startImmortal();
  ParticleEffect* fx = p_->psFire.get();
  EXPECT_TRUE(fx->gameObject()->activeInHierarchy());
  run(0.5);
  ASSERT_FALSE(fx->particles().empty());
  // Warm colours fading out.
  EXPECT_GT(fx->startColor[0], fx->startColor[2]);
  EXPECT_LT(fx->endColor[3], fx->startColor[3]);
  run(1);  // well past a one-shot burst: the flames keep coming
  EXPECT_TRUE(fx->isEmitting());
  EXPECT_FALSE(fx->particles().empty());
  run(1);
  EXPECT_FALSE(p_->isImmortal);
  EXPECT_FALSE(fx->gameObject()->activeSelf());
}

TEST_F(PlayerTemplate, RewardSparkleIsCopiedAboveThePlayerAndShows) {
  spawn(0);
  p_->showFU();
  engine_->step();
  GameObject* copy = nullptr;
  for (GameObject* g : engine_->sceneObjects())
    if (g->name().rfind("FU", 0) == 0 && !g->destroyed()) copy = g;
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_GT(copy->position().y, p_->gameObject()->position().y + 0.8f);
  // Something of it is on screen: a visible sprite or live particles.
  EXPECT_TRUE(shows(copy));
}

}  // namespace
