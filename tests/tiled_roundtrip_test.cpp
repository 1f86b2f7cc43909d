// Every shipped map saved by Debian's Tiled with its own writer (`tiled --export-map json`, headless)
// loads exactly as before and its replay still wins on the saved map; a map whose objects were
// turned into palette tiles, saved by Tiled, loads as the map of points it came from. Skipped,
// saying why, where Tiled is not installed (tools/install-deps.sh installs it).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineTest.h"
#include "platform/data/TiledMap.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kContent = std::string(PL_SOURCE_DIR) + "/content";

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Command {
  int status = -1;
  std::string out;
};
Command shell(const std::string& cmd) {
  Command r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int ws = pclose(p);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  return r;
}

// Tiled without a display, and without touching the user's runtime folder.
std::string tiled(const std::string& args, const std::string& scratch) {
  return "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + shellQuote(scratch) + " tiled " + args + " 2>&1";
}

// The installed Tiled's version ("1.8.2"), empty when there is none.
const std::string& tiledVersion() {
  static const std::string version = [] {
    const Command r = shell("command -v tiled >/dev/null 2>&1 && " + tiled("--version", "/tmp"));
    if (r.status != 0) return std::string();
    const size_t at = r.out.find("Tiled ");
    if (at == std::string::npos) return std::string();
    std::string v = r.out.substr(at + 6);
    return v.substr(0, v.find_first_of(" \r\n"));
  }();
  return version;
}

json readJson(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return json::parse(in, nullptr, false);
}

std::vector<std::string> shippedMaps() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kContent + "/levels"))
    if (e.path().extension() == ".tmj") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A content folder of its own: the game's templates, scenes and other maps as links, its art
// copied (Tiled writes the paths of the images it names relative to where it saves) and one map
// of its own to save.
class TiledSave : public EngineTest {
 protected:
  std::string contentDir() const override { return content_; }
  void SetUp() override {
    if (tiledVersion().empty())
      GTEST_SKIP() << "Debian's tiled is not installed (bash tools/install-deps.sh): maps are not saved with Tiled's writer";
    char pattern[] = "/tmp/pl-tiledsave-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    content_ = dir_ + "/content";
    fs::create_directories(content_ + "/levels");
    for (const auto& e : fs::directory_iterator(kContent)) {
      const std::string name = e.path().filename().string();
      if (name == "levels" || name == "art") continue;
      fs::create_symlink(e.path(), content_ + "/" + name);
    }
    fs::copy(kContent + "/art", content_ + "/art", fs::copy_options::recursive);
    EngineTest::SetUp();
  }
  void TearDown() override {
    if (!dir_.empty()) {
      EngineTest::TearDown();
      fs::remove_all(dir_);
    }
  }
  // Links every shipped map but `own` into the folder; returns where `own` goes.
  std::string mapsBut(const std::string& own) {
    for (const std::string& n : shippedMaps())
      if (n != own) fs::create_symlink(kContent + "/levels/" + n + ".tmj", content_ + "/levels/" + n + ".tmj");
    return content_ + "/levels/" + own + ".tmj";
  }
  // Saves the map at `path` with Tiled's own writer, in place.
  void saveWithTiled(const std::string& path) {
    const Command r = shell(tiled("--export-map json " + shellQuote(path) + " " + shellQuote(path), dir_));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(readJson(path).value("tiledversion", std::string()), tiledVersion()) << "Tiled wrote " << path;
  }
  json load(const std::string& path, const std::string& name) {
    std::vector<std::string> warnings;
    json node = pl::loadTiledMapFile(path, name, {}, &warnings);
    for (const auto& w : warnings) ADD_FAILURE() << w;
    return node;
  }
  std::string dir_, content_;
};

class SavedMap : public TiledSave, public ::testing::WithParamInterface<std::string> {};

TEST_P(SavedMap, LoadsAsBeforeAndItsReplayWins) {
  const std::string name = GetParam();
  const std::string path = mapsBut(name);
  fs::copy_file(kContent + "/levels/" + name + ".tmj", path);
  const json before = load(path, name);
  saveWithTiled(path);
  // Tiled's file differs in its form (order, numbers, version); the level it makes must not.
  EXPECT_TRUE(load(path, name) == before) << name << " loads differently once Tiled saved it";

  const std::string replay = kContent + "/replays/" + name + ".replay";
  if (!fs::exists(replay)) return;  // L00 has a replay only while some level has no map
  const Command r = shell(shellQuote(PL_BINARY) + " --headless --data-dir " + shellQuote(dir_ + "/data") + " --content " + shellQuote(content_) +
                    " --replay " + shellQuote(replay) + " 2>/dev/null");
  const json result = json::parse(r.out.substr(r.out.rfind('{') == std::string::npos ? 0 : r.out.rfind('{')), nullptr, false);
  ASSERT_TRUE(result.is_object()) << r.out;
  EXPECT_EQ(result.value("level", std::string()), name) << r.out;
  EXPECT_EQ(result.value("result", std::string()), "won") << r.out;
  EXPECT_EQ(r.status, 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Shipped, SavedMap, ::testing::ValuesIn(shippedMaps()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The level maker's way: objects as palette tiles (tools/tiled_objects.py), those placed from the
// palette without a class of their own (as Tiled 1.8 writes them), saved by Tiled: the same level.
TEST_F(TiledSave, PaletteObjectsLoadAsThePointsTheyReplace) {
  const std::string name = "C05";
  const std::string path = mapsBut(name);
  fs::copy_file(kContent + "/levels/" + name + ".tmj", path);
  const json before = load(path, name);
  const Command icons = shell("python3 " + shellQuote(std::string(PL_SOURCE_DIR) + "/tools/tiled_objects.py") + " " + shellQuote(path) +
                        " 2>&1");
  ASSERT_EQ(icons.status, 0) << icons.out;
  json map = readJson(path);
  int tiles = 0;
  for (json& layer : map["layers"])
    if (layer.contains("objects"))
      for (json& o : layer["objects"])
        if (o.contains("gid")) {
          o["type"] = "";
          ++tiles;
        }
  ASSERT_GT(tiles, 50) << "the map's objects became palette tiles";
  std::ofstream(path, std::ios::binary) << map.dump(1);
  EXPECT_TRUE(load(path, name) == before) << "palette tiles load as the points they replace";
  saveWithTiled(path);
  EXPECT_TRUE(load(path, name) == before) << "and so once Tiled saved them";
}

}  // namespace
