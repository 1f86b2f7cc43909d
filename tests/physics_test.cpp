// 2D physics through the engine: contact and trigger events by collider kind and layer,
// events around destroy / deactivate / re-layer / trigger toggles, carriers, ray casts,
// mirrored shapes and scene data.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics2D.h"

using namespace pl;

namespace {

// One shared list for every ContactLog, in the order the events arrive. It is a static that
// outlives a single test, so SetUp has to clear it or counts would carry over from the test
// before.
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

// Matches whole entries, so the text must be the exact "self:kind:other" that ContactLog::rec
// writes; a misspelt name simply counts 0, which an expectation of 0 would not notice.
int count(const std::string& entry) { return static_cast<int>(std::count(journal().begin(), journal().end(), entry)); }

// Writes "self:kind:other" for every contact event; an optional hook runs after.
class ContactLog : public Behaviour {
 public:
  // Called from rec after the entry is in the journal, so a hook that destroys or deactivates the
  // other side cannot change what was recorded.
  std::function<void(ContactLog&, const std::string&, const Contact&)> hook;
  // Holds the normal of the latest event of any kind, an end included, so a test must read it
  // before further events arrive.
  Vec2 lastNormal{0, 0};

  // All four event methods come through here. Each side of a pair gets its own call, so one
  // contact between two logging objects gives two entries.
  void rec(const char* kind, const Contact& c) {
    // Reading the other side here also proves it is still a live object (ASan).
    journal().push_back(gameObject()->name() + ":" + kind + ":" + c.other->name());
    // The contact is seen from the receiver: collider is this object's own and otherCollider
    // belongs to the other object, so the two sides get the roles swapped.
    EXPECT_EQ(c.collider->gameObject(), gameObject());
    EXPECT_EQ(c.otherCollider->gameObject(), c.other);
    lastNormal = c.normal;
    if (hook) hook(*this, kind, c);
  }
  void onContactBegin(const Contact& c) override { rec("contactBegin", c); }
  void onContactEnd(const Contact& c) override { rec("contactEnd", c); }
  void onTriggerBegin(const Contact& c) override { rec("triggerBegin", c); }
  void onTriggerEnd(const Contact& c) override { rec("triggerEnd", c); }
};

// Moves its object by a fixed velocity every frame, as a tween would.
class Mover : public Behaviour {
 public:
  Vec2 speed{0, 0};
  // Chooses the phase that moves the object. Exactly one of update and fixedUpdate calls move, so
  // the object is not moved twice in a frame.
  bool inFixedUpdate = false;
  void move() {
    const Vec3 p = gameObject()->position();
    // Adds speed times the frame's delta, so speed is in units per second. The added z of 0 keeps
    // the object's depth.
    gameObject()->setPosition(p + Vec3(speed * Time::deltaTime(), 0));
  }
  void update() override {
    if (!inFixedUpdate) move();
  }
  void fixedUpdate() override {
    if (inFixedUpdate) move();
  }
};

// Gives each test a fresh engine and small builders for logged boxes. Tests build a scene, advance
// it with frames or engine.step, then compare the journal with the expected events; derived
// fixtures add a table row as parameter.
class Physics2DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal().clear();
    // Log output is captured so that tests on malformed data can read it back with log::captured;
    // the capture is emptied here so that one test does not see another's messages.
    log::setCapture(true);
    log::clearCaptured();
  }
  void TearDown() override { log::setCapture(false); }

  // Must stay declared above phys: members are initialised in declaration order, and phys is bound
  // from this engine.
  Engine engine;
  Physics2D& phys = Physics2D::of(engine);

  // Makes a logged box. Without a body type the collider stands alone, or joins the body of an
  // ancestor when a parent is given. The position is a world position even under a parent: feet at
  // y 0.45 under a player at y 0.6 end up at local y -0.15.
  GameObject* box(const std::string& name, Vec2 pos, Vec2 size, std::optional<BodyType> body, bool trigger = false, int layer = 0,
                  GameObject* parent = nullptr) {
    GameObject* g = engine.createObject(name, parent);
    g->setLayer(layer);
    g->setPosition(Vec3(pos, 0));
    if (body) g->addComponent<RigidBody2D>()->bodyType = *body;
    auto* c = g->addComponent<BoxCollider2D>();
    c->size = size;
    c->isTrigger = trigger;
    g->addComponent<ContactLog>();
    return g;
  }
  // Half of 0.32 puts the top face at y = 0.16, the number behind the resting heights in the tests
  // below.
  GameObject* ground(int layer = 0) { return box("ground", {0, 0}, {4, 0.32f}, std::nullopt, false, layer); }
  // A small dynamic crate resting on the ground after `frames`.
  GameObject* crate(const std::string& name = "crate", float x = 0, int layer = 0) {
    // Starts with its underside at 0.4 - 0.15 = 0.25, a short drop above the ground's top at 0.16,
    // and comes to rest with its centre at 0.16 + 0.15 = 0.31.
    return box(name, {x, 0.4f}, {0.3f, 0.3f}, BodyType::Dynamic, false, layer);
  }
  float y(GameObject* g) const { return g->position().y; }
  void frames(int n) { engine.runFrames(n); }
};

// ---- contact kinds -----------------------------------------------------------------------------

