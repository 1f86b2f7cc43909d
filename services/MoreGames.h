#pragma once
// The more-games record (saved as "config_show_more_game", the copy the cache was built from as
// "old_config_show_more_game"), the promotion cache folder, and the service settings read from
// settings.json in the data folder.
//
// Cache file names come from the served record, so every one is checked before it touches the
// disk: a name that is empty, ".", "..", longer than 128 bytes, or holds a path separator, a NUL
// or another control character is refused (with a log line) and nothing is written or deleted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/JsonMapper.h"
#include "platform/net/Web.h"

// One promoted game.
struct DataMoreGame {
  int version = 0;                  // changes when the entry's file changes
  std::string package_name = "kl";  // the promoted app's store identifier
  std::string nameImage = "1";      // its promotion video, remotely and in the cache
  bool link_to_appflyer = true;     // open the store through the attribution client, else URL
  std::string URL = "_";
  bool operator==(const DataMoreGame&) const = default;
};
PL_JSON_RECORD(DataMoreGame, version, package_name, nameImage, link_to_appflyer, URL)

struct ListDataMoreGame {
  std::vector<DataMoreGame> MoreGame{DataMoreGame{}, DataMoreGame{}};
  std::string linkSaveImage = "_";  // base address: an entry's file is this + nameImage
  int levelStartShow_gameover = 5;
  int levelStartShow_gamecomplete = 5;
  bool show_popup = true;
  bool operator==(const ListDataMoreGame&) const = default;
};
PL_JSON_RECORD(ListDataMoreGame, MoreGame, linkSaveImage, levelStartShow_gameover, levelStartShow_gamecomplete, show_popup)

namespace moreGames {

// The record in `text`; empty (with a log line naming `what`) when it cannot be read.
std::optional<ListDataMoreGame> read(std::string_view text, std::string_view what);

// The cache folder "VorrinCrossPromo" in the data folder.
std::string cacheDir();
// Creates the cache folder when missing; false (logged) when it cannot be made.
bool ensureCacheDir();
// Whether `name` may name a file in the cache (see above); `why` says what is wrong.
bool safeName(std::string_view name, std::string* why = nullptr);
// The cached file of `name`, or "" (logged) for a refused name.
std::string cachedFile(std::string_view name);
// The validators (ETag, Last-Modified) each cached file came with, saved as
// "more_games_validators": {"<nameImage>": {"url": ..., "etag": ..., "last_modified": ...}}. A
// refresh asks the host with them whether a file changed although its version did not.
inline constexpr const char* kValidatorsKey = "more_games_validators";
// The stored validators of cache file `name`; empty when none are stored, they came from another
// address than `url`, or the saved record is unreadable (logged; it is rewritten at the next fetch).
pl::web::Validators storedValidators(std::string_view name, const std::string& url);
// Stores what `url` answered for cache file `name`; empty validators forget the file's entry.
void keepValidators(std::string_view name, const std::string& url, const pl::web::Validators& v);
// The label under an entry's tile: the last part of its store identifier ("com.studio.jumpy_cat"
// -> "JUMPY CAT"), else its file name, in capitals and at most 14 characters.
std::string title(const DataMoreGame& entry);

}  // namespace moreGames

namespace serviceSettings {

// The address of the IP-geolocation service: "geolocation_url" in settings.json, else the
// environment's PL_GEOLOCATION_URL (empty: none), else the default; headless runs have no
// default ("": no lookup).
inline constexpr const char* kDefaultGeolocationUrl = "http://ip-api.com/json";
std::string geolocationUrl();
// The largest promotion download in bytes: "promo_max_bytes" in settings.json, else 32 MB.
inline constexpr int64_t kDefaultPromoMaxBytes = 32ll << 20;
int64_t promoMaxBytes();

}  // namespace serviceSettings
