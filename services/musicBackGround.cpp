#include "services/musicBackGround.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <cmath>
#include <exception>
#include <limits>
#include <set>

#include "ads/ads.h"
#include "platform/sdk/AnalyticsOutbox.h"
#include "platform/sdk/Analytics.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "platform/net/RemoteConfig.h"
#include "platform/net/Web.h"
#include "flow/gameControll.h"
#include "services/MoreGames.h"
#include "state/Data.h"
#include "state/SessionCounter.h"

namespace {

// Remote key -> field -> stored value, in the order ShowData reads them.
struct NumberEntry {
  const char* remoteKey;
  const char* fieldName;
  float musicBackGround::*field;
  const Data::IntValue* stored;
  // The built-in value is "none" (0): a 0 that no configuration supplied is not stored, so the
  // readers keep their own constructor values (protection times, ad gaps...).
  bool none = false;
};
struct StringEntry {
  const char* remoteKey;
  const char* fieldName;
  std::string musicBackGround::*field;
  const Data::StringValue* stored;
};
struct SwitchEntry {
  const char* remoteKey;
  const char* fieldName;
  bool musicBackGround::*field;
  const Data::BoolValue* stored;
};

using M = musicBackGround;

const NumberEntry kNumbers[] = {
    {"session_show_app_open", "session_show_app_open", &M::session_show_app_open, &Data::Session_show_app_open},
    {"session_show_app_open_in_day", "session_show_app_open_in_day", &M::session_show_app_open_in_day, &Data::Session_show_app_open_in_day},
    {"number_of_times_to_lose_to_skip_level", "number_of_times_to_lose_to_skip_level", &M::number_of_times_to_lose_to_skip_level,
     &Data::Number_of_times_to_lose_to_skip_level},
    {"level_need_internet_to_play", "level_need_internet_to_play", &M::level_need_internet_to_play, &Data::Level_need_internet_to_play, true},
    {"stream", "stream", &M::stream, &Data::Stream},
    {"time_freeze", "time_freeze", &M::time_freeze, &Data::time_freeze},
    {"bonus_it_at_endlevel", "bonus_it_at_endlevel", &M::bonus_it_at_endlevel, &Data::Bonus_it_at_endlevel},
    {"bonus_vd_at_startlevel", "bonus_vd_at_startlevel", &M::bonus_vd_at_startlevel, &Data::Bonus_vd_at_startlevel, true},
    {"rate_show_it", "percentage_show_inter", &M::percentage_show_inter, &Data::Percentage_show_inter},
    {"time_does_not_take_damage", "timeAfterSpawn", &M::timeAfterSpawn, &Data::TimeAfterSpawn, true},
    {"time_immortal", "timeImmortal", &M::timeImmortal, &Data::TimeImmortal, true},
    {"coin_reward", "coinReward", &M::coinReward, &Data::CoinReward, true},
    {"inter_video_frequency", "timeBetweenTwoShowsVideoAndInter", &M::timeBetweenTwoShowsVideoAndInter, &Data::TimeBetweenTwoShowsVideoAndInter, true},
    {"timer", "timer", &M::timer, &Data::Timer},
    {"max_hit_points_of_boss", "max_hit_points_of_boss", &M::max_hit_points_of_boss, &Data::Max_hit_points_of_boss, true},
    {"level_select_after_win", "levelSelectWhenWin", &M::levelSelectWhenWin, &Data::LevelSelectWhenWin, true},
    {"time_before_show_inter", "time_before_show_inter", &M::time_before_show_inter, &Data::Time_before_show_inter, true},
    {"max_level", "maxLevel", &M::maxLevel, &Data::MaxLevel},
    {"rate_show_shop", "rate_show_shop", &M::rate_show_shop, &Data::Rate_show_shop},
    {"inter_frequency", "timeBetweenTwoShowsInter", &M::timeBetweenTwoShowsInter, &Data::TimeBetweenTwoShowsInter, true},
    {"give_ice_bullets", "give_ice_bullets", &M::give_ice_bullets, &Data::Give_ice_bullets},
    {"app_open_frequency", "timeBetweenTwoShowsAppOpenAndInter", &M::timeBetweenTwoShowsAppOpenAndInter, &Data::TimeBetweenTwoShowsAppOpenAndInter},
};

const StringEntry kStrings[] = {
    {"list_country", "list_country", &M::list_country, &Data::List_country},
    {"point_structure", "point_structure", &M::point_structure, &Data::Point_structure},
    {"config_shop", "config_shop", &M::config_shop, &Data::Config_shop},
    {"bonus_it_at_startlevel", "bonus_it_at_startlevel", &M::bonus_it_at_startlevel, &Data::Bonus_it_at_startlevel},
    {"URL", "URL", &M::URL, &Data::URL},
    {"bonus_it_ingame", "bonus_it_ingame", &M::bonus_it_ingame, &Data::Bonus_it_ingame},
    {"princess_gift_list", "princess_gift_list", &M::princess_gift_list, &Data::princess_gift_list},
    {"json_config_map", "jsonConfigMap", &M::jsonConfigMap, &Data::JsonConfigMap},
    {"price_of_bullet", "price_of_bullet", &M::price_of_bullet, &Data::Price_of_bullet},
    {"coin_bonuss", "coin_bonus", &M::coin_bonus, &Data::Coin_bonus},
    {"map_load_oder", "mapLoadOder", &M::mapLoadOder, &Data::MapLoadOder},
    {"show_more_games", "show_more_games", &M::show_more_games, &Data::Config_show_more_game},
    {"data_spin", "data_spin", &M::data_spin, &Data::Data_spin},
};

const SwitchEntry kSwitches[] = {
    {"show_inter_when_die", "showInterWhenDie", &M::showInterWhenDie, &Data::ShowInterWhenDie},
    {"show_effect", "show_effect", &M::show_effect, &Data::Show_effect},
    {"unlock_level", "unlock_level", &M::unlock_level, &Data::Unlock_level},
    {"display_name_level", "displayNameLevel", &M::displayNameLevel, &Data::DisplayNameLevel},
    {"zoom_in_on_next_level", "zoom_in_on_next_level", &M::zoom_in_on_next_level, &Data::Zoom_in_on_next_level},
};

// The address whose answer the stored values hold (missing: no service has answered yet).
constexpr const char* kAnsweredKey = "remoteConfigAnswered";

// A configuration number as the stored int: truncated toward zero, kept inside the int range.
int truncated(float v) {
  // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  // The literal rounds to 2147483648 as a float, so >= catches exactly the floats too large for
  // int; the next lower float, 2147483520, still goes through the cast.
  if (v >= 2147483647.0f) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
  // 2.9 becomes 2 and -2.9 becomes -2.
  return static_cast<int>(v);
}

}  // namespace

