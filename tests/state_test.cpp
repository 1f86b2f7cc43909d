// Saved state: Data's keys and defaults, the directly-owned key table, session and day counting,
// and the configuration records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "ads/controllEvent.h"
#include "platform/sdk/Analytics.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/data/PrefsStore.h"
#include "state/ConfigRecords.h"
#include "state/Data.h"
#include "state/DatakeyName.h"
#include "state/SavedKeys.h"
#include "menus/controllStart.h"
#include "platform/media/UI.h"
#include "state/SessionCounter.h"

namespace {
namespace fs = std::filesystem;
using pl::Prefs;

// A fresh data folder and store per test; analytics clients start empty.
class StateTest : public ::testing::Test {
 protected:
  // Each test gets its own directory from mkdtemp, so values stored by one test can't be read as
  // defaults by the next. A fatal failure here makes gtest skip the test body.
  void SetUp() override {
    // This has to be a writable array, because mkdtemp replaces the six X characters in place with
    // the name it chose.
    char pattern[] = "/tmp/pl-state-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    pl::paths::setDataDir(dir_);
    Prefs::open(dir_);
    pl::analytics::setClient(nullptr);
    pl::analytics::setAttribution(nullptr);
    // The global instance points at a fixture member, so it is valid just as long as this fixture
    // object; TearDown clears it before the member is destroyed.
    controllEvent::instance = &forwarder_;  // the start scene's event forwarder
  }
  // Undoes the process-wide settings before the fixture goes away. The store is closed before its
  // folder is removed, so nothing is written into a deleted directory.
  void TearDown() override {
    controllEvent::instance = nullptr;
    // A test's date lambda may capture its local variables by reference, and those are already
    // gone when TearDown runs. Dropping the source here keeps a later test from calling into them.
    sessionCounter::setDateSource({});
    Prefs::close();
    std::error_code ec;
    // The error_code overload reports a failed cleanup through ec instead of throwing, and the
    // result is ignored on purpose: a leftover temporary folder does not fail the test.
    fs::remove_all(dir_, ec);
  }

  // Event names and "name=value" parameters sent to the analytics client since the last call.
  static std::vector<std::string> events() {
    // Each event becomes one line of text, so a whole launch can be compared with one vector
    // equality. An event general_user_active with day 0 and session 1 gives "general_user_active
    // day=0 session=1"; parameter order therefore matters as well as event order.
    std::vector<std::string> out;
    for (const auto& e : pl::analytics::client().takeEvents()) {
      std::string line = e.name;
      for (const auto& p : e.params) line += " " + p.name + "=" + pl::paramText(p.value);
      out.push_back(line);
    }
    return out;
  }

