// World queries: ray casts and overlap tests.
#include "platform/physics/PhysicsWorld.h"

namespace pl {

// ---- queries --------------------------------------------------------------------------------

namespace {
// Filters and records the fixtures one ray meets. The return value steers Box2D: -1 passes over
// the fixture, 1 carries on with the ray as it is, and a fraction cuts the ray off at that hit.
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
    // fraction runs from 0 to 1 along the ray, so with length 10 a hit at 0.25 gets distance 2.5.
    // `length` must therefore match the end points made by rayInput().
    RaycastHit h{c->gameObject(), c, c->attachedBody(), Vec2(p.x, p.y), Vec2(n.x, n.y), fraction * length};
    if (all) {
      all->push_back(h);
      return 1;
    }
    best = h;
    // Fixtures arrive in no order of distance. After this cut, later reports cannot lie farther
    // away, so the last one stored in `best` is the nearest.
    return fraction;
  }
};

// Makes the two end points of the ray. dir need not be a unit vector: origin (0, 0), dir (3, 4)
// and length 10 give n = 5 and end (6, 8).
bool rayInput(const Vec2& origin, const Vec2& dir, float length, b2Vec2& p1, b2Vec2& p2) {
  const float n = glm::length(dir);
  // The form !(x > y) also rejects NaN. A zero dir would divide by zero below, and an infinite
  // length has no end point.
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
  // A collider with several fixtures can be hit more than once. The hits are sorted by distance,
  // so the first entry kept for a collider is its nearest.
  for (const RaycastHit& h : hits) {
    bool seen = false;
    for (const RaycastHit& o : out) seen = seen || o.collider == h.collider;
    if (!seen) out.push_back(h);
  }
  return out;
}

namespace {
// The AABB query yields only candidates whose boxes overlap; the exact shape test here decides.
// Returning true goes on to the next candidate, false ends the query.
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
      // Edge and chain shapes have no interior, so Box2D does not report a point inside them.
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
  // The circle keeps its local centre at (0, 0), so this transform alone places it.
  cb.probeXf.Set(b2Vec2(center.x, center.y), 0);
  b2AABB box;
  box.lowerBound.Set(center.x - radius, center.y - radius);
  box.upperBound.Set(center.x + radius, center.y + radius);
  impl_->world.QueryAABB(&cb, box);
  return cb.out;
}

// With several colliders under the point, the result is the first one Box2D reports, not the
// topmost or nearest.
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

}  // namespace pl
