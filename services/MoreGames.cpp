/*
 * Supports a cross-promotion list: it parses the list, decides where its files are cached,
 * remembers the HTTP validators of each file and derives short display titles. File names pass
 * safeName before cachedFile joins them to the cache folder, and an empty path signals failure.
 * Validators live in one JSON object in the preferences, keyed by file name and tied to the
 * address they came from. A second namespace reads two service settings from the settings file,
 * falling back to defaults when a value is missing or unusable.
 */
#include "services/MoreGames.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/JsonLimits.h"
#include "platform/data/PrefsStore.h"
#include "platform/sdk/AppServices.h"

namespace moreGames {
namespace fs = std::filesystem;

// On failure the partly filled object is dropped, so a caller sees either a parsed list or
// nothing.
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
  // An existing folder returns early, so repeated calls are cheap.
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
  // Only these two exact names are refused for their dots; "..a" passes.
  if (name == "." || name == "..") return no("not a file name");
  if (name.size() > 128) return no("longer than 128 bytes");
  // Reading bytes as unsigned lets the bytes of non-ASCII UTF-8 names through; as signed values
  // they would be negative and fail the control-character test. A name of 128 bytes passes, one of
  // 129 does not.
  for (unsigned char ch : name) {
    if (ch == '/' || ch == '\\') return no("holds a path separator");
    if (ch < 0x20 || ch == 0x7f) return no("holds a control character");
  }
  return true;
}

// Callers must test for an empty result, which means a refused name or no cache folder. The folder
// is not created here; ensureCacheDir does that.
std::string cachedFile(std::string_view name) {
  std::string why;
  if (!safeName(name, &why)) {
    pl::log::error("more games: refused the file name " + pl::json::shortQuote(name) + ": " + why);
    return "";
  }
  const std::string dir = cacheDir();
  return dir.empty() ? std::string() : pl::paths::safeJoin(dir, std::string(name));
}

namespace {

// The saved validators record as an object; an unreadable one counts as empty.
nlohmann::json validatorsRecord() {
  const std::string text = pl::Prefs::GetString(kValidatorsKey, "");
  if (text.empty()) return nlohmann::json::object();
  std::string why;
  nlohmann::json j = pl::json::parseLimited(text, why);
  if (j.is_discarded() || !j.is_object()) {
    pl::log::error(std::string("more games: the saved \"") + kValidatorsKey + "\" is unreadable; files are fetched on a version change only");
    return nlohmann::json::object();
  }
  return j;
}

// Header values are printable ASCII; anything else (or a huge value) is never sent back.
bool plainHeaderText(const std::string& value) {
  // A line break inside a value would end the header early, so control characters rule out the
  // whole value.
  return value.size() <= 512 && std::all_of(value.begin(), value.end(), [](char ch) { return ch >= 0x20 && ch < 0x7f; });
}

std::string textOf(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

pl::web::Validators storedValidators(std::string_view name, const std::string& url) {
  const nlohmann::json all = validatorsRecord();
  auto it = all.find(std::string(name));
  // If the same file name now comes from another address, its old validators describe a different
  // file and are ignored.
  if (it == all.end() || !it->is_object() || textOf(*it, "url") != url) return {};
  pl::web::Validators v{textOf(*it, "etag"), textOf(*it, "last_modified")};
  if (!plainHeaderText(v.etag) || !plainHeaderText(v.lastModified)) return {};  // an edited store
  return v;
}

void keepValidators(std::string_view name, const std::string& url, const pl::web::Validators& given) {
  pl::web::Validators v = given;
  if (!plainHeaderText(v.etag) || !plainHeaderText(v.lastModified)) {
    pl::log::error("more games: " + url + " sent validators that are not plain text; they are not kept");
    // Emptying them leads to the erase below, so an older record does not outlive the answer that
    // replaced it.
    v = {};
  }
  nlohmann::json all = validatorsRecord();
  const std::string key(name);
  if (v.empty()) {
    // With nothing to remove, the store is not rewritten.
    if (!all.contains(key)) return;
    all.erase(key);
  } else {
    all[key] = {{"url", url}, {"etag", v.etag}, {"last_modified", v.lastModified}};
  }
  // The replace handler swaps invalid UTF-8 in a name or address for a substitute character; by
  // default dump would throw.
  pl::Prefs::SetString(kValidatorsKey, all.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string title(const DataMoreGame& entry) {
  auto tidy = [](std::string_view text) {
    // Only the part after the last dot is used: "com.example.my_game-2" becomes "MY GAME 2". Runs
    // of separators shrink to one space, and other punctuation is dropped.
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
    // The result has at most 14 characters: "SUPERBUBBLEPOPPER" (17) becomes "SUPERBUBBLEPO."
    // while a title of exactly 14 stays whole.
    if (out.size() > 14) out = out.substr(0, 13) + ".";
    return out;
  };
  std::string t = tidy(entry.package_name);
  // The second attempt is kept even if it is short too, so the title can be empty.
  if (t.size() < 3) t = tidy(entry.nameImage);  // a placeholder identifier says nothing
  return t;
}

}  // namespace moreGames

namespace serviceSettings {
namespace {

// settings.json of the data folder as an object (null when missing or unreadable).
nlohmann::json settings() {
  // The file is read again on every call, so an edit takes effect at the next lookup.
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
      // A non-empty string in the settings wins over everything, headless runs included. Anything
      // else falls through to the environment and then to the default.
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
      // A value such as 5.0 is stored as a floating-point number and is refused, as are zero and
      // negatives.
      if (it->is_number_integer() && it->get<int64_t>() > 0) return it->get<int64_t>();
      pl::log::error("settings.json: \"promo_max_bytes\" is not a positive whole number; using the default");
    }
  }
  return kDefaultPromoMaxBytes;
}

}  // namespace serviceSettings
