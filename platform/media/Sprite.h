#pragma once
// 2D visuals that are plain state: a sprite renderer and a particle effect. Nothing here draws;
// a front-end reads these fields every frame and draws them at the object's world transform.
// Headless runs simulate particles exactly as a windowed run does, so both stay in step.
#include <array>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace pl {

// RGBA, each 0..1. In data: [r, g, b, a] (a may be left out: 1).
using Color = std::array<float, 4>;
inline constexpr Color kWhite{1, 1, 1, 1};
Color lerpColor(const Color& a, const Color& b, float t);

// One sprite at the object's world position, rotation and scale.
// Renderer state: sprite (art name), flipX/flipY (mirror flags), color (tint, multiplied),
// sortingOrder (higher draws later, i.e. on top), visible, size (world units; {0,0} = the
// art's own size), pivot (0..1 of the sprite, {0.5,0.5} = centre).
class SpriteRenderer : public Behaviour {
  PL_CLASS(SpriteRenderer)
 public:
  std::string sprite;
  bool flipX = false;  // the sprite mirror flag
  bool flipY = false;
  int sortingOrder = 0;
  Color color = kWhite;
  bool visible = true;
  Vec2 size{0, 0};
  Vec2 pivot{0.5f, 0.5f};
  // Drawn again side by side across the whole view (a far backdrop that never ends on screen).
  bool repeatX = false;
};

// One live particle, in world coordinates.
struct Particle {
  Vec2 position{0, 0};
  Vec2 velocity{0, 0};
  float age = 0;   // seconds lived
  float life = 1;  // seconds it lives in all
  float rotation = 0;  // degrees
  float spin = 0;      // degrees per second
  float progress() const { return life > 0 ? age / life : 1.0f; }  // 0..1
};

// A simple particle system. While playing it emits `rate` particles per second (plus `burst`
// at play()); each particle starts within `radius` of the emitter, moves at a speed in
// [speedMin, speedMax] along `direction` ± spread/2 degrees, is pulled by `gravity` and lives
// [lifeMin, lifeMax] seconds. Draws come from pl::Random, so the same seed gives the same
// particles. Time is scaled time (a paused game freezes its particles).
//
// Renderer state: particles() (position, rotation, progress), sprite, sortingOrder, the size
// and colour at a particle's progress (sizeAt / colorAt), visible.
class ParticleEffect : public Behaviour {
  PL_CLASS(ParticleEffect)
 public:
  // Emission.
  bool playOnAwake = false;  // starts playing each time the object becomes active
  bool loop = false;         // keeps emitting after `duration`
  float duration = 1;        // seconds of emission per play when not looping
  float rate = 10;           // particles per second while emitting
  int burst = 0;             // particles emitted at once by play()
  int maxParticles = 500;
  // Shape and motion.
  float radius = 0;
  float direction = 90;  // degrees, 0 = +x, 90 = up
  float spread = 360;    // degrees
  float speedMin = 1, speedMax = 2;
  float lifeMin = 0.5f, lifeMax = 1;
  float spinMin = 0, spinMax = 0;
  Vec2 gravity{0, 0};
  // Look.
  std::string sprite;
  int sortingOrder = 0;
  bool visible = true;
  float startSize = 0.2f, endSize = 0.2f;  // world units
  Color startColor = kWhite, endColor = kWhite;

  void play();                 // restarts emission (and the burst); live particles stay
  void stop(bool clear = false);  // stops emitting; live particles run out unless cleared
  void clear();                // removes every live particle
  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  bool isEmitting() const { return emitting_; }
  // Emits `count` particles at the emitter's position (or at `at`, world).
  void emit(int count);
  void emitAt(const Vec2& at, int count);
  // Advances the simulation by `dt` seconds (the component's update uses scaled time).
  void simulate(float dt);

  const std::vector<Particle>& particles() const { return particles_; }
  float sizeAt(const Particle& p) const { return startSize + (endSize - startSize) * p.progress(); }
  Color colorAt(const Particle& p) const { return lerpColor(startColor, endColor, p.progress()); }

  void onEnable() override;
  void update() override;

  void opEmit(int count) { emit(count); }  // reflected as "emit"
  void opStop() { stop(false); }           // reflected as "stop"

 private:
  Vec2 origin() const;
  void spawn(const Vec2& at);

  std::vector<Particle> particles_;
  bool emitting_ = false;
  float elapsed_ = 0;
  float pending_ = 0;  // fractional particles owed by the emission rate
};

}  // namespace pl
