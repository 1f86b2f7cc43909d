// The not-saved notice stays on screen for as long as the store cannot save, across scenes and
// time, and goes once the store saves again (here: a second program held the store locked and
// lets it go).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "platform/media/UI.h"
#include "state/savedNotice.h"
#include "tests/EngineTest.h"

using namespace pl;

namespace {

class SavedNoticeTest : public EngineTest {
 protected:
  // A notice object as the scenes place it.
  savedNotice* place() {
    GameObject* root = engine_->createObject("savedNotice");
    GameObject* panel = engine_->createObject("panelNotSaved", root);
    auto* text = engine_->createObject("textNotSaved", panel)->addComponent<UIText>();
    panel->setActive(false);
    auto* n = root->addComponent<savedNotice>();
    n->panelNotSaved.reset(panel);
    n->textNotSaved.reset(text);
    return n;
  }
};

TEST_F(SavedNoticeTest, StaysWhileTheStoreIsLockedAndGoesOnceItSavesAgain) {
  Prefs::SetInt("coin", 40);
  Prefs::close();
  // Another program holds the store.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ + "/" + Prefs::kFileName).c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  Prefs::open(dir_);
  ASSERT_FALSE(Prefs::Notice().empty());

  savedNotice* n = place();
  engine_->step();
  EXPECT_TRUE(n->panelNotSaved->activeSelf());
  EXPECT_EQ(n->textNotSaved->text, Prefs::Notice());
  engine_->runFrames(60 * 10);  // well past the old six seconds
  EXPECT_TRUE(n->panelNotSaved->activeSelf());
  EXPECT_TRUE(n->showing());
  // A new scene's notice shows it at once.
  engine_->destroy(n->gameObject());
  engine_->step();
  savedNotice* again = place();
  engine_->step();
  EXPECT_TRUE(again->panelNotSaved->activeSelf());

  // The other program lets go; the store tries again on the next write after its pause.
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  Prefs::SetInt("coin", 41);
  ASSERT_TRUE(Prefs::Notice().empty()) << "the store saves again";
  engine_->step();
  EXPECT_FALSE(again->panelNotSaved->activeSelf());
  EXPECT_FALSE(again->showing());
}

TEST_F(SavedNoticeTest, AHealthyStoreShowsNothing) {
  savedNotice* n = place();
  engine_->runFrames(3);
  EXPECT_FALSE(n->panelNotSaved->activeSelf());
  EXPECT_FALSE(n->showing());
}

}  // namespace