// Flags the worker-thread completions set for the main thread.
struct musicBackGround::RemoteState {
  // Atomic because a completion may write a flag while the main thread reads it.
  std::atomic<bool> initialized{false};
  std::atomic<bool> valuesReady{false};
};

namespace {

// Fetch, then activation; runs partly on the client's worker thread, so it only logs, starts
// the next request and sets flags.
void startFetch(pl::remoteconfig::Client& rc, std::shared_ptr<musicBackGround::RemoteState> state) {
  // The completion holds its own share of the state, so the flags stay alive even if the object
  // that started the fetch is gone. After a failed fetch valuesReady stays as it was, and the
  // fields keep their values.
  rc.fetch(0, [&rc, state](pl::remoteconfig::FetchStatus status) {
    if (status != pl::remoteconfig::FetchStatus::Success) {
      pl::log::info(std::string("remote config: fetch ended with status ") + pl::remoteconfig::toString(status));
      return;
    }
    // Activation comes before the flag, so once the main thread sees valuesReady the fetched
    // values are already active.
    if (rc.activate()) state->valuesReady = true;
  });
}

}  // namespace

PL_REGISTER(musicBackGround) {
  for (const auto& e : kNumbers) c.field(e.fieldName, e.field);
  c.field("id_ads", &musicBackGround::id_ads);
  c.field("mB", &musicBackGround::mB);
  c.field("buttonClickSound", &musicBackGround::buttonClickSound);
  c.field("music1", &musicBackGround::music1);
  c.field("music2", &musicBackGround::music2);
  c.field("isMuteSound", &musicBackGround::isMuteSound);
  c.op("playbtClickSound", &musicBackGround::playbtClickSound);
  for (const auto& e : kStrings) c.field(e.fieldName, e.field);
  for (const auto& e : kSwitches) c.field(e.fieldName, e.field);
  c.field("session", &musicBackGround::session);
  c.field("coumtry", &musicBackGround::coumtry);
  c.field("coumtry_first", &musicBackGround::coumtry_first);
  c.field("strConfigMoreGame", &musicBackGround::strConfigMoreGame);
  c.field("isDownloaded", &musicBackGround::isDownloaded);
  c.op("waitPlayMb1", &musicBackGround::waitPlayMb1);
  c.op("waitPlayMb2", &musicBackGround::waitPlayMb2);
  c.op("startFirstCountryLookup", &musicBackGround::startFirstCountryLookup);
  c.op("FetchDataAsync", &musicBackGround::FetchDataAsync);
  c.op("ShowData", &musicBackGround::ShowData);
  c.op("SaveDataConfig", &musicBackGround::SaveDataConfig);
  c.op("OnLoadImageFromWeb", &musicBackGround::OnLoadImageFromWeb);
  c.op("startCountryLookup", &musicBackGround::startCountryLookup);
  c.op("Downloader", &musicBackGround::Downloader);
  c.op("DeleteFile", &musicBackGround::DeleteFile);
  c.op("Revalidate", &musicBackGround::Revalidate);
}

