// RigidBody2D: bodies entering and leaving the world, their settings and mass, and the
// component's own operations.
#include "platform/physics/PhysicsWorld.h"

namespace pl {

// ---- bodies -----------------------------------------------------------------------------------

// Colliders at and below `go`: their body may have changed.
void Physics2D::markSubtree(GameObject* go) {
  // Colliders that are not registered get the flag but are not queued, since colliderEnabled puts
  // them on the new list later. The walk goes through nested rigid bodies too; a collider under a
  // nearer body simply finds that same body again when it is rebuilt.
  for (const auto& up : go->components())
    if (auto* c = dynamic_cast<Collider*>(up.get())) {
      c->needsBuild_ = true;
      if (c->registered_) impl_->colliderNoticed(*c);
    }
  for (GameObject* ch : go->children()) markSubtree(ch);
}

// Only registers the component. The b2Body is made later by createPendingBodies, which
// pendingBodies tells there is work to do. index_ is the slot in bodies, and bodyMark grows in
// step so that the same index serves both. The subtree is marked because colliders that were
// static, or belonged to a body higher up, may now belong here.
void Physics2D::bodyEnabled(RigidBody2D& rb) {
  if (rb.registered_) return;
  rb.registered_ = true;
  rb.index_ = impl_->bodies.size();
  impl_->bodies.push_back(&rb);
  impl_->bodyMark.push_back(0);
  ++impl_->pendingBodies;
  markSubtree(rb.gameObject());
}

void Physics2D::bodyDisabled(RigidBody2D& rb) {
  if (!rb.registered_) return;
  if (rb.body_) {
    // The velocities are kept on the component, the angular one in radians, so that a body created
    // after a later enable starts with them.
    const b2Vec2 v = rb.body_->GetLinearVelocity();
    rb.pendingVel_ = Vec2(v.x, v.y);
    rb.pendingAngVel_ = rb.body_->GetAngularVelocity();
    // Has to come before DestroyBody, which destroys the body's contacts and so the means of
    // finding its neighbours.
    wakeContacts(rb.body_);
    impl_->world.DestroyBody(rb.body_);
    rb.body_ = nullptr;
  } else {
    // No b2Body was made yet, so this component is still in the count that bodyEnabled raised.
    --impl_->pendingBodies;
  }
  // Its colliders go back to the new list, to find another body or turn static.
  while (!rb.attached_.empty()) {
    // Taking the last entry lets unlist pop it, so the list shrinks by one on each pass and the
    // loop ends.
    Collider* c = rb.attached_.back();
    if (!c->fixtures_.empty()) impl_->setHeld(*c);
    // DestroyBody has already freed these fixtures. The pointers are dropped without another
    // destroy call.
    c->fixtures_.clear();  // went with the body
    c->needsBuild_ = true;
    // unlist finds the old slot through index_ and listed_, so it must run before both are
    // overwritten for the new list.
    unlist(*c);
    c->index_ = impl_->fresh.size();
    c->listed_ = Collider::Listed::Fresh;
    impl_->fresh.push_back(c);
  }
  rb.registered_ = false;
  // The mass queue holds raw pointers. An entry left behind would be followed by applyPendingMass
  // after the component has gone.
  if (rb.massDirty_) {
    rb.massDirty_ = false;
    auto& q = impl_->massQueue;
    q.erase(std::remove(q.begin(), q.end(), &rb), q.end());
  }
  // Removal by moving the last entry into the gap. With five bodies and index 1 leaving, body 4
  // moves to slot 1 and its index_ becomes 1. bodyMark repeats the move to stay parallel. When the
  // leaving body is itself the last, the assignments write it onto itself and the pop removes it.
  auto& v = impl_->bodies;
  v[rb.index_] = v.back();
  v[rb.index_]->index_ = rb.index_;
  v.pop_back();
  impl_->bodyMark[rb.index_] = impl_->bodyMark.back();
  impl_->bodyMark.pop_back();
  rb.pose_.valid = false;
  rb.frameMotion_ = false;
  impl_->unqueueBody(rb);
}

// A body still waiting for its b2Body is skipped, since createPendingBodies queues it when it is
// made.
void Physics2D::bodyNoticed(RigidBody2D& rb) {
  if (rb.registered_ && rb.body_) impl_->queueBody(rb);
}

void Physics2D::colliderNoticed(Collider& c) {
  if (c.registered_) impl_->colliderNoticed(c);
}

// The null test matters: with no write in progress impl_->writingBack can be null too, and a null
// rb would then compare equal.
bool Physics2D::writingBack(const RigidBody2D* rb) const { return rb && impl_->writingBack == rb; }

// Puts c at the end of its body's list, or of the static list when home is null. The collider must
// be off its former list first, because home_, listed_ and index_ describe one place at a time.
void Physics2D::list(Collider& c, RigidBody2D* home) {
  c.home_ = home;
  std::vector<Collider*>& v = home ? home->attached_ : impl_->statics;
  c.listed_ = home ? Collider::Listed::Attached : Collider::Listed::Static;
  c.index_ = v.size();
  v.push_back(&c);
}

// Takes c off whichever list holds it by moving the last entry into its slot and correcting that
// entry's index_. Order within the lists is therefore not kept. home_ is null afterwards, so
// callers that need the old body must read it first.
void Physics2D::unlist(Collider& c) {
  if (c.listed_ == Collider::Listed::Static) impl_->unqueueStatic(c);
  std::vector<Collider*>* v = nullptr;
  switch (c.listed_) {
    case Collider::Listed::Fresh: v = &impl_->fresh; break;
    case Collider::Listed::Static: v = &impl_->statics; break;
    case Collider::Listed::Attached: v = c.home_ ? &c.home_->attached_ : nullptr; break;
    case Collider::Listed::None: break;
  }
  // The slot is checked to hold c itself, so a stale index cannot remove another collider.
  if (v && c.index_ < v->size() && (*v)[c.index_] == &c) {
    (*v)[c.index_] = v->back();
    (*v)[c.index_]->index_ = c.index_;
    v->pop_back();
  }
  c.listed_ = Collider::Listed::None;
  c.home_ = nullptr;
}

namespace {
// ResetMassData first works out mass, centre and inertia from the fixtures' densities. A positive
// rb.mass then replaces the mass and scales the inertia by the same ratio, keeping the centre. If
// the fixtures give mass 2 and inertia 3 and rb.mass is 10, k is 5 and the inertia becomes 15. A
// mass of zero or less leaves the density result in place.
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
      // Without mass from the fixtures there is no inertia to scale. The mass sits at the body's
      // origin, and zero inertia means torques do not turn the body.
      md.center.SetZero();
      md.I = 0;
    }
    md.mass = rb.mass;
    b->SetMassData(&md);
  }
}
}  // namespace

