// Conditional downloads and the promotion cache's refresh of changed files: a download asking
// with If-None-Match / If-Modified-Since keeps the file on 304 and replaces it on 200; the cache
// keeps each file's ETag / Last-Modified, asks with them once a launch and fetches a file the
// host changed even though its version did not, keeps the old file on any failure, and behaves
// as before for a host that sends no validators.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "PromoCacheTest.h"
#include "PromoTestServer.h"
#include "platform/net/RemoteConfig.h"
#include "platform/net/Web.h"
#include "services/MoreGames.h"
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

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

constexpr const char* kDate1 = "Fri, 01 Jan 2027 10:00:00 GMT";
constexpr const char* kDate2 = "Sat, 02 Jan 2027 10:00:00 GMT";

// ---------------------------------------------------------------- web::download

class ConditionalDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::web::setNetworkEnabled(true);
    char tmpl[] = "/tmp/pl-cond-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/clip.mp4";
  }
  void TearDown() override {
    pl::web::shutdown();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir_, file_;
  promotest::Server server_;
};

TEST_F(ConditionalDownloadTest, NotModifiedKeepsTheFileAndOnlyA2xxBodyReplacesIt) {
  const std::vector<std::string> ifTag = pl::web::Validators{"\"e1\"", ""}.requestHeaders();
  const std::vector<std::string> ifDate = pl::web::Validators{"", kDate1}.requestHeaders();
  struct Case {
    const char* name;
    Answer answer;
    std::vector<std::string> ask;
    bool fileBefore;
    bool ok, notModified;
    std::string error, fileAfter;  // fileAfter "" = no file
  } cases[] = {
      {"304 to If-None-Match", {304, "", false, false, {{"ETag", "\"e1\""}}}, ifTag, true, true, true, "", "old bytes"},
      {"304 to If-Modified-Since", {304, ""}, ifDate, true, true, true, "", "old bytes"},
      {"304 to a plain request", {304, ""}, {}, true, false, false, "HTTP 304", "old bytes"},
      {"304 with no file to keep", {304, ""}, ifTag, false, false, false, "HTTP 304", ""},
      {"200 with new bytes", {200, "new bytes, longer", false, false, {{"ETag", "\"e2\""}}}, ifTag, true, true, false, "",
       "new bytes, longer"},
      {"500", {500, "oops"}, ifTag, true, false, false, "HTTP 500", "old bytes"},
      {"a redirect without an address", {302, "moved"}, ifTag, true, false, false, "HTTP 302", "old bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(file_, ec);
    if (c.fileBefore) writeFile(file_, "old bytes");
    server_.route("/clip.mp4", c.answer);
    const pl::web::Response r = pl::web::downloadSync(server_.url("/clip.mp4"), file_, 5, c.ask);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.notModified, c.notModified);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(fs::exists(file_), !c.fileAfter.empty());
    EXPECT_EQ(readFile(file_), c.fileAfter);
    EXPECT_FALSE(fs::exists(file_ + ".part"));
  }
  // What went out and what came back.
  EXPECT_EQ(server_.asked("/clip.mp4", "If-None-Match"), "\"e1\"");
  server_.route("/clip.mp4", {200, "x", false, false, {{"ETag", "\"e3\""}, {"Last-Modified", kDate2}}});
  const auto r = pl::web::downloadSync(server_.url("/clip.mp4"), file_, 5, ifDate);
  EXPECT_EQ(server_.asked("/clip.mp4", "If-Modified-Since"), kDate1);
  EXPECT_EQ(server_.asked("/clip.mp4", "If-None-Match"), "");
  EXPECT_EQ(pl::web::Validators::of(r), (pl::web::Validators{"\"e3\"", kDate2}));
}

// ---------------------------------------------------------------- the promotion cache

