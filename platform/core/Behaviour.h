#pragma once
// A component attached to a scene object. The engine calls, in this order:
//   awake()       once, when the object is first active (at creation for an active object);
//                 register `instance` statics here
//   onEnable()    each time the component becomes active and enabled
//   start()       once, just before the component's first update
//   fixedUpdate() every physics step (0.02 s of scaled time)
//   update()      every frame;  lateUpdate() after every update of the frame
//   onDisable()   each time it stops being active and enabled
//   onDestroy()   once, at the end of the frame the object was destroyed in
// Contact events arrive after each physics step with the other scene object.
#include <string>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace pl {

class GameObject;
class Collider;

// What a contact event tells the behaviour: the other object and the two colliders.
struct Contact {
  GameObject* other = nullptr;
  Collider* otherCollider = nullptr;
  Collider* collider = nullptr;  // this side's collider
  Vec2 normal{0, 0};             // from this side towards the other, when known
  Vec2 point{0, 0};
};

class Behaviour : public Tracked {
 public:
  Behaviour() = default;
  ~Behaviour() override;

  static const ClassInfo& staticClassInfo();
  virtual const ClassInfo& classInfo() const { return staticClassInfo(); }

  GameObject* gameObject() const { return object_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;

  // Life cycle.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The defaults note that the class has nothing to do there, so the engine stops calling them
  // for every behaviour of that class (an override must not call these).
  virtual void fixedUpdate() { es_.noFixedUpdate = true; }
  virtual void update() { es_.noUpdate = true; }
  virtual void lateUpdate() { es_.noLateUpdate = true; }
  virtual void onDisable() {}
  virtual void onDestroy() {}

  // Physics: solid contact begins/ends between two non-trigger colliders; trigger overlap
  // begins/ends when either collider is a trigger.
  virtual void onContactBegin(const Contact&) {}
  virtual void onContactEnd(const Contact&) {}
  virtual void onTriggerBegin(const Contact&) {}
  virtual void onTriggerEnd(const Contact&) {}

  // Timed routines owned by this behaviour.
  RoutineId startRoutine(Routine&& r);
  void stopRoutine(RoutineId& id);  // stops it and empties `id`
  void stopAllRoutines();
  bool routineRunning(RoutineId id) const;

  // Delayed calls of this behaviour's own operations by name, in scaled time.
  void invoke(const std::string& op, double delay);
  void invokeRepeating(const std::string& op, double delay, double repeat);
  void cancelInvoke(const std::string& op);
  void cancelInvoke();
  bool isInvoking(const std::string& op) const;
  bool isInvoking() const;

  // Calls one of this behaviour's reflected operations by name.
  Json callOp(const std::string& op, const std::vector<std::string>& args = {});

  // Engine side.
  struct EngineState {
    bool awoken = false;
    bool started = false;
    bool enabledNotified = false;  // onEnable ran without a matching onDisable
    bool destroyed = false;
    bool inStartQueue = false;
    bool objectActive = false;     // the object was active at the last enable-state update
    bool noFixedUpdate = false, noUpdate = false, noLateUpdate = false;  // reached the empty default
  };
  EngineState& engineState() { return es_; }
  // Called just before the component is deleted, while it is still whole.
  virtual void releaseInstance() {}
  // The object's world transform may have changed (for behaviours that watch it, see
  // GameObject::watchTransform). It must not change the object tree.
  virtual void transformChanged() {}
  void attach(GameObject* go) { object_ = go; }

 private:
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  EngineState es_;
};

// A behaviour class that keeps its single live object in the static `instance`, cleared when
// that object is destroyed. Call claimInstance() from awake(). For objects that survive scene
// loads, claimSurvivingInstance() removes a later copy when `instance` is already set.
template <class T>
class Registered : public Behaviour {
 public:
  static inline T* instance = nullptr;
  void releaseInstance() override {
    if (instance == static_cast<T*>(this)) instance = nullptr;
  }

 protected:
  void claimInstance() { instance = static_cast<T*>(this); }
  bool claimSurvivingInstance();  // defined in Engine.h
};

}  // namespace pl
