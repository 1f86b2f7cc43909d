/*
 * Keeps scene objects and their components alive and drives them through a frame: posted work,
 * clock, start() calls, physics steps, updates, timed calls, late updates, then removal and a
 * requested scene load. Removal is deferred. destroy() only marks or queues, endOfFrame() runs the
 * onDisable and onDestroy callbacks, and compact() alone frees memory, so loops over raw pointers
 * can keep running while callbacks destroy things. A component enters through componentAdded(),
 * which puts it on the per-frame call lists; updateEnableState() then wakes it and queues its
 * start(). The flags in each behaviour's engineState() are what these stages use to agree on what
 * has already happened.
 */
#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/data/PrefsStore.h"

namespace pl {

Engine::Engine() {
  if (current_) log::error("a second engine was created; the newest one is current");
  current_ = this;
  Time::reset();
  registerScene(0, "start", "scenes/start.json");
  registerScene(1, "gamePlay", "scenes/gamePlay.json");
}

// Ends every object through the normal end of frame so that its callbacks still run. This has to
// come before owned_ is cleared, because destroyNow() calls objectDestroyed() on the systems.
Engine::~Engine() {
  shuttingDown_ = true;
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject* g = objects_[i].get();
    // Roots are enough, since destroyNow() takes the whole subtree. Objects already marked by
    // destroy() are in the queue.
    if (!g->parent() && !g->destroyed()) destroyQueue_.push_back(g);
  }
  endOfFrame();
  // Objects still here, such as ones created by an onDestroy() during the call above, are flagged
  // by hand so that compact() deletes them without further callbacks.
  for (auto& g : objects_) {
    g->markDestroyed();
    g->markFinalized();
    for (const auto& b : g->components()) b->engineState().destroyed = true;
  }
  compact();
  routines_.clear();
  owned_.clear();
  // If a newer engine has taken over as current, destroying the older one must leave that pointer
  // alone.
  if (current_ == this) current_ = nullptr;
}

// ---- objects -----------------------------------------------------------------------------------

GameObject* Engine::newObject(const std::string& name, GameObject* parent) {
  // Does not call refreshActive() itself, so a caller can finish setting the object up before its
  // components are woken; createObject() has nothing to add and refreshes at once.
  const uint64_t id = nextId_++;
  objects_.push_back(std::make_unique<GameObject>(*this, id, name));
  GameObject* g = objects_.back().get();
  byId_[id] = g;
  if (parent) g->setParent(parent, false);
  return g;
}

GameObject* Engine::createObject(const std::string& name, GameObject* parent) {
  GameObject* g = newObject(name, parent);
  g->refreshActive();
  return g;
}

void Engine::destroy(GameObject* go, double delay) {
  if (!go || go->destroyed()) return;
  if (delay > 0) {
    // The target is held by Ref rather than by raw pointer because it may be destroyed some other
    // way before the delay ends; endOfFrame() drops entries whose target has gone.
    delayedDestroys_.push_back({Ref<GameObject>(go), Time::time() + delay});
    return;
  }
  std::vector<GameObject*> sub;
  collectSubtree(go, sub);
  // Marking the subtree now hides it from the find functions for the rest of the frame and makes a
  // second destroy() a no-op. The callbacks wait for destroyNow().
  for (GameObject* g : sub) g->markDestroyed();
  destroyQueue_.push_back(go);
}

void Engine::destroy(Behaviour* component) {
  if (!component || component->engineState().destroyed) return;
  // Unlike an object, the component is not marked yet: it stays live until endOfFrame(), and the
  // same pointer may be queued twice.
  componentDestroyQueue_.push_back(component);
}

// Appends parents before their children, which is the order in which destroyNow() runs callbacks.
void Engine::collectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (GameObject* c : go->children()) collectSubtree(c, out);
}

