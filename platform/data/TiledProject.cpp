/*
 * Turns the level maps and the templates they place into the two files Tiled reads. An export
 * collects the class names found on map objects, loads each one as a template through an engine,
 * and turns the fields of its root's components into typed properties with defaults. The types go
 * out as XML, next to a JSON project file that names it. A template that fails to load still gets
 * a type, without properties, and leaves the exit status alone; a file that cannot be opened for
 * writing makes it 1.
 */
#include "platform/data/TiledProject.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/TiledMap.h"

namespace pl {

namespace fs = std::filesystem;

// The set drops duplicates and sorts, so the result does not depend on the unspecified order of
// directory iteration. A folder that cannot be opened sets `ec` and gives an empty list instead of
// throwing.
std::vector<std::string> placedTemplates(const std::string& levelsDir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(levelsDir, ec)) {
    if (!e.is_regular_file() || e.path().extension() != ".tmj") continue;
    std::ifstream in(e.path());
    // With exceptions off, malformed text parses to a discarded value, so the shape is tested
    // before any layer is read.
    const Json map = resolveTileObjects(Json::parse(in, nullptr, false), e.path().string());
    if (!map.is_object() || !map.contains("layers") || !map["layers"].is_array()) continue;
    for (const Json& layer : map["layers"]) {
      if (!layer.is_object() || !layer.contains("objects") || !layer["objects"].is_array()) continue;
      for (const Json& o : layer["objects"]) {
        if (!o.is_object()) continue;
        std::string cls = o.value("class", std::string());
        // `type` counts only when `class` is absent or empty; an object with neither adds nothing.
        if (cls.empty()) cls = o.value("type", std::string());
        if (!cls.empty()) names.insert(cls);
      }
    }
  }
  return {names.begin(), names.end()};
}

namespace {

// The engine's own components: what a level maker sets is the game's behaviour, not these.
bool engineComponent(const std::string& cls) {
  // Matched by exact class name. An engine component missing from this list would have its fields
  // offered to level makers as properties.
  static const std::set<std::string> own = {
      "Animator",      "AudioSource", "BoxCollider2D", "Camera",     "CapsuleCollider2D", "ChainCollider2D", "CircleCollider2D",
      "Collider",      "EdgeCollider2D", "ParticleEffect", "PolygonCollider2D", "RigidBody2D", "Skeleton", "SpriteRenderer",
      "TileLayer",     "UIButton",    "UIImage",       "UIPanel",    "UIRawImage",        "UIRect",          "UISlider",
      "UIText",        "VideoPlayer"};
  return own.count(cls) > 0;
}

// Narrowing to float first gives the shortest text that reads back as the same float: 0.1f held in
// a double prints as 0.1, not 0.10000000149011612.
std::string floatText(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
  return std::string(buf, r.ptr);
}

std::string xmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A colour of its own for each type, so objects of different kinds tell apart on the map.
std::string colourOf(const std::string& name) {
  // FNV-1a over the bytes: unlike std::hash, it gives a name the same colour on every platform, so
  // exported files stay comparable.
  uint32_t hash = 2166136261u;
  for (unsigned char ch : name) hash = (hash ^ ch) * 16777619u;
  // Bit 6 of each channel is cleared from the hash and then set, so no channel falls below 0x40
  // and no colour is near black: a hash byte of 0x12 becomes 0x52.
  const uint32_t c = 0x404040 | (hash & 0xbfbfbf);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", c & 0xffffff);
  return buf;
}

}  // namespace

// Name and colour are filled in before loading, so the early returns still give a usable type.
// `error` is written only on failure and may be null.
TiledObjectType tiledObjectType(Engine& engine, const std::string& templ, std::string* error) {
  TiledObjectType type{templ, colourOf(templ), {}};
  GameObject* root = nullptr;
  try {
    root = engine.templateAsset(templ);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return type;
  }
  if (!root) {
    if (error) *error = "no template '" + templ + "'";
    return type;
  }
  std::set<std::string> named;
  // Fields that the common behaviour class also has are skipped, compared by name.
  const ClassInfo& behaviour = behaviourClassInfo();
  for (const auto& b : root->components()) {
    if (b->engineState().destroyed || engineComponent(b->classInfo().name)) continue;
    std::vector<const FieldInfo*> fields;
    b->classInfo().forEachField([&](const FieldInfo& f) {
      if (!behaviour.field(f.name)) fields.push_back(&f);
    });
    for (const FieldInfo* f : fields) {
      const std::string kind = f->kind;
      TiledTypeField out;
      WriteContext w;
      // The template's value arrives as JSON. Each scalar kind checks its type and falls back to
      // false, 0 or empty text, since get<> on a mismatch would throw.
      const Json v = f->get(*b, w);
      if (kind == "bool") out = {f->name, "bool", v.is_boolean() && v.get<bool>() ? "true" : "false"};
      else if (kind == "int") out = {f->name, "int", v.is_number() ? std::to_string(v.get<long long>()) : "0"};
      else if (kind == "float") out = {f->name, "float", v.is_number() ? floatText(v.get<double>()) : "0"};
      else if (kind == "string") out = {f->name, "string", v.is_string() ? v.get<std::string>() : ""};
      // Waypoints (a polyline), a point (a point object) and links to other objects of the map;
      // a link the template sets already points into the object itself.
      else if (kind == "points" || kind == "vec2" || kind == "vec3" ||
               ((kind == "ref" || kind == "refs") && (v.is_null() || (v.is_array() && v.empty()))))
        out = {f->name, "object", "0"};
      else continue;
      // The first component with a name keeps it plain, so component order decides the names: if
      // Walker and then Lift both have `speed`, they become `speed` and `Lift.speed`.
      if (!named.insert(out.name).second) out.name = b->classInfo().name + "." + out.name;
      named.insert(out.name);
      type.fields.push_back(std::move(out));
    }
  }
  return type;
}

