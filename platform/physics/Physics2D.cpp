#include "platform/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/Log.h"

namespace pl {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kPoseEps = 1e-6f;
constexpr float kPlaceEps = 1e-5f;
// A code move larger than this in one step teleports a body instead of sweeping it there.
constexpr float kMaxSweep = 1.0f;
constexpr float kMaxSweepTurn = kPi / 2;
// Flush rounds in one go: handlers that keep toggling each other stop here.
constexpr int kMaxFlushRounds = 32;

float wrapAngle(float a) { return std::remainder(a, 2 * kPi); }

// Rotation about z of a world rotation, read from where it sends the y axis: the same for a
// plain rotation and for one mirrored by 180° about y (the mirror lives in the shapes).
float angleOf(const Quat& r) {
  const Vec3 ey = r * Vec3(0, 1, 0);
  return std::atan2(-ey.x, ey.y);
}

Collider* colliderOf(b2Fixture* f) { return f ? reinterpret_cast<Collider*>(f->GetUserData().pointer) : nullptr; }

b2BodyType toBox2d(BodyType t) {
  switch (t) {
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}

BodyType checkedType(BodyType t) {
  const int v = static_cast<int>(t);
  return v >= 0 && v <= 2 ? t : BodyType::Dynamic;
}

// Bodies resting against `body` (against `only`'s fixtures, if given) wake up: what held them
// may be about to go.
void wakeContacts(b2Body* body, const Collider* only = nullptr) {
  if (!body) return;
  for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
    if (only && colliderOf(e->contact->GetFixtureA()) != only && colliderOf(e->contact->GetFixtureB()) != only) continue;
    if (e->other->GetType() != b2_staticBody) e->other->SetAwake(true);
  }
}

bool rotationDiffers(const Quat& a, const Quat& b) {
  return std::fabs(a.x - b.x) > 1e-6f || std::fabs(a.y - b.y) > 1e-6f || std::fabs(a.z - b.z) > 1e-6f || std::fabs(a.w - b.w) > 1e-6f;
}

bool poseUnchanged(const GameObject* go, const PoseCache& pc) {
  return pc.valid && go->parent() == nullptr && pc.parent == nullptr && go->localPosition() == pc.localPos &&
         go->localRotation() == pc.localRot && go->localScale() == pc.localScale;
}

void storeLocal(PoseCache& pc, const GameObject* go) {
  pc.valid = true;
  pc.parent = go->parent();
  pc.localPos = go->localPosition();
  pc.localRot = go->localRotation();
  pc.localScale = go->localScale();
}

float cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

// Convex hull, counterclockwise, with points closer than Box2D's weld distance merged.
std::vector<Vec2> convexHull(std::vector<Vec2> p) {
  std::sort(p.begin(), p.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  const float weld = 0.5f * b2_linearSlop;
  std::vector<Vec2> u;
  for (const Vec2& v : p)
    if (u.empty() || glm::length(v - u.back()) > weld) u.push_back(v);
  if (u.size() < 3) return {};
  std::vector<Vec2> h(2 * u.size());
  size_t k = 0;
  for (size_t i = 0; i < u.size(); ++i) {
    while (k >= 2 && cross(h[k - 1] - h[k - 2], u[i] - h[k - 2]) <= 0) --k;
    h[k++] = u[i];
  }
  for (size_t i = u.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 1] - h[k - 2], u[i] - h[k - 2]) <= 0) --k;
    h[k++] = u[i];
  }
  h.resize(k - 1);
  return h;
}

float signedArea(const std::vector<Vec2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) a += cross(p[i], p[(i + 1) % p.size()]);
  return 0.5f * a;
}

bool pointInTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
  return cross(b - a, p - a) >= 0 && cross(c - b, p - b) >= 0 && cross(a - c, p - c) >= 0;
}

// Splits a simple polygon into convex pieces Box2D accepts (itself when convex and small
// enough, else triangles). Returns false when the outline is degenerate or self-intersecting.
bool convexPieces(std::vector<Vec2> pts, std::vector<ColliderShapes::Polygon>& out) {
  std::vector<Vec2> p;
  for (const Vec2& v : pts)
    if (p.empty() || glm::length(v - p.back()) > 1e-6f) p.push_back(v);
  while (p.size() > 1 && glm::length(p.front() - p.back()) <= 1e-6f) p.pop_back();
  if (p.size() < 3) return false;
  if (signedArea(p) < 0) std::reverse(p.begin(), p.end());
  bool convex = true;
  for (size_t i = 0; i < p.size() && convex; ++i)
    if (cross(p[(i + 1) % p.size()] - p[i], p[(i + 2) % p.size()] - p[(i + 1) % p.size()]) < 0) convex = false;
  if (convex && p.size() <= static_cast<size_t>(b2_maxPolygonVertices)) {
    out.push_back({p});
    return true;
  }
  // Ear clipping.
  std::vector<size_t> idx(p.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  while (idx.size() > 3) {
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      const size_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
      const Vec2 a = p[ia], b = p[ib], c = p[ic];
      if (cross(b - a, c - b) <= 1e-9f) continue;  // reflex or flat
      bool empty = true;
      for (size_t j : idx)
        if (j != ia && j != ib && j != ic && pointInTriangle(p[j], a, b, c)) {
          empty = false;
          break;
        }
      if (!empty) continue;
      out.push_back({{a, b, c}});
      idx.erase(idx.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) return false;
  }
  out.push_back({{p[idx[0]], p[idx[1]], p[idx[2]]}});
  return true;
}

struct PairKey {
  Collider* a;
  Collider* b;
  bool operator==(const PairKey&) const = default;
};
struct PairHash {
  size_t operator()(const PairKey& k) const {
    const auto x = reinterpret_cast<uintptr_t>(k.a), y = reinterpret_cast<uintptr_t>(k.b);
    return std::hash<uintptr_t>()(x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull + (x << 6)));
  }
};


// Two colliders touching through one or more Box2D contacts.
struct Pair {
  Collider* a = nullptr;
  Collider* b = nullptr;
  int count = 0;           // touching Box2D contacts
  bool delivered = false;  // a begin event went out and its end has not
  bool trigger = false;    // the kind of the delivered begin
  bool dirty = false;
  bool gotA = false, gotB = false;  // the begin reached a behaviour on that side
  Vec2 normal{0, 0};       // from a towards b
  Vec2 point{0, 0};
};

struct Event {
  PairKey key;
  bool begin;
  bool trigger;
  bool gotA, gotB;
  Vec2 normal, point;
};

}  // namespace

// ---- the world ----------------------------------------------------------------------------

struct Physics2D::Impl : public b2ContactListener, public b2ContactFilter {
  explicit Impl(Engine& e) : engine(e), world(b2Vec2(0.0f, -9.81f)) {
    world.SetContactListener(this);
    world.SetContactFilter(this);
    resetMatrix();
  }

  // Ordered by entry into the world, so the two sides hear in a fixed order from run to run.
  static PairKey makeKey(Collider* x, Collider* y) { return x->serial_ < y->serial_ ? PairKey{x, y} : PairKey{y, x}; }

  Engine& engine;
  b2World world;
  uint32_t masks[32];
  int velocityIterations = 8, positionIterations = 3;
  std::vector<RigidBody2D*> bodies;
  std::vector<Collider*> fresh;    // entered the world, not built yet
  std::vector<Collider*> statics;  // built, without a body (each on a static body of its own)
  std::unordered_map<PairKey, Pair, PairHash> pairs;
  std::vector<PairKey> dirty, work, recheck;
  std::vector<Collider*> held;
  std::vector<Event> events;
  std::vector<Behaviour*> recipients;
  bool flushing = false;
  int touching = 0;
  int pendingBodies = 0;  // enabled bodies not yet in the world
  std::vector<RigidBody2D*> massQueue;  // bodies whose shapes or mass settings changed
  uint64_t nextSerial = 1;