// False before startRemoteConfig has created the state, and still false when only FetchDataAsync
// has run, since that call doesn't set the flag.
bool musicBackGround::isInitialized() const { return remote_ && remote_->initialized; }

void musicBackGround::awake() {
  live_ = claimSurvivingInstance();
  if (!live_) return;
  // The fields mirror the store from the start; until the service has answered (or with no
  // service at all) the configuration shipped in content/ fills them, and a live answer later
  // overrides it key by key. Done here, so a gameplay scene that stores this object's values
  // before its start() stores these.
  loadStored();
  shipped_ = !liveAnswerStored() && applyShippedConfig();
}

void musicBackGround::start() {
  if (!live_ || instance != this) return;  // a later copy that is removing itself
  if (!pl::analytics::attribution().started()) pl::analytics::attribution().start();
  startCountryLookup();
  sessionCounter::Hooks hooks;
  hooks.saveBuiltInConfig = [this] { SaveDataConfig(); };
  hooks.startFirstCountryLookup = [this] { startFirstCountryLookup(); };
  sessionCounter::countLaunch(hooks);
  if (shipped_) SaveDataConfig();
  // Mute switches: "muteMusic" for the music, "mute" for the click (and the effects).
  if (mB) mB->mute = pl::Prefs::GetInt("muteMusic", 0) == 1;
  isMuteSound = pl::Prefs::GetInt("mute", 0) == 1;
  if (buttonClickSound) buttonClickSound->mute = isMuteSound;
  startRoutine(waitPlayMb2());
  startRemoteConfig();
  session = pl::Prefs::GetInt("session", 0);
}

void musicBackGround::playbtClickSound() {
  if (buttonClickSound) buttonClickSound->play();
}

// Each routine waits, switches the clip, starts its partner and ends, so one start keeps a single
// timer going: music2 at 60 s, music1 at 120 s, music2 at 180 s. Starting either routine a second
// time would add a second, competing chain.
pl::Routine musicBackGround::waitPlayMb2() {
  co_await pl::WaitSeconds{60};
  if (mB) {
    // The clip is set before play so that the new track is the one started. With no player the
    // routine skips this and the turns go on.
    mB->clip = music2;
    mB->play();
  }
  startRoutine(waitPlayMb1());
}

pl::Routine musicBackGround::waitPlayMb1() {
  co_await pl::WaitSeconds{60};
  if (mB) {
    mB->clip = music1;
    mB->play();
  }
  startRoutine(waitPlayMb2());
}

// The exchange reads and clears the flag in one step; with a separate read and clear, a flag
// raised in between would be lost. One raised flag gives one ShowData call.
void musicBackGround::update() {
  // Fetched values arrive from a worker thread as a flag; they are read and stored here.
  if (remote_ && remote_->valuesReady.exchange(false)) ShowData();
}

