#pragma once
// A scene object: name, tag, physics layer, active flag, parent and children, a transform
// (local position, rotation and scale; world values derived through the parents) and its
// components. The engine owns every scene object; create and destroy them through the engine.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace pl {

class Engine;

class GameObject : public Tracked {
 public:
  GameObject(Engine& engine, uint64_t id, std::string name);
  ~GameObject() override;

  uint64_t id() const { return id_; }  // creation order, unique for the process
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }  // exact, case-sensitive
  int layer() const { return layer_; }
  void setLayer(int layer);  // 0..31; takes effect in physics at once

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* child(std::string_view name) const;  // direct child by name
  GameObject* root();
  // Moves the object under `parent` (nullptr: the scene root). With keepWorld the world
  // position, rotation and scale stay as they are.
  void setParent(GameObject* parent, bool keepWorld = true);
  bool isAncestorOf(const GameObject* other) const;

  // Transform.
  const Vec3& localPosition() const { return localPos_; }
  void setLocalPosition(const Vec3& p) {
    localPos_ = p;
    transformSet();
  }
  const Quat& localRotation() const { return localRot_; }
  void setLocalRotation(const Quat& q) {
    localRot_ = glm::normalize(q);
    shapeSet();
    transformSet();
  }
  Vec3 localEulerAngles() const { return eulerFromQuat(localRot_); }
  void setLocalEulerAngles(const Vec3& deg) {
    localRot_ = quatFromEuler(deg);
    shapeSet();
    transformSet();
  }
  // Both at once, with one notice to the watchers (q is normalised as by setLocalRotation).
  // Without tellOwnWatchers only the watchers below this object hear of it: for a caller that
  // speaks for every watcher on the object (physics writing a body's pose into its object).
  void setLocalPose(const Vec3& p, const Quat& q, bool tellOwnWatchers = true) {
    localPos_ = p;
    localRot_ = glm::normalize(q);
    shapeSet();
    if (watchedBelow_ > 0) notifyWatchers(tellOwnWatchers);
  }
  const Vec3& localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s) {
    localScale_ = s;
    shapeSet();
    transformSet();
  }

  Vec3 position() const;
  void setPosition(const Vec3& world);
  Quat rotation() const;
  void setRotation(const Quat& world);
  Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  void setEulerAngles(const Vec3& deg) { setRotation(quatFromEuler(deg)); }
  Vec3 lossyScale() const;
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  void translate(const Vec3& delta) { setPosition(position() + delta); }

  // Transform watchers: each is told (Behaviour::transformChanged) whenever this object's world
  // transform may have changed: a local transform of it or of a parent was set, or it moved to
  // another parent. Objects with no watcher at or below them pay one test per transform write.
  // A watcher must unwatch before it is deleted (in onDisable, say).
  void watchTransform(Behaviour* b);
  void unwatchTransform(Behaviour* b);

  // Components.
  template <class T>
  T* getComponent() const {
    for (const auto& b : components_)
      if (auto* t = dynamic_cast<T*>(b.get()); t && !b->engineState().destroyed) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& b : components_)
      if (auto* t = dynamic_cast<T*>(b.get()); t && !b->engineState().destroyed) out.push_back(t);
    return out;
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (T* t = getComponent<T>()) return t;
    for (GameObject* c : children_) {
      if (!includeInactive && !c->activeSelf()) continue;
      if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent_)
      if (T* t = g->getComponent<T>()) return t;
    return nullptr;
  }
  // First component whose class is `className` or derives from it.
  Behaviour* getComponent(const std::string& className) const;
  template <class T, class... A>
  T* addComponent(A&&... args) {
    return static_cast<T*>(addComponent(std::make_unique<T>(std::forward<A>(args)...)));
  }
  Behaviour* addComponent(std::unique_ptr<Behaviour> b);
  const std::vector<std::unique_ptr<Behaviour>>& components() const { return components_; }

  Engine& engine() const { return engine_; }

  // Engine side.
  bool destroyed() const { return destroyed_; }
  bool isTemplate() const { return template_; }   // a dormant template asset, not in the scene
  bool survivesSceneLoad() const { return survives_; }
  void setSurvivesSceneLoad(bool s) { survives_ = s; }
  void markDestroyed() { destroyed_ = true; }
  void markTemplate() { template_ = true; }
  bool finalized() const { return finalized_; }  // destroy callbacks done; deleted at compaction
  void markFinalized() { finalized_ = true; }
  void refreshActive();  // recomputes activeInHierarchy for this subtree and fires enable events
  void detachChild(GameObject* c);
  void attachChild(GameObject* c);
  void clearTemplate() { template_ = false; }
  std::unique_ptr<Behaviour> takeComponent(Behaviour* b);

 private:
  void transformSet() {
    if (watchedBelow_ > 0) notifyWatchers();
  }
  void notifyWatchers(bool own = true);
  // No rotation and a scale of one: points only shift between this object and its parent.
  void shapeSet() { plain_ = localRot_ == identityRotation() && localScale_ == Vec3(1, 1, 1); }
  void addWatchedBelow(int n);  // on this object and every parent
  Engine& engine_;
  uint64_t id_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyed_ = false;
  bool template_ = false;
  bool finalized_ = false;
  bool survives_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 localPos_{0, 0, 0};
  Quat localRot_ = identityRotation();
  Vec3 localScale_{1, 1, 1};
  bool plain_ = true;  // see shapeSet()
  std::vector<std::unique_ptr<Behaviour>> components_;
  std::vector<Behaviour*> watchers_;
  int watchedBelow_ = 0;  // watchers on this object and its descendants
};

}  // namespace pl