TEST_F(Physics2DTest, SolidContactBeginsOnceEndsOnceWithNormalsFromEachSide) {
  GameObject* g = ground();
  GameObject* c = crate();
  frames(60);
  EXPECT_EQ(count("crate:contactBegin:ground"), 1);
  EXPECT_EQ(count("ground:contactBegin:crate"), 1);
  EXPECT_NEAR(y(c), 0.16f + 0.15f, 0.02f);  // resting on top
  // The normal points from the receiver towards the other object: the crate on top is told down,
  // the ground below is told up.
  EXPECT_NEAR(c->getComponent<ContactLog>()->lastNormal.y, -1.0f, 1e-3f);
  EXPECT_NEAR(g->getComponent<ContactLog>()->lastNormal.y, 1.0f, 1e-3f);

  // Lifted off by code: both sides hear the end once.
  c->getComponent<RigidBody2D>()->gravityScale = 0;
  // Puts the crate's underside at 1.85, well clear of the ground. With gravity off it stays there,
  // so no second begin can follow.
  c->setPosition(Vec3(0, 2, 0));
  frames(10);
  EXPECT_EQ(count("crate:contactEnd:ground"), 1);
  EXPECT_EQ(count("ground:contactEnd:crate"), 1);
  // Two begins and two ends. The total also rules out trigger events or repeats that the single
  // counts above would not show.
  EXPECT_EQ(journal().size(), 4u);
  EXPECT_EQ(phys.touchingPairCount(), 0);
}

// Table rows carry a readable name, shown by ctest after the suite's name.
struct CaseName {
  // A template, so that one functor serves every table whose row type has a name member.
  // GoogleTest needs these names to be unique within a suite and made of letters and digits.
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

struct KindCase {
  const char* name;
  bool moverTrigger, standTrigger;
  // The event kinds as ContactLog spells them; the test joins them with the object names to form
  // the journal entries it looks for.
  const char* begin;
  const char* end;
};

// GoogleTest finds this through the argument's namespace and prints the row by name in a failure;
// otherwise it would dump the struct's bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class Physics2DKindTest : public Physics2DTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Physics2DKindTest, OverlapKindFollowsTriggerFlags) {
  const KindCase k = GetParam();
  box("stand", {0, 0}, {1, 1}, std::nullopt, k.standTrigger);
  GameObject* m = box("mover", {-3, 0}, {0.4f, 0.4f}, BodyType::Dynamic, k.moverTrigger);
  auto* rb = m->getComponent<RigidBody2D>();
  rb->gravityScale = 0;
  // At 3 units a second from x = -3 the mover meets the stand when its centre is at -0.5 - 0.2 =
  // -0.7, well inside the first second.
  rb->setVelocity({3, 0});
  frames(60);  // reaches the stand
  const std::string b = k.begin, e = k.end;
  EXPECT_EQ(count("mover:" + b + ":stand"), 1);
  EXPECT_EQ(count("stand:" + b + ":mover"), 1);
  const bool solid = !k.moverTrigger && !k.standTrigger;
  if (solid) {
    EXPECT_LT(m->position().x, -0.6f);  // stopped at the face
    // A solid pair stays pressed together, so the test has to part it by hand to get an end event.
    // A trigger pair parts by itself once the mover is through.
    m->setPosition(Vec3(-3, 0, 0));
  } else {
    frames(60);  // passes through and out the far side
    EXPECT_GT(m->position().x, 1.0f);
  }
  frames(5);
  EXPECT_EQ(count("mover:" + e + ":stand"), 1);
  EXPECT_EQ(count("stand:" + e + ":mover"), 1);
  EXPECT_EQ(journal().size(), 4u);
}

// All four combinations of the flag: one trigger on either side is enough to turn the pair into a
// trigger pair, and only two solid colliders give contact events.
INSTANTIATE_TEST_SUITE_P(Kinds, Physics2DKindTest,
                         ::testing::Values(KindCase{"BothSolid", false, false, "contactBegin", "contactEnd"},
                                           KindCase{"MoverTrigger", true, false, "triggerBegin", "triggerEnd"},
                                           KindCase{"StandTrigger", false, true, "triggerBegin", "triggerEnd"},
                                           KindCase{"BothTriggers", true, true, "triggerBegin", "triggerEnd"}),
                         CaseName());

TEST_F(Physics2DTest, ChildColliderReportsToItsOwnObjectAndMovesWithTheBody) {
  ground();
  GameObject* player = box("player", {0, 0.6f}, {0.2f, 0.3f}, BodyType::Dynamic);
  // The sensor has no body of its own and joins the player's. It spans y 0.425 to 0.475, across
  // the player's underside at 0.45, so it still overlaps the ground when the player rests on it.
  GameObject* feet = box("feet", {0, 0.45f}, {0.15f, 0.05f}, std::nullopt, true, 0, player);
  frames(60);
  EXPECT_EQ(feet->getComponent<Collider>()->attachedBody(), player->getComponent<RigidBody2D>());
  EXPECT_EQ(count("feet:triggerBegin:ground"), 1);
  EXPECT_EQ(count("ground:triggerBegin:feet"), 1);
  EXPECT_EQ(count("player:contactBegin:ground"), 1);
  EXPECT_EQ(count("ground:contactBegin:player"), 1);
  EXPECT_EQ(journal().size(), 4u);  // the player hears nothing of its feet
  EXPECT_NEAR(feet->position().y - player->position().y, -0.15f, 1e-4f);
}

TEST_F(Physics2DTest, GrowingCapsuleKeepsOneContactWithTheGround) {
  ground();
  GameObject* p = engine.createObject("player");
  p->setPosition(Vec3(0, 0.4f, 0));
  p->addComponent<RigidBody2D>();
  auto* cap = p->addComponent<CapsuleCollider2D>();
  cap->size = {0.166f, 0.298f};
  p->addComponent<ContactLog>();
  frames(60);
  ASSERT_EQ(count("player:contactBegin:ground"), 1);
  for (int i = 0; i < 10; ++i) {
    // Each growth of 0.01 about a fixed centre pushes the underside 0.005 into the ground; the
    // eight frames after it let the body rise again. The resize must not surface as an end and a
    // new begin.
    cap->setSize(cap->size.get() + Vec2(0, 0.01f));
    frames(8);
  }
  EXPECT_EQ(count("player:contactBegin:ground"), 1);
  EXPECT_EQ(count("player:contactEnd:ground"), 0);
  // Ten growths add 0.1, so the height is 0.398 and the centre rests half of that, 0.199, above
  // the ground's top at 0.16.
  EXPECT_NEAR(p->position().y, 0.16f + (0.298f + 0.1f) / 2, 0.02f);
}

