// Engine core: life cycle order, routines and delayed calls, time scale, deferred destroy,
// scene loads with survivors, reflection errors, templates, transforms and their watchers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

using namespace pl;

namespace {

// Exercises the engine on small scenes made in code, from inline JSON and from fixture files, and
// checks what the components attached to the objects went through. Recorder notes its life-cycle
// calls in one static journal that outlives any single Engine, so the fixture empties it before
// each test. The content directory is global too: the fixture points it at the core fixtures and
// puts it back afterwards. Each test makes its own Engine, changes objects and then steps it,
// because starts, removals and queued scene loads take effect only while a frame runs. Frame
// counts assume steps of 1/60 s.
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

// Records every life-cycle call with its object's name.
class Recorder : public Behaviour {
  PL_CLASS(Recorder)
 public:
  int value = 0;
  std::string label;
  Ref<GameObject> other;
  Ref<Recorder> peer;
  std::vector<int> list;
  int ticks = 0;
  int frameUpdates = 0;

  void note(const std::string& what) { journal().push_back(gameObject()->name() + ":" + what); }
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override {
    // Only the first update is noted, so the expected journals don't depend on how many frames a
    // test steps.
    if (frameUpdates++ == 0) note("update");
  }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void tick() { ++ticks; }
  int twice(int v) { return v * 2; }
};

// These names are the contract with the JSON data and with callOp. ticks and frameUpdates are left
// out, so data can't set them, and a key that isn't registered, such as "speed", makes the build
// throw.
PL_REGISTER(Recorder) {
  c.field("value", &Recorder::value);
  c.field("label", &Recorder::label);
  c.field("other", &Recorder::other);
  c.field("peer", &Recorder::peer);
  c.field("list", &Recorder::list);
  c.op("tick", &Recorder::tick);
  c.op("twice", &Recorder::twice);
}

// A survivor whose second copy removes itself.
class Keeper : public Registered<Keeper> {
  PL_CLASS(Keeper)
 public:
  int count = 0;
  // Claiming in awake lets the first copy own Keeper::instance before a scene reload creates
  // another. The count then tells the copies apart, since a fresh one would begin again from 0.
  void awake() override { claimSurvivingInstance(); }
  void update() override { ++count; }
};
PL_REGISTER(Keeper) { c.field("count", &Keeper::count); }

struct EngineTest : ::testing::Test {
  void SetUp() override {
    journal().clear();
    paths::setContentDir(std::string(PL_SOURCE_DIR) + "/tests/fixtures/core");
  }
  // Undoes the global directory change even for tests that switch it themselves, so later tests
  // find the regular content.
  void TearDown() override { paths::setContentDir(PL_CONTENT_DIR); }
};

int countOf(const std::string& entry) {
  int n = 0;
  for (const auto& e : journal())
    if (e == entry) ++n;
  return n;
}

}  // namespace

TEST_F(EngineTest, LifeCycleRunsCreationBeforeStartAndStartBeforeFirstUpdate) {
  Engine e;
  GameObject* a = e.createObject("a");
  a->addComponent<Recorder>();
  EXPECT_EQ(journal(), (std::vector<std::string>{"a:awake", "a:enable"})) << "creation runs at once";
  e.step();
  EXPECT_EQ(journal(), (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:update"}));
  // Both switches act at once, without a step: they add "a:disable" and "a:enable" but no second
  // awake or start, which happen once per component.
  a->setActive(false);
  a->setActive(true);
  e.destroy(a);
  EXPECT_EQ(countOf("a:destroy"), 0) << "destroy waits for the end of the frame";
  EXPECT_NE(e.find("a"), a) << "a destroyed object is no longer found";
  // The removal adds the final disable before the destroy, so onDisable can still undo what
  // onEnable set up.
  e.step();
  EXPECT_EQ(journal(), (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:update", "a:disable", "a:enable",
                                                 "a:disable", "a:destroy"}));
}

TEST_F(EngineTest, InactiveObjectAwakesOnlyWhenFirstActivated) {
  Engine e;
  GameObject* parent = e.createObject("p");
  parent->setActive(false);
  // The child is active itself but sits under an inactive parent, which is enough to hold back its
  // awake. Activating the parent then runs the complete creation order for the child.
  GameObject* child = e.createObject("c", parent);
  child->addComponent<Recorder>();
  e.step();
  EXPECT_TRUE(journal().empty());
  parent->setActive(true);
  e.step();
  EXPECT_EQ(journal(), (std::vector<std::string>{"c:awake", "c:enable", "c:start", "c:update"}));
}

TEST_F(EngineTest, DestroyedObjectsRefsReadEmptyAfterTheFrame) {
  Engine e;
  GameObject* a = e.createObject("a");
  auto* r = a->addComponent<Recorder>();
  Ref<GameObject> ra(a);
  Ref<Recorder> rr(r);
  e.destroy(a);
  EXPECT_TRUE(ra) << "still there until the end of the frame";
  e.step();
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rr);
}

