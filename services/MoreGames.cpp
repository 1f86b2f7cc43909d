#include "services/MoreGames.h"

#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/JsonLimits.h"
#include "platform/sdk/AppServices.h"

namespace moreGames {
namespace fs = std::filesystem;

std::optional<ListDataMoreGame> read(std::string_view text, std::string_view what) {
  ListDataMoreGame out;
  if (!pl::json::tryParse(text, out, what)) return std::nullopt;
  return out;
}

std::string cacheDir() { return pl::paths::safeJoin(pl::paths::dataDir(), "VorrinCrossPromo"); }

bool ensureCacheDir() {
  const std::string dir = cacheDir();
  std::error_code ec;
  if (dir.empty()) return false;
  if (fs::is_directory(dir, ec)) return true;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    pl::log::error("more games: cannot make the cache folder " + dir + (ec ? ": " + ec.message() : ""));
    return false;
  }
  return true;
}

bool safeName(std::string_view name, std::string* why) {
  auto no = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (name.empty()) return no("empty");
  if (name == "." || name == "..") return no("not a file name");
  if (name.size() > 128) return no("longer than 128 bytes");
  for (unsigned char ch : name) {
    if (ch == '/' || ch == '\\') return no("holds a path separator");
    if (ch < 0x20 || ch == 0x7f) return no("holds a control character");
  }
  return true;
}

std::string cachedFile(std::string_view name) {
  std::string why;
  if (!safeName(name, &why)) {
    pl::log::error("more games: refused the file name " + pl::json::shortQuote(name) + ": " + why);
    return "";
  }
  const std::string dir = cacheDir();
  return dir.empty() ? std::string() : pl::paths::safeJoin(dir, std::string(name));
}

std::string title(const DataMoreGame& entry) {
  auto tidy = [](std::string_view text) {
    const auto dot = text.rfind('.');
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
    std::string out;
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (ch == '_' || ch == '-' || ch == ' ') {
        if (!out.empty() && out.back() != ' ') out += ' ';
      } else if (std::isalnum(c)) {
        out += static_cast<char>(std::toupper(c));
      }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > 14) out = out.substr(0, 13) + ".";
    return out;
  };
  std::string t = tidy(entry.package_name);
  if (t.size() < 3) t = tidy(entry.nameImage);  // a placeholder identifier says nothing
  return t;
}

}  // namespace moreGames

namespace serviceSettings {
namespace {

// settings.json of the data folder as an object (null when missing or unreadable).
nlohmann::json settings() {
  const std::string file = pl::paths::settingsFile();
  if (file.empty()) return nullptr;
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string why;
  nlohmann::json j = pl::json::parseLimited(text, why);
  if (j.is_discarded() || !j.is_object()) return nullptr;
  return j;
}

}  // namespace

std::string geolocationUrl() {
  // Headless runs (tests, the console) stay off the public service unless told its address.
  const bool headless = pl::AppServices::headless();
  const nlohmann::json j = settings();
  if (j.is_object()) {
    auto it = j.find("geolocation_url");
    if (it != j.end()) {
      if (it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
      pl::log::error("settings.json: \"geolocation_url\" is not a web address; using " + std::string(kDefaultGeolocationUrl));
    }
  }
  // The environment can name another address, or none (empty: no lookup; the test suite runs so).
  if (const char* env = std::getenv("PL_GEOLOCATION_URL")) return env;
  return headless ? std::string() : std::string(kDefaultGeolocationUrl);
}

int64_t promoMaxBytes() {
  const nlohmann::json j = settings();
  if (j.is_object()) {
    auto it = j.find("promo_max_bytes");
    if (it != j.end()) {
      if (it->is_number_integer() && it->get<int64_t>() > 0) return it->get<int64_t>();
      pl::log::error("settings.json: \"promo_max_bytes\" is not a positive whole number; using the default");
    }
  }
  return kDefaultPromoMaxBytes;
}

}  // namespace serviceSettings
