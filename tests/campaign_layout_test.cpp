// The campaign's layout as a player meets it: no two levels of a theme open alike, and each
// theme's levels take their ground from at least four terrain pieces, neighbours never the same,
// every level before a boss with height and an optional route.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

const std::string kContent = std::string(PL_SOURCE_DIR) + "/content";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The levels of a theme before its boss: X00 .. X08.
std::vector<std::string> themeLevels(char theme) {
  std::vector<std::string> out;
  for (int k = 0; k < 9; ++k) out.push_back(std::string(1, theme) + "0" + std::to_string(k));
  return out;
}

const std::string kThemes = "CRSNDTHB";

// What the first screens of a level hold: its ground and wall tiles and its objects, from two
// columns left of the player start to 22 right of it, relative to the start.
std::multiset<std::tuple<std::string, int, int, int>> opening(const std::string& name) {
  const json m = json::parse(readFile(kContent + "/levels/" + name + ".tmj"));
  const int tile = m.value("tilewidth", 32), width = m["width"];
  int start = -1;
  for (const json& layer : m["layers"])
    for (const json& o : layer.value("objects", json::array()))
      if (o.value("type", std::string()) == "playerStart") start = int(o["x"].get<double>()) / tile;
  EXPECT_GE(start, 0) << name << " has no player start";
  std::multiset<std::tuple<std::string, int, int, int>> out;
  for (const json& layer : m["layers"]) {
    const std::string lname = layer.value("name", std::string());
    if (layer.value("type", std::string()) == "tilelayer" && (lname == "ground" || lname == "walls")) {
      const json& data = layer["data"];
      for (size_t i = 0; i < data.size(); ++i) {
        const int x = int(i % width) - start, y = int(i / width);
        if (x >= -2 && x <= 22 && data[i].get<int>() != 0) out.insert({lname, x, y, data[i].get<int>()});
      }
    }
    for (const json& o : layer.value("objects", json::array())) {
      const int x = int(o.value("x", 0.0)) / tile - start, y = int(o.value("y", 0.0)) / tile;
      const std::string cls = o.value("type", std::string());
      if (x >= -2 && x <= 22 && !cls.empty() && cls != "backGroundMove") out.insert({cls, x, y, 0});
    }
  }
  return out;
}

TEST(CampaignLayout, NoTwoLevelsOfAThemeOpenAlike) {
  std::vector<std::string> days;
  for (int d = 1; d <= 7; ++d) days.push_back("day_" + std::to_string(d));
  std::vector<std::vector<std::string>> groups = {days};
  for (const char t : kThemes) groups.push_back(themeLevels(t));
  for (const auto& group : groups) {
    std::vector<std::multiset<std::tuple<std::string, int, int, int>>> seen;
    for (const std::string& name : group) seen.push_back(opening(name));
    for (size_t a = 0; a < group.size(); ++a)
      for (size_t b = a + 1; b < group.size(); ++b) EXPECT_NE(seen[a], seen[b]) << group[a] << " opens as " << group[b];
  }
}

// The level table's rows as the generators describe them (no replays played).
std::string levelTable() {
  char pattern[] = "/tmp/pl-layout-XXXXXX";
  const std::string dir = mkdtemp(pattern) ? pattern : "/tmp";
  const std::string out = dir + "/levels.md";
  const std::string cmd = "python3 '" + std::string(PL_SOURCE_DIR) + "/tools/level_table.py' --no-play --out '" + out + "' >/dev/null 2>&1";
  const int ws = system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << cmd;
  const std::string text = readFile(out);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return text;
}

// A row's cells: "| C03 | idea | kinds | 0 to 2 | routes | par |" -> {C03, idea, kinds, ...}.
std::vector<std::string> cells(const std::string& table, const std::string& name) {
  const size_t row = table.find("\n| " + name + " | ");
  if (row == std::string::npos) return {};
  std::stringstream line(table.substr(row + 3, table.find('\n', row + 1) - row - 3));
  std::vector<std::string> out;
  for (std::string c; std::getline(line, c, '|');) {
    const size_t a = c.find_first_not_of(' '), b = c.find_last_not_of(' ');
    out.push_back(a == std::string::npos ? "" : c.substr(a, b - a + 1));
  }
  return out;
}

TEST(CampaignLayout, EachThemeHasFourPiecesAndNeighboursDiffer) {
  const std::string table = levelTable();
  for (const char t : kThemes) {
    const auto names = themeLevels(t);
    std::set<std::string> routes;
    std::string before;
    for (const std::string& name : names) {
      const auto c = cells(table, name);
      ASSERT_EQ(c.size(), 6u) << name << " has no row in the level table";
      const std::string& height = c[3];
      const std::string& route = c[4];
      EXPECT_FALSE(route.empty()) << name << " has no optional route";
      EXPECT_NE(height, "0 to 0") << name << " is flat";
      EXPECT_NE(route, before) << name << " takes the same ground as the level before it";
      before = route;
      std::stringstream parts(route);
      for (std::string p; std::getline(parts, p, ';');) routes.insert(p.substr(p.find_first_not_of(' ')));
    }
    EXPECT_GE(routes.size(), 4u) << "theme " << t << " has " << routes.size() << " routes";
  }
}

}  // namespace