// ---- layers ------------------------------------------------------------------------------------

struct LayerCase {
  const char* name;
  // JSON text handed to sceneLoaded as a scene's data; the layer pairs to ignore are read from its
  // "physics" object.
  const char* scene;
  int crateLayer, groundLayer;
  bool collide;
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class Physics2DLayerTest : public Physics2DTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(Physics2DLayerTest, SceneMatrixDecidesWhoCollides) {
  const LayerCase k = GetParam();
  // The matrix is set before any object exists, so the first contact is already judged by it.
  phys.sceneLoaded(Json::parse(k.scene));
  ground(k.groundLayer);
  GameObject* c = crate("crate", 0, k.crateLayer);
  frames(60);
  EXPECT_EQ(phys.layersCollide(k.crateLayer, k.groundLayer), k.collide);
  EXPECT_EQ(count("crate:contactBegin:ground"), k.collide ? 1 : 0);
  EXPECT_EQ(count("ground:contactBegin:crate"), k.collide ? 1 : 0);
  // A colliding crate rests at 0.31; one that ignores the ground is far below it after a second of
  // falling.
  if (k.collide) EXPECT_GT(y(c), 0.2f);
  else EXPECT_LT(y(c), -0.5f);  // fell through
}

// The rows cover a pair written in either order, a layer ignored against itself, and layers that
// appear in an ignored pair without being that pair: 3 with 5, and 4 with 4, still collide when
// [3, 4] is ignored.
INSTANTIATE_TEST_SUITE_P(Matrix, Physics2DLayerTest,
                         ::testing::Values(LayerCase{"NothingIgnored", R"({})", 11, 16, true},
                                           LayerCase{"PairIgnored", R"({"physics": {"ignore": [[11, 16]]}})", 11, 16, false},
                                           LayerCase{"PairIgnoredEitherOrder", R"({"physics": {"ignore": [[16, 11]]}})", 11, 16, false},
                                           LayerCase{"SameLayerIgnored", R"({"physics": {"ignore": [[11, 11]]}})", 11, 11, false},
                                           LayerCase{"OtherPairIgnored", R"({"physics": {"ignore": [[3, 4]]}})", 3, 5, true},
                                           LayerCase{"OneSideOfIgnoredPair", R"({"physics": {"ignore": [[3, 4]]}})", 4, 4, true}),
                         CaseName());

TEST_F(Physics2DTest, MalformedLayerSettingsAreLoggedAndSkipped) {
  // Set before the load only to show that sceneLoaded resets the matrix: the pair 1 and 2 is not
  // in the data and collides again afterwards.
  phys.setLayerCollision(1, 2, false);
  // Layer 40 is out of range, "x" is no pair and [5] has one entry; [2, 3] is the only good one.
  // Gravity as a string is refused too, so the default stays.
  phys.sceneLoaded(Json::parse(R"({"physics": {"ignore": [[1, 40], "x", [2, 3], [5]], "gravity": "down"}})"));
  const std::string log = log::captured();
  // The message prints the bad entry as compact JSON, hence no space after the comma although the
  // source text has one.
  EXPECT_NE(log.find("[1,40]"), std::string::npos);
  EXPECT_NE(log.find("gravity"), std::string::npos);
  EXPECT_FALSE(phys.layersCollide(2, 3));  // the good entry still applies
  EXPECT_TRUE(phys.layersCollide(1, 2));   // a scene load starts from "all collide"
  EXPECT_TRUE(phys.layersCollide(1, 31));
  EXPECT_EQ(phys.gravity(), Vec2(0, -9.81f));
}

TEST_F(Physics2DTest, LayerChangeThatStopsCollisionEndsTheContactAtOnce) {
  // Only the rule is set here. The crate is still on layer 0, which collides with itself, so the
  // contact begins normally and the later layer change is what ends it.
  phys.setLayerCollision(5, 0, false);
  ground();
  GameObject* c = crate();
  frames(60);
  ASSERT_EQ(count("crate:contactBegin:ground"), 1);
  c->setLayer(5);
  // A single fixed step has to be enough: the end may not wait until the bodies have drifted
  // apart.
  engine.step(Time::kFixedStep);
  EXPECT_EQ(count("crate:contactEnd:ground"), 1);
  EXPECT_EQ(count("ground:contactEnd:crate"), 1);
  frames(30);
  EXPECT_LT(y(c), -0.3f);
  // Back on a colliding layer while far below: no stale contact comes back.
  c->setLayer(0);
  frames(5);
  EXPECT_EQ(count("crate:contactBegin:ground"), 1);
}

// ---- destroy, deactivate, toggles ---------------------------------------------------------------

TEST_F(Physics2DTest, DestroyedObjectEndsItsContactsForTheSurvivorOnly) {
  ground();
  GameObject* c = crate();
  frames(60);
  engine.destroy(c);
  // The destroy request is carried out by the step, and the ground's end event must have come by
  // the time that step returns.
  engine.step();
  EXPECT_EQ(count("ground:contactEnd:crate"), 1);
  EXPECT_EQ(count("crate:contactEnd:ground"), 0);
  frames(5);
  // Two begins and the ground's one end; the destroyed crate adds nothing.
  EXPECT_EQ(journal().size(), 3u);
  EXPECT_EQ(phys.touchingPairCount(), 0);
}

TEST_F(Physics2DTest, DeactivatedObjectLeavesTheWorldAndComesBack) {
  GameObject* g = ground();
  GameObject* c = crate();
  frames(60);
  const float rest = y(c);
  c->setActive(false);
  engine.step();
  // Both sides hear the end: the crate's behaviour had the begin, so it also gets the end.
  EXPECT_EQ(count("ground:contactEnd:crate"), 1);
  EXPECT_EQ(count("crate:contactEnd:ground"), 1);
  EXPECT_NEAR(y(c), rest, 1e-5f);  // an inactive object does not move
  // The crate returns where it rested, touching the ground, so both sides hear a second begin. The
  // counts from here on are running totals for the test.
  c->setActive(true);
  frames(5);
  EXPECT_EQ(count("crate:contactBegin:ground"), 2);
  EXPECT_EQ(count("ground:contactBegin:crate"), 2);

  // The ground switched off: the crate falls through it.
  g->setActive(false);
  frames(40);
  EXPECT_EQ(count("crate:contactEnd:ground"), 2);
  EXPECT_LT(y(c), -0.5f);
  // A move by code keeps the body's velocity, so the speed gained in the fall has to be cleared or
  // the crate would hit the ground at full pace when it is put back.
  c->getComponent<RigidBody2D>()->setVelocity({0, 0});
  c->setPosition(Vec3(0, 0.6f, 0));
  g->setActive(true);
  frames(60);
  EXPECT_EQ(count("crate:contactBegin:ground"), 3);
  EXPECT_NEAR(y(c), rest, 0.01f);
}

TEST_F(Physics2DTest, DisabledBehaviourGetsNoEvents) {
  ground();
  GameObject* c = crate();
  // Switches off only the crate's listener, not its collider: the contact still happens and the
  // ground still hears of it.
  c->getComponent<ContactLog>()->setEnabled(false);
  frames(60);
  EXPECT_EQ(count("crate:contactBegin:ground"), 0);
  EXPECT_EQ(count("ground:contactBegin:crate"), 1);
}

TEST_F(Physics2DTest, TriggerToggleWhileTouchingSwitchesTheKind) {
  GameObject* g = ground();
  GameObject* c = crate();
  frames(60);
  g->getComponent<Collider>()->setTrigger(true);
  engine.step(Time::kFixedStep);
  // Picks out the entries of one receiver. The order within a side is what matters, end of the old
  // kind before begin of the new; how the two sides interleave is left open.
  auto side = [](const std::string& who) {
    std::vector<std::string> out;
    for (const auto& e : journal())
      if (e.rfind(who + ":", 0) == 0) out.push_back(e);
    return out;
  };
  EXPECT_EQ(side("crate"), (std::vector<std::string>{"crate:contactBegin:ground", "crate:contactEnd:ground", "crate:triggerBegin:ground"}));
  EXPECT_EQ(side("ground"), (std::vector<std::string>{"ground:contactBegin:crate", "ground:contactEnd:crate", "ground:triggerBegin:crate"}));
  frames(30);
  EXPECT_LT(y(c), 0.0f);  // falls through a trigger
  EXPECT_EQ(count("crate:triggerEnd:ground"), 1);
}

TEST_F(Physics2DTest, DirectFieldWriteToIsTriggerIsPickedUp) {
  GameObject* g = ground();
  GameObject* c = crate();
  frames(60);
  // Assigns the field on the collider itself instead of calling setTrigger; the following steps
  // must still notice the change and switch the kind.
  g->getComponent<Collider>()->isTrigger = true;
  frames(30);
  EXPECT_EQ(count("crate:contactEnd:ground"), 1);
  EXPECT_EQ(count("crate:triggerBegin:ground"), 1);
  EXPECT_LT(y(c), 0.0f);
}

TEST_F(Physics2DTest, HandlersMayDestroyDeactivateAndRebuildDuringEvents) {
  ground();
  GameObject* picker = box("picker", {0, 0.6f}, {0.3f, 0.3f}, BodyType::Dynamic);
  box("fruit", {0, 0.35f}, {0.1f, 0.1f}, std::nullopt, true);
  // A floating dynamic trigger, so that a kinematic picker still meets it.
  GameObject* spike = box("spike", {1, 0.35f}, {0.1f, 0.1f}, BodyType::Dynamic, true);
  spike->getComponent<RigidBody2D>()->gravityScale = 0;
  auto* rb = picker->getComponent<RigidBody2D>();
  // The hook changes the world in the middle of event delivery: it destroys, deactivates,
  // re-layers, switches body types and creates a collider. The lambda holds rb and engine by
  // reference, so it may run only while this test's locals live.
  picker->getComponent<ContactLog>()->hook = [&](ContactLog& self, const std::string& kind, const Contact& c) {
    if (kind == "triggerBegin" && c.other->name() == "fruit") {
      engine.destroy(c.other);
      // Move on to the spike in the same handler, switching the body on the way.
      rb->setBodyType(BodyType::Kinematic);
      // As a kinematic body the picker no longer falls, so it keeps the height at which it met the
      // fruit and slides on to the spike. The gap of 0.95 - 0.15 = 0.8 takes about 0.16 seconds.
      rb->setVelocity({5, 0});
      self.gameObject()->setLayer(3);
    }
    if (kind == "triggerBegin" && c.other->name() == "spike") {
      c.otherCollider->setTrigger(false);
      c.other->setActive(false);
      GameObject* n = engine.createObject("spawned");
      n->setPosition(Vec3(5, 5, 0));
      n->addComponent<CircleCollider2D>();
      rb->setBodyType(BodyType::Dynamic);
    }
  };
  frames(120);
  EXPECT_EQ(count("picker:triggerBegin:fruit"), 1);
  // The picker had its begin, so it is owed an end although the fruit is already destroyed. The
  // fruit itself heard neither.
  EXPECT_EQ(count("picker:triggerEnd:fruit"), 1);
  EXPECT_EQ(count("fruit:triggerBegin:picker"), 0);  // the picker came first and destroyed it
  EXPECT_EQ(count("picker:triggerBegin:spike"), 1);
  // Deactivated by the picker before its own turn: it never had the begin, so no end either.
  EXPECT_EQ(count("spike:triggerBegin:picker"), 0);
  EXPECT_EQ(count("spike:triggerEnd:picker"), 0);
  // The end has the kind of its begin: the pair ends as a trigger pair even though the handler had
  // just turned the spike's trigger flag off.
  EXPECT_EQ(count("picker:triggerEnd:spike"), 1);
  EXPECT_FALSE(spike->activeSelf());
  EXPECT_EQ(engine.find("fruit"), nullptr);
}

TEST_F(Physics2DTest, BodyTypeSwitchesAtRunTime) {
  ground();
  GameObject* c = crate();
  auto* rb = c->getComponent<RigidBody2D>();
  frames(60);
  rb->setBodyType(BodyType::Static);
  c->setPosition(Vec3(0, 1, 0));  // static bodies stay where code puts them
  frames(30);
  EXPECT_NEAR(y(c), 1.0f, 1e-5f);
  EXPECT_EQ(count("crate:contactEnd:ground"), 1);
  // From y = 1 the crate drops 0.69 back to its resting height of 0.31, which takes under half a
  // second, so the 60 frames below are enough to land and settle.
  rb->bodyType = BodyType::Dynamic;  // a plain field write works too
  frames(60);
  EXPECT_NEAR(y(c), 0.31f, 0.02f);
  EXPECT_EQ(count("crate:contactBegin:ground"), 2);
}

// ---- transforms ---------------------------------------------------------------------------------

TEST_F(Physics2DTest, CodeMoveTeleportsADynamicBodyAndKeepsItsVelocity) {
  GameObject* c = crate();
  auto* rb = c->getComponent<RigidBody2D>();
  rb->gravityScale = 0;
  rb->setVelocity({3, 0});
  // Stepping by the fixed step runs the physics once: 3 units a second for 0.02 seconds is the
  // 0.06 checked next. Frames are shorter than that and would not give one physics step each.
  engine.step(Time::kFixedStep);
  EXPECT_NEAR(c->position().x, 0.06f, 1e-4f);
  c->setPosition(Vec3(10, 5, 2));
  engine.step(Time::kFixedStep);
  // The teleport to x = 10 is taken first and the step then adds its 0.06, so the move neither
  // swallows the step nor is undone by it.
  EXPECT_NEAR(c->position().x, 10.06f, 1e-4f);
  EXPECT_NEAR(c->position().y, 5.0f, 1e-4f);
  // Physics works in x and y only; writing the pose back must leave the z that code gave the
  // object.
  EXPECT_FLOAT_EQ(c->position().z, 2.0f);
  EXPECT_NEAR(rb->velocity().x, 3.0f, 1e-4f);
}

TEST_F(Physics2DTest, ChildOfAMovingCarrierRidesAlong) {
  GameObject* carrier = box("carrier", {0, 0}, {2, 0.2f}, BodyType::Kinematic);
  GameObject* rider = box("rider", {0, 0.3f}, {0.2f, 0.2f}, BodyType::Dynamic);
  frames(30);  // lands
  // The mover works in update, moving the carrier by code at 4 units a second; over the 120 frames
  // that is about 8 units.
  carrier->addComponent<Mover>()->speed = {4, 0};
  rider->setParent(carrier);
  // Read after setParent, since only then is the position relative to the carrier. It is the value
  // the rider must hold for the whole ride.
  const float localX = rider->localPosition().x;
  frames(120);
  EXPECT_GT(carrier->position().x, 7.0f);
  EXPECT_NEAR(rider->localPosition().x, localX, 0.02f);
  EXPECT_NEAR(rider->localPosition().y, 0.2f, 0.02f);
  EXPECT_NEAR(rider->getComponent<RigidBody2D>()->velocity().x, 0.0f, 0.05f);  // relative to the carrier
  EXPECT_EQ(count("rider:contactEnd:carrier"), 0);
}

TEST_F(Physics2DTest, RisingKinematicPlatformCarriesWithoutTunnelling) {
  GameObject* lift = box("lift", {0, 0}, {1, 0.1f}, BodyType::Kinematic);
  GameObject* c = box("crate", {0, 0.2f}, {0.1f, 0.1f}, BodyType::Dynamic);
  frames(30);
  auto* mover = lift->addComponent<Mover>();
  // At 10 units a second one physics step of 0.02 seconds moves the lift 0.2, twice its own
  // thickness, so the crate would be left below if the lift did not carry it.
  mover->speed = {0, 10};
  mover->inFixedUpdate = true;  // so that both objects are compared after the same step
  for (int i = 0; i < 60; ++i) {
    engine.step();
    // At rest the centres are 0.05 + 0.05 = 0.1 apart; the limit allows up to 0.03 of sinking in
    // while the lift pushes.
    ASSERT_GT(y(c) - y(lift), 0.07f) << "frame " << i;
  }
  EXPECT_GT(y(lift), 9.0f);
  EXPECT_EQ(count("crate:contactEnd:lift"), 0);
}

TEST_F(Physics2DTest, FallingRotatingBodyWritesPoseIntoAChildUnderAParent) {
  GameObject* holder = engine.createObject("holder");
  holder->setPosition(Vec3(5, 0, 0));
  GameObject* c = box("wheel", {5, 2}, {0.3f, 0.3f}, BodyType::Dynamic, false, 0, holder);
  auto* rb = c->getComponent<RigidBody2D>();
  rb->fixedRotation = false;
  rb->gravityScale = 0;
  // Without drag the spin stays at 90 degrees a second, so one second gives the quarter turn
  // checked below.
  rb->angularDrag = 0;
  rb->setAngularVelocity(90);
  frames(60);  // one second
  EXPECT_NEAR(c->eulerAngles().z, 90.0f, 1.0f);
  EXPECT_NEAR(c->position().x, 5.0f, 1e-4f);
  // The body works in world space. Written into a child, its x of 5 has to become 0 relative to
  // the holder at 5.
  EXPECT_NEAR(c->localPosition().x, 0.0f, 1e-4f);
}

class Physics2DMirrorTest : public Physics2DTest, public ::testing::WithParamInterface<int> {};

// 0: a static collider, 1: on a kinematic body, 2: on a floating dynamic body.
TEST_P(Physics2DMirrorTest, MirroredObjectFlipsItsColliderOffsets) {
  GameObject* g = engine.createObject("enemy");
  if (GetParam() > 0) {
    auto* rb = g->addComponent<RigidBody2D>();
    rb->bodyType = GetParam() == 1 ? BodyType::Kinematic : BodyType::Dynamic;
    rb->gravityScale = 0;
  }
  auto* bc = g->addComponent<BoxCollider2D>();
  bc->size = {0.2f, 0.2f};
  bc->offset = {1, 0};
  // Drops a ray of length 2 from y = 1 at the given x, so it tells whether the small offset box is
  // at that side.
  auto hitAt = [&](float x) { return phys.raycast({x, 1}, {0, -1}, 2).has_value(); };
  EXPECT_TRUE(hitAt(1));
  EXPECT_FALSE(hitAt(-1));
  // Half a turn about the y axis maps local x to -x, which is how an object is mirrored here: the
  // box at offset 1 must move to -1.
  g->setLocalEulerAngles(Vec3(0, 180, 0));
  engine.step(Time::kFixedStep);
  EXPECT_FALSE(hitAt(1));
  EXPECT_TRUE(hitAt(-1));
  EXPECT_NEAR(g->eulerAngles().y, 180.0f, 1e-3f);  // the body kept the object's mirror
  g->setLocalEulerAngles(Vec3(0, 0, 90));            // a quarter turn takes the offset up
  engine.step(Time::kFixedStep);
  EXPECT_FALSE(hitAt(-1));
  // The offset (1, 0) turned by 90 degrees is (0, 1), so a ray along y = 1 now meets the box above
  // the object.
  EXPECT_TRUE(phys.raycast({-1, 1}, {1, 0}, 2).has_value());
}

INSTANTIATE_TEST_SUITE_P(Bodies, Physics2DMirrorTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) -> std::string {
                           return info.param == 0 ? "Static" : info.param == 1 ? "Kinematic" : "Dynamic";
                         });

