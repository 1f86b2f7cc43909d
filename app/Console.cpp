/*
 * Drives a running game by text commands, one line in and one result line out. executeLine drops
 * blank and comment lines, execute picks a handler by the first word, and liveMember and
 * liveObject find the component a command means. Within the console, game time moves in advance
 * and until, which step the engine by fixed frames. Control handlers run by commands are reported
 * through onButton, which runScript connects to its RunKeeper. runScript switches to headless mode
 * before it creates the engine, then feeds the console until quit or the end of input.
 */
#include "app/Console.h"
#include "app/RunKeeper.h"


#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>

#include "app/FrontEnd.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "app/Screenshot.h"  // its picture size only: the drawing is in the front-end
#include "ads/ads.h"
#include "flow/KeyRouter.h"
#include "flow/screenLayout.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Analytics.h"
#include "platform/media/Animator.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics2D.h"
#include "platform/data/JsonLimits.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/UI.h"
#include "platform/media/UINav.h"
#include "platform/net/Web.h"

namespace pl::app {

namespace {

// ---- text helpers

// Splits at the first single space: "a b c" -> ("a", "b c").
std::pair<std::string, std::string> head(const std::string& s) {
  // Further spaces stay in the second part: "a  b" gives ("a", " b"). Commands that take free text
  // depend on this, since the text arrives unchanged.
  const size_t sp = s.find(' ');
  if (sp == std::string::npos) return {s, ""};
  return {s.substr(0, sp), s.substr(sp + 1)};
}

// Each single space separates, so "a  b" gives "a", "" and "b", and a trailing space adds an empty
// last part. That is how `call` can pass an empty argument. An empty string gives no parts at all.
std::vector<std::string> splitSpaces(const std::string& s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t sp = s.find(' ', start);
    out.push_back(s.substr(start, sp == std::string::npos ? std::string::npos : sp - start));
    if (sp == std::string::npos) break;
    start = sp + 1;
  }
  return out;
}

// The whole text must be the number: spaces, a leading plus and trailing characters are refused,
// as is a value out of range. On failure `v` may still have changed ("12x" stores 12), so callers
// must test the result first.
bool parseLong(const std::string& s, long long& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// The same rules as parseLong, with the range of int: a larger number fails instead of wrapping.
bool parseInt(const std::string& s, int& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

bool parseDouble(const std::string& s, double& v) {
  // strtod would skip leading white space, so it is refused here. The cast is needed because
  // isspace is undefined for negative char values.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  // strtod also accepts "inf" and "nan" and turns 1e999 into infinity; the finite test refuses all
  // of these.
  return end == s.c_str() + s.size() && std::isfinite(v);
}

// The longest a single run, frames or until may go: a week of game time, far past any level's
// timer (a larger number would be a typo, and past about 1e17 s it no longer counts frames).
constexpr int kMaxScriptSeconds = 7 * 24 * 3600;

// Whole frames of 1/60 s in `seconds`.
long long framesIn(double seconds) { return std::llround(seconds / Time::kHeadlessFrame); }

std::string numberText(double d) {
  // JSON has no infinity or NaN, so both are written as null.
  if (!std::isfinite(d)) return "null";
  char buf[64];
  const float f = static_cast<float>(d);
  std::to_chars_result r;
  // A value that fits a float exactly is printed with the fewest digits that identify the float. A
  // field holding 0.1f then reads 0.1 and not 0.10000000149011612, which scripts could hardly
  // compare with.
  if (static_cast<double>(f) == d) r = std::to_chars(buf, buf + sizeof buf, f);
  else r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// Walks arrays and objects itself so that floats at every depth go through numberText; dump would
// print them its own way. As a template it serves both JSON types and keeps the key order of
// whichever it gets.
template <class J>
void emit(const J& j, std::string& out) {
  switch (j.type()) {
    case nlohmann::json::value_t::number_float:
      out += numberText(j.template get<double>());
      break;
    case nlohmann::json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : j) {
        if (!first) out += ',';
        first = false;
        emit(e, out);
      }
      out += ']';
      break;
    }
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ',';
        first = false;
        // Wrapping the key in a JSON value gets it quoted and escaped. Invalid UTF-8 is replaced
        // instead of throwing, so odd names cannot make a query fail.
        out += J(it.key()).dump(-1, ' ', false, J::error_handler_t::replace);
        out += ':';
        emit(it.value(), out);
      }
      out += '}';
      break;
    }
    default:
      out += j.dump(-1, ' ', false, J::error_handler_t::replace);
  }
}