void musicBackGround::startRemoteConfig() {
  remote_ = std::make_shared<RemoteState>();
  auto& rc = pl::remoteconfig::client();
  rc.checkReady([&rc, state = remote_](pl::remoteconfig::ReadyStatus status) {
    if (status != pl::remoteconfig::ReadyStatus::Available) {
      // No address configured is the ordinary state of a game without a server.
      auto line = status == pl::remoteconfig::ReadyStatus::NotConfigured ? pl::log::info : pl::log::error;
      line(std::string("remote config: not ready (") + pl::remoteconfig::toString(status) + "), running on stored values");
      return;
    }
    startFetch(rc, state);
    state->initialized = true;
  });
}

// Skips the readiness check that startRemoteConfig makes. The result takes the same way back: the
// flag, then update, then ShowData.
void musicBackGround::FetchDataAsync() {
  if (!remote_) remote_ = std::make_shared<RemoteState>();
  startFetch(pl::remoteconfig::client(), remote_);
}

void musicBackGround::ShowData() {
  auto& rc = pl::remoteconfig::client();

  // The ad unit identifiers first, on their own: a failure here does not stop the rest.
  try {
    if (auto ids = rc.getString("id_ads")) {
      id_ads = *ids;
      Data::IdAds.set(id_ads);
      if (auto* a = ads::instance) a->SetID();
    }
  } catch (const std::exception& e) {
    pl::log::error(std::string("remote config: id_ads: ") + e.what());
  }

  // Then every other value, key by key: a key present and valid replaces the field; a key
  // missing or invalid keeps the value stored before (or the built-in one).
  loadStored();
  applyValues(rc, "remote config", {});
  SaveDataConfig();
  pl::Prefs::SetString(kAnsweredKey, rc.address());
}

void musicBackGround::loadStored() {
  for (const auto& e : kNumbers)
    if (pl::Prefs::HasKey(e.stored->key)) {
      this->*e.field = static_cast<float>(e.stored->get());
      supplied_.insert(e.remoteKey);
    }
  for (const auto& e : kStrings)
    if (pl::Prefs::HasKey(e.stored->key)) {
      this->*e.field = e.stored->get();
      supplied_.insert(e.remoteKey);
    }
  for (const auto& e : kSwitches)
    if (pl::Prefs::HasKey(e.stored->key)) {
      this->*e.field = e.stored->get();
      supplied_.insert(e.remoteKey);
    }
}

template <class Values>
void musicBackGround::applyValues(const Values& values, const char* from, const std::set<std::string>& keep) {
  std::string missing;
  int missingCount = 0;
  auto absent = [&](const char* key) {
    if (keep.count(key)) return true;  // a value of the caller's own stays
    if (values.has(key)) return false;
    missing += std::string(missing.empty() ? "" : ", ") + key;
    ++missingCount;
    return true;
  };
  auto invalid = [from](const char* key, const char* kind) {
    pl::log::error(std::string(from) + ": \"" + key + "\" has no " + kind + " value; keeping the stored one");
  };
  for (const auto& e : kNumbers) {
    if (absent(e.remoteKey)) continue;
    if (auto v = values.getInt64(e.remoteKey)) {
      this->*e.field = static_cast<float>(*v);
      supplied_.insert(e.remoteKey);
    } else {
      invalid(e.remoteKey, "integer");
    }
  }
  for (const auto& e : kStrings) {
    if (absent(e.remoteKey)) continue;
    if (auto v = values.getString(e.remoteKey)) {
      this->*e.field = *v;
      supplied_.insert(e.remoteKey);
    } else {
      invalid(e.remoteKey, "string");
    }
  }
  for (const auto& e : kSwitches) {
    if (absent(e.remoteKey)) continue;
    if (auto v = values.getBool(e.remoteKey)) {
      this->*e.field = *v;
      supplied_.insert(e.remoteKey);
    } else {
      invalid(e.remoteKey, "boolean");
    }
  }
  if (missingCount > 0)
    pl::log::info(std::string(from) + ": " + std::to_string(missingCount) + " key(s) not given, their stored values stay: " + missing);
}

std::string musicBackGround::shippedConfigPath() { return pl::paths::contentDir() + "/remote-config.json"; }

