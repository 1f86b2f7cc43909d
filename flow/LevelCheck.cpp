#include "flow/LevelCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flow/JumpCheck.h"
#include "platform/core/Engine.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "platform/data/TiledMap.h"
#include "platform/physics/Physics2D.h"
#include "services/musicBackGround.h"

namespace levelCheck {

namespace fs = std::filesystem;

namespace {
bool holds(pl::GameObject* go, const std::string& name) {
  if (go->name() == name || go->name().rfind(name + "_", 0) == 0) return true;
  for (pl::GameObject* c : go->children())
    if (holds(c, name)) return true;
  return false;
}
}  // namespace

int checkLevels(std::ostream& out) {
  std::unique_ptr<pl::Engine> own;
  if (!pl::Engine::current()) own = std::make_unique<pl::Engine>();
  pl::Engine& e = pl::engine();
  pl::installLevelSource(e);

  const fs::path folder = fs::path(pl::paths::contentDir()) / "levels";
  std::vector<fs::path> maps;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".tmj") maps.push_back(entry.path());
  if (ec) {
    out << folder.string() << ": cannot list the folder: " << ec.message() << "\n";
    return 1;
  }
  std::sort(maps.begin(), maps.end());
  int failed = 0;
  for (const auto& path : maps) {
    const std::string name = path.stem().string();
    pl::GameObject* level = e.instantiate("Levels/" + name);
    if (level) level->setActive(false);  // checked as data only: nothing of it runs
    if (!level) {
      out << e.lastLoadError() << "\n";
      ++failed;
      continue;
    }
    std::vector<std::string> missing;
    for (const char* need : {"levelControll", "playerStart", "door"})
      if (!holds(level, need)) missing.push_back(need);
    for (const auto& m : missing) out << path.string() << ": the level has no '" << m << "' object\n";
    if (!missing.empty()) ++failed;
    e.destroy(level);
    e.step();  // the level goes at the end of the frame
  }
  out << maps.size() << " level map(s) checked, " << failed << " failed\n";
  return failed;
}

std::vector<std::string> builtInMapOrder() {
  musicBackGround builtIn;
  std::vector<std::string> names;
  std::istringstream in(builtIn.mapLoadOder);
  for (std::string name; std::getline(in, name, '_');)
    if (!name.empty()) names.push_back(name);
  return names;
}

namespace {

using nlohmann::json;

std::string classOf(const json& o) {
  std::string cls = o.value("class", std::string());
  return cls.empty() ? o.value("type", std::string()) : cls;
}

constexpr int kBossCheckpointTiles = 32;

// What the campaign asks of one map that loads; each broken rule is one line of `problems`.
void checkRules(const json& map, pl::Engine& e, const Movement& movement, std::vector<std::string>& problems) {
  std::map<std::string, int> count;
  std::set<std::string> unknown;
  std::vector<int> hiddenDoors;
  std::set<int> guarded;  // object ids a boss names as its door
  std::vector<double> checkpoints, bosses;  // their x in map pixels
  if (map.contains("layers") && map["layers"].is_array())
    for (const json& layer : map["layers"]) {
      if (!layer.is_object() || !layer.contains("objects") || !layer["objects"].is_array()) continue;
      for (const json& o : layer["objects"]) {
        if (!o.is_object()) continue;
        const std::string cls = classOf(o);
        if (cls.empty()) continue;
        ++count[cls];
        if (o.contains("x") && o["x"].is_number()) {
          if (cls == "checkPoint") checkpoints.push_back(o["x"].get<double>());
          if (cls == "boss" || cls == "bossKingKong" || cls == "bossScorpion" || cls == "Dragon")
            bosses.push_back(o["x"].get<double>());
        }
        if (!e.templateExists(cls)) unknown.insert(cls);
        if (cls == "door" && !o.value("visible", true)) hiddenDoors.push_back(o.value("id", 0));
        if (o.contains("properties") && o["properties"].is_array())
          for (const json& p : o["properties"])
            if (p.is_object() && p.value("name", std::string()) == "dorr" && p.contains("value") && p["value"].is_number_integer())
              guarded.insert(p["value"].get<int>());
      }
    }
  for (const auto& u : unknown) problems.push_back("places '" + u + "', which has no template (content/templates/" + u + ".json)");
  if (!count.count("playerStart")) problems.push_back("has no player start ('playerStart')");
  const int doors = count.count("door") ? count["door"] : 0;
  const auto unguarded = std::count_if(hiddenDoors.begin(), hiddenDoors.end(), [&](int id) { return !guarded.count(id); });
  if (doors == 0) problems.push_back("has no door ('door')");
  else if (static_cast<int>(hiddenDoors.size()) == doors && unguarded == static_cast<long>(hiddenDoors.size()))
    problems.push_back("its door is hidden and no boss guards it (no object names it in 'dorr')");
  if (!count.count("checkPoint")) problems.push_back("has no checkpoint ('checkPoint')");
  // A boss fight starts again close to its arena: a checkpoint at most kBossCheckpointTiles
  // before the boss.
  const double tile = map.value("tilewidth", 32);
  for (double b : bosses) {
    const bool near = std::any_of(checkpoints.begin(), checkpoints.end(),
                                  [&](double c) { return c < b && b - c <= kBossCheckpointTiles * tile; });
    if (!near)
      problems.push_back("its boss has no checkpoint in the " + std::to_string(kBossCheckpointTiles) +
                         " tiles before it");
  }
  for (auto& p : jumpProblems(map, movement)) problems.push_back(std::move(p));
}

}  // namespace