  void resetMatrix() {
    for (auto& m : masks) m = kAllLayers;
  }

  bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
    const Collider* a = colliderOf(fa);
    const Collider* b = colliderOf(fb);
    if (!a || !b) return false;
    const int la = a->gameObject()->layer(), lb = b->gameObject()->layer();
    return ((masks[la] >> lb) & 1u) != 0;
  }

  void BeginContact(b2Contact* c) override { contactChanged(c, true); }
  void EndContact(b2Contact* c) override { contactChanged(c, false); }

  void markDirty(Pair& p, const PairKey& k) {
    if (p.dirty) return;
    p.dirty = true;
    dirty.push_back(k);
  }

  void contactChanged(b2Contact* c, bool begin) {
    Collider* ca = colliderOf(c->GetFixtureA());
    Collider* cb = colliderOf(c->GetFixtureB());
    if (!ca || !cb || ca == cb) return;
    const PairKey k = makeKey(ca, cb);
    if (begin) {
      auto [it, inserted] = pairs.try_emplace(k);
      Pair& p = it->second;
      if (inserted) {
        p.a = k.a;
        p.b = k.b;
        ++k.a->pairRecords_;
        ++k.b->pairRecords_;
      }
      if (p.count++ == 0) {
        ++touching;
        Vec2 n(0, 0), pt(0, 0);
        if (!c->GetFixtureA()->IsSensor() && !c->GetFixtureB()->IsSensor() && c->GetManifold()->pointCount > 0) {
          b2WorldManifold wm;
          c->GetWorldManifold(&wm);
          n = Vec2(wm.normal.x, wm.normal.y);
          const int np = c->GetManifold()->pointCount;
          for (int i = 0; i < np; ++i) pt += Vec2(wm.points[i].x, wm.points[i].y);
          pt /= static_cast<float>(np);
        } else {
          // Trigger overlap: the middle of the overlap of the two bounds.
          const b2AABB& x = c->GetFixtureA()->GetAABB(c->GetChildIndexA());
          const b2AABB& y = c->GetFixtureB()->GetAABB(c->GetChildIndexB());
          pt = Vec2((std::max(x.lowerBound.x, y.lowerBound.x) + std::min(x.upperBound.x, y.upperBound.x)) * 0.5f,
                    (std::max(x.lowerBound.y, y.lowerBound.y) + std::min(x.upperBound.y, y.upperBound.y)) * 0.5f);
        }
        p.normal = k.a == ca ? n : -n;
        p.point = pt;
      }
      markDirty(p, k);
    } else {
      auto it = pairs.find(k);
      if (it == pairs.end() || it->second.count == 0) return;
      if (--it->second.count == 0) --touching;
      markDirty(it->second, k);
    }
  }

  void setHeld(Collider& c);
  void eraseHeld(Collider& c);
  void flush(bool afterStep);
  void deliver(const Event& e, bool sideA);
  void sweepPairsOf(Collider& c);
  void refilterAll() {
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
      b->SetAwake(b->GetType() != b2_staticBody);
    }
  }
};

void Physics2D::Impl::setHeld(Collider& c) {
  if (c.held_) return;
  c.held_ = true;
  held.push_back(&c);
}

void Physics2D::Impl::eraseHeld(Collider& c) {
  if (!c.held_) return;
  c.held_ = false;
  held.erase(std::remove(held.begin(), held.end(), &c), held.end());
}

// Turns the pairs that changed into begin and end events and delivers them. Handlers may change
// more pairs (deactivating, toggling triggers); those are handled in further rounds.
void Physics2D::Impl::flush(bool afterStep) {
  if (flushing) return;
  flushing = true;
  if (afterStep) {
    for (Collider* c : held) c->held_ = false;
    held.clear();
    for (const PairKey& k : recheck) {
      auto it = pairs.find(k);
      if (it != pairs.end()) markDirty(it->second, k);
    }
    recheck.clear();
  }
  int round = 0;
  for (; round < kMaxFlushRounds && !dirty.empty(); ++round) {
    work.swap(dirty);
    dirty.clear();
    events.clear();
    for (const PairKey& k : work) {
      auto it = pairs.find(k);
      if (it == pairs.end()) continue;
      Pair& p = it->second;
      p.dirty = false;
      const bool removed = !p.a->registered_ || !p.b->registered_;
      const bool heldNow = !removed && (p.a->held_ || p.b->held_);
      const bool touchingNow = !removed && (p.count > 0 || heldNow);
      const bool trig = p.a->appliedTrigger_ || p.b->appliedTrigger_;
      if (p.count == 0 && heldNow && p.delivered) recheck.push_back(k);
      if (p.delivered && (!touchingNow || (p.count > 0 && trig != p.trigger))) {
        events.push_back({k, false, p.trigger, p.gotA, p.gotB, p.normal, p.point});
        p.delivered = false;
      }
      if (!p.delivered && touchingNow && p.count > 0) {
        p.delivered = true;
        p.trigger = trig;
        p.gotA = p.gotB = false;
        events.push_back({k, true, trig, false, false, p.normal, p.point});
      }
      if (!p.delivered && p.count == 0) {
        --p.a->pairRecords_;
        --p.b->pairRecords_;
        pairs.erase(it);
      }
    }
    for (size_t i = 0; i < events.size(); ++i) {
      const Event e = events[i];
      deliver(e, true);
      deliver(e, false);
    }
  }
  if (round == kMaxFlushRounds && !dirty.empty())
    log::error("physics: contact handlers kept changing contacts; the rest is delivered later");
  flushing = false;
}

void Physics2D::Impl::deliver(const Event& e, bool sideA) {
  Collider* self = sideA ? e.key.a : e.key.b;
  Collider* other = sideA ? e.key.b : e.key.a;
  GameObject* go = self->gameObject();
  GameObject* otherGo = other->gameObject();
  if (!go || !otherGo || go->destroyed() || self->engineState().destroyed) return;
  if (e.begin && otherGo->destroyed()) return;
  // A side whose collider left the world (deactivated) still hears the end of a begin it had.
  const bool leftWorld = !self->registered_;
  if (!e.begin && leftWorld && !(sideA ? e.gotA : e.gotB)) return;
  const Contact ct{otherGo, other, self, sideA ? e.normal : -e.normal, e.point};
  const size_t first = recipients.size();
  for (const auto& up : go->components()) recipients.push_back(up.get());
  const size_t last = recipients.size();
  bool reached = false;
  for (size_t i = first; i < last; ++i) {
    Behaviour* b = recipients[i];
    if (go->destroyed()) break;
    if (b->engineState().destroyed) continue;
    const bool ok = b->isActiveAndEnabled() || (!e.begin && leftWorld && b->enabled() && b->engineState().awoken);
    if (!ok) continue;
    reached = true;
    if (e.trigger) {
      if (e.begin) b->onTriggerBegin(ct);
      else b->onTriggerEnd(ct);
    } else {
      if (e.begin) b->onContactBegin(ct);
      else b->onContactEnd(ct);
    }
  }
  recipients.resize(first);
  if (e.begin && reached) {
    auto it = pairs.find(e.key);
    if (it != pairs.end()) (sideA ? it->second.gotA : it->second.gotB) = true;
  }
}

