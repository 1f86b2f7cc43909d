#pragma once
// 2D physics for scene objects, on Box2D.
//
//   RigidBody2D       a physics body on an object: dynamic, kinematic or static.
//   Collider          the shapes: BoxCollider2D, CircleCollider2D, CapsuleCollider2D,
//                     PolygonCollider2D, EdgeCollider2D, ChainCollider2D (outlines). A
//                     collider belongs to the body of the nearest RigidBody2D on its object or
//                     on an ancestor (it becomes part of that body and moves with it); with
//                     none it is static, on a body of its own.
//   Physics2D         the engine system: world, gravity, layer collision matrix, ray casts.
//
// Contact events (Behaviour::onContactBegin/End, onTriggerBegin/End) go to the behaviours of
// the object that owns the collider, never to its parent's: a trigger child of the player (a feet
// sensor) reports to its own behaviours although its shape is part of the player's body, and the
// player's behaviours hear only about the player's own colliders. A pair of colliders begins
// touching once and ends once, however many Box2D contacts (capsule parts, edge segments) make it
// up. Solid events are for two non-trigger colliders; trigger events when either is a trigger.
// Of the two sides, the collider that entered the world first hears first.
//
// Events are collected during the physics step and delivered after it, so handlers may create,
// destroy, deactivate, re-layer or re-parent objects, switch body types and toggle triggers.
// Begin events reach behaviours that are active and enabled. An end event reaches every behaviour
// that could have had the begin: also those of an object that was just deactivated (its colliders
// leave the world, so its pairs end), so begin/end stay balanced. Nothing reaches a behaviour of
// a destroyed object. When an object is destroyed, the objects it touched get their end events
// in the same end of frame (the destroyed object is still readable as `other` then). Ends caused
// by deactivation or disabled colliders arrive after the next step or at the end of the frame,
// whichever is first. Switching isTrigger while touching ends the old kind and begins the new one;
// a layer change that stops a pair from colliding ends it at the next step. Reshaping a collider
// (a growing capsule) or moving it to another body keeps its pairs: no end/begin flicker.
// Box2D makes no contacts between two non-dynamic bodies, so a static or kinematic trigger only
// notices dynamic bodies.
//
// Transforms: after each step a moving body's pose is written into its object (world position
// and rotation about z; the object's own x/y rotation, e.g. a 180° y mirror, is kept). Before each
// step an object moved by code or a tween teleports its dynamic body (velocity kept); a kinematic
// body moved that way is swept there with a velocity instead, so bodies standing on it are carried
// and nothing tunnels. A body whose object is carried by a moving parent (the player parented to a
// moving platform) moves with the parent during the step, and velocity()/setVelocity() are then
// relative to that parent. Shapes follow the object's scale and mirror (a mirrored object's
// offsets flip in x). A code move longer than 1 unit in one step is always a teleport.
//
// Layers: every object has a physics layer 0..31. Whether two layers collide is scene data,
// read from the scene file: "physics": {"ignore": [[a, b], ...], "gravity": [x, y]} (all pairs
// not listed collide). Ignored pairs neither collide nor report overlaps.
//
// Units are world units (1 unit = 100 px of art), seconds, kilograms; angles in degrees.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Watched.h"

class b2Body;
class b2Fixture;
class b2World;

namespace pl {

class Physics2D;
class RigidBody2D;
class Collider;

// An axis-aligned box in world units.
struct Bounds2D {
  Vec2 min{0, 0}, max{0, 0};
  Vec2 center() const { return (min + max) * 0.5f; }
};

// Friction and bounciness of a collider's surface. Box2D mixes two surfaces' friction as the
// geometric mean and takes the larger bounciness.
struct PhysicsMaterial {
  float friction = 0.4f;
  float bounciness = 0.0f;
  bool operator==(const PhysicsMaterial&) const = default;
};

// In data: {"friction": 0, "bounciness": 0}; a collider's "material" may also be null (none).
template <>
struct Codec<PhysicsMaterial> {
  static Json write(const PhysicsMaterial& m, WriteContext&) { return Json{{"friction", m.friction}, {"bounciness", m.bounciness}}; }
  static void read(PhysicsMaterial& m, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) detail::typeError(ctx, "physics material", j);
    PhysicsMaterial out;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!it.value().is_number()) detail::typeError(ctx, "number", it.value());
      if (it.key() == "friction") out.friction = it.value().get<float>();
      else if (it.key() == "bounciness") out.bounciness = it.value().get<float>();
      else throw ReflectError(ctx.where() + ": unknown physics material key '" + it.key() + "'");
    }
    m = out;
  }
};
template <>
struct Codec<std::optional<PhysicsMaterial>> {
  static Json write(const std::optional<PhysicsMaterial>& m, WriteContext& w) {
    return m ? Codec<PhysicsMaterial>::write(*m, w) : Json(nullptr);
  }
  static void read(std::optional<PhysicsMaterial>& m, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
      m.reset();
      return;
    }
    PhysicsMaterial v;
    Codec<PhysicsMaterial>::read(v, j, ctx);
    m = v;
  }
};

