#include "platform/media/Animator.h"

#include <set>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace pl {

namespace {

// Applies animators' pending changes after the behaviours' update and lateUpdate.
class AnimatorSystem : public EngineSystem {
 public:
  void add(Animator* a) { queue_.emplace_back(a); }
  void update() override { run(); }
  void lateUpdate() override { run(); }

 private:
  void run() {
    // A start call may write parameters again (its own animator or another); those are
    // applied in the same pass, up to a bound that stops a pair of calls feeding each other.
    for (int round = 0; round < 8 && !queue_.empty(); ++round) {
      std::vector<Ref<Animator>> batch;
      batch.swap(queue_);
      for (auto& r : batch)
        if (Animator* a = r.get(); a && a->pending() && a->isActiveAndEnabled()) a->evaluate();
    }
    if (!queue_.empty()) {
      log::error("animator: start calls keep changing parameters; the rest waits for the next pass");
    }
  }
  std::vector<Ref<Animator>> queue_;
};

AnimatorSystem& animatorSystem() {
  Engine& e = engine();
  if (auto* s = e.system<AnimatorSystem>()) return *s;
  return *e.ownSystem<AnimatorSystem>();
}

}  // namespace

Json Codec<AnimState>::write(const AnimState& s, WriteContext& w) {
  Json j{{"param", s.param}, {"value", s.value}};
  if (!s.state.empty()) j["state"] = s.state;
  if (!s.onEnter.empty()) j["call"] = Codec<Call>::write(s.onEnter, w);
  return j;
}

void Codec<AnimState>::read(AnimState& s, const Json& j, ReadContext& ctx) {
  if (!j.is_object()) detail::typeError(ctx, "state {\"param\", \"value\", \"state\", \"call\"}", j);
  AnimState out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k == "param") Codec<std::string>::read(out.param, *it, ctx);
    else if (k == "value") Codec<int>::read(out.value, *it, ctx);
    else if (k == "state") Codec<std::string>::read(out.state, *it, ctx);
    else if (k == "call" || k == "onEnter") Codec<Call>::read(out.onEnter, *it, ctx);
    else throw ReflectError(ctx.where() + ": unknown key '" + k + "' in animator state");
  }
  s = std::move(out);
}

PL_REGISTER(Animator) {
  c.field("states", &Animator::states);
  c.op("setInteger", &Animator::setInteger);
  c.op("getInteger", &Animator::opGetInteger);
  c.op("currentState", &Animator::opCurrentState);
}

void Animator::setInteger(const std::string& name, int value) {
  if (getInteger(name) == value) return;
  values_[name] = value;
  markDirty();
}

int Animator::getInteger(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? 0 : it->second;
}

std::string Animator::currentState(const std::string& param) const {
  auto it = current_.find(param);
  return it == current_.end() ? std::string() : it->second;
}

void Animator::markDirty() {
  if (!engineState().started) return;  // start() enters the states of the values written so far
  if (!dirty_) {
    dirty_ = true;
    if (Engine::current()) animatorSystem().add(this);
  }
}

void Animator::start() {
  forceAll_ = true;
  markDirty();
}

void Animator::onEnable() {
  if (!engineState().started) return;
  forceAll_ = true;
  dirty_ = false;  // re-queue: an earlier queue entry may have been dropped while inactive
  markDirty();
}

const AnimState* Animator::match(const std::string& param, int value) const {
  for (const auto& s : states)
    if (s.param == param && s.value == value) return &s;
  return nullptr;
}

void Animator::evaluate() {
  if (!dirty_) return;
  dirty_ = false;
  const bool force = forceAll_;
  forceAll_ = false;
  // Every parameter the table mentions, plus any written; in name order.
  std::set<std::string> params;
  for (const auto& s : states) params.insert(s.param);
  for (const auto& [k, _] : values_) params.insert(k);
  for (const auto& p : params) {
    const int v = getInteger(p);
    auto ap = applied_.find(p);
    if (!force && ap != applied_.end() && ap->second == v) continue;
    applied_[p] = v;
    const AnimState* s = match(p, v);
    if (!s) continue;  // no state for this value: the current one stays
    current_[p] = s->state;
    ++entries_;
    if (!s->onEnter.empty()) s->onEnter.invoke();
  }
}

}  // namespace pl
