// Colliders in the world: entering and leaving, finding their body, placement in its frame,
// building Box2D fixtures from their shapes, and the Collider component's operations.
#include "platform/physics/PhysicsWorld.h"

namespace pl {

// ---- colliders ----------------------------------------------------------------------------------

void Physics2D::colliderEnabled(Collider& c) {
  // Puts the collider on the new list without building anything. Its body may not exist yet, so
  // finding it is left to rebuildCollider. index_ has to be read before the push to name the right
  // slot.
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
  // A collider's fixtures sit on one body, so the first one names it. Neighbours are woken while
  // the contacts still exist. The list itself keeps dangling pointers afterwards, and callers must
  // clear it at once.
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
  // Set only for a collider without a RigidBody2D; rebuildCollider made this static body for it
  // alone.
  if (c.ownBody_) {
    wakeContacts(c.ownBody_);
    impl_->world.DestroyBody(c.ownBody_);
    c.ownBody_ = nullptr;
  }
  // Comes before unlist, which sets home_ to null. The body has lost a fixture, so its mass must
  // be worked out again.
  if (c.home_ && c.home_->body_) markMass(c.home_);
  unlist(c);
  // An empty chain makes chainIntact fail, so nothing remembered about the old parents is relied
  // on later.
  c.chain_.clear();
  c.ownPose_.valid = false;
  // Pairs held over a rebuild must be looked at again now that one side has gone.
  for (const PairKey& k : impl_->recheck) {
    auto it = impl_->pairs.find(k);
    if (it != impl_->pairs.end()) impl_->markDirty(it->second, k);
  }
  impl_->recheck.clear();
}

// May be called with the collider still in the world, in which case it leaves first. If onDisable
// already ran, registered_ is false and that part is skipped.
void Physics2D::colliderDestroyed(Collider& c) {
  if (c.registered_) colliderDisabled(c);
  impl_->flush(false);
  impl_->sweepPairsOf(c);
}

// Changes the existing fixtures in place, so a trigger switch costs no rebuild. appliedTrigger_ is
// updated even with no fixtures, as there is then nothing to alter.
void Physics2D::colliderTriggerChanged(Collider& c) {
  if (c.appliedTrigger_ == c.isTrigger) return;
  c.appliedTrigger_ = c.isTrigger;
  if (c.fixtures_.empty()) return;
  b2Body* body = c.fixtures_.front()->GetBody();
  for (b2Fixture* f : c.fixtures_) {
    f->SetSensor(c.isTrigger);
    // A trigger adds no mass to its body. SetDensity does not update the body's mass by itself,
    // hence the markMass below.
    f->SetDensity(c.isTrigger ? 0.0f : std::max(0.0f, c.density.get()));
  }
  if (c.home_) markMass(c.home_);
  // Pairs already touching must be looked at again, since they change between collision and
  // trigger without parting. The body's contact list also covers its other colliders, so contacts
  // without c are passed over.
  for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
    b2Contact* ct = e->contact;
    if (!ct->IsTouching()) continue;
    Collider* a = colliderOf(ct->GetFixtureA());
    Collider* b = colliderOf(ct->GetFixtureB());
    if ((a != &c && b != &c) || !a || !b) continue;
    // Sleeping bodies would not react to a contact that has just become solid or stopped being so.
    if (e->other->GetType() != b2_staticBody) e->other->SetAwake(true);
    const PairKey k = Impl::makeKey(a, b);
    auto it = impl_->pairs.find(k);
    if (it != impl_->pairs.end()) impl_->markDirty(it->second, k);
  }
  if (body->GetType() != b2_staticBody) body->SetAwake(true);
}

// New fixture values affect only later contacts. The existing ones keep the friction and
// restitution mixed when they began, so each contact of c is told to mix them again.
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

// Returns the nearest rigid body on the object or its ancestors that has a b2Body. chain receives
// the objects walked through, ending at the body's object, or at the root when none is found.
// Bodies still pending are passed over, so createPendingBodies must run first.
RigidBody2D* findHome(Collider& c, std::vector<GameObject*>& chain) {
  chain.clear();
  for (GameObject* g = c.gameObject(); g; g = g->parent()) {
    chain.push_back(g);
    for (const auto& up : g->components())
      if (auto* rb = dynamic_cast<RigidBody2D*>(up.get()); rb && rb->inWorld() && rb->box2dBody()) return rb;
  }
  return nullptr;
}

