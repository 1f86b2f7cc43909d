/*
 * Reaches scene components by class, field and operation name, so callers need no compile-time tie
 * to them. The overloads taking a class name first find a live component and then hand over to the
 * overloads taking a pointer, which accept null. Names are checked against the target's class info
 * before use, so only registered fields and operations can be reached.
 */
#include "flow/SceneLinks.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace pl::links {

namespace {
// Lets a field that refers to a game object be set from a plain string: the string is looked up as
// an object name in the current engine. Other JSON types, or no engine, resolve to null.
class PlainContext : public ReadContext {
 public:
  GameObject* resolve(const Json& v) override {
    if (v.is_string()) return Engine::current() ? Engine::current()->find(v.get<std::string>()) : nullptr;
    return nullptr;
  }
  std::string where() const override { return "runtime link"; }
};
}  // namespace

Behaviour* find(const std::string& className) {
  Engine* e = Engine::current();
  if (!e || !ClassRegistry::get().find(className)) return nullptr;
  // Components already marked destroyed can still be in the result, so they are passed over.
  for (Behaviour* b : e->findComponents(className, true))
    if (b && !b->engineState().destroyed) return b;
  return nullptr;
}

bool call(Behaviour* target, const std::string& op, const std::vector<std::string>& args) {
  if (!target) return false;
  const OpInfo* info = target->classInfo().op(op);
  // The argument count must match the registered arity exactly; a mismatch returns false without a
  // log line, unlike an operation that throws.
  if (!info || info->arity != static_cast<int>(args.size())) return false;
  try {
    target->callOp(op, args);
    return true;
  } catch (const std::exception& e) {
    log::error(target->classInfo().name + "." + op + " failed: " + e.what());
    return false;
  }
}

bool call(const std::string& className, const std::string& op, const std::vector<std::string>& args) {
  return call(find(className), op, args);
}

std::optional<Json> get(Behaviour* target, const std::string& field) {
  if (!target) return std::nullopt;
  const FieldInfo* f = target->classInfo().field(field);
  if (!f) return std::nullopt;
  WriteContext w;
  return f->get(*target, w);
}

std::optional<Json> get(const std::string& className, const std::string& field) { return get(find(className), field); }

bool set(Behaviour* target, const std::string& field, const Json& value) {
  if (!target) return false;
  const FieldInfo* f = target->classInfo().field(field);
  if (!f) return false;
  try {
    PlainContext ctx;
    f->set(*target, value, ctx);
    return true;
  } catch (const std::exception& e) {
    log::error(target->classInfo().name + "." + field + " not set: " + e.what());
    return false;
  }
}

bool set(const std::string& className, const std::string& field, const Json& value) {
  return set(find(className), field, value);
}

// Numbers count as true when not zero, so 0.5 is true. Values of other types, such as the string
// "false", give def, just like a missing object or field.
bool flag(const std::string& className, const std::string& field, bool def) {
  auto v = get(className, field);
  if (!v) return def;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  return def;
}

}  // namespace pl::links