// UI texts may hold line breaks; a console value stays on one line.
std::string oneLine(const std::string& s) {
  // A backslash is passed through as it is, so the result is for reading and comparing, not for
  // converting back.
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Resolves object references in values written with `set`.
class ConsoleReadContext : public ReadContext {
 public:
  ConsoleReadContext(Engine& e, std::string where) : engine_(e), where_(std::move(where)) {}
  // Accepts a string looked up as an object, {"$id": number}, or {"template": name}, which gives
  // the template asset and not an instance. A reference that finds nothing throws, and execute
  // turns that into the command's error.
  GameObject* resolve(const Json& v) override {
    GameObject* go = nullptr;
    if (v.is_string()) go = engine_.find(v.get<std::string>());
    else if (v.is_object() && v.contains("$id") && v["$id"].is_number_integer())
      go = engine_.findById(v["$id"].get<uint64_t>());
    else if (v.is_object() && v.contains("template") && v["template"].is_string())
      go = engine_.templateAsset(v["template"].get<std::string>());
    if (!go) throw ReflectError(where_ + ": no object " + v.dump());
    return go;
  }
  std::string where() const override { return where_; }

 private:
  Engine& engine_;
  std::string where_;
};

// Splits at the first dot and needs text on both sides: "a.b.c" gives "a" and "b.c", while ".x"
// and "x." are refused.
bool splitMember(const std::string& s, std::string& cls, std::string& member) {
  const size_t dot = s.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == s.size()) return false;
  cls = s.substr(0, dot);
  member = s.substr(dot + 1);
  return true;
}

// The object's own text wins over one further down, so a button can be asked for its label by the
// button's name.
UIText* textOf(GameObject* go) {
  if (auto* t = go->getComponent<UIText>()) return t;
  return go->getComponentInChildren<UIText>(true);
}

bool objectActive(const GameObject* go) { return go && go->activeInHierarchy(); }

}  // namespace

// ---- shared helpers ----------------------------------------------------------------------------

std::string jsonLine(const nlohmann::json& j) {
  std::string out;
  emit(j, out);
  return out;
}

std::string jsonLine(const nlohmann::ordered_json& j) {
  std::string out;
  emit(j, out);
  return out;
}

// Six decimals hide the error that builds up when many frame times are added: 0.30000000000000004
// comes out as 0.3.
double roundedSeconds(double s) { return std::round(s * 1e6) / 1e6; }

std::string CommandResult::line() const {
  if (!ok) return "error " + value;
  return value.empty() ? "ok" : "ok " + value;
}

std::vector<std::string> sendApplicationPause(Engine& engine, bool paused) {
  std::vector<std::string> failures;
  // The targets are gathered before a handler runs, and as Refs, because a handler may destroy or
  // disable objects still waiting their turn.
  std::vector<Ref<Behaviour>> targets;
  // Handlers that do not take exactly one argument are left out, since the call below passes one.
  for (Behaviour* b : engine.findComponents("Behaviour", false))
    if (const OpInfo* op = b->classInfo().op("OnApplicationPause"); op && op->arity == 1) targets.emplace_back(b);
  for (const auto& r : targets) {
    Behaviour* b = r.get();
    if (!b || !b->isActiveAndEnabled()) continue;  // removed or switched off by an earlier handler
    try {
      b->callOp("OnApplicationPause", {paused ? "true" : "false"});
    } catch (const std::exception& e) {
      // An exception is noted and logged, and the remaining objects still get their notice.
      failures.push_back(b->classInfo().name + ".OnApplicationPause: " + e.what());
      log::error(failures.back());
    }
  }
  return failures;
}

// ---- console -----------------------------------------------------------------------------------

Behaviour* Console::liveObject(const std::string& className, std::string& error) const {
  std::vector<Behaviour*> live;
  // Components that have not been awoken are passed over, so commands do not act on objects that
  // are not set up yet.
  for (Behaviour* b : engine_.findComponents(className, true))
    if (b->engineState().awoken) live.push_back(b);
  if (live.empty()) {
    error = "no live " + className;
    return nullptr;
  }
  // A single live object is taken even when it is inactive; activity matters just for choosing
  // among several.
  if (live.size() == 1) return live[0];
  Behaviour* only = nullptr;
  int active = 0;
  for (Behaviour* b : live)
    if (b->isActiveAndEnabled()) {
      only = b;
      ++active;
    }
  // With three live objects, exactly one active settles the choice, while none or two active gives
  // the "3 live ..." error rather than an arbitrary pick.
  if (active == 1) return only;
  error = std::to_string(live.size()) + " live " + className + " objects";
  return nullptr;
}

std::optional<CommandResult> Console::executeLine(const std::string& raw) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // Leading blanks are looked past for this test alone. The line goes on with them, and an
  // indented command then has an empty name and is unknown. Trailing spaces are kept too, as they
  // may belong to a value.
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return std::nullopt;
  return execute(line);
}