// Tells cheaply whether the parents are still those findHome saw. For chain c, b, a it checks that
// c is under b and b under a. With a body at a, changes above it do not matter; without one, a
// must still be the root. A rigid body added in between is not noticed here, which is why
// bodyEnabled marks its subtree.
bool chainIntact(const std::vector<GameObject*>& chain, bool homed) {
  if (chain.empty()) return false;
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    if (chain[i]->parent() != chain[i + 1]) return false;
  return homed || chain.back()->parent() == nullptr;
}

}  // namespace

namespace physics_detail {

// Where the collider's local space sits in its body's frame: the 2x2 map (columns) and offset.
void placement(GameObject* go, GameObject* homeObj, float out[6]) {
  // The images of the origin and of both unit vectors give the object's axes in the world, with
  // rotation, scale and mirroring included.
  const Vec3 o3 = go->transformPoint(Vec3(0, 0, 0));
  const Vec3 x3 = go->transformPoint(Vec3(1, 0, 0));
  const Vec3 y3 = go->transformPoint(Vec3(0, 1, 0));
  const Vec2 o(o3.x, o3.y);
  const Vec2 ex = Vec2(x3.x, x3.y) - o, ey = Vec2(y3.x, y3.y) - o;
  const Vec3 hp3 = homeObj == go ? o3 : homeObj->position();
  const float ha = angleOf(homeObj->rotation());
  const float cs = std::cos(ha), sn = std::sin(ha);
  // Turns a world vector back by the body's angle. For a body at 90 degrees, cs is 0 and sn is 1,
  // so the world vector (0, 1) becomes (1, 0) in the body's frame.
  auto inv = [&](const Vec2& v) { return Vec2(cs * v.x + sn * v.y, -sn * v.x + cs * v.y); };
  const Vec2 a = inv(ex), b = inv(ey), t = inv(o - Vec2(hp3.x, hp3.y));
  out[0] = a.x;
  out[1] = a.y;
  out[2] = b.x;
  out[3] = b.y;
  out[4] = t.x;
  out[5] = t.y;
}

// A small tolerance keeps rounding in the transform from counting as a move.
bool placementDiffers(const float a[6], const float b[6]) {
  for (int i = 0; i < 6; ++i)
    if (std::fabs(a[i] - b[i]) > kPlaceEps) return true;
  return false;
}

}  // namespace physics_detail