namespace {
class Waiter : public Behaviour {
  PL_CLASS(Waiter)
 public:
  std::vector<std::string> log;
  Routine scaled() {
    co_await WaitSeconds{1.0};
    log.push_back("scaled");
  }
  Routine real() {
    co_await WaitRealSeconds{1.0};
    log.push_back("real");
  }
  Routine frames() {
    log.push_back("f0");
    co_await NextFrame{};
    log.push_back("f1");
    // The condition is polled as frames run, so setting the flag from outside resumes the routine
    // on the next step, not at the moment of the assignment.
    co_await WaitUntil{[this] { return flag; }};
    log.push_back("flag");
  }
  Routine outer() {
    log.push_back("outer-start");
    // Awaiting another routine suspends this one until the inner one has finished, so "inner" must
    // come before "outer-end".
    co_await inner();
    log.push_back("outer-end");
  }
  Routine inner() {
    co_await WaitSeconds{0.5};
    log.push_back("inner");
  }
  void tick() { log.push_back("tick"); }
  bool flag = false;
};
// invoke and invokeRepeating look their target up by name, so tick has to be registered; the
// routines are passed directly and need no entry.
PL_REGISTER(Waiter) { c.op("tick", &Waiter::tick); }
}  // namespace

TEST_F(EngineTest, TimeScaleZeroFreezesScaledWaitsWhileRealWaitsFinish) {
  Engine e;
  auto* w = e.createObject("w")->addComponent<Waiter>();
  w->startRoutine(w->scaled());
  w->startRoutine(w->real());
  w->invoke("tick", 0.5);
  Time::setTimeScale(0);
  // 120 frames are 2 s of real time, enough for the 1 s real wait, while scaled time stands still
  // and neither the 0.5 s call nor the 1 s scaled wait moves on.
  e.runFrames(120);
  EXPECT_EQ(w->log, (std::vector<std::string>{"real"}));
  EXPECT_DOUBLE_EQ(Time::time(), 0.0);
  Time::setTimeScale(1);
  // 59 frames give about 0.98 s of scaled time: past the call at 0.5 s, just short of the wait at
  // 1 s. The next two frames bring it to about 1.02 s.
  e.runFrames(59);
  EXPECT_EQ(w->log, (std::vector<std::string>{"real", "tick"}));
  e.runFrames(2);
  EXPECT_EQ(w->log, (std::vector<std::string>{"real", "tick", "scaled"}));
}

