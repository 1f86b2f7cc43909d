#include "platform/data/PrefsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include <sqlite3.h>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace {
namespace fs = std::filesystem;
using Kind = pl::PrefsStore::Kind;

class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/pl-prefs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    file_ = dir_ + "/prefs.sqlite3";
    pl::log::setCapture(true);
    pl::log::clearCaptured();
  }
  void TearDown() override {
    pl::log::setCapture(false);
    pl::log::clearCaptured();
    // The overload with an error code does not throw, so a failed clean-up cannot end the test
    // program.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary and complete, since the tests compare damaged files byte for byte. A file that cannot
    // be opened reads as empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Lists the damaged files that a store has moved out of the way. A journal moved along with its
  // store is left out, so each damaged store counts once.
  std::vector<std::string> asideFiles() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 tests whether the name starts with the prefix.
      if (name.rfind("prefs.sqlite3.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }

  // A full disk for this process (in a child: the file size limit binds root too): files may
  // grow no further than the store's journal is now. Returns the limits before and after.
  std::pair<rlimit, rlimit> fullDisk() const {
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(fs::file_size(file_ + "-wal"));
    setrlimit(RLIMIT_FSIZE, &tight);
    return {old, tight};
  }

  std::string dir_;
  std::string file_;
};

TEST_F(PrefsStoreTest, ValuesOfEveryKindSurviveReopen) {
  // The explicit length keeps the zero byte and the "b"; built from the literal alone the string
  // would end after "a".
  const std::string withNul("a\0b", 3);
  const std::string big(100000, 'q');
  {
    pl::PrefsStore store(file_);
    ASSERT_TRUE(store.persistent());
    store.setInt("coin", 1234);
    store.setInt("min", std::numeric_limits<int>::min());
    store.setInt("max", std::numeric_limits<int>::max());
    store.setFloat("startLoading", 12.345f);
    store.setFloat("tiny", 1e-30f);
    store.setFloat("neg", -0.1f);
    store.setString("dateQuit", "2024-01-02 03:04:05");
    store.setString("empty", "");
    store.setString("nul", withNul);
    store.setString("big", big);
    // Multi-byte characters and both kinds of quote would show a store that mangles text or pastes
    // values into its SQL.
    store.setString("unicode", "ch\xC3\xA2teau \xF0\x9F\x8D\x93 'quoted' \"too\"");
    // Rewriting a key with another kind replaces both.
    store.setString("switch", "first");
    store.setInt("switch", 5);
    store.setInt("coin", 1235);
  }
  pl::PrefsStore store(file_);
  EXPECT_EQ(store.getInt("coin"), 1235);
  EXPECT_EQ(store.getInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(store.getInt("max"), std::numeric_limits<int>::max());
  // Compared exactly: a saved float must not pass through a rounded text form.
  EXPECT_EQ(store.getFloat("startLoading"), 12.345f);
  EXPECT_EQ(store.getFloat("tiny"), 1e-30f);
  EXPECT_EQ(store.getFloat("neg"), -0.1f);
  EXPECT_EQ(store.getString("dateQuit"), "2024-01-02 03:04:05");
  // The default differs from the stored value, which tells a saved empty string from a missing
  // key.
  EXPECT_EQ(store.getString("empty", "def"), "");
  EXPECT_EQ(store.getString("nul"), withNul);
  EXPECT_EQ(store.getString("big"), big);
  EXPECT_EQ(store.getString("unicode"), "ch\xC3\xA2teau \xF0\x9F\x8D\x93 'quoted' \"too\"");
  EXPECT_EQ(store.kindOf("switch"), Kind::Int);
  EXPECT_EQ(store.getInt("switch"), 5);
  EXPECT_EQ(store.kindOf("coin"), Kind::Int);
  EXPECT_EQ(store.kindOf("neg"), Kind::Float);
  EXPECT_EQ(store.kindOf("empty"), Kind::String);
  EXPECT_TRUE(store.hasKey("empty"));
  // The log was not cleared in between, so this covers both the writing and the reading store.
  EXPECT_EQ(pl::log::captured().find("error"), std::string::npos) << pl::log::captured();
}

TEST_F(PrefsStoreTest, AbsentKeysReadTheCallersDefaultAndStayAbsent) {
  {
    pl::PrefsStore store(file_);
    // Ensures that the file holds something, so the missing keys are missing from a working store.
    store.setInt("other", 1);
    EXPECT_EQ(store.getInt("lU", 1), 1);
    EXPECT_EQ(store.getInt("coin"), 0);
    EXPECT_EQ(store.getFloat("startLoading", 2.5f), 2.5f);
    EXPECT_EQ(store.getString("coumtry_first", " "), " ");
    EXPECT_EQ(store.getString("dateQuit"), "");
  }
  pl::PrefsStore store(file_);
  // The reads above passed defaults for these keys; finding none of them after reopening shows
  // that reading does not write. The empty key is included as one more absent name.
  for (const char* key : {"lU", "coin", "startLoading", "coumtry_first", "dateQuit", ""}) {
    EXPECT_FALSE(store.hasKey(key)) << key;
    EXPECT_EQ(store.kindOf(key), Kind::None) << key;
  }
  EXPECT_EQ(store.getInt("lU", 1), 1);
  EXPECT_TRUE(store.hasKey("other"));
}

TEST_F(PrefsStoreTest, ReadingAnotherKindFollowsTheConversionTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* key;
    Kind kind;
    int i;
    float f;
    const char* s;
    int asInt;        // getInt(key, -9)
    float asFloat;    // getFloat(key, -9.5f)
    const char* asString;  // getString(key, "d")
  };
  // Floats read as int lose their fraction toward zero (2.9 gives 2, -2.9 gives -2) and are
  // clamped at the int limits, so 1e10 gives the maximum. NaN has no int value and yields the
  // caller's default. Strings are not parsed: "12" read as a number gives the default, as does any
  // number read as a string.
  const Case cases[] = {
      {"int", Kind::Int, 7, 0, "", 7, 7.0f, "d"},
      {"negInt", Kind::Int, -40000, 0, "", -40000, -40000.0f, "d"},
      {"float", Kind::Float, 0, 2.9f, "", 2, 2.9f, "d"},
      {"negFloat", Kind::Float, 0, -2.9f, "", -2, -2.9f, "d"},
      {"hugeFloat", Kind::Float, 0, 1e10f, "", std::numeric_limits<int>::max(), 1e10f, "d"},
      {"hugeNegFloat", Kind::Float, 0, -1e10f, "", std::numeric_limits<int>::min(), -1e10f, "d"},
      {"infFloat", Kind::Float, 0, INFINITY, "", std::numeric_limits<int>::max(), INFINITY, "d"},
      {"nanFloat", Kind::Float, 0, nan, "", -9, nan, "d"},
      {"numericString", Kind::String, 0, 0, "12", -9, -9.5f, "12"},
      {"emptyString", Kind::String, 0, 0, "", -9, -9.5f, ""},
  };
  auto check = [&](const pl::PrefsStore& store, const char* when) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key) + " " + when);
      EXPECT_EQ(store.kindOf(c.key), c.kind);
      EXPECT_EQ(store.getInt(c.key, -9), c.asInt);
      // NaN is not equal to itself, so it needs a test of its own.
      if (std::isnan(c.asFloat)) {
        EXPECT_TRUE(std::isnan(store.getFloat(c.key, -9.5f)));
      } else {
        EXPECT_EQ(store.getFloat(c.key, -9.5f), c.asFloat);
      }
      EXPECT_EQ(store.getString(c.key, "d"), c.asString);
    }
  };
  {
    pl::PrefsStore store(file_);
    for (const Case& c : cases) {
      if (c.kind == Kind::Int) store.setInt(c.key, c.i);
      if (c.kind == Kind::Float) store.setFloat(c.key, c.f);
      if (c.kind == Kind::String) store.setString(c.key, c.s);
    }
    // Run on the open store as well, because the conversions must not depend on whether a value
    // was just set or loaded from the file.
    check(store, "live");
  }
  // NaN is the one value SQLite cannot keep (it stores NULL); after reopening it reads as 0.
  pl::PrefsStore reopened(file_);
  EXPECT_EQ(reopened.kindOf("nanFloat"), Kind::Float);
  EXPECT_EQ(reopened.getFloat("nanFloat", -9.5f), 0.0f);
  for (const Case& c : cases) {
    if (std::string(c.key) == "nanFloat") continue;
    SCOPED_TRACE(std::string(c.key) + " reopened");
    EXPECT_EQ(reopened.kindOf(c.key), c.kind);
    EXPECT_EQ(reopened.getInt(c.key, -9), c.asInt);
    EXPECT_EQ(reopened.getFloat(c.key, -9.5f), c.asFloat);
    EXPECT_EQ(reopened.getString(c.key, "d"), c.asString);
  }
}