// Last resort before a collider's memory goes: forget its pairs without events.
void Physics2D::Impl::sweepPairsOf(Collider& c) {
  if (c.pairRecords_ <= 0) return;
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->second.a == &c || it->second.b == &c) {
      if (it->second.count > 0) --touching;
      --it->second.a->pairRecords_;
      --it->second.b->pairRecords_;
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
  auto gone = [&](const PairKey& k) { return k.a == &c || k.b == &c; };
  dirty.erase(std::remove_if(dirty.begin(), dirty.end(), gone), dirty.end());
  recheck.erase(std::remove_if(recheck.begin(), recheck.end(), gone), recheck.end());
}

// ---- system ---------------------------------------------------------------------------------

Physics2D::Physics2D(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

Physics2D::~Physics2D() {
  // Components outliving the system (not the usual order) must not touch the world again.
  auto drop = [](Collider* c) {
    c->fixtures_.clear();
    c->ownBody_ = nullptr;
    c->home_ = nullptr;
    c->registered_ = false;
    c->listed_ = Collider::Listed::None;
    c->sys_ = nullptr;
  };
  for (RigidBody2D* rb : impl_->bodies) {
    for (Collider* c : rb->attached_) drop(c);
    rb->attached_.clear();
    rb->body_ = nullptr;
    rb->registered_ = false;
    rb->sys_ = nullptr;
  }
  for (Collider* c : impl_->fresh) drop(c);
  for (Collider* c : impl_->statics) drop(c);
  impl_->world.SetContactListener(nullptr);
}

Physics2D& Physics2D::of(Engine& engine) {
  if (auto* s = engine.system<Physics2D>()) return *s;
  return *engine.ownSystem<Physics2D>(engine);
}

Vec2 Physics2D::gravity() const {
  const b2Vec2 g = impl_->world.GetGravity();
  return Vec2(g.x, g.y);
}
void Physics2D::setGravity(const Vec2& g) { impl_->world.SetGravity(b2Vec2(g.x, g.y)); }

void Physics2D::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    log::error("physics: layer pair (" + std::to_string(a) + ", " + std::to_string(b) + ") is outside 0..31");
    return;
  }
  if (layersCollide(a, b) == collide) return;
  auto set = [&](int x, int y) {
    if (collide) impl_->masks[x] |= 1u << y;
    else impl_->masks[x] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
  impl_->refilterAll();
}

bool Physics2D::layersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return ((impl_->masks[a] >> b) & 1u) != 0;
}

uint32_t Physics2D::collisionMask(int layer) const { return layer >= 0 && layer < 32 ? impl_->masks[layer] : 0u; }

void Physics2D::resetLayerCollisions() {
  impl_->resetMatrix();
  impl_->refilterAll();
}

void Physics2D::setAllowSleeping(bool on) { impl_->world.SetAllowSleeping(on); }

void Physics2D::setIterations(int velocity, int position) {
  impl_->velocityIterations = std::max(1, velocity);
  impl_->positionIterations = std::max(1, position);
}

int Physics2D::touchingPairCount() const { return impl_->touching; }
int Physics2D::bodyCount() const { return impl_->world.GetBodyCount(); }
b2World& Physics2D::world() { return impl_->world; }

void Physics2D::sceneLoaded(const Json& doc) {
  impl_->resetMatrix();
  impl_->world.SetGravity(b2Vec2(0.0f, -9.81f));
  if (doc.is_object() && doc.contains("physics")) {
    const Json& ph = doc["physics"];
    if (!ph.is_object()) {
      log::error("scene physics: \"physics\" must be an object; every layer pair collides");
    } else {
      for (auto it = ph.begin(); it != ph.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "ignore") {
          if (!v.is_array()) {
            log::error("scene physics: \"ignore\" must be a list of layer pairs");
            continue;
          }
          for (const Json& pr : v) {
            const bool ok = pr.is_array() && pr.size() == 2 && pr[0].is_number_integer() && pr[1].is_number_integer() &&
                            pr[0].get<int>() >= 0 && pr[0].get<int>() <= 31 && pr[1].get<int>() >= 0 && pr[1].get<int>() <= 31;
            if (!ok) {
              log::error("scene physics: ignore entry " + pr.dump() + " is not a pair of layers 0..31; skipped");
              continue;
            }
            const int a = pr[0].get<int>(), b = pr[1].get<int>();
            impl_->masks[a] &= ~(1u << b);
            impl_->masks[b] &= ~(1u << a);
          }
        } else if (key == "gravity") {
          if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
            impl_->world.SetGravity(b2Vec2(v[0].get<float>(), v[1].get<float>()));
          else log::error("scene physics: gravity " + v.dump() + " is not [x, y]; keeping (0, -9.81)");
        } else {
          log::error("scene physics: unknown key '" + key + "'");
        }
      }
    }
  }
  impl_->refilterAll();
}

void Physics2D::layerChanged(GameObject& go) {
  for (const auto& up : go.components()) {
    auto* c = dynamic_cast<Collider*>(up.get());
    if (!c || !c->registered_) continue;
    if (c->fixtures_.empty()) continue;
    wakeContacts(c->fixtures_.front()->GetBody(), c);
    for (b2Fixture* f : c->fixtures_) {
      f->Refilter();
      if (f->GetBody()->GetType() != b2_staticBody) f->GetBody()->SetAwake(true);
    }
  }
}

void Physics2D::objectDestroyed(GameObject&) { impl_->flush(false); }
void Physics2D::endFrame() { impl_->flush(false); }

// ---- bodies -----------------------------------------------------------------------------------

// Colliders at and below `go`: their body may have changed.
void Physics2D::markSubtree(GameObject* go) {
  for (const auto& up : go->components())
    if (auto* c = dynamic_cast<Collider*>(up.get())) c->needsBuild_ = true;
  for (GameObject* ch : go->children()) markSubtree(ch);
}

void Physics2D::bodyEnabled(RigidBody2D& rb) {
  if (rb.registered_) return;
  rb.registered_ = true;
  rb.index_ = impl_->bodies.size();
  impl_->bodies.push_back(&rb);
  ++impl_->pendingBodies;
  markSubtree(rb.gameObject());
}

void Physics2D::bodyDisabled(RigidBody2D& rb) {
  if (!rb.registered_) return;
  if (rb.body_) {
    const b2Vec2 v = rb.body_->GetLinearVelocity();
    rb.pendingVel_ = Vec2(v.x, v.y);
    rb.pendingAngVel_ = rb.body_->GetAngularVelocity();
    wakeContacts(rb.body_);
    impl_->world.DestroyBody(rb.body_);
    rb.body_ = nullptr;
  } else {
    --impl_->pendingBodies;
  }
  // Its colliders go back to the new list, to find another body or turn static.
  while (!rb.attached_.empty()) {
    Collider* c = rb.attached_.back();
    if (!c->fixtures_.empty()) impl_->setHeld(*c);
    c->fixtures_.clear();  // went with the body
    c->needsBuild_ = true;
    unlist(*c);
    c->index_ = impl_->fresh.size();
    c->listed_ = Collider::Listed::Fresh;
    impl_->fresh.push_back(c);
  }
  rb.registered_ = false;
  if (rb.massDirty_) {
    rb.massDirty_ = false;
    auto& q = impl_->massQueue;
    q.erase(std::remove(q.begin(), q.end(), &rb), q.end());
  }
  auto& v = impl_->bodies;
  v[rb.index_] = v.back();
  v[rb.index_]->index_ = rb.index_;
  v.pop_back();
  rb.pose_.valid = false;
  rb.frameMotion_ = false;
}