// Replaces a collider's fixtures from scratch: hold its pairs, drop the old fixtures, find the
// body, record what is applied, then build. Running it again with nothing changed gives the same
// shapes. With no rigid body above it, the collider gets a static body of its own.
void Physics2D::rebuildCollider(Collider& c) {
  if (!c.registered_) return;
  createPendingBodies();
  GameObject* go = c.gameObject();
  // Pairs are held while the old fixtures exist, so that a touch lasting over the rebuild can
  // carry on.
  if (!c.fixtures_.empty()) impl_->setHeld(c);
  destroyFixtures(c);
  c.fixtures_.clear();
  // Read now, because unlist clears home_. The old body needs its mass worked out again if the
  // collider moves to another.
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
    // The collider was static before and has now come under a rigid body, so its own static body
    // is no longer needed.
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
      // The static body is kept over rebuilds and simply moved to where the object is.
      c.ownBody_->SetTransform(b2Vec2(p.x, p.y), a);
    }
    storeLocal(c.ownPose_, go);
    c.ownPose_.worldPos = Vec2(p.x, p.y);
    c.ownPose_.worldAngle = a;
    c.ownPose_.worldRot = go->rotation();
    body = c.ownBody_;
  }
  placement(go, homeObj, c.place_);
  // Recorded before the early return below. A collider with zero scale then counts as up to date,
  // and its error is not logged again at each check.
  c.appliedTrigger_ = c.isTrigger;
  c.appliedOffset_ = c.offset;
  c.appliedDensity_ = c.density;
  c.appliedMaterial_ = c.material;
  c.shapeApplied();
  c.needsBuild_ = false;

  const Vec2 col0(c.place_[0], c.place_[1]), col1(c.place_[2], c.place_[3]), t(c.place_[4], c.place_[5]);
  // The lengths of the two axes are the scale relative to the body, and are positive even for a
  // mirrored object.
  const float sx = glm::length(col0), sy = glm::length(col1);
  if (sx < 1e-6f || sy < 1e-6f) {
    log::error("physics: object " + go->name() + " has a zero scale; its collider has no shape");
    return;
  }
  // What remains after taking out the scale. Columns (0, 2) and (-3, 0) give scale (2, 3) and axes
  // (0, 1) and (-1, 0), a quarter turn. buildShapes applies the scale and map does the rest, so
  // the scale is not applied twice.
  const Vec2 m0 = col0 / sx, m1 = col1 / sy;
  // With axes (1, 0) and (0, -1) the cross product is -1: the shape is flipped and outlines change
  // their winding.
  const bool mirrored = cross(m0, m1) < 0;
  auto map = [&](const Vec2& v) { return b2Vec2(m0.x * v.x + m1.x * v.y + t.x, m0.y * v.x + m1.y * v.y + t.y); };

  ColliderShapes shapes;
  c.buildShapes(Vec2(sx, sy), shapes);
  const PhysicsMaterial mat = c.effectiveMaterial();
  b2FixtureDef fd;
  fd.friction = std::max(0.0f, mat.friction);
  fd.restitution = std::max(0.0f, mat.bounciness);
  fd.density = c.isTrigger ? 0.0f : std::max(0.0f, c.density.get());
  fd.isSensor = c.isTrigger;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  bool bad = false;
  for (const auto& poly : shapes.polygons) {
    std::vector<Vec2> pts;
    for (const Vec2& v : poly.points) {
      const b2Vec2 w = map(v);
      pts.emplace_back(w.x, w.y);
    }
    // Mapping can reverse the winding or bring points together. The hull restores the
    // counterclockwise order and removes what Box2D would not accept.
    const std::vector<Vec2> hull = convexHull(pts);
    // Box2D asserts on degenerate polygons, so they are left out here and reported once at the
    // end.
    if (hull.size() < 3 || hull.size() > static_cast<size_t>(b2_maxPolygonVertices) || signedArea(hull) < 1e-7f) {
      bad = true;
      continue;
    }
    b2Vec2 v[b2_maxPolygonVertices];
    for (size_t i = 0; i < hull.size(); ++i) v[i].Set(hull[i].x, hull[i].y);
    b2PolygonShape s;
    s.Set(v, static_cast<int32>(hull.size()));
    fd.shape = &s;
    // CreateFixture copies the shape, so the local one may go out of scope.
    c.fixtures_.push_back(body->CreateFixture(&fd));
  }
  for (const auto& circ : shapes.circles) {
    // Written as a negated comparison so that a radius that is not a number is turned away too.
    if (!(circ.radius > 1e-4f)) {
      bad = true;
      continue;
    }
    b2CircleShape s;
    // Only the centre is mapped. The radius already has its scale from buildShapes, and rotation
    // or mirroring does not change it.
    s.m_p = map(circ.center);
    s.m_radius = circ.radius;
    fd.shape = &s;
    c.fixtures_.push_back(body->CreateFixture(&fd));
  }
  for (const auto& ch : shapes.chains) {
    std::vector<b2Vec2> pts;
    for (const Vec2& v : ch.points) {
      const b2Vec2 w = map(v);
      // Box2D does not accept chain vertices this close together, so a point too near the last
      // kept one is dropped.
      if (pts.empty() || b2DistanceSquared(w, pts.back()) > b2_linearSlop * b2_linearSlop) pts.push_back(w);
    }
    if (ch.loop) {
      while (pts.size() > 2 && b2DistanceSquared(pts.front(), pts.back()) <= b2_linearSlop * b2_linearSlop) pts.pop_back();
      if (pts.size() < 3) {
        bad = true;
        continue;
      }
      // A mirror turns the winding over; the solid side must stay outside.
      if (mirrored) std::reverse(pts.begin(), pts.end());
      b2ChainShape s;
      s.CreateLoop(pts.data(), static_cast<int32>(pts.size()));
      fd.shape = &s;
      // One fixture holds the whole loop, with a child shape for each edge.
      c.fixtures_.push_back(body->CreateFixture(&fd));
      continue;
    }
    if (pts.size() < 2) {
      bad = true;
      continue;
    }
    if (ch.oneSided) {
      if (mirrored) std::reverse(pts.begin(), pts.end());
      // One-sided chains need a neighbour beyond each end. Continuing the end segments in a
      // straight line makes the ends act as if the edge went on: from (0,0) and (1,0), prev is
      // (-1,0).
      const b2Vec2 prev = pts[0] - (pts[1] - pts[0]);
      const b2Vec2 next = pts.back() + (pts.back() - pts[pts.size() - 2]);
      b2ChainShape s;
      s.CreateChain(pts.data(), static_cast<int32>(pts.size()), prev, next);
      fd.shape = &s;
      c.fixtures_.push_back(body->CreateFixture(&fd));
    } else {
      // A two-sided edge has no chain form in Box2D, so n points become n - 1 separate fixtures.
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        b2EdgeShape s;
        s.SetTwoSided(pts[i], pts[i + 1]);
        fd.shape = &s;
        c.fixtures_.push_back(body->CreateFixture(&fd));
      }
    }
  }
  // One message covers the rebuild however many shapes failed; the shapes that passed are in
  // place.
  if (bad) log::error("physics: object " + go->name() + ": a " + c.classInfo().name + " shape is too small or malformed; skipped");
}

