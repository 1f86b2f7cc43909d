// The more-games cache and panel against a loopback promotion host: the first build fetches
// every entry, a raised version re-fetches only that entry (and the panel waits for it), a
// shorter list deletes the dropped files, hostile file names and bad records touch nothing,
// cut-short and oversized downloads leave no file; the panel's columns, hide rules and buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "PromoCacheTest.h"
#include "PromoTestServer.h"
#include "tests/GameplaySceneTest.h"
#include "ads/controllEvent.h"
#include "platform/core/GameObject.h"
#include "platform/media/UI.h"
#include "platform/media/Video.h"
#include "platform/net/RemoteConfig.h"
#include "platform/net/Web.h"
#include "services/MoreGames.h"
#include "services/ViewMoreGame.h"
#include "services/musicBackGround.h"
#include "state/Data.h"
#include "state/SessionCounter.h"

namespace {
namespace fs = std::filesystem;
using promotest::Answer;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under `root`, relative to it.
std::set<std::string> filesUnder(const std::string& root) {
  // A missing `root` gives an empty set instead of an exception: with an error code, the iterator
  // starts out as the end iterator. A failed increment ends the walk the same way, so tests can
  // call this before the cache folder exists.
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) out.insert(fs::relative(it->path(), root).string());
  return out;
}

class PromoTest : public PromoCacheTest {
 protected:
  // A record of games named by `names` with `versions`, served under /promo/.
  void setRecord(const std::vector<std::string>& names, const std::vector<int>& versions, int startLevel = 5) {
    nlohmann::json games = nlohmann::json::array();
    for (size_t i = 0; i < names.size(); ++i)
      games.push_back({{"version", versions[i]},
                       {"package_name", "com.example.game" + std::to_string(i)},
                       {"nameImage", names[i]},
                       {"link_to_appflyer", i % 2 == 0},
                       {"URL", "https://games.example/" + std::to_string(i)}});
    // This sets only the current record. The old one, which tells what the cache holds, stays as
    // it was, so the two differ until refresh() has brought the cache into step.
    Data::Config_show_more_game.set(nlohmann::json{{"MoreGame", games},
                                                   {"linkSaveImage", server_.url("/promo/")},
                                                   {"levelStartShow_gameover", startLevel},
                                                   {"levelStartShow_gamecomplete", startLevel},
                                                   {"show_popup", true}}
                                        .dump());
  }
  void serve(const std::string& name, const std::string& body, int status = 200) {
    server_.route("/promo/" + name, Answer{status, body});
  }
  // One goal reached on a new launch: the once-per-launch mark starts clear.
  void refresh() {
    // OnLoadImageFromWeb() returns before the downloads are done, so settle() has to run before a
    // test looks at the files. Without clearing the mark first, a second refresh in the same test
    // would fetch nothing.
    music_->isDownloaded = false;
    music_->OnLoadImageFromWeb();
    promotest::settle(*engine_);
  }
  std::string cached(const std::string& name) { return readFile(cache_ + "/" + name); }
  bool has(const std::string& name) { return fs::exists(cache_ + "/" + name); }
  // Reads the version the cache record holds for entry `i`. An unreadable record or an index past
  // its end gives -999, so a check that an entry is not yet at version 1 also passes when there is
  // no entry at all.
  int oldVersion(int i) {
    auto old = moreGames::read(Data::Old_config_show_more_game.get(), "old");
    return old && i < int(old->MoreGame.size()) ? old->MoreGame[i].version : -999;
  }

};