TEST_F(EngineTest, RoutinesResumeOnLaterFramesAndNest) {
  Engine e;
  auto* w = e.createObject("w")->addComponent<Waiter>();
  w->startRoutine(w->frames());
  EXPECT_EQ(w->log, (std::vector<std::string>{"f0"})) << "runs at once up to its first wait";
  e.step();
  EXPECT_EQ(w->log.back(), "f1");
  // With the flag still false, further frames must leave the routine where it is.
  e.runFrames(3);
  EXPECT_EQ(w->log.back(), "f1");
  w->flag = true;
  e.step();
  EXPECT_EQ(w->log.back(), "flag");

  w->log.clear();
  RoutineId id = w->startRoutine(w->outer());
  // 29 frames are about 0.48 s, short of the inner 0.5 s wait; two more make about 0.52 s, by
  // which time both the inner and the outer routine have ended.
  e.runFrames(29);
  EXPECT_EQ(w->log, (std::vector<std::string>{"outer-start"}));
  EXPECT_TRUE(w->routineRunning(id));
  e.runFrames(2);
  EXPECT_EQ(w->log, (std::vector<std::string>{"outer-start", "inner", "outer-end"}));
  EXPECT_FALSE(w->routineRunning(id));
}

TEST_F(EngineTest, DeactivationStopsRoutinesAndDelayedCalls) {
  Engine e;
  GameObject* go = e.createObject("w");
  auto* w = go->addComponent<Waiter>();
  w->startRoutine(w->scaled());
  w->invokeRepeating("tick", 0.1, 0.1);
  e.runFrames(10);
  ASSERT_TRUE(w->isInvoking("tick"));
  // Taken before the deactivation, as the log holds ticks and the routine's entry alike: any later
  // growth would mean that one of them survived.
  const size_t ticksBefore = w->log.size();
  go->setActive(false);
  EXPECT_FALSE(w->isInvoking("tick"));
  // The routine is gone as soon as the object is deactivated, with no step in between.
  EXPECT_EQ(e.routines().count(), 0);
  go->setActive(true);
  // 2 s would be enough for the 1 s routine to finish and for many ticks at 0.1 s, so an unchanged
  // log shows that both were dropped rather than paused.
  e.runFrames(120);
  EXPECT_EQ(w->log.size(), ticksBefore) << "nothing resumes after reactivation";
}

TEST_F(EngineTest, StoppingARoutineAndCancellingByName) {
  Engine e;
  auto* w = e.createObject("w")->addComponent<Waiter>();
  RoutineId id = w->startRoutine(w->scaled());
  w->stopRoutine(id);
  // stopRoutine also clears the caller's id, so a stale handle can't be mistaken for a running
  // routine.
  EXPECT_FALSE(id);
  w->invokeRepeating("tick", 0.0, 0.5);
  e.runFrames(61);  // fires at 0 (next frame), 0.5, 1.0
  // The stopped routine would have logged "scaled" by now as well, so three ticks alone also prove
  // that the stop worked.
  EXPECT_EQ(w->log, (std::vector<std::string>(3, "tick")));
  w->cancelInvoke("tick");
  e.runFrames(60);
  EXPECT_EQ(w->log.size(), 3u);
  w->invoke("noSuchOperation", 0.1);
  // An unknown operation name leaves nothing pending; without an argument, isInvoking asks about
  // any delayed call.
  EXPECT_FALSE(w->isInvoking());
}

TEST_F(EngineTest, SurvivorsKeepTheirStateAcrossSceneLoadsAndASecondCopyRemovesItself) {
  Engine e;
  // loadSceneNow loads at once, whereas loadScene further down only queues the load for the end of
  // the frame.
  e.loadSceneNow(0);
  ASSERT_TRUE(e.lastLoadError().empty()) << e.lastLoadError();
  GameObject* keeper = e.find("keeper");
  ASSERT_NE(keeper, nullptr);
  ASSERT_NE(e.find("level"), nullptr);
  e.runFrames(5);
  EXPECT_EQ(Keeper::instance->count, 5);
  Keeper* first = Keeper::instance;
  e.loadScene(1);
  EXPECT_EQ(e.sceneIndex(), 0) << "a load takes effect at the end of the frame";
  e.step();
  EXPECT_EQ(e.sceneIndex(), 1);
  EXPECT_EQ(e.sceneName(), "gamePlay");
  EXPECT_EQ(e.find("level"), nullptr);
  EXPECT_NE(e.find("arena"), nullptr);
  e.loadScene("start");
  e.step();
  // The first step ends with the reload, which brings in the second Keeper; this one gives that
  // copy a frame in which to disappear. The survivor's count runs 5, then 6 for the step into
  // scene 1, then 7 and 8 here.
  e.step();
  EXPECT_EQ(Keeper::instance, first) << "the copy made by the reload removed itself";
  EXPECT_EQ(e.findComponents("Keeper").size(), 1u);
  EXPECT_EQ(Keeper::instance->count, 8) << "five frames, then three more across the two loads";
}