// Handlers may throw: the catch below turns exceptions from game code, field access and references
// into an error result, so a script carries on with its next line.
CommandResult Console::execute(const std::string& command) {
  const auto [name, args] = head(command);
  try {
    if (name == "run") {
      double s = 0;
      if (!parseDouble(args, s) || s < 0) return CommandResult::failure("run needs SECONDS");
      if (s > kMaxScriptSeconds) return CommandResult::failure("run takes 0 to " + std::to_string(kMaxScriptSeconds) + " seconds");
      // Time is rounded to the nearest whole frame: 0.01 s is 0.6 frames and runs one, 0.008 s is
      // 0.48 and runs none.
      return advance(framesIn(s));
    }
    if (name == "frames") {
      long long n = 0;
      if (!parseLong(args, n) || n < 0) return CommandResult::failure("frames needs a whole number");
      // The limit is derived from the same constant as that of `run`, so both commands allow the
      // same stretch of game time.
      if (n > framesIn(kMaxScriptSeconds))
        return CommandResult::failure("frames takes 0 to " + std::to_string(framesIn(kMaxScriptSeconds)));
      return advance(n);
    }
    if (name == "until") return until(args);
    if (name == "scene") {
      if (!args.empty()) return CommandResult::failure("scene takes no argument");
      return CommandResult::success(std::to_string(engine_.sceneIndex()) + " " + engine_.sceneName());
    }
    if (name == "load") return load(args);
    if (name == "hold" || name == "release" || name == "press") {
      const auto action = replayActionFromName(name);
      const auto control = replayControlFromName(args);
      // Two things are refused alike: a control name that is not known, and a known one that does
      // not go with the action, such as `hold fire`.
      if (!control || !replayInputValid(*action, *control))
        return CommandResult::failure(name == "press" ? "press needs fire or ice" : name + " needs left, right or jump");
      return gameButton(replayHandlerOp(*action, *control));
    }
    if (name == "call") return call(args);
    if (name == "spawn") return spawn(args);
    if (name == "click") return click(args);
    if (name == "key" || name == "pad") return keyOrPad(name == "pad", args);
    if (name == "focus") {
      if (!args.empty()) return CommandResult::failure("focus takes no arguments");
      UIButton* f = ui::focused(engine_);
      // The name is printed as a quoted JSON string, so a button called null cannot be mistaken
      // for no focus.
      return CommandResult::success(f ? jsonLine(Json(f->gameObject()->name())) : "null");
    }
    if (name == "get") return getField(args);
    if (name == "set") return setField(args);
    if (name == "pref") return pref(args);
    if (name == "setpref") return setPref(args);
    if (name == "active") {
      GameObject* go = engine_.find(args);
      if (args.empty() || !go) return CommandResult::failure("no object " + args);
      return CommandResult::success(go->activeInHierarchy() ? "true" : "false");
    }
    if (name == "text") return text(args);
    if (name == "find") return findObject(args);
    if (name == "rect") return rect(args);
    // Queries without arguments refuse extra words rather than ignore them.
    const bool bare = name == "player" || name == "events" || name == "time" || name == "background" ||
                      name == "foreground";
    if (bare && !args.empty()) return CommandResult::failure(name + " takes no arguments");
    if (name == "player") return player();
    if (name == "events") return events();
    if (name == "net") {
      if (args != "on" && args != "off") return CommandResult::failure("net needs on or off");
      web::setNetworkEnabled(args == "on");
      return CommandResult::success();
    }
    if (name == "ads") return ads(args);
    if (name == "background") return appPause(true);
    if (name == "foreground") return appPause(false);
    if (name == "time") return time();
    if (name == "screenshot") {
      if (args.empty()) return CommandResult::failure("screenshot needs FILE");
      // FILE [WxH]: a last word WxH draws at that window size instead of the default.
      std::string file = args;
      int w = kScreenshotWidth, h = kScreenshotHeight;
      if (const size_t sp = args.rfind(' '); sp != std::string::npos) {
        int sw = 0, sh = 0;
        char rest = 0;
        // The final %c catches text after the size, so exactly two matches mean a clean WxH. "shot
        // 800x600" sets the size, whereas "my shot.png" and "shot 800x600a" remain file names with
        // a space.
        if (std::sscanf(args.c_str() + sp + 1, "%dx%d%c", &sw, &sh, &rest) == 2) {
          if (sw < 16 || sh < 16 || sw > 8192 || sh > 8192) return CommandResult::failure("screenshot size must be 16 to 8192 each way");
          file = args.substr(0, sp), w = sw, h = sh;
        }
      }
      // Drawn with SDL's software renderer, so it works without a display.
      const FrontEndApi* fe = frontEnd();
      if (!fe) return CommandResult::failure("cannot draw screenshots: the front-end library is missing (see the log)");
      if (!fe->saveScreenshot(engine_, file, w, h)) return CommandResult::failure("cannot write screenshot " + file);
      return CommandResult::success();
    }
    if (name == "quit") {
      // Just sets a flag: this command still gets its "ok", and the reading loop stops before the
      // next line.
      quit_ = true;
      return CommandResult::success();
    }
    if (name == "expect") return expect(args);
    return CommandResult::failure("unknown command " + name);
  } catch (const std::exception& e) {
    return CommandResult::failure(e.what());
  }
}