TEST_F(Physics2DTest, ColliderParentedUnderABodyJoinsItAndLeavesWhenTheBodyGoes) {
  ground();
  GameObject* player = box("player", {0, 1.0f}, {0.2f, 0.3f}, BodyType::Dynamic);
  // A sensor made at the scene root that moves itself under the player, as a feet sensor does.
  GameObject* feet = box("feet", {3, 3}, {0.15f, 0.05f}, std::nullopt, true);
  frames(2);
  EXPECT_EQ(feet->getComponent<Collider>()->attachedBody(), nullptr);
  // The false keeps the local pose instead of the world one; the next line then sets the real
  // place, just under the player's centre at its lower edge.
  feet->setParent(player, false);
  feet->setLocalPosition(Vec3(0, -0.15f, 0));
  frames(60);
  EXPECT_EQ(feet->getComponent<Collider>()->attachedBody(), player->getComponent<RigidBody2D>());
  EXPECT_EQ(count("feet:triggerBegin:ground"), 1);
  // Without its body the player's colliders stay where they are and turn static; static shapes
  // do not touch static ground, so both pairs end.
  engine.destroy(player->getComponent<RigidBody2D>());
  player->setPosition(player->position());
  frames(30);
  EXPECT_EQ(feet->getComponent<Collider>()->attachedBody(), nullptr);
  EXPECT_NEAR(y(player), 0.16f + 0.15f, 0.02f);
  EXPECT_EQ(count("feet:triggerEnd:ground"), 1);  // static against static: no overlap any more
  EXPECT_EQ(count("player:contactEnd:ground"), 1);
}

