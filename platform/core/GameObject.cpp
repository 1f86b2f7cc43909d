/*
 * Works out a scene node's place in the tree: its active state, world transform, transform notices
 * and owned components. Only local transforms are stored, and world values are computed through
 * the parent links on each call, so moving a parent writes nothing to its children. Activity
 * changes go through refreshActive, which updates a node before its children and passes each
 * component to the engine. watchedBelow_ counts the watchers on a node and beneath it; watching,
 * unwatching and reparenting must keep it exact, because notices use it to skip unwatched
 * branches.
 */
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
  // Uses the parent's computed flag rather than walking the chain, so the parent must be up to
  // date first; that is why the recursion runs from the top down.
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
  // A loop in the parent links would make root() and the other upward walks run forever.
  if (p == this || (p && isAncestorOf(p))) {
    log::error("object " + name_ + ": cannot be parented under itself or its own child");
    return;
  }
  // Read before parent_ changes, because the world values are derived through the old parent.
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();
  if (parent_) {
    // The whole subtree's watchers leave the old ancestors' counts here and join the new
    // ancestors' counts below; this object's own count does not change.
    if (watchedBelow_) parent_->addWatchedBelow(-watchedBelow_);
    parent_->detachChild(this);
  }
  parent_ = p;
  if (parent_) {
    parent_->attachChild(this);
    if (watchedBelow_) parent_->addWatchedBelow(watchedBelow_);
  }
  if (keepWorld) {
    // As setPosition and setRotation, with one notice for the whole move below.
    localPos_ = parent_ ? parent_->inverseTransformPoint(wp) : wp;
    localRot_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * wr) : glm::normalize(wr);
    if (parent_) {
      const Vec3 ps = parent_->lossyScale();
      // World scale 6 under a parent of scale 2 gives local scale 3. An axis where the parent's
      // scale is 0 cannot be divided, so it takes the world value.
      localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    } else {
      localScale_ = ws;
    }
    shapeSet();
  }
  transformSet();
  if (activeInHierarchy_ != (activeSelf_ && !template_ && !destroyed_ && (parent_ ? parent_->activeInHierarchy_ : true)))
    refreshActive();
}

// An object without rotation and scale (a map's layer objects, most objects) only shifts the
// point; the full formula gives the same value there.
Vec3 GameObject::transformPoint(const Vec3& local) const {
  Vec3 p = local;
  // Goes from this object up to the root, applying scale, then rotation, then shift. With scale 2,
  // no rotation and position (10, 0, 0), the point (1, 0, 0) becomes (12, 0, 0).
  for (const GameObject* g = this; g; g = g->parent_) p = g->plain_ ? g->localPos_ + p : g->localPos_ + g->localRot_ * (g->localScale_ * p);
  return p;
}

// The chain from the root down: each object takes the point out of its parent's space.
Vec3 GameObject::inverseTransformPoint(const Vec3& world) const {
  constexpr int kNear = 16;
  const GameObject* chain[kNear];
  int n = 0;
  for (const GameObject* g = this; g && n < kNear; g = g->parent_) chain[n++] = g;
  // Ancestors beyond the nearest 16 objects are undone first, by recursion. In a chain of 20, the
  // array holds this object and 15 ancestors, and the recursive call handles the top 4.
  Vec3 p = n == kNear && chain[n - 1]->parent_ ? chain[n - 1]->parent_->inverseTransformPoint(world) : world;
  for (int i = n - 1; i >= 0; --i) {
    const GameObject* g = chain[i];
    if (g->plain_) {
      p = p - g->localPos_;
      continue;
    }
    const Vec3 unrotated = glm::inverse(g->localRot_) * (p - g->localPos_);
    const Vec3& sc = g->localScale_;
    // A zero scale flattens its axis and has no inverse, so that coordinate comes out as 0.
    p = Vec3(sc.x != 0 ? unrotated.x / sc.x : 0, sc.y != 0 ? unrotated.y / sc.y : 0, sc.z != 0 ? unrotated.z / sc.z : 0);
  }
  return p;
}

Vec3 GameObject::position() const { return parent_ ? parent_->transformPoint(localPos_) : localPos_; }

void GameObject::setPosition(const Vec3& world) {
  localPos_ = parent_ ? parent_->inverseTransformPoint(world) : world;
  transformSet();
}

Quat GameObject::rotation() const {
  if (!parent_) return localRot_;
  const Quat pr = parent_->rotation();
  // Under a parent without rotation the product is the object's own rotation (and the other way round).
  if (pr == identityRotation()) return glm::normalize(localRot_);
  if (plain_) return glm::normalize(pr);
  return glm::normalize(pr * localRot_);
}

void GameObject::setRotation(const Quat& world) {
  localRot_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : glm::normalize(world);
  // plain_ must be current before watchers are told, since world points they read depend on it.
  shapeSet();
  transformSet();
}

void GameObject::watchTransform(Behaviour* b) {
  watchers_.push_back(b);
  addWatchedBelow(1);
}

void GameObject::unwatchTransform(Behaviour* b) {
  const auto it = std::find(watchers_.begin(), watchers_.end(), b);
  // Leaving without touching the counts makes a repeated unwatch harmless.
  if (it == watchers_.end()) return;
  watchers_.erase(it);
  addWatchedBelow(-1);
}

void GameObject::addWatchedBelow(int n) {
  for (GameObject* g = this; g; g = g->parent_) g->watchedBelow_ += n;
}

void GameObject::notifyWatchers(bool own) {
  if (own)
    for (Behaviour* w : watchers_) w->transformChanged();
  // The count includes this object's own watchers, so only a surplus means some descendant is
  // watched: 3 counted with 1 here leaves 2 below.
  if (watchedBelow_ > static_cast<int>(watchers_.size()))
    for (GameObject* c : children_)
      if (c->watchedBelow_ > 0) c->notifyWatchers();
}

// Multiplies axis by axis and ignores rotation, so it is not exact under a rotated parent with
// uneven scale.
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
      unwatchTransform(b);  // a watcher leaving without onDisable must not be told anything later
      std::unique_ptr<Behaviour> out = std::move(*it);
      // Ownership has already moved to `out`, so this removes only the empty slot and the
      // component lives on with the caller.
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
  // Comes last, so the engine sees a component that is already attached and listed.
  engine_.componentAdded(raw);
  return raw;
}

}  // namespace pl