bool musicBackGround::applyShippedConfig() {
  auto doc = pl::remoteconfig::Document::readFile(shippedConfigPath(), "shipped configuration", false);
  if (!doc) {
    pl::log::info("shipped configuration: none; the built-in values apply");
    return false;
  }
  // A stored value unlike the built-in one came from an earlier service answer (or another
  // configuration): it stays. Absent and built-in values take the shipped ones.
  const musicBackGround builtIn;
  std::set<std::string> keep;
  auto stored = [](const char* key) { return pl::Prefs::HasKey(key); };
  for (const auto& e : kNumbers)
    if (stored(e.stored->key) && truncated(this->*e.field) != truncated(builtIn.*e.field)) keep.insert(e.remoteKey);
  for (const auto& e : kStrings)
    if (stored(e.stored->key) && this->*e.field != builtIn.*e.field) keep.insert(e.remoteKey);
  for (const auto& e : kSwitches)
    if (stored(e.stored->key) && this->*e.field != builtIn.*e.field) keep.insert(e.remoteKey);
  applyValues(*doc, "shipped configuration", keep);
  return true;
}

bool musicBackGround::liveAnswerStored() {
  const std::string address = pl::remoteconfig::client().address();
  return !address.empty() && pl::Prefs::GetString(kAnsweredKey, "") == address;
}

void musicBackGround::storeBuiltIn() {
  musicBackGround builtIn;
  builtIn.loadStored();
  if (!liveAnswerStored()) builtIn.applyShippedConfig();
  builtIn.SaveDataConfig();
}

void musicBackGround::SaveDataConfig() {
  for (const auto& e : kNumbers) {
    const float v = this->*e.field;
    if (e.none && v == 0 && !supplied_.count(e.remoteKey)) continue;  // no configuration gave it
    e.stored->set(truncated(v));
  }
  for (const auto& e : kStrings) e.stored->set(this->*e.field);
  for (const auto& e : kSwitches) e.stored->set(this->*e.field);
}

// ---------------------------------------------------------------- country

namespace {
constexpr double kCountryTimeout = 15;
}

// The caller picks the marker for an unreadable answer, which keeps the two lookups apart ("XX"
// and "XY"). {"countryCode":"DE"} gives "DE"; a list, a missing key or a numeric code gives the
// marker.
std::string musicBackGround::countryCodeOf(const std::string& body, const std::string& unreadable) {
  std::string why;
  const nlohmann::json j = pl::json::parseLimited(body, why);
  if (j.is_discarded() || !j.is_object()) return unreadable;
  auto it = j.find("countryCode");
  if (it == j.end() || !it->is_string()) return unreadable;
  // Safe to read as a string only after the is_string check, since get throws on another type. The
  // test below accepts 1 to 8 letters or digits; it takes unsigned char because isalnum is
  // undefined for negative values.
  const std::string code = it->get<std::string>();
  // A code is a few letters; anything else is not an answer we can use.
  if (code.empty() || code.size() > 8 ||
      !std::all_of(code.begin(), code.end(), [](unsigned char ch) { return std::isalnum(ch) != 0; }))
    return unreadable;
  return code;
}

void musicBackGround::startCountryLookup() {
  const std::string url = serviceSettings::geolocationUrl();
  if (url.empty()) return;
  pl::web::get(url, kCountryTimeout, [](const pl::web::Response& r) {
    if (!r.ok) {
      pl::log::info("country: lookup failed (" + r.error + "); the country stays unknown");
      return;
    }
    const std::string code = countryCodeOf(r.body, "XX");
    if (code == "XX") pl::log::info("country: the answer could not be read");
    if (auto* m = instance) m->coumtry = code;
    pl::setAnalyticsCountry(code);  // analytics rows carry it from now on
    // The ad-eligibility flag follows the country as soon as it is known.
    if (auto* gc = gameControll::instance) gc->setIN_or_NotIn();
  });
}

void musicBackGround::startFirstCountryLookup() {
  const std::string url = serviceSettings::geolocationUrl();
  if (url.empty()) return;
  pl::web::get(url, kCountryTimeout, [](const pl::web::Response& r) {
    if (!r.ok) {
      pl::log::info("country: first-launch lookup failed (" + r.error + "); nothing saved");
      return;
    }
    const std::string code = countryCodeOf(r.body, "XY");
    // Saved before the instance check, so the result is kept for later launches even when no
    // object is left to take it.
    pl::Prefs::SetString("coumtry_first", code);
    if (auto* m = instance) m->coumtry_first = code;
    if (auto* gc = gameControll::instance) gc->setIN_or_NotIn();
  });
}