// ---- ray casts ----------------------------------------------------------------------------------

struct RayCase {
  const char* name;
  Vec2 dir;
  float length;
  // One bit per layer, as built by layerBit; only colliders whose layer bit is set can be hit.
  uint32_t mask;
  bool triggers;
  const char* first;  // nullptr: no hit
  float distance;
  // Names expected from raycastAll, nearest first; the comparison checks the order as well as the
  // set.
  std::vector<std::string> all;
};

void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }

class Physics2DRayTest : public Physics2DTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(Physics2DRayTest, MaskLengthAndTriggers) {
  const RayCase k = GetParam();
  // The faces towards the origin are half of 0.2 before each centre: the zone at 0.9, wallA at 1.9
  // and wallB at 3.9. These are the distances in the table.
  box("zone", {1, 0}, {0.2f, 2}, std::nullopt, true, 3);
  box("wallA", {2, 0}, {0.2f, 2}, std::nullopt, false, 3);
  box("wallB", {4, 0}, {0.2f, 2}, std::nullopt, false, 4);
  const auto hit = phys.raycast({0, 0}, k.dir, k.length, k.mask, k.triggers);
  if (!k.first) {
    EXPECT_FALSE(hit.has_value());
  } else {
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object->name(), k.first);
    EXPECT_NEAR(hit->distance, k.distance, 1e-4f);
    // The ray starts at the origin, and the rows that hit point along +x, so the hit's x equals
    // its distance.
    EXPECT_NEAR(hit->point.x, k.distance, 1e-4f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);
    EXPECT_EQ(hit->collider->gameObject(), hit->object);
  }
  std::vector<std::string> names;
  for (const auto& h : phys.raycastAll({0, 0}, k.dir, k.length, k.mask, k.triggers)) names.push_back(h.object->name());
  EXPECT_EQ(names, k.all);
}

