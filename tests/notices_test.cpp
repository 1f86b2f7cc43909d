// The gameplay scene's rising notices: each is bound to the flow controller, hidden until used,
// and says what happened in words a player reads.
#include <gtest/gtest.h>

#include <string>

#include "flow/gameControll.h"
#include "platform/media/UI.h"
#include "tests/GameplaySceneTest.h"

namespace {

class Notices : public GameplaySceneTest {};

TEST_F(Notices, TheGameplaySceneBindsEveryNoticeWithItsText) {
  engine_->loadSceneNow(1);
  ASSERT_EQ(engine_->lastLoadError(), "");
  engine_->step();
  gameControll* gc = gameControll::instance;
  ASSERT_NE(gc, nullptr);
  struct Case {
    const char* name;
    pl::Ref<pl::GameObject> gameControll::*notice;
    const char* says;
  };
  for (const Case& c : {Case{"refused shot", &gameControll::textNoCoins, "NOT ENOUGH COINS"},
                        Case{"no next level", &gameControll::textMoreLevels, "MORE LEVELS OPEN LATER"},
                        Case{"no video", &gameControll::textError, "NO VIDEO"}}) {
    SCOPED_TRACE(c.name);
    const pl::Ref<pl::GameObject>& go = gc->*c.notice;
    ASSERT_TRUE(go);
    EXPECT_FALSE(go->activeSelf()) << "hidden until used";
    auto* t = go->getComponent<pl::UIText>();
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->text.find(c.says), std::string::npos) << t->text;
  }
  // A rise shows the notice and puts it back hidden where it was, 2 s later.
  const float restY = gc->textNoCoins->localPosition().y;
  gc->moveTextNoCoins();
  EXPECT_TRUE(gc->textNoCoins->activeSelf());
  run(2.2);
  EXPECT_FALSE(gc->textNoCoins->activeSelf());
  EXPECT_FLOAT_EQ(gc->textNoCoins->localPosition().y, restY);
}

}  // namespace