  std::string dir_;
  controllEvent forwarder_;
};

// ---- Data ----------------------------------------------------------------------------------------

struct DataCase {
  // Used just as the trace label, so that a failure inside the shared loop names the row it came
  // from.
  const char* property;
  // The pointer type held here selects the branch of the test that runs, and def must hold the
  // matching alternative: std::get throws bad_variant_access if an IntValue row carries a bool or
  // a string. Text defaults are wrapped in std::string because under the first C++17 variant rules
  // a bare literal could convert to bool.
  std::variant<const Data::IntValue*, const Data::BoolValue*, const Data::StringValue*> value;
  const char* key;
  std::variant<int, bool, std::string> def;
};

// Key texts and read defaults as the game's saved data has always used them.
const std::vector<DataCase>& dataCases() {
  // Built on the first call and shared by the two tests that walk it. The key column can't be
  // derived from the property column: firstOpenSpin is stored under "firstOS", and
  // TimeBetweenTwoShowsAppOpenAndInter under "timeBetweenTwoShowsInterAndAppOpen", with the two
  // words swapped.
  static const std::vector<DataCase> cases = {
      {"CountWin", &Data::CountWin, "countWin", 0},
      {"CountLose", &Data::CountLose, "countLose", 0},
      {"OpenPopupDaily", &Data::OpenPopupDaily, "openPopupDaily", false},
      {"OpenShop", &Data::OpenShop, "openShop", false},
      {"session_in_day", &Data::session_in_day, "session_in_day", 0},
      {"LevelSelectInDaily", &Data::LevelSelectInDaily, "levelSelectInDaily", 1},
      {"TypePlay", &Data::TypePlay, "typePlay", 1},
      {"GetGift6Star", &Data::GetGift6Star, "getGift6Star", false},
      {"GetGift15Star", &Data::GetGift15Star, "getGift15Star", false},
      {"GetGift21Star", &Data::GetGift21Star, "getGift21Star", false},
      {"firstOpenSpin", &Data::firstOpenSpin, "firstOS", false},
      {"secondsQuitSpin", &Data::secondsQuitSpin, "secondsQuit", 43200},
      {"Old_config_show_more_game", &Data::Old_config_show_more_game, "old_config_show_more_game", std::string("_")},
      {"IdAds", &Data::IdAds, "idAds", std::string("")},
      {"Config_show_more_game", &Data::Config_show_more_game, "config_show_more_game", std::string("_")},
      {"Zoom_in_on_next_level", &Data::Zoom_in_on_next_level, "zoom_in_on_next_level", false},
      {"Show_effect", &Data::Show_effect, "show_effect", false},
      {"ShowInterWhenDie", &Data::ShowInterWhenDie, "showInterWhenDie", false},
      {"Unlock_level", &Data::Unlock_level, "unlock_level", false},
      {"DisplayNameLevel", &Data::DisplayNameLevel, "displayNameLevel", false},
      {"Stream", &Data::Stream, "stream", 1},
      {"Timer", &Data::Timer, "timer", 1},
      {"Number_of_times_to_lose_to_skip_level", &Data::Number_of_times_to_lose_to_skip_level,
       "number_of_times_to_lose_to_skip_level", 1},
      {"Level_need_internet_to_play", &Data::Level_need_internet_to_play, "level_need_internet_to_play", 1},
      {"Bonus_vd_at_startlevel", &Data::Bonus_vd_at_startlevel, "bonus_vd_at_startlevel", 1},
      {"Session_show_app_open", &Data::Session_show_app_open, "session_show_app_open", 1},
      {"Session_show_app_open_in_day", &Data::Session_show_app_open_in_day, "session_show_app_open_in_day", 1},
      {"MaxLevel", &Data::MaxLevel, "maxLevel", 1},
      {"Time_before_show_inter", &Data::Time_before_show_inter, "time_before_show_inter", 1},
      {"Max_hit_points_of_boss", &Data::Max_hit_points_of_boss, "max_hit_points_of_boss", 1},
      {"CoinReward", &Data::CoinReward, "coinReward", 100},
      {"TimeBetweenTwoShowsVideoAndInter", &Data::TimeBetweenTwoShowsVideoAndInter, "timeBetweenTwoShowsVideoAndInter", 1},
      {"TimeBetweenTwoShowsInter", &Data::TimeBetweenTwoShowsInter, "timeBetweenTwoShowsInter", 1},
      {"TimeBetweenTwoShowsAppOpenAndInter", &Data::TimeBetweenTwoShowsAppOpenAndInter,
       "timeBetweenTwoShowsInterAndAppOpen", 1},
      {"TimeAfterSpawn", &Data::TimeAfterSpawn, "timeAfterSpawn", 1},
      {"TimeImmortal", &Data::TimeImmortal, "timeImmortal", 1},
      {"time_freeze", &Data::time_freeze, "time_freeze", 1},
      {"LevelSelectWhenWin", &Data::LevelSelectWhenWin, "levelSelectWhenWin", 1},
      {"Bonus_it_at_endlevel", &Data::Bonus_it_at_endlevel, "bonus_it_at_endlevel", 1},
      {"Percentage_show_inter", &Data::Percentage_show_inter, "percentage_show_inter", 1},
      {"Give_ice_bullets", &Data::Give_ice_bullets, "give_ice_bullets", 1},
      {"Rate_show_shop", &Data::Rate_show_shop, "rate_show_shop", 1},
      {"MapLoadOder", &Data::MapLoadOder, "mapLoadOder", std::string("_")},
      {"princess_gift_list", &Data::princess_gift_list, "princess_gift_list", std::string("_")},
      {"JsonConfigMap", &Data::JsonConfigMap, "jsonConfigMap", std::string("_")},
      {"Price_of_bullet", &Data::Price_of_bullet, "price_of_bullet", std::string("_")},
      {"Coin_bonus", &Data::Coin_bonus, "coin_bonus", std::string("_")},
      {"Config_shop", &Data::Config_shop, "config_shop", std::string("_")},
      {"List_country", &Data::List_country, "list_country", std::string("_")},
      {"Point_structure", &Data::Point_structure, "point_structure", std::string("_")},
      {"Bonus_it_at_startlevel", &Data::Bonus_it_at_startlevel, "bonus_it_at_startlevel", std::string("_")},
      {"Bonus_it_ingame", &Data::Bonus_it_ingame, "bonus_it_ingame", std::string("_")},
      {"URL", &Data::URL, "URL", std::string("_")},
      {"Data_spin", &Data::Data_spin, "data_spin", std::string("_")},
  };
  return cases;
}

// Checks each row in both directions: a write through Prefs under the literal key must be seen by
// the accessor, and a write through the accessor must be seen by Prefs. The default is read first,
// so keys must not repeat between rows; a repeated key would show the earlier row's stored value
// instead of its default.
TEST_F(StateTest, DataReadsEveryDefaultAndUsesItsKey) {
  // A row lost from the table would otherwise go unnoticed, since the loop checks just the rows it
  // finds. Adding a row means raising this number too.
  ASSERT_EQ(dataCases().size(), 54u);
  for (const auto& c : dataCases()) {
    SCOPED_TRACE(c.property);
    if (auto* v = std::get_if<const Data::IntValue*>(&c.value)) {
      EXPECT_STREQ((*v)->key, c.key);
      EXPECT_EQ((*v)->get(), std::get<int>(c.def));
      // 4711 differs from every integer default in the table, so a get() that ignores the store
      // and returns its default fails on the next line.
      Prefs::SetInt(c.key, 4711);
      EXPECT_EQ((*v)->get(), 4711);
      (*v)->set(-3);
      EXPECT_EQ(Prefs::GetInt(c.key, 0), -3);
    } else if (auto* b = std::get_if<const Data::BoolValue*>(&c.value)) {
      EXPECT_STREQ((*b)->key, c.key);
      EXPECT_EQ((*b)->get(), std::get<bool>(c.def));
      (*b)->set(true);
      // Booleans are kept in the store as the integers 1 and 0, so they are read back here with
      // GetInt.
      EXPECT_EQ(Prefs::GetInt(c.key, 0), 1);
      EXPECT_TRUE((*b)->get());
      (*b)->set(false);
      // The fallback 7 separates a stored 0 from a missing key: set(false) has to write the zero,
      // not remove the entry.
      EXPECT_EQ(Prefs::GetInt(c.key, 7), 0);
      EXPECT_FALSE((*b)->get());
    } else {
      auto* s = std::get<const Data::StringValue*>(c.value);
      EXPECT_STREQ(s->key, c.key);
      EXPECT_EQ(s->get(), std::get<std::string>(c.def));
      Prefs::SetString(c.key, "stored text");
      EXPECT_EQ(s->get(), "stored text");
      s->set("other");
      EXPECT_EQ(Prefs::GetString(c.key, ""), "other");
    }
  }
}

// The accessor tests for equality with 1, not for a non-zero value, so stored values of 2, -1 and
// 11 all read as false.
TEST_F(StateTest, BooleanIsTrueOnlyForStoredOne) {
  const std::vector<std::pair<int, bool>> cases = {{1, true}, {0, false}, {2, false}, {-1, false}, {11, false}};
  for (const auto& [stored, expected] : cases) {
    Prefs::SetInt("unlock_level", stored);
    EXPECT_EQ(Data::Unlock_level.get(), expected) << "stored " << stored;
  }
  // A float or a string under a boolean key is not the int 1 either.
  Prefs::SetFloat("show_effect", 1.5f);
  EXPECT_FALSE(Data::Show_effect.get());
  // The text "1" is not converted to the number 1; the type under which a value was stored counts.
  Prefs::SetString("openShop", "1");
  EXPECT_FALSE(Data::OpenShop.get());
}

// These constants are compared by content with STREQ, since comparing const char pointers would
// test addresses. Changing one of the texts would leave values already saved under the old text
// unreachable.
TEST_F(StateTest, DatakeyNameHoldsTheKeyTexts) {
  EXPECT_STREQ(DatakeyName::firstOpenSpin, "firstOS");
  EXPECT_STREQ(DatakeyName::secondsQuit, "secondsQuit");
  EXPECT_STREQ(DatakeyName::timeBetweenTwoShowsInterAndAppOpen, "timeBetweenTwoShowsInterAndAppOpen");
  EXPECT_STREQ(DatakeyName::URL, "URL");
}

TEST_F(StateTest, DailyStarsAreKeyedByLevelNumber) {
  EXPECT_EQ(Data::GetStarOfLevelDaily(4), 0);
  Data::SetStarOfLevelDaily(4, 3);
  // Levels 4 and 14 share their last digit, and level 1, read below, is a prefix of 14. The three
  // reads show that the whole number is appended to the key and that no level picks up another's
  // stars.
  Data::SetStarOfLevelDaily(14, 1);
  EXPECT_EQ(Prefs::GetInt("starOfLevelDaily4", 0), 3);
  EXPECT_EQ(Prefs::GetInt("starOfLevelDaily14", 0), 1);
  EXPECT_EQ(Data::GetStarOfLevelDaily(4), 3);
  EXPECT_EQ(Data::GetStarOfLevelDaily(1), 0);
}

// ---- the directly-owned keys --------------------------------------------------------------------

TEST_F(StateTest, DirectKeyTableListsEveryKeyWithItsDefault) {
  using T = savedKeys::Type;
  // key -> (type, default as text)
  const std::map<std::string, std::pair<T, std::string>> expected = {
      {"coin", {T::Int, "0"}}, {"lU", {T::Int, "1"}}, {"bullectIce", {T::Int, "0"}},
      {"count_enegry", {T::Int, "0"}}, {"count_infinite", {T::Int, "0"}}, {"idBullet", {T::Int, "0"}},
      {"character", {T::Int, "0"}}, {"Skin", {T::Int, "0"}}, {"boughtSkin1", {T::Int, "0"}},
      {"boughtSkin2", {T::Int, "0"}}, {"boughtSkin3", {T::Int, "0"}}, {"skin1_RentalTerm", {T::Int, "0"}},
      {"skin2_RentalTerm", {T::Int, "0"}}, {"skin3_RentalTerm", {T::Int, "0"}}, {"boughtBullet2", {T::Int, "0"}},
      {"boughtBullet3", {T::Int, "0"}}, {"bullet2_RentalTerm", {T::Int, "0"}}, {"bullet3_RentalTerm", {T::Int, "0"}},
      {"count_view_ads_skin1", {T::Int, "0"}}, {"count_view_ads_skin2", {T::Int, "0"}},
      {"count_view_ads_skin3", {T::Int, "0"}}, {"count_view_ads_bullet2", {T::Int, "0"}},
      {"count_view_ads_bullet3", {T::Int, "0"}}, {"count_view_ads_enegry", {T::Int, "0"}},
      {"count_view_ads_infinite", {T::Int, "0"}}, {"is_zoomed", {T::Int, "0"}}, {"isRate", {T::Int, "0"}},
      {"mute", {T::Int, "0"}}, {"muteMusic", {T::Int, "0"}}, {"isVibrated", {T::Int, "0"}}, {"touch_buttons", {T::Int, "0"}},
      {"saveNeedInternet", {T::Int, "0"}}, {"select_level_in_start", {T::Int, "0"}},
      {"startLoading", {T::Float, "0"}}, {"dateQuit", {T::String, ""}}, {"coumtry_first", {T::String, " "}},
      {"first_save_", {T::Int, "0"}}, {"countAdInter", {T::Int, "0"}}, {"countAdVideo", {T::Int, "0"}},
      {"countTotalAd", {T::Int, "0"}}, {"session", {T::Int, "0"}}, {"day", {T::Int, "0"}},
      {"save_date", {T::String, " "}}, {"firstTimeDay", {T::Int, "0"}}, {"first_save", {T::Int, "0"}},
  };
  // Collected as a map from the real table, so the comparison ignores the table's order but fails
  // on a missing key, an extra key, a wrong type or a wrong default.
  std::map<std::string, std::pair<T, std::string>> actual;
  for (const auto& k : savedKeys::directKeys()) {
    std::string def;
    // A fresh store reads every listed key at its table default.
    switch (k.type) {
      case T::Int: def = std::to_string(savedKeys::readInt(k.key)); break;
      // The float goes through the same text conversion as event parameters, which is why the
      // expected default is written "0" and not "0.000000" as std::to_string would give.
      case T::Float: def = pl::paramText(static_cast<double>(savedKeys::readFloat(k.key))); break;
      case T::String: def = savedKeys::readString(k.key); break;
    }
    // emplace leaves the map unchanged and returns false in second when the key is already there,
    // which turns a duplicate table entry into a failure.
    EXPECT_TRUE(actual.emplace(k.key, std::make_pair(k.type, def)).second) << "listed twice: " << k.key;
  }
  EXPECT_EQ(actual, expected);
  // None of them is a Data key.
  for (const auto& c : dataCases()) EXPECT_EQ(savedKeys::find(c.key), nullptr) << c.key;
}

TEST_F(StateTest, DirectKeysReadStoredValuesAndLevelKeysAppendTheIdentifier) {
  Prefs::SetInt("lU", 7);
  Prefs::SetString("coumtry_first", "DE");
  Prefs::SetFloat("startLoading", 2.5f);
  EXPECT_EQ(savedKeys::readInt("lU"), 7);
  EXPECT_EQ(savedKeys::readString("coumtry_first"), "DE");
  EXPECT_FLOAT_EQ(savedKeys::readFloat("startLoading"), 2.5f);

  using L = savedKeys::LevelId;
  // Says which identifier completes each prefix: the level's number or the name of its template.
  // The two are not interchangeable, as the keys "save_start12" and "count_loseC01" below show.
  const std::map<std::string, L> expected = {{"save_start", L::Number},        {"starOfLevelDaily", L::Number},
                                             {"point", L::Number},             {"count_lose", L::TemplateName},
                                             {"firststartLevel", L::Number},   {"firstwinLevel", L::TemplateName}};
  std::map<std::string, L> actual;
  for (const auto& k : savedKeys::levelKeys()) {
    actual.emplace(k.prefix, k.id);
    EXPECT_EQ(k.intDefault, 0) << k.prefix;
  }
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(savedKeys::levelKey("save_start", 12), "save_start12");
  EXPECT_EQ(savedKeys::levelKey("count_lose", "C01"), "count_loseC01");
  EXPECT_EQ(Prefs::GetInt(savedKeys::levelKey("point", 3), 0), 0);
}

// ---- session and day counting ---------------------------------------------------------------------

TEST_F(StateTest, FirstLaunchCountsDayZeroAndSendsTheLaunchEvents) {
  sessionCounter::setDateSource([] { return std::string("05-03-2024"); });
  // 1 is also TypePlay's default, so a different value is stored first; the 1 read after the
  // launch then shows that countLaunch reset it.
  Data::TypePlay.set(2);
  int builtInCopies = 0;
  int countryLookups = 0;
  // The hooks are given by position: the first runs for the built-in configuration, the second for
  // the country lookup. Each counter must end at exactly 1 on a first launch.
  const auto r = sessionCounter::countLaunch({[&] { ++builtInCopies; }, [&] { ++countryLookups; }});

  EXPECT_TRUE(r.firstLaunch);
  EXPECT_EQ(Prefs::GetInt("session", 0), 1);
  // Day 0 is a real stored value here. The fallback -1 tells it apart from a day that was not
  // written at all.
  EXPECT_EQ(Prefs::GetInt("day", -1), 0);
  EXPECT_EQ(Data::session_in_day.get(), 1);
  EXPECT_EQ(Prefs::GetInt("firstTimeDay", 0), 1);
  EXPECT_EQ(Prefs::GetString("save_date", ""), "05-03-2024");
  EXPECT_EQ(Data::TypePlay.get(), 1);
  EXPECT_EQ(Prefs::GetInt("first_save", 0), 1);
  EXPECT_EQ(builtInCopies, 1);
  EXPECT_EQ(countryLookups, 1);
  // campaign_session_1 is expected twice on a first launch. The session1 case of Milestones, which
  // starts with firstTimeDay and first_save already stored, expects it once.
  const std::vector<std::string> expected = {"campaign_session_1", "campaign_day_0", "campaign_session_1",
                                             "campaign_first_open", "used_item skin_used=Jack",
                                             "general_user_active day=0 session=1"};
  EXPECT_EQ(events(), expected);
  // The attribution client gets the same events.
  EXPECT_EQ(pl::analytics::attribution().takeEvents().size(), expected.size());
}

TEST_F(StateTest, LaunchesOnOneDateAndAcrossMidnight) {
  std::string date = "31-12-2023";
  // Captured by reference, so assigning to date below moves the clock to another day between
  // launches without installing a new source.
  sessionCounter::setDateSource([&] { return date; });
  int builtInCopies = 0;
  // The second hook is left empty, so the first launch also shows that countLaunch copes with an
  // unset callback.
  const sessionCounter::Hooks hooks{[&] { ++builtInCopies; }, {}};
  sessionCounter::countLaunch(hooks);
  // Drops the events of the first launch, so that each comparison below covers one launch alone.
  events();

  // Same date: session and session_in_day grow, the day does not.
  auto r = sessionCounter::countLaunch(hooks);
  EXPECT_FALSE(r.firstLaunch);
  EXPECT_EQ(r.session, 2);
  EXPECT_EQ(Data::session_in_day.get(), 2);
  EXPECT_EQ(Prefs::GetInt("day", -1), 0);
  EXPECT_EQ(events(), std::vector<std::string>{"general_user_active day=0 session=2"});

  // After midnight: session_in_day restarts, one day is added.
  date = "01-01-2024";
  r = sessionCounter::countLaunch(hooks);
  EXPECT_EQ(r.session, 3);
  EXPECT_EQ(r.day, 1);
  EXPECT_EQ(Data::session_in_day.get(), 1);
  EXPECT_EQ(Prefs::GetString("save_date", ""), "01-01-2024");
  // The session milestone comes before the day milestone, and the general event follows both. The
  // extra parentheses keep the preprocessor from splitting the macro's arguments at the commas
  // inside the braces.
  EXPECT_EQ(events(), (std::vector<std::string>{"campaign_session_3", "campaign_day_1",
                                                "general_user_active day=1 session=3"}));

  // Weeks later still counts one day; day 2 is no milestone.
  date = "20-02-2024";
  r = sessionCounter::countLaunch(hooks);
  EXPECT_EQ(r.day, 2);
  EXPECT_EQ(events(), std::vector<std::string>{"general_user_active day=2 session=4"});
  EXPECT_EQ(builtInCopies, 1);  // only the very first launch stores the built-in configuration
}

// A launch continuing a stored history reaches session `session` (and, on a new date, day
// `day`); the milestone events it sends are exactly the listed ones.
struct MilestoneCase {
  const char* name;
  int session;       // the session number this launch reaches
  int day;           // the day number it reaches (on a new date), or -1 for the same date
  bool sessionEvent;  // sends "campaign_session_<session>"
  bool dayEvent;      // sends "campaign_day_<day>"
};
// gtest finds this overload by argument-dependent lookup and prints the case's name in failures;
// without it the struct would be shown as raw bytes.
void PrintTo(const MilestoneCase& c, std::ostream* os) { *os << c.name; }


// StateTest already derives from testing::Test, so the parameter is added through
// WithParamInterface. TestWithParam would bring in a second Test base and make the fixture
// ambiguous.
class Milestones : public StateTest, public ::testing::WithParamInterface<MilestoneCase> {};

TEST_P(Milestones, LaunchSendsExactlyTheMilestonesReached) {
  const MilestoneCase& c = GetParam();
  sessionCounter::setDateSource([] { return std::string("10-10-2024"); });
  // Both flags are what a first launch leaves behind. With them set, the events of a first launch
  // stay out of the expected list.
  Prefs::SetInt("firstTimeDay", 1);
  Prefs::SetInt("first_save", 1);
  // countLaunch adds one, so the stored number is one below the number to reach. For session7Day7
  // the store starts at session 6 and day 6 with yesterday's date, and the launch must report 7
  // and 7.
  Prefs::SetInt("session", c.session - 1);
  const bool newDate = c.day >= 0;
  // For a same-date case the day is stored as 5 and must stay 5. It is not a day milestone, so
  // even a day event sent by mistake would show up as an extra entry.
  const int day = newDate ? c.day : 5;
  Prefs::SetInt("day", newDate ? c.day - 1 : day);
  // The day advances when the saved date differs from the source's "10-10-2024". Storing that same
  // text gives a same-date launch.
  Prefs::SetString("save_date", newDate ? "09-10-2024" : "10-10-2024");
  sessionCounter::countLaunch();

  // Built in the order in which the events are sent. The comparison is for equality of the whole
  // list, so an unlisted milestone fails just as a missing one does.
  std::vector<std::string> expected;
  if (c.sessionEvent) expected.push_back("campaign_session_" + std::to_string(c.session));
  if (c.dayEvent) expected.push_back("campaign_day_" + std::to_string(day));
  expected.push_back("general_user_active day=" + std::to_string(day) + " session=" + std::to_string(c.session));
  EXPECT_EQ(events(), expected);
}

// Every session milestone (1, 3, 5, 7, 10, 20, 25) and every day milestone (1, 3, 7, 14, 28),
// each with the numbers either side, which send nothing of their own.
INSTANTIATE_TEST_SUITE_P(
    SessionAndDay, Milestones,
    ::testing::Values(
        MilestoneCase{"session1", 1, -1, true, false}, MilestoneCase{"session2", 2, -1, false, false},
        MilestoneCase{"session3", 3, -1, true, false}, MilestoneCase{"session4", 4, -1, false, false},
        MilestoneCase{"session5", 5, -1, true, false}, MilestoneCase{"session6", 6, -1, false, false},
        MilestoneCase{"session7", 7, -1, true, false}, MilestoneCase{"session8", 8, -1, false, false},
        MilestoneCase{"session9", 9, -1, false, false}, MilestoneCase{"session10", 10, -1, true, false},
        MilestoneCase{"session11", 11, -1, false, false}, MilestoneCase{"session19", 19, -1, false, false},
        MilestoneCase{"session20", 20, -1, true, false}, MilestoneCase{"session21", 21, -1, false, false},
        MilestoneCase{"session24", 24, -1, false, false}, MilestoneCase{"session25", 25, -1, true, false},
        MilestoneCase{"session26", 26, -1, false, false}, MilestoneCase{"session50", 50, -1, false, false},
        MilestoneCase{"day1", 40, 1, false, true}, MilestoneCase{"day2", 40, 2, false, false},
        MilestoneCase{"day3", 40, 3, false, true}, MilestoneCase{"day4", 40, 4, false, false},
        MilestoneCase{"day6", 40, 6, false, false}, MilestoneCase{"day7", 40, 7, false, true},
        MilestoneCase{"day8", 40, 8, false, false}, MilestoneCase{"day13", 40, 13, false, false},
        MilestoneCase{"day14", 40, 14, false, true}, MilestoneCase{"day15", 40, 15, false, false},
        MilestoneCase{"day27", 40, 27, false, false}, MilestoneCase{"day28", 40, 28, false, true},
        MilestoneCase{"day29", 40, 29, false, false}, MilestoneCase{"session7Day7", 7, 7, true, true},
        MilestoneCase{"session25Day28", 25, 28, true, true}),
    [](const ::testing::TestParamInfo<MilestoneCase>& info) { return std::string(info.param.name); });

TEST_F(StateTest, LocalDateFormat) {
  // Day and month are padded to two digits and the year to four, so year 999 becomes "0999" and
  // the text keeps its ten characters.
  EXPECT_EQ(sessionCounter::formatDate(5, 3, 2024), "05-03-2024");
  EXPECT_EQ(sessionCounter::formatDate(31, 12, 999), "31-12-0999");
  const std::string today = sessionCounter::today();
  // A fatal check, because the indexing below needs the characters to exist. The real date varies
  // from run to run, so just the shape of the text is tested.
  ASSERT_EQ(today.size(), 10u);
  EXPECT_EQ(today[2], '-');
  EXPECT_EQ(today[5], '-');
}

}  // namespace