// The child writes and is killed the instant its last set returns: no destructor, no close, no
// checkpoint. 2000 sets also cross the journal's automatic checkpoint.
TEST_F(PrefsStoreTest, SetsThatReturnedSurviveSigkill) {
  constexpr int kCount = 2000;
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    // Allocated and not deleted on purpose: no destructor may tidy up before the kill.
    auto* store = new pl::PrefsStore(file_);
    for (int i = 0; i < kCount; ++i) store->setInt("k" + std::to_string(i), i * 3);
    store->setFloat("startLoading", 4.25f);
    store->setString("dateQuit", "killed");
    store->setInt("last", 99);
    raise(SIGKILL);
    _exit(3);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Makes sure the child died from the signal. An ordinary exit could have closed the store and
  // would prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  pl::PrefsStore store(file_);
  ASSERT_TRUE(store.persistent());
  int wrong = 0;
  // Adds up the mismatches, so a broken store gives one failure and not two thousand. The default
  // of -1 cannot be mistaken for a saved value, as those are 0 or more.
  for (int i = 0; i < kCount; ++i) wrong += store.getInt("k" + std::to_string(i), -1) != i * 3;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(store.getFloat("startLoading"), 4.25f);
  EXPECT_EQ(store.getString("dateQuit"), "killed");
  EXPECT_EQ(store.getInt("last"), 99);
}

