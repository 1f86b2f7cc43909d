/*
 * Connects a component to the engine that runs it. Most calls here only check that the component
 * is attached to an object and pass on to the engine, which holds the routines and delayed calls
 * with this behaviour as owner. Without an object they do nothing or report false.
 */
#include "platform/core/Behaviour.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace pl {

PL_REGISTER_ABSTRACT(Behaviour) { c.property<bool>("enabled", [](Behaviour& b) { return b.enabled(); }, [](Behaviour& b, const bool& v) { b.setEnabled(v); }); }

Behaviour::~Behaviour() = default;

const ClassInfo& behaviourClassInfo() { return Behaviour::staticClassInfo(); }

void Behaviour::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // The engine compares the new flag with what it last announced and calls onEnable() or
  // onDisable() if needed.
  if (object_) object_->engine().updateEnableState(this);
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy() && !es_.destroyed;
}

RoutineId Behaviour::startRoutine(Routine&& r) {
  // An inactive object is refused because deactivation is what ends its routines; the caller gets
  // an empty id. A disabled component on an active object may still start one.
  if (!object_ || !object_->activeInHierarchy() || es_.destroyed) {
    log::error("timed routine not started: " + std::string(object_ ? "object " + object_->name() + " is inactive" : "no object"));
    return {};
  }
  return object_->engine().routines().start(this, std::move(r));
}

void Behaviour::stopRoutine(RoutineId& id) {
  if (object_ && id) object_->engine().routines().stop(id);
  id = {};
}

void Behaviour::stopAllRoutines() {
  if (object_) object_->engine().routines().stopAll(this);
}

bool Behaviour::routineRunning(RoutineId id) const { return object_ && object_->engine().routines().running(id); }

void Behaviour::invoke(const std::string& op, double delay) {
  // A repeat of -1 marks a single call.
  if (object_) object_->engine().invoke(this, op, delay, -1);
}
void Behaviour::invokeRepeating(const std::string& op, double delay, double repeat) {
  // A negative repeat is raised to 0, since the engine would take it for a single call.
  if (object_) object_->engine().invoke(this, op, delay, repeat < 0 ? 0 : repeat);
}
void Behaviour::cancelInvoke(const std::string& op) {
  if (object_) object_->engine().cancelInvoke(this, &op);
}
void Behaviour::cancelInvoke() {
  // A null name matches every delayed call of this behaviour.
  if (object_) object_->engine().cancelInvoke(this, nullptr);
}
bool Behaviour::isInvoking(const std::string& op) const { return object_ && object_->engine().isInvoking(this, &op); }
bool Behaviour::isInvoking() const { return object_ && object_->engine().isInvoking(this, nullptr); }

Json Behaviour::callOp(const std::string& op, const std::vector<std::string>& args) {
  // classInfo() is virtual, so the operation is looked up in the derived class. An unknown name
  // throws here, whereas Engine::invoke() logs it and drops the call.
  const OpInfo* info = classInfo().op(op);
  if (!info) throw ReflectError("class " + classInfo().name + " has no operation '" + op + "'");
  return info->invoke(*this, args);
}

namespace detail {
void startRoutineFor(Behaviour& b, Routine&& r) { b.startRoutine(std::move(r)); }
}  // namespace detail

}  // namespace pl
