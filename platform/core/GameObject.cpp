#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace pl {

GameObject::GameObject(Engine& engine, uint64_t id, std::string name) : engine_(engine), id_(id), name_(std::move(name)) {}

GameObject::~GameObject() {
  for (auto& b : components_) b->releaseInstance();
}

void GameObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) {
    log::error("object " + name_ + ": physics layer " + std::to_string(layer) + " is outside 0..31");
    return;
  }
  if (layer == layer_) return;
  layer_ = layer;
  engine_.notifyLayerChanged(*this);
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActive();
}

void GameObject::refreshActive() {
  const bool now = activeSelf_ && !template_ && !destroyed_ && (parent_ ? parent_->activeInHierarchy_ : true);
  activeInHierarchy_ = now;
  // Index loops: awake/onEnable may add components or children.
  for (size_t i = 0; i < components_.size(); ++i) engine_.updateEnableState(components_[i].get());
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive();
}

GameObject* GameObject::child(std::string_view n) const {
  for (GameObject* c : children_)
    if (c->name_ == n) return c;
  return nullptr;
}

GameObject* GameObject::root() {
  GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return g;
}

bool GameObject::isAncestorOf(const GameObject* other) const {
  for (const GameObject* g = other ? other->parent_ : nullptr; g; g = g->parent_)
    if (g == this) return true;
  return false;
}

void GameObject::detachChild(GameObject* c) {
  children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}
void GameObject::attachChild(GameObject* c) { children_.push_back(c); }

void GameObject::setParent(GameObject* p, bool keepWorld) {
  if (p == parent_) return;
  if (p == this || (p && isAncestorOf(p))) {
    log::error("object " + name_ + ": cannot be parented under itself or its own child");
    return;
  }
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();
  if (parent_) parent_->detachChild(this);
  parent_ = p;
  if (parent_) parent_->attachChild(this);
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    if (parent_) {
      const Vec3 ps = parent_->lossyScale();
      localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    } else {
      localScale_ = ws;
    }
  }
  if (activeInHierarchy_ != (activeSelf_ && !template_ && !destroyed_ && (parent_ ? parent_->activeInHierarchy_ : true)))
    refreshActive();
}

Vec3 GameObject::transformPoint(const Vec3& local) const {
  Vec3 p = localPos_ + localRot_ * (localScale_ * local);
  return parent_ ? parent_->transformPoint(p) : p;
}

Vec3 GameObject::inverseTransformPoint(const Vec3& world) const {
  const Vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
  const Vec3 unrotated = glm::inverse(localRot_) * (inParent - localPos_);
  return Vec3(localScale_.x != 0 ? unrotated.x / localScale_.x : 0, localScale_.y != 0 ? unrotated.y / localScale_.y : 0,
              localScale_.z != 0 ? unrotated.z / localScale_.z : 0);
}

Vec3 GameObject::position() const { return parent_ ? parent_->transformPoint(localPos_) : localPos_; }

void GameObject::setPosition(const Vec3& world) { localPos_ = parent_ ? parent_->inverseTransformPoint(world) : world; }

Quat GameObject::rotation() const { return parent_ ? glm::normalize(parent_->rotation() * localRot_) : localRot_; }

void GameObject::setRotation(const Quat& world) {
  localRot_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : glm::normalize(world);
}

Vec3 GameObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Behaviour* GameObject::getComponent(const std::string& className) const {
  const ClassInfo* want = ClassRegistry::get().find(className);
  if (!want) return nullptr;
  for (const auto& b : components_)
    if (!b->engineState().destroyed && b->classInfo().isA(*want)) return b.get();
  return nullptr;
}

std::unique_ptr<Behaviour> GameObject::takeComponent(Behaviour* b) {
  for (auto it = components_.begin(); it != components_.end(); ++it) {
    if (it->get() == b) {
      std::unique_ptr<Behaviour> out = std::move(*it);
      components_.erase(it);
      return out;
    }
  }
  return nullptr;
}

Behaviour* GameObject::addComponent(std::unique_ptr<Behaviour> b) {
  Behaviour* raw = b.get();
  raw->attach(this);
  components_.push_back(std::move(b));
  engine_.componentAdded(raw);
  return raw;
}

}  // namespace pl