// Covers the whole first build: three files are fetched, the first-build mark is set, and both the
// old record and the music object's copy end up equal to the current record.
TEST_F(PromoTest, TheFirstBuildFetchesEveryEntryOnce) {
  setRecord({"a.mp4", "b.mp4", "c.mp4"}, {1, 1, 1});
  for (const char* n : {"a.mp4", "b.mp4", "c.mp4"}) serve(n, std::string("clip ") + n);
  refresh();
  EXPECT_EQ(cached("a.mp4"), "clip a.mp4");
  EXPECT_EQ(cached("c.mp4"), "clip c.mp4");
  EXPECT_EQ(pl::Prefs::GetInt("first_save_", 0), 1);
  EXPECT_EQ(Data::Old_config_show_more_game.get(), Data::Config_show_more_game.get());
  EXPECT_EQ(music_->strConfigMoreGame, Data::Config_show_more_game.get());
  // Once per launch: another goal reached fetches nothing.
  music_->OnLoadImageFromWeb();
  // The mark was not cleared before this second call, so the total stays at the three requests of
  // the first build.
  promotest::settle(*engine_);
  EXPECT_EQ(server_.total(), 3);
  EXPECT_EQ(filesUnder(cache_), (std::set<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
}

TEST_F(PromoTest, ARaisedVersionRefetchesOnlyThatEntryAndAFailureIsRetried) {
  setRecord({"a", "b", "c", "d"}, {1, 1, 1, 1});
  for (const char* n : {"a", "b", "c", "d"}) serve(n, std::string("v1 ") + n);
  refresh();
  ASSERT_EQ(server_.total(), 4);

  // Entry 2's file changes; the host is busy the first time.
  setRecord({"a", "b", "c", "d"}, {1, 1, 2, 1});
  serve("c", "busy", 503);
  refresh();
  // One request came from the first build and one from the refused attempt, so the path stands at
  // 2 and the total at 4 + 1 = 5. The three unchanged entries were not asked for again.
  EXPECT_EQ(server_.count("/promo/c"), 2);
  EXPECT_EQ(server_.total(), 5);
  EXPECT_EQ(cached("c"), "v1 c");  // the old file stays until the new one has come
  // The old record must not take version 2 while the file is still version 1. If it did, the two
  // records would agree and the new file would never be fetched.
  EXPECT_NE(oldVersion(2), 2);
  EXPECT_FALSE(music_->isDownloaded);  // the next goal tries again

  serve("c", "v2 c");
  // Called directly and not through refresh(), which would clear the mark itself. The retry works
  // here because the failed download left the mark clear.
  music_->OnLoadImageFromWeb();
  promotest::settle(*engine_);
  EXPECT_EQ(server_.count("/promo/c"), 3);
  EXPECT_EQ(server_.total(), 6);
  EXPECT_EQ(cached("c"), "v2 c");
  EXPECT_EQ(cached("a"), "v1 a");
  EXPECT_EQ(oldVersion(2), 2);
  EXPECT_EQ(oldVersion(0), 1);
}

// A record that names one file many times fetches it once; a shorter record keeps a file that a
// remaining entry still names.
// A quit during the first launch's downloads: until a file has arrived the record of the cache
// says it is missing, so what did not arrive is fetched at a later launch, and an unfinished
// ".part" is removed.
TEST_F(PromoTest, AFirstBuildCutShortIsCompletedLater) {
  // Entry a can be fetched and entry b cannot, so the test can tell a record that is updated entry
  // by entry from one that is replaced as a whole.
  setRecord({"a", "b"}, {1, 1});
  serve("a", "clip a");
  serve("b", "busy", 503);
  music_->isDownloaded = false;
  music_->OnLoadImageFromWeb();
  // A quit here keeps the record as it stands: nothing is in the cache yet.
  EXPECT_NE(oldVersion(0), 1);
  // These checks come before settle(), which is what lets the downloads finish. They look at the
  // record a quit at this moment would leave behind.
  EXPECT_NE(oldVersion(1), 1);
  promotest::settle(*engine_);
  EXPECT_EQ(cached("a"), "clip a");
  EXPECT_EQ(oldVersion(0), 1);
  EXPECT_NE(oldVersion(1), 1) << "b is not in the cache";
  // Plants the remains of an unfinished download by hand. The temporary stream closes at the end
  // of the statement, so the file is complete on disk before the next launch looks at the cache.
  std::ofstream(cache_ + "/b.part") << "half";
  serve("b", "clip b");
  refresh();  // the next launch
  EXPECT_EQ(cached("b"), "clip b");
  EXPECT_EQ(oldVersion(1), 1);
  // The exact set matters: it shows that both files are there and also that b.part has gone.
  EXPECT_EQ(filesUnder(cache_), (std::set<std::string>{"a", "b"}));
}

// Five entries share two file names. The test counts requests per path, and then checks that each
// of the five entries is recorded as present although three of them started no download of their
// own.
TEST_F(PromoTest, AFileNamedTwiceIsFetchedOnceAndKeptWhileNamed) {
  setRecord({"a", "a", "b", "a", "b"}, {1, 1, 1, 1, 1});
  for (const char* n : {"a", "b"}) serve(n, std::string("clip ") + n);
  refresh();
  EXPECT_EQ(server_.count("/promo/a"), 1);
  EXPECT_EQ(server_.count("/promo/b"), 1);
  EXPECT_EQ(filesUnder(cache_), (std::set<std::string>{"a", "b"})) << "no .part left behind";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(oldVersion(i), 1) << "entry " << i << " shares the one download";
  // The list shrinks from five entries to two. The dropped entries 2 to 4 name b, a and b, so
  // deleting by dropped entry alone would remove files that entries 0 and 1 still use.
  setRecord({"a", "b"}, {1, 1});
  refresh();
  EXPECT_EQ(cached("a"), "clip a");
  EXPECT_EQ(cached("b"), "clip b");
}

// The list goes from two entries to four and then to three. Growing asks just for c and d,
// shrinking deletes d, and after each change the old record equals the current one.
TEST_F(PromoTest, AShorterListDeletesTheDroppedFilesAndALongerOneFetchesTheNewOnes) {
  setRecord({"a", "b"}, {1, 1});
  for (const char* n : {"a", "b", "c", "d"}) serve(n, std::string("clip ") + n);
  refresh();
  setRecord({"a", "b", "c", "d"}, {1, 1, 1, 1});
  refresh();
  EXPECT_EQ(server_.count("/promo/a"), 1);
  EXPECT_EQ(server_.count("/promo/c"), 1);
  EXPECT_EQ(filesUnder(cache_), (std::set<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(Data::Old_config_show_more_game.get(), Data::Config_show_more_game.get());

  setRecord({"a", "b", "c"}, {1, 1, 1});
  refresh();
  EXPECT_EQ(filesUnder(cache_), (std::set<std::string>{"a", "b", "c"}));
  // Two requests for the first list and two for the added entries. Shrinking the list made none.
  EXPECT_EQ(server_.total(), 4);
  EXPECT_EQ(Data::Old_config_show_more_game.get(), Data::Config_show_more_game.get());
}

// `name` becomes part of the test's name, so it may hold only letters, digits and underscores.
// `fileName` is a std::string with its own length because one case has a zero byte in the middle.
struct Hostile {
  const char* name;
  std::string fileName;
};

class PromoHostileNameTest : public PromoTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(PromoHostileNameTest, IsRefusedAndWritesNothingOutsideTheCache) {
  const std::string bad = GetParam().fileName;
  // A file outside the cache that a hostile name could reach.
  fs::create_directories(dir_ + "/outside");
  // The cache folder lies directly under `dir_`, so the name "../x" joined to it would reach this
  // file. Its text is compared later to show that it was neither overwritten nor deleted.
  std::ofstream(dir_ + "/x") << "keep";
  // The snapshot is taken after the bait file is written, so that file belongs to the expected
  // state.
  const auto before = filesUnder(dir_);
  setRecord({"good", bad}, {1, 1});
  serve("good", "fine");
  server_.route("/promo/" + bad, Answer{200, "hostile"});
  refresh();
  EXPECT_EQ(cached("good"), "fine");  // the sound entry is still fetched
  auto after = filesUnder(dir_);
  // The good entry's file is the one permitted addition. With it taken out, the rest must equal
  // the snapshot exactly, so a file written anywhere under `dir_` under an unexpected name fails
  // the test.
  after.erase("VorrinCrossPromo/good");
  EXPECT_EQ(after, before);
  EXPECT_EQ(readFile(dir_ + "/x"), "keep");
  // The single request is for the good entry. The bad name is refused before the host is asked,
  // although a route for it exists and would have answered.
  EXPECT_EQ(server_.total(), 1);
  EXPECT_NE(pl::log::captured().find("refused the file name"), std::string::npos);

  // Dropping the entry later deletes nothing outside the cache either.
  setRecord({"good"}, {1});
  // The bad name is now in the old record's list of dropped entries, which is the path that
  // deletes files. For "../x" a plain join would delete the bait file.
  refresh();
  EXPECT_EQ(readFile(dir_ + "/x"), "keep");
}

// The zero-byte case passes its length, 3, because a plain literal would end at the "a". The
// 300-character name is longer than the 255 bytes a Linux file name may have. The last argument
// builds the test names from the `name` field.
INSTANTIATE_TEST_SUITE_P(Names, PromoHostileNameTest,
                         ::testing::Values(Hostile{"parent", "../x"}, Hostile{"absolute", "/etc/x"},
                                           Hostile{"nul", std::string("a\0b", 3)}, Hostile{"empty", ""},
                                           Hostile{"separator", "outside/x"}, Hostile{"backslash", "a\\b"},
                                           Hostile{"dotdot", ".."}, Hostile{"newline", "a\nb"},
                                           Hostile{"escape", "a\x1b[2Jb"}, Hostile{"very_long", std::string(300, 'n')}),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

TEST_F(PromoTest, CutShortAndOversizedDownloadsLeaveNoFile) {
  // Sets the download limit to 1000 bytes for this test. The 900-byte file fits under it and the
  // 5000-byte one does not.
  std::ofstream(dir_ + "/settings.json") << R"({"promo_max_bytes": 1000})";
  setRecord({"cut", "big", "ok"}, {1, 1, 1});
  server_.route("/promo/cut", Answer{200, std::string(4000, 'c'), true});
  serve("big", std::string(5000, 'b'));
  serve("ok", std::string(900, 'o'));
  refresh();
  EXPECT_EQ(filesUnder(cache_), (std::set<std::string>{"ok"}));
  // One success among three is not enough to set the mark, so the next goal tries again. The
  // record below is still updated for the entry that did arrive.
  EXPECT_FALSE(music_->isDownloaded);
  EXPECT_NE(oldVersion(0), 1);
  EXPECT_NE(oldVersion(1), 1);
  EXPECT_EQ(oldVersion(2), 1);
}

// `text` is stored as the whole promotion record, exactly as given, so a case can break the
// syntax, the outer shape or the type of a single field.
struct BadRecord {
  const char* name;
  std::string text;
};

class PromoBadRecordTest : public PromoTest, public ::testing::WithParamInterface<BadRecord> {};

TEST_P(PromoBadRecordTest, StopsTheRefreshAndHidesThePanel) {
  Data::Config_show_more_game.set(GetParam().text);
  music_->isDownloaded = false;
  music_->OnLoadImageFromWeb();
  promotest::settle(*engine_);
  EXPECT_EQ(server_.total(), 0);
  // Passes when the cache folder was never created as well as when it exists but is empty.
  EXPECT_FALSE(fs::exists(cache_) && !filesUnder(cache_).empty());
  // The first-build mark must stay unset, because no list was read and nothing was built from it.
  EXPECT_EQ(pl::Prefs::GetInt("first_save_", 0), 0);
}

// The cases fail at different depths: no configured record, text that is not JSON, a version given
// as text and not as a number, an object where the list belongs, and an array as the whole record.
INSTANTIATE_TEST_SUITE_P(Records, PromoBadRecordTest,
                         ::testing::Values(BadRecord{"built_in", "_"}, BadRecord{"not_json", "{MoreGame:"},
                                           BadRecord{"version_text", R"({"MoreGame":[{"version":"2","nameImage":"a"}]})"},
                                           BadRecord{"games_not_list", R"({"MoreGame":{"nameImage":"a"}})"},
                                           BadRecord{"array", R"([1,2])"}),
                         [](const ::testing::TestParamInfo<BadRecord>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the panel

class PanelTest : public PromoTest {
 protected:
  // Builds by hand what a scene would supply. The template is switched off once complete, and the
  // panel is switched off before ViewMoreGame is added, so that show() decides when the panel
  // first becomes active.
  void SetUp() override {
    PromoTest::SetUp();
    pl::GameObject* ev = engine_->createObject("controllEvent");
    ev->addComponent<controllEvent>();
    // The button template: a button with a raw image and a video player.
    tmpl_ = engine_->createObject("btLinkGame");
    tmpl_->addComponent<pl::UIRect>();
    tmpl_->addComponent<pl::UIButton>();
    auto* raw = tmpl_->addComponent<pl::UIRawImage>();
    auto* video = tmpl_->addComponent<pl::VideoPlayer>();
    auto* bt = tmpl_->addComponent<BtLinkGame>();
    bt->rawImage.reset(raw);
    bt->VideoObj.reset(video);
    engine_->createObject("label", tmpl_)->addComponent<pl::UIText>();
    tmpl_->setActive(false);
    panel_ = engine_->createObject("ViewMoreGame");
    panel_->addComponent<pl::UIRect>();
    panel_->setActive(false);
    col0_ = engine_->createObject("PanelMoregame");
    col1_ = engine_->createObject("PanelMoregame_1");
    // Both columns start at 200 x 500. Tests compare against this size to tell a column that grew
    // from one that was left alone.
    for (auto* c : {col0_, col1_}) {
      c->addComponent<pl::UIRect>()->size = {200, 500};
      c->setParent(panel_, false);
    }
    view_ = panel_->addComponent<ViewMoreGame>();
    view_->btLinkGame.reset(tmpl_);
    view_->PanelMoregame.reset(col0_);
    view_->PanelMoregame_1.reset(col1_);
    // Places the player at 9, above the start level 5 that setRecord() uses by default, so the
    // level rule does not hide the panel unless a test lowers this value or raises the start
    // level.
    pl::Prefs::SetInt("lU", 9);
    engine_->step();
  }
  // Shows the panel; true when it stayed up (its columns are what shows).
  bool show() {
    // Switching off first makes each call a real change from inactive to active, even when the
    // panel is already up.
    panel_->setActive(false);
    panel_->setActive(true);
    engine_->step();
    EXPECT_EQ(col0_->activeSelf(), col1_->activeSelf());
    // A hidden panel may show up as an inactive panel or as inactive columns, so both are asked.
    // The check above makes sure that the two columns agree, which is why looking at one is
    // enough.
    return panel_->activeSelf() && col0_->activeSelf();
  }
  // Counts direct children that carry a BtLinkGame and ignores other children. Inactive buttons
  // count too, so this shows what was built and not what is visible.
  int buttonsIn(pl::GameObject* column) {
    int n = 0;
    for (auto* c : column->children())
      if (c->getComponent<BtLinkGame>()) ++n;
    return n;
  }
  // Leaves the cache in step with a record of g0, g1 and so on, all at version 1. The bodies are
  // just "x", which is enough for the rules about files and versions but is no playable video.
  void buildCache(int games) {
    std::vector<std::string> names;
    for (int i = 0; i < games; ++i) {
      names.push_back("g" + std::to_string(i));
      serve(names.back(), "x");
    }
    setRecord(names, std::vector<int>(games, 1));
    refresh();
  }

  pl::GameObject *tmpl_ = nullptr, *panel_ = nullptr, *col0_ = nullptr, *col1_ = nullptr;
  ViewMoreGame* view_ = nullptr;
};

// With nine games the first column takes 9 / 2 = 4 entries, g0 to g3, and the second takes the
// remaining five, g4 to g8.
TEST_F(PanelTest, NineGamesFillTwoGrownColumns) {
  buildCache(9);
  ASSERT_TRUE(show());
  EXPECT_EQ(buttonsIn(col0_), 4);
  EXPECT_EQ(buttonsIn(col1_), 5);
  for (auto* c : {col0_, col1_}) {
    auto* r = c->getComponent<pl::UIRect>();
    // Both columns get the same numbers, worked out from the whole list and not from their own
    // share: 4 x 200 + 60 = 860 for the height and -100 x 9 - 20 = -920 for the offset.
    EXPECT_EQ(r->size, pl::Vec2(200, 860));
    EXPECT_EQ(r->offset, pl::Vec2(0, -920));
  }
  // Showing again rebuilds rather than adds.
  ASSERT_TRUE(show());
  EXPECT_EQ(buttonsIn(col0_) + buttonsIn(col1_), 9);
  auto* third = col0_->children()[2]->getComponent<BtLinkGame>();
  EXPECT_EQ(third->nameGame, "g2");
  EXPECT_EQ(third->package_name, "com.example.game2");
  EXPECT_TRUE(third->link_to_appflyer);
  EXPECT_EQ(third->URLvideo, cache_ + "/g2");
  ASSERT_TRUE(third->textName);
  EXPECT_EQ(third->textName->text, "GAME2") << "every tile is labelled";
  // The second column starts at entry 4, so its child 1 is entry 5. Odd entries have
  // link_to_appflyer false, and for those the package_name field carries the entry's URL.
  auto* sixth = col1_->children()[1]->getComponent<BtLinkGame>();
  EXPECT_EQ(sixth->package_name, "https://games.example/5");  // its link: not through the store
  // The field is shared by the whole panel and keeps the path of the last entry handled, which is
  // g8.
  EXPECT_EQ(view_->savePath, cache_ + "/g8");
}

TEST(MoreGamesTitle, LabelsComeFromTheStoreIdentifierElseTheFileName) {
  struct Case {
    const char* package;
    const char* image;
    const char* title;
  };
  // The part after the last dot is used, separators become single spaces, and letters become
  // capitals. An identifier without a dot, such as "kl", gives way to the file name, where the
  // same rule turns "rocket-run.mp4" into "MP4". A long title is cut to 13 characters and a dot.
  for (const Case& c : {Case{"com.studio.jumpy_cat", "a", "JUMPY CAT"}, Case{"com.example.game2", "g2", "GAME2"},
                        Case{"kl", "1", "1"}, Case{"kl", "rocket-run.mp4", "MP4"}, Case{"", "rocket_run", "ROCKET RUN"},
                        Case{"org.x.a_very_long_game_name", "a", "A VERY LONG G."}, Case{"com.x.Snow--Day__2", "a", "SNOW DAY 2"}}) {
    DataMoreGame e;
    e.package_name = c.package;
    e.nameImage = c.image;
    EXPECT_EQ(moreGames::title(e), c.title) << c.package << " / " << c.image;
  }
}

TEST_F(PanelTest, FewGamesKeepTheColumnsAsTheyAre) {
  buildCache(4);
  pl::Prefs::SetInt("lU", 2);
  EXPECT_FALSE(show());
  pl::Prefs::SetInt("lU", 9);  // hidden once, the panel still shows the next time
  ASSERT_TRUE(show());
  // Four games split 2 and 2, and neither 4 > 7 nor 4 - 2 > 3 holds, so the size below is still
  // the one from SetUp().
  EXPECT_EQ(buttonsIn(col0_), 2);
  EXPECT_EQ(buttonsIn(col1_), 2);
  EXPECT_EQ(col0_->getComponent<pl::UIRect>()->size, pl::Vec2(200, 500));
}

// The column growth rule: with L games and h = L / 2, the first column grows when
// L > 7 and the second when L - h > 3, both to (200, h x 200 + 60) at (0, -100 x L - 20).
TEST_F(PanelTest, ColumnsGrowOnlyPastTheirShare) {
  struct Case {
    int games;
    bool firstGrows, secondGrows;
  };
  // The counts sit on both sides of each limit. Six games split 3 and 3, so neither grows; seven
  // split 3 and 4, so just the second does; eight pass both limits, 8 > 7 and 4 > 3.
  for (const Case& c : {Case{6, false, false}, Case{7, false, true}, Case{8, true, true}}) {
    SCOPED_TRACE(std::to_string(c.games) + " games");
    // A column grown in an earlier round would keep its size, so both go back to the starting
    // values before the next count is tried.
    for (auto* col : {col0_, col1_}) {
      col->getComponent<pl::UIRect>()->size = {200, 500};
      col->getComponent<pl::UIRect>()->offset = {0, 0};
    }
    buildCache(c.games);
    ASSERT_TRUE(show());
    const int h = c.games / 2;
    // For seven games this gives 3 x 200 + 60 = 660 high at -720; for eight it gives 860 high at
    // -820.
    const pl::Vec2 grownSize(200, static_cast<float>(h * 200 + 60));
    const pl::Vec2 grownOffset(0, -100.0f * static_cast<float>(c.games) - 20);
    const std::pair<pl::GameObject*, bool> columns[] = {{col0_, c.firstGrows}, {col1_, c.secondGrows}};
    for (const auto& [col, grows] : columns) {
      auto* r = col->getComponent<pl::UIRect>();
      EXPECT_EQ(r->size, grows ? grownSize : pl::Vec2(200, 500)) << col->name();
      EXPECT_EQ(r->offset, grows ? grownOffset : pl::Vec2(0, 0)) << col->name();
    }
  }
}

// `arrange` is a plain function pointer, so the lambdas given for it cannot capture anything. It
// takes a PanelTest because the parameterised fixture is declared later and itself needs this
// type.
struct HideCase {
  const char* name;
  void (*arrange)(PanelTest& t);
};

// The using lines make protected members public, so that the lambdas of the cases, which stand
// outside the class, can reach them. Their casts from PanelTest to this class are valid because
// each case runs on a PanelHideTest object.
class PanelHideTest : public PanelTest, public ::testing::WithParamInterface<HideCase> {
 public:
  using PanelTest::buildCache;
  using PanelTest::setRecord;
  using PanelTest::view_;
};

TEST_P(PanelHideTest, HidesThePanel) {
  GetParam().arrange(*this);
  EXPECT_FALSE(show());
  // Hiding must also mean that no buttons were built, not merely that they are out of sight.
  EXPECT_EQ(buttonsIn(col0_) + buttonsIn(col1_), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PanelHideTest,
    ::testing::Values(
        HideCase{"pending_download",
                 [](PanelTest& t) {
                   // Builds the cache at version 1 and then raises entry g1 to 2 without a
                   // refresh, so one download is still outstanding when the panel is shown.
                   static_cast<PanelHideTest&>(t).buildCache(3);
                   static_cast<PanelHideTest&>(t).setRecord({"g0", "g1", "g2"}, {1, 2, 1});
                 }},
        HideCase{"more_entries_than_cached",
                 [](PanelTest& t) {
                   static_cast<PanelHideTest&>(t).buildCache(3);
                   static_cast<PanelHideTest&>(t).setRecord({"g0", "g1", "g2", "g3"}, {1, 1, 1, 1});
                 }},
        HideCase{"below_start_level",
                 [](PanelTest& t) {
                   static_cast<PanelHideTest&>(t).buildCache(3);
                   pl::Prefs::SetInt("lU", 4);
                 }},
        HideCase{"below_game_over_start_level",
                 [](PanelTest& t) {
                   // Level 9 passes the default start level 5 but not 12. With `isOver` set, the
                   // game-over value is the one that counts.
                   static_cast<PanelHideTest&>(t).buildCache(3);
                   auto rec = moreGames::read(Data::Config_show_more_game.get(), "r");
                   rec->levelStartShow_gameover = 12;
                   Data::Config_show_more_game.set(pl::json::write(*rec));
                   // Both records get the same text. If they differed, the panel could hide
                   // because of the mismatch, and the case would no longer test the start level.
                   Data::Old_config_show_more_game.set(pl::json::write(*rec));
                   static_cast<PanelHideTest&>(t).view_->isOver = true;
                 }},
        HideCase{"no_internet",
                 [](PanelTest& t) {
                   static_cast<PanelHideTest&>(t).buildCache(3);
                   pl::web::setInterfaceProbe([] { return false; });
                 }},
        HideCase{"switched_off",
                 [](PanelTest& t) {
                   static_cast<PanelHideTest&>(t).buildCache(3);
                   auto rec = moreGames::read(Data::Config_show_more_game.get(), "r");
                   rec->show_popup = false;
                   Data::Config_show_more_game.set(pl::json::write(*rec));
                   Data::Old_config_show_more_game.set(pl::json::write(*rec));
                 }},
        HideCase{"one_game", [](PanelTest& t) { static_cast<PanelHideTest&>(t).buildCache(1); }},
        HideCase{"unreadable_record", [](PanelTest&) { Data::Config_show_more_game.set("_"); }}),
    [](const ::testing::TestParamInfo<HideCase>& info) { return std::string(info.param.name); });

// The counterpart of the below_game_over_start_level case: the records are the same but `isOver`
// is left alone, so the panel shows and `showcc` holds the level-complete value 5.
TEST_F(PanelTest, TheLevelCompleteScreenUsesItsOwnStartLevel) {
  buildCache(3);
  auto rec = moreGames::read(Data::Config_show_more_game.get(), "r");
  rec->levelStartShow_gameover = 12;  // only the game-over screen waits for level 12
  Data::Config_show_more_game.set(pl::json::write(*rec));
  Data::Old_config_show_more_game.set(pl::json::write(*rec));
  EXPECT_TRUE(show());
  EXPECT_EQ(view_->showcc, 5);
}

TEST_F(PanelTest, AButtonPlaysItsVideoReportsAnImpressionAndOpensTheGame) {
  // A real clip in the cache for entry 0.
  buildCache(2);
  {
    // Replaces the cached "x" of entry 0 with five frames of 32 x 32 pixels at four bytes each.
    // Entry 1 keeps its unplayable body, so the two buttons cover both outcomes.
    pl::VideoWriter w;
    ASSERT_TRUE(w.open(cache_ + "/g0", 32, 32, 10)) << w.error();
    std::vector<uint8_t> px(32 * 32 * 4, 200);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(w.write(px.data()));
    ASSERT_TRUE(w.finish());
  }
  ASSERT_TRUE(show());
  auto* first = col0_->children()[0]->getComponent<BtLinkGame>();
  auto* second = col1_->children()[0]->getComponent<BtLinkGame>();
  engine_->step();
  EXPECT_TRUE(first->VideoObj->isPrepared());
  EXPECT_TRUE(pl::runtimeTextures::has(first->textReader));
  EXPECT_EQ(first->rawImage->texture, first->textReader);
  // Each button needs a texture of its own; with a shared one, one button's picture would show up
  // on the other.
  EXPECT_NE(first->textReader, second->textReader);
  EXPECT_FALSE(second->VideoObj->isPrepared());  // "x" is no video: nothing shows, the button works
  // Takes the events collected so far and throws them away, so that the count below starts from
  // nothing.
  pl::analytics::attribution().takeEvents();

  // With the time scale at 0 a timer running on game time would never advance. The impressions
  // have to come from real time, one for each of the two buttons.
  pl::Time::setTimeScale(0);                      // the screen holding the panel pauses the game
  for (int i = 0; i < 40; ++i) engine_->step();  // past 0.5 s of real time
  auto shown = pl::analytics::attribution().takeEvents();
  int impressions = 0;
  for (const auto& e : shown)
    if (e.name == "cross_promotion_impression") ++impressions;
  EXPECT_EQ(impressions, 2);

  pl::log::clearCaptured();
  ASSERT_TRUE(first->btPlay->click());
  auto tapped = pl::analytics::attribution().takeEvents();
  std::set<std::string> names;
  for (const auto& e : tapped) names.insert(e.name);
  EXPECT_TRUE(names.count("click_on_more_game"));
  EXPECT_TRUE(names.count("click_on_more_game_level"));
  EXPECT_TRUE(names.count("cross_promotion_click"));
  // Entry 0 has link_to_appflyer true, so its click opens the store link built from the package
  // name. Entry 1 has it false and opens its own address below.
  EXPECT_NE(pl::log::captured().find("openUrl: market://details?id=com.example.game0"), std::string::npos);

  pl::log::clearCaptured();
  ASSERT_TRUE(second->btPlay->click());
  EXPECT_NE(pl::log::captured().find("openUrl: https://games.example/1"), std::string::npos);
}

// An empty identifier must open nothing at all, while a named one ends up at its store page.
TEST_F(PanelTest, OpenOtherAppFallsBackToTheStorePage) {
  pl::GameObject* go = engine_->createObject("demo");
  auto* demo = go->addComponent<demoDownloadVideo>();
  engine_->step();
  pl::log::clearCaptured();
  demo->OpenOtherApp("");
  EXPECT_EQ(pl::log::captured().find("openUrl"), std::string::npos);
  demo->OpenOtherApp("com.example.other");
  EXPECT_NE(pl::log::captured().find("openUrl: market://details?id=com.example.other"), std::string::npos);

  // This route lies outside /promo/, and the download is stored under a fixed name in the cache
  // folder, whatever the last part of the address is.
  server_.route("/fixed.mp4", Answer{200, "fixed clip"});
  demo->Downloader(server_.url("/fixed.mp4"));
  promotest::settle(*engine_);
  EXPECT_EQ(cached("Quillomar.mp4"), "fixed clip");
}

// The shipped gameplay scene: both end screens carry the panel, and it fills from the cache.
class PanelInSceneTest : public GameplaySceneTest {
 protected:
  void SetUp() override {
    GameplaySceneTest::SetUp();
    pl::web::setInterfaceProbe([] { return true; });
  }
  // Loads the scene, then stores the record the cache was built from (the launch stores its
  // own configuration first).
  void open(int gameOverStart = 3) {
    engine_->loadSceneNow(1);
    ASSERT_EQ(engine_->lastLoadError(), "");
    for (int i = 0; i < 3; ++i) engine_->step();
    nlohmann::json games = nlohmann::json::array();
    for (int i = 0; i < 4; ++i) games.push_back({{"version", 1}, {"nameImage", "g" + std::to_string(i)}});
    const std::string record =
        nlohmann::json{{"MoreGame", games}, {"levelStartShow_gameover", gameOverStart}, {"levelStartShow_gamecomplete", 3}}
            .dump();
    Data::Config_show_more_game.set(record);
    Data::Old_config_show_more_game.set(record);  // the cache is in step
    // The value 4 passes the default start level 3 on both screens but not the 8 that one test
    // gives the game-over screen.
    pl::Prefs::SetInt("lU", 4);
  }
  void TearDown() override {
    // The probe is set through a free function and not on the fixture, so it has to be cleared
    // here or it would stay in force for later tests.
    pl::web::setInterfaceProbe({});
    GameplaySceneTest::TearDown();
  }
  // Buttons under `screen` once it is shown.
  int buttonsOn(const char* screen) {
    pl::GameObject* panel = engine_->find(screen);
    // A missing screen gives -1, so a test that expects 0 buttons cannot pass just because the
    // scene lacks the screen.
    if (!panel) return -1;
    panel->setActive(true);
    for (int i = 0; i < 3; ++i) engine_->step();
    int n = 0;
    // A button counts when it is active and has the screen among its ancestors. The walk matters
    // because a screen opened by an earlier call is not closed again, so its buttons may still be
    // active.
    for (pl::Behaviour* b : engine_->findComponents("BtLinkGame", false))
      if (b->gameObject()->activeInHierarchy()) {
        bool under = false;
        for (auto* g = b->gameObject(); g; g = g->parent()) under = under || g == panel;
        n += under ? 1 : 0;
      }
    return n;
  }
};

TEST_F(PanelInSceneTest, BothEndScreensShowTheGames) {
  open();
  EXPECT_EQ(buttonsOn("panelLevelComplete"), 4);
  EXPECT_EQ(buttonsOn("panelEndGame"), 4);
}

TEST_F(PanelInSceneTest, TheGameOverScreenWaitsForItsOwnStartLevel) {
  // The level 4 stays below 8 for the game-over screen and passes 3 for the level-complete screen,
  // so the same cache gives 0 buttons on one and 4 on the other.
  open(8);
  EXPECT_EQ(buttonsOn("panelEndGame"), 0);
  EXPECT_EQ(buttonsOn("panelLevelComplete"), 4);
}

}  // namespace