// ---------------------------------------------------------------- more-games cache

namespace {

constexpr double kPromoTimeout = 120;

// A promotion download that did not arrive: the file in the cache stays, and the next goal
// reached refreshes again.
void failedDownload(const std::string& url, const pl::web::Response& r) {
  pl::log::info("more games: download of " + url + " failed (" + r.error + "); retried at the next goal");
  if (auto* m = musicBackGround::instance) m->isDownloaded = false;
}

}  // namespace

struct musicBackGround::PromoRecords {
  ListDataMoreGame current, old;
  std::set<std::string> queued;  // cache files asked for in this refresh: each is fetched once
};

void musicBackGround::OnLoadImageFromWeb() {
  // 1.
  if (isDownloaded) return;
  isDownloaded = true;
  strConfigMoreGame = Data::Config_show_more_game.get();
  auto current = moreGames::read(strConfigMoreGame, "more-games record");
  if (!current) return;  // unreadable: nothing to bring the cache in step with
  const int n = static_cast<int>(current->MoreGame.size());
  if (!moreGames::ensureCacheDir()) {
    isDownloaded = false;
    return;
  }
  promo_ = std::make_shared<PromoRecords>();
  promo_->current = *current;
  // A download cut short by a quit leaves its ".part"; nothing of this launch is in flight yet.
  for (const auto& e : current->MoreGame) {
    const std::string path = moreGames::cachedFile(e.nameImage);
    std::error_code ec;
    if (!path.empty() && std::filesystem::remove(path + ".part", ec))
      pl::log::info("more games: removed the unfinished download " + path + ".part");
  }

  // 2. First time ever: fetch everything. The old record says which files the cache holds, so
  // each entry starts as missing and takes its version when its file arrives (see Downloader):
  // a quit before they all arrive leaves the rest to be fetched at a later launch.
  if (pl::Prefs::GetInt("first_save_", 0) == 0) {
    pl::Prefs::SetInt("first_save_", 1);
    ListDataMoreGame missing = *current;
    for (auto& e : missing.MoreGame) e.version = e.version == std::numeric_limits<int>::min() ? 0 : e.version - 1;
    Data::Old_config_show_more_game.set(pl::json::write(missing));
    promo_->old = missing;
    for (int i = 0; i < n; ++i) Downloader(i);
    return;  // every file is fetched in full: nothing to ask about
  }

  // 3. Against the record the cache was built from.
  auto old = moreGames::read(Data::Old_config_show_more_game.get(), "old more-games record");
  if (!old) return;
  promo_->old = *old;
  const int m = static_cast<int>(old->MoreGame.size());
  auto changed = [&](int i) { return old->MoreGame[i].version != current->MoreGame[i].version; };
  if (m < n) {
    for (int i = 0; i < m; ++i)
      if (changed(i)) Downloader(i);
    for (int i = m; i < n; ++i) Downloader(i);
    Data::Old_config_show_more_game.set(strConfigMoreGame);
  } else if (m == n) {
    // The old record takes the new version once the file has arrived (see Downloader), so the
    // panel keeps the old file until then and a failed download is tried again.
    for (int i = 0; i < n; ++i)
      if (changed(i)) Downloader(i);
  } else {
    for (int i = 0; i < n; ++i)
      if (changed(i)) Downloader(i);
    // Entries gone from the record lose their files, unless a current entry uses the same file.
    std::set<std::string> inUse;
    for (const auto& e : current->MoreGame) inUse.insert(e.nameImage);
    for (int i = n; i < m; ++i)
      if (!inUse.count(old->MoreGame[i].nameImage)) DeleteFile(i);
    Data::Old_config_show_more_game.set(strConfigMoreGame);
  }
  // 4. The files not fetched above are in step with the record: the host is asked whether they
  // changed all the same (see Revalidate).
  for (int i = 0; i < n; ++i) Revalidate(i);
}