// Flushes the whole mass queue, so other bodies waiting in it get their mass now as well.
void Physics2D::applyBodyFieldsNow(RigidBody2D& rb) {
  applyBodyFields(rb);
  applyPendingMass();
}

// applied_ holds the values last given to Box2D, and a setting is passed on only when it differs.
// Mass changes are queued rather than made here, so that several causes lead to one calculation.
void Physics2D::applyBodyFields(RigidBody2D& rb) {
  b2Body* b = rb.body_;
  if (!b) return;
  auto& ap = rb.applied_;
  const BodyType want = checkedType(rb.bodyType);
  if (want != ap.type) {
    // Box2D drops the body's contacts on a type change; pairs that still touch carry on.
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
      if (Collider* c = colliderOf(f)) impl_->setHeld(*c);
    // The neighbours are reached through the contacts, which SetType is about to destroy.
    wakeContacts(b);
    b->SetType(toBox2d(want));
    ap.type = want;
    // SetType recomputes the mass from the fixtures, which discards a mass set by applyMass.
    markMass(&rb);
  }
  if (rb.gravityScale != ap.gravityScale) {
    b->SetGravityScale(rb.gravityScale);
    // Changing the scale does not wake a body in Box2D; a sleeping one would hang where it is
    // despite its new gravity.
    b->SetAwake(true);
    ap.gravityScale = rb.gravityScale;
  }
  if (rb.fixedRotation != ap.fixedRotation) {
    b->SetFixedRotation(rb.fixedRotation);
    ap.fixedRotation = rb.fixedRotation;
    // SetFixedRotation also resets the mass data, so the component's own mass has to be put back.
    markMass(&rb);
  }
  if (rb.bullet != ap.bullet) {
    b->SetBullet(rb.bullet);
    ap.bullet = rb.bullet;
  }
  if (rb.linearDrag != ap.linearDrag) {
    // Box2D gets the clamped value but applied_ keeps the raw one. A drag of -1 thus sets damping
    // 0 once and is not seen as a change again.
    b->SetLinearDamping(std::max(0.0f, rb.linearDrag.get()));
    ap.linearDrag = rb.linearDrag;
  }
  if (rb.angularDrag != ap.angularDrag) {
    b->SetAngularDamping(std::max(0.0f, rb.angularDrag.get()));
    ap.angularDrag = rb.angularDrag;
  }
  if (rb.mass != ap.mass) {
    ap.mass = rb.mass;
    markMass(&rb);
  }
}