// The direction {2, 0} still gives 0.9, so length and distance are in world units whatever the
// vector's size. A zero direction is a plain miss. TooShort reaches past the zone at 0.9 but
// ignores triggers and stops before wallA.
INSTANTIATE_TEST_SUITE_P(
    Rays, Physics2DRayTest,
    ::testing::Values(RayCase{"TriggerIgnored", {1, 0}, 10, kAllLayers, false, "wallA", 1.9f, {"wallA", "wallB"}},
                      RayCase{"TriggersHitUnnormalisedDir", {2, 0}, 10, kAllLayers, true, "zone", 0.9f, {"zone", "wallA", "wallB"}},
                      RayCase{"MaskOneLayer", {1, 0}, 10, layerBit(4), false, "wallB", 3.9f, {"wallB"}},
                      RayCase{"MaskWithTriggers", {1, 0}, 10, layerBit(3), true, "zone", 0.9f, {"zone", "wallA"}},
                      RayCase{"TooShort", {1, 0}, 1.5f, kAllLayers, false, nullptr, 0, {}},
                      RayCase{"JustLongEnough", {1, 0}, 1.95f, kAllLayers, false, "wallA", 1.9f, {"wallA"}},
                      RayCase{"AwayFromEverything", {-1, 0}, 10, kAllLayers, true, nullptr, 0, {}},
                      RayCase{"ZeroDirection", {0, 0}, 10, kAllLayers, true, nullptr, 0, {}}),
    CaseName());

