/*
 * Builds tweens from the pl::tween calls and plays them from one list owned by the engine's Tweens
 * system. On each update a tween uses up its delay, reads its start values in begin(), turns
 * elapsed time into an eased fraction and hands that to apply(), which the subclasses implement
 * for position, path, rotation, scale or a plain number. finish() sets the end value and runs the
 * callbacks. Killed and completed tweens are only flagged at first; prune() deletes them, and
 * iterating_ holds it back while a loop is walking the list.
 */
#include "platform/media/Tween.h"

#include <tweeny/tweeny.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace pl {

// The library curves are asked only for fractions strictly between 0 and 1; both ends are returned
// directly, so they carry no rounding from the curve formulas.
float easeValue(Ease ease, float p) {
  if (!(p > 0.0f)) return 0.0f;  // NaN reads as the start
  if (p >= 1.0f) return 1.0f;
  using E = tweeny::easing;
  switch (ease) {
    case Ease::Linear: return E::linear.run(p, 0.0f, 1.0f);
    case Ease::InQuad: return E::quadraticIn.run(p, 0.0f, 1.0f);
    case Ease::OutQuad: return E::quadraticOut.run(p, 0.0f, 1.0f);
    case Ease::InOutQuad: return E::quadraticInOut.run(p, 0.0f, 1.0f);
    case Ease::InCubic: return E::cubicIn.run(p, 0.0f, 1.0f);
    case Ease::OutCubic: return E::cubicOut.run(p, 0.0f, 1.0f);
    case Ease::InOutCubic: return E::cubicInOut.run(p, 0.0f, 1.0f);
    case Ease::InQuart: return E::quarticIn.run(p, 0.0f, 1.0f);
    case Ease::OutQuart: return E::quarticOut.run(p, 0.0f, 1.0f);
    case Ease::InOutQuart: return E::quarticInOut.run(p, 0.0f, 1.0f);
    case Ease::InQuint: return E::quinticIn.run(p, 0.0f, 1.0f);
    case Ease::OutQuint: return E::quinticOut.run(p, 0.0f, 1.0f);
    case Ease::InOutQuint: return E::quinticInOut.run(p, 0.0f, 1.0f);
    case Ease::InSine: return E::sinusoidalIn.run(p, 0.0f, 1.0f);
    case Ease::OutSine: return E::sinusoidalOut.run(p, 0.0f, 1.0f);
    case Ease::InOutSine: return E::sinusoidalInOut.run(p, 0.0f, 1.0f);
    case Ease::InExpo: return E::exponentialIn.run(p, 0.0f, 1.0f);
    case Ease::OutExpo: return E::exponentialOut.run(p, 0.0f, 1.0f);
    case Ease::InOutExpo: return E::exponentialInOut.run(p, 0.0f, 1.0f);
    case Ease::InCirc: return E::circularIn.run(p, 0.0f, 1.0f);
    case Ease::OutCirc: return E::circularOut.run(p, 0.0f, 1.0f);
    case Ease::InOutCirc: return E::circularInOut.run(p, 0.0f, 1.0f);
    case Ease::InBack: return E::backIn.run(p, 0.0f, 1.0f);
    case Ease::OutBack: return E::backOut.run(p, 0.0f, 1.0f);
    case Ease::InOutBack: return E::backInOut.run(p, 0.0f, 1.0f);
    case Ease::InElastic: return E::elasticIn.run(p, 0.0f, 1.0f);
    case Ease::OutElastic: return E::elasticOut.run(p, 0.0f, 1.0f);
    case Ease::InOutElastic: return E::elasticInOut.run(p, 0.0f, 1.0f);
    case Ease::InBounce: return E::bounceIn.run(p, 0.0f, 1.0f);
    case Ease::OutBounce: return E::bounceOut.run(p, 0.0f, 1.0f);
    case Ease::InOutBounce: return E::bounceInOut.run(p, 0.0f, 1.0f);
  }
  // Reached for an Ease value that matches no case; progress is then used unchanged, as a linear
  // ease.
  return p;
}

