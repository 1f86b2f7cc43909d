// Templates and scenes: expanding template nodes, building object trees from JSON with their
// references resolved, copying objects, and loading scenes by index or name.
#include "platform/core/Engine.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <tuple>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
#include "platform/data/JsonLimits.h"

namespace pl {
namespace fs = std::filesystem;

namespace {

// Templates being loaded or built on this thread. A level map loads the templates of its
// objects while it loads, and a template's fields may name templates: meeting a name that is
// still loading means the template contains itself, which would otherwise recurse without end.
class LoadingTemplate {
 public:
  // The throw comes before push_back, and a constructor that throws runs no destructor, so the
  // list stays balanced. With {"a", "b"} loading, asking for "a" again reports "a -> b -> a".
  LoadingTemplate(std::vector<std::string>& loading, const std::string& name) : loading_(loading) {
    if (std::find(loading.begin(), loading.end(), name) != loading.end()) {
      std::string chain;
      for (const auto& n : loading) chain += n + " -> ";
      throw ReflectError("template '" + name + "' contains itself (" + chain + name + ")");
    }
    loading.push_back(name);
  }
  ~LoadingTemplate() { loading_.pop_back(); }
  LoadingTemplate(const LoadingTemplate&) = delete;
  LoadingTemplate& operator=(const LoadingTemplate&) = delete;

 private:
  std::vector<std::string>& loading_;
};
thread_local std::vector<std::string> tLoadingData;
thread_local std::vector<std::string> tBuildingAssets;

std::string readFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return {};
  // Read in blocks straight into the string (a stream-to-stream copy goes a character at a time).
  std::string text;
  // The last, short read sets the stream's fail state, yet its bytes count, hence the gcount test:
  // a 70000-byte file arrives as 65536 bytes and then 4464.
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, static_cast<size_t>(in.gcount()));
  return text;
}

std::string nodeName(const Json& node) {
  if (node.is_object() && node.contains("name") && node["name"].is_string()) return node["name"].get<std::string>();
  return "(unnamed)";
}

// Resolves references while one object tree is built.
class BuildContext : public ReadContext {
 public:
  BuildContext(Engine& e, std::string file, const std::vector<std::pair<GameObject*, const NodePlan*>>& built,
               const std::unordered_map<uint64_t, GameObject*>& remap)
      : engine_(e), file_(std::move(file)), built_(built), remap_(remap) {}

  GameObject* self = nullptr;
  std::string field;

  std::string where() const override {
    std::string w = file_ + ": object '" + (self ? self->name() : std::string("?")) + "'";
    if (!field.empty()) w += ", field '" + field + "'";
    return w;
  }

  // Names are looked up in the tree being built first, so a template's reference to "door" finds
  // its own door even when the engine has another object of that name. A name found nowhere
  // throws, which fails the whole tree.
  GameObject* resolve(const Json& v) override {
    if (v.is_null()) return nullptr;
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      if (s == "$self") return self;
      if (GameObject* g = findBuilt(s)) return g;
      if (GameObject* g = engine_.find(s)) return g;
      throw ReflectError(where() + ": unknown object '" + s + "'");
    }
    if (v.is_object() && v.contains("$id") && v["$id"].is_number_unsigned()) {
      const uint64_t id = v["$id"].get<uint64_t>();
      // For a copy, an id inside the copied tree leads to the new object; an id outside it is not
      // in remap_ and still leads to the original.
      if (auto it = remap_.find(id); it != remap_.end()) return it->second;
      return engine_.findById(id);  // null when the original has gone
    }
    if (v.is_object() && v.contains("template") && v["template"].is_string()) {
      const std::string name = v["template"].get<std::string>();
      if (GameObject* t = engine_.templateAsset(name)) return t;
      throw ReflectError(where() + ": unknown template '" + name + "'");
    }
    detail::typeError(*this, "object reference", v);
  }

 private:
  // "name" or "a/b/name": the first object built here whose name and parents' names match.
  GameObject* findBuilt(const std::string& path) const {
    // The path is compared from its last part upwards: for "a/b/name" the object must be called
    // name, its parent b, its grandparent a. The topmost part need not be a root, and the walk may
    // go above the tree into the parent it was built under. An empty path matches nothing. built_
    // lists parents before their children, so an ancestor wins over a descendant of the same name.
    std::vector<std::string> parts;
    std::stringstream ss(path);
    for (std::string p; std::getline(ss, p, '/');) parts.push_back(p);
    if (parts.empty()) return nullptr;
    for (const auto& [go, _] : built_) {
      const GameObject* g = go;
      bool match = true;
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!g || g->name() != *it) {
          match = false;
          break;
        }
        g = g->parent();
      }
      if (match) return go;
    }
    return nullptr;
  }

  Engine& engine_;
  std::string file_;
  const std::vector<std::pair<GameObject*, const NodePlan*>>& built_;
  const std::unordered_map<uint64_t, GameObject*>& remap_;
};