void Physics2D::list(Collider& c, RigidBody2D* home) {
  c.home_ = home;
  std::vector<Collider*>& v = home ? home->attached_ : impl_->statics;
  c.listed_ = home ? Collider::Listed::Attached : Collider::Listed::Static;
  c.index_ = v.size();
  v.push_back(&c);
}

void Physics2D::unlist(Collider& c) {
  std::vector<Collider*>* v = nullptr;
  switch (c.listed_) {
    case Collider::Listed::Fresh: v = &impl_->fresh; break;
    case Collider::Listed::Static: v = &impl_->statics; break;
    case Collider::Listed::Attached: v = c.home_ ? &c.home_->attached_ : nullptr; break;
    case Collider::Listed::None: break;
  }
  if (v && c.index_ < v->size() && (*v)[c.index_] == &c) {
    (*v)[c.index_] = v->back();
    (*v)[c.index_]->index_ = c.index_;
    v->pop_back();
  }
  c.listed_ = Collider::Listed::None;
  c.home_ = nullptr;
}

namespace {
void applyMass(RigidBody2D& rb, b2Body* b) {
  if (b->GetType() != b2_dynamicBody) return;
  b->ResetMassData();
  if (rb.mass > 0) {
    b2MassData md;
    b->GetMassData(&md);
    if (md.mass > 0) {
      const float k = rb.mass / md.mass;
      md.I *= k;
    } else {
      md.center.SetZero();
      md.I = 0;
    }
    md.mass = rb.mass;
    b->SetMassData(&md);
  }
}
}  // namespace

void Physics2D::applyBodyFieldsNow(RigidBody2D& rb) {
  applyBodyFields(rb);
  applyPendingMass();
}

void Physics2D::applyBodyFields(RigidBody2D& rb) {
  b2Body* b = rb.body_;
  if (!b) return;
  auto& ap = rb.applied_;
  const BodyType want = checkedType(rb.bodyType);
  if (want != ap.type) {
    // Box2D drops the body's contacts on a type change; pairs that still touch carry on.
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
      if (Collider* c = colliderOf(f)) impl_->setHeld(*c);
    wakeContacts(b);
    b->SetType(toBox2d(want));
    ap.type = want;
    markMass(&rb);
  }
  if (rb.gravityScale != ap.gravityScale) {
    b->SetGravityScale(rb.gravityScale);
    b->SetAwake(true);
    ap.gravityScale = rb.gravityScale;
  }
  if (rb.fixedRotation != ap.fixedRotation) {
    b->SetFixedRotation(rb.fixedRotation);
    ap.fixedRotation = rb.fixedRotation;
    markMass(&rb);
  }
  if (rb.bullet != ap.bullet) {
    b->SetBullet(rb.bullet);
    ap.bullet = rb.bullet;
  }
  if (rb.linearDrag != ap.linearDrag) {
    b->SetLinearDamping(std::max(0.0f, rb.linearDrag));
    ap.linearDrag = rb.linearDrag;
  }
  if (rb.angularDrag != ap.angularDrag) {
    b->SetAngularDamping(std::max(0.0f, rb.angularDrag));
    ap.angularDrag = rb.angularDrag;
  }
  if (rb.mass != ap.mass) {
    ap.mass = rb.mass;
    markMass(&rb);
  }
}

void Physics2D::markMass(RigidBody2D* rb) {
  if (!rb || rb->massDirty_) return;
  rb->massDirty_ = true;
  impl_->massQueue.push_back(rb);
}

void Physics2D::applyPendingMass() {
  for (RigidBody2D* rb : impl_->massQueue) {
    if (rb->massDirty_ && rb->body_) applyMass(*rb, rb->body_);
    rb->massDirty_ = false;
  }
  impl_->massQueue.clear();
}

namespace {
b2Body* createBody(b2World& world, RigidBody2D& rb, const Vec2& vel, float angVel) {
  GameObject* go = rb.gameObject();
  const Vec3 p = go->position();
  b2BodyDef d;
  d.type = toBox2d(checkedType(rb.bodyType));
  d.position.Set(p.x, p.y);
  d.angle = angleOf(go->rotation());
  d.fixedRotation = rb.fixedRotation;
  d.bullet = rb.bullet;
  d.gravityScale = rb.gravityScale;
  d.linearDamping = std::max(0.0f, rb.linearDrag);
  d.angularDamping = std::max(0.0f, rb.angularDrag);
  if (d.type != b2_staticBody) {
    d.linearVelocity.Set(vel.x, vel.y);
    d.angularVelocity = angVel;
  }
  d.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
  return world.CreateBody(&d);
}
}  // namespace

// ---- colliders ----------------------------------------------------------------------------------

void Physics2D::colliderEnabled(Collider& c) {
  if (c.registered_) return;
  c.registered_ = true;
  c.serial_ = impl_->nextSerial++;
  c.index_ = impl_->fresh.size();
  c.listed_ = Collider::Listed::Fresh;
  impl_->fresh.push_back(&c);
  c.needsBuild_ = true;
}

namespace {
void destroyFixtures(Collider& c) {
  if (c.fixtures().empty()) return;
  wakeContacts(c.fixtures().front()->GetBody(), &c);
  for (b2Fixture* f : c.fixtures()) f->GetBody()->DestroyFixture(f);
}
}  // namespace

void Physics2D::colliderDisabled(Collider& c) {
  if (!c.registered_) return;
  c.registered_ = false;
  impl_->eraseHeld(c);
  destroyFixtures(c);
  c.fixtures_.clear();
  if (c.ownBody_) {
    wakeContacts(c.ownBody_);
    impl_->world.DestroyBody(c.ownBody_);
    c.ownBody_ = nullptr;
  }
  if (c.home_ && c.home_->body_) markMass(c.home_);
  unlist(c);
  c.chain_.clear();
  c.ownPose_.valid = false;
  // Pairs held over a rebuild must be looked at again now that one side has gone.
  for (const PairKey& k : impl_->recheck) {
    auto it = impl_->pairs.find(k);
    if (it != impl_->pairs.end()) impl_->markDirty(it->second, k);
  }
  impl_->recheck.clear();
}

void Physics2D::colliderDestroyed(Collider& c) {
  if (c.registered_) colliderDisabled(c);
  impl_->flush(false);
  impl_->sweepPairsOf(c);
}

void Physics2D::colliderTriggerChanged(Collider& c) {
  if (c.appliedTrigger_ == c.isTrigger) return;
  c.appliedTrigger_ = c.isTrigger;
  if (c.fixtures_.empty()) return;
  b2Body* body = c.fixtures_.front()->GetBody();
  for (b2Fixture* f : c.fixtures_) {
    f->SetSensor(c.isTrigger);
    f->SetDensity(c.isTrigger ? 0.0f : std::max(0.0f, c.density));
  }
  if (c.home_) markMass(c.home_);
  for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
    b2Contact* ct = e->contact;
    if (!ct->IsTouching()) continue;
    Collider* a = colliderOf(ct->GetFixtureA());
    Collider* b = colliderOf(ct->GetFixtureB());
    if ((a != &c && b != &c) || !a || !b) continue;
    if (e->other->GetType() != b2_staticBody) e->other->SetAwake(true);
    const PairKey k = Impl::makeKey(a, b);
    auto it = impl_->pairs.find(k);
    if (it != impl_->pairs.end()) impl_->markDirty(it->second, k);
  }
  if (body->GetType() != b2_staticBody) body->SetAwake(true);
}

