// The settings panel: sound, music and vibration toggles saved at once, applied to the live
// sources, their pictures and their events ("True"/"False"); on the start screen (no gameplay
// controller) and inside a running level.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "ads/controllEvent.h"
#include "flow/gameControll.h"
#include "menus/setting.h"
#include "platform/core/MainThread.h"
#include "platform/net/Web.h"
#include "platform/sdk/Ads.h"
#include "services/musicBackGround.h"
#include "tests/GameplaySceneTest.h"

using namespace pl;

namespace {

// Fixture for cases that open the settings panel of a loaded scene and call its toggles directly,
// without simulating taps. SetUp loads no settings scene itself; openSettings does that, so a case
// can still save preferences or install a hook first and have the panel start from them.
class SettingsTest : public GameplaySceneTest {
 protected:
  void SetUp() override {
    GameplaySceneTest::SetUp();
    // The main-thread queue is drained here and again in TearDown, so work left queued by one case
    // does not carry over into the next.
    mainThread::drain();
    ads::setSdk(std::make_unique<LocalAdNetwork>());
    web::setInterfaceProbe([] { return true; });
    Prefs::SetInt("session", 3);  // not the first launch: the start screen stays
  }
  void TearDown() override {
    GameplaySceneTest::TearDown();
    ads::setSdk(nullptr);
    web::setInterfaceProbe({});
    // The vibration case installs a hook that captures a local counter by reference. The hook has
    // to be cleared here because that counter no longer exists once the case has ended.
    AppServices::setVibrateHook({});
    mainThread::drain();
  }

  // The shipped scene with its settings panel opened.
  setting* openSettings(int scene) {
    engine_->loadSceneNow(scene);
    EXPECT_EQ(engine_->lastLoadError(), "");
    engine_->step();
    GameObject* panel = engine_->find("panelSetting");
    EXPECT_NE(panel, nullptr);
    // The EXPECT above records the failure but does not stop. Returning null lets each case end at
    // its own ASSERT_NE, since a gtest ASSERT cannot be used in a function that returns a value.
    if (!panel) return nullptr;
    panel->setActive(true);
    engine_->step();
    // Discards the events sent while loading and opening, so that the first values() call in a
    // case sees only what its toggles sent.
    analytics::client().takeEvents();
    return panel->getComponent<setting>();
  }

