#pragma once
// Reflection: every behaviour class declares once, by name, its data fields and its callable
// operations. Scene data, level data and templates set fields by these names; buttons and
// animation events call operations by name; the automation console reads and writes fields.
//
//   class player : public pl::Behaviour {
//     PL_CLASS(player)
//    public:
//     float moveSpeed = 1.5f;
//     void btJumpDown();
//   };
//   // player.cpp
//   PL_REGISTER(player) {
//     c.field("moveSpeed", &player::moveSpeed);
//     c.op("btJumpDown", &player::btJumpDown);
//   }
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace pl {

using Json = nlohmann::json;
class Behaviour;
class GameObject;
class Routine;

// A data or call error; the message names the file, the object and the offending name.
class ReflectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Resolves object references while data is read. Strings name objects (or "parent/child"
// paths); {"template": NAME} names a template asset; {"$id": N} is an object id (used when
// copying objects, so references inside the copy point at the copy).
class ReadContext {
 public:
  virtual ~ReadContext() = default;
  virtual GameObject* resolve(const Json& value) = 0;
  virtual std::string where() const = 0;  // "file: object NAME" for error messages
};

// Writes object references as {"$id": N}.
struct WriteContext {};

template <class T, class Enable = void>
struct Codec;  // read/write one field type as JSON

// ---- field codecs --------------------------------------------------------------------------

namespace detail {
[[noreturn]] void typeError(const ReadContext& ctx, const char* expected, const Json& got);
GameObject* objectOf(Behaviour* b);
Behaviour* componentByClass(GameObject* go, const std::string& className);
}  // namespace detail

template <>
struct Codec<bool> {
  static Json write(const bool& v, WriteContext&) { return v; }
  static void read(bool& v, const Json& j, ReadContext& ctx) {
    if (j.is_boolean()) v = j.get<bool>();
    else if (j.is_number_integer()) v = j.get<long long>() != 0;
    else detail::typeError(ctx, "bool", j);
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Json write(const T& v, WriteContext&) { return v; }
  static void read(T& v, const Json& j, ReadContext& ctx) {
    // Only values the field can hold: a number from a file, the console or the network never
    // wraps around.
    if (j.is_number_unsigned()) {
      const auto u = j.get<unsigned long long>();
      if (!std::in_range<T>(u)) detail::typeError(ctx, "integer in range", j);
      v = static_cast<T>(u);
    } else if (j.is_number_integer()) {
      const auto i = j.get<long long>();
      if (!std::in_range<T>(i)) detail::typeError(ctx, "integer in range", j);
      v = static_cast<T>(i);
    } else if (j.is_number_float() && std::trunc(j.get<double>()) == j.get<double>()) {
      const double d = j.get<double>();
      if (!(d >= -9.2e18 && d <= 9.2e18) || !std::in_range<T>(static_cast<long long>(d)))
        detail::typeError(ctx, "integer in range", j);
      v = static_cast<T>(static_cast<long long>(d));
    } else {
      detail::typeError(ctx, "integer", j);
    }
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static Json write(const T& v, WriteContext&) { return v; }
  static void read(T& v, const Json& j, ReadContext& ctx) {
    if (!j.is_number()) detail::typeError(ctx, "number", j);
    const double d = j.get<double>();
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) detail::typeError(ctx, "number in range", j);
    v = static_cast<T>(d);
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static Json write(const T& v, WriteContext&) { return static_cast<long long>(v); }
  static void read(T& v, const Json& j, ReadContext& ctx) {
    if (j.is_number_integer()) v = static_cast<T>(j.get<long long>());
    else detail::typeError(ctx, "integer", j);
  }
};

template <>
struct Codec<std::string> {
  static Json write(const std::string& v, WriteContext&) { return v; }
  static void read(std::string& v, const Json& j, ReadContext& ctx) {
    if (j.is_string()) v = j.get<std::string>();
    else detail::typeError(ctx, "string", j);
  }
};

template <int N>
struct VecCodec {
  template <class V>
  static Json write(const V& v, WriteContext&) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
  template <class V>
  static void read(V& v, const Json& j, ReadContext& ctx) {
    if (!j.is_array() || j.size() < 2 || j.size() > static_cast<size_t>(N)) detail::typeError(ctx, "vector", j);
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) detail::typeError(ctx, "vector", j);
      v[static_cast<int>(i)] = j[i].get<float>();
    }
  }
};
template <>
struct Codec<Vec2> : VecCodec<2> {};
template <>
struct Codec<Vec3> : VecCodec<3> {};

template <class T>
struct Codec<std::vector<T>> {
  static Json write(const std::vector<T>& v, WriteContext& w) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(Codec<T>::write(e, w));
    return a;
  }
  static void read(std::vector<T>& v, const Json& j, ReadContext& ctx) {
    if (!j.is_array()) detail::typeError(ctx, "array", j);
    std::vector<T> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) Codec<T>::read(out[i], j[i], ctx);
    v = std::move(out);
  }
};