CommandResult Console::advance(long long frames) {
  // The step is the same on every machine, so game time depends on the number of frames and not on
  // how fast they are computed. Zero frames succeed without a step.
  for (long long i = 0; i < frames; ++i) engine_.step(Time::kHeadlessFrame);
  return CommandResult::success();
}

CommandResult Console::until(const std::string& args) {
  // The timeout is the last word, which leaves the condition free to hold spaces: `text title
  // Hello world 5` waits up to 5 s for the object title to show "Hello world".
  const size_t last = args.rfind(' ');
  double timeout = 0;
  if (last == std::string::npos || !parseDouble(args.substr(last + 1), timeout) || timeout < 0)
    return CommandResult::failure("until needs CONDITION TIMEOUT");
  if (timeout > kMaxScriptSeconds)
    return CommandResult::failure("until takes a TIMEOUT of 0 to " + std::to_string(kMaxScriptSeconds) + " seconds");
  const auto [kind, rest] = head(args.substr(0, last));
  std::function<bool()> holds;
  if (kind == "active" || kind == "inactive") {
    if (rest.empty()) return CommandResult::failure("until " + kind + " needs NAME");
    const bool want = kind == "active";
    const std::string nameOf = rest;
    // A missing object is neither active nor inactive: it may still appear.
    holds = [this, want, nameOf] {
      // Looked up again at each test, because the object may be created, destroyed or replaced
      // while frames pass.
      GameObject* go = engine_.find(nameOf);
      return go && objectActive(go) == want;
    };
  } else if (kind == "scene") {
    int index = 0;
    if (!parseInt(rest, index)) return CommandResult::failure("until scene needs INDEX");
    holds = [this, index] { return engine_.sceneIndex() == index; };
  } else if (kind == "text") {
    const auto [objName, value] = head(rest);
    if (objName.empty()) return CommandResult::failure("until text needs NAME VALUE");
    holds = [this, objName = objName, value = value] {
      GameObject* go = engine_.find(objName);
      UIText* t = go ? textOf(go) : nullptr;
      // Compared in the one-line form, so a script writes a line break in VALUE as \n, just as
      // `text` prints it. An object without a text does not match, even when VALUE is empty.
      return t && oneLine(t->text) == value;
    };
  } else {
    return CommandResult::failure("unknown condition " + kind);
  }
  const long long limit = framesIn(timeout);
  // The condition is tested before the first step and after the last. A timeout of 0 makes one
  // test without a step; 1 second makes up to 60 steps and 61 tests.
  for (long long i = 0;; ++i) {
    if (holds()) return CommandResult::success();
    if (i >= limit) break;
    engine_.step(Time::kHeadlessFrame);
  }
  return CommandResult::failure("timeout");
}

CommandResult Console::load(const std::string& args) {
  int index = 0;
  if (!parseInt(args, index)) return CommandResult::failure("load needs INDEX");
  // An unchanged count after the call means that no scene was loaded for this index. A scene that
  // was loaded but had trouble is told apart by the load error checked next.
  const int before = engine_.loadedSceneCount();
  engine_.loadSceneNow(index);
  if (engine_.loadedSceneCount() == before) return CommandResult::failure("no scene " + args);
  if (!engine_.lastLoadError().empty()) return CommandResult::failure(engine_.lastLoadError());
  return CommandResult::success();
}

CommandResult Console::gameButton(const std::string& op) {
  std::string err;
  Behaviour* gc = liveObject("gameControll", err);
  if (!gc) return CommandResult::failure(err);
  gc->callOp(op);
  // Comes after the call, so a handler that threw is not reported as pressed. The callback is
  // optional.
  if (onButton) onButton(op);
  return CommandResult::success();
}

std::optional<CommandResult> Console::liveMember(const std::string& target, const std::string& usage,
                                                Behaviour*& object, std::string& cls, std::string& member) const {
  // NAME:CLASS.MEMBER names the object; class and member names never hold a ':'.
  const size_t colon = target.rfind(':');
  // Splitting at the last colon lets the object name hold colons itself: "a:b:player.isDie" means
  // object "a:b", class "player", member "isDie".
  const std::string objectName = colon == std::string::npos ? std::string() : target.substr(0, colon);
  const std::string rest = colon == std::string::npos ? target : target.substr(colon + 1);
  if (colon != std::string::npos && objectName.empty()) return CommandResult::failure(usage);
  if (!splitMember(rest, cls, member)) return CommandResult::failure(usage);
  // Checked before the search for an object, so a misspelt class is not reported as one that
  // merely has no live object.
  if (!ClassRegistry::get().find(cls)) return CommandResult::failure("unknown class " + cls);
  if (!objectName.empty()) {
    GameObject* go = engine_.find(objectName);
    if (!go) return CommandResult::failure("no object " + objectName);
    // A named object is taken as it is: the awoken and active tests of liveObject are not applied
    // here.
    object = go->getComponent(cls);
    if (!object) return CommandResult::failure(objectName + " has no " + cls);
    return std::nullopt;
  }
  std::string err;
  // Without a name the class alone must settle the object, by liveObject's rule. On success the
  // function returns nothing, and the three output parameters are filled.
  object = liveObject(cls, err);
  if (!object) return CommandResult::failure(err);
  return std::nullopt;
}