// ---- the start screen's automatic load on the first launch -------------------------------------
namespace {
TEST_F(StateTest, FirstLaunchLoadsTheGameplaySceneBehindA3Point7SecondBar) {
  // The small start and gameplay scenes of the start-screen fixture.
  const std::string content = pl::paths::contentDir();
  // The content folder is a process-wide setting; the previous value is kept and put back at the
  // end, after the engine's block has closed and the engine is gone.
  pl::paths::setContentDir(std::string(PL_SOURCE_DIR) + "/tests/fixtures/start");
  {
    pl::Engine engine;
    engine.loadSceneNow(0);
    ASSERT_EQ(engine.lastLoadError(), "");
    engine.step();
    controllStart* screen = controllStart::instance;
    ASSERT_NE(screen, nullptr);
    // A raw pointer to an object of the start scene. It is last read at 3 s, before the gameplay
    // scene takes over.
    pl::UISlider* bar = screen->sliderLoadding.get();
    ASSERT_NE(bar, nullptr);
    // Called once the start screen exists, since the automatic load is driven through it. The
    // launch records its start in startLoading, and that value is kept to compare with the second
    // launch.
    sessionCounter::countLaunch();
    ASSERT_TRUE(pl::Prefs::HasKey("startLoading"));
    const float started = pl::Prefs::GetFloat("startLoading", -1);
    // The bar fills for 3.5 + 0.2 s of real time and then the gameplay scene loads.
    engine.runFrames(60 * 3);
    // The bounds are loose on purpose: after 3 s the bar must be well under way but not yet full,
    // whatever the exact shape of its fill.
    EXPECT_LT(bar->value, 0.97f);
    EXPECT_GT(bar->value, 0.7f);
    // At 60 frames per second the 3.7 s are 222 frames. 180 + 39 = 219 frames stop three short of
    // it, and the 6 frames further down reach 225, three past it.
    engine.runFrames(39);  // 3.65 s
    EXPECT_EQ(engine.sceneIndex(), 0) << "loaded before the bar was full";
    // A later launch in the same run does not ask again.
    sessionCounter::countLaunch();
    // Exact float equality is intended: the stored start must be left untouched, not rewritten
    // with a close value.
    EXPECT_EQ(pl::Prefs::GetFloat("startLoading", -1), started);
    engine.runFrames(6);  // 3.75 s
    EXPECT_EQ(engine.sceneIndex(), 1) << "not loaded once the bar was full";
    // Looks up an object of the loaded scene, which shows that its contents are there and not just
    // that the index changed.
    EXPECT_NE(engine.find("marker"), nullptr);
  }
  pl::paths::setContentDir(content);
}
}  // namespace

