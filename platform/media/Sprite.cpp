/*
 * Blends colours, lists the sprite and particle settings for reflection, and runs the particle
 * simulation. Each update passes the scaled frame time to simulate(), which moves and ages the
 * live particles, drops the expired ones and then, while emitting_ is set, turns the rate into new
 * ones. Rate, burst and manual emission all end in emitAt() and spawn(), so they share one
 * particle list and one cap. Rate emission needs play() first, whereas emit() works at any time,
 * and live particles keep moving after emission stops.
 */
#include "platform/media/Sprite.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

namespace pl {

Color lerpColor(const Color& a, const Color& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  Color c{};
  for (size_t i = 0; i < c.size(); ++i) c[i] = a[i] + (b[i] - a[i]) * t;
  return c;
}

PL_REGISTER(SpriteRenderer) {
  c.field("sprite", &SpriteRenderer::sprite);
  c.field("flipX", &SpriteRenderer::flipX);
  c.field("flipY", &SpriteRenderer::flipY);
  c.field("sortingOrder", &SpriteRenderer::sortingOrder);
  c.field("color", &SpriteRenderer::color);
  c.field("visible", &SpriteRenderer::visible);
  c.field("repeatX", &SpriteRenderer::repeatX);
  c.field("size", &SpriteRenderer::size);
  c.field("pivot", &SpriteRenderer::pivot);
}

PL_REGISTER(ParticleEffect) {
  c.field("playOnAwake", &ParticleEffect::playOnAwake);
  c.field("loop", &ParticleEffect::loop);
  c.field("duration", &ParticleEffect::duration);
  c.field("rate", &ParticleEffect::rate);
  c.field("burst", &ParticleEffect::burst);
  c.field("maxParticles", &ParticleEffect::maxParticles);
  c.field("radius", &ParticleEffect::radius);
  c.field("direction", &ParticleEffect::direction);
  c.field("spread", &ParticleEffect::spread);
  c.field("speedMin", &ParticleEffect::speedMin);
  c.field("speedMax", &ParticleEffect::speedMax);
  c.field("lifeMin", &ParticleEffect::lifeMin);
  c.field("lifeMax", &ParticleEffect::lifeMax);
  c.field("spinMin", &ParticleEffect::spinMin);
  c.field("spinMax", &ParticleEffect::spinMax);
  c.field("gravity", &ParticleEffect::gravity);
  c.field("sprite", &ParticleEffect::sprite);
  c.field("sortingOrder", &ParticleEffect::sortingOrder);
  c.field("visible", &ParticleEffect::visible);
  c.field("startSize", &ParticleEffect::startSize);
  c.field("endSize", &ParticleEffect::endSize);
  c.field("startColor", &ParticleEffect::startColor);
  c.field("endColor", &ParticleEffect::endColor);
  c.op("play", &ParticleEffect::play);
  // Bound to the form without an argument, so this operation leaves live particles to run out;
  // "clear" removes them.
  c.op("stop", &ParticleEffect::opStop);
  c.op("clear", &ParticleEffect::clear);
  c.op("emit", &ParticleEffect::opEmit);
}

void ParticleEffect::onEnable() {
  if (playOnAwake) play();
}

// Zeroing elapsed_ gives a non-looping effect its full duration again, and zeroing pending_ drops
// any fraction left from the previous run.
void ParticleEffect::play() {
  emitting_ = true;
  elapsed_ = 0;
  pending_ = 0;
  if (burst > 0) emit(burst);
}

void ParticleEffect::stop(bool clearAll) {
  emitting_ = false;
  pending_ = 0;
  if (clearAll) clear();
}

void ParticleEffect::clear() { particles_.clear(); }

Vec2 ParticleEffect::origin() const {
  if (!gameObject()) return {0, 0};
  const Vec3 p = gameObject()->position();
  return {p.x, p.y};
}

void ParticleEffect::emit(int count) { emitAt(origin(), count); }

// The cap is tested before each spawn and the surplus is dropped, not queued: with 498 live and a
// cap of 500, a count of 10 adds 2.
void ParticleEffect::emitAt(const Vec2& at, int count) {
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) spawn(at);
}

void ParticleEffect::spawn(const Vec2& at) {
  constexpr float kDegToRad = 3.14159265358979f / 180.0f;
  Particle p;
  // Uniform over the disc: the square root keeps the centre from crowding.
  if (radius > 0) {
    const float a = Random::range(0.0f, 360.0f) * kDegToRad;
    const float r = radius * std::sqrt(Random::value());
    p.position = at + Vec2{std::cos(a) * r, std::sin(a) * r};
  } else {
    p.position = at;
  }
  // Spread is centred on the direction: 90 with a spread of 60 gives headings from 60 to 120
  // degrees.
  const float heading = (direction + Random::range(-spread * 0.5f, spread * 0.5f)) * kDegToRad;
  const float speed = Random::range(speedMin, std::max(speedMin, speedMax));
  p.velocity = {std::cos(heading) * speed, std::sin(heading) * speed};
  // The floor keeps life above zero, which progress() divides by.
  p.life = std::max(1e-3f, Random::range(lifeMin, std::max(lifeMin, lifeMax)));
  p.spin = Random::range(spinMin, std::max(spinMin, spinMax));
  particles_.push_back(p);
}

void ParticleEffect::simulate(float dt) {
  if (dt <= 0) return;
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
  if (!emitting_) return;
  // Emission happens after aging, so new particles start this frame at age 0.
  float span = dt;
  if (!loop) {
    // Only the part of the step inside the duration emits: at elapsed 0.75 of 1 second, a step of
    // 0.5 counts as 0.25.
    span = std::min(dt, std::max(0.0f, duration - elapsed_));
  }
  elapsed_ += dt;
  pending_ += rate * span;
  const int n = static_cast<int>(pending_);
  // The fraction carries over, so low rates still emit: 10 per second at 0.0625 s adds 0.625,
  // giving no particle, then one with 0.25 left.
  pending_ -= static_cast<float>(n);
  if (n > 0) emit(n);
  if (!loop && elapsed_ >= duration) emitting_ = false;
}

void ParticleEffect::update() { simulate(Time::deltaTime()); }

}  // namespace pl
