/*
 * Checks level maps as data and writes one line for each fault, returning how many maps failed.
 * checkAll() first loads every map in the levels folder, then takes the campaign's levels one by
 * one and holds their JSON against the rules in checkRules(), which adds the jump and cache
 * checks. The load report passes from the first stage to the second, so a map known not to load is
 * not tried again. A check on object placement is also handed to the map loader when the program
 * starts. Each stage uses the current engine, or makes one that lasts until it returns.
 */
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

#include "bosses/bossFight.h"
#include "enemies/enemy.h"
#include "flow/JumpCheck.h"
#include "flow/countBot.h"
#include "objects/trap.h"
#include "platform/core/Engine.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "platform/data/TiledMap.h"
#include "platform/physics/Physics2D.h"
#include "services/musicBackGround.h"

namespace levelCheck {

namespace fs = std::filesystem;

namespace {
// Searches the object itself and everything below it. A name matches whole or followed by an
// underscore: "door_2" counts as "door", "doorway" does not.
bool holds(pl::GameObject* go, const std::string& name) {
  if (go->name() == name || go->name().rfind(name + "_", 0) == 0) return true;
  for (pl::GameObject* c : go->children())
    if (holds(c, name)) return true;
  return false;
}

// Looks at the template's own components only, not at those of its children.
bool hasComponentOf(pl::GameObject* templ, const pl::ClassInfo& cls) {
  for (const auto& b : templ->components())
    if (!b->engineState().destroyed && b->classInfo().isA(cls)) return true;
  return false;
}

// The enemy counter counts the active children of its layer; every enemy's death adds a kill.
// So an enemy belongs on the counter's layer, and nothing that cannot be killed does.
std::string placedProblem(const std::string& role, const std::string& layer, pl::GameObject* templ) {
  // The counter's layer is known by its role, which is the counter's class name.
  const std::string counter = countBot::staticClassInfo().name;
  const bool isEnemy = hasComponentOf(templ, enemy::staticClassInfo());
  const bool isBoss = hasComponentOf(templ, bossFight::staticClassInfo());  // its arena's own layer, or the counter's
  if (role == counter) {
    if (isEnemy || isBoss) return {};
    // The trap test only picks the wording; whatever is neither enemy nor boss is a problem here.
    const char* what = hasComponentOf(templ, trap::staticClassInfo()) ? "a trap" : "no enemy";
    return std::string(what) + " on the enemy counter's layer: counted as an enemy it is never killed, so the level's three stars cannot be earned (move it to another layer)";
  }
  if (!isEnemy) return {};
  std::string why = "an enemy on a layer the enemy counter does not count (" +
                    (role.empty() ? std::string("the layer has no role") : "its role is '" + role + "'") +
                    "): a kill of it counts, but it is not in the level's total of enemies";
  // The layer's name serves only as a hint: an "enemies" layer without a role has probably lost
  // it, so the message says how to put it back.
  if (role.empty() && layer == "enemies")
    why += "; the layer has lost its role: give it the layer property \"role\" = \"" + counter + "\"";
  return why;
}

// The comma expression installs the check during static initialisation and then yields true; the
// constant exists for that side effect.
const bool placedCheckInstalled = (pl::setPlacedObjectCheck(placedProblem), true);

fs::path levelsFolder() { return fs::path(pl::paths::contentDir()) / "levels"; }

}  // namespace

LoadReport checkLevelsReport(std::ostream& out) {
  (void)placedCheckInstalled;
  std::unique_ptr<pl::Engine> own;
  if (!pl::Engine::current()) own = std::make_unique<pl::Engine>();
  pl::Engine& e = pl::engine();
  pl::installLevelSource(e);

  LoadReport report;
  const fs::path folder = levelsFolder();
  std::vector<fs::path> maps;
  std::error_code ec;
  // Given ec, a folder that cannot be opened yields no entries instead of throwing, so the error
  // is looked at after the loop.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".tmj") maps.push_back(entry.path());
  if (ec) {
    out << folder.string() << ": cannot list the folder: " << ec.message() << "\n";
    report.failed = 1;
    return report;
  }
  // The order of a directory listing is unspecified; sorting keeps the output the same from run to
  // run.
  std::sort(maps.begin(), maps.end());
  for (const auto& path : maps) {
    const std::string name = path.stem().string();
    bool failed = false;
    // What a save or a slip left that the level still loads with.
    std::vector<std::string> warnings;
    try {
      // This first load is only for its warnings; the one below, through the engine, decides
      // whether the level loads.
      pl::loadTiledMapFile(path.string(), name, {}, &warnings);
    } catch (const std::exception&) {
      // reported once, by the load below
    }
    for (const auto& w : warnings) out << w << "\n";
    // A warning fails the map even though it loads.
    failed = !warnings.empty();
    pl::GameObject* level = e.instantiate("Levels/" + name);
    if (level) level->setActive(false);  // checked as data only: nothing of it runs
    if (!level) {
      out << e.lastLoadError() << "\n";
      // Kept by file stem, the same name the campaign order uses, so checkCampaign() can look it
      // up.
      report.unloadable.insert(name);
      ++report.failed;
      // Skips the count at the end of the loop, so an unloadable map with warnings still counts
      // once.
      continue;
    }
    std::vector<std::string> missing;
    for (const char* need : {"levelControll", "playerStart", "door"})
      if (!holds(level, need)) missing.push_back(need);
    for (const auto& m : missing) out << path.string() << ": the level has no '" << m << "' object\n";
    if (!missing.empty()) failed = true;
    if (failed) ++report.failed;
    e.destroy(level);
    e.step();  // the level goes at the end of the frame
  }
  out << maps.size() << " level map(s) checked, " << report.failed << " failed\n";
  return report;
}

int checkLevels(std::ostream& out) { return checkLevelsReport(out).failed; }

// Reads the order from a freshly made musicBackGround, so it is the built-in default. Names are
// split at underscores and empty pieces dropped: "L01_L02__L03" would give three names, and no
// name can contain an underscore itself.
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

// Tiled has used both keys for an object's class, so "type" is read when "class" is absent or
// empty.
std::string classOf(const json& o) {
  std::string cls = o.value("class", std::string());
  return cls.empty() ? o.value("type", std::string()) : cls;
}

constexpr int kBossCheckpointTiles = 32;

// What the campaign asks of one map that loads; each broken rule is one line of `problems`.
void checkRules(const json& map, pl::Engine& e, const Movement& movement, const CacheShapes& caches,
                std::vector<std::string>& problems) {
  // The whole map is gathered before anything is judged, because a boss may come before or after
  // the door it names.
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
          // A new boss class must be added here, or its checkpoint rule is not applied.
          if (cls == "boss" || cls == "bossKingKong" || cls == "bossScorpion" || cls == "Dragon")
            bosses.push_back(o["x"].get<double>());
        }
        // A set, so a class placed twenty times without a template is reported once.
        if (!e.templateExists(cls)) unknown.insert(cls);
        // An object that doesn't say whether it is visible counts as visible.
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
  // With 32-pixel tiles the reach is 32 * 32 = 1024 pixels: a boss at x 3000 needs a checkpoint
  // from 1976 up to, but not at, 3000. One beside or behind the boss does not help.
  for (double b : bosses) {
    const bool near = std::any_of(checkpoints.begin(), checkpoints.end(),
                                  [&](double c) { return c < b && b - c <= kBossCheckpointTiles * tile; });
    if (!near)
      problems.push_back("its boss has no checkpoint in the " + std::to_string(kBossCheckpointTiles) +
                         " tiles before it");
  }
  for (auto& p : jumpProblems(map, movement)) problems.push_back(std::move(p));
  for (auto& p : cacheProblems(map, movement, caches)) problems.push_back(std::move(p));
}

}  // namespace