TEST_F(PrefsStoreTest, UnreadableFileIsMovedAsideAndAFreshStoreStarts) {
  auto junk = [](const std::string& path) {
    std::string bytes = "this is not a database, just a text file\n";
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>((i * 37) & 0xff));
    writeFile(path, bytes);
  };
  // A real store whose table pages are overwritten: the header still says "SQLite format 3".
  auto damagedPages = [](const std::string& path) {
    {
      pl::PrefsStore store(path);
      for (int i = 0; i < 400; ++i) store.setString("key" + std::to_string(i), std::string(60, 'v'));
    }
    std::string bytes = readFile(path);
    // There must be pages behind the first one, otherwise the loop below would have nothing to
    // damage.
    ASSERT_GT(bytes.size(), 4u * 4096u);
    // Starts at 4096 to leave the first page intact, so the file still looks like a database when
    // it is opened.
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i & 0x3f));
    writeFile(path, bytes);
  };
  auto truncated = [](const std::string& path) {
    {
      pl::PrefsStore store(path);
      for (int i = 0; i < 400; ++i) store.setString("key" + std::to_string(i), std::string(60, 'v'));
    }
    std::string bytes = readFile(path);
    // The added 100 bytes put the cut inside a page: a file of 40960 bytes shrinks to 20580, which
    // is five pages and 100 bytes.
    writeFile(path, bytes.substr(0, bytes.size() / 2 + 100));
  };
  const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
      {"junk bytes", junk}, {"damaged pages", damagedPages}, {"truncated", truncated}};

  for (const auto& [name, corrupt] : cases) {
    SCOPED_TRACE(name);
    std::error_code ec;
    // Empties the folder, so that the single aside file expected below comes from this case and
    // not the one before.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path(), ec);
    corrupt(file_);
    // Read after the damage: the file moved aside must hold exactly these bytes, so nothing may
    // repair it on the way.
    const std::string original = readFile(file_);
    pl::log::clearCaptured();
    {
      pl::PrefsStore store(file_);
      EXPECT_TRUE(store.persistent());
      EXPECT_EQ(store.hasKey("key1"), store.salvagedRows() > 0) << "only salvaged rows come back";
      store.setInt("coin", 42);
    }
    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), original);
    const std::string log = pl::log::captured();
    EXPECT_NE(log.find("error: "), std::string::npos) << log;
    EXPECT_NE(log.find("'" + file_ + "'"), std::string::npos) << log;
    EXPECT_NE(log.find("'" + aside[0] + "'"), std::string::npos) << log;

    // A second opening proves that the replacement is a valid store and not just usable while it
    // was open.
    pl::PrefsStore fresh(file_);
    EXPECT_EQ(fresh.getInt("coin"), 42);
    EXPECT_EQ(asideFiles().size(), 1u) << "the fresh store must not be moved aside again";
  }
}