// The keys an object entry may have; the first ones are the object's own values.
enum NodeKey { kName, kTag, kLayer, kActive, kSurvive, kPosition, kRotation, kRotationQ, kScale, kId, kValueKeys,
               // kValueKeys is both the size of NodePlan::values and the first key beyond it, so k
               // < kValueKeys is the bounds test; a new value key must go before it.
               kComponents = kValueKeys, kChildren, kTemplate, kOverrides, kUnknown };

NodeKey nodeKey(const std::string& k) {
  static const std::unordered_map<std::string, NodeKey> keys = {
      {"name", kName},         {"tag", kTag},         {"layer", kLayer},         {"active", kActive},
      {"survive", kSurvive},   {"position", kPosition}, {"rotation", kRotation}, {"rotationQ", kRotationQ},
      {"scale", kScale},       {"$id", kId},          {"components", kComponents}, {"children", kChildren},
      {"template", kTemplate}, {"overrides", kOverrides}};
  auto it = keys.find(k);
  return it == keys.end() ? kUnknown : it->second;
}

// A component's "type": the last override that sets one, else its own.
const Json* componentType(const Json& base, const std::vector<const Json*>& overrides) {
  for (auto it = overrides.rbegin(); it != overrides.rend(); ++it)
    if (auto t = (*it)->find("type"); t != (*it)->end()) return &*t;
  if (!base.is_object()) return nullptr;
  auto t = base.find("type");
  return t == base.end() ? nullptr : &*t;
}

}  // namespace

// One object entry as it will be built: a templated entry's own values win over its template's,
// its overrides apply on top of the template's components, its components and children follow
// the template's. Everything points into the entry and the template data.
struct NodePlan {
  std::array<const Json*, kValueKeys> values{};
  struct Component {
    const Json* base;
    std::vector<const Json*> overrides;  // objects of fields, applied in order
  };
  std::vector<Component> components;
  std::vector<NodePlan> children;

  std::string name() const {
    const Json* n = values[kName];
    return n && n->is_string() ? n->get<std::string>() : std::string("(unnamed)");
  }
  // The component's fields with its overrides applied, in key order, "type" left out.
  static void fields(const Component& c, std::vector<std::pair<const std::string*, const Json*>>& out) {
    // With base {drag, mass} and an override {gravity: 0, mass: 5}, mass is pointed at the 5 and
    // gravity goes in between, giving drag, gravity, mass. out has to stay sorted for lower_bound,
    // so new keys go in at the found place.
    out.clear();
    for (auto it = c.base->begin(); it != c.base->end(); ++it)
      if (it.key() != "type") out.emplace_back(&it.key(), &it.value());
    for (const Json* ov : c.overrides)
      for (auto it = ov->begin(); it != ov->end(); ++it) {
        if (it.key() == "type") continue;
        auto at = std::lower_bound(out.begin(), out.end(), it.key(),
                                   [](const auto& e, const std::string& k) { return *e.first < k; });
        if (at != out.end() && *at->first == it.key()) at->second = &it.value();
        else out.insert(at, {&it.key(), &it.value()});
      }
  }
};

