/*
 * Looks up fields, operations and classes by name and turns text or JSON from data into calls on
 * behaviours. ClassInfo searches follow the base chain, and ClassRegistry maps names to the
 * descriptions that registrars add. Reading a Call checks its class, operation and argument count
 * against that registry, while Call::invoke finds the component by class name each time it runs.
 * Bad data throws ReflectError, but invoke logs a failure and returns false.
 */
#include "platform/core/Reflection.h"

#include "platform/data/JsonLimits.h"

#include <charconv>
#include <cstdlib>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace pl {

// Starts at this class and goes up the base chain, so a derived field hides a base field of the
// same name. The result points into the fields vector, so adding a field later may invalidate it.
const FieldInfo* ClassInfo::field(const std::string& n) const {
  for (const ClassInfo* c = this; c; c = c->base)
    for (const auto& f : c->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* ClassInfo::op(const std::string& n) const {
  for (const ClassInfo* c = this; c; c = c->base)
    for (const auto& o : c->ops)
      if (o.name == n) return &o;
  return nullptr;
}

bool ClassInfo::isA(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->base)
    if (c == &other) return true;
  return false;
}

// Unlike field(), this does not hide duplicates: a name declared in both base and derived class
// reaches fn twice, base first.
void ClassInfo::forEachField(const std::function<void(const FieldInfo&)>& fn) const {
  if (base) base->forEachField(fn);
  for (const auto& f : fields) fn(f);
}

ClassRegistry& ClassRegistry::get() {
  // Built on first use, because registrars in different source files run during static
  // initialization in no fixed order.
  static ClassRegistry r;
  return r;
}

// Keeps the pointer, not a copy, so info must outlive its use here. A second class with the same
// name replaces the first.
void ClassRegistry::add(ClassInfo& info) { classes_[info.name] = &info; }

const ClassInfo* ClassRegistry::find(const std::string& name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second;
}

std::vector<std::string> ClassRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [n, _] : classes_) out.push_back(n);
  return out;
}

namespace detail {

void typeError(const ReadContext& ctx, const char* expected, const Json& got) {
  std::string text = got.dump();
  // Keeps messages short: an 80-byte dump becomes its first 57 bytes plus three dots, 60 in all.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  throw ReflectError(ctx.where() + ": expected " + expected + ", got " + text);
}

GameObject* objectOf(Behaviour* b) { return b ? b->gameObject() : nullptr; }

Behaviour* componentByClass(GameObject* go, const std::string& className) { return go ? go->getComponent(className) : nullptr; }

template <>
int parseArg<int>(const std::string& s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be consumed: "12" gives 12, while "12x" stops at the x and is refused, as
  // are empty text and values outside int.
  if (ec != std::errc() || p != s.data() + s.size()) throw ReflectError("argument '" + s + "' is not an integer");
  return v;
}
template <>
float parseArg<float>(const std::string& s) {
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  // Empty text needs its own test, since strtof then leaves end at the start, which is also the
  // end of the text.
  if (s.empty() || end != s.c_str() + s.size()) throw ReflectError("argument '" + s + "' is not a number");
  return v;
}
template <>
double parseArg<double>(const std::string& s) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size()) throw ReflectError("argument '" + s + "' is not a number");
  return v;
}
template <>
bool parseArg<bool>(const std::string& s) {
  if (s == "true" || s == "1") return true;
  if (s == "false" || s == "0") return false;
  throw ReflectError("argument '" + s + "' is not true or false");
}
template <>
std::string parseArg<std::string>(const std::string& s) {
  return s;
}

Json parseJsonArg(const std::string& s) {
  std::string why;
  Json j = json::parseLimited(s, why);
  if (j.is_discarded()) throw ReflectError("argument " + json::shortQuote(s) + " is not JSON" + (why.empty() ? "" : ": " + why));
  return j;
}

}  // namespace detail

Json writeObjectRef(GameObject* go, WriteContext&) {
  if (!go) return nullptr;
  return Json{{"$id", go->id()}};
}