// A store cut short by a crash or a disk fault: the file goes aside as for any damage, and every
// row that can still be read from it is copied into the fresh store.
TEST_F(PrefsStoreTest, TruncatedStoreSalvagesItsReadableRows) {
  {
    pl::PrefsStore store(file_);
    for (int i = 0; i < 400; ++i) store.setString("key" + std::to_string(1000 + i), std::string(60, 'v'));
    store.setInt("coin", 1234);
  }
  const std::string bytes = readFile(file_);
  writeFile(file_, bytes.substr(0, bytes.size() / 2 + 100));
  std::size_t salvaged = 0;
  {
    pl::PrefsStore store(file_);
    ASSERT_TRUE(store.persistent());
    salvaged = store.salvagedRows();
    EXPECT_GT(salvaged, 50u) << "a file cut in half still holds many readable rows";
    EXPECT_LT(salvaged, 402u);
    EXPECT_EQ(store.getString("key1000"), std::string(60, 'v')) << "the first page is intact";
    EXPECT_NE(pl::log::captured().find("value(s) from the damaged file"), std::string::npos)
        << pl::log::captured();
  }
  ASSERT_EQ(asideFiles().size(), 1u);
  pl::PrefsStore reopened(file_);
  EXPECT_EQ(reopened.salvagedRows(), 0u);
  EXPECT_EQ(reopened.getString("key1000"), std::string(60, 'v')) << "salvaged rows are in the fresh file";
}