namespace {

// Interpolation that lands exactly on the end values.
float lerpExact(float a, float b, float k) {
  // The plain formula can miss b: from 1e8 to 1 in floats, b - a rounds to -1e8 and k = 1 would
  // give 0. Other k values are not clamped, so overshooting eases go past the ends.
  if (k == 0.0f) return a;
  if (k == 1.0f) return b;
  return a + (b - a) * k;
}
Vec3 lerpExact(const Vec3& a, const Vec3& b, float k) {
  return Vec3(lerpExact(a.x, b.x, k), lerpExact(a.y, b.y, k), lerpExact(a.z, b.z, k));
}

// Moves the axes picked by axes_ in world or local space. The other components of to_ are ignored.
class MoveTween final : public Tween {
 public:
  MoveTween(GameObject* go, const Vec3& to, float d, bool local, glm::bvec3 axes)
      : Tween(go, true, d), to_(to), local_(local), axes_(axes) {}

 private:
  void begin() override { from_ = read(); }
  void apply(float k) override {
    // The position is read again on every step so that unpicked axes keep what other code wrote to
    // them; writing back the start position would undo that movement.
    Vec3 p = read();
    for (int i = 0; i < 3; ++i)
      if (axes_[i]) p[i] = lerpExact(from_[i], to_[i], k);
    if (local_) target()->setLocalPosition(p);
    else target()->setPosition(p);
  }
  Vec3 read() const { return local_ ? target()->localPosition() : target()->position(); }

  Vec3 from_{0, 0, 0};
  Vec3 to_;
  bool local_;
  glm::bvec3 axes_;
};

// Turns the fraction into a distance along the whole path, then finds the segment holding it. From
// (0,0,0) through (3,0,0) and (3,1,0) the lengths are 0, 3, 4; k = 0.875 gives distance 3.5, half
// way along the second segment, at (3,0.5,0).
class PathTween final : public Tween {
 public:
  PathTween(GameObject* go, std::vector<Vec3> points, float d) : Tween(go, true, d), points_(std::move(points)) {}

 private:
  void begin() override {
    // With the start position in front, points_ is never empty in apply(), even if the caller
    // passed no points; the object then stays where it started.
    points_.insert(points_.begin(), target()->position());
    lengths_.assign(1, 0.0f);
    for (size_t i = 1; i < points_.size(); ++i)
      lengths_.push_back(lengths_.back() + glm::length(points_[i] - points_[i - 1]));
  }
  void apply(float k) override {
    // Fractions past either end stop at the end points, so an overshooting ease does not leave the
    // path. A path of zero length goes straight to its last point.
    if (k >= 1.0f || lengths_.back() <= 0.0f) {
      target()->setPosition(points_.back());
      return;
    }
    if (k <= 0.0f) {
      target()->setPosition(points_.front());
      return;
    }
    const float d = k * lengths_.back();
    // First point whose distance along the path reaches d; the segment ends there.
    const size_t i = static_cast<size_t>(std::lower_bound(lengths_.begin() + 1, lengths_.end(), d) - lengths_.begin());
    const float seg = lengths_[i] - lengths_[i - 1];
    const float t = seg > 0 ? (d - lengths_[i - 1]) / seg : 1.0f;
    target()->setPosition(lerpExact(points_[i - 1], points_[i], t));
  }

  std::vector<Vec3> points_;
  std::vector<float> lengths_;  // distance along the path at each point
};

// The Euler target becomes a quaternion at construction, which loses full turns: from no rotation,
// 270 degrees about one axis plays as 90 degrees the other way, and 360 as no turn.
class RotateTween final : public Tween {
 public:
  RotateTween(GameObject* go, const Vec3& euler, float d, bool local)
      : Tween(go, true, d), to_(quatFromEuler(euler)), local_(local) {}

 private:
  void begin() override { from_ = local_ ? target()->localRotation() : target()->rotation(); }
  void apply(float k) override {
    const Quat q = k == 1.0f ? to_ : k == 0.0f ? from_ : glm::slerp(from_, to_, k);
    if (local_) target()->setLocalRotation(q);
    else target()->setRotation(q);
  }