bool Call::invoke() const {
  GameObject* go = target.get();
  if (!go) {
    log::error("call " + className + "." + op + ": its object is gone");
    return false;
  }
  Behaviour* b = go->getComponent(className);
  if (!b) {
    log::error("call " + className + "." + op + ": object " + go->name() + " has no " + className);
    return false;
  }
  // Catches argument errors as well as exceptions from the operation itself, so neither reaches
  // the caller. The operation's JSON result is dropped.
  try {
    b->callOp(op, args);
  } catch (const std::exception& e) {
    log::error("call " + className + "." + op + " on " + go->name() + ": " + e.what());
    return false;
  }
  return true;
}

Json Codec<Call>::write(const Call& c, WriteContext& w) {
  if (c.empty()) return nullptr;
  Json j{{"class", c.className}, {"op", c.op}};
  if (c.target) j["target"] = writeObjectRef(c.target.get(), w);
  if (!c.args.empty()) j["args"] = c.args;
  return j;
}

void Codec<Call>::read(Call& c, const Json& j, ReadContext& ctx) {
  if (j.is_null()) {
    c = Call{};
    return;
  }
  if (!j.is_object() || !j.contains("op") || !j["op"].is_string() || !j.contains("class") || !j["class"].is_string())
    detail::typeError(ctx, "call {\"target\", \"class\", \"op\"}", j);
  // Filled separately and moved into c last, so a throw from any check leaves c unchanged.
  Call out;
  out.className = j["class"].get<std::string>();
  out.op = j["op"].get<std::string>();
  const ClassInfo* cls = ClassRegistry::get().find(out.className);
  if (!cls) throw ReflectError(ctx.where() + ": unknown class '" + out.className + "'");
  const OpInfo* op = cls->op(out.op);
  if (!op) throw ReflectError(ctx.where() + ": unknown operation '" + out.className + "." + out.op + "'");
  if (j.contains("args")) {
    if (!j["args"].is_array()) detail::typeError(ctx, "argument list", j["args"]);
    // Non-string arguments are kept as JSON text: 5 becomes "5" and [1,2] becomes "[1,2]", the
    // form the argument parsers take.
    for (const auto& a : j["args"]) out.args.push_back(a.is_string() ? a.get<std::string>() : a.dump());
  }
  // Checking the count here reports a mismatch with its place in the data, before the call is ever
  // run.
  if (static_cast<int>(out.args.size()) != op->arity)
    throw ReflectError(ctx.where() + ": operation '" + out.className + "." + out.op + "' takes " + std::to_string(op->arity) +
                       " argument(s)");
  if (j.contains("target") && !j["target"].is_null()) out.target.reset(ctx.resolve(j["target"]));
  else out.target.reset(ctx.resolve(Json("$self")));
  c = std::move(out);
}

bool parseStoredAction(const std::string& text, StoredAction& out) {
  const size_t dot = text.find('.');
  // "a.b.c" splits into "a" and "b.c"; "op", ".op" and "Class." are refused with out untouched.
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) return false;
  out.className = text.substr(0, dot);
  out.op = text.substr(dot + 1);
  return true;
}

bool storedActionResolves(const std::string& text, std::string* why) {
  auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  // Must come before parsing, which would refuse empty text for having no dot.
  if (text.empty()) return true;
  StoredAction a;
  if (!parseStoredAction(text, a)) return fail("'" + text + "' is not \"Class.op\"");
  const ClassInfo* cls = ClassRegistry::get().find(a.className);
  if (!cls) return fail("'" + text + "': unknown class '" + a.className + "'");
  const OpInfo* op = cls->op(a.op);
  if (!op) return fail("'" + text + "': class '" + a.className + "' has no operation '" + a.op + "'");
  // A stored action has nowhere to keep arguments, so only operations of arity 0 pass.
  if (op->arity != 0) return fail("'" + text + "': operation takes " + std::to_string(op->arity) + " argument(s)");
  return true;
}

}  // namespace pl
