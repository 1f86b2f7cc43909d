// The physics system: world settings, the layer collision matrix, scene settings, and the
// fixed step that syncs poses in and out of Box2D.
#include "platform/physics/PhysicsWorld.h"

namespace pl {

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
Physics2D::StepWork Physics2D::lastStepWork() const { return impl_->stepWork; }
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
    const bool scaleChanged = !pc.valid || go->localScale() != pc.localScale || go->parent() != pc.parent || ancestorScaleChanged(go, pc);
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
  // Bodies and static colliders that heard of a change since the last step, in list order.
  m.sortQueues();
  std::swap(m.taken, m.queued);
  m.queued.clear();
  std::swap(m.takenStatics, m.queuedStatics);
  m.queuedStatics.clear();
  ++m.stepSerial;
  m.stepWork = {};
  m.stepBodies.clear();
  m.post.clear();
  for (RigidBody2D* p : m.taken) {
    RigidBody2D& rb = *p;
    rb.queueIndex_ = RigidBody2D::kNotQueued;
    if (!rb.registered_ || !rb.body_) continue;
    ++m.stepWork.looked;
    applyBodyFields(rb);
    followObject(rb);
    GameObject* bo = rb.gameObject();
    eachListed(rb.attached_, [&](Collider& c) {
      if (checkCollider(c)) return;
      if (rb.poseMoved_ || c.gameObject() != bo) followShape(c, bo);
    });
    b2Body* b = rb.body_;
    const bool settled = b->GetType() == b2_staticBody || (!b->IsAwake() && rb.pose_.valid && !rb.frameMotion_);
    m.stepBodies.push_back({b, &rb, settled});
  }
  m.taken.clear();
  // Static colliders follow their objects.
  for (Collider* p : m.takenStatics) {
    Collider& c = *p;
    c.queueIndex_ = Collider::kNotQueued;
    if (c.listed_ != Collider::Listed::Static) continue;
    ++m.stepWork.looked;
    if (checkCollider(c) || !c.ownBody_) continue;
    GameObject* go = c.gameObject();
    if (poseUnchanged(go, c.ownPose_)) continue;
    const Vec3 wp = go->position();
    const Quat wr = go->rotation();
    const float wa = angleOf(wr);
    bool check = !c.ownPose_.valid || go->localScale() != c.ownPose_.localScale || go->parent() != c.ownPose_.parent ||
                 ancestorScaleChanged(go, c.ownPose_) || rotationDiffers(wr, c.ownPose_.worldRot);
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
  }
  m.takenStatics.clear();
  applyPendingMass();

  m.world.Step(dt, m.velocityIterations, m.positionIterations);

  // Bodies that may have moved write their pose into their objects, in the order of `bodies`:
  // those looked at above unless they were asleep before and after, those awake after the last
  // step (one may have fallen asleep in this one), and those awake now. A body woken between
  // steps is awake now: waking resets its sleep timer, so it cannot fall asleep within one step.
  std::vector<uint64_t>& mark = m.bodyMark;
  auto add = [&](RigidBody2D* rb) {
    if (!rb || mark[rb->index_] == m.stepSerial) return;
    mark[rb->index_] = m.stepSerial;
    m.post.push_back(rb);
  };
  for (const Impl::StepBody& sb : m.stepBodies)
    if (!sb.settled || sb.body->IsAwake()) add(sb.rb);
  // Still awake ones are found below.
  for (const Impl::AwakeBody& ab : m.awake)
    if (ab.rb && !ab.body->IsAwake()) add(ab.rb);
  m.awake.clear();
  for (b2Body* b = m.world.GetBodyList(); b; b = b->GetNext())
    if (b->IsAwake())
      if (auto* rb = reinterpret_cast<RigidBody2D*>(b->GetUserData().pointer)) m.awake.push_back({rb, b});
  // The components lie all over the heap: each is asked for ahead of its turn.
  for (size_t i = 0; i < m.awake.size(); ++i) {
    if (i + 8 < m.awake.size()) __builtin_prefetch(m.awake[i + 8].rb);
    RigidBody2D* rb = m.awake[i].rb;
    add(rb);
    rb->awakeIndex_ = i;
  }
  // Into the order of `bodies`: sorted when few, read off the marks when many.
  if (m.post.size() * 8 < m.bodies.size()) {
    std::sort(m.post.begin(), m.post.end(), [](const RigidBody2D* a, const RigidBody2D* b) { return a->index_ < b->index_; });
  } else {
    m.post.clear();
    for (size_t i = 0; i < m.bodies.size(); ++i)
      if (mark[i] == m.stepSerial) m.post.push_back(m.bodies[i]);
  }
  for (size_t i = 0; i < m.post.size(); ++i) {
    if (i + 8 < m.post.size()) __builtin_prefetch(m.post[i + 8]);
    if (i + 4 < m.post.size()) __builtin_prefetch(m.post[i + 4]->gameObject());
    RigidBody2D* rb = m.post[i];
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
    const float d = a - pc.worldAngle;
    const float da = std::fabs(d) <= kPi ? d : wrapAngle(d);  // the remainder of a smaller turn is itself
    const bool angChanged = std::fabs(da) > 1e-7f;
    if (!posChanged && !angChanged && pc.valid) continue;
    ++m.stepWork.written;
    GameObject* go = rb->gameObject();
    // As setPosition(p) and setRotation(turn * rotation()) with the parent's world transform
    // worked out once, in one write. The watchers on the object are this body and its colliders,
    // which move with it: only watchers below the object hear of it.
    GameObject* parent = go->parent();
    Vec3 lp = go->localPosition();
    Quat lr = go->localRotation();
    if (posChanged) lp = parent ? parent->inverseTransformPoint(Vec3(p.x, p.y, parent->transformPoint(lp).z)) : Vec3(p.x, p.y, lp.z);
    Quat pr = identityRotation();
    if (angChanged) {
      const Quat turn = glm::angleAxis(da, Vec3(0, 0, 1));
      if (parent) {
        pr = parent->rotation();
        // Under an unturned parent (map layers) both products with pr leave their factor as is.
        lr = pr == identityRotation() ? turn * glm::normalize(lr) : glm::inverse(pr) * (turn * glm::normalize(pr * lr));
      } else {
        lr = turn * lr;
      }
    }
    m.writingBack = rb;
    go->setLocalPose(lp, lr, false);
    m.writingBack = nullptr;
    if (angChanged)
      pc.worldRot = !parent ? go->localRotation()
                    : pr == identityRotation() ? glm::normalize(go->localRotation())
                                               : glm::normalize(pr * go->localRotation());
    storeLocal(pc, go);
    pc.worldPos = Vec2(p.x, p.y);
    pc.worldAngle = a;
  }
  m.flush(true);
}

}  // namespace pl