// ---- data --------------------------------------------------------------------------------------

void Engine::planNode(const Json& node, const std::string& file, int depth, bool expand, NodePlan& out,
                      std::vector<std::shared_ptr<const Json>>& held) {
  if (!node.is_object()) throw ReflectError(file + ": an object entry must be a JSON object");
  auto err = [&](const std::string& what) { return ReflectError(file + ": object '" + nodeName(node) + "': " + what); };
  // depth starts at 0 and grows by one for each template followed and each level of children, so
  // 16 still passes and 17 throws. The limit also ends a cycle among folder templates, whose
  // cached data templateData returns without a guard.
  if (depth > 16) throw err("templates nest too deep");
  const Json* templ = nullptr;
  const Json* overrides = nullptr;
  const Json* components = nullptr;
  const Json* children = nullptr;
  // This pass just notes where the structural keys are. Values wait for a second pass, because the
  // template must fill out first, whatever the key order in the JSON.
  for (auto it = node.begin(); it != node.end(); ++it) {
    const NodeKey k = nodeKey(it.key());
    if (k == kUnknown && expand) throw err("unknown key '" + it.key() + "'");
    if (k < kValueKeys) continue;
    if (k == kTemplate) templ = &it.value();
    else if (k == kOverrides) overrides = &it.value();
    else if (k == kComponents) components = &it.value();
    else if (k == kChildren) children = &it.value();
  }
  if (!expand) templ = nullptr;  // an object's own copy: built as it is
  if (templ) {
    if (!templ->is_string()) throw err("template must be a name");
    const std::string& tname = templ->get_ref<const std::string&>();
    std::string tfile;
    std::shared_ptr<const Json> hold;
    const Json* data = templateData(tname, tfile, hold);
    if (!data) throw err("unknown template '" + tname + "'");
    // The plan points into a source's data, so its shared pointer is kept until the tree is built;
    // folder templates leave hold null, as templateCache_ keeps theirs.
    if (hold) held.push_back(std::move(hold));
    // The template is planned into the same out, so its values, components and children are there
    // before this entry adds its own. tfile goes along so that errors name the template's file.
    planNode(*data, tfile, depth + 1, expand, out, held);
    if (overrides) {
      if (!overrides->is_object()) throw err("overrides must be an object");
      for (auto it = overrides->begin(); it != overrides->end(); ++it) {
        if (!it.value().is_object()) throw err("the overrides of '" + it.key() + "' must be an object");
        // Matched by the type as it stands after earlier overrides, so once an inner template's
        // override has changed a type, the new one is the key to use. Of two components with the
        // same type, the first takes the override.
        auto comp = std::find_if(out.components.begin(), out.components.end(), [&](const NodePlan::Component& c) {
          const Json* t = componentType(*c.base, c.overrides);
          return t && t->is_string() && t->get_ref<const std::string&>() == it.key();
        });
        if (comp == out.components.end())
          throw err("template '" + tname + "' has no component '" + it.key() + "'");
        comp->overrides.push_back(&it.value());
      }
    }
  }
  if (components && !components->is_array()) throw err("components must be an array");
  // Runs after the template, so a layer of 5 here replaces the template's 3, while a tag given
  // there alone stays.
  for (auto it = node.begin(); it != node.end(); ++it) {
    const NodeKey k = nodeKey(it.key());
    if (k < kValueKeys) out.values[k] = &it.value();
  }
  // Added after the overrides were matched, so an override cannot reach the entry's own
  // components.
  if (components)
    for (const Json& c : *components) out.components.push_back({&c, {}});
  if (children) {
    if (!children->is_array()) throw err("children must be an array");
    out.children.reserve(out.children.size() + children->size());
    // The reference from emplace_back stays valid through the call: the recursion adds to the new
    // child's own vectors, not to this one.
    for (const Json& c : *children) planNode(c, file, depth + 1, expand, out.children.emplace_back(), held);
  }
}