CommandResult Console::spawn(const std::string& args) {
  static const std::string usage = "spawn needs TEMPLATE X Y [NAME]";
  const std::vector<std::string> parts = splitSpaces(args);
  // The parts are split at single spaces, so template and object names cannot hold any. A doubled
  // space yields an empty part, which fails as a wrong count or an unreadable number.
  if (parts.size() != 3 && parts.size() != 4) return CommandResult::failure(usage);
  const std::string& templateName = parts[0];
  double x = 0, y = 0;
  if (templateName.empty() || !parseDouble(parts[1], x) || !parseDouble(parts[2], y)) return CommandResult::failure(usage);
  // Far-off points overflow the physics world's single-precision coordinates.
  constexpr double kFar = 1e6;
  if (std::fabs(x) > kFar || std::fabs(y) > kFar) return CommandResult::failure("spawn X and Y must lie within 1000000");
  if (templateName.find("..") != std::string::npos) return CommandResult::failure("unknown template " + templateName);
  std::string name;
  if (parts.size() == 4) {
    name = parts[3];
    // A name must find its object again: no path separators, no class separator.
    if (name.empty() || name.find_first_of("/:") != std::string::npos)
      return CommandResult::failure("spawn NAME may not be empty or hold '/' or ':'");
    // A second object of the same name could not be told apart by later commands.
    if (engine_.find(name)) return CommandResult::failure("object " + name + " exists");
  } else {
    // Takes the lowest free number: with door-1 present, the next unnamed door is door-2, and a
    // number freed by a removed object is used again.
    for (int n = 1;; ++n) {
      name = templateName + "-" + std::to_string(n);
      if (!engine_.find(name)) break;
    }
  }
  if (!engine_.templateExists(templateName)) return CommandResult::failure("unknown template " + templateName);
  // Inside the current level, so it goes with the level; without one, at the scene root.
  GameObject* level = nullptr;
  std::string err;
  // Having no level, or several that cannot be told apart, is no error here: the message is
  // dropped and the object goes to the scene root.
  if (Behaviour* lc = liveObject("levelControll", err)) level = lc->gameObject();
  const Vec3 at{static_cast<float>(x), static_cast<float>(y), 0};
  GameObject* go = engine_.instantiate(templateName, at, identityRotation(), level);
  if (!go) {
    const std::string why = engine_.lastLoadError();
    return CommandResult::failure(why.empty() ? "template " + templateName + " not created" : why);
  }
  // The name is set after creation and is also the command's result, so a script learns which name
  // to use next.
  go->setName(name);
  return CommandResult::success(name);
}

CommandResult Console::call(const std::string& args) {
  const auto [target, argText] = head(args);
  Behaviour* b = nullptr;
  std::string cls, op;
  if (auto failed = liveMember(target, "call needs [NAME:]CLASS.OPERATION", b, cls, op)) return *failed;
  if (!b->classInfo().op(op)) return CommandResult::failure("class " + cls + " has no operation " + op);
  // With no text after the target the operation gets an empty argument list. A null result prints
  // as a bare "ok".
  const Json result = b->callOp(op, splitSpaces(argText));
  return CommandResult::success(result.is_null() ? "" : jsonLine(result));
}

CommandResult Console::click(const std::string& name) {
  GameObject* go = name.empty() ? nullptr : engine_.find(name);
  if (!go) return CommandResult::failure("no object " + name);
  auto* button = go->getComponent<UIButton>();
  if (!button) return CommandResult::failure(name + " has no button");
  // A button that cannot be clicked is refused with its reason, instead of running a handler the
  // player could not reach.
  if (!go->activeInHierarchy()) return CommandResult::failure(name + " is inactive");
  if (!button->usable()) return CommandResult::failure(name + " is not interactable");
  // The button has the last word: it may decline although the tests above passed.
  if (!button->click()) return CommandResult::failure(name + " did not take the click");
  return CommandResult::success();
}