class PromoRefreshTest : public PromoCacheTest {
 protected:
  // Two games, each with its own file, at `version` (their files fetched from `base`).
  void setRecord(int version, const std::string& base = "/promo/") {
    nlohmann::json games = nlohmann::json::array();
    for (const char* name : {"a.mp4", "b.mp4"})
      games.push_back({{"version", version}, {"package_name", std::string("com.example.") + name}, {"nameImage", name}});
    Data::Config_show_more_game.set(nlohmann::json{{"MoreGame", games}, {"linkSaveImage", server_.url(base)}}.dump());
  }
  // One goal reached on a new launch.
  void refresh() {
    music_->isDownloaded = false;
    music_->OnLoadImageFromWeb();
    promotest::settle(*engine_);
  }
  std::string cached(const std::string& name) { return readFile(cache_ + "/" + name); }
  pl::web::Validators stored(const std::string& name) {
    return moreGames::storedValidators(name, server_.url("/promo/" + name));
  }

};

// One launch after another against the same host, file a.mp4 answering as each row says (b.mp4
// comes without validators throughout and is never asked for again).
TEST_F(PromoRefreshTest, EachLaunchAsksWithTheStoredValidatorsAndKeepsOrReplacesTheFile) {
  setRecord(1);
  server_.route("/promo/a.mp4", {200, "clip one", false, false, {{"ETag", "\"e1\""}}});
  server_.route("/promo/b.mp4", {200, "clip b"});
  refresh();
  ASSERT_EQ(cached("a.mp4"), "clip one");
  ASSERT_EQ(stored("a.mp4"), (pl::web::Validators{"\"e1\"", ""}));
  EXPECT_TRUE(stored("b.mp4").empty());

  const std::string longBody(100000, 'z');
  struct Step {
    const char* name;
    Answer answer;
    const char* askedTag;   // If-None-Match sent
    const char* askedDate;  // If-Modified-Since sent
    std::string fileAfter;
    pl::web::Validators storedAfter;
    bool retried;  // the refresh is done again at the next goal
  } steps[] = {
      {"304 with the ETag", {304, "", false, false, {{"ETag", "\"e1\""}}}, "\"e1\"", "", "clip one", {"\"e1\"", ""}, false},
      {"200 with a new ETag and new bytes", {200, "clip two, longer", false, false, {{"ETag", "\"e2\""}}}, "\"e1\"", "",
       "clip two, longer", {"\"e2\"", ""}, false},
      {"200 with Last-Modified only", {200, "clip 3", false, false, {{"Last-Modified", kDate1}}}, "\"e2\"", "", "clip 3",
       {"", kDate1}, false},
      {"304 to If-Modified-Since", {304, ""}, "", kDate1, "clip 3", {"", kDate1}, false},
      {"500", {500, "down"}, "", kDate1, "clip 3", {"", kDate1}, true},
      {"a connection drop mid-body", {200, longBody, true, false, {{"ETag", "\"e4\""}}}, "", kDate1, "clip 3", {"", kDate1},
       true},
      {"200 without validators", {200, "clip 5"}, "", kDate1, "clip 5", {}, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    server_.route("/promo/a.mp4", s.answer);
    const int before = server_.count("/promo/a.mp4");
    refresh();
    EXPECT_EQ(server_.count("/promo/a.mp4"), before + 1) << "asked once a launch";
    EXPECT_EQ(server_.asked("/promo/a.mp4", "If-None-Match"), s.askedTag);
    EXPECT_EQ(server_.asked("/promo/a.mp4", "If-Modified-Since"), s.askedDate);
    EXPECT_EQ(cached("a.mp4"), s.fileAfter);
    EXPECT_EQ(stored("a.mp4"), s.storedAfter);
    EXPECT_FALSE(fs::exists(cache_ + "/a.mp4.part"));
    EXPECT_EQ(music_->isDownloaded, !s.retried);
    EXPECT_EQ(server_.count("/promo/b.mp4"), 1) << "a host without validators: fetched on a version bump only";
    // Another goal in the same launch asks nothing (unless this one failed).
    if (!s.retried) {
      music_->OnLoadImageFromWeb();
      promotest::settle(*engine_);
      EXPECT_EQ(server_.count("/promo/a.mp4"), before + 1);
    }
  }
  // The host stopped sending validators: a.mp4 is now fetched on a version bump only, too.
  refresh();
  EXPECT_EQ(server_.total(), 2 + int(std::size(steps)));
  // The panel's record never saw a change: both entries stayed in step throughout.
  const auto old = moreGames::read(Data::Old_config_show_more_game.get(), "old");
  ASSERT_TRUE(old);
  ASSERT_EQ(old->MoreGame.size(), 2u);
  EXPECT_EQ(old->MoreGame[0].version, 1);
  EXPECT_EQ(old->MoreGame[1].version, 1);
}

TEST_F(PromoRefreshTest, AVersionBumpAMissingFileAndAnotherHostAreFetchedInFull) {
  setRecord(1);
  server_.route("/promo/a.mp4", {200, "a v1", false, false, {{"ETag", "\"a1\""}}});
  server_.route("/promo/b.mp4", {200, "b v1", false, false, {{"ETag", "\"b1\""}}});
  refresh();
  ASSERT_EQ(stored("b.mp4"), (pl::web::Validators{"\"b1\"", ""}));

  // A version bump fetches both in full (no validators sent) and keeps the new ones.
  setRecord(2);
  server_.route("/promo/a.mp4", {200, "a v2", false, false, {{"ETag", "\"a2\""}}});
  server_.route("/promo/b.mp4", {200, "b v2", false, false, {{"ETag", "\"b2\""}}});
  refresh();
  EXPECT_EQ(server_.asked("/promo/a.mp4", "If-None-Match"), "");
  EXPECT_EQ(cached("a.mp4"), "a v2");
  EXPECT_EQ(stored("a.mp4"), (pl::web::Validators{"\"a2\"", ""}));
  EXPECT_EQ(server_.count("/promo/a.mp4"), 2);

  // A file gone from the cache is fetched in full, the other one asked about.
  fs::remove(cache_ + "/a.mp4");
  refresh();
  EXPECT_EQ(server_.asked("/promo/a.mp4", "If-None-Match"), "");
  EXPECT_EQ(server_.asked("/promo/b.mp4", "If-None-Match"), "\"b2\"");
  EXPECT_EQ(cached("a.mp4"), "a v2");

  // Validators are the host's: with the files moved to another address they are not sent.
  setRecord(2, "/mirror/");
  server_.route("/mirror/a.mp4", {304, ""});
  refresh();
  EXPECT_EQ(server_.count("/mirror/a.mp4"), 0) << "no validators for this address: version bumps only";
  EXPECT_EQ(cached("a.mp4"), "a v2");
}

TEST_F(PromoRefreshTest, AnUnreadableValidatorsRecordAsksNothingAndIsRewrittenAtTheNextFetch) {
  setRecord(1);
  server_.route("/promo/a.mp4", {200, "a v1", false, false, {{"ETag", "\"a1\""}}});
  server_.route("/promo/b.mp4", {200, "b v1"});
  refresh();
  pl::Prefs::SetString(moreGames::kValidatorsKey, "{not json");
  refresh();
  EXPECT_EQ(server_.total(), 2) << "unreadable: as for a host without validators";
  EXPECT_NE(pl::log::captured().find("\"more_games_validators\" is unreadable"), std::string::npos);
  EXPECT_EQ(cached("a.mp4"), "a v1");

  setRecord(2);
  refresh();
  EXPECT_EQ(stored("a.mp4"), (pl::web::Validators{"\"a1\"", ""}));
  // Validators that are not plain header text are neither kept nor sent (an edited store).
  moreGames::keepValidators("a.mp4", server_.url("/promo/a.mp4"), {"\"bad\r\nX-Evil: 1\"", ""});
  EXPECT_TRUE(stored("a.mp4").empty());
  pl::Prefs::SetString(moreGames::kValidatorsKey,
                       nlohmann::json{{"a.mp4", {{"url", server_.url("/promo/a.mp4")}, {"etag", "\"x\"\r\nX-Evil: 1"}}}}.dump());
  EXPECT_TRUE(stored("a.mp4").empty());
  const int before = server_.total();
  refresh();
  EXPECT_EQ(server_.total(), before);
}

}  // namespace