void Physics2D::colliderMaterialChanged(Collider& c) {
  if (c.appliedMaterial_ == c.material) return;
  c.appliedMaterial_ = c.material;
  const PhysicsMaterial m = c.effectiveMaterial();
  for (b2Fixture* f : c.fixtures_) {
    f->SetFriction(std::max(0.0f, m.friction));
    f->SetRestitution(std::max(0.0f, m.bounciness));
  }
  if (c.fixtures_.empty()) return;
  for (b2ContactEdge* e = c.fixtures_.front()->GetBody()->GetContactList(); e; e = e->next) {
    b2Contact* ct = e->contact;
    if (colliderOf(ct->GetFixtureA()) == &c || colliderOf(ct->GetFixtureB()) == &c) {
      ct->ResetFriction();
      ct->ResetRestitution();
    }
  }
}

namespace {

RigidBody2D* findHome(Collider& c, std::vector<GameObject*>& chain) {
  chain.clear();
  for (GameObject* g = c.gameObject(); g; g = g->parent()) {
    chain.push_back(g);
    for (const auto& up : g->components())
      if (auto* rb = dynamic_cast<RigidBody2D*>(up.get()); rb && rb->inWorld() && rb->box2dBody()) return rb;
  }
  return nullptr;
}

bool chainIntact(const std::vector<GameObject*>& chain, bool homed) {
  if (chain.empty()) return false;
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    if (chain[i]->parent() != chain[i + 1]) return false;
  return homed || chain.back()->parent() == nullptr;
}

// Where the collider's local space sits in its body's frame: the 2x2 map (columns) and offset.
void placement(GameObject* go, GameObject* homeObj, float out[6]) {
  const Vec3 o3 = go->transformPoint(Vec3(0, 0, 0));
  const Vec3 x3 = go->transformPoint(Vec3(1, 0, 0));
  const Vec3 y3 = go->transformPoint(Vec3(0, 1, 0));
  const Vec2 o(o3.x, o3.y);
  const Vec2 ex = Vec2(x3.x, x3.y) - o, ey = Vec2(y3.x, y3.y) - o;
  const Vec3 hp3 = homeObj == go ? o3 : homeObj->position();
  const float ha = angleOf(homeObj->rotation());
  const float cs = std::cos(ha), sn = std::sin(ha);
  auto inv = [&](const Vec2& v) { return Vec2(cs * v.x + sn * v.y, -sn * v.x + cs * v.y); };
  const Vec2 a = inv(ex), b = inv(ey), t = inv(o - Vec2(hp3.x, hp3.y));
  out[0] = a.x;
  out[1] = a.y;
  out[2] = b.x;
  out[3] = b.y;
  out[4] = t.x;
  out[5] = t.y;
}

bool placementDiffers(const float a[6], const float b[6]) {
  for (int i = 0; i < 6; ++i)
    if (std::fabs(a[i] - b[i]) > kPlaceEps) return true;
  return false;
}

}  // namespace

void Physics2D::createPendingBodies() {
  Impl& m = *impl_;
  if (m.pendingBodies <= 0) return;
  for (RigidBody2D* rb : m.bodies) {
    if (rb->body_) continue;
    rb->body_ = createBody(m.world, *rb, rb->pendingVel_, rb->pendingAngVel_);
    rb->applied_ = {checkedType(rb->bodyType), rb->gravityScale, rb->mass, rb->linearDrag, rb->angularDrag, rb->fixedRotation, rb->bullet};
    markMass(rb);
    rb->pose_.valid = false;
  }
  m.pendingBodies = 0;
}

void Physics2D::rebuildCollider(Collider& c) {
  if (!c.registered_) return;
  createPendingBodies();
  GameObject* go = c.gameObject();
  if (!c.fixtures_.empty()) impl_->setHeld(c);
  destroyFixtures(c);
  c.fixtures_.clear();
  RigidBody2D* old = c.home_;
  RigidBody2D* home = findHome(c, c.chain_);
  if (c.listed_ == Collider::Listed::Fresh || old != home) {
    if (old && old->body_) markMass(old);
    unlist(c);
    list(c, home);
  }
  b2Body* body = nullptr;
  GameObject* homeObj = go;
  if (home) {
    if (c.ownBody_) {
      impl_->world.DestroyBody(c.ownBody_);
      c.ownBody_ = nullptr;
    }
    body = home->body_;
    homeObj = home->gameObject();
    markMass(home);
  } else {
    const Vec3 p = go->position();
    const float a = angleOf(go->rotation());
    if (!c.ownBody_) {
      b2BodyDef d;
      d.type = b2_staticBody;
      d.position.Set(p.x, p.y);
      d.angle = a;
      c.ownBody_ = impl_->world.CreateBody(&d);
    } else {
      c.ownBody_->SetTransform(b2Vec2(p.x, p.y), a);
    }
    storeLocal(c.ownPose_, go);
    c.ownPose_.worldPos = Vec2(p.x, p.y);
    c.ownPose_.worldAngle = a;
    c.ownPose_.worldRot = go->rotation();
    body = c.ownBody_;
  }
  placement(go, homeObj, c.place_);
  c.appliedTrigger_ = c.isTrigger;
  c.appliedOffset_ = c.offset;
  c.appliedDensity_ = c.density;
  c.appliedMaterial_ = c.material;
  c.shapeApplied();
  c.needsBuild_ = false;

  const Vec2 col0(c.place_[0], c.place_[1]), col1(c.place_[2], c.place_[3]), t(c.place_[4], c.place_[5]);
  const float sx = glm::length(col0), sy = glm::length(col1);
  if (sx < 1e-6f || sy < 1e-6f) {
    log::error("physics: object " + go->name() + " has a zero scale; its collider has no shape");
    return;
  }
  const Vec2 m0 = col0 / sx, m1 = col1 / sy;
  const bool mirrored = cross(m0, m1) < 0;
  auto map = [&](const Vec2& v) { return b2Vec2(m0.x * v.x + m1.x * v.y + t.x, m0.y * v.x + m1.y * v.y + t.y); };

  ColliderShapes shapes;
  c.buildShapes(Vec2(sx, sy), shapes);
  const PhysicsMaterial mat = c.effectiveMaterial();
  b2FixtureDef fd;
  fd.friction = std::max(0.0f, mat.friction);
  fd.restitution = std::max(0.0f, mat.bounciness);
  fd.density = c.isTrigger ? 0.0f : std::max(0.0f, c.density);
  fd.isSensor = c.isTrigger;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  bool bad = false;
  for (const auto& poly : shapes.polygons) {
    std::vector<Vec2> pts;
    for (const Vec2& v : poly.points) {
      const b2Vec2 w = map(v);
      pts.emplace_back(w.x, w.y);
    }
    const std::vector<Vec2> hull = convexHull(pts);
    if (hull.size() < 3 || hull.size() > static_cast<size_t>(b2_maxPolygonVertices) || signedArea(hull) < 1e-7f) {
      bad = true;
      continue;
    }
    b2Vec2 v[b2_maxPolygonVertices];
    for (size_t i = 0; i < hull.size(); ++i) v[i].Set(hull[i].x, hull[i].y);
    b2PolygonShape s;
    s.Set(v, static_cast<int32>(hull.size()));
    fd.shape = &s;
    c.fixtures_.push_back(body->CreateFixture(&fd));
  }
  for (const auto& circ : shapes.circles) {
    if (!(circ.radius > 1e-4f)) {
      bad = true;
      continue;
    }
    b2CircleShape s;
    s.m_p = map(circ.center);
    s.m_radius = circ.radius;
    fd.shape = &s;
    c.fixtures_.push_back(body->CreateFixture(&fd));
  }
  for (const auto& ch : shapes.chains) {
    std::vector<b2Vec2> pts;
    for (const Vec2& v : ch.points) {
      const b2Vec2 w = map(v);
      if (pts.empty() || b2DistanceSquared(w, pts.back()) > b2_linearSlop * b2_linearSlop) pts.push_back(w);
    }
    if (pts.size() < 2) {
      bad = true;
      continue;
    }
    if (ch.oneSided) {
      if (mirrored) std::reverse(pts.begin(), pts.end());
      const b2Vec2 prev = pts[0] - (pts[1] - pts[0]);
      const b2Vec2 next = pts.back() + (pts.back() - pts[pts.size() - 2]);
      b2ChainShape s;
      s.CreateChain(pts.data(), static_cast<int32>(pts.size()), prev, next);
      fd.shape = &s;
      c.fixtures_.push_back(body->CreateFixture(&fd));
    } else {
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        b2EdgeShape s;
        s.SetTwoSided(pts[i], pts[i + 1]);
        fd.shape = &s;
        c.fixtures_.push_back(body->CreateFixture(&fd));
      }
    }
  }
  if (bad) log::error("physics: object " + go->name() + ": a " + c.classInfo().name + " shape is too small or malformed; skipped");
}

