// Shape building: each collider kind's shapes, convex hulls and the split of concave outlines
// into convex pieces.
#include "platform/physics/PhysicsWorld.h"

namespace pl {

namespace physics_detail {

// Convex hull, counterclockwise, with points closer than Box2D's weld distance merged.
std::vector<Vec2> convexHull(std::vector<Vec2> p) {
  // The hull is built in two sweeps over points sorted by x, then y, which is the order both
  // sweeps rely on.
  std::sort(p.begin(), p.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  const float weld = 0.5f * b2_linearSlop;
  std::vector<Vec2> u;
  for (const Vec2& v : p)
    if (u.empty() || glm::length(v - u.back()) > weld) u.push_back(v);
  // Too few points for an area give an empty hull, which rebuildCollider rejects by its size.
  if (u.size() < 3) return {};
  std::vector<Vec2> h(2 * u.size());
  size_t k = 0;
  // Lower side, left to right. A point that does not make a strict left turn is popped, which also
  // removes points in the middle of a straight edge: of (0,0), (1,0), (2,0) the middle one goes.
  for (size_t i = 0; i < u.size(); ++i) {
    while (k >= 2 && cross(h[k - 1] - h[k - 2], u[i] - h[k - 2]) <= 0) --k;
    h[k++] = u[i];
  }
  // Upper side, right to left, starting from the last point but one. The limit t keeps the pops
  // from eating into the finished lower side.
  for (size_t i = u.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 1] - h[k - 2], u[i] - h[k - 2]) <= 0) --k;
    h[k++] = u[i];
  }
  // The upper sweep ends on the starting point again, so the last entry is a repeat. Points all on
  // one line leave two entries here, not an empty result, and callers must check for fewer than
  // three.
  h.resize(k - 1);
  return h;
}

// Positive for counterclockwise outlines, negative for clockwise ones. The triangle (0,0), (1,0),
// (1,1) gives cross products 0, 1 and 0, so 0.5. An empty list gives 0.
float signedArea(const std::vector<Vec2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) a += cross(p[i], p[(i + 1) % p.size()]);
  return 0.5f * a;
}

// Expects a, b, c counterclockwise; a clockwise triangle would turn the signs over. Points on an
// edge or corner count as inside.
bool pointInTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
  return cross(b - a, p - a) >= 0 && cross(c - b, p - b) >= 0 && cross(a - c, p - c) >= 0;
}

// Splits a simple polygon into convex pieces Box2D accepts (itself when convex and small
// enough, else triangles). Returns false when the outline is degenerate or self-intersecting.
bool convexPieces(std::vector<Vec2> pts, std::vector<ColliderShapes::Polygon>& out) {
  // Repeated neighbours are dropped, and so is a closing point equal to the first, because a
  // zero-length edge has no direction for the turn tests below.
  std::vector<Vec2> p;
  for (const Vec2& v : pts)
    if (p.empty() || glm::length(v - p.back()) > 1e-6f) p.push_back(v);
  while (p.size() > 1 && glm::length(p.front() - p.back()) <= 1e-6f) p.pop_back();
  if (p.size() < 3) return false;
  // From here on a left turn means a convex corner, which holds only for a counterclockwise
  // outline.
  if (signedArea(p) < 0) std::reverse(p.begin(), p.end());
  bool convex = true;
  for (size_t i = 0; i < p.size() && convex; ++i)
    if (cross(p[(i + 1) % p.size()] - p[i], p[(i + 2) % p.size()] - p[(i + 1) % p.size()]) < 0) convex = false;
  // Straight corners pass the convex test. A convex outline with more vertices than Box2D allows
  // still goes on to be cut into triangles.
  if (convex && p.size() <= static_cast<size_t>(b2_maxPolygonVertices)) {
    out.push_back({p});
    return true;
  }
  // Ear clipping.
  std::vector<size_t> idx(p.size());
  // idx lists the vertices still left, in outline order. Each cut removes one, so n points give n
  // - 2 triangles: an L shape with 6 corners becomes 4.
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  while (idx.size() > 3) {
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      const size_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
      const Vec2 a = p[ia], b = p[ib], c = p[ic];
      if (cross(b - a, c - b) <= 1e-9f) continue;  // reflex or flat
      bool empty = true;
      // A corner can be cut off only if no other remaining vertex lies in its triangle. Otherwise
      // the triangle would cover ground outside the outline.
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
    // A full round without a cut would repeat for ever, so the outline is given up.
    if (!clipped) return false;
  }
  out.push_back({{p[idx[0]], p[idx[1]], p[idx[2]]}});
  return true;
}

}  // namespace physics_detail

PL_REGISTER(BoxCollider2D) {
  c.base<Collider>();
  c.field("size", &BoxCollider2D::size);
}

void BoxCollider2D::setSize(const Vec2& s) {
  size = s;
  markShapeDirty();
}

// Corners run counterclockwise around the scaled offset. A negative size is taken as positive:
// size (-2, 1) at scale (3, 1) gives half extents (3, 0.5).
void BoxCollider2D::buildShapes(const Vec2& scale, ColliderShapes& out) const {
  const Vec2 c = offset.get() * scale;
  const Vec2 h = glm::abs(size.get() * scale) * 0.5f;
  out.polygons.push_back({{c + Vec2(-h.x, -h.y), c + Vec2(h.x, -h.y), c + Vec2(h.x, h.y), c + Vec2(-h.x, h.y)}});
}

PL_REGISTER(CircleCollider2D) {
  c.base<Collider>();
  c.field("radius", &CircleCollider2D::radius);
}