// `key NAME [down|up]` / `pad BUTTON [down|up]`: through the window's key router; without down
// or up, a press and a release. NAME is an SDL key name, or LABEL@POSITION for a key whose
// label differs from its QWERTY position (the AZERTY Z sits at W: `key Z@W`).
CommandResult Console::keyOrPad(bool pad, const std::string& args) {
  std::string name = args;
  bool down = true, up = true;
  if (const size_t sp = name.rfind(' '); sp != std::string::npos) {
    const std::string last = name.substr(sp + 1);
    // The match is case-sensitive and needs a space before the word. The key "Page Up" therefore
    // keeps its last word, and `key down` names a key instead of asking for a press.
    if (last == "down" || last == "up") {
      down = last == "down", up = last == "up";
      name.resize(sp);
    }
  }
  if (name.empty() || name.size() > 64) return CommandResult::failure(pad ? "pad needs BUTTON [down|up]" : "key needs NAME [down|up]");
  std::string scancode;
  // Needing a character before the @ lets a lone "@" stand as a key name. Pad button names are
  // never split.
  if (const size_t at = name.rfind('@'); !pad && at != std::string::npos && at > 0) {
    scancode = name.substr(at + 1);
    name.resize(at);
  }
  auto& router = input::keyRouter();
  std::string clicked;
  auto note = [&](const input::KeyRouter::Result& r) {
    // Keeps the first button clicked by either half of the stroke. Its name is copied at once, so
    // it remains usable whatever the second half does to the object.
    if (r.clicked && clicked.empty()) clicked = r.clicked->gameObject()->name();
    if (onButton)
      for (const std::string& op : r.ops) onButton(op);  // the control handlers the key ran
  };
  // Press goes before release, and each reports through `note`, so a full stroke passes on the
  // handlers of both.
  if (down) note(pad ? router.pad(engine_, name, true) : router.key(engine_, name, scancode, true));
  if (up) note(pad ? router.pad(engine_, name, false) : router.key(engine_, name, scancode, false));
  // The value names the button the input clicked, if there was one, which lets a script check
  // where the key went.
  return clicked.empty() ? CommandResult::success() : CommandResult::success(clicked);
}

CommandResult Console::getField(const std::string& args) {
  Behaviour* b = nullptr;
  std::string cls, field;
  if (auto failed = liveMember(args, "get needs [NAME:]CLASS.FIELD", b, cls, field)) return *failed;
  const FieldInfo* f = b->classInfo().field(field);
  if (!f) return CommandResult::failure("class " + cls + " has no field " + field);
  WriteContext w;
  // The field is written as one-line JSON, so strings come out in quotes, unlike with `text`.
  return CommandResult::success(jsonLine(f->get(*b, w)));
}

CommandResult Console::setField(const std::string& args) {
  const auto [target, valueText] = head(args);
  Behaviour* b = nullptr;
  std::string cls, field;
  if (auto failed = liveMember(target, "set needs [NAME:]CLASS.FIELD VALUE", b, cls, field)) return *failed;
  const FieldInfo* f = b->classInfo().field(field);
  if (!f) return CommandResult::failure("class " + cls + " has no field " + field);
  // The limits are checked on the raw text, before the parser gets to work on it.
  if (std::string why = json::textLimitError(valueText); !why.empty())
    return CommandResult::failure("set " + target + ": value " + json::shortQuote(valueText) + " refused: " + why);
  Json value = Json::parse(valueText, nullptr, false);
  // Text that is not JSON is taken as a plain string, so quotes are optional for words: hello and
  // "hello" mean the same. 5 is a number, though, and the string needs "5".
  if (value.is_discarded()) value = valueText;
  ConsoleReadContext ctx(engine_, "set " + target);
  f->set(*b, value, ctx);
  return CommandResult::success();
}

CommandResult Console::pref(const std::string& key) {
  if (key.empty()) return CommandResult::failure("pref needs KEY");
  switch (Prefs::KindOf(key)) {
    // A key that was never set is an answer, not an error, so `expect` can check for "absent".
    case PrefsStore::Kind::None: return CommandResult::success("absent");
    // Values carry their kind in front, which tells the int 1 from the string 1.
    case PrefsStore::Kind::Int: return CommandResult::success("int " + std::to_string(Prefs::GetInt(key)));
    case PrefsStore::Kind::Float: return CommandResult::success("float " + numberText(Prefs::GetFloat(key)));
    case PrefsStore::Kind::String: return CommandResult::success("string " + oneLine(Prefs::GetString(key)));
  }
  return CommandResult::failure("unreadable pref " + key);
}

CommandResult Console::setPref(const std::string& args) {
  const auto [key, rest] = head(args);
  // The second split leaves the rest whole, so a string value may hold spaces or be empty:
  // `setpref name string a b` stores "a b".
  const auto [kind, value] = head(rest);
  if (key.empty() || kind.empty()) return CommandResult::failure("setpref needs KEY int|float|string VALUE");
  if (kind == "int") {
    int v = 0;
    if (!parseInt(value, v)) return CommandResult::failure("'" + value + "' is not an int");
    Prefs::SetInt(key, v);
  } else if (kind == "float") {
    double v = 0;
    if (!parseDouble(value, v)) return CommandResult::failure("'" + value + "' is not a number");
    // Checked while still a double, because a number beyond the float range has no valid
    // conversion to float.
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
      return CommandResult::failure("'" + value + "' is out of the float range");
    Prefs::SetFloat(key, static_cast<float>(v));
  } else if (kind == "string") {
    Prefs::SetString(key, value);
  } else {
    return CommandResult::failure("setpref kind must be int, float or string");
  }
  return CommandResult::success();
}