bool Physics2D::checkCollider(Collider& c) {
  if (c.needsBuild_ || !chainIntact(c.chain_, c.home_ != nullptr) || c.shapeChanged() || c.offset != c.appliedOffset_ ||
      c.density != c.appliedDensity_) {
    rebuildCollider(c);
    return true;
  }
  if (c.isTrigger != c.appliedTrigger_) colliderTriggerChanged(c);
  if (c.material != c.appliedMaterial_) colliderMaterialChanged(c);
  return false;
}

namespace {
// Visits every collider of a list while the visit may move the current one to another list.
template <class F>
void eachListed(std::vector<Collider*>& v, F&& f) {
  for (size_t i = 0; i < v.size();) {
    Collider* c = v[i];
    f(*c);
    if (i < v.size() && v[i] == c) ++i;
  }
}
}  // namespace

void Physics2D::syncStructure() {
  Impl& m = *impl_;
  createPendingBodies();
  while (!m.fresh.empty()) rebuildCollider(*m.fresh.back());
  for (size_t i = 0; i < m.bodies.size(); ++i) eachListed(m.bodies[i]->attached_, [&](Collider& c) { checkCollider(c); });
  eachListed(m.statics, [&](Collider& c) { checkCollider(c); });
  for (RigidBody2D* rb : m.bodies) applyBodyFields(*rb);
  applyPendingMass();
}

// ---- the step -------------------------------------------------------------------------------

void Physics2D::fixedStep(float dt) {
  Impl& m = *impl_;
  if (!(dt > 0)) return;
  createPendingBodies();
  while (!m.fresh.empty()) rebuildCollider(*m.fresh.back());

  // An object moved since the last step: its body follows (teleported, or swept there).
  auto followObject = [&](RigidBody2D& rb) {
    b2Body* b = rb.body_;
    GameObject* go = rb.gameObject();
    PoseCache& pc = rb.pose_;
    rb.poseMoved_ = false;
    rb.frameMotion_ = false;
    if (poseUnchanged(go, pc)) return;
    const Vec3 wp = go->position();
    const Quat wr = go->rotation();
    const float wa = angleOf(wr);
    const bool turned = !pc.valid || rotationDiffers(wr, pc.worldRot);
    const bool carried = pc.valid && go->parent() && go->parent() == pc.parent && go->localPosition() == pc.localPos &&
                         go->localRotation() == pc.localRot;
    const bool scaleChanged = !pc.valid || go->localScale() != pc.localScale || go->parent() != pc.parent;
    const b2Vec2 bp = b->GetPosition();
    const float ba = b->GetAngle();
    const Vec2 d(wp.x - bp.x, wp.y - bp.y);
    const float da = wrapAngle(wa - ba);
    storeLocal(pc, go);
    pc.worldPos = Vec2(wp.x, wp.y);
    pc.worldAngle = ba + da;
    pc.worldRot = wr;
    const bool moved = std::fabs(d.x) > kPoseEps || std::fabs(d.y) > kPoseEps || std::fabs(da) > kPoseEps;
    rb.poseMoved_ = moved || scaleChanged || turned;
    if (!moved) return;
    const b2BodyType type = b->GetType();
    const bool sweep = type != b2_staticBody && (type == b2_kinematicBody || carried) && glm::length(d) <= kMaxSweep &&
                       std::fabs(da) <= kMaxSweepTurn;
    if (sweep) {
      rb.frameMotion_ = true;
      rb.frameVel_ = d / dt;
      rb.frameAngVel_ = da / dt;
      const b2Vec2 v = b->GetLinearVelocity();
      b->SetLinearVelocity(b2Vec2(v.x + rb.frameVel_.x, v.y + rb.frameVel_.y));
      b->SetAngularVelocity(b->GetAngularVelocity() + rb.frameAngVel_);
      b->SetAwake(true);
    } else {
      b->SetTransform(b2Vec2(wp.x, wp.y), ba + da);
      if (type != b2_staticBody) b->SetAwake(true);
    }
  };
  // Shapes follow the object's scale and mirror, and a child collider's place on its body.
  auto followShape = [&](Collider& c, GameObject* homeObj) {
    float now[6];
    placement(c.gameObject(), homeObj, now);
    if (placementDiffers(now, c.place_)) rebuildCollider(c);
  };
  for (size_t i = 0; i < m.bodies.size(); ++i) {
    RigidBody2D& rb = *m.bodies[i];
    applyBodyFields(rb);
    followObject(rb);
    GameObject* bo = rb.gameObject();
    eachListed(rb.attached_, [&](Collider& c) {
      if (checkCollider(c)) return;
      if (rb.poseMoved_ || c.gameObject() != bo) followShape(c, bo);
    });
  }
  // Static colliders follow their objects.
  eachListed(m.statics, [&](Collider& c) {
    if (checkCollider(c) || !c.ownBody_) return;
    GameObject* go = c.gameObject();
    if (poseUnchanged(go, c.ownPose_)) return;
    const Vec3 wp = go->position();
    const Quat wr = go->rotation();
    const float wa = angleOf(wr);
    bool check = !c.ownPose_.valid || go->localScale() != c.ownPose_.localScale || go->parent() != c.ownPose_.parent ||
                 rotationDiffers(wr, c.ownPose_.worldRot);
    storeLocal(c.ownPose_, go);
    c.ownPose_.worldRot = wr;
    const b2Vec2 bp = c.ownBody_->GetPosition();
    if (std::fabs(wp.x - bp.x) > kPoseEps || std::fabs(wp.y - bp.y) > kPoseEps ||
        std::fabs(wrapAngle(wa - c.ownBody_->GetAngle())) > kPoseEps) {
      c.ownBody_->SetTransform(b2Vec2(wp.x, wp.y), wa);
      check = true;
    }
    c.ownPose_.worldPos = Vec2(wp.x, wp.y);
    c.ownPose_.worldAngle = wa;
    if (check) followShape(c, go);
  });
  applyPendingMass();

  m.world.Step(dt, m.velocityIterations, m.positionIterations);

  // Bodies that moved write their pose into their objects.
  for (RigidBody2D* rb : m.bodies) {
    b2Body* b = rb->body_;
    if (rb->frameMotion_) {
      const b2Vec2 v = b->GetLinearVelocity();
      b->SetLinearVelocity(b2Vec2(v.x - rb->frameVel_.x, v.y - rb->frameVel_.y));
      b->SetAngularVelocity(b->GetAngularVelocity() - rb->frameAngVel_);
      rb->frameMotion_ = false;
    }
    if (b->GetType() == b2_staticBody) continue;
    PoseCache& pc = rb->pose_;
    const b2Vec2 p = b->GetPosition();
    const float a = b->GetAngle();
    const bool posChanged = p.x != pc.worldPos.x || p.y != pc.worldPos.y;
    const float da = wrapAngle(a - pc.worldAngle);
    const bool angChanged = std::fabs(da) > 1e-7f;
    if (!posChanged && !angChanged && pc.valid) continue;
    GameObject* go = rb->gameObject();
    if (posChanged) {
      const float z = go->parent() ? go->position().z : go->localPosition().z;
      go->setPosition(Vec3(p.x, p.y, z));
    }
    if (angChanged) {
      go->setRotation(glm::angleAxis(da, Vec3(0, 0, 1)) * go->rotation());
      pc.worldRot = go->rotation();
    }
    storeLocal(pc, go);
    pc.worldPos = Vec2(p.x, p.y);
    pc.worldAngle = a;
  }
  m.flush(true);
}