void CircleCollider2D::setRadius(float r) {
  radius = r;
  // The setter does not build fixtures itself. It flags the collider and lets it be queued, so
  // several changes in a row cost one rebuild.
  markShapeDirty();
}

// A Box2D circle cannot become an ellipse, so the larger scale counts: radius 0.5 at scale (2, 3)
// becomes 1.5. The offset still follows both axes.
void CircleCollider2D::buildShapes(const Vec2& scale, ColliderShapes& out) const {
  out.circles.push_back({offset.get() * scale, std::fabs(radius.get()) * std::max(scale.x, scale.y)});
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

// Two end circles and a box between them. A vertical capsule of size (1, 3) has r 0.5 and half 1:
// circles at 1 above and below the centre, joined by a box 1 wide and 2 high.
void CapsuleCollider2D::buildShapes(const Vec2& scale, ColliderShapes& out) const {
  const Vec2 c = offset.get() * scale;
  const Vec2 s = glm::abs(size.get() * scale);
  const bool vertical = direction != Direction::Horizontal;
  const float across = vertical ? s.x : s.y, along = vertical ? s.y : s.x;
  const float r = across * 0.5f;
  const float half = along * 0.5f - r;  // from the centre to each end circle
  // The straight part is missing or too short for a polygon. A vertical size of (2, 1) gives r 1
  // and half -0.5, so one circle of radius 1, which is taller than the size asks for.
  if (half <= 0.5f * b2_linearSlop) {
    out.circles.push_back({c, r});
    return;
  }
  const Vec2 axis = vertical ? Vec2(0, 1) : Vec2(1, 0);
  const Vec2 side = vertical ? Vec2(1, 0) : Vec2(0, 1);
  out.circles.push_back({c + axis * half, r});
  out.circles.push_back({c - axis * half, r});
  // For a horizontal capsule these corners come out clockwise. rebuildCollider runs them through
  // convexHull, which puts them in counterclockwise order.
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
  pts.reserve(points->size());
  // The offset is added before scaling, which gives the same shift as the offset times scale used
  // by the box and circle.
  for (const Vec2& p : points.get()) pts.push_back((p + offset.get()) * scale);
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
  ch.points.reserve(points->size());
  // The order of the points is kept as given, since for a one-sided edge it decides which side is
  // solid.
  for (const Vec2& p : points.get()) ch.points.push_back((p + offset.get()) * scale);
  out.chains.push_back(std::move(ch));
}

PL_REGISTER(ChainCollider2D) {
  c.base<Collider>();
  c.field("loops", &ChainCollider2D::loops);
}

void ChainCollider2D::setLoops(std::vector<std::vector<Vec2>> l) {
  loops = std::move(l);
  markShapeDirty();
}

// The first loop is the outline and the later ones are holes in it. Each becomes a closed,
// one-sided chain of its own.
void ChainCollider2D::buildShapes(const Vec2& scale, ColliderShapes& out) const {
  for (size_t i = 0; i < loops->size(); ++i) {
    ColliderShapes::Chain ch{{}, true, true};
    ch.points.reserve(loops.get()[i].size());
    for (const Vec2& p : loops.get()[i]) ch.points.push_back((p + offset.get()) * scale);
    // The outline counter-clockwise and the holes clockwise: the solid is on the left.
    const bool ccw = signedArea(ch.points) > 0;
    // Reverses just the loops that run the wrong way: a clockwise outline or a counterclockwise
    // hole. A loop with zero area counts as clockwise.
    if (ccw != (i == 0)) std::reverse(ch.points.begin(), ch.points.end());
    out.chains.push_back(std::move(ch));
  }
}

namespace {
// Crossing test for a closed loop; `onEdge` is set when p lies on one of its edges.
bool insideLoop(const std::vector<Vec2>& loop, const Vec2& p, bool& onEdge) {
  // Counts the edges crossed by a ray from p towards greater x; an odd count means inside. onEdge
  // is set but not cleared here, so one flag can gather the result of several loops.
  bool in = false;
  for (size_t i = 0, n = loop.size(); i < n; ++i) {
    const Vec2 a = loop[i], b = loop[(i + 1) % n];
    const Vec2 ab = b - a, ap = p - a;
    const float len2 = glm::dot(ab, ab);
    // The cross product tests closeness to the edge's line, with a tolerance that grows for long
    // edges. The two dot products keep p between the ends.
    if (std::fabs(cross(ab, ap)) <= 1e-6f * std::max(1.0f, len2) && glm::dot(ap, ab) >= 0 && glm::dot(ap, ab) <= len2)
      onEdge = true;
    // Comparing both ends with the same strict test counts a vertex shared by two edges once. It
    // also skips horizontal edges, so ab.y is not zero in the division. In a square from 0 to 2,
    // the point (1,1) crosses the right side but not the left, and is inside.
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * ab.x / ab.y) in = !in;
  }
  return in;
}
}  // namespace

// Works in the collider's unscaled local space, so p must not have the scale applied.
bool ChainCollider2D::containsLocal(const Vec2& p) const {
  if (loops->empty()) return false;
  const Vec2 q = p - offset.get();
  bool onEdge = false;
  bool in = insideLoop(loops.get()[0], q, onEdge);
  // Being in a hole cancels being in the outline, but a point on the rim of a hole still counts as
  // contained through onEdge.
  for (size_t i = 1; i < loops->size(); ++i)
    if (insideLoop(loops.get()[i], q, onEdge)) in = false;
  return in || onEdge;
}

}  // namespace pl