// Brings a collider up to date with its fields and returns true when it was rebuilt. A new parent
// chain, shape, offset or density needs new fixtures. Trigger and material can be changed on the
// existing ones, and the result is then false.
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

// Field changes reach the world before a query; the queued bodies and colliders stay queued,
// as their objects' moves are for the step to follow.
void Physics2D::syncStructure() {
  Impl& m = *impl_;
  // Bodies come first, since fresh colliders look for one that has its b2Body. rebuildCollider
  // moves a fresh collider to its body's list or the static one, which is what ends the loop that
  // follows.
  createPendingBodies();
  while (!m.fresh.empty()) rebuildCollider(*m.fresh.back());
  m.sortQueues();
  for (size_t i = 0; i < m.queued.size(); ++i)
    if (RigidBody2D* rb = m.queued[i]) eachListed(rb->attached_, [&](Collider& c) { checkCollider(c); });
  // An entry can be null, or its collider may have gained a body since it was queued. Those on a
  // body's list are reached through that body instead.
  for (size_t i = 0; i < m.queuedStatics.size(); ++i)
    if (Collider* c = m.queuedStatics[i]; c && c->listed_ == Collider::Listed::Static) checkCollider(*c);
  // Settings follow the colliders, and mass comes last, so one calculation takes in the new
  // fixtures, type and rotation setting together.
  for (size_t i = 0; i < m.queued.size(); ++i)
    if (RigidBody2D* rb = m.queued[i]) applyBodyFields(*rb);
  applyPendingMass();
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
  // watching_ keeps the object from being watched twice, and onDisable from ending a watch that is
  // not there.
  if (!watching_) {
    gameObject()->watchTransform(this);
    watching_ = true;
  }
  sys_->colliderEnabled(*this);
}

void Collider::onDisable() {
  if (watching_) {
    gameObject()->unwatchTransform(this);
    watching_ = false;
  }
  if (sys_) sys_->colliderDisabled(*this);
}

// Queues the collider; checkCollider later compares the fields with the applied values and decides
// what has to be done.
void Collider::watchedFieldWritten() {
  if (sys_) sys_->colliderNoticed(*this);
}

void Collider::transformChanged() {
  // The pose of its own body being written into the body's object moves the shape with it.
  if (!sys_ || (home_ && sys_->writingBack(home_))) return;
  sys_->colliderNoticed(*this);
}

void Collider::onDestroy() {
  if (sys_) sys_->colliderDestroyed(*this);
}

void Collider::setTrigger(bool on) {
  isTrigger = on;
  // With a rebuild already due nothing is done here, because the rebuild reads isTrigger itself.
  // The material setters follow the same rule.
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
  material = std::nullopt;
  if (sys_ && registered_ && !needsBuild_) sys_->colliderMaterialChanged(*this);
}

void Collider::markShapeDirty() {
  needsBuild_ = true;
  watchedFieldWritten();
}

// Rebuilds at once instead of waiting for the queue. Outside the world only the flag is set.
void Collider::refresh() {
  needsBuild_ = true;
  if (sys_ && registered_) sys_->rebuildCollider(*this);
}

bool Collider::isTouching(const Collider* other) const { return other && sys_ && registered_ && sys_->colliderTouching(*this, *other); }

std::optional<Bounds2D> Collider::worldBounds() const {
  if (!registered_ || fixtures_.empty()) return std::nullopt;
  b2AABB all;
  all.lowerBound.SetZero();
  all.upperBound.SetZero();
  // Until a first box is found there is nothing to combine with. Starting from the zero box would
  // stretch the bounds to the origin: a shape from x 5 to 6 would report 0 to 6.
  bool any = false;
  for (const b2Fixture* f : fixtures_) {
    const b2Shape* shape = f->GetShape();
    const b2Transform& xf = f->GetBody()->GetTransform();
    // A chain has one child per edge, and ComputeAABB covers a single child, so the children are
    // combined.
    for (int32 i = 0; i < shape->GetChildCount(); ++i) {
      b2AABB box;
      shape->ComputeAABB(&box, xf, i);
      if (any) all.Combine(box);
      else all = box;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return Bounds2D{{all.lowerBound.x, all.lowerBound.y}, {all.upperBound.x, all.upperBound.y}};
}

// Walks the contacts of the whole body, which may carry several colliders, and picks the other
// side only where this collider takes part. Contacts whose boxes overlap without the shapes
// touching are passed over.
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

}  // namespace pl