// Without a load report every level is loaded here.
int checkCampaign(std::ostream& out, const std::vector<std::string>& order, int dailyLevels) {
  return checkCampaign(out, order, dailyLevels, nullptr);
}

int checkCampaign(std::ostream& out, const std::vector<std::string>& order, int dailyLevels, const LoadReport* loads) {
  std::unique_ptr<pl::Engine> own;
  if (!pl::Engine::current()) own = std::make_unique<pl::Engine>();
  pl::Engine& e = pl::engine();
  pl::installLevelSource(e);
  const fs::path folder = levelsFolder();

  // Every name of the order and every daily level needs its own map.
  std::vector<std::string> levels;
  // Shared by both loops, so a name repeated in the order, or a daily level already in it, is
  // checked once.
  std::set<std::string> seen;
  for (const auto& n : order)
    if (seen.insert(n).second) levels.push_back(n);
  for (int d = 1; d <= dailyLevels; ++d)
    if (const std::string n = "day_" + std::to_string(d); seen.insert(n).second) levels.push_back(n);

  // How far the player runs and jumps, from its own numbers.
  std::vector<std::string> notes;
  // The world's gravity points down as a negative y, while Movement wants it downward positive,
  // hence the sign.
  Movement movement = movementFrom(pl::paths::contentDir(), -pl::Physics2D::of(e).gravity().y, notes);
  // The jumps must be flown with the step the physics really uses, since fly() adds up speed and
  // position once per step.
  movement.step = pl::Time::fixedDeltaTime();
  const CacheShapes caches = cacheShapesFrom(pl::paths::contentDir(), notes);
  // Notes tell which defaults were used; they don't count as failures.
  for (const auto& n : notes) out << "jump check: " << n << "\n";

  int failed = 0, checked = 0, missing = 0;
  for (const std::string& name : levels) {
    const fs::path path = folder / (name + ".tmj");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      out << path.string() << ": no map: " << name << " would play the L00 fallback\n";
      // A missing map counts as failed but not as checked: ten levels with one absent and the rest
      // good give 9 checked, 1 failed, 1 without a map.
      ++failed;
      ++missing;
      continue;
    }
    ++checked;
    std::vector<std::string> problems;
    pl::GameObject* level = nullptr;
    // The load error was already printed by the first stage, so it is only referred to here.
    if (loads && loads->unloadable.count(name)) {
      problems.push_back("does not load (said above), so " + name + " would play the L00 fallback");
    } else {
      level = e.instantiate("Levels/" + name);
      if (!level) problems.push_back("does not load, so " + name + " would play the L00 fallback: " + e.lastLoadError());
    }
    if (level) {
      level->setActive(false);  // checked as data only: nothing of it runs
      e.destroy(level);
      e.step();
    }
    // The file is read even when the level did not load, so its broken rules are listed in the
    // same run.
    std::ifstream in(path);
    // Objects placed from the palette count with their tile's class.
    const json map = pl::resolveTileObjects(json::parse(in, nullptr, false), path.string());
    // Text that is not JSON parses to a discarded value instead of throwing, and the rules need an
    // object.
    if (map.is_object()) checkRules(map, e, movement, caches, problems);
    for (const auto& p : problems) out << path.string() << ": " << p << "\n";
    // One failure per map, however many lines it printed.
    if (!problems.empty()) ++failed;
  }
  out << "campaign: " << checked << " level(s) checked, " << failed << " failed, " << missing << " without a map\n";
  return failed;
}

// An engine made here serves both stages, as each of them finds it current. The load check must
// run first, because the campaign's lines refer back to its output. The result is a sum of both
// stages, so a map that fails in each counts twice; zero means no failures. The 7 asks for day_1
// to day_7.
int checkAll(std::ostream& out) {
  std::unique_ptr<pl::Engine> own;
  if (!pl::Engine::current()) own = std::make_unique<pl::Engine>();
  const LoadReport loads = checkLevelsReport(out);
  return loads.failed + checkCampaign(out, builtInMapOrder(), 7, &loads);
}

}  // namespace levelCheck