// ---- queries --------------------------------------------------------------------------------

namespace {
struct RayCallback : public b2RayCastCallback {
  uint32_t mask = kAllLayers;
  bool triggers = false;
  float length = 0;
  std::vector<RaycastHit>* all = nullptr;  // every hit, or only the nearest in `best`
  std::optional<RaycastHit> best;
  float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
    Collider* c = colliderOf(f);
    if (!c || !c->gameObject()) return -1;
    if (!(mask & layerBit(c->gameObject()->layer()))) return -1;
    if (f->IsSensor() && !triggers) return -1;
    RaycastHit h{c->gameObject(), c, c->attachedBody(), Vec2(p.x, p.y), Vec2(n.x, n.y), fraction * length};
    if (all) {
      all->push_back(h);
      return 1;
    }
    best = h;
    return fraction;
  }
};

bool rayInput(const Vec2& origin, const Vec2& dir, float length, b2Vec2& p1, b2Vec2& p2) {
  const float n = glm::length(dir);
  if (!(n > 1e-9f) || !(length > 0) || !std::isfinite(length) || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return false;
  const Vec2 end = origin + dir / n * length;
  p1.Set(origin.x, origin.y);
  p2.Set(end.x, end.y);
  return true;
}
}  // namespace

std::optional<RaycastHit> Physics2D::raycast(const Vec2& origin, const Vec2& dir, float length, uint32_t layerMask, bool hitTriggers) {
  b2Vec2 p1, p2;
  if (!rayInput(origin, dir, length, p1, p2)) return std::nullopt;
  syncStructure();
  RayCallback cb;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  cb.length = length;
  impl_->world.RayCast(&cb, p1, p2);
  return cb.best;
}

std::vector<RaycastHit> Physics2D::raycastAll(const Vec2& origin, const Vec2& dir, float length, uint32_t layerMask, bool hitTriggers) {
  b2Vec2 p1, p2;
  if (!rayInput(origin, dir, length, p1, p2)) return {};
  syncStructure();
  RayCallback cb;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  std::vector<RaycastHit> hits;
  cb.all = &hits;
  cb.length = length;
  impl_->world.RayCast(&cb, p1, p2);
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  std::vector<RaycastHit> out;
  for (const RaycastHit& h : hits) {
    bool seen = false;
    for (const RaycastHit& o : out) seen = seen || o.collider == h.collider;
    if (!seen) out.push_back(h);
  }
  return out;
}

namespace {
struct OverlapCallback : public b2QueryCallback {
  uint32_t mask = kAllLayers;
  bool triggers = false;
  const b2Shape* probe = nullptr;
  b2Transform probeXf;
  b2Vec2 point;
  bool pointMode = false;
  bool first = false;
  std::vector<Collider*> out;
  bool ReportFixture(b2Fixture* f) override {
    Collider* c = colliderOf(f);
    if (!c || !c->gameObject() || !(mask & layerBit(c->gameObject()->layer()))) return true;
    if (f->IsSensor() && !triggers) return true;
    if (std::find(out.begin(), out.end(), c) != out.end()) return true;
    bool hit = false;
    if (pointMode) {
      hit = f->TestPoint(point);
    } else {
      for (int32 i = 0; i < f->GetShape()->GetChildCount() && !hit; ++i)
        hit = b2TestOverlap(f->GetShape(), i, probe, 0, f->GetBody()->GetTransform(), probeXf);
    }
    if (hit) out.push_back(c);
    return !(hit && first);
  }
};
}  // namespace

std::vector<Collider*> Physics2D::overlapCircle(const Vec2& center, float radius, uint32_t layerMask, bool hitTriggers) {
  if (!(radius > 0)) return {};
  syncStructure();
  b2CircleShape circle;
  circle.m_radius = radius;
  OverlapCallback cb;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  cb.probe = &circle;
  cb.probeXf.Set(b2Vec2(center.x, center.y), 0);
  b2AABB box;
  box.lowerBound.Set(center.x - radius, center.y - radius);
  box.upperBound.Set(center.x + radius, center.y + radius);
  impl_->world.QueryAABB(&cb, box);
  return cb.out;
}

Collider* Physics2D::overlapPoint(const Vec2& point, uint32_t layerMask, bool hitTriggers) {
  syncStructure();
  OverlapCallback cb;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  cb.pointMode = true;
  cb.first = true;
  cb.point.Set(point.x, point.y);
  b2AABB box;
  box.lowerBound.Set(point.x - 1e-4f, point.y - 1e-4f);
  box.upperBound.Set(point.x + 1e-4f, point.y + 1e-4f);
  impl_->world.QueryAABB(&cb, box);
  return cb.out.empty() ? nullptr : cb.out.front();
}

bool Physics2D::colliderTouching(const Collider& a, const Collider& b) const {
  auto it = impl_->pairs.find(Impl::makeKey(const_cast<Collider*>(&a), const_cast<Collider*>(&b)));
  return it != impl_->pairs.end() && it->second.count > 0;
}

// ---- components -----------------------------------------------------------------------------

PL_REGISTER(RigidBody2D) {
  c.base<Behaviour>();
  c.field("bodyType", &RigidBody2D::bodyType);
  c.field("gravityScale", &RigidBody2D::gravityScale);
  c.field("fixedRotation", &RigidBody2D::fixedRotation);
  c.field("mass", &RigidBody2D::mass);
  c.field("linearDrag", &RigidBody2D::linearDrag);
  c.field("angularDrag", &RigidBody2D::angularDrag);
  c.field("bullet", &RigidBody2D::bullet);
  c.property<Vec2>("velocity", [](RigidBody2D& r) { return r.velocity(); }, [](RigidBody2D& r, const Vec2& v) { r.setVelocity(v); });
  c.property<float>("angularVelocity", [](RigidBody2D& r) { return r.angularVelocity(); },
                    [](RigidBody2D& r, const float& v) { r.setAngularVelocity(v); });
}

void RigidBody2D::onEnable() {
  sys_ = &Physics2D::of(gameObject()->engine());
  sys_->bodyEnabled(*this);
}

void RigidBody2D::onDisable() {
  if (sys_) sys_->bodyDisabled(*this);
}

void RigidBody2D::setBodyType(BodyType t) {
  bodyType = t;
  if (sys_ && body_) sys_->applyBodyFieldsNow(*this);
}

void RigidBody2D::setGravityScale(float g) {
  gravityScale = g;
  if (sys_ && body_) sys_->applyBodyFieldsNow(*this);
}

void RigidBody2D::setFixedRotation(bool on) {
  fixedRotation = on;
  if (sys_ && body_) sys_->applyBodyFieldsNow(*this);
}