  Quat from_ = identityRotation();
  Quat to_;
  bool local_;
};

class PunchRotationTween final : public Tween {
 public:
  // At least one swing is kept, since a vibrato of 0 would make the sine zero throughout.
  // Elasticity 0 removes the swings to the far side.
  PunchRotationTween(GameObject* go, const Vec3& strength, float d, int vibrato, float elasticity)
      : Tween(go, true, d),
        strength_(strength),
        vibrato_(std::max(1, vibrato)),
        elasticity_(std::clamp(elasticity, 0.0f, 1.0f)) {}

 private:
  void begin() override { from_ = target()->localRotation(); }
  void apply(float k) override {
    // sin(pi * n) is not exactly zero in floats, so both ends restore the start rotation directly.
    if (k == 0.0f || k == 1.0f) {
      target()->setLocalRotation(from_);
      return;
    }
    // A decaying sine: `vibrato` half-swings, the ones to the far side scaled by elasticity.
    float s = std::sin(static_cast<float>(M_PI) * static_cast<float>(vibrato_) * k) * (1.0f - k);
    // With vibrato 2 and elasticity 0.5, k = 0.25 gives 0.75 and k = 0.75 gives -0.25, halved to
    // -0.125. A strength of 40 degrees thus swings to 30 and then to -5.
    if (s < 0) s *= elasticity_;
    target()->setLocalRotation(from_ * quatFromEuler(strength_ * s));
  }

  Quat from_ = identityRotation();
  Vec3 strength_;
  int vibrato_;
  float elasticity_;
};

class ScaleTween final : public Tween {
 public:
  ScaleTween(GameObject* go, const Vec3& to, float d) : Tween(go, true, d), to_(to) {}

 private:
  void begin() override { from_ = target()->localScale(); }
  void apply(float k) override { target()->setLocalScale(lerpExact(from_, to_, k)); }

  Vec3 from_{1, 1, 1};
  Vec3 to_;
};

// The start value is given up front, so begin() is not overridden. Without an owner needsTarget is
// false, and the tween can't be dropped for a lost target or matched by a kill on an object.
class ValueTween final : public Tween {
 public:
  ValueTween(float from, float to, float d, std::function<void(float)> fn, GameObject* owner)
      : Tween(owner, owner != nullptr, d), from_(from), to_(to), fn_(std::move(fn)) {}

 private:
  void apply(float k) override {
    if (fn_) fn_(lerpExact(from_, to_, k));
  }

  float from_, to_;
  std::function<void(float)> fn_;
};

Tween& addChecked(const char* what, GameObject* go, std::unique_ptr<Tween> t) {
  // A null target makes a tween that is dropped on its first update: game code keeps its
  // fluent chain and nothing moves.
  if (!go) log::error(std::string("tween: ") + what + " on a null object");
  return Tweens::get().add(std::move(t));
}

}  // namespace

// ---- Tween -------------------------------------------------------------------------------------

Tween::Tween(GameObject* target, bool needsTarget, float duration)
    : target_(target), needsTarget_(needsTarget), duration_(std::isfinite(duration) && duration > 0 ? duration : 0) {}

// advance() and kill() ask this before begin() or apply() can run, which is why the transform
// tweens use target() without a null check.
bool Tween::targetLost() const {
  if (!needsTarget_) return false;
  GameObject* go = target_.get();
  return !go || go->destroyed();
}

void Tween::kill(bool complete) {
  if (!isActive()) return;
  if (complete && !targetLost()) {
    finish(true);
  } else {
    killed_ = true;
  }
  // Outside a pass over the list this can delete the tween itself, so nothing may touch its
  // members afterwards.
  if (auto* e = Engine::current())
    if (auto* s = e->system<Tweens>()) s->prune();
}