// Data values 0, 1, 2.
enum class BodyType : int { Dynamic = 0, Kinematic = 1, Static = 2 };

constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

struct RaycastHit {
  GameObject* object = nullptr;  // the collider's object
  Collider* collider = nullptr;
  RigidBody2D* body = nullptr;   // the collider's body, if it has one
  Vec2 point{0, 0};
  Vec2 normal{0, 0};
  float distance = 0;            // from the origin along the ray
};

// A kept ray result reads as {"point", "normal", "distance"}, or null for no hit (the object it
// hit may be gone since, so it is not shown). Only a cast makes one: writing any value (a copy
// of the object, the console's `set`) leaves no result, as before the first cast.
template <>
struct Codec<std::optional<RaycastHit>> {
  static Json write(const std::optional<RaycastHit>& h, WriteContext& w) {
    if (!h) return Json(nullptr);
    return Json{{"point", Codec<Vec2>::write(h->point, w)}, {"normal", Codec<Vec2>::write(h->normal, w)}, {"distance", h->distance}};
  }
  static void read(std::optional<RaycastHit>& h, const Json&, ReadContext&) { h.reset(); }
};

// Where the previous physics step left an object's body, to tell code moves from physics moves.
// The parents' own local transforms are kept too, so an object under unmoved parents (a map's
// layer objects) is seen as unchanged without working out its world transform.
struct PoseCache {
  struct Ancestor {
    const GameObject* object;
    Vec3 localPos;
    Quat localRot;
    Vec3 localScale;
  };
  bool valid = false;
  GameObject* parent = nullptr;
  Vec3 localPos{0, 0, 0};
  Quat localRot{1, 0, 0, 0};
  Vec3 localScale{1, 1, 1};
  Vec2 worldPos{0, 0};
  float worldAngle = 0;  // radians
  Quat worldRot{1, 0, 0, 0};
  // Parent first, up to the root: the nearest few in place (no allocation to reach them).
  static constexpr int kNear = 3;
  int depth = 0;
  Ancestor near[kNear] = {};
  std::vector<Ancestor> far;
  const Ancestor& ancestor(int k) const { return k < kNear ? near[k] : far[static_cast<size_t>(k - kNear)]; }
  void clearAncestors() {
    depth = 0;
    far.clear();
  }
  void addAncestor(const Ancestor& a) {
    if (depth < kNear) near[depth] = a;
    else far.push_back(a);
    ++depth;
  }
};

// ---- bodies -------------------------------------------------------------------------------

class RigidBody2D : public Behaviour, private FieldWatcher {
  PL_CLASS(RigidBody2D)
 public:
  // Data fields. They may also be assigned directly at run time; the body picks changes up
  // before the next step (the setters apply them at once).
  Watched<BodyType> bodyType{this, BodyType::Dynamic};
  Watched<float> gravityScale{this, 1.0f};
  Watched<bool> fixedRotation{this, true};
  Watched<float> mass{this, 1.0f};         // > 0: the body's mass; 0: from the colliders' densities
  Watched<float> linearDrag{this, 0.0f};
  Watched<float> angularDrag{this, 0.05f};
  Watched<bool> bullet{this, false};       // continuous collision against other moving bodies (fast small bodies)

  BodyType type() const { return bodyType; }
  void setBodyType(BodyType t);
  void setGravityScale(float g);
  void setFixedRotation(bool on);

  Vec2 velocity() const;
  void setVelocity(const Vec2& v);
  float angularVelocity() const;  // degrees per second
  void setAngularVelocity(float degPerSec);
  void addForce(const Vec2& force);      // for this step, at the centre of mass
  void addImpulse(const Vec2& impulse);  // changes the velocity at once
  // Moves the object; a kinematic body is swept there during the next step.
  void movePosition(const Vec2& worldPos);
  Vec2 position() const;     // the body's world position (the object's, before the body exists)
  bool isAwake() const;
  void wakeUp();