template <class T, size_t N>
struct Codec<std::array<T, N>> {
  static Json write(const std::array<T, N>& v, WriteContext& w) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(Codec<T>::write(e, w));
    return a;
  }
  static void read(std::array<T, N>& v, const Json& j, ReadContext& ctx) {
    if (!j.is_array() || j.size() > N) detail::typeError(ctx, "array", j);
    for (size_t i = 0; i < j.size(); ++i) Codec<T>::read(v[i], j[i], ctx);
  }
};

Json writeObjectRef(GameObject* go, WriteContext& w);

// A reference to a scene object, or to a component of a scene object (found by its class).
template <class T>
struct Codec<Ref<T>> {
  static Json write(const Ref<T>& r, WriteContext& w) {
    if (!r) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) return writeObjectRef(r.get(), w);
    else return writeObjectRef(detail::objectOf(r.get()), w);
  }
  static void read(Ref<T>& r, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
      r.reset();
      return;
    }
    GameObject* go = ctx.resolve(j);
    if constexpr (std::is_same_v<T, GameObject>) {
      r.reset(go);
    } else {
      T* comp = go ? dynamic_cast<T*>(detail::componentByClass(go, T::staticClassInfo().name)) : nullptr;
      if (!comp)
        throw ReflectError(ctx.where() + ": object " + j.dump() + " has no " + T::staticClassInfo().name + " component");
      r.reset(comp);
    }
  }
};

template <class M>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class M>
struct IsRefList : std::false_type {};
template <class T>
struct IsRefList<std::vector<Ref<T>>> : std::true_type {};

// A call of a named operation on a component of a scene object: what a button's click or an
// animation event runs. In data: {"target": OBJECT, "class": CLASS, "op": OPERATION, "args": [...]}
// ("target" defaults to the object that holds the field).
struct Call {
  Ref<GameObject> target;
  std::string className;
  std::string op;
  std::vector<std::string> args;
  bool empty() const { return op.empty(); }
  // Runs the call; logs and returns false when the target or its component is gone.
  bool invoke() const;
};
template <>
struct Codec<Call> {
  static Json write(const Call& c, WriteContext& w);
  static void read(Call& c, const Json& j, ReadContext& ctx);
};

// A stored action: an operation without arguments kept as the text "Class.op" (the close and
// reward actions handed to the ad scheduler). Empty text means no action.
struct StoredAction {
  std::string className;
  std::string op;
};
// Splits "Class.op" at its first '.'; false when either side is empty.
bool parseStoredAction(const std::string& text, StoredAction& out);
// True for empty text, or for a registered class with an operation of that name taking no
// arguments; otherwise false, with the reason in `why` when given.
bool storedActionResolves(const std::string& text, std::string* why = nullptr);

// ---- class descriptions ----------------------------------------------------------------------

struct FieldInfo {
  std::string name;
  std::function<Json(Behaviour&, WriteContext&)> get;
  std::function<void(Behaviour&, const Json&, ReadContext&)> set;
  // What the field holds, for editors: "bool", "int", "float", "string", "vec2", "vec3",
  // "points" (a list of points), "ref" (an object or component), "refs" (a list of them) or
  // "other".
  const char* kind = "other";
};