// Creates the object with its plain values and components, then its children, and leaves the
// components' fields alone: buildTree sets those once the whole tree exists, so references may
// point forward.
GameObject* Engine::buildNode(const NodePlan& node, const std::string& file, GameObject* parent,
                              std::vector<std::pair<GameObject*, const NodePlan*>>& built) {
  const std::string name = node.name();
  GameObject* go = newObject(node.values[kName] ? name : std::string("object"), nullptr);
  go->markTemplate();  // dormant until the whole tree is built
  if (parent) go->setParent(parent, false);
  // Recorded before the code that may throw on bad data, so buildTree's rollback finds this object
  // too.
  built.push_back({go, &node});
  auto err = [&](const std::string& what) { return ReflectError(file + ": object '" + name + "': " + what); };
  try {
    if (const Json* tag = node.values[kTag]) go->setTag(tag->get<std::string>());
    if (const Json* l = node.values[kLayer]) {
      const int layer = l->get<int>();
      if (layer < 0 || layer > 31) throw err("layer " + std::to_string(layer) + " is outside 0..31");
      go->setLayer(layer);
    }
    if (const Json* a = node.values[kActive]) go->setActive(a->get<bool>());
    if (const Json* s = node.values[kSurvive]; s && s->get<bool>()) go->setSurvivesSceneLoad(true);
    // A missing z comes from the default: a scale of [2, 3] becomes (2, 3, 1), a position of [4,
    // 5] becomes (4, 5, 0).
    auto vec3 = [&](NodeKey key, const char* keyName, Vec3 def) {
      const Json* a = node.values[key];
      if (!a) return def;
      if (!a->is_array() || a->size() < 2 || a->size() > 3) throw err(std::string(keyName) + " must be [x, y] or [x, y, z]");
      return Vec3((*a)[0].get<float>(), (*a)[1].get<float>(), a->size() > 2 ? (*a)[2].get<float>() : def.z);
    };
    go->setLocalPosition(vec3(kPosition, "position", Vec3(0, 0, 0)));
    if (const Json* q = node.values[kRotationQ]) {
      // The JSON order is x, y, z, w as serialize writes it, while Quat takes w first. at() throws
      // on a short array, which the catch below turns into a message naming the object. When both
      // keys are present, rotationQ is the one used.
      go->setLocalRotation(Quat(q->at(3).get<float>(), q->at(0).get<float>(), q->at(1).get<float>(), q->at(2).get<float>()));
    } else if (node.values[kRotation]) {
      go->setLocalEulerAngles(vec3(kRotation, "rotation", Vec3(0, 0, 0)));
    }
    go->setLocalScale(vec3(kScale, "scale", Vec3(1, 1, 1)));
  } catch (const nlohmann::json::exception& e) {
    throw err(std::string("bad value: ") + e.what());
  }
  for (const NodePlan::Component& c : node.components) {
    const Json* t = componentType(*c.base, c.overrides);
    if (!c.base->is_object() || !t || !t->is_string()) throw err("a component needs a \"type\"");
    const std::string& type = t->get_ref<const std::string&>();
    const ClassInfo* cls = ClassRegistry::get().find(type);
    if (!cls) throw err("unknown class '" + type + "'");
    if (!cls->create) throw err("class '" + type + "' cannot be created from data");
    // One component per plan entry, in plan order: buildTree later takes components()[k] to be the
    // one made from entry k.
    go->addComponent(cls->create());
  }
  for (const NodePlan& c : node.children) buildNode(c, file, go, built);
  return go;
}