// Compares the last path part with the object's own name, then walks upwards for the rest. The
// path need not begin at a root: "b/c" also finds the c in a/b/c.
GameObject* Engine::find(std::string_view nameOrPath, bool includeInactive) const {
  const size_t slash = nameOrPath.rfind('/');
  const std::string_view leaf = slash == std::string_view::npos ? nameOrPath : nameOrPath.substr(slash + 1);
  for (const auto& up : objects_) {
    GameObject* g = up.get();
    if (g->destroyed() || g->isTemplate() || g->name() != leaf) continue;
    if (!includeInactive && !g->activeInHierarchy()) continue;
    if (slash != std::string_view::npos) {
      // Check the parents' names from the nearest up.
      std::string_view rest = nameOrPath.substr(0, slash);
      const GameObject* p = g->parent();
      bool ok = true;
      while (!rest.empty()) {
        const size_t s = rest.rfind('/');
        const std::string_view part = s == std::string_view::npos ? rest : rest.substr(s + 1);
        if (!p || p->name() != part) {
          ok = false;
          break;
        }
        p = p->parent();
        rest = s == std::string_view::npos ? std::string_view{} : rest.substr(0, s);
      }
      if (!ok) continue;
    }
    return g;
  }
  return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
  for (const auto& g : objects_)
    if (!g->destroyed() && g->activeInHierarchy() && g->tag() == tag) return g.get();
  return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& g : objects_)
    if (!g->destroyed() && g->activeInHierarchy() && g->tag() == tag) out.push_back(g.get());
  return out;
}

GameObject* Engine::findById(uint64_t id) const {
  auto it = byId_.find(id);
  // A destroyed object keeps its entry until destroyNow() erases it, hence the extra test.
  return it == byId_.end() || it->second->destroyed() ? nullptr : it->second;
}

std::vector<Behaviour*> Engine::findComponents(const std::string& className, bool includeInactive) const {
  std::vector<Behaviour*> out;
  const ClassInfo* want = ClassRegistry::get().find(className);
  if (!want) return out;
  for (Behaviour* b : behaviours_) {
    if (b->engineState().destroyed || !b->gameObject() || b->gameObject()->isTemplate() || b->gameObject()->destroyed()) continue;
    if (!includeInactive && !b->isActiveAndEnabled()) continue;
    if (b->classInfo().isA(*want)) out.push_back(b);
  }
  return out;
}

std::vector<GameObject*> Engine::sceneObjects() const {
  std::vector<GameObject*> out;
  for (const auto& g : objects_)
    if (!g->destroyed() && !g->isTemplate()) out.push_back(g.get());
  return out;
}

void Engine::componentAdded(Behaviour* b) {
  behaviours_.push_back(b);
  // Which call lists the class joins, looked up once per class (a type name's hash is a string's)
  // and forgotten whenever a class leaves a list.
  const std::type_info& info = typeid(*b);
  auto [known, added] = callListsOf_.try_emplace(&info, 0);
  if (added) {
    const std::type_index type(info);
    // Each bit is set unless the class is known to lack that call. A class noted only in noUpdate_
    // gets 1 | 4 = 5 and joins the fixed and late lists.
    known->second = (noFixed_.count(type) ? 0 : 1) | (noUpdate_.count(type) ? 0 : 2) | (noLate_.count(type) ? 0 : 4);
  }
  if (known->second & 1) fixedCalls_.push_back(b);
  if (known->second & 2) updateCalls_.push_back(b);
  if (known->second & 4) lateCalls_.push_back(b);
  // Comes last because it may run awake() at once, and awake() can add more components; this one
  // is then already ahead of them in the lists.
  updateEnableState(b);
}