void Tween::finish(bool callCallbacks) {
  // Set before any callback runs, so a kill() from inside one returns at once and the tween can't
  // complete twice.
  completed_ = true;
  // A tween completed by kill() during its delay has not read its start values yet.
  if (!begun_) {
    begun_ = true;
    begin();
  }
  // A yoyo with an even count ends where it began: 2 loops go out and back and finish at 0, while
  // 3 finish at 1. An endless one completed by kill() goes to the end value.
  const bool backwards = loopType_ == LoopType::Yoyo && loops_ > 1 && loops_ % 2 == 0;
  if (loops_ >= 0) loop_ = std::max(loops_, 1);
  elapsed_ = duration_;
  apply(backwards ? 0.0f : 1.0f);
  if (!callCallbacks) return;
  if (onUpdate_) onUpdate_();
  // Moved out first: the callback may replace it or start tweens that grow the list.
  if (auto done = std::move(onComplete_)) done();
}

bool Tween::advance() {
  if (!isActive()) return false;
  if (targetLost()) {
    killed_ = true;
    return false;
  }
  float dt = realTime_ ? Time::unscaledDeltaTime() : Time::deltaTime();
  // Written this way round so that NaN as well as a negative delta counts as no time.
  if (!(dt > 0)) dt = 0;
  if (delay_ > 0) {
    delay_ -= dt;
    if (delay_ > 0) return true;
    // Time beyond the delay is played at once: with 0.1 s of delay left and a 0.25 s frame, the
    // tween starts 0.15 s in.
    dt = -delay_;
    delay_ = 0;
  }
  if (!begun_) {
    begun_ = true;
    begin();
  }
  elapsed_ += dt;
  // Must come before the loop below, where a zero duration with endless loops would never exit.
  // Negative, infinite and NaN durations were stored as 0 and also end here, whatever the loop
  // count.
  if (duration_ <= 0) {
    finish(true);
    return false;
  }
  // A long frame may cover several loops: duration 0.5, 3 loops and elapsed 1.2 leave 0.2 s in the
  // third. The last loop is not subtracted, so the check after this one can see the end.
  while (elapsed_ >= duration_ && (loops_ < 0 || loop_ + 1 < loops_)) {
    elapsed_ -= duration_;
    ++loop_;
  }
  if (elapsed_ >= duration_) {
    finish(true);
    return false;
  }
  float p = elapsed_ / duration_;
  // Flipped before easing, so the way back retraces the way out in reverse: with OutQuad, a
  // quarter into the return p is 0.75 and the value 0.9375.
  if (loopType_ == LoopType::Yoyo && loop_ % 2 == 1) p = 1.0f - p;
  apply(easeValue(ease_, p));
  if (onUpdate_) onUpdate_();
  // onUpdate may have killed this tween.
  return isActive();
}

// ---- Tweens ------------------------------------------------------------------------------------

Tweens& Tweens::get() {
  Engine& e = engine();
  if (auto* s = e.system<Tweens>()) return *s;
  return *e.ownSystem<Tweens>();
}

// Nothing is applied here; the first step comes from a later update(), so settings chained onto
// the returned reference are in place by then.
Tween& Tweens::add(std::unique_ptr<Tween> t) {
  tweens_.push_back(std::move(t));
  return *tweens_.back();
}

void Tweens::update() {
  ++iterating_;
  // Tweens started by callbacks during this pass begin next frame.
  const size_t n = tweens_.size();
  // Entries can't be removed while iterating_ is raised, so the first n indexes stay valid even if
  // callbacks kill tweens or add new ones.
  for (size_t i = 0; i < n; ++i) tweens_[i]->advance();
  --iterating_;
  prune();
}

void Tweens::prune() {
  // A count, not a flag, because passes nest: a kill from a callback inside update() raises it to
  // 2, and entries are erased once the outermost pass is over.
  if (iterating_ > 0) return;
  std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return !t->isActive(); });
}

int Tweens::kill(const GameObject* go, bool complete) {
  if (!go) return 0;
  int killed = 0;
  ++iterating_;
  // By index: a completion callback may add tweens.
  for (size_t i = 0; i < tweens_.size(); ++i) {
    Tween& t = *tweens_[i];
    if (t.isActive() && t.target() == go) {
      t.kill(complete);
      ++killed;
    }
  }
  --iterating_;
  prune();
  return killed;
}