namespace {

// Without a start screen the first launch still completes.
TEST_F(StateTest, FirstLaunchWithoutStartScreen) {
  // No scene is loaded into this engine, so countLaunch runs with no start screen to show a
  // loading bar.
  pl::Engine engine;
  const auto r = sessionCounter::countLaunch();
  EXPECT_TRUE(r.firstLaunch);
  EXPECT_EQ(Prefs::GetInt("session", 0), 1);
}

// ---- configuration records -----------------------------------------------------------------------

TEST_F(StateTest, RecordsStartFromTheirConstructorValues) {
  const listDataMap maps;
  // Fatal, as is the spin check below, so that a list of the wrong length stops the test before
  // entries are indexed.
  ASSERT_EQ(maps.map.size(), 2u);
  for (const auto& m : maps.map) {
    EXPECT_EQ(m.name, "C01");
    EXPECT_EQ(m.list_object_show, "object1,object2,object3");
    // The show_ members are texts, not booleans, so they are compared with "false" and "true".
    EXPECT_EQ(m.show_heart, "false");
    EXPECT_EQ(m.show_princess, "true");
    EXPECT_EQ(m.show_energy_tank, "true");
    EXPECT_EQ(m.show_bullet_infinite, "true");
  }
  const listDataSpin spin;
  ASSERT_EQ(spin.Spin.size(), 2u);
  EXPECT_EQ(spin.Spin[1].nameReward, "coin");
  EXPECT_FLOAT_EQ(spin.Spin[1].percentRewards, 10.0f);
  EXPECT_EQ(spin.Spin[1].valueReward, 200);
  EXPECT_EQ(dataFire{}, (dataFire{10, 5}));
  EXPECT_EQ(dataCoinBomus{}, (dataCoinBomus{20, 30, 40}));
  EXPECT_EQ(bonus_point{}, (bonus_point{150, 50, 100, 300}));
  EXPECT_EQ(AdUnitIds{}.open_app_ID, "");
}

TEST_F(StateTest, RecordsParseTheirJsonMembers) {
  const auto ids = configRecords::read<AdUnitIds>(
      R"({"banner_ID":"b","banner_ID_core_game":"bc","interstitials_ID":"i","interstitials_ID_1":"i1",
          "video_ID":"v","open_app_ID":"o"})", "ad units");
  EXPECT_EQ(ids, (AdUnitIds{"b", "bc", "i", "i1", "v", "o"}));