TEST_F(EngineTest, InstanceIsClearedWhenItsObjectIsDestroyed) {
  {
    Engine e;
    GameObject* go = e.createObject("k");
    go->addComponent<Keeper>();
    ASSERT_NE(Keeper::instance, nullptr);
    e.destroy(go);
    e.step();
    // The static pointer outlives the object and the engine. Left set, it would dangle, and the
    // next Keeper could take itself for a second copy.
    EXPECT_EQ(Keeper::instance, nullptr);
  }
}

TEST_F(EngineTest, DataSetsFieldsAndResolvesReferences) {
  Engine e;
  // "root/kid" is a path that starts at the root's own name. Both references name a child listed
  // after the component, so they can be resolved only once the whole tree exists. The field's type
  // decides what is stored: other gets the object, peer the Recorder on it.
  const Json node = Json::parse(R"({
    "name": "root", "position": [1, 2, 0],
    "components": [{"type": "Recorder", "value": 7, "label": "hi", "other": "root/kid", "peer": "kid", "list": [1, 2, 3]}],
    "children": [{"name": "kid", "tag": "door", "layer": 8, "components": [{"type": "Recorder"}]}]
  })");
  GameObject* root = e.build(node, "inline.json", nullptr);
  auto* r = root->getComponent<Recorder>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->value, 7);
  EXPECT_EQ(r->label, "hi");
  EXPECT_EQ(r->list, (std::vector<int>{1, 2, 3}));
  GameObject* kid = root->child("kid");
  EXPECT_EQ(r->other.get(), kid);
  EXPECT_EQ(r->peer.get(), kid->getComponent<Recorder>());
  EXPECT_EQ(kid->layer(), 8);
  EXPECT_EQ(e.findWithTag("door"), kid);
  // Arguments arrive as text and are converted to the parameter's type: "21" becomes 21 and gives
  // 42, while "x" is no int and throws.
  EXPECT_EQ(r->callOp("twice", {"21"}), Json(42));
  EXPECT_THROW(r->callOp("twice", {"x"}), ReflectError);
}

TEST_F(EngineTest, DataErrorsNameTheFileTheObjectAndTheName) {
  struct Case {
    const char* json;
    const char* mustMention;
  };
  // Each case breaks one thing: a component type, a field name, a value's type, a reference, an
  // object key or a template name. The message must give the offending name along with the file
  // and the object.
  const Case cases[] = {
      {R"({"name": "box", "components": [{"type": "NoSuchClass"}]})", "NoSuchClass"},
      {R"({"name": "box", "components": [{"type": "Recorder", "speed": 1}]})", "speed"},
      {R"({"name": "box", "components": [{"type": "Recorder", "value": "seven"}]})", "Recorder.value"},
      {R"({"name": "box", "components": [{"type": "Recorder", "other": "ghost"}]})", "ghost"},
      {R"({"name": "box", "flavour": 1})", "flavour"},
      {R"({"name": "box", "template": "missing"})", "missing"},
  };
  for (const Case& c : cases) {
    // A new engine for each case, so that leftovers of one failed load can't hide or cause a
    // failure in the next.
    Engine e;
    try {
      e.build(Json::parse(c.json), "level7.json", nullptr);
      ADD_FAILURE() << "no error for " << c.json;
    } catch (const ReflectError& err) {
      const std::string msg = err.what();
      EXPECT_NE(msg.find("level7.json"), std::string::npos) << msg;
      EXPECT_NE(msg.find("box"), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.mustMention), std::string::npos) << msg;
    }
    // The step gives anything left behind the chance to start or update. The journal isn't cleared
    // between cases, so the check below covers the earlier ones too.
    e.step();
    EXPECT_EQ(e.find("box"), nullptr) << "a failed load leaves nothing behind";
    EXPECT_TRUE(journal().empty()) << "nothing of a failed load ran";
  }
}

