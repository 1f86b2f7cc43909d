// How the game's parts reach each other: stored close and reward actions ("Class.op") and the
// operations named by scene and template data must name real operations; the level start
// switches off the princess and the extra heart by their real classes; and the flow
// controller's first-launch configuration copy stores what the live services object holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "bosses/Princess.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "objects/addHeart.h"
#include "platform/core/InputMap.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/data/PrefsStore.h"
#include "services/musicBackGround.h"
#include "state/Data.h"
#include "tests/EngineTest.h"

namespace {

namespace fs = std::filesystem;

// Reads the bytes as they are, with no newline translation. A file that can't be opened gives an
// empty string rather than an error: the JSON tests then stop at their is_discarded assertion,
// while the source scan finds no match in it.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---------------------------------------------------------------- stored actions: the checker

struct ActionCase {
  const char* name;
  std::string action;
  bool resolves;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the struct. Without it a failing case would be printed as raw bytes instead of its
// name.
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

// Uses the plain parameter fixture, not EngineTest: whether an action resolves is asked of names
// alone, with no scene or live object set up.
class StoredActionCheck : public ::testing::TestWithParam<ActionCase> {};

TEST_P(StoredActionCheck, ResolvesOnlyRealOperationsWithoutArguments) {
  const ActionCase& c = GetParam();
  std::string why;
  EXPECT_EQ(pl::storedActionResolves(c.action, &why), c.resolves) << c.action << ": " << why;
  // A refusal has to explain itself, because the other tests put this text in their failure
  // messages. For an action that resolves, nothing is required of the text.
  if (!c.resolves) { EXPECT_FALSE(why.empty()); }
}

// The empty action counts as resolved, since storing nothing is allowed. The refused rows each
// break the "Class.op" form differently: no class part, nothing after the dot, a class spelled in
// lower case, or an operation that can't be called by name alone.
INSTANTIATE_TEST_SUITE_P(
    Links, StoredActionCheck,
    ::testing::Values(ActionCase{"NoAction", "", true},
                      ActionCase{"FlowControllerNoOp", "gameControll.Drum", true},
                      ActionCase{"SchedulerReward", "ads.Action_video_save", true},
                      ActionCase{"BackgroundPause", "levelControll.openPauseMenu", true},
                      ActionCase{"MissingPanelCheck", "gameControll.checkPanelStay", false},
                      ActionCase{"BareOperationName", "openPauseMenu", false},
                      ActionCase{"MissingGiftBoxVideo", "ads.showGiftBoxVideo", false},
                      ActionCase{"LowerCaseHeartClass", "heart.off", false},
                      ActionCase{"LowerCasePrincessClass", "princess.off", false},
                      ActionCase{"OperationWithArgument", "gameControll.selectLevel1", false},
                      ActionCase{"EmptyOperation", "gameControll.", false}),
    [](const ::testing::TestParamInfo<ActionCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- stored actions in the code

// Every string literal handed to an operation that stores a close or reward action.
struct FoundAction {
  std::string file;
  std::string action;
};

std::vector<FoundAction> actionsInSources() {
  // Group 2 captures the first argument when it is a string literal, so
  // showVideo("ads.Action_video_save", ...) yields ads.Action_video_save. Declarations and calls
  // that pass a variable don't match, because a quote must follow the parenthesis. The whitespace
  // pattern also spans line breaks. Listing showInter before showInter_1 is harmless: when no
  // parenthesis follows the shorter name, the matcher backtracks to the longer one.
  static const std::regex call(
      R"re(\b(showInter|showInter_1|showVideo|ShowAdIfAvailable|interstitialGate|runStoredAction)\s*\(\s*"([^"]*)")re");
  std::vector<FoundAction> out;
  const fs::path root = PL_SOURCE_DIR;
  for (const char* folder : {"flow", "menus", "player", "ads", "services", "state", "objects", "enemies", "bosses"}) {
    // The directory iterator would throw on a missing folder. Skipping is acceptable because the
    // caller demands a minimum number of matches, so a scan that finds nothing still fails.
    if (!fs::exists(root / folder)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
      const auto ext = e.path().extension();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string text = readText(e.path());
      // The regex iterator keeps iterators into the text, which is why the text is held in a named
      // local that outlives the loop.
      for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
        out.push_back({fs::relative(e.path(), root).string(), (*it)[2].str()});
    }
  }
  return out;
}

// Checks both directions: each literal found must resolve, and a few known actions must still be
// found.
TEST(StoredActionsInCode, EveryCloseAndRewardActionNamesARealOperation) {
  const auto found = actionsInSources();
  // The outcome flow, rewards, player, level session and start screen all hand actions over.
  EXPECT_GE(found.size(), 15u);
  std::set<std::string> seen;
  for (const auto& f : found) {
    std::string why;
    EXPECT_TRUE(pl::storedActionResolves(f.action, &why)) << f.file << ": " << why;
    seen.insert(f.action);
  }
  // The count alone could stay high while one important hand-over disappeared or stopped matching
  // the pattern, so these actions are looked up by name.
  for (const char* expected : {"ads.InterNextLevel", "gameControll.ActionAfInterForBT", "player.actionAfterInterLC",
                               "levelControll.openPauseMenu", "ads.Action_video_giftBox"})
    EXPECT_TRUE(seen.count(expected)) << expected << " is no longer handed over anywhere";
}

// ---------------------------------------------------------------- operations named by data

struct DataCall {
  std::string file;
  std::string className;
  std::string op;
  // Number of entries in the "args" array; 0 when the key is absent or isn't an array.
  size_t args;
};

// Walks the whole JSON tree depth first and appends to the caller's list, so one list can gather
// several files.
void collectCalls(const pl::Json& j, const std::string& file, std::vector<DataCall>& out) {
  if (j.is_object()) {
    // An object counts as a call only when "op" and "class" are both strings. The contains tests
    // must come first, because indexing a const object with a missing key is undefined. For
    // example, {"class":"A","op":"b","args":[3]} is recorded with one argument.
    if (j.contains("op") && j["op"].is_string() && j.contains("class") && j["class"].is_string())
      out.push_back({file, j["class"].get<std::string>(), j["op"].get<std::string>(),
                     j.contains("args") && j["args"].is_array() ? j["args"].size() : 0});
    // Descends even into an object just recorded, so calls nested inside its values are collected
    // too.
    for (const auto& [k, v] : j.items()) collectCalls(v, file, out);
  } else if (j.is_array()) {
    for (const auto& v : j) collectCalls(v, file, out);
  }
}

TEST(DataBindings, SceneAndTemplateCallsNameRealOperations) {
  std::vector<DataCall> calls;
  const fs::path content = fs::path(PL_SOURCE_DIR) / "content";
  for (const char* folder : {"scenes", "templates"})
    for (const auto& e : fs::directory_iterator(content / folder)) {
      if (e.path().extension() != ".json") continue;
      // The last argument turns parse exceptions off; bad JSON comes back as a discarded value,
      // and the assertion below can then name the file.
      const pl::Json j = pl::Json::parse(readText(e.path()), nullptr, false);
      ASSERT_FALSE(j.is_discarded()) << e.path();
      collectCalls(j, fs::relative(e.path(), content).string(), calls);
    }
  EXPECT_GE(calls.size(), 50u);  // the gameplay scene alone binds over a hundred buttons
  for (const auto& c : calls) {
    const pl::ClassInfo* cls = pl::ClassRegistry::get().find(c.className);
    // An assertion rather than an expectation, because the class pointer is dereferenced next. The
    // first unknown class or operation therefore ends the test, while argument count mismatches
    // are all reported.
    ASSERT_NE(cls, nullptr) << c.file << ": unknown class " << c.className;
    const pl::OpInfo* op = cls->op(c.op);
    ASSERT_NE(op, nullptr) << c.file << ": " << c.className << " has no operation " << c.op;
    // Arity must match exactly: an operation that takes one argument fails if the data supplies
    // none, and the reverse.
    EXPECT_EQ(static_cast<size_t>(op->arity), c.args) << c.file << ": " << c.className << "." << c.op;
  }
}

TEST(DataBindings, LevelLayerClassesAreRegistered) {
  size_t layers = 0;
  for (const auto& e : fs::directory_iterator(fs::path(PL_SOURCE_DIR) / "content" / "levels")) {
    if (e.path().extension() != ".tmj") continue;
    const pl::Json j = pl::Json::parse(readText(e.path()), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << e.path();
    // The empty array default lets a map without "layers" pass through with nothing to check.
    for (const auto& layer : j.value("layers", pl::Json::array())) {
      // A layer's role: its property "role" (what Tiled 1.8 keeps), or Tiled's layer class.
      std::string cls = layer.value("class", std::string());
      for (const auto& p : layer.value("properties", pl::Json::array()))
        if (p.value("name", std::string()) == "role") cls = p.value("value", std::string());
      // A layer with neither a role nor a class is not bound to code, so it is neither checked nor
      // counted.
      if (cls.empty()) continue;
      ++layers;
      EXPECT_NE(pl::ClassRegistry::get().find(cls), nullptr) << e.path().filename() << ": layer class " << cls;
    }
  }
  // Guards against an empty pass: if no layer carried a class any more, the loop above would check
  // nothing and still succeed.
  EXPECT_GT(layers, 0u);
}

TEST(DataBindings, InputHandlersAreFlowControllerOperations) {
  const pl::ClassInfo* gc = pl::ClassRegistry::get().find(pl::input::kControllerClass);
  ASSERT_NE(gc, nullptr);
  // Relies on the action values running from 0 to kActionCount - 1 without gaps, as each index is
  // cast straight to the enum.
  for (int a = 0; a < pl::input::kActionCount; ++a) {
    const pl::input::Handlers h = pl::input::handlersFor(static_cast<pl::input::Action>(a));
    // Either handler may be null or empty, which means nothing is bound there, so only real names
    // are looked up.
    for (const char* op : {h.down, h.up})
      if (op && *op) { EXPECT_NE(gc->op(op), nullptr) << "input handler " << op; }
  }
}

// ---------------------------------------------------------------- the stored-action runner

class StoredActionRunner : public EngineTest {};

TEST_F(StoredActionRunner, RunsOnTheLiveObjectAndRefusesDeadNames) {
  Data::TimeBetweenTwoShowsInter.set(30);  // configured: no first-launch copy
  pl::GameObject* go = engine_->createObject("gameControll");
  // The object is switched off before the component is added, so that loadOnStart can be cleared
  // before activation runs the component's startup work. Adding it to an active object would leave
  // no room for that.
  go->setActive(false);
  auto* gc = go->addComponent<gameControll>();
  gc->loadOnStart = false;
  go->setActive(true);

  // Set beforehand so that its clearing proves the operation ran on this very object, not merely
  // that the name resolved.
  gc->notFire = true;
  EXPECT_TRUE(ads::runStoredAction("gameControll.clearNotFire"));
  EXPECT_FALSE(gc->notFire);
  EXPECT_TRUE(ads::runStoredAction(""));

  // Drops earlier messages, so the searches below see only what the three refused calls log.
  pl::log::clearCaptured();
  EXPECT_FALSE(ads::runStoredAction("gameControll.checkPanelStay"));
  EXPECT_FALSE(ads::runStoredAction("openPauseMenu"));
  // Differs from the two calls above: here the refusal comes from having no live canvasControll
  // object, as the log check at the end confirms.
  EXPECT_FALSE(ads::runStoredAction("canvasControll.showPanelBlack"));  // no live display
  const std::string log = pl::log::captured();
  EXPECT_NE(log.find("checkPanelStay"), std::string::npos) << log;
  EXPECT_NE(log.find("openPauseMenu"), std::string::npos) << log;
  EXPECT_NE(log.find("no live canvasControll"), std::string::npos) << log;
}

TEST_F(StoredActionRunner, SchedulerWithoutVideosKeepsTheCallersOnTheirNoAdPaths) {
  Data::TimeBetweenTwoShowsInter.set(30);
  pl::Prefs::SetInt("lU", 4);
  auto* a = engine_->createObject("ads")->addComponent<ads>();
  // Confirms the static instance is this object, so state changed through it can be read from the
  // local pointer.
  ASSERT_EQ(ads::instance, a);
  pl::GameObject* go = engine_->createObject("gameControll");
  go->setActive(false);
  auto* gc = go->addComponent<gameControll>();
  gc->loadOnStart = false;
  go->setActive(true);

  // Starts as true so that the false expected below must come from skipLevel.
  a->videoZoom = true;
  gc->skipLevel();  // marks its kind, finds no video, requests one and skips at once
  EXPECT_TRUE(a->skipLevel);
  EXPECT_FALSE(a->videoZoom);
  EXPECT_FALSE(a->videoLoadEd);
  // Shows the skip went through without an ad: the stored value moves from 4 to 5.
  EXPECT_EQ(pl::Prefs::GetInt("lU", 0), 5);

  // Contrasts two names while no video is loaded: the full "Class.op" form logs no complaint about
  // a stored action, whereas the same operation without its class does. Neither call grants the
  // reward.
  pl::log::clearCaptured();
  a->showVideo("ads.Action_video_save", "popup_saveme", "saveme");
  EXPECT_EQ(pl::log::captured().find("stored action"), std::string::npos) << pl::log::captured();
  a->showVideo("Action_video_save", "popup_saveme", "saveme");
  EXPECT_NE(pl::log::captured().find("stored action"), std::string::npos);
  EXPECT_FALSE(a->userEarnedReward);
}

// ---------------------------------------------------------------- level options by class

struct OptionCase {
  const char* name;
  // Text rather than bool, because the map configuration stores its options as the strings "true"
  // and "false". The bools below are the expected visibility.
  const char* showHeart;
  const char* showPrincess;
  bool heartShown;
  bool princessShown;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// EngineTest already derives from the GoogleTest base, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time.
class LevelOptionObjects : public EngineTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(LevelOptionObjects, HeartAndPrincessFollowTheMapOptions) {
  const OptionCase& c = GetParam();
  // Must be set before the session object starts. The entry's name, C01, is the same as that of
  // the root object created below. For BothHidden the text contains "show_heart":"false" and
  // "show_princess":"false".
  Data::JsonConfigMap.set(std::string(R"({"map":[{"name":"C01","list_object_show":"object01","show_heart":")") +
                          c.showHeart + R"(","show_princess":")" + c.showPrincess +
                          R"(","show_energy_tank":"false","show_bullet_infinite":"false"}]})");
  pl::GameObject* root = engine_->createObject("C01");
  // Both objects exist before the step, so the level start has something to switch off.
  pl::GameObject* heart = engine_->createObject("heart", root);
  heart->addComponent<addHeart>();
  pl::GameObject* princess = engine_->createObject("princess", root);
  princess->addComponent<Princess>();
  engine_->createObject("session", root)->addComponent<levelControll>();
  engine_->step();
  ASSERT_NE(levelControll::instance, nullptr);
  // Checks that the option text arrived unchanged, which separates a configuration that wasn't
  // read from an object that wasn't switched.
  EXPECT_EQ(levelControll::instance->show_heart, c.showHeart);
  EXPECT_EQ(heart->activeSelf(), c.heartShown);
  EXPECT_EQ(princess->activeSelf(), c.princessShown);
}

// The mixed row is needed because rows with equal options would still pass if the heart and
// princess options were swapped.
INSTANTIATE_TEST_SUITE_P(Links, LevelOptionObjects,
                         ::testing::Values(OptionCase{"BothHidden", "false", "false", false, false},
                                           OptionCase{"BothShown", "true", "true", true, true},
                                           OptionCase{"PrincessOnlyHidden", "true", "false", true, false}),
                         [](const ::testing::TestParamInfo<OptionCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- return from the background

struct BackgroundCase {
  const char* name;
  bool loseOpen;  // the save-me panel was up when the app left
  bool pauseAfter, loseAfter;
  float timeScale;
};

void PrintTo(const BackgroundCase& c, std::ostream* os) { *os << c.name; }

class ReturnFromBackground : public EngineTest, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(ReturnFromBackground, PausesAndLetsTheDisplayKeepTheRightPanel) {
  const BackgroundCase& c = GetParam();
  pl::GameObject* canvas = engine_->createObject("Canvas");
  auto* cc = canvas->addComponent<canvasControll>();
  // The panels are attached before the first step, so the display and session start with them in
  // place.
  cc->panelPause.reset(engine_->createObject("panelPause", canvas));
  cc->panelOptions.reset(engine_->createObject("panelOptions", canvas));
  cc->panelLose.reset(engine_->createObject("panelLose", canvas));
  pl::GameObject* root = engine_->createObject("C01");
  auto* lc = engine_->createObject("session", root)->addComponent<levelControll>();
  engine_->step();
  // Panel states are set after the step, so whatever startup did to them can't affect the result.
  cc->panelPause->setActive(false);
  cc->panelOptions->setActive(false);
  cc->panelLose->setActive(c.loseOpen);
  // Starts from running time, so a scale of 0 afterwards can only come from the return.
  pl::Time::setTimeScale(1);

  lc->OnApplicationPause(true);  // leaving changes nothing
  EXPECT_FALSE(cc->panelPause->activeSelf());
  // The return does the work. With nothing open, the pause panel appears and time stops at 0. With
  // the save-me panel up, that panel stays, the pause panel remains closed and the scale stays at
  // 1.
  lc->OnApplicationPause(false);
  EXPECT_EQ(cc->panelPause->activeSelf(), c.pauseAfter);
  EXPECT_EQ(cc->panelLose->activeSelf(), c.loseAfter);
  EXPECT_FLOAT_EQ(pl::Time::timeScale(), c.timeScale);
}

INSTANTIATE_TEST_SUITE_P(Links, ReturnFromBackground,
                         ::testing::Values(BackgroundCase{"NothingOpen", false, true, false, 0},
                                           BackgroundCase{"SaveMeOpen", true, false, true, 1}),
                         [](const ::testing::TestParamInfo<BackgroundCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- first-launch configuration copy

struct CopyCase {
  const char* name;
  int storedGap;  // "timeBetweenTwoShowsInter" before the scene; reads 1 when never stored
  // When false, the key is left unwritten and storedGap is ignored.
  bool storeIt;
  int timer, maxLevel;  // what the store holds afterwards
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class FirstLaunchCopy : public EngineTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(FirstLaunchCopy, StoresWhatTheLiveServicesObjectHolds) {
  const CopyCase& c = GetParam();
  if (c.storeIt) Data::TimeBetweenTwoShowsInter.set(c.storedGap);
  // Values unlike those of the live object, so the final read tells whether the copy happened: 300
  // and 60 if it did, 111 and 22 if it didn't.
  pl::Prefs::SetInt("timer", 111);
  pl::Prefs::SetInt("maxLevel", 22);
  // The live services object, already changed from its constructor values (say by a fetch).
  auto* m = engine_->createObject("musicBackGround")->addComponent<musicBackGround>();
  ASSERT_EQ(musicBackGround::instance, m);
  // Changed before the flow controller is activated, because the copy is taken during that
  // activation.
  m->timer = 300;
  m->maxLevel = 60;

  pl::GameObject* go = engine_->createObject("gameControll");
  go->setActive(false);
  go->addComponent<gameControll>()->loadOnStart = false;
  go->setActive(true);  // scene preparation, on creation

  // The default of -1 matches no expected value, so a missing key can't pass as a stored one.
  EXPECT_EQ(pl::Prefs::GetInt("timer", -1), c.timer);
  EXPECT_EQ(pl::Prefs::GetInt("maxLevel", -1), c.maxLevel);
}

// A stored gap of 1 behaves like a gap never stored, since both read as 1, and so both rows expect
// the copy. A gap of 30 counts as configured and leaves the stored values alone.
INSTANTIATE_TEST_SUITE_P(Links, FirstLaunchCopy,
                         ::testing::Values(CopyCase{"NeverConfigured", 0, false, 300, 60},
                                           CopyCase{"StoredGapOfOne", 1, true, 300, 60},
                                           CopyCase{"AlreadyConfigured", 30, true, 111, 22}),
                         [](const ::testing::TestParamInfo<CopyCase>& i) { return std::string(i.param.name); });

}  // namespace