TEST_F(Physics2DTest, RaySeesAShapeThatMovedWithItsBody) {
  GameObject* c = crate("crate", 3);
  c->getComponent<RigidBody2D>()->gravityScale = 0;
  c->setPosition(Vec3(-3, 0.4f, 0));
  engine.step(Time::kFixedStep);
  EXPECT_FALSE(phys.raycast({3, 2}, {0, -1}, 5).has_value());
  const auto hit = phys.raycast({-3, 2}, {0, -1}, 5);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->body, c->getComponent<RigidBody2D>());
  // The centre at 0.4 plus half the height, 0.15, gives the top face the ray comes down on.
  EXPECT_NEAR(hit->point.y, 0.55f, 1e-4f);
}

// ---- scene data ---------------------------------------------------------------------------------

TEST_F(Physics2DTest, ComponentsAreBuiltFromDataByFieldName) {
  const Json node = Json::parse(R"({"name": "ball", "position": [0, 1, 0], "components": [
      {"type": "RigidBody2D", "bodyType": 0, "gravityScale": 0.5, "fixedRotation": false, "mass": 2},
      {"type": "CircleCollider2D", "radius": 0.1, "offset": [0, 0.05], "material": {"friction": 0, "bounciness": 0.9}}]})");
  GameObject* ball = engine.build(node, "test", nullptr);
  auto* rb = ball->getComponent<RigidBody2D>();
  auto* cc = ball->getComponent<CircleCollider2D>();
  ASSERT_TRUE(rb && cc);
  EXPECT_FLOAT_EQ(rb->gravityScale, 0.5f);
  EXPECT_FALSE(rb->fixedRotation);
  ASSERT_TRUE(cc->material.get().has_value());
  EXPECT_FLOAT_EQ(cc->material.get()->bounciness, 0.9f);
  // Lookup by the base class's name must find the derived collider as well.
  EXPECT_EQ(ball->getComponent("Collider"), cc);
  ground();
  // A bouncy ball comes back up after hitting the ground.
  float lowest = 10, after = -10;
  // With half gravity the ball needs about 0.57 seconds to reach the ground and about as long to
  // rise again, so 90 frames cover the first bounce. Only heights after the ball has come below
  // 0.25 count for the rebound.
  for (int i = 0; i < 90; ++i) {
    engine.step();
    lowest = std::min(lowest, y(ball));
    if (lowest < 0.25f) after = std::max(after, y(ball));
  }
  EXPECT_GT(after, 0.6f);
  cc->clearMaterial();
  EXPECT_FALSE(cc->material.get().has_value());
}

TEST_F(Physics2DTest, MalformedShapesAreLoggedNotBuilt) {
  GameObject* g = engine.createObject("bad");
  // Three shapes without area or length: points on one line, an edge with a single point and a box
  // of zero width.
  g->addComponent<PolygonCollider2D>()->points = {{0, 0}, {1, 0}, {2, 0}};
  g->addComponent<EdgeCollider2D>()->points = {{0, 0}};
  g->addComponent<BoxCollider2D>()->size = {0, 1};
  engine.step(Time::kFixedStep);
  EXPECT_NE(log::captured().find("bad"), std::string::npos);
  for (const auto& up : g->components())
    if (auto* c = dynamic_cast<Collider*>(up.get())) {
      // Each rejected collider stays on the object as a component but has no fixtures; the class
      // name in the message tells which of the three failed.
      EXPECT_TRUE(c->fixtures().empty()) << c->classInfo().name;
    }
}

TEST_F(Physics2DTest, ConcavePolygonIsSolidWhereItsOutlineIs) {
  // An L shape: the notch at the top right is empty.
  GameObject* g = engine.createObject("L");
  g->addComponent<PolygonCollider2D>()->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  EXPECT_NE(phys.overlapPoint({0.5f, 1.5f}), nullptr);
  EXPECT_NE(phys.overlapPoint({1.5f, 0.5f}), nullptr);
  EXPECT_EQ(phys.overlapPoint({1.5f, 1.5f}), nullptr);
  // Both arms of the L are 0.5 from the centre of the notch, so a radius of 0.6 touches both, yet
  // the collider is listed once.
  const auto hits = phys.overlapCircle({1.5f, 1.5f}, 0.6f);
  EXPECT_EQ(hits.size(), 1u);
}

}  // namespace

// ---- outlines ---------------------------------------------------------------------------------