TEST_F(EngineTest, TemplatesAreCreatedByNameAndCopiesPointAtThemselves) {
  Engine e;
  GameObject* holder = e.createObject("holder");
  holder->setLocalPosition({10, 0, 0});
  // The position given is in world space even under a parent: with the holder at x = 10, a world x
  // of 12 becomes a local x of 2.
  GameObject* t = e.instantiate("pickup", Vec3(12, 3, 0), quatFromEuler({0, 0, 0}), holder);
  ASSERT_NE(t, nullptr) << e.lastLoadError();
  EXPECT_EQ(t->parent(), holder);
  EXPECT_FLOAT_EQ(t->position().x, 12);
  EXPECT_FLOAT_EQ(t->localPosition().x, 2);
  auto* r = t->getComponent<Recorder>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->other.get(), t->child("shine"));

  // Here a live object is the source instead of a template name. Its reference to "shine" must be
  // remapped, or the copy would act on the original's child.
  GameObject* copy = e.instantiate(t, Vec3(0, 0, 0), identityRotation());
  ASSERT_NE(copy, nullptr);
  auto* rc = copy->getComponent<Recorder>();
  EXPECT_EQ(rc->value, r->value);
  EXPECT_EQ(rc->other.get(), copy->child("shine")) << "a reference inside the copy points at the copy";
  // An unknown template name yields null and a message in lastLoadError, whereas build throws for
  // the same mistake.
  EXPECT_EQ(e.instantiate("nope", Vec3(0), identityRotation()), nullptr);
  EXPECT_NE(e.lastLoadError().find("nope"), std::string::npos);
}

// A tree naming several templates has them read side by side before it expands: it builds as
// if they were read one by one, and a malformed one is reported as it always was.
TEST_F(EngineTest, TreesNamingSeveralTemplatesBuildAsIfReadOneByOne) {
  // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/pl-templates-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  std::filesystem::create_directories(dir / "templates");
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / "templates" / (name + ".json")) << text; };
  write("seed", R"({"name": "seed", "components": [{"type": "Recorder", "value": 1}]})");
  // leaf names seed in turn, so the templates to read can't all be seen in the tree itself.
  write("leaf", R"({"name": "leaf", "components": [{"type": "Recorder", "value": 2}], "children": [{"template": "seed"}]})");
  write("stone", R"({"name": "stone", "components": [{"type": "Recorder", "value": 3}]})");
  write("broken", R"({"name": "broken", "components": [)");
  paths::setContentDir(dir.string());

  Engine e;
  // leaf and seed are used more than once, seed both directly and through leaf, and each use must
  // yield its own object. The pebble shows name and overrides winning over the template: 3 becomes
  // 30.
  GameObject* tree = e.build(Json::parse(R"({"name": "tree", "children": [
      {"template": "leaf"}, {"template": "stone", "name": "pebble", "overrides": {"Recorder": {"value": 30}}},
      {"template": "seed"}, {"template": "leaf", "name": "leaf2"}]})"),
                             "tree.json", nullptr);
  ASSERT_NE(tree, nullptr);
  struct Want {
    const char* path;
    int value;
  } wants[] = {{"leaf", 2}, {"leaf/seed", 1}, {"pebble", 30}, {"seed", 1}, {"leaf2", 2}, {"leaf2/seed", 1}};
  for (const Want& w : wants) {
    GameObject* g = tree;
    std::stringstream parts(w.path);
    // Descends one path segment at a time and stops at the first missing child, so the assertion
    // below reports the path instead of crashing on null.
    for (std::string part; g && std::getline(parts, part, '/');) g = g->child(part);
    ASSERT_NE(g, nullptr) << w.path;
    ASSERT_NE(g->getComponent<Recorder>(), nullptr) << w.path;
    EXPECT_EQ(g->getComponent<Recorder>()->value, w.value) << w.path;
  }

  try {
    // A valid template comes before the malformed one, so the failure must also discard whatever
    // was ready for the good sibling.
    e.build(Json::parse(R"({"name": "box", "children": [{"template": "stone"}, {"template": "broken"}]})"), "box.json", nullptr);
    ADD_FAILURE() << "no error for the malformed template";
  } catch (const ReflectError& err) {
    const std::string msg = err.what();
    EXPECT_NE(msg.find("broken.json"), std::string::npos) << msg;
    EXPECT_NE(msg.find("malformed JSON"), std::string::npos) << msg;
  }
  e.step();
  EXPECT_EQ(e.find("box"), nullptr) << "a failed load leaves nothing behind";
  paths::setContentDir(std::string(PL_SOURCE_DIR) + "/tests/fixtures/core");
  std::filesystem::remove_all(dir);
}

