#pragma once
// Private to platform/physics: the world's shared state (Physics2D::Impl), contact pair records
// and the small helpers the physics files share. Not for use outside this folder.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/Physics2D.h"

namespace pl {
namespace physics_detail {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kPoseEps = 1e-6f;
inline constexpr float kPlaceEps = 1e-5f;
// A code move larger than this in one step teleports a body instead of sweeping it there.
inline constexpr float kMaxSweep = 1.0f;
inline constexpr float kMaxSweepTurn = kPi / 2;
// Flush rounds in one go: handlers that keep toggling each other stop here.
inline constexpr int kMaxFlushRounds = 32;

inline float wrapAngle(float a) { return std::remainder(a, 2 * kPi); }

// Rotation about z of a world rotation, read from where it sends the y axis: the same for a
// plain rotation and for one mirrored by 180° about y (the mirror lives in the shapes).
inline float angleOf(const Quat& r) {
  const Vec3 ey = r * Vec3(0, 1, 0);
  return std::atan2(-ey.x, ey.y);
}

inline Collider* colliderOf(b2Fixture* f) { return f ? reinterpret_cast<Collider*>(f->GetUserData().pointer) : nullptr; }

inline b2BodyType toBox2d(BodyType t) {
  switch (t) {
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}

inline BodyType checkedType(BodyType t) {
  const int v = static_cast<int>(t);
  return v >= 0 && v <= 2 ? t : BodyType::Dynamic;
}

// Bodies resting against `body` (against `only`'s fixtures, if given) wake up: what held them
// may be about to go.
inline void wakeContacts(b2Body* body, const Collider* only = nullptr) {
  if (!body) return;
  for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
    if (only && colliderOf(e->contact->GetFixtureA()) != only && colliderOf(e->contact->GetFixtureB()) != only) continue;
    if (e->other->GetType() != b2_staticBody) e->other->SetAwake(true);
  }
}

inline bool rotationDiffers(const Quat& a, const Quat& b) {
  return std::fabs(a.x - b.x) > 1e-6f || std::fabs(a.y - b.y) > 1e-6f || std::fabs(a.z - b.z) > 1e-6f || std::fabs(a.w - b.w) > 1e-6f;
}

// The object and every parent up to the root hold the local transforms stored last time, so
// its world transform is what it was.
inline bool poseUnchanged(const GameObject* go, const PoseCache& pc) {
  if (!pc.valid || go->parent() != pc.parent || go->localPosition() != pc.localPos || go->localRotation() != pc.localRot ||
      go->localScale() != pc.localScale)
    return false;
  const GameObject* p = go->parent();
  for (int k = 0; k < pc.depth; ++k) {
    const PoseCache::Ancestor& a = pc.ancestor(k);
    if (p != a.object || p->localPosition() != a.localPos || p->localRotation() != a.localRot || p->localScale() != a.localScale)
      return false;
    p = p->parent();
  }
  return p == nullptr;
}

// A parent's scale changed since the pose was stored (or the parents are others now): the
// shapes below may change size. Only the live chain is read; stored pointers are compared.
inline bool ancestorScaleChanged(const GameObject* go, const PoseCache& pc) {
  const GameObject* p = go->parent();
  for (int k = 0; k < pc.depth; ++k) {
    const PoseCache::Ancestor& a = pc.ancestor(k);
    if (p != a.object || p->localScale() != a.localScale) return true;
    p = p->parent();
  }
  return p != nullptr;
}

inline void storeLocal(PoseCache& pc, const GameObject* go) {
  pc.valid = true;
  pc.parent = go->parent();
  pc.localPos = go->localPosition();
  pc.localRot = go->localRotation();
  pc.localScale = go->localScale();
  pc.clearAncestors();
  for (const GameObject* p = go->parent(); p; p = p->parent())
    pc.addAncestor({p, p->localPosition(), p->localRotation(), p->localScale()});
}

inline float cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

// Shape geometry (ColliderShapes.cpp).
std::vector<Vec2> convexHull(std::vector<Vec2> p);
float signedArea(const std::vector<Vec2>& p);
bool convexPieces(std::vector<Vec2> pts, std::vector<ColliderShapes::Polygon>& out);

// A collider's placement in its body's frame (Colliders.cpp).
void placement(GameObject* go, GameObject* homeObj, float out[6]);
bool placementDiffers(const float a[6], const float b[6]);

// Visits every collider of a list while the visit may move the current one to another list.
template <class F>
void eachListed(std::vector<Collider*>& v, F&& f) {
  for (size_t i = 0; i < v.size();) {
    Collider* c = v[i];
    f(*c);
    if (i < v.size() && v[i] == c) ++i;
  }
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

}  // namespace physics_detail

using namespace physics_detail;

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
  // The bodies this step looked at, in the order of `bodies`, with whether each went into the
  // step asleep and untouched (static bodies count as settled).
  struct StepBody {
    b2Body* body;
    RigidBody2D* rb;
    bool settled;
  };
  std::vector<StepBody> stepBodies;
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

