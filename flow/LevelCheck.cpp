#include "flow/LevelCheck.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Paths.h"
#include "platform/data/TiledMap.h"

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

}  // namespace levelCheck