TEST_F(EngineTest, TransformsMirrorReparentAndCarryChildren) {
  Engine e;
  GameObject* carrier = e.createObject("carrier");
  carrier->setPosition({5, 1, 0});
  GameObject* rider = e.createObject("rider");
  rider->setPosition({6, 2, 0});
  rider->setParent(carrier);
  EXPECT_NEAR(rider->position().x, 6, 1e-5) << "re-parenting keeps the world position";
  EXPECT_NEAR(rider->localPosition().x, 1, 1e-5);
  carrier->translate({3, 0, 0});
  EXPECT_NEAR(rider->position().x, 9, 1e-5) << "a moving parent carries its children";
  // The carrier is at x = 8 and the rider at local x = 1; the half turn makes that offset -1,
  // hence a world x of 7.
  carrier->setLocalEulerAngles({0, 180, 0});
  EXPECT_NEAR(rider->position().x, 7, 1e-5) << "a y-rotation of 180 degrees mirrors the children";
  EXPECT_NEAR(carrier->localEulerAngles().y, 180, 1e-3);
  rider->setParent(nullptr);
  EXPECT_NEAR(rider->position().x, 7, 1e-5);
  EXPECT_NEAR(rider->position().y, 2, 1e-5);
  // Three different angles, so that the two conversions disagreeing on the order of the axes would
  // show.
  const Vec3 e1 = eulerFromQuat(quatFromEuler({10, 20, 30}));
  EXPECT_NEAR(e1.x, 10, 1e-3);
  EXPECT_NEAR(e1.y, 20, 1e-3);
  EXPECT_NEAR(e1.z, 30, 1e-3);
}

// Counts the notices its object's transform sends it.
class TransformWatcher : public Behaviour {
  PL_CLASS(TransformWatcher)
 public:
  int heard = 0;
  // Registration is paired with onDisable, which also runs before an object is destroyed, so no
  // notice is sent to a disabled or removed watcher.
  void onEnable() override { gameObject()->watchTransform(this); }
  void onDisable() override { gameObject()->unwatchTransform(this); }
  void transformChanged() override { ++heard; }
};
PL_REGISTER(TransformWatcher) {}