  // Change notices. Only bodies and static colliders that heard of a change (a field written, a
  // transform set on their object or a parent) are looked at before a step, and after it only
  // the bodies awake then or at the step before; resting objects cost nothing. A slot is null
  // when its body or collider left the world.
  std::vector<RigidBody2D*> queued;      // bodies (and bodies whose colliders changed)
  std::vector<Collider*> queuedStatics;  // colliders without a body
  struct AwakeBody {
    RigidBody2D* rb;
    b2Body* body;
  };
  std::vector<AwakeBody> awake;          // awake after the last step
  std::vector<RigidBody2D*> post;        // bodies to write back after this step
  std::vector<uint64_t> bodyMark;        // by place in `bodies`: the step that listed it in `post`
  std::vector<RigidBody2D*> taken;
  std::vector<Collider*> takenStatics;
  const RigidBody2D* writingBack = nullptr;  // the body whose pose is being written into its object
  uint64_t stepSerial = 0;
  Physics2D::StepWork stepWork;

  void queueBody(RigidBody2D& rb) {
    if (rb.queueIndex_ != RigidBody2D::kNotQueued) return;
    rb.queueIndex_ = queued.size();
    queued.push_back(&rb);
  }
  void unqueueBody(RigidBody2D& rb) {
    if (rb.queueIndex_ != RigidBody2D::kNotQueued && rb.queueIndex_ < queued.size() && queued[rb.queueIndex_] == &rb)
      queued[rb.queueIndex_] = nullptr;
    rb.queueIndex_ = RigidBody2D::kNotQueued;
    // A stale slot number is harmless: the slot is checked to hold this body.
    if (rb.awakeIndex_ != RigidBody2D::kNotQueued && rb.awakeIndex_ < awake.size() && awake[rb.awakeIndex_].rb == &rb)
      awake[rb.awakeIndex_] = {nullptr, nullptr};
    rb.awakeIndex_ = RigidBody2D::kNotQueued;
  }
  void queueStatic(Collider& c) {
    if (c.queueIndex_ != Collider::kNotQueued) return;
    c.queueIndex_ = queuedStatics.size();
    queuedStatics.push_back(&c);
  }
  void unqueueStatic(Collider& c) {
    if (c.queueIndex_ != Collider::kNotQueued && c.queueIndex_ < queuedStatics.size() && queuedStatics[c.queueIndex_] == &c)
      queuedStatics[c.queueIndex_] = nullptr;
    c.queueIndex_ = Collider::kNotQueued;
  }
  // The queued bodies in the order of `bodies` (and the static colliders in the order of
  // `statics`), so changes apply in the same order as a pass over every body would.
  void sortQueues() {
    std::erase(queued, nullptr);
    std::sort(queued.begin(), queued.end(), [](const RigidBody2D* a, const RigidBody2D* b) { return a->index_ < b->index_; });
    for (size_t i = 0; i < queued.size(); ++i) queued[i]->queueIndex_ = i;
    std::erase(queuedStatics, nullptr);
    std::sort(queuedStatics.begin(), queuedStatics.end(), [](const Collider* a, const Collider* b) { return a->index_ < b->index_; });
    for (size_t i = 0; i < queuedStatics.size(); ++i) queuedStatics[i]->queueIndex_ = i;
  }
  // A collider heard of a change: its body (or, without one, the collider itself) is looked at
  // before the next step. New colliders are built then anyway.
  void colliderNoticed(Collider& c) {
    if (c.listed_ == Collider::Listed::Attached && c.home_) queueBody(*c.home_);
    else if (c.listed_ == Collider::Listed::Static) queueStatic(c);
  }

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

}  // namespace pl