  // The "value" of each event named `name` since the last call, in order.
  std::vector<std::string> values(const std::string& name) {
    std::vector<std::string> out;
    // Taking the events empties the client's list, including events with other names, so asking
    // for a second name straight afterwards finds nothing. Only the first parameter of an event is
    // looked at.
    for (const auto& e : analytics::client().takeEvents())
      if (e.name == name && !e.params.empty() && e.params[0].name == "value") out.push_back(paramText(e.params[0].value));
    return out;
  }
};

// ---------------------------------------------------------------- the three toggles

struct ToggleCase {
  const char* name;
  // Pointers to members let one test body drive all three toggles: the method to call, the two
  // picture fields and the button image are picked per case.
  void (setting::*toggle)();
  // The saved flag means "off": 1 after switching off, 0 after switching back on.
  const char* key;
  const char* event;
  std::string setting::*onPicture;
  std::string setting::*offPicture;
  pl::Ref<UIImage> setting::*button;
};
// gtest uses this to name the case in a failure message instead of dumping the bytes of the
// struct.
void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class SettingsToggle : public SettingsTest, public ::testing::WithParamInterface<ToggleCase> {};

// Follows one toggle through a full cycle with nothing saved beforehand: on picture, first call
// saves 1 and sends "False", second call saves 0 and sends "True".
TEST_P(SettingsToggle, TwiceSavesOffThenOnAndSendsFalseThenTrue) {
  const ToggleCase& c = GetParam();
  setting* s = openSettings(0);
  ASSERT_NE(s, nullptr);
  UIImage* bt = (s->*c.button).get();
  ASSERT_NE(bt, nullptr);
  EXPECT_EQ(bt->sprite, s->*c.onPicture);

  (s->*c.toggle)();
  // The fallback of -1 tells a key that was never written apart from a saved 0.
  EXPECT_EQ(Prefs::GetInt(c.key, -1), 1);
  EXPECT_EQ(bt->sprite, s->*c.offPicture);
  // Comparing the whole vector also proves that the event was sent exactly once for this call.
  EXPECT_EQ(values(c.event), std::vector<std::string>{"False"});

  (s->*c.toggle)();
  EXPECT_EQ(Prefs::GetInt(c.key, -1), 0);
  EXPECT_EQ(bt->sprite, s->*c.onPicture);
  EXPECT_EQ(values(c.event), std::vector<std::string>{"True"});
}

TEST_P(SettingsToggle, ASavedOffShowsTheOffPictureOnOpening) {
  const ToggleCase& c = GetParam();
  // Must be saved before the scene loads, because the case checks the picture the panel picks
  // while opening.
  Prefs::SetInt(c.key, 1);
  setting* s = openSettings(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ((s->*c.button)->sprite, s->*c.offPicture);
  (s->*c.toggle)();  // back on
  EXPECT_EQ(Prefs::GetInt(c.key, -1), 0);
  EXPECT_EQ(values(c.event), std::vector<std::string>{"True"});
}

// The flag is inverted for vibration too: despite its name, "isVibrated" holds 1 when vibration is
// off.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsToggle,
    ::testing::Values(ToggleCase{"Sound", &setting::offSoundEffect, "mute", "setting_sound",
                                 &setting::defaultBtMuteSound, &setting::afterBtMuteSound, &setting::btMuteSound},
                      ToggleCase{"Music", &setting::offMusic, "muteMusic", "setting_music",
                                 &setting::defaultBtMuteMusic, &setting::afterBtMuteMusic, &setting::btMuteMusic},
                      ToggleCase{"Vibration", &setting::offVibrate, "isVibrated", "setting_vibrate",
                                 &setting::defaultBtVibrate, &setting::afterBtVibrate, &setting::btOffVibrate}),
    [](const ::testing::TestParamInfo<ToggleCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- applied live

TEST_F(SettingsTest, SoundOnTheStartScreenMutesTheClickWithoutAGameplayController) {
  setting* s = openSettings(0);
  ASSERT_NE(s, nullptr);
  // Guards the point of the case: with no gameplay controller present, the toggle has to reach the
  // click source through musicBackGround alone.
  ASSERT_EQ(gameControll::instance, nullptr);
  musicBackGround* m = musicBackGround::instance;
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->buttonClickSound);
  s->offSoundEffect();
  EXPECT_TRUE(m->buttonClickSound->mute);
  EXPECT_FALSE(m->mB->mute);  // the music is its own toggle
  s->offSoundEffect();
  EXPECT_FALSE(m->buttonClickSound->mute);
}

// Mirror of the sound case: only the music source may change, and the click source stays audible.
TEST_F(SettingsTest, MusicToggleMutesTheMusicSourceAtOnce) {
  setting* s = openSettings(0);
  ASSERT_NE(s, nullptr);
  musicBackGround* m = musicBackGround::instance;
  ASSERT_NE(m, nullptr);
  s->offMusic();
  EXPECT_TRUE(m->mB->mute);
  EXPECT_FALSE(m->buttonClickSound->mute);
  s->offMusic();
  EXPECT_FALSE(m->mB->mute);
}

// Scene 1 has a gameplay controller, so the sound toggle must also reach its effects source Ad and
// its isMuteSound flag.
TEST_F(SettingsTest, InALevelSoundMutesTheEffectsSource) {
  setting* s = openSettings(1);
  ASSERT_NE(s, nullptr);
  gameControll* g = gameControll::instance;
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->Ad);
  s->offSoundEffect();
  EXPECT_TRUE(g->Ad->mute);
  EXPECT_TRUE(g->isMuteSound);
  s->offSoundEffect();
  EXPECT_FALSE(g->Ad->mute);
}

// The counter goes 1, stays at 1 while vibration is off, then reaches 2. The scene is not reloaded
// in between, so a setting read only at level start would fail here.
TEST_F(SettingsTest, VibrationChangeAppliesToTheVeryNextVibrationInALevel) {
  int rumbles = 0;
  AppServices::setVibrateHook([&] { ++rumbles; });
  setting* s = openSettings(1);
  ASSERT_NE(s, nullptr);
  gameControll* g = gameControll::instance;
  ASSERT_NE(g, nullptr);
  g->Vibrate();
  EXPECT_EQ(rumbles, 1);
  s->offVibrate();
  g->Vibrate();
  EXPECT_EQ(rumbles, 1);
  s->offVibrate();
  g->Vibrate();
  EXPECT_EQ(rumbles, 2);
}

TEST_F(SettingsTest, TheAndroidLinkRowShowsAndTheOtherHides) {
  setting* s = openSettings(0);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->listBtLinkAndroid);
  ASSERT_TRUE(s->listBtLinkIOS);
  EXPECT_TRUE(s->listBtLinkAndroid->activeSelf());
  EXPECT_FALSE(s->listBtLinkIOS->activeSelf());
}

}  // namespace
