// Per-frame call lists: a class whose update reaches the empty default leaves the list, and
// objects made afterwards still get the calls their own class has, whichever class left first.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"

using namespace pl;

namespace {

class ListTicker : public Behaviour {
  PL_CLASS(ListTicker)
 public:
  int fixed = 0, frames = 0, late = 0;
  void fixedUpdate() override { ++fixed; }
  void update() override { ++frames; }
  void lateUpdate() override { ++late; }
};
PL_REGISTER(ListTicker) {}

class ListQuiet : public Behaviour {
  PL_CLASS(ListQuiet)
};
PL_REGISTER(ListQuiet) {}

// Ticks only in update: its fixed and late calls reach the defaults and leave those lists.
class ListFramesOnly : public Behaviour {
  PL_CLASS(ListFramesOnly)
 public:
  int frames = 0;
  void update() override { ++frames; }
};
PL_REGISTER(ListFramesOnly) {}

TEST(CallLists, ObjectsMadeBeforeAndAfterAClassLeavesKeepTheirOwnCalls) {
  Engine e;
  Time::setTimeScale(1);
  std::vector<ListTicker*> tickers;
  std::vector<ListFramesOnly*> framesOnly;
  auto make = [&] {
    GameObject* go = e.createObject("o");
    tickers.push_back(go->addComponent<ListTicker>());
    go->addComponent<ListQuiet>();
    framesOnly.push_back(go->addComponent<ListFramesOnly>());
  };
  make();
  for (int i = 0; i < 10; ++i) e.step();  // the quiet classes are noted and leave the lists
  make();
  const int firstFrames = tickers[0]->frames, firstFixed = tickers[0]->fixed;
  for (int i = 0; i < 10; ++i) e.step();
  ASSERT_GT(firstFrames, 0);
  EXPECT_EQ(tickers[0]->frames, firstFrames + 10);
  EXPECT_EQ(tickers[1]->frames, 10);
  EXPECT_EQ(framesOnly[0]->frames, firstFrames + 10);
  EXPECT_EQ(framesOnly[1]->frames, 10);
  EXPECT_EQ(tickers[1]->late, 10);
  EXPECT_GT(tickers[1]->fixed, 0) << "ten headless frames run physics steps";
  EXPECT_EQ(tickers[1]->fixed, tickers[0]->fixed - firstFixed);
}

}  // namespace