// Brings a behaviour in line with its enabled flag and its object's activity, firing only the
// callbacks for what changed. It can be called repeatedly: awake() runs once, and onEnable() and
// onDisable() alternate through enabledNotified.
void Engine::updateEnableState(Behaviour* b) {
  auto& es = b->engineState();
  if (es.destroyed) return;
  GameObject* go = b->gameObject();
  bool objActive = go->activeInHierarchy();
  if (objActive && !es.awoken) {
    es.awoken = true;
    b->awake();
    if (es.destroyed) return;
    // awake() may have switched its own object off, so the earlier answer cannot be reused.
    objActive = go->activeInHierarchy();
  }
  const bool want = objActive && b->enabled();
  if (want && !es.enabledNotified) {
    es.enabledNotified = true;
    // inStartQueue keeps a behaviour that is toggled several times before its start() from being
    // queued more than once.
    if (!es.started && !es.inStartQueue) {
      es.inStartQueue = true;
      startQueue_.push_back(b);
    }
    b->onEnable();
  } else if (!want && es.enabledNotified) {
    es.enabledNotified = false;
    b->onDisable();
  }
  // Deactivating an object ends its behaviours' timed routines and delayed calls.
  if (es.objectActive && !go->activeInHierarchy()) {
    routines_.stopAll(b);
    cancelInvoke(b, nullptr);
  }
  es.objectActive = go->activeInHierarchy();
}

void Engine::notifyLayerChanged(GameObject& go) {
  for (auto* s : systems_) s->layerChanged(go);
}

void Engine::removeSystem(EngineSystem* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }

// ---- frame loop --------------------------------------------------------------------------------

void Engine::runStartQueue() {
  // Indexed, with the size read again each time, because start() can create components that join
  // the queue; they are started in this same pass.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Behaviour* b = startQueue_[i];
    auto& es = b->engineState();
    // Cleared even when the behaviour is skipped below, so that one which is inactive now can
    // queue again when it is next enabled.
    es.inStartQueue = false;
    if (es.destroyed || es.started || !b->isActiveAndEnabled()) continue;
    es.started = true;
    b->start();
  }
  startQueue_.clear();
}

// Calls the started, active behaviours of `list` that joined it before the call began; those
// that turned out to have nothing to do there leave the list afterwards. "Active and enabled" is
// read from the behaviour's own enable state (onEnable ran without a matching onDisable), which
// every change of its enabled flag or its object's activity brings up to date at once, so the
// loop never reads the object.
template <class Call, class Skip>
void Engine::callEach(std::vector<Behaviour*>& list, std::unordered_set<std::type_index>& idle, Call call, Skip skip) {
  const size_t n = list.size();
  bool prune = false;
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    const Behaviour::EngineState& es = b->engineState();
    if (es.started && es.enabledNotified && !es.destroyed) {
      call(b);
      if (skip(b->engineState()) && !b->engineState().destroyed) {
        idle.insert(std::type_index(typeid(*b)));
        // The remembered bits for this class are now out of date; componentAdded() works them out
        // again from the idle sets.
        callListsOf_.clear();
        prune = true;
      }
    }
  }
  // Removal waits until the loop is over so that indexes stay valid. It matches the exact class,
  // so a subclass with its own version of the call keeps its place.
  if (prune)
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](Behaviour* b) { return skip(b->engineState()) || idle.count(std::type_index(typeid(*b))) != 0; }),
               list.end());
}