// A watcher hears every change of its world transform (its own, a parent's, a new parent) and
// nothing from objects that are not above it; the objects without watchers pass nothing on.
TEST_F(EngineTest, TransformWatchersHearMovesFromAboveOnly) {
  Engine e;
  GameObject* top = e.createObject("top");
  GameObject* mid = e.createObject("mid", top);
  GameObject* leaf = e.createObject("leaf", mid);
  GameObject* other = e.createObject("other");
  GameObject* side = e.createObject("side", top);
  auto* w = leaf->addComponent<TransformWatcher>();
  struct Step {
    const char* what;
    std::function<void()> change;
    int heard;
  };
  // The steps build on each other and must stay in this order: "the old parent" stays silent only
  // because the step before it moved leaf under other. The last number is how many notices that
  // step alone adds, so one change must arrive exactly once, even from a grandparent.
  const std::vector<Step> steps = {
      {"own position", [&] { leaf->setLocalPosition({1, 0, 0}); }, 1},
      {"parent rotation", [&] { mid->setLocalEulerAngles({0, 0, 30}); }, 1},
      {"grandparent scale", [&] { top->setLocalScale({2, 2, 1}); }, 1},
      {"world position", [&] { leaf->setPosition({4, 4, 0}); }, 1},
      {"a sibling branch", [&] { side->setLocalPosition({3, 0, 0}); }, 0},
      {"an unrelated object", [&] { other->setLocalPosition({3, 0, 0}); }, 0},
      {"a new parent", [&] { leaf->setParent(other); }, 1},
      {"the old parent", [&] { mid->setLocalPosition({9, 0, 0}); }, 0},
      {"the new parent", [&] { other->translate({1, 0, 0}); }, 1},
      {"disabled", [&] { w->setEnabled(false); other->translate({1, 0, 0}); }, 0},
      {"enabled again", [&] { w->setEnabled(true); other->translate({1, 0, 0}); }, 1},
  };
  for (const Step& s : steps) {
    const int before = w->heard;
    s.change();
    EXPECT_EQ(w->heard - before, s.heard) << s.what;
  }
}

// The shortcut for objects without rotation and scale gives the full formula's values as a
// parent turns, scales and goes back to plain.
TEST_F(EngineTest, PlainParentsTransformLikeTurnedOnes) {
  Engine e;
  GameObject* parent = e.createObject("parent");
  GameObject* child = e.createObject("child", parent);
  parent->setLocalPosition({2, 1, 0});
  child->setLocalPosition({1, 0, 0});
  EXPECT_NEAR(child->position().x, 3, 1e-5);
  // The quarter turn carries the child's offset (1, 0) to (0, 1), so its world position is (2, 2).
  parent->setLocalEulerAngles({0, 0, 90});
  EXPECT_NEAR(child->position().x, 2, 1e-5);
  EXPECT_NEAR(child->position().y, 2, 1e-5);
  EXPECT_NEAR(child->eulerAngles().z, 90, 1e-3);
  // Scale applies before rotation: the offset becomes (3, 0), then turns to (0, 3), giving y = 1 +
  // 3 = 4.
  parent->setLocalScale({3, 1, 1});
  EXPECT_NEAR(child->position().y, 4, 1e-5);
  // The inverse undoes the steps in reverse: (2, 4) less the parent's (2, 1) is (0, 3), turned
  // back (3, 0), divided by the scale (1, 0).
  const Vec3 back = parent->inverseTransformPoint(child->position());
  EXPECT_NEAR(back.x, 1, 1e-5);
  EXPECT_NEAR(back.y, 0, 1e-5);
  parent->setLocalScale({1, 1, 1});
  // The parent is plain again from here on, so a shortcut chosen earlier, or a cached turned
  // result, must not linger.
  parent->setRotation(identityRotation());
  EXPECT_NEAR(child->position().x, 3, 1e-5);
  EXPECT_NEAR(child->position().y, 1, 1e-5);
  EXPECT_NEAR(parent->inverseTransformPoint({5, 5, 0}).x, 3, 1e-5);
  // Compared exactly, not within a tolerance: under an unrotated parent the child's rotation must
  // be the identity itself.
  EXPECT_EQ(child->rotation(), identityRotation());
}

TEST_F(EngineTest, MissingSceneFileGivesAnEmptySceneAndALogLine) {
  paths::setContentDir("/nonexistent-pocketleap");
  log::setCapture(true);
  // The captured text is global, so lines from earlier tests are dropped first, or the search
  // below could match one of those.
  log::clearCaptured();
  Engine e;
  e.loadSceneNow(1);
  // Stepping shows that the empty scene can run, and the index still moves to the requested scene
  // although its file was not found.
  e.runFrames(3);
  EXPECT_EQ(e.sceneIndex(), 1);
  EXPECT_NE(log::captured().find("scene file not found"), std::string::npos);
  log::setCapture(false);
}