// A file the store cannot write shows its saved values; sets work in memory, the log says once
// that progress is not saved, and the file is left exactly as it was.
TEST_F(PrefsStoreTest, StoreThatCannotBeWrittenShowsItsValuesReadOnly) {
  {
    pl::PrefsStore store(file_);
    store.setInt("coin", 250);
    store.setInt("lU", 7);
  }
  struct Case {
    const char* name;
    std::function<void(const std::string&)> spoil;
    bool retried;
  };
  // The spoiled file is a valid database whose table has other columns. That sets it apart from
  // damage: the store must neither move it aside nor rebuild it.
  const Case cases[] = {
      {"prefs table of another layout",
       [](const std::string& path) {
         sqlite3* db = nullptr;
         sqlite3_open(path.c_str(), &db);
         sqlite3_exec(db, "DROP TABLE prefs; CREATE TABLE prefs(k TEXT, v)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = readFile(file_);
    c.spoil(file_);
    // Taken after the change and compared at the end, to show that opening and setting did not
    // touch the file.
    const std::string spoiled = readFile(file_);
    pl::log::clearCaptured();
    {
      pl::PrefsStore store(file_);
      EXPECT_TRUE(store.readOnly());
      EXPECT_FALSE(store.persistent());
      EXPECT_FALSE(store.notice().empty());
      store.setInt("coin", 300);
      // The second set must not log again; the check for a single error line depends on these two
      // calls.
      store.setInt("coin", 301);
      EXPECT_EQ(store.getInt("coin"), 301);
    }
    const std::string log = pl::log::captured();
    EXPECT_NE(log.find("error: prefs: cannot open store '" + file_ + "' for writing"), std::string::npos) << log;
    // An error line after the first would follow a line break. This search finds such a line but
    // not one at the very start of the log.
    EXPECT_EQ(log.find("\nerror: "), std::string::npos) << "one error line only:\n" << log;
    EXPECT_EQ(readFile(file_), spoiled) << "the file is not ours to change";
    EXPECT_TRUE(asideFiles().empty());
    writeFile(file_, before);
  }
}

// A second running copy of the game holds the store: this copy shows the values the other one
// has saved (including those still in its journal), and writes once the other copy has quit.
TEST_F(PrefsStoreTest, StoreHeldByAnotherProcessIsReadThenWrittenOnceFree) {
  // `ready` carries a byte from child to parent, `quit` one from parent to child. Both are made
  // before the fork, so both processes hold them.
  int ready[2], quit[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(quit), 0);
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    {
      // The block closes the store before _exit, which runs no destructors. The child holds the
      // file until the parent sends its byte.
      pl::PrefsStore store(file_);
      store.setInt("coin", 900);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(2);
      if (read(quit[0], &c, 1) != 1) _exit(3);
    }
    _exit(0);
  }
  char c = 0;
  // Waits until the child has saved its value and still has the store open; without this the
  // parent might get there first.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  {
    pl::PrefsStore store(file_);
    EXPECT_TRUE(store.readOnly());
    EXPECT_EQ(store.getInt("coin"), 900);
    store.setInt("coin", 901);  // kept in memory while the other copy runs
    c = 1;
    ASSERT_EQ(write(quit[1], &c, 1), 1);
    int status = 0;
    // The child must be gone, and its hold on the file with it, before the next set tries to
    // write.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    sleep(4);  // past the retry interval
    // This set triggers the new attempt. It must also carry the 901 kept in memory to the file,
    // which the reopened store confirms.
    store.setInt("lU", 3);
    EXPECT_FALSE(store.readOnly());
    EXPECT_TRUE(store.notice().empty());
    EXPECT_NE(pl::log::captured().find("can be written again"), std::string::npos) << pl::log::captured();
  }
  for (int fd : {ready[0], ready[1], quit[0], quit[1]}) close(fd);
  pl::PrefsStore reopened(file_);
  EXPECT_FALSE(reopened.readOnly());
  EXPECT_EQ(reopened.getInt("coin"), 901);
  EXPECT_EQ(reopened.getInt("lU"), 3);
}

TEST_F(PrefsStoreTest, SecondUnreadableFileGetsItsOwnAsideName) {
  for (int round = 0; round < 2; ++round) {
    // In the second round this overwrites the fresh store that the first round left, after that
    // store was closed at the end of its loop pass.
    writeFile(file_, "garbage garbage garbage garbage garbage garbage garbage garbage garbage");
    pl::PrefsStore store(file_);
    store.setInt("round", round);
  }
  // Two files mean that the second name did not replace the first, so both damaged stores are
  // kept.
  EXPECT_EQ(asideFiles().size(), 2u);
  EXPECT_EQ(pl::PrefsStore(file_).getInt("round", -1), 1);
}

// As root, permissions cannot make a folder unwritable; a path below a regular file cannot be
// created by anyone.
TEST_F(PrefsStoreTest, UnopenablePathKeepsValuesInMemoryOnly) {
  writeFile(dir_ + "/notadir", "x");
  const std::string path = dir_ + "/notadir/prefs.sqlite3";
  std::string tempFallback;
  {
    pl::PrefsStore store(path);
    tempFallback = store.tempFallbackPath();
    EXPECT_FALSE(store.persistent());
    store.setInt("coin", 5);
    store.setString("dateQuit", "now");
    EXPECT_EQ(store.getInt("coin"), 5);
    EXPECT_EQ(store.getString("dateQuit"), "now");
    EXPECT_EQ(store.kindOf("coin"), Kind::Int);
  }
  const std::string log = pl::log::captured();
  EXPECT_NE(log.find("error: prefs: cannot open store '" + path + "'"), std::string::npos) << log;
  EXPECT_EQ(readFile(dir_ + "/notadir"), "x");
  EXPECT_TRUE(asideFiles().empty());
  // Nothing can be written beside it: the values went to the temporary folder.
  EXPECT_NE(readFile(tempFallback).find("\"coin\":[\"int\",5]"), std::string::npos) << readFile(tempFallback);
  fs::remove(tempFallback);

  // A folder where the file should be is not moved aside either.
  fs::create_directory(file_);
  pl::PrefsStore store(file_);
  EXPECT_FALSE(store.persistent());
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_TRUE(asideFiles().empty());
}

TEST_F(PrefsStoreTest, SecondStoreOnAnOpenFileWorksInMemoryWithoutHarmingTheFirst) {
  pl::PrefsStore first(file_);
  first.setInt("coin", 1);
  {
    pl::PrefsStore second(file_);
    EXPECT_FALSE(second.persistent());
    EXPECT_TRUE(second.readOnly());
    EXPECT_EQ(second.getInt("coin"), 1) << "the saved values stay on screen";
    // Stays in the second store's memory: the first still reads 1 afterwards.
    second.setInt("coin", 2);
    EXPECT_NE(pl::log::captured().find("error: prefs: cannot open store '" + file_ + "'"), std::string::npos)
        << pl::log::captured();
  }
  EXPECT_TRUE(asideFiles().empty());
  first.setInt("lU", 3);
  EXPECT_EQ(first.getInt("coin"), 1);
  // Nothing waiting means the first store's later write went through in spite of the second one.
  EXPECT_EQ(first.pendingWrites(), 0u);
}

// A write failing at runtime (here: the file size limit, which binds root too) is logged, the
// value stays readable, and the write is retried once writing works again. Runs in a child so
// the limit cannot touch the test process.
TEST_F(PrefsStoreTest, FailedWriteIsLoggedKeptAndRetried) {
  enum : int { kNotPersistent = 1, kWriteDidNotFail = 2, kValueLost = 4, kNoLogLine = 8, kNotRetried = 16 };
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    int result = 0;
    {
      pl::PrefsStore store(file_);
      if (!store.persistent()) result |= kNotPersistent;
      store.setInt("before", 1);
      const auto [old, tight] = fullDisk();
      pl::log::clearCaptured();
      store.setInt("coin", 77);
      if (store.pendingWrites() != 1) result |= kWriteDidNotFail;
      if (store.getInt("coin") != 77) result |= kValueLost;
      const std::string log = pl::log::captured();
      if (log.find("error: prefs: writing 'coin'") == std::string::npos) result |= kNoLogLine;
      setrlimit(RLIMIT_FSIZE, &old);
      store.setInt("after", 2);
      if (store.pendingWrites() != 0) result |= kNotRetried;
    }
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failure bits (see enum): " << WEXITSTATUS(status);

  pl::PrefsStore store(file_);
  EXPECT_EQ(store.getInt("before"), 1);
  EXPECT_EQ(store.getInt("coin"), 77);
  EXPECT_EQ(store.getInt("after"), 2);
}

class PrefsTest : public PrefsStoreTest {
 protected:
  void TearDown() override {
    // Before the base class deletes the folder, because the static store would otherwise stay open
    // on a removed file and be carried into the next test.
    pl::Prefs::close();
    PrefsStoreTest::TearDown();
  }
};

TEST_F(PrefsTest, StaticAccessorsUseTheOpenedFolder) {
  pl::Prefs::open(dir_ + "/data");
  // The subfolder did not exist before, so opening has to create it for the values to survive the
  // reopening below.
  ASSERT_EQ(pl::Prefs::store()->path(), dir_ + "/data/prefs.sqlite3");
  pl::Prefs::SetInt("coin", 300);
  pl::Prefs::SetFloat("startLoading", 1.5f);
  pl::Prefs::SetString("save_date", "01-02-2024");
  pl::Prefs::close();

  pl::Prefs::open(dir_ + "/data");
  EXPECT_EQ(pl::Prefs::GetInt("coin"), 300);
  EXPECT_EQ(pl::Prefs::GetFloat("startLoading"), 1.5f);
  EXPECT_EQ(pl::Prefs::GetString("save_date", " "), "01-02-2024");
  EXPECT_EQ(pl::Prefs::KindOf("save_date"), Kind::String);
  EXPECT_TRUE(pl::Prefs::HasKey("coin"));
  EXPECT_FALSE(pl::Prefs::HasKey("lU"));
  EXPECT_EQ(pl::Prefs::GetInt("lU", 1), 1);

  // Opening another folder replaces the store.
  pl::Prefs::open(dir_ + "/other");
  // The key was saved in the first folder, so finding it here would mean the old store was still
  // in use.
  EXPECT_FALSE(pl::Prefs::HasKey("coin"));
}

TEST_F(PrefsTest, FirstAccessWithoutOpenUsesTheDataFolder) {
  // The data folder is a setting of the whole process; it is put back at the end for the tests
  // that follow.
  const std::string previous = pl::paths::dataDir();
  pl::paths::setDataDir(dir_ + "/lazy");
  // Drops any store already open, so the next access has to open one by itself, using the folder
  // just set.
  pl::Prefs::close();
  EXPECT_EQ(pl::Prefs::GetInt("session", 0), 0);
  pl::Prefs::SetInt("session", 4);
  EXPECT_EQ(pl::Prefs::store()->path(), dir_ + "/lazy/prefs.sqlite3");
  // Closed before the direct opening below, because a second store on a file still held would be
  // read-only.
  pl::Prefs::close();
  pl::paths::setDataDir(previous);

  EXPECT_EQ(pl::PrefsStore(dir_ + "/lazy/prefs.sqlite3").getInt("session"), 4);
}

}  // namespace