// Plans, creates, then sets fields. On failure it rolls back what it created and rethrows. On
// success the objects are not yet awake: the caller must call refreshActive, and with asTemplate
// they also keep their template mark. With expand false, template keys are ignored and unknown
// keys let through.
GameObject* Engine::buildTree(const Json& node, const std::string& file, GameObject* parent, bool asTemplate,
                              const std::unordered_map<uint64_t, GameObject*>* remapIn, bool expand) {
  if (expand) prefetchTemplates(node);
  NodePlan plan;
  std::vector<std::shared_ptr<const Json>> held;  // source templates the plan points into
  // Outside the try below because nothing has been created yet, so a bad entry needs no rollback.
  planNode(node, file, 0, expand, plan, held);
  std::vector<std::pair<GameObject*, const NodePlan*>> built;
  std::unordered_map<uint64_t, GameObject*> remap = remapIn ? *remapIn : std::unordered_map<uint64_t, GameObject*>{};
  GameObject* root = nullptr;
  try {
    root = buildNode(plan, file, parent, built);
    // All ids are mapped before a field is read, so an object can refer to one built after it.
    // Copying object 12 with child 15 maps 12 and 15 to the two new objects. remap is a local
    // copy, so the caller's map does not change.
    for (const auto& [go, p] : built)
      if (const Json* id = p->values[kId]; id && id->is_number_unsigned()) remap[id->get<uint64_t>()] = go;
    BuildContext ctx(*this, file, built, remap);
    std::vector<std::pair<const std::string*, const Json*>> fields;
    for (const auto& [go, p] : built) {
      ctx.self = go;
      for (size_t k = 0; k < p->components.size(); ++k) {
        Behaviour* b = go->components()[k].get();
        const ClassInfo& cls = b->classInfo();
        NodePlan::fields(p->components[k], fields);
        for (const auto& [key, value] : fields) {
          const FieldInfo* f = cls.field(*key);
          ctx.field = cls.name + "." + *key;
          if (!f) throw ReflectError(ctx.where() + ": unknown field '" + *key + "' of class '" + cls.name + "'");
          f->set(*b, *value, ctx);
        }
        ctx.field.clear();
      }
    }
  } catch (...) {
    // Nothing of a failed tree stays: none of it has run yet.
    for (const auto& [go, _] : built) {
      go->markDestroyed();
      go->markFinalized();
      // After this findById no longer returns an object of the failed tree, although the objects
      // themselves live until the compaction.
      byId_.erase(go->id());
      for (const auto& b : go->components()) b->engineState().destroyed = true;
    }
    if (!built.empty() && built.front().first->parent()) built.front().first->parent()->detachChild(built.front().first);
    needCompact_ = true;  // deleted at the end of the frame, never under a running loop
    throw;
  }
  if (!asTemplate) {
    // The mark comes off when all fields are set. Trees built with asTemplate keep it:
    // templateAsset leaves it on, doLoadScene clears it after moving the roots.
    for (const auto& [go, _] : built) go->clearTemplate();
  }
  return root;
}

GameObject* Engine::build(const Json& node, const std::string& file, GameObject* parent) {
  GameObject* root = buildTree(node, file, parent, false, nullptr);
  root->refreshActive();
  return root;
}

// The first prefix that fits wins; addTemplateSource inserts at the front, so the source added
// last is asked first, and a match shuts out the templates folder.
const TemplateSource* Engine::templateSource(const std::string& name) const {
  for (const auto& [prefix, source] : templateSources_)
    if (name.rfind(prefix, 0) == 0) return &source;
  return nullptr;
}

// A folder template's file, or "" when the name would leave the templates folder.
static std::string templateFile(const std::string& name) {
  return paths::safeJoin(paths::contentDir() + "/templates", name + ".json");
}