namespace {
// A static outline object: a long floor 0.64 deep from x = -6 to 6 with a one-tile step up over
// [0, 1.28], its top at y = 0 (step top 0.32), and a hole in the fill. The points run clockwise,
// so the collider has to turn them over.
GameObject* outlineFloor(Engine& engine, bool mirrored = false) {
  GameObject* g = engine.createObject("ground");
  if (mirrored) g->setLocalEulerAngles(Vec3(0, 180, 0));
  auto* c = g->addComponent<ChainCollider2D>();
  // The first loop is the outer edge, the second the hole inside it; the hole lies between y -0.5
  // and -0.2, fully within the fill.
  c->loops = {{{-6, -0.64f}, {-6, 0}, {0, 0}, {0, 0.32f}, {1.28f, 0.32f}, {1.28f, 0}, {6, 0}, {6, -0.64f}},
              {{-2, -0.5f}, {-1, -0.5f}, {-1, -0.2f}, {-2, -0.2f}}};
  g->addComponent<ContactLog>();
  return g;
}
}  // namespace

TEST_F(Physics2DTest, BoxSlidesAlongAnOutlineAndLandsOnItsStepOnce) {
  outlineFloor(engine);
  GameObject* b = box("slider", {-5, 0.2f}, {0.3f, 0.3f}, BodyType::Dynamic);
  b->getComponent<BoxCollider2D>()->material = PhysicsMaterial{0, 0};
  frames(30);
  ASSERT_NEAR(y(b), 0.15f, 0.02f);
  auto* rb = b->getComponent<RigidBody2D>();
  rb->setVelocity({3, 0});
  // Frictionless on the flat up to the step's face: the speed stays.
  while (b->position().x < -0.5f) {
    engine.step(Time::kFixedStep);
    // Any catch on the outline would cost speed and stop the test here. Each step covers 0.06, and
    // the loop ends with the slider's front at about -0.35, still short of the step's face at 0.
    ASSERT_NEAR(rb->velocity().x, 3.0f, 0.01f) << "at x " << b->position().x;
    ASSERT_NEAR(y(b), 0.15f, 0.02f);
  }
  EXPECT_EQ(count("slider:contactBegin:ground"), 1);
  // Lifted onto the step: it lands on the outline's top, not inside the solid.
  b->setPosition(Vec3(0.6f, 1.0f, 0));
  // The teleport keeps the 3 units a second, which would carry the box off the step before it
  // landed and settled.
  rb->setVelocity({0, 0});
  frames(60);
  EXPECT_NEAR(y(b), 0.32f + 0.15f, 0.02f);
  EXPECT_NEAR(b->position().x, 0.6f, 0.01f);
}

TEST_F(Physics2DTest, OutlineIsSolidFromOutsideAndItsHoleStaysOpen) {
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "plain");
    GameObject* g = outlineFloor(engine, mirrored);
    engine.step(Time::kFixedStep);
    // Flips the x of every ray into the mirrored layout, so one set of expectations serves both
    // rounds.
    const float m = mirrored ? -1.0f : 1.0f;
    // From above: the floor top, the step top, and a ray from inside the hole hits the hole's wall.
    auto down = phys.raycast({m * -3, 1}, {0, -1}, 3);
    ASSERT_TRUE(down.has_value());
    EXPECT_NEAR(down->point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(down->normal.y, 1.0f, 1e-3f);
    auto step = phys.raycast({m * 0.6f, 1}, {0, -1}, 3);
    ASSERT_TRUE(step.has_value());
    EXPECT_NEAR(step->point.y, 0.32f, 1e-3f);
    // Starts inside the hole and goes down: it must cross the open space and stop at the hole's
    // lower edge at -0.5, with the normal pointing up into the hole.
    auto inHole = phys.raycast({m * -1.5f, -0.35f}, {0, -1}, 1);
    ASSERT_TRUE(inHole.has_value());
    EXPECT_NEAR(inHole->point.y, -0.5f, 1e-3f);
    EXPECT_NEAR(inHole->normal.y, 1.0f, 1e-3f);
    // Side face of the step, hit from the left of the unmirrored layout.
    auto side = phys.raycast({m * -1, 0.16f}, {m, 0}, 3);
    ASSERT_TRUE(side.has_value());
    EXPECT_NEAR(side->point.x, 0.0f, 1e-3f);
    // The step's face is at x = 0, which mirroring leaves in place; only the side the ray comes
    // from changes, and the normal faces back along it.
    EXPECT_NEAR(side->normal.x, -m, 1e-3f);
    // The solid as the local outline says.
    auto* c = g->getComponent<ChainCollider2D>();
    // These points are in the collider's own space, so they need no sign flip and must hold in
    // both rounds.
    EXPECT_TRUE(c->containsLocal({-3, -0.1f}));
    EXPECT_TRUE(c->containsLocal({0.6f, 0.2f}));
    EXPECT_TRUE(c->containsLocal({0, 0}));  // on the outline
    EXPECT_FALSE(c->containsLocal({-1.5f, -0.35f}));  // in the hole
    EXPECT_FALSE(c->containsLocal({-3, 0.1f}));
    EXPECT_FALSE(c->containsLocal({7, -0.3f}));
    // The old floor has to be gone before the next round builds its own in the same place, or the
    // rays could hit the wrong one; the step after it carries the destroy out.
    engine.destroy(g);
    engine.step(Time::kFixedStep);
  }
}

TEST_F(Physics2DTest, DegenerateOutlineIsLoggedNotBuilt) {
  GameObject* g = engine.createObject("bad");
  // Two points enclose no area, so the loop is refused with a log message and the collider is left
  // without fixtures.
  g->addComponent<ChainCollider2D>()->loops = {{{0, 0}, {1, 0}}};
  engine.step(Time::kFixedStep);
  EXPECT_TRUE(g->getComponent<ChainCollider2D>()->fixtures().empty());
  EXPECT_NE(log::captured().find("too small or malformed"), std::string::npos);
}