  // Engine side.
  bool inWorld() const { return registered_; }
  void onEnable() override;
  void onDisable() override;
  void transformChanged() override;
  b2Body* box2dBody() const { return body_; }

 private:
  friend class Physics2D;
  void watchedFieldWritten() override;
  struct Applied {
    BodyType type = BodyType::Dynamic;
    float gravityScale = 1, mass = 1, linearDrag = 0, angularDrag = 0.05f;
    bool fixedRotation = true, bullet = false;
  };
  Physics2D* sys_ = nullptr;
  b2Body* body_ = nullptr;
  bool registered_ = false;
  size_t index_ = 0;
  bool massDirty_ = false;
  Applied applied_;
  Vec2 pendingVel_{0, 0};  // velocity set before the body exists
  float pendingAngVel_ = 0;
  PoseCache pose_;
  bool poseMoved_ = false;   // the object moved (or was re-scaled) since the last step
  bool frameMotion_ = false; // a velocity of the parent (or of the object's own move) is added for this step
  Vec2 frameVel_{0, 0};
  float frameAngVel_ = 0;
  std::vector<Collider*> attached_;  // colliders that are part of this body
  // Change notices: the body is looked at before the next step only when something changed.
  size_t queueIndex_ = kNotQueued;    // slot in the system's list of bodies to look at
  size_t awakeIndex_ = kNotQueued;    // slot in the list of bodies awake after the last step
  bool watching_ = false;
  static constexpr size_t kNotQueued = static_cast<size_t>(-1);
};

// ---- colliders ----------------------------------------------------------------------------

// Shapes a collider produces, in the collider object's local space with its scale applied.
struct ColliderShapes {
  struct Polygon {
    std::vector<Vec2> points;  // convex, at most 8
  };
  struct Circle {
    Vec2 center;
    float radius;
  };
  struct Chain {
    std::vector<Vec2> points;
    bool oneSided;
    bool loop = false;  // closed, solid on the left of the point order (a one-sided Box2D loop)
  };
  std::vector<Polygon> polygons;
  std::vector<Circle> circles;
  std::vector<Chain> chains;
};

class Collider : public Behaviour, protected FieldWatcher {
  PL_CLASS(Collider)
 public:
  // Data fields; assignments are picked up before the next step, setters apply at once.
  Watched<bool> isTrigger{this, false};
  Watched<Vec2> offset{this, Vec2(0, 0)};
  Watched<float> density{this, 1.0f};  // used when the body's mass is 0; triggers add no mass
  Watched<std::optional<PhysicsMaterial>> material{this, std::nullopt};  // none: friction 0.4, bounciness 0

  void setTrigger(bool on);
  void setOffset(const Vec2& o);
  void setMaterial(const PhysicsMaterial& m);
  void clearMaterial();
  PhysicsMaterial effectiveMaterial() const { return material.get().value_or(PhysicsMaterial{}); }

  // The body this collider is part of (null: a static collider on a body of its own).
  RigidBody2D* attachedBody() const { return home_; }
  // Touching state as of the last physics step.
  bool isTouching(const Collider* other) const;
  bool isTouchingLayers(uint32_t layerMask = kAllLayers) const;
  // The world-space box around all of this collider's shapes as built for the physics world,
  // whatever their kind; none while the collider has no shapes (disabled, not yet built).
  std::optional<Bounds2D> worldBounds() const;
  // Rebuilds the shapes now (they are also rebuilt before the next step after any change).
  void refresh();

  // Engine side.
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void transformChanged() override;
  const std::vector<b2Fixture*>& fixtures() const { return fixtures_; }
  // Shapes in local space with `scale` applied (the object's scale in the body's frame).
  virtual void buildShapes(const Vec2& scale, ColliderShapes& out) const = 0;

 protected:
  // Shape fields changed since the last build?
  virtual bool shapeChanged() const = 0;
  virtual void shapeApplied() = 0;
  void markShapeDirty();
  void watchedFieldWritten() override;