// ---- progress never lost in silence ---------------------------------------------------------

// A full disk (the file size limit stands in for it; it binds root too): the notice shows while
// writes fail and goes once a retry succeeds; what was never stored by the quit is kept in the
// fallback file and merged in by the next open, which then removes the file.
TEST_F(PrefsStoreTest, FullDiskShowsTheNoticeUntilWritesWorkAndKeepsTheRestForTheNextLaunch) {
  enum : int { kNoNotice = 1, kNoticeStayed = 2, kLoggedTwice = 4, kNotRetried = 8 };
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    int result = 0;
    {
      pl::PrefsStore store(file_);
      store.setInt("coin", 1000);
      const auto [old, tight] = fullDisk();
      pl::log::clearCaptured();
      store.begin();
      store.setInt("coin", 5555);
      store.setInt("lU", 9);
      store.commit();
      store.setInt("coin", 5556);
      store.poll();
      if (store.notice().empty()) result |= kNoNotice;
      const std::string log = pl::log::captured();
      if (log.find("error: prefs: writing") == std::string::npos ||
          log.find("error: prefs: writing", log.find("error: prefs: writing") + 1) != std::string::npos)
        result |= kLoggedTwice;
      setrlimit(RLIMIT_FSIZE, &old);
      sleep(4);  // past the retry interval
      store.poll();
      if (!store.notice().empty()) result |= kNoticeStayed;
      if (store.pendingWrites() != 0) result |= kNotRetried;
      // Full again until the quit: this value only reaches the fallback file.
      setrlimit(RLIMIT_FSIZE, &tight);
      store.setInt("energy", 4);
    }
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failure bits (see enum): " << WEXITSTATUS(status);
  pl::PrefsStore store(file_);
  EXPECT_EQ(store.getInt("coin"), 5556);
  EXPECT_EQ(store.getInt("lU"), 9);
  EXPECT_EQ(store.getInt("energy"), 4);
  EXPECT_TRUE(store.notice().empty());
  EXPECT_FALSE(fs::exists(store.fallbackPath())) << "merged and removed";
}