CommandResult Console::text(const std::string& name) {
  GameObject* go = name.empty() ? nullptr : engine_.find(name);
  if (!go) return CommandResult::failure("no object " + name);
  UIText* t = textOf(go);
  if (!t) return CommandResult::failure(name + " has no text");
  return CommandResult::success(oneLine(t->text));
}

CommandResult Console::findObject(const std::string& name) {
  GameObject* go = name.empty() ? nullptr : engine_.find(name);
  if (!go) return CommandResult::failure("no object " + name);
  const Vec3 p = go->position();
  // The ordered type keeps the keys in the order they are added; plain json would sort them by
  // name. Scripts compare the whole line, so changing this order changes what they must expect.
  nlohmann::ordered_json j;
  j["x"] = p.x;
  j["y"] = p.y;
  j["active"] = go->activeInHierarchy();
  j["tag"] = go->tag();
  j["layer"] = go->layer();
  return CommandResult::success(jsonLine(j));
}

namespace {
nlohmann::ordered_json boxJson(const ScreenBox& b) {
  nlohmann::ordered_json j;
  j["x"] = b.x;
  j["y"] = b.y;
  j["w"] = b.w;
  j["h"] = b.h;
  return j;
}
}  // namespace

CommandResult Console::rect(const std::string& name) {
  GameObject* go = name.empty() ? nullptr : engine_.find(name);
  if (!go) return CommandResult::failure("no object " + name);
  // Measured against the current screen size, so the same object can give other numbers after the
  // size changes.
  const auto box = screenLayout::uiBox(*go, AppServices::screenWidth(), AppServices::screenHeight());
  if (!box) return CommandResult::failure(name + " has no screen rectangle");
  nlohmann::ordered_json j = boxJson(*box);
  // Inactive objects are answered too; this key tells whether the rectangle is really in use.
  j["active"] = go->activeInHierarchy();
  return CommandResult::success(jsonLine(j));
}

CommandResult Console::player() {
  std::string err;
  Behaviour* pb = liveObject("player", err);
  if (!pb) return CommandResult::failure(err);
  GameObject* go = pb->gameObject();
  const Vec3 p = go->position();
  nlohmann::ordered_json j;
  j["x"] = p.x;
  j["y"] = p.y;
  // Values that cannot be had are written as null, so the line has the same keys whatever
  // components the player has.
  if (auto* body = go->getComponent<RigidBody2D>()) {
    const Vec2 v = body->velocity();
    j["vx"] = v.x;
    j["vy"] = v.y;
  } else {
    j["vx"] = nullptr;
    j["vy"] = nullptr;
  }
  Animator* anim = go->getComponent<Animator>();
  if (!anim) anim = go->getComponentInChildren<Animator>(true);
  // Both branches are wrapped because an integer and null have no common type for the conditional.
  j["state"] = anim ? nlohmann::ordered_json(anim->getInteger("state")) : nlohmann::ordered_json(nullptr);
  j["layer"] = go->layer();
  // Read by name through the class information, so this file needs no declaration of the player
  // class. A field of another type than bool gives null.
  if (const FieldInfo* f = pb->classInfo().field("isDie")) {
    WriteContext w;
    const Json v = f->get(*pb, w);
    j["dead"] = v.is_boolean() ? nlohmann::ordered_json(v.get<bool>()) : nlohmann::ordered_json(nullptr);
  } else {
    j["dead"] = nullptr;
  }
  return CommandResult::success(jsonLine(j));
}

CommandResult Console::events() {
  // The lines are joined as text because eventLine already delivers each event written out. No
  // events give "[]".
  std::string out = "[";
  bool first = true;
  for (const auto& e : analytics::client().takeEvents()) {
    if (!first) out += ',';
    first = false;
    out += eventLine(e, false);
  }
  out += ']';
  return CommandResult::success(out);
}