void musicBackGround::Downloader(int i) {
  if (!promo_ || i < 0 || i >= static_cast<int>(promo_->current.MoreGame.size())) {
    pl::log::error("more games: no entry " + std::to_string(i) + " to download");
    return;
  }
  const DataMoreGame& e = promo_->current.MoreGame[i];
  const std::string path = moreGames::cachedFile(e.nameImage);
  if (path.empty()) return;  // refused name: logged, skipped
  // A record naming one file twice fetches it once (two downloads would share one ".part").
  if (!promo_->queued.insert(path).second) return;
  // The download lands in "<file>.part" and replaces the cached file only once complete, so the
  // old version stays on show until the new one is here.
  const std::string url = promo_->current.linkSaveImage + e.nameImage;
  const int version = e.version;
  pl::web::download(
      url, path, kPromoTimeout,
      [url, i, version, name = e.nameImage](const pl::web::Response& r) {
        if (!r.ok) {
          failedDownload(url, r);
        } else {
          moreGames::keepValidators(name, url, pl::web::Validators::of(r));
        }
        // The old record says which files the cache holds: the new version once the file is
        // here, a different one while it is missing (so the next refresh fetches it again).
        // Every entry naming this file shares the one download.
        auto old = moreGames::read(Data::Old_config_show_more_game.get(), "old more-games record");
        if (!old || i >= static_cast<int>(old->MoreGame.size())) return;
        const int want = r.ok ? version : (version == std::numeric_limits<int>::min() ? 0 : version - 1);
        bool changed = false;
        for (int j = 0; j < static_cast<int>(old->MoreGame.size()); ++j) {
          DataMoreGame& o = old->MoreGame[j];
          if (j != i && o.nameImage != name) continue;
          const bool stale = o.version != version;
          if (r.ok ? stale : !stale) {
            o.version = want;
            changed = true;
          }
        }
        if (changed) Data::Old_config_show_more_game.set(pl::json::write(*old));
      },
      serviceSettings::promoMaxBytes());
}

void musicBackGround::Revalidate(int i) {
  if (!promo_ || i < 0 || i >= static_cast<int>(promo_->current.MoreGame.size())) {
    pl::log::error("more games: no entry " + std::to_string(i) + " to ask about");
    return;
  }
  const DataMoreGame& e = promo_->current.MoreGame[i];
  if (!moreGames::safeName(e.nameImage)) return;  // refused (and logged) by the refresh already
  const std::string path = moreGames::cachedFile(e.nameImage);
  if (path.empty() || promo_->queued.count(path)) return;  // fetched in full this refresh
  const std::string url = promo_->current.linkSaveImage + e.nameImage;
  const pl::web::Validators v = moreGames::storedValidators(e.nameImage, url);
  if (v.empty()) return;  // the host gave none: only a version change fetches the file again
  promo_->queued.insert(path);
  // A file gone from the cache is fetched in full; a 304 leaves the cached file as it is, a
  // 200 replaces it once the whole body is here, a failure keeps it (and is asked again at
  // the next goal).
  std::error_code ec;
  const bool present = std::filesystem::is_regular_file(path, ec);
  pl::web::download(
      url, path, kPromoTimeout, present ? v.requestHeaders() : std::vector<std::string>{},
      [url, present, name = e.nameImage](const pl::web::Response& r) {
        if (!r.ok) return failedDownload(url, r);
        if (r.notModified) return pl::log::info("more games: " + url + " is not modified; the cached file stays");
        pl::log::info("more games: " + url + (present ? " changed on the host; the cached file was replaced"
                                                      : " was missing from the cache; fetched again"));
        moreGames::keepValidators(name, url, pl::web::Validators::of(r));
      },
      serviceSettings::promoMaxBytes());
}

void musicBackGround::DeleteFile(int i) {
  if (!promo_ || i < 0 || i >= static_cast<int>(promo_->old.MoreGame.size())) {
    pl::log::error("more games: no old entry " + std::to_string(i) + " to delete");
    return;
  }
  const std::string path = moreGames::cachedFile(promo_->old.MoreGame[i].nameImage);
  if (path.empty()) return;
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec) && !std::filesystem::remove(path, ec))
    pl::log::error("more games: cannot delete " + path + (ec ? ": " + ec.message() : ""));
  else
    moreGames::keepValidators(promo_->old.MoreGame[i].nameImage, "", {});  // no file, nothing to ask about
}