// massDirty_ doubles as the mark of being in the queue, so a body is entered once however many
// colliders or settings ask for it.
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
  d.linearDamping = std::max(0.0f, rb.linearDrag.get());
  d.angularDamping = std::max(0.0f, rb.angularDrag.get());
  // A static body does not move, so the kept velocities are left out of its definition.
  if (d.type != b2_staticBody) {
    d.linearVelocity.Set(vel.x, vel.y);
    d.angularVelocity = angVel;
  }
  // Box2D keeps this address for the life of the body, so the component must not move or be freed
  // before bodyDisabled destroys the body.
  d.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
  return world.CreateBody(&d);
}
}  // namespace

void Physics2D::createPendingBodies() {
  Impl& m = *impl_;
  if (m.pendingBodies <= 0) return;
  for (RigidBody2D* rb : m.bodies) {
    if (rb->body_) continue;
    rb->body_ = createBody(m.world, *rb, rb->pendingVel_, rb->pendingAngVel_);
    // Matches what createBody just passed on, so the next applyBodyFields finds no differences.
    // Mass is not part of b2BodyDef, hence the markMass that follows.
    rb->applied_ = {checkedType(rb->bodyType), rb->gravityScale, rb->mass, rb->linearDrag, rb->angularDrag, rb->fixedRotation, rb->bullet};
    markMass(rb);
    rb->pose_.valid = false;
    m.queueBody(*rb);
  }
  m.pendingBodies = 0;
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
  // Velocity lives in the b2Body once there is one, so it is exposed through accessors rather than
  // as a stored field.
  c.property<Vec2>("velocity", [](RigidBody2D& r) { return r.velocity(); }, [](RigidBody2D& r, const Vec2& v) { r.setVelocity(v); });
  c.property<float>("angularVelocity", [](RigidBody2D& r) { return r.angularVelocity(); },
                    [](RigidBody2D& r, const float& v) { r.setAngularVelocity(v); });
}

void RigidBody2D::onEnable() {
  sys_ = &Physics2D::of(gameObject()->engine());
  if (!watching_) {
    gameObject()->watchTransform(this);
    watching_ = true;
  }
  sys_->bodyEnabled(*this);
}

void RigidBody2D::onDisable() {
  if (watching_) {
    gameObject()->unwatchTransform(this);
    watching_ = false;
  }
  if (sys_) sys_->bodyDisabled(*this);
}

void RigidBody2D::watchedFieldWritten() {
  if (sys_) sys_->bodyNoticed(*this);
}

// Not told of its own pose being written back: that write skips the object's own watchers.
void RigidBody2D::transformChanged() {
  if (sys_) sys_->bodyNoticed(*this);
}

// With a body the change takes effect at once. Without one the field alone is enough, because
// createBody reads it. The next two setters work alike.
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

// Degrees per second outside, radians per second in Box2D and in pendingAngVel_.
float RigidBody2D::angularVelocity() const { return glm::degrees(body_ ? body_->GetAngularVelocity() : pendingAngVel_); }

void RigidBody2D::setAngularVelocity(float degPerSec) {
  const float w = glm::radians(degPerSec);
  if (body_) body_->SetAngularVelocity(w);
  else pendingAngVel_ = w;
}

// A force acts over a step, so with no body there is nothing to keep and it is dropped. addImpulse
// can instead be turned into a velocity.
void RigidBody2D::addForce(const Vec2& f) {
  if (body_) body_->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
}

void RigidBody2D::addImpulse(const Vec2& i) {
  // Impulse over mass is the change in velocity: an impulse of 6 on mass 2 adds 3. With no
  // positive mass given, the density-based mass is not known yet, and the impulse is dropped.
  if (body_) body_->ApplyLinearImpulseToCenter(b2Vec2(i.x, i.y), true);
  else if (mass > 0) pendingVel_ += i / mass.get();
}

// Moves the object, not the b2Body; transformChanged then queues the body. Until the queue is
// worked through, position() still returns the body's old place. The object's z is kept.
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

}  // namespace pl