int checkCampaign(std::ostream& out, const std::vector<std::string>& order, int dailyLevels) {
  std::unique_ptr<pl::Engine> own;
  if (!pl::Engine::current()) own = std::make_unique<pl::Engine>();
  pl::Engine& e = pl::engine();
  pl::installLevelSource(e);
  const fs::path folder = fs::path(pl::paths::contentDir()) / "levels";

  // Every name of the order and every daily level needs its own map.
  std::vector<std::string> levels;
  std::set<std::string> seen;
  for (const auto& n : order)
    if (seen.insert(n).second) levels.push_back(n);
  for (int d = 1; d <= dailyLevels; ++d)
    if (const std::string n = "day_" + std::to_string(d); seen.insert(n).second) levels.push_back(n);

  // How far the player runs and jumps, from its own numbers.
  std::vector<std::string> notes;
  Movement movement = movementFrom(pl::paths::contentDir(), -pl::Physics2D::of(e).gravity().y, notes);
  movement.step = pl::Time::fixedDeltaTime();
  for (const auto& n : notes) out << "jump check: " << n << "\n";

  int failed = 0, checked = 0, missing = 0;
  for (const std::string& name : levels) {
    const fs::path path = folder / (name + ".tmj");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      out << path.string() << ": no map: " << name << " would play the L00 fallback\n";
      ++failed;
      ++missing;
      continue;
    }
    ++checked;
    std::vector<std::string> problems;
    pl::GameObject* level = e.instantiate("Levels/" + name);
    if (!level) {
      problems.push_back("does not load, so " + name + " would play the L00 fallback: " + e.lastLoadError());
    } else {
      level->setActive(false);  // checked as data only: nothing of it runs
      e.destroy(level);
      e.step();
    }
    std::ifstream in(path);
    const json map = json::parse(in, nullptr, false);
    if (map.is_object()) checkRules(map, e, movement, problems);
    for (const auto& p : problems) out << path.string() << ": " << p << "\n";
    if (!problems.empty()) ++failed;
  }
  out << "campaign: " << checked << " level(s) checked, " << failed << " failed, " << missing << " without a map\n";
  return failed;
}

int checkAll(std::ostream& out) {
  std::unique_ptr<pl::Engine> own;
  if (!pl::Engine::current()) own = std::make_unique<pl::Engine>();
  const int loadFailures = checkLevels(out);
  return loadFailures + checkCampaign(out, builtInMapOrder());
}

}  // namespace levelCheck