  const auto maps = configRecords::read<listDataMap>(
      R"({"map":[{"name":"R03","show_heart":"true"}]})", "map configuration");
  // The parsed array replaces the two constructor entries; had it been added to them, the size
  // would be 3.
  ASSERT_EQ(maps.map.size(), 1u);
  EXPECT_EQ(maps.map[0].name, "R03");
  EXPECT_EQ(maps.map[0].show_heart, "true");
  EXPECT_EQ(maps.map[0].show_princess, "true");  // absent member: constructor value

  const auto spin = configRecords::read<listDataSpin>(
      R"({"Spin":[{"nameReward":"ice","percentRewards":12.5,"valueReward":3}]})", "spin list");
  EXPECT_EQ(spin.Spin, (std::vector<DataSpin>{{"ice", 12.5f, 3}}));

  EXPECT_EQ(configRecords::read<dataFire>(R"({"priceBullet":25,"increase":1})", "shot price"), (dataFire{25, 1}));
  // Members are matched by name and merged over the constructor values: 20, 30, 40 with
  // coin_buonus2 set to 99 gives 20, 99, 40. The next line lists its members in reverse order to
  // the same effect.
  EXPECT_EQ(configRecords::read<dataCoinBomus>(R"({"coin_buonus2":99})", "coin bonus"), (dataCoinBomus{20, 99, 40}));
  EXPECT_EQ(configRecords::read<bonus_point>(R"({"boss_":1000,"monter":1})", "points"), (bonus_point{1, 50, 100, 1000}));
}