 private:
  friend class Physics2D;
  Physics2D* sys_ = nullptr;
  std::vector<b2Fixture*> fixtures_;
  b2Body* ownBody_ = nullptr;      // static body of a collider without a RigidBody2D
  enum class Listed { None, Fresh, Static, Attached };
  RigidBody2D* home_ = nullptr;    // kept valid: a body clears it when it leaves the world
  bool registered_ = false;        // in the world (enabled and active)
  int pairRecords_ = 0;            // contact pairs that name this collider
  uint64_t serial_ = 0;            // order of entering the world: the earlier side hears first
  Listed listed_ = Listed::None;   // which list holds it: new, static, or its body's
  size_t index_ = 0;
  bool needsBuild_ = true;
  bool held_ = false;              // rebuilt: its pairs count as touching until the next step
  bool appliedTrigger_ = false;
  Vec2 appliedOffset_{0, 0};
  float appliedDensity_ = 1;
  std::optional<PhysicsMaterial> appliedMaterial_;
  std::vector<GameObject*> chain_;  // the object, its parents up to the body's object (or the root)
  float place_[6] = {1, 0, 0, 1, 0, 0};  // local -> body frame: column-major 2x2, then translation
  PoseCache ownPose_;              // for the own static body
  size_t queueIndex_ = kNotQueued; // slot in the system's list of static colliders to look at
  bool watching_ = false;
  static constexpr size_t kNotQueued = static_cast<size_t>(-1);
};

class BoxCollider2D : public Collider {
  PL_CLASS(BoxCollider2D)
 public:
  Watched<Vec2> size{this, Vec2(1, 1)};
  void setSize(const Vec2& s);
  void buildShapes(const Vec2& scale, ColliderShapes& out) const override;

 protected:
  bool shapeChanged() const override { return size != built_; }
  void shapeApplied() override { built_ = size; }

 private:
  Vec2 built_{1, 1};
};

class CircleCollider2D : public Collider {
  PL_CLASS(CircleCollider2D)
 public:
  Watched<float> radius{this, 0.5f};
  void setRadius(float r);
  void buildShapes(const Vec2& scale, ColliderShapes& out) const override;

 protected:
  bool shapeChanged() const override { return radius != built_; }
  void shapeApplied() override { built_ = radius; }

 private:
  float built_ = 0.5f;
};

// A capsule: a box with round ends (made of a box and two circles). Vertical: the ends are at
// the top and bottom and the width is size.x; a capsule no longer than it is wide is a circle.
class CapsuleCollider2D : public Collider {
  PL_CLASS(CapsuleCollider2D)
 public:
  enum class Direction : int { Vertical = 0, Horizontal = 1 };
  Watched<Vec2> size{this, Vec2(0.5f, 1.0f)};
  Watched<Direction> direction{this, Direction::Vertical};
  void setSize(const Vec2& s);
  void buildShapes(const Vec2& scale, ColliderShapes& out) const override;

 protected:
  bool shapeChanged() const override { return size != built_ || direction != builtDir_; }
  void shapeApplied() override {
    built_ = size;
    builtDir_ = direction;
  }

 private:
  Vec2 built_{0.5f, 1.0f};
  Direction builtDir_ = Direction::Vertical;
};

// A closed outline (any simple polygon; concave ones are split into triangles).
class PolygonCollider2D : public Collider {
  PL_CLASS(PolygonCollider2D)
 public:
  Watched<std::vector<Vec2>> points{this, {}};
  void setPoints(std::vector<Vec2> p);
  void buildShapes(const Vec2& scale, ColliderShapes& out) const override;

 protected:
  bool shapeChanged() const override { return points != built_; }
  void shapeApplied() override { built_ = points; }

 private:
  std::vector<Vec2> built_;
};

// A line through the points (level ground, walls). Two-sided unless oneSided, which collides
// only from the right of the point order (so ground drawn right to left is solid from above).
class EdgeCollider2D : public Collider {
  PL_CLASS(EdgeCollider2D)
 public:
  Watched<std::vector<Vec2>> points{this, {}};
  Watched<bool> oneSided{this, false};
  void setPoints(std::vector<Vec2> p);
  void buildShapes(const Vec2& scale, ColliderShapes& out) const override;

 protected:
  bool shapeChanged() const override { return points != built_ || oneSided != builtOneSided_; }
  void shapeApplied() override {
    built_ = points;
    builtOneSided_ = oneSided;
  }

 private:
  std::vector<Vec2> built_;
  bool builtOneSided_ = false;
};