// The kind of a field type, as FieldInfo::kind names it.
template <class M>
constexpr const char* fieldKind() {
  if constexpr (std::is_same_v<M, bool>) return "bool";
  else if constexpr (std::is_integral_v<M> || std::is_enum_v<M>) return "int";
  else if constexpr (std::is_floating_point_v<M>) return "float";
  else if constexpr (std::is_same_v<M, std::string>) return "string";
  else if constexpr (std::is_same_v<M, Vec2>) return "vec2";
  else if constexpr (std::is_same_v<M, Vec3>) return "vec3";
  else if constexpr (std::is_same_v<M, std::vector<Vec2>> || std::is_same_v<M, std::vector<Vec3>>) return "points";
  else if constexpr (IsRef<M>::value) return "ref";
  else if constexpr (IsRefList<M>::value) return "refs";
  else return "other";
}

struct OpInfo {
  std::string name;
  int arity = 0;
  // Runs the operation with text arguments; returns its result as JSON (null for none).
  std::function<Json(Behaviour&, const std::vector<std::string>&)> invoke;
};

struct ClassInfo {
  std::string name;
  const ClassInfo* base = nullptr;
  std::function<std::unique_ptr<Behaviour>()> create;  // empty for abstract classes
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;

  const FieldInfo* field(const std::string& n) const;
  const OpInfo* op(const std::string& n) const;
  bool isA(const ClassInfo& other) const;
  // Every field, base classes first.
  void forEachField(const std::function<void(const FieldInfo&)>& fn) const;
};

// All registered classes by name.
class ClassRegistry {
 public:
  static ClassRegistry& get();
  void add(ClassInfo& info);
  const ClassInfo* find(const std::string& name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, ClassInfo*> classes_;
};

namespace detail {
template <class A>
A parseArg(const std::string& s);
template <>
int parseArg<int>(const std::string& s);
template <>
float parseArg<float>(const std::string& s);
template <>
double parseArg<double>(const std::string& s);
template <>
bool parseArg<bool>(const std::string& s);
template <>
std::string parseArg<std::string>(const std::string& s);
void startRoutineFor(Behaviour& b, Routine&& r);

// Operation arguments arrive as text: numbers, switches and strings as they are; any other type
// (a list, a record) as JSON text read through its field codec, without object references.
Json parseJsonArg(const std::string& s);  // throws ReflectError
class ArgReadContext final : public ReadContext {
 public:
  GameObject* resolve(const Json&) override { return nullptr; }
  std::string where() const override { return "argument"; }
};
template <class A>
A argOf(const std::string& s) {
  if constexpr (std::is_same_v<A, int> || std::is_same_v<A, float> || std::is_same_v<A, double> ||
                std::is_same_v<A, bool> || std::is_same_v<A, std::string>) {
    return parseArg<A>(s);
  } else {
    A v{};
    ArgReadContext ctx;
    Codec<A>::read(v, parseJsonArg(s), ctx);
    return v;
  }
}

template <class R>
Json resultToJson(R&& r) {
  if constexpr (std::is_same_v<std::decay_t<R>, bool> || std::is_arithmetic_v<std::decay_t<R>> ||
                std::is_same_v<std::decay_t<R>, std::string>)
    return Json(r);
  else
    return Json(nullptr);
}
}  // namespace detail

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  template <class B>
  ClassBuilder& base() {
    info_.base = &B::staticClassInfo();
    return *this;
  }

  template <class M, class C>
  ClassBuilder& field(const std::string& name, M C::*member) {
    info_.fields.push_back(FieldInfo{
        name,
        [member](Behaviour& b, WriteContext& w) { return Codec<M>::write(static_cast<T&>(b).*member, w); },
        [member](Behaviour& b, const Json& j, ReadContext& ctx) { Codec<M>::read(static_cast<T&>(b).*member, j, ctx); },
        fieldKind<M>()});
    return *this;
  }

  // A field read and written through accessors (for values the class keeps elsewhere).
  template <class M>
  ClassBuilder& property(const std::string& name, std::function<M(T&)> getter, std::function<void(T&, const M&)> setter) {
    info_.fields.push_back(FieldInfo{
        name, [getter](Behaviour& b, WriteContext& w) { return Codec<M>::write(getter(static_cast<T&>(b)), w); },
        [setter](Behaviour& b, const Json& j, ReadContext& ctx) {
          M v{};
          Codec<M>::read(v, j, ctx);
          if (setter) setter(static_cast<T&>(b), v);
        },
        fieldKind<M>()});
    return *this;
  }