// Stores that cannot be written at all this session: every value set goes to the fallback file
// at quit, and the next launch that can write the store takes them in.
TEST_F(PrefsStoreTest, UnwritableSessionKeepsItsValuesForTheNextLaunch) {
  struct Case {
    const char* name;
    std::function<void()> block, unblock;
  };
  const Case cases[] = {
      {"a folder where the store should be", [&] { fs::create_directory(file_); },
       [&] { fs::remove_all(file_); }},
      {"a store of another layout",
       [&] {
         sqlite3* db = nullptr;
         sqlite3_open(file_.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE prefs(k TEXT, v)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       [&] { fs::remove(file_); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.block();
    {
      pl::PrefsStore store(file_);
      EXPECT_FALSE(store.persistent());
      EXPECT_FALSE(store.notice().empty());
      store.setInt("coin", 4321);
      store.setString("name", "Ann");
    }
    {
      pl::PrefsStore again(file_);
      EXPECT_EQ(again.getInt("coin"), 4321) << "taken in while still blocked";
    }
    c.unblock();
    {
      pl::PrefsStore store(file_);
      ASSERT_TRUE(store.persistent());
      EXPECT_EQ(store.getInt("coin"), 4321);
      EXPECT_EQ(store.getString("name"), "Ann");
      EXPECT_FALSE(fs::exists(store.fallbackPath()));
    }
    EXPECT_EQ(pl::PrefsStore(file_).getInt("coin"), 4321) << "stored, not only read from the fallback";
    fs::remove(file_);
    fs::remove(file_ + "-wal");
  }
}

// ---- salvage and checksums -------------------------------------------------------------------

// A store whose tree is lost (every interior page wiped, as when a file is cut short before them)
// gives its rows back from the leaf pages that survive.
TEST_F(PrefsStoreTest, LostTreePagesGiveTheirRowsBackFromTheLeafPages) {
  {
    pl::PrefsStore store(file_);
    for (int i = 0; i < 400; ++i) store.setInt("key" + std::to_string(1000 + i), i);
    store.setString("name", "Ann");
  }
  std::string bytes = readFile(file_);
  const std::size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  int wiped = 0;
  for (std::size_t at = pageSize; at + pageSize <= bytes.size(); at += pageSize) {
    if (bytes[at] == 0x02) {  // an interior page of the table's tree
      std::fill(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + pageSize), '\0');
      ++wiped;
    }
  }
  ASSERT_GT(wiped, 0) << "400 rows need a tree of more than one level";
  writeFile(file_, bytes);
  pl::PrefsStore store(file_);
  // The rows kept on the wiped pages themselves are gone; every other one is back, unchanged.
  EXPECT_GE(store.salvagedRows(), 380u);
  for (int i = 0; i < 400; ++i) {
    const std::string key = "key" + std::to_string(1000 + i);
    if (store.hasKey(key)) {
      EXPECT_EQ(store.getInt(key), i) << key;
    }
  }
  EXPECT_NE(pl::log::captured().find("(0 read through its tree, "), std::string::npos) << pl::log::captured();
}

// A changed byte inside a value passes SQLite's page checks; its checksum does not: that value
// reads as the caller's default (with a log line naming it) and the others are untouched.
TEST_F(PrefsStoreTest, AChangedValueFailsItsChecksumAndReadsAsTheDefault) {
  {
    pl::PrefsStore store(file_);
    store.setString("name", "Annabelle");
    store.setInt("coin", 300);
  }
  std::string bytes = readFile(file_);
  const std::size_t at = bytes.find("Annabelle");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 4] = 'X';
  writeFile(file_, bytes);
  pl::PrefsStore store(file_);
  EXPECT_TRUE(store.persistent());
  EXPECT_FALSE(store.hasKey("name"));
  EXPECT_EQ(store.getString("name", "default"), "default");
  EXPECT_EQ(store.getInt("coin"), 300);
  EXPECT_EQ(store.damagedRows(), 1u);
  EXPECT_NE(pl::log::captured().find("'name'"), std::string::npos) << pl::log::captured();
}

// A store written before rows had checksums opens as it is: its rows are taken, and the next
// write of each gives it one.
TEST_F(PrefsStoreTest, AStoreFromBeforeChecksumsKeepsItsValues) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db,
               "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
               "INSERT INTO prefs VALUES('coin', 1, 750), ('name', 3, 'Bo')",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  {
    pl::PrefsStore store(file_);
    EXPECT_EQ(store.getInt("coin"), 750);
    EXPECT_EQ(store.getString("name"), "Bo");
    store.setInt("coin", 751);
  }
  pl::PrefsStore store(file_);
  EXPECT_EQ(store.getInt("coin"), 751);
  EXPECT_EQ(store.damagedRows(), 0u);
}