TEST_F(StateTest, UnreadableRecordsFallBackToConstructorValues) {
  // Capturing is a global switch, so old text is cleared before the reads and the switch is turned
  // off at the end.
  pl::log::setCapture(true);
  pl::log::clearCaptured();
  // The "_" of an unconfigured store, malformed text, and wrong member types.
  for (const char* text : {"_", "", "{\"priceBullet\":", R"({"priceBullet":"10"})", R"({"increase":2.5})", "[1,2]"}) {
    // One unusable member discards the whole record. A quoted "10" is not converted to a number
    // and 2.5 is not truncated to 2; both give back 10 and 5. "[1,2]" is valid JSON but not an
    // object, and falls back too.
    EXPECT_EQ(configRecords::read<dataFire>(text, "shot price"), dataFire{}) << text;
  }
  // The wrong type sits inside a list entry, yet the whole list falls back to its two constructor
  // entries instead of keeping a half-read one.
  EXPECT_EQ(configRecords::read<listDataMap>(R"({"map":[{"name":3}]})", "map configuration"), listDataMap{});
  // The second argument of read is the label that names the record in the log.
  EXPECT_NE(pl::log::captured().find("shot price"), std::string::npos);
  pl::log::setCapture(false);
}

TEST_F(StateTest, PairValuesSplitAtTheLastUnderscore) {
  using P = std::optional<std::pair<std::string, std::string>>;
  // An empty half is still a pair: "_" gives two empty strings and "5_" an empty second part. Just
  // a text without an underscore gives nullopt, so callers can tell the two apart.
  const std::vector<std::pair<const char*, P>> cases = {
      {"2_10", P{{"2", "10"}}},
      {"NO_4", P{{"NO", "4"}}},
      {"YES_12", P{{"YES", "12"}}},
      {"IN_VN,US,DE", P{{"IN", "VN,US,DE"}}},
      {"a_b_c", P{{"a_b", "c"}}},
      {"_", P{{"", ""}}},
      {"5_", P{{"5", ""}}},
      {"nounderscore", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(configRecords::splitPair(text), expected) << text;

  EXPECT_EQ(configRecords::splitAll("head_diamond_immportal_coin", '_'),
            (std::vector<std::string>{"head", "diamond", "immportal", "coin"}));
  EXPECT_EQ(configRecords::splitAll("solo", '_'), std::vector<std::string>{"solo"});
  // Neighbouring separators yield an empty piece instead of being merged, so later pieces keep
  // their positions.
  EXPECT_EQ(configRecords::splitAll("a__b", '_'), (std::vector<std::string>{"a", "", "b"}));

  EXPECT_EQ(configRecords::parseInt("10"), 10);
  EXPECT_EQ(configRecords::parseInt("-4"), -4);
  // The whole text must be a number that fits an int: trailing letters, a leading blank and a lone
  // sign are refused, and 99999999999 exceeds the 32-bit maximum of 2147483647, so it gives
  // nullopt instead of wrapping.
  for (const char* bad : {"", "4a", " 4", "NO", "99999999999", "+"}) EXPECT_EQ(configRecords::parseInt(bad), std::nullopt) << bad;
}

}  // namespace