// Three outcomes: a pointer to the data, null when there is no such template, or an exception when
// it is there but malformed. For a source the caller must keep held as long as it uses the
// pointer; for a folder template the cache owns the data and held is not touched.
const Json* Engine::templateData(const std::string& name, std::string& file, std::shared_ptr<const Json>& held) {
  if (const TemplateSource* source = templateSource(name)) {
    LoadingTemplate guard(tLoadingData, name);
    held = (*source)(name, file);
    return held.get();
  }
  // The cache's values stay where they are while others are added (a node-based map).
  if (auto it = templateCache_.find(name); it != templateCache_.end()) {
    file = it->second.file;
    return &it->second.data;
  }
  file = templateFile(name);
  if (file.empty()) {
    file = name;
    return nullptr;
  }
  bool ok = false;
  const std::string text = readFile(file, ok);
  // A missing file is not remembered, so one added later is found by the next call.
  if (!ok) return nullptr;
  try {
    return &(templateCache_[name] = {json::parseLimited(text), file}).data;
  } catch (const nlohmann::json::parse_error& e) {
    throw ReflectError(file + ": malformed JSON: " + e.what());
  }
}

// The folder templates named in a tree (not its templates' own), each once, in order.
static void namedTemplates(const Json& n, std::vector<std::string>& names) {
  // Follows "template" and "children" keys alone, so templates named in component fields are left
  // to templateAsset.
  if (!n.is_object()) return;
  if (auto t = n.find("template"); t != n.end() && t->is_string()) {
    const std::string& name = t->get_ref<const std::string&>();
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (auto c = n.find("children"); c != n.end() && c->is_array())
    for (const auto& child : *c) namedTemplates(child, names);
}

void Engine::prefetchTemplates(const Json& node) {
  std::vector<std::string> names;
  namedTemplates(node, names);
  std::erase_if(names, [&](const std::string& name) { return templateSource(name) || templateCache_.count(name); });
  if (names.size() < 2) return;  // one is read where it is needed, as before
  std::vector<std::tuple<std::string, std::string, std::future<std::optional<Json>>>> parts;
  for (const std::string& name : names) {
    const std::string file = templateFile(name);
    if (file.empty()) continue;
    // A file that cannot be read or parsed here is left for the ordinary path to report.
    parts.emplace_back(name, file, std::async(std::launch::async, [file]() -> std::optional<Json> {
                         // The worker has its own copy of the path and touches no engine state:
                         // the cache is changed below, on the calling thread.
                         bool ok = false;
                         const std::string text = readFile(file, ok);
                         if (!ok) return std::nullopt;
                         std::string why;
                         Json j = json::parseLimited(text, why);
                         if (!why.empty()) return std::nullopt;
                         return j;
                       }));
  }
  // get() waits for the workers in turn. emplace leaves an entry that is already there alone, so
  // pointers into the cache stay good.
  for (auto& [name, file, part] : parts)
    if (std::optional<Json> j = part.get()) templateCache_.emplace(name, CachedTemplate{std::move(*j), file});
}

void Engine::addTemplateSource(const std::string& prefix, TemplateSource source) {
  templateSources_.insert(templateSources_.begin(), {prefix, std::move(source)});
}

bool Engine::templateExists(const std::string& name) {
  std::string file;
  std::shared_ptr<const Json> held;
  try {
    return templateData(name, file, held) != nullptr;
  } catch (const std::exception&) {
    return true;  // it exists, but does not load
  }
}

// pos and rot may be null, which keeps the placement from the data. lastLoadError_ is cleared
// first, so an old failure is not mistaken for this one.
GameObject* Engine::spawnTemplate(const std::string& templateName, GameObject* parent, const Vec3* pos, const Quat* rot) {
  lastLoadError_.clear();
  std::string file;
  std::shared_ptr<const Json> held;
  try {
    const Json* data = templateData(templateName, file, held);
    if (!data) {
      lastLoadError_ = "unknown template '" + templateName + "'";
      log::error(lastLoadError_);
      return nullptr;
    }
    GameObject* root = buildTree(*data, file, parent, false, nullptr);
    // Placed before refreshActive, so code that runs on waking sees the final position and
    // rotation.
    if (pos) root->setPosition(*pos);
    if (rot) root->setRotation(*rot);
    root->refreshActive();
    return root;
  } catch (const std::exception& e) {
    lastLoadError_ = e.what();
    log::error(std::string("template ") + templateName + " not created: " + e.what());
    return nullptr;
  }
}

GameObject* Engine::instantiate(const std::string& templateName, GameObject* parent) {
  return spawnTemplate(templateName, parent, nullptr, nullptr);
}

GameObject* Engine::instantiate(const std::string& templateName, const Vec3& pos, const Quat& rot, GameObject* parent) {
  return spawnTemplate(templateName, parent, &pos, &rot);
}

// One tree per name, built on first use and then shared by whatever refers to it; it keeps its
// template mark and is not woken here.
GameObject* Engine::templateAsset(const std::string& name) {
  if (auto it = templateAssets_.find(name); it != templateAssets_.end()) return it->second;
  std::string file;
  std::shared_ptr<const Json> held;
  const Json* data = templateData(name, file, held);
  if (!data) return nullptr;
  // The tree enters templateAssets_ when finished, so a field in it that names the same template
  // would come back here through resolve and build without end; the guard throws instead. A failed
  // build stores nothing and is tried again next time.
  LoadingTemplate guard(tBuildingAssets, name);
  GameObject* root = buildTree(*data, file, nullptr, true, nullptr);
  templateAssets_[name] = root;
  return root;
}

// Writes an entry in the form planNode and buildNode read. It needs no "template" key, since
// components and children are written out in full, and "$id" lets buildTree map old objects to
// new. Rotation goes out as the quaternion itself, avoiding a trip through Euler angles.
Json Engine::serialize(GameObject* go) {
  WriteContext w;
  const Quat q = go->localRotation();
  Json node{{"name", go->name()},
            {"tag", go->tag()},
            {"layer", go->layer()},
            {"active", go->activeSelf()},
            {"$id", go->id()},
            {"position", {go->localPosition().x, go->localPosition().y, go->localPosition().z}},
            {"rotationQ", {q.x, q.y, q.z, q.w}},
            {"scale", {go->localScale().x, go->localScale().y, go->localScale().z}}};
  Json comps = Json::array();
  for (const auto& b : go->components()) {
    if (b->engineState().destroyed) continue;
    Json c{{"type", b->classInfo().name}};
    b->classInfo().forEachField([&](const FieldInfo& f) { c[f.name] = f.get(*b, w); });
    comps.push_back(std::move(c));
  }
  node["components"] = std::move(comps);
  Json kids = Json::array();
  for (GameObject* c : go->children())
    if (!c->destroyed()) kids.push_back(serialize(c));
  node["children"] = std::move(kids);
  return node;
}

GameObject* Engine::spawnCopy(GameObject* original, GameObject* parent, const Vec3* pos, const Quat* rot) {
  if (!original) return nullptr;
  try {
    // The copy goes through JSON, so it carries the reflected fields and the values serialize
    // writes. buildTree clears the template mark, so copying a dormant template gives a live
    // object. expand is false because the tree is already complete.
    GameObject* root = buildTree(serialize(original), "copy of " + original->name(), parent, false, nullptr, false);
    if (pos) root->setPosition(*pos);
    if (rot) root->setRotation(*rot);
    root->refreshActive();
    return root;
  } catch (const std::exception& e) {
    log::error(std::string("copy of ") + original->name() + " not created: " + e.what());
    return nullptr;
  }
}

GameObject* Engine::instantiate(GameObject* original, GameObject* parent) { return spawnCopy(original, parent, nullptr, nullptr); }

GameObject* Engine::instantiate(GameObject* original, const Vec3& pos, const Quat& rot, GameObject* parent) {
  return spawnCopy(original, parent, &pos, &rot);
}

// ---- scenes ------------------------------------------------------------------------------------

void Engine::registerScene(int index, const std::string& name, const std::string& file) { scenes_[index] = {name, file}; }

int Engine::sceneIndexOf(const std::string& name) const {
  for (const auto& [i, s] : scenes_)
    if (s.first == name) return i;
  return -1;
}

// Just notes the request: the switch does not happen inside this call. A second request before the
// load replaces the first; an unknown index leaves the earlier one standing.
void Engine::loadScene(int index) {
  if (!scenes_.count(index)) {
    log::error("no scene with index " + std::to_string(index));
    return;
  }
  pendingScene_ = index;
}

void Engine::loadScene(const std::string& name) {
  const int i = sceneIndexOf(name);
  if (i < 0) {
    log::error("no scene named " + name);
    return;
  }
  pendingScene_ = i;
}

void Engine::loadSceneNow(int index) {
  if (!scenes_.count(index)) {
    log::error("no scene with index " + std::to_string(index));
    return;
  }
  doLoadScene(index);
}

void Engine::doLoadScene(int index) {
  // Everything but the survivors goes first.
  for (size_t i = 0; i < objects_.size(); ++i) {
    // Only roots are looked at, so the survive flag counts on a root and not on a child. Templates
    // are passed over because templateAssets_ goes on pointing to them.
    GameObject* g = objects_[i].get();
    if (!g->parent() && !g->destroyed() && !g->isTemplate() && !g->survivesSceneLoad()) destroy(g);
  }
  endOfFrame();
  // The index must be registered: operator[] would add an empty scene for an unknown one, which is
  // why loadScene and loadSceneNow check first.
  const auto& [name, rel] = scenes_[index];
  sceneIndex_ = index;
  sceneName_ = name;
  ++sceneLoads_;
  const std::string file = paths::contentDir() + "/" + rel;
  bool ok = false;
  const std::string text = readFile(file, ok);
  // Stays an empty object when reading or parsing fails, so the systems below are still told of
  // the scene and find no sections.
  Json doc = Json::object();
  lastLoadError_.clear();
  if (!ok) {
    lastLoadError_ = file + ": scene file not found";
    log::error("scene " + name + ": " + lastLoadError_ + "; the scene is empty");
  } else {
    try {
      doc = json::parseLimited(text);
    } catch (const nlohmann::json::parse_error& e) {
      lastLoadError_ = file + ": malformed JSON: " + e.what();
      log::error("scene " + name + ": " + lastLoadError_ + "; the scene is empty");
      doc = Json::object();
    }
  }
  std::vector<GameObject*> roots;
  if (doc.contains("objects")) {
    // The scene's objects are built as children of a scratch root so one failure rolls back all
    // of them; they are moved to the scene root before anything runs.
    Json holder{{"name", "$scene"}, {"children", doc["objects"]}};
    try {
      // asTemplate keeps the objects dormant while they are moved out from under scratch; their
      // marks are cleared below instead of in buildTree.
      GameObject* scratch = buildTree(holder, file, nullptr, true, nullptr);
      roots = scratch->children();
      for (GameObject* r : roots) r->setParent(nullptr, false);
      scratch->markDestroyed();
      scratch->markFinalized();
      byId_.erase(scratch->id());
      needCompact_ = true;
      for (GameObject* r : roots) {
        std::vector<GameObject*> sub;
        collectSubtree(r, sub);
        for (GameObject* g : sub) g->clearTemplate();
      }
    } catch (const std::exception& e) {
      lastLoadError_ = e.what();
      log::error(std::string("scene ") + name + " not loaded: " + e.what());
      roots.clear();
    }
  }
  const size_t systemsBefore = systems_.size();
  // The systems read the scene's settings before its objects wake, so code run on waking finds
  // them in place.
  for (auto* s : systems_) s->sceneLoaded(doc);
  for (GameObject* r : roots) r->refreshActive();
  // A system first installed by the objects just woken (physics, on the first scene with bodies)
  // reads the scene's sections too, or its layer matrix would be missed.
  for (size_t i = systemsBefore; i < systems_.size(); ++i) systems_[i]->sceneLoaded(doc);
  log::info("scene " + std::to_string(index) + " " + name + " loaded");
}

}  // namespace pl