CommandResult Console::ads(const std::string& args) {
  const auto [what, value] = head(args);
  // The namespace is spelt out because plain `ads` names this method here. For the same reason the
  // global class is written ::ads below.
  LocalAdNetwork* net = pl::ads::localNetwork();
  if (!net) return CommandResult::failure("the ad SDK is not the local network");
  if (what == "fill") {
    if (value != "on" && value != "off") return CommandResult::failure("ads fill needs on or off");
    net->setFill(value == "on");
    return CommandResult::success();
  }
  if (what == "latency") {
    double s = 0;
    if (!parseDouble(value, s) || s < 0) return CommandResult::failure("ads latency needs SECONDS");
    net->setLatency(s);
    return CommandResult::success();
  }
  if (what == "error") {
    int code = 0;
    if (!parseInt(value, code)) return CommandResult::failure("ads error needs a whole number");
    net->setErrorCode(code);
    return CommandResult::success();
  }
  // The subcommands that take a value have all returned by now, so extra words are refused for the
  // rest in one place, before the subcommand's name is checked.
  if (!value.empty()) return CommandResult::failure("ads " + what + " takes no argument");
  if (what == "safearea")
    return CommandResult::success(jsonLine(boxJson(::ads::safeArea(AppServices::screenWidth(), AppServices::screenHeight()))));
  if (what == "banners") {
    // Made an array from the start, so having no banners or no ads object prints [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    if (const ::ads* a = ::ads::instance)
      for (const ScreenBox& b : a->shownBanners(AppServices::screenWidth(), AppServices::screenHeight())) list.push_back(boxJson(b));
    return CommandResult::success(jsonLine(list));
  }
  if (what == "showing") {
    std::string s = net->showing();
    // A banner is reported when no full-screen ad is up; with both present, the full-screen one is
    // named.
    if (s == "none" && !net->visibleBanners().empty()) s = "banner";
    return CommandResult::success(s);
  }
  if (what == "close") {
    if (!net->closeShowing()) return CommandResult::failure("no full-screen ad showing");
    return CommandResult::success();
  }
  if (what == "reward") {
    if (!net->rewardShowing()) return CommandResult::failure("no rewarded ad showing");
    return CommandResult::success();
  }
  return CommandResult::failure("unknown ads command " + what);
}

CommandResult Console::appPause(bool paused) {
  const auto failures = sendApplicationPause(engine_, paused);
  // The result has room for one failure and gives the first; sendApplicationPause has logged all
  // of them.
  if (!failures.empty()) return CommandResult::failure(failures.front());
  return CommandResult::success();
}

CommandResult Console::time() {
  nlohmann::ordered_json j;
  // Rounded so that scripts can compare times with short decimals.
  j["time"] = roundedSeconds(Time::time());
  j["realtime"] = roundedSeconds(Time::unscaledTime());
  j["timeScale"] = Time::timeScale();
  return CommandResult::success(jsonLine(j));
}

CommandResult Console::expect(const std::string& args) {
  std::string command, wanted;
  // Splits at the first " = ", so the wanted value may hold another: `text title = a = b` expects
  // "a = b".
  if (const size_t eq = args.find(" = "); eq != std::string::npos) {
    command = args.substr(0, eq);
    wanted = args.substr(eq + 3);
  } else if (args.size() > 2 && args.ends_with(" =")) {
    // A line ending in " =" expects an empty value, as from a command that answers with a bare
    // "ok".
    command = args.substr(0, args.size() - 2);
  } else {
    return CommandResult::failure("expect needs COMMAND = VALUE");
  }
  // The command really runs, with all its effects, and is not repeated when the comparison fails.
  const CommandResult r = execute(command);
  // An error's value is its whole line, so a script can expect a failure.
  const std::string actual = r.ok ? r.value : r.line();
  // The match is exact, including spaces. `expect load 99 = error no scene 99` succeeds when that
  // load fails with just this message.
  if (actual == wanted) return CommandResult::success();
  return CommandResult::failure("expected " + wanted + " got " + actual);
}

// ---- the --script mode -------------------------------------------------------------------------

int runScript(const Options& opt) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (opt.script != "-") {
    // Binary mode leaves line ends as they are; executeLine removes a carriage return itself, so
    // files with either kind of line end work.
    file.open(opt.script, std::ios::binary);
    if (!file) {
      std::cerr << "pocketleap: cannot read script " << opt.script << "\n";
      // Status 2 sets an unreadable script apart from status 1, which means that at least one
      // command failed.
      return 2;
    }
    in = &file;
  }
  AppServices::setHeadless(true);
  int errors = 0;
  {
    // Destruction runs in reverse order, so the console and the keeper, which both refer to the
    // engine, go before it. The block makes this happen before the function returns.
    Engine engine;
    // Won attempts the script plays are kept as best runs, as in the window.
    RunKeeper keeper(engine);
    engine.loadSceneNow(0);
    Console console(engine);
    // The keeper is captured by reference, which holds because it is declared before the console
    // and outlives it.
    console.onButton = [&keeper](const std::string& op) { keeper.input(op); };
    std::string line;
    // Quit is tested before reading, so no further line is taken from the input after it.
    while (!console.quitRequested() && std::getline(*in, line)) {
      const auto result = console.executeLine(line);
      if (!result) continue;
      if (!result->ok) ++errors;
      // Flushed line by line, so a program feeding commands through a pipe gets each answer before
      // it sends the next.
      std::cout << result->line() << '\n' << std::flush;
    }
  }
  return errors == 0 ? 0 : 1;
}

}  // namespace pl::app