// Solid ground given by its outline: closed loops of one-sided edges, so a body slides along any
// flat stretch without catching on the seams between pieces (level tiles). loops[0] is the outer
// outline and any further loops are holes in it; their point order is normalised when built
// (the outline counter-clockwise, the holes clockwise), so the solid side always faces out. The
// inside has no area for Box2D: bodies collide with the outline only (a body placed inside
// stays inside), overlap queries see only the outline (containsLocal answers for the inside),
// and as a trigger it notices bodies crossing the outline. Loops must not cross themselves or
// each other.
class ChainCollider2D : public Collider {
  PL_CLASS(ChainCollider2D)
 public:
  Watched<std::vector<std::vector<Vec2>>> loops{this, {}};
  void setLoops(std::vector<std::vector<Vec2>> l);
  void buildShapes(const Vec2& scale, ColliderShapes& out) const override;
  // Whether a point of the object's local space lies in the solid: inside the outline and
  // outside every hole (points on an edge count as inside).
  bool containsLocal(const Vec2& p) const;

 protected:
  bool shapeChanged() const override { return loops != built_; }
  void shapeApplied() override { built_ = loops; }

 private:
  std::vector<std::vector<Vec2>> built_;
};

// ---- the system ---------------------------------------------------------------------------

class Physics2D : public EngineSystem {
 public:
  explicit Physics2D(Engine& engine);
  ~Physics2D() override;
  Physics2D(const Physics2D&) = delete;
  Physics2D& operator=(const Physics2D&) = delete;

  // The engine's physics system, installed on first use.
  static Physics2D& of(Engine& engine);

  Vec2 gravity() const;
  void setGravity(const Vec2& g);  // default (0, -9.81)

  // Layer collision matrix (all pairs collide until told otherwise; each scene load resets it).
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;
  uint32_t collisionMask(int layer) const;  // the layers `layer` collides with
  void resetLayerCollisions();

  // The nearest collider hit by the ray from `origin` along `dir` within `length`, on a layer in
  // `layerMask`. Shapes the ray starts inside are not hit. The world is as of the last step, with
  // colliders added or changed since then included.
  std::optional<RaycastHit> raycast(const Vec2& origin, const Vec2& dir, float length, uint32_t layerMask = kAllLayers,
                                    bool hitTriggers = false);
  // Every collider hit, nearest first, each once.
  std::vector<RaycastHit> raycastAll(const Vec2& origin, const Vec2& dir, float length, uint32_t layerMask = kAllLayers,
                                     bool hitTriggers = false);
  // Colliders overlapping a circle or containing a point.
  std::vector<Collider*> overlapCircle(const Vec2& center, float radius, uint32_t layerMask = kAllLayers, bool hitTriggers = false);
  Collider* overlapPoint(const Vec2& point, uint32_t layerMask = kAllLayers, bool hitTriggers = false);

  // Solver settings.
  void setAllowSleeping(bool on);
  void setIterations(int velocity, int position);

  // Counts for tests and diagnostics.
  int touchingPairCount() const;
  int bodyCount() const;
  // Bodies and static colliders the last step looked at for changes (resting, untouched ones
  // are left alone) and bodies whose pose it wrote back.
  struct StepWork {
    int looked = 0;
    int written = 0;
  };
  StepWork lastStepWork() const;
  b2World& world();

  // EngineSystem.
  void fixedStep(float dt) override;
  void endFrame() override;
  void sceneLoaded(const Json& doc) override;
  void layerChanged(GameObject& go) override;
  void objectDestroyed(GameObject& go) override;

  // Component side.
  void bodyEnabled(RigidBody2D& rb);
  void bodyDisabled(RigidBody2D& rb);
  void colliderEnabled(Collider& c);
  void colliderDisabled(Collider& c);
  void colliderDestroyed(Collider& c);
  void colliderTriggerChanged(Collider& c);
  void colliderMaterialChanged(Collider& c);
  void rebuildCollider(Collider& c);
  void applyBodyFields(RigidBody2D& rb);
  void applyBodyFieldsNow(RigidBody2D& rb);
  bool colliderTouching(const Collider& a, const Collider& b) const;
  // Change notices from the components (a data field written, the object's transform set).
  void bodyNoticed(RigidBody2D& rb);
  void colliderNoticed(Collider& c);
  // True while `rb`'s pose from the step is being written into its object.
  bool writingBack(const RigidBody2D* rb) const;
  // Builds pending bodies and colliders (before a step and before queries).
  void syncStructure();

 private:
  struct Impl;
  void createPendingBodies();
  void markSubtree(GameObject* go);
  void markMass(RigidBody2D* rb);
  void list(Collider& c, RigidBody2D* home);  // files it as static (no home) or under its body
  void unlist(Collider& c);
  void applyPendingMass();
  bool checkCollider(Collider& c);  // picks up field changes; true when it rebuilt the shapes
  std::unique_ptr<Impl> impl_;
};

}  // namespace pl