  // The last op's whole-number arguments must lie in lo..hi: anything else is refused before the
  // op runs (the console says why; a stored call logs it).
  ClassBuilder& argsIn(long long lo, long long hi) {
    OpInfo& op = info_.ops.back();
    op.invoke = [lo, hi, run = std::move(op.invoke)](Behaviour& b, const std::vector<std::string>& args) {
      for (size_t i = 0; i < args.size(); ++i) {
        const double v = detail::parseArg<double>(args[i]);
        if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi)))
          throw ReflectError("argument " + std::to_string(i + 1) + " must lie in " + std::to_string(lo) + ".." +
                             std::to_string(hi) + ", got " + args[i]);
      }
      return run(b, args);
    };
    return *this;
  }

  template <class R, class C, class... A>
  ClassBuilder& op(const std::string& name, R (C::*method)(A...)) {
    info_.ops.push_back(OpInfo{name, static_cast<int>(sizeof...(A)),
                               [method](Behaviour& b, const std::vector<std::string>& args) -> Json {
                                 return invokeWith<R, C, A...>(static_cast<T&>(b), method, args,
                                                               std::index_sequence_for<A...>{});
                               }});
    return *this;
  }

 private:
  template <class R, class C, class... A, size_t... I>
  static Json invokeWith(T& self, R (C::*method)(A...), const std::vector<std::string>& args, std::index_sequence<I...>) {
    if (args.size() != sizeof...(A))
      throw ReflectError("expected " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(args.size()));
    if constexpr (std::is_same_v<R, void>) {
      (self.*method)(detail::argOf<std::decay_t<A>>(args[I])...);
      return Json(nullptr);
    } else if constexpr (std::is_same_v<R, Routine>) {
      detail::startRoutineFor(self, (self.*method)(detail::argOf<std::decay_t<A>>(args[I])...));
      return Json(nullptr);
    } else {
      return detail::resultToJson((self.*method)(detail::argOf<std::decay_t<A>>(args[I])...));
    }
  }
  ClassInfo& info_;
};

// The root class description (Behaviour's), shared by every class.
const ClassInfo& behaviourClassInfo();

struct ClassRegistrar {
  explicit ClassRegistrar(ClassInfo& info) { ClassRegistry::get().add(info); }
};

}  // namespace pl

// Inside a behaviour class body: declares its class description.
#define PL_CLASS(T)                                             \
 public:                                                        \
  static const ::pl::ClassInfo& staticClassInfo();              \
  const ::pl::ClassInfo& classInfo() const override { return staticClassInfo(); } \
                                                                \
 private:

// In the class's .cpp: registers the class under its own name, followed by a body that
// declares fields and operations on the builder `c`.
#define PL_REGISTER_IMPL(T, NAME, CREATE)                                        \
  static void pl_describe_##T(::pl::ClassBuilder<T>& c);                         \
  const ::pl::ClassInfo& T::staticClassInfo() {                                  \
    static ::pl::ClassInfo info = [] {                                           \
      ::pl::ClassInfo i;                                                         \
      i.name = NAME;                                                             \
      i.create = CREATE;                                                         \
      return i;                                                                  \
    }();                                                                         \
    static bool described = [] {                                                 \
      ::pl::ClassBuilder<T> b(info);                                             \
      pl_describe_##T(b);                                                        \
      /* every class has Behaviour's fields unless it names another base */      \
      if (!info.base && info.name != "Behaviour") info.base = &::pl::behaviourClassInfo(); \
      return true;                                                               \
    }();                                                                         \
    (void)described;                                                             \
    return info;                                                                 \
  }                                                                              \
  static ::pl::ClassRegistrar pl_registrar_##T(const_cast<::pl::ClassInfo&>(T::staticClassInfo())); \
  static void pl_describe_##T([[maybe_unused]] ::pl::ClassBuilder<T>& c)

#define PL_REGISTER(T) \
  PL_REGISTER_IMPL(T, #T, ([]() -> std::unique_ptr<::pl::Behaviour> { return std::make_unique<T>(); }))
// For a base class that data never creates by itself.
#define PL_REGISTER_ABSTRACT(T) PL_REGISTER_IMPL(T, #T, nullptr)
