// The Tiled project shipped in content/: the object types Tiled shows a level maker (each placed
// template's fields with their types and the template's values as defaults) are the ones the
// templates give, and they cover every field the shipped maps set.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "EngineTest.h"
#include "platform/data/TiledProject.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kContent = std::string(PL_SOURCE_DIR) + "/content";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class TiledProject : public EngineTest {
 protected:
  std::string contentDir() const override { return kContent; }
  const pl::TiledTypeField* field(const pl::TiledObjectType& t, const std::string& name) {
    for (const auto& f : t.fields)
      if (f.name == name) return &f;
    return nullptr;
  }
};

}  // namespace

TEST_F(TiledProject, TheShippedFilesAreWhatTheTemplatesGive) {
  const auto templates = pl::placedTemplates(kContent + "/levels");
  ASSERT_GT(templates.size(), 30u);
  EXPECT_EQ(readFile(kContent + "/" + pl::kTiledObjectTypesFile), pl::tiledObjectTypesXml(*engine_, templates))
      << "run pocketleap --export-tiled-project content";
  EXPECT_EQ(readFile(kContent + "/" + pl::kTiledProjectFile), pl::tiledProjectJson(pl::kTiledObjectTypesFile))
      << "run pocketleap --export-tiled-project content";
  // The project opens the content folder and finds its object types beside it.
  const json project = json::parse(readFile(kContent + "/" + pl::kTiledProjectFile));
  EXPECT_EQ(project["objectTypesFile"], "objecttypes.xml");
  EXPECT_EQ(project["folders"], json::array({"."}));
  // Every placed template is a type.
  const std::string xml = readFile(kContent + "/" + pl::kTiledObjectTypesFile);
  for (const auto& t : templates) EXPECT_NE(xml.find("<objecttype name=\"" + t + "\""), std::string::npos) << t;
}

// Fields a level maker sets, with the types Tiled edits them as and the templates' values.
TEST_F(TiledProject, FieldsHaveTheirTypesAndTheTemplatesDefaults) {
  struct Row {
    const char *templ, *field, *type, *value;
  } rows[] = {
      {"mushroom", "speed", "float", "0.8"},    {"mushroom", "position", "object", "0"},  // waypoints: a polyline
      {"sawMove", "speed", "float", "1.2"},     {"sawMove", "position", "object", "0"},
      {"fire", "time", "float", "0.5"},         {"trampomline", "forces", "float", "12"},
      {"box1", "n", "int", "1"},                {"boss", "dorr", "object", "0"},           // the door it opens
      {"rockHead", "horizontal", "bool", "false"}, {"coulds", "vtfDau", "float", "0"},
  };
  for (const Row& r : rows) {
    std::string error;
    const pl::TiledObjectType t = pl::tiledObjectType(*engine_, r.templ, &error);
    EXPECT_EQ(error, "") << r.templ;
    const pl::TiledTypeField* f = field(t, r.field);
    ASSERT_NE(f, nullptr) << r.templ << "." << r.field;
    EXPECT_EQ(f->type, r.type) << r.templ << "." << r.field;
    EXPECT_EQ(f->value, r.value) << r.templ << "." << r.field;
  }
  // The engine's own components (body, collider, sprite) and links into the object's own parts
  // are not a level maker's fields.
  const pl::TiledObjectType saw = pl::tiledObjectType(*engine_, "sawMove");
  EXPECT_EQ(field(saw, "bodyType"), nullptr);
  EXPECT_EQ(field(saw, "sprite"), nullptr);
  EXPECT_EQ(field(pl::tiledObjectType(*engine_, "mushroom"), "rb"), nullptr);  // "$self" in the template
  EXPECT_EQ(field(saw, "enabled"), nullptr);
}

// Whatever a shipped map sets on an object, Tiled shows as a field of its type, of the same type.
TEST_F(TiledProject, EveryFieldTheMapsSetIsInItsType) {
  std::map<std::string, pl::TiledObjectType> types;
  int checked = 0;
  for (const auto& e : fs::directory_iterator(kContent + "/levels")) {
    if (e.path().extension() != ".tmj") continue;
    const json map = json::parse(readFile(e.path().string()));
    for (const json& layer : map["layers"]) {
      if (!layer.contains("objects")) continue;
      for (const json& o : layer["objects"]) {
        const std::string cls = o.value("type", std::string());
        if (cls.empty() || !o.contains("properties")) continue;
        if (!types.count(cls)) types[cls] = pl::tiledObjectType(*engine_, cls);
        for (const json& p : o["properties"]) {
          const std::string name = p["name"];
          if (name.rfind("SpriteRenderer.", 0) == 0) continue;  // the backdrop's picture: its palette tile sets it
          const pl::TiledTypeField* f = field(types[cls], name);
          ASSERT_NE(f, nullptr) << e.path().filename() << ": " << cls << "." << name << " is not in its type";
          EXPECT_EQ(f->type, p["type"].get<std::string>()) << e.path().filename() << ": " << cls << "." << name;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 500);
}

// The command writes both files where it is told, as they are shipped.
TEST_F(TiledProject, TheExportCommandWritesTheShippedFiles) {
  char pattern[] = "/tmp/pl-tiledproject-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string out = pattern;
  const std::string cmd = std::string("'") + PL_BINARY + "' --export-tiled-project '" + out + "/c' --data-dir '" + out + "/data' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string said;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
  const int ws = pclose(p);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << said;
  EXPECT_EQ(readFile(out + "/c/" + pl::kTiledObjectTypesFile), readFile(kContent + "/" + pl::kTiledObjectTypesFile));
  EXPECT_EQ(readFile(out + "/c/" + pl::kTiledProjectFile), readFile(kContent + "/" + pl::kTiledProjectFile));
  fs::remove_all(out);
}

// Two game components of one template with a field of the same name: the later one is named by
// its class, as the map loader reads "Class.field".
TEST(TiledProjectTypes, ASharedFieldNameIsNamedByItsClass) {
  char pattern[] = "/tmp/pl-tiledtwin-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  fs::create_directories(dir + "/templates");
  std::ofstream(dir + "/templates/twin.json")
      << R"({"name": "twin", "components": [{"type": "mushroom", "speed": 1.5}, {"type": "angrypig", "speed": 2.25}]})";
  const std::string before = pl::paths::contentDir();
  pl::paths::setContentDir(dir);
  {
    pl::Engine engine;
    std::string error;
    const pl::TiledObjectType t = pl::tiledObjectType(engine, "twin", &error);
    EXPECT_EQ(error, "");
    std::map<std::string, std::string> fields;
    for (const auto& f : t.fields) fields[f.name] = f.value;
    EXPECT_EQ(fields["speed"], "1.5");
    EXPECT_EQ(fields["angrypig.speed"], "2.25");
  }
  pl::paths::setContentDir(before);
  fs::remove_all(dir);
}