void Engine::step(double realDelta) {
  // What a frame saves is stored together at its end: an action whose values change in one frame
  // (a win with its stars and unlock, a reward with its count) is on disk wholly or not at all.
  Prefs::Transaction saveTogether;
  mainThread::drain();
  auto& t = Time::state();
  ++t.frame;
  t.realDelta = static_cast<float>(realDelta);
  t.realTime += realDelta;
  // A long stall (debugger, minimised window) never turns into a burst of physics steps.
  const double scaled = std::min(realDelta, 1.0 / 3.0) * t.scale;
  t.delta = static_cast<float>(scaled);
  t.time += scaled;

  startingFrame_ = true;
  runStartQueue();
  startingFrame_ = false;
  // Unused time carries over between frames. With steps of 0.02 s, a 0.05 s frame runs two steps
  // and leaves 0.01; the next 0.05 s frame then has 0.06 and runs three. The 1e-9 keeps rounding
  // from pushing a due step into the next frame.
  fixedAccum_ += scaled;
  while (fixedAccum_ + 1e-9 >= Time::kFixedStep) {
    fixedAccum_ -= Time::kFixedStep;
    t.fixedTime += Time::kFixedStep;
    const float frameDelta = t.delta;
    // Code that reads the frame delta inside a fixed step sees the step length; the frame's own
    // value is put back afterwards for update().
    t.delta = Time::kFixedStep;
    callEach(fixedCalls_, noFixed_, [](Behaviour* b) { b->fixedUpdate(); }, [](const Behaviour::EngineState& es) { return es.noFixedUpdate; });
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(Time::kFixedStep);
    t.delta = frameDelta;
  }

  // Second pass, for components enabled during the physics steps: they get start() before this
  // frame's update().
  runStartQueue();
  callEach(updateCalls_, noUpdate_, [](Behaviour* b) { b->update(); }, [](const Behaviour::EngineState& es) { return es.noUpdate; });
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->update();
  routines_.tick();
  tickInvokes();
  callEach(lateCalls_, noLate_, [](Behaviour* b) { b->lateUpdate(); }, [](const Behaviour::EngineState& es) { return es.noLateUpdate; });
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->lateUpdate();
  endOfFrame();
  if (pendingScene_ >= 0) {
    const int s = pendingScene_;
    // Cleared before loading, so that a request recorded during the load is not wiped out
    // afterwards.
    pendingScene_ = -1;
    doLoadScene(s);
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame();
}

// A negative `repeat` means a single call, and a negative delay counts as zero. An unknown
// operation or an inactive object is logged and nothing is queued.
void Engine::invoke(Behaviour* owner, const std::string& op, double delay, double repeat) {
  if (!owner->classInfo().op(op)) {
    log::error("delayed call: class " + owner->classInfo().name + " has no operation '" + op + "'");
    return;
  }
  if (!owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
    log::error("delayed call " + op + " not started: object is inactive");
    return;
  }
  invokes_.push_back({owner, op, Time::time() + std::max(0.0, delay), repeat, false});
}

void Engine::cancelInvoke(const Behaviour* owner, const std::string* op) {
  for (auto& e : invokes_) {
    if (!e.dead && e.owner == owner && (!op || e.op == *op)) {
      // Only marked, because this can be called from an operation that tickInvokes() is running;
      // erasing here would shift the entries under its loop.
      e.dead = true;
      invokesDirty_ = true;
    }
  }
}

bool Engine::isInvoking(const Behaviour* owner, const std::string* op) const {
  for (const auto& e : invokes_)
    if (!e.dead && e.owner == owner && (!op || e.op == *op)) return true;
  return false;
}

int Engine::pendingInvokes() const {
  int n = 0;
  for (const auto& e : invokes_)
    if (!e.dead) ++n;
  return n;
}

void Engine::tickInvokes() {
  const double now = Time::time() + 1e-7;
  // Calls queued by the operations run below wait for the next tick, so an operation that queues
  // itself with no delay cannot loop forever within a frame.
  const size_t n = invokes_.size();
  for (size_t i = 0; i < n; ++i) {
    if (invokes_[i].dead || now < invokes_[i].next) continue;
    Behaviour* owner = invokes_[i].owner;
    if (invokes_[i].repeat < 0) {
      // Marked before the call, so isInvoking() is already false inside the operation and it can
      // queue itself again.
      invokes_[i].dead = true;
      invokesDirty_ = true;
    } else {
      // Counting from the due time rather than from now keeps the rhythm: due at 1.0 with a repeat
      // of 0.5 and run at 1.02, it is next due at 1.5. The minimum of 1e-6 makes a repeat of zero
      // still move forward.
      invokes_[i].next += std::max(invokes_[i].repeat, 1e-6);
      if (invokes_[i].next < now) invokes_[i].next = now;  // one call per frame at most
    }
    try {
      owner->callOp(invokes_[i].op);
    } catch (const std::exception& e) {
      log::error("delayed call " + invokes_[i].op + ": " + e.what());
      // An operation that throws is dropped, even if it was repeating, and the remaining calls
      // still run.
      invokes_[i].dead = true;
      invokesDirty_ = true;
    }
  }
  if (invokesDirty_) {
    invokesDirty_ = false;
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const InvokeEntry& e) { return e.dead; }), invokes_.end());
  }
}

