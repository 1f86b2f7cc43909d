#pragma once
// The engine: owns every scene object, runs the frame loop, loads scenes and templates from
// data files under content/, and hosts the systems (physics, tweens, audio, ...) that plug
// into the loop.
//
// One frame:
//   1. work posted from other threads runs (web completions, SDK callbacks)
//   2. time advances (scaled by the time scale); start() runs for new components
//   3. physics steps of 0.02 s of scaled time: fixedUpdate(), then each system's fixedStep()
//      (contact events are delivered there, after the step)
//   4. update(), then systems' update() (tweens, animation), then timed routines and delayed calls
//   5. lateUpdate(), then systems' lateUpdate()
//   6. end of frame: destroyed objects go (onDisable, onDestroy), then a requested scene loads
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

namespace pl {

class Engine;
struct NodePlan;

// A part of the engine that runs in the frame loop (physics, tweens, animation, audio...).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void fixedStep(float /*dt*/) {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void endFrame() {}
  // A scene's data file was loaded; `doc` is the whole file (systems read their own sections).
  virtual void sceneLoaded(const Json& /*doc*/) {}
  virtual void layerChanged(GameObject&) {}
  // Called for every object of a subtree just before it is deleted.
  virtual void objectDestroyed(GameObject&) {}
};

// A template's object tree as data, from content/templates/NAME.json or a registered source
// (null: no such template). A source may hand out the same tree again: it is only read.
using TemplateSource = std::function<std::shared_ptr<const Json>(const std::string& name, std::string& fileForErrors)>;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  static Engine* current() { return current_; }

  // ---- objects
  GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
  // Destroys the object and its children at the end of the frame (or after `delay` seconds of
  // scaled time).
  void destroy(GameObject* go, double delay = 0);
  // Removes one component at the end of the frame.
  void destroy(Behaviour* component);
  // First object with that name in creation order (inactive ones included unless asked).
  GameObject* find(std::string_view nameOrPath, bool includeInactive = true) const;
  GameObject* findWithTag(std::string_view tag) const;  // active objects only
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  GameObject* findById(uint64_t id) const;
  // Live components of a class (by reflected name, subclasses included), in creation order.
  std::vector<Behaviour*> findComponents(const std::string& className, bool includeInactive = true) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (Behaviour* b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b); t && !b->engineState().destroyed && (includeInactive || b->isActiveAndEnabled()))
        return t;
    return nullptr;
  }
  // Every live scene object in creation order.
  std::vector<GameObject*> sceneObjects() const;
  size_t objectCount() const { return objects_.size(); }

  // ---- templates
  GameObject* instantiate(const std::string& templateName, const Vec3& pos, const Quat& rot, GameObject* parent = nullptr);
  GameObject* instantiate(const std::string& templateName, GameObject* parent = nullptr);
  // A copy of an existing object (or of a template asset) and its children; references inside
  // the copy point at the copy.
  GameObject* instantiate(GameObject* original, const Vec3& pos, const Quat& rot, GameObject* parent = nullptr);
  GameObject* instantiate(GameObject* original, GameObject* parent = nullptr);
  // The dormant object tree of a template, loaded once: what a data field {"template": NAME} refers to.
  GameObject* templateAsset(const std::string& name);
  // Templates whose name starts with `prefix` come from `source` (e.g. "Levels/" from maps).
  void addTemplateSource(const std::string& prefix, TemplateSource source);
  bool templateExists(const std::string& name);
  // The last template or scene load error (empty after a successful load).
  const std::string& lastLoadError() const { return lastLoadError_; }

  // Builds objects from data (an object node, see docs/content.md). Throws ReflectError.
  GameObject* build(const Json& node, const std::string& file, GameObject* parent);

  // ---- scenes
  void registerScene(int index, const std::string& name, const std::string& file);
  // Loads at the end of the current frame; objects that survive scene loads stay.
  void loadScene(int index);
  void loadScene(const std::string& name);
  // Loads at once (start-up, tests).
  void loadSceneNow(int index);
  int sceneIndex() const { return sceneIndex_; }
  const std::string& sceneName() const { return sceneName_; }
  int sceneIndexOf(const std::string& name) const;
  int loadedSceneCount() const { return sceneLoads_; }

  // ---- systems
  void addSystem(EngineSystem* s) { systems_.push_back(s); }
  void removeSystem(EngineSystem* s);
  template <class S>
  S* system() const {
    for (auto* s : systems_)
      if (auto* t = dynamic_cast<S*>(s)) return t;
    return nullptr;
  }
  // A system the engine owns for its whole life.
  template <class S, class... A>
  S* ownSystem(A&&... args) {
    owned_.push_back(std::make_unique<S>(std::forward<A>(args)...));
    auto* s = static_cast<S*>(owned_.back().get());
    systems_.push_back(s);
    return s;
  }

  // ---- frame loop
  void step(double realDelta = Time::kHeadlessFrame);
  void runFrames(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  RoutineScheduler& routines() { return routines_; }
  // True while the frame's first start() calls run, before its physics: what is made then
  // plays the whole frame, as if it had been made before the frame.
  bool startingFrame() const { return startingFrame_; }

  // Delayed calls.
  void invoke(Behaviour* owner, const std::string& op, double delay, double repeat);
  void cancelInvoke(const Behaviour* owner, const std::string* op);
  bool isInvoking(const Behaviour* owner, const std::string* op) const;
  int pendingInvokes() const;

  // Engine side (GameObject / Behaviour call these).
  void componentAdded(Behaviour* b);
  void updateEnableState(Behaviour* b);
  void notifyLayerChanged(GameObject& go);
  uint64_t nextObjectId() { return nextId_++; }

 private:
  struct InvokeEntry {
    Behaviour* owner;
    std::string op;
    double next;
    double repeat;  // < 0: once
    bool dead;
  };
  struct DelayedDestroy {
    Ref<GameObject> target;
    double at;
  };

  GameObject* newObject(const std::string& name, GameObject* parent);
  GameObject* spawnTemplate(const std::string& templateName, GameObject* parent, const Vec3* pos, const Quat* rot);
  GameObject* spawnCopy(GameObject* original, GameObject* parent, const Vec3* pos, const Quat* rot);
  GameObject* buildNode(const NodePlan& node, const std::string& file, GameObject* parent,
                        std::vector<std::pair<GameObject*, const NodePlan*>>& built);
  // `expand` false: the node names no templates (an object's own serialized copy), so it is built
  // as it is.
  GameObject* buildTree(const Json& node, const std::string& file, GameObject* parent, bool asTemplate,
                        const std::unordered_map<uint64_t, GameObject*>* remap, bool expand = true);
  // The template's data without a copy: a pointer into the cache for the templates folder's
  // files, or into `held`, filled by a template source. Null when there is no such template.
  const Json* templateData(const std::string& name, std::string& file, std::shared_ptr<const Json>& held);
  // The source that makes templates whose names start with its prefix, or null (a folder file).
  const TemplateSource* templateSource(const std::string& name) const;
  // Reads and parses, side by side, the folder templates a tree names that are not cached yet.
  void prefetchTemplates(const Json& node);
  // What `node` builds, with the templates it names resolved: pointers into the node and the
  // template data (kept alive by `held`), no copy of either.
  void planNode(const Json& node, const std::string& file, int depth, bool expand, NodePlan& out,
                std::vector<std::shared_ptr<const Json>>& held);
  Json serialize(GameObject* go);
  void runStartQueue();
  template <class Call, class Skip>
  void callEach(std::vector<Behaviour*>& list, std::unordered_set<std::type_index>& idle, Call call, Skip skip);
  void tickInvokes();
  void endOfFrame();
  void destroyNow(GameObject* go);
  void collectSubtree(GameObject* go, std::vector<GameObject*>& out);
  void doLoadScene(int index);
  void compact();

  static inline Engine* current_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
  std::unordered_map<uint64_t, GameObject*> byId_;
  std::vector<Behaviour*> behaviours_;                // creation order; null once destroyed
  // Those whose class has its own fixedUpdate / update / lateUpdate, in creation order. The
  // first time a call reaches the empty default, its class is noted and every behaviour of that
  // exact class leaves the list (started or not); later ones never join it.
  std::vector<Behaviour*> fixedCalls_, updateCalls_, lateCalls_;
  std::unordered_set<std::type_index> noFixed_, noUpdate_, noLate_;
  std::unordered_map<const std::type_info*, uint8_t> callListsOf_;  // bit 1 fixed, 2 update, 4 late
  std::vector<Behaviour*> startQueue_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Behaviour*> componentDestroyQueue_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<std::unique_ptr<Behaviour>> removedComponents_;
  std::vector<InvokeEntry> invokes_;
  bool invokesDirty_ = false;
  bool needCompact_ = false;
  RoutineScheduler routines_;
  std::vector<EngineSystem*> systems_;
  std::vector<std::unique_ptr<EngineSystem>> owned_;
  std::map<int, std::pair<std::string, std::string>> scenes_;  // index -> (name, file)
  std::vector<std::pair<std::string, TemplateSource>> templateSources_;
  struct CachedTemplate {
    Json data;
    std::string file;  // where it was read from, for messages
  };
  std::unordered_map<std::string, CachedTemplate> templateCache_;
  std::unordered_map<std::string, GameObject*> templateAssets_;
  std::string lastLoadError_;
  int sceneIndex_ = -1;
  std::string sceneName_;
  int pendingScene_ = -1;
  int sceneLoads_ = 0;
  double fixedAccum_ = 0;
  uint64_t nextId_ = 1;
  bool shuttingDown_ = false;
  bool startingFrame_ = false;
};

// Shorthands for game code: the current engine's operations.
inline Engine& engine() { return *Engine::current(); }
inline GameObject* find(std::string_view name) { return Engine::current()->find(name); }
inline void destroy(GameObject* go, double delay = 0) {
  if (go) Engine::current()->destroy(go, delay);
}

template <class T>
bool Registered<T>::claimSurvivingInstance() {
  if (instance && instance != static_cast<T*>(this)) {
    Engine::current()->destroy(gameObject()->root());
    return false;
  }
  instance = static_cast<T*>(this);
  gameObject()->root()->setSurvivesSceneLoad(true);
  return true;
}

}  // namespace pl