void Tweens::killAll(bool complete) {
  ++iterating_;
  for (size_t i = 0; i < tweens_.size(); ++i) tweens_[i]->kill(complete);
  --iterating_;
  prune();
}

bool Tweens::isTweening(const GameObject* go) const {
  if (!go) return false;
  // Finished tweens can still be listed during a pass, so the active check is needed. Delayed
  // tweens count as tweening.
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [go](const std::unique_ptr<Tween>& t) { return t->isActive() && t->target() == go; });
}

size_t Tweens::count() const {
  return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(),
                                           [](const std::unique_ptr<Tween>& t) { return t->isActive(); }));
}

void Tweens::objectDestroyed(GameObject& go) {
  for (auto& t : tweens_)
    if (t->target() == &go) t->killed_ = true;
  prune();
}

// ---- game-code API -----------------------------------------------------------------------------

namespace tween {

Tween& move(GameObject* go, const Vec3& to, float d) {
  return addChecked("move", go, std::make_unique<MoveTween>(go, to, d, false, glm::bvec3(true, true, true)));
}
Tween& moveX(GameObject* go, float x, float d) {
  // The zeros are fillers for the axes masked out, not target values.
  return addChecked("moveX", go, std::make_unique<MoveTween>(go, Vec3(x, 0, 0), d, false, glm::bvec3(true, false, false)));
}
Tween& moveY(GameObject* go, float y, float d) {
  return addChecked("moveY", go, std::make_unique<MoveTween>(go, Vec3(0, y, 0), d, false, glm::bvec3(false, true, false)));
}
Tween& moveZ(GameObject* go, float z, float d) {
  return addChecked("moveZ", go, std::make_unique<MoveTween>(go, Vec3(0, 0, z), d, false, glm::bvec3(false, false, true)));
}
Tween& moveLocal(GameObject* go, const Vec3& to, float d) {
  return addChecked("moveLocal", go, std::make_unique<MoveTween>(go, to, d, true, glm::bvec3(true, true, true)));
}
Tween& moveLocalX(GameObject* go, float x, float d) {
  return addChecked("moveLocalX", go, std::make_unique<MoveTween>(go, Vec3(x, 0, 0), d, true, glm::bvec3(true, false, false)));
}
Tween& moveLocalY(GameObject* go, float y, float d) {
  return addChecked("moveLocalY", go, std::make_unique<MoveTween>(go, Vec3(0, y, 0), d, true, glm::bvec3(false, true, false)));
}
Tween& path(GameObject* go, std::vector<Vec3> points, float d) {
  return addChecked("path", go, std::make_unique<PathTween>(go, std::move(points), d));
}
Tween& rotate(GameObject* go, const Vec3& euler, float d) {
  return addChecked("rotate", go, std::make_unique<RotateTween>(go, euler, d, false));
}
Tween& rotateLocal(GameObject* go, const Vec3& euler, float d) {
  return addChecked("rotateLocal", go, std::make_unique<RotateTween>(go, euler, d, true));
}
Tween& punchRotation(GameObject* go, const Vec3& strength, float d, int vibrato, float elasticity) {
  return addChecked("punchRotation", go, std::make_unique<PunchRotationTween>(go, strength, d, vibrato, elasticity));
}
Tween& scale(GameObject* go, const Vec3& to, float d) {
  return addChecked("scale", go, std::make_unique<ScaleTween>(go, to, d));
}
Tween& value(float from, float to, float d, std::function<void(float)> onUpdate, GameObject* owner) {
  // Skips addChecked because a null owner is allowed here and is no error.
  return Tweens::get().add(std::make_unique<ValueTween>(from, to, d, std::move(onUpdate), owner));
}

int kill(GameObject* go, bool complete) { return go ? Tweens::get().kill(go, complete) : 0; }

bool isTweening(const GameObject* go) {
  // Looks the system up without installing it, unlike Tweens::get(); with no engine or no system
  // yet the answer is false.
  auto* e = Engine::current();
  auto* s = e ? e->system<Tweens>() : nullptr;
  return s && s->isTweening(go);
}

}  // namespace tween
}  // namespace pl