void Engine::endOfFrame() {
  if (!delayedDestroys_.empty()) {
    const double now = Time::time() + 1e-7;
    for (size_t i = 0; i < delayedDestroys_.size();) {
      if (!delayedDestroys_[i].target) {
        delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
      } else if (now >= delayedDestroys_[i].at) {
        GameObject* g = delayedDestroys_[i].target.get();
        delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
        // Puts the object on destroyQueue_, which is emptied further down in this same call.
        destroy(g);
      } else {
        ++i;
      }
    }
  }
  while (!componentDestroyQueue_.empty()) {
    Behaviour* b = componentDestroyQueue_.back();
    componentDestroyQueue_.pop_back();
    auto& es = b->engineState();
    // Drops the second entry of a component that was queued twice.
    if (es.destroyed) continue;
    if (es.enabledNotified) {
      es.enabledNotified = false;
      b->onDisable();
    }
    routines_.stopAll(b);
    cancelInvoke(b, nullptr);
    if (es.awoken) b->onDestroy();
    es.destroyed = true;
    needCompact_ = true;
    // Kept until compaction so per-frame loops never see freed memory.
    GameObject* go = b->gameObject();
    if (go) removedComponents_.push_back(go->takeComponent(b));
  }
  // Taken from the front, so objects go in the order they were queued; those that callbacks
  // destroy meanwhile are added at the back and go in this frame too.
  while (!destroyQueue_.empty()) {
    GameObject* g = destroyQueue_.front();
    destroyQueue_.erase(destroyQueue_.begin());
    destroyNow(g);
  }
  if (needCompact_) compact();
}

// Works in separate passes over the subtree: every onDisable() first, then every onDestroy(), then
// the notice to the systems. No onDestroy() in the subtree therefore runs before its other
// behaviours have been disabled.
void Engine::destroyNow(GameObject* go) {
  std::vector<GameObject*> sub;
  collectSubtree(go, sub);
  for (GameObject* g : sub) {
    g->markDestroyed();
    // The component count is read again on each round because callbacks may add components.
    for (size_t k = 0; k < g->components().size(); ++k) {
      Behaviour* b = g->components()[k].get();
      auto& es = b->engineState();
      if (es.destroyed) continue;
      if (es.enabledNotified) {
        es.enabledNotified = false;
        b->onDisable();
      }
      routines_.stopAll(b);
      cancelInvoke(b, nullptr);
    }
  }
  for (GameObject* g : sub) {
    for (size_t k = 0; k < g->components().size(); ++k) {
      Behaviour* b = g->components()[k].get();
      auto& es = b->engineState();
      if (es.destroyed) continue;
      es.destroyed = true;
      // A behaviour that never woke, because its object was never active, gets no onDestroy().
      if (es.awoken) b->onDestroy();
    }
  }
  for (GameObject* g : sub) {
    for (auto* s : systems_) s->objectDestroyed(*g);
    g->markFinalized();
    byId_.erase(g->id());
  }
  // Only the top object needs detaching: its parent may live on, while the objects below go
  // together with theirs.
  if (go->parent()) go->parent()->detachChild(go);
  // A template asset destroyed this way must leave the map, or templateAssets_ would hold a
  // pointer to a deleted object.
  for (auto it = templateAssets_.begin(); it != templateAssets_.end();) {
    if (it->second == go) it = templateAssets_.erase(it);
    else ++it;
  }
  needCompact_ = true;
}

void Engine::compact() {
  needCompact_ = false;
  // The raw pointer lists are filtered first, since the test reads each behaviour's state; the
  // components and objects that own that state are freed only after this.
  for (auto* v : {&behaviours_, &fixedCalls_, &updateCalls_, &lateCalls_})
    v->erase(std::remove_if(v->begin(), v->end(), [](Behaviour* b) { return b->engineState().destroyed; }), v->end());
  startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(),
                                   [](Behaviour* b) { return b->engineState().destroyed; }),
                    startQueue_.end());
  for (auto& b : removedComponents_) b->releaseInstance();
  removedComponents_.clear();
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const std::unique_ptr<GameObject>& g) { return g->finalized(); }),
                 objects_.end());
}

}  // namespace pl