Vec2 RigidBody2D::velocity() const {
  if (!body_) return pendingVel_;
  const b2Vec2 v = body_->GetLinearVelocity();
  return Vec2(v.x, v.y);
}

void RigidBody2D::setVelocity(const Vec2& v) {
  if (body_) body_->SetLinearVelocity(b2Vec2(v.x, v.y));
  else pendingVel_ = v;
}

float RigidBody2D::angularVelocity() const { return glm::degrees(body_ ? body_->GetAngularVelocity() : pendingAngVel_); }

void RigidBody2D::setAngularVelocity(float degPerSec) {
  const float w = glm::radians(degPerSec);
  if (body_) body_->SetAngularVelocity(w);
  else pendingAngVel_ = w;
}

void RigidBody2D::addForce(const Vec2& f) {
  if (body_) body_->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
}

void RigidBody2D::addImpulse(const Vec2& i) {
  if (body_) body_->ApplyLinearImpulseToCenter(b2Vec2(i.x, i.y), true);
  else if (mass > 0) pendingVel_ += i / mass;
}

void RigidBody2D::movePosition(const Vec2& p) {
  GameObject* go = gameObject();
  go->setPosition(Vec3(p.x, p.y, go->position().z));
}

Vec2 RigidBody2D::position() const {
  if (body_) {
    const b2Vec2 p = body_->GetPosition();
    return Vec2(p.x, p.y);
  }
  const Vec3 p = gameObject()->position();
  return Vec2(p.x, p.y);
}

bool RigidBody2D::isAwake() const { return body_ && body_->IsAwake(); }
void RigidBody2D::wakeUp() {
  if (body_ && body_->GetType() != b2_staticBody) body_->SetAwake(true);
}

PL_REGISTER_ABSTRACT(Collider) {
  c.base<Behaviour>();
  c.field("isTrigger", &Collider::isTrigger);
  c.field("offset", &Collider::offset);
  c.field("density", &Collider::density);
  c.field("material", &Collider::material);
}

void Collider::onEnable() {
  sys_ = &Physics2D::of(gameObject()->engine());
  sys_->colliderEnabled(*this);
}

void Collider::onDisable() {
  if (sys_) sys_->colliderDisabled(*this);
}

void Collider::onDestroy() {
  if (sys_) sys_->colliderDestroyed(*this);
}

void Collider::setTrigger(bool on) {
  isTrigger = on;
  if (sys_ && registered_ && !needsBuild_) sys_->colliderTriggerChanged(*this);
}

void Collider::setOffset(const Vec2& o) {
  offset = o;
  needsBuild_ = true;
}

void Collider::setMaterial(const PhysicsMaterial& m) {
  material = m;
  if (sys_ && registered_ && !needsBuild_) sys_->colliderMaterialChanged(*this);
}

void Collider::clearMaterial() {
  material.reset();
  if (sys_ && registered_ && !needsBuild_) sys_->colliderMaterialChanged(*this);
}

void Collider::markShapeDirty() { needsBuild_ = true; }

void Collider::refresh() {
  needsBuild_ = true;
  if (sys_ && registered_) sys_->rebuildCollider(*this);
}

bool Collider::isTouching(const Collider* other) const { return other && sys_ && registered_ && sys_->colliderTouching(*this, *other); }

bool Collider::isTouchingLayers(uint32_t layerMask) const {
  if (!registered_ || fixtures_.empty()) return false;
  for (b2ContactEdge* e = fixtures_.front()->GetBody()->GetContactList(); e; e = e->next) {
    b2Contact* ct = e->contact;
    if (!ct->IsTouching()) continue;
    const Collider* a = colliderOf(ct->GetFixtureA());
    const Collider* b = colliderOf(ct->GetFixtureB());
    const Collider* other = a == this ? b : (b == this ? a : nullptr);
    if (other && other->gameObject() && (layerMask & layerBit(other->gameObject()->layer()))) return true;
  }
  return false;
}

PL_REGISTER(BoxCollider2D) {
  c.base<Collider>();
  c.field("size", &BoxCollider2D::size);
}

void BoxCollider2D::setSize(const Vec2& s) {
  size = s;
  markShapeDirty();
}

void BoxCollider2D::buildShapes(const Vec2& scale, ColliderShapes& out) const {
  const Vec2 c = offset * scale;
  const Vec2 h = glm::abs(size * scale) * 0.5f;
  out.polygons.push_back({{c + Vec2(-h.x, -h.y), c + Vec2(h.x, -h.y), c + Vec2(h.x, h.y), c + Vec2(-h.x, h.y)}});
}

PL_REGISTER(CircleCollider2D) {
  c.base<Collider>();
  c.field("radius", &CircleCollider2D::radius);
}

void CircleCollider2D::setRadius(float r) {
  radius = r;
  markShapeDirty();
}

void CircleCollider2D::buildShapes(const Vec2& scale, ColliderShapes& out) const {
  out.circles.push_back({offset * scale, std::fabs(radius) * std::max(scale.x, scale.y)});
}

PL_REGISTER(CapsuleCollider2D) {
  c.base<Collider>();
  c.field("size", &CapsuleCollider2D::size);
  c.field("direction", &CapsuleCollider2D::direction);
}

void CapsuleCollider2D::setSize(const Vec2& s) {
  size = s;
  markShapeDirty();
}

void CapsuleCollider2D::buildShapes(const Vec2& scale, ColliderShapes& out) const {
  const Vec2 c = offset * scale;
  const Vec2 s = glm::abs(size * scale);
  const bool vertical = direction != Direction::Horizontal;
  const float across = vertical ? s.x : s.y, along = vertical ? s.y : s.x;
  const float r = across * 0.5f;
  const float half = along * 0.5f - r;  // from the centre to each end circle
  if (half <= 0.5f * b2_linearSlop) {
    out.circles.push_back({c, r});
    return;
  }
  const Vec2 axis = vertical ? Vec2(0, 1) : Vec2(1, 0);
  const Vec2 side = vertical ? Vec2(1, 0) : Vec2(0, 1);
  out.circles.push_back({c + axis * half, r});
  out.circles.push_back({c - axis * half, r});
  out.polygons.push_back({{c - side * r - axis * half, c + side * r - axis * half, c + side * r + axis * half, c - side * r + axis * half}});
}

PL_REGISTER(PolygonCollider2D) {
  c.base<Collider>();
  c.field("points", &PolygonCollider2D::points);
}

void PolygonCollider2D::setPoints(std::vector<Vec2> p) {
  points = std::move(p);
  markShapeDirty();
}

void PolygonCollider2D::buildShapes(const Vec2& scale, ColliderShapes& out) const {
  std::vector<Vec2> pts;
  pts.reserve(points.size());
  for (const Vec2& p : points) pts.push_back((p + offset) * scale);
  if (!convexPieces(pts, out.polygons))
    log::error("physics: object " + (gameObject() ? gameObject()->name() : std::string("?")) +
               ": polygon outline is degenerate or crosses itself; it has no shape");
}

PL_REGISTER(EdgeCollider2D) {
  c.base<Collider>();
  c.field("points", &EdgeCollider2D::points);
  c.field("oneSided", &EdgeCollider2D::oneSided);
}

void EdgeCollider2D::setPoints(std::vector<Vec2> p) {
  points = std::move(p);
  markShapeDirty();
}

void EdgeCollider2D::buildShapes(const Vec2& scale, ColliderShapes& out) const {
  ColliderShapes::Chain ch{{}, oneSided};
  ch.points.reserve(points.size());
  for (const Vec2& p : points) ch.points.push_back((p + offset) * scale);
  out.chains.push_back(std::move(ch));
}

}  // namespace pl