std::string tiledObjectTypesXml(Engine& engine, const std::vector<std::string>& templates) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objecttypes>\n";
  for (const std::string& t : templates) {
    // Fresh for each template, because a successful call leaves the string untouched and an old
    // message would be logged again.
    std::string error;
    const TiledObjectType type = tiledObjectType(engine, t, &error);
    if (!error.empty()) log::error("tiled project: template " + t + " lists no fields: " + error);
    // The colour needs no escaping: it is a # and hex digits.
    out << " <objecttype name=\"" << xmlText(type.name) << "\" color=\"" << type.color << "\"";
    if (type.fields.empty()) {
      out << "/>\n";
      continue;
    }
    out << ">\n";
    for (const TiledTypeField& f : type.fields)
      out << "  <property name=\"" << xmlText(f.name) << "\" type=\"" << f.type << "\" default=\"" << xmlText(f.value) << "\"/>\n";
    out << " </objecttype>\n";
  }
  out << "</objecttypes>\n";
  return out.str();
}

std::string tiledProjectJson(const std::string& objectTypesFile) {
  // The game beside the content folder, as tools/play.sh builds it.
  auto command = [](const std::string& name, const std::string& args) {
    // The %...% parts are written literally; Tiled expands them when the command runs, so the file
    // holds no machine's own paths.
    return Json{{"arguments", args},
                {"command", "%projectpath/../build/pocketleap"},
                {"enabled", true},
                {"name", name},
                {"saveBeforeExecute", true},
                {"shortcut", ""},
                {"showOutput", true},
                {"workingDirectory", "%projectpath/.."}};
  };
  const Json project{{"automappingRulesFile", ""},
                     // On the project's own content folder, wherever the game was built for.
                     {"commands", Json::array({command("Check the levels", "--content %projectpath --check-levels"),
                                               command("Play this level", "--content %projectpath --level %mapfile")})},
                     {"extensionsPath", "extensions"},
                     {"folders", Json::array({"."})},
                     {"objectTypesFile", objectTypesFile},
                     {"propertyTypes", Json::array()}};
  return project.dump(4) + "\n";
}

int exportTiledProject(const std::string& dir) {
  Engine* current = Engine::current();
  // Holds an engine made just for this export; it must outlive `engine`, which may refer to it.
  std::unique_ptr<Engine> own;
  if (!current) own = std::make_unique<Engine>();
  Engine& engine = current ? *current : *own;
  // Maps are read from the content folder in use, whatever `dir` the files go to.
  const auto templates = placedTemplates(paths::contentDir() + "/levels");
  int failed = 0;
  auto write = [&](const std::string& name, const std::string& text) {
    std::error_code ec;
    // The error code is not examined: if the folder is missing, opening the file fails and is
    // reported below.
    fs::create_directories(dir, ec);
    // Binary mode keeps line ends as \n on Windows too, so the bytes match across platforms.
    std::ofstream out(fs::path(dir) / name, std::ios::binary);
    out << text;
    if (!out) {
      std::cerr << "export-tiled-project: cannot write " << (fs::path(dir) / name).string() << "\n";
      ++failed;
    }
  };
  write(kTiledObjectTypesFile, tiledObjectTypesXml(engine, templates));
  write(kTiledProjectFile, tiledProjectJson(kTiledObjectTypesFile));
  std::cout << "export-tiled-project: " << templates.size() << " object type(s) in " << (fs::path(dir) / kTiledObjectTypesFile).string()
            << ", project " << (fs::path(dir) / kTiledProjectFile).string() << "\n";
  return failed ? 1 : 0;
}

}  // namespace pl
