/*
 * Turns the three settings toggles into saved flags, live changes and pictures. At start each
 * picture is painted from the store; from then on a press flips the saved flag, hands the new
 * state to the gameplay and music objects that exist, swaps the picture and logs an event. The
 * sound and music handlers choose the new picture by comparing the current one with the default,
 * so they rely on the start step having made picture and saved flag agree.
 */
#include "menus/setting.h"

#include "ads/controllEvent.h"
#include "flow/gameControll.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "platform/sdk/AppServices.h"
#include "services/musicBackGround.h"

PL_REGISTER(setting) {
  c.field("btMuteSound", &setting::btMuteSound);
  c.field("btMuteMusic", &setting::btMuteMusic);
  c.field("btOffVibrate", &setting::btOffVibrate);
  c.field("defaultBtMuteSound", &setting::defaultBtMuteSound);
  c.field("afterBtMuteSound", &setting::afterBtMuteSound);
  c.field("defaultBtMuteMusic", &setting::defaultBtMuteMusic);
  c.field("afterBtMuteMusic", &setting::afterBtMuteMusic);
  c.field("defaultBtVibrate", &setting::defaultBtVibrate);
  c.field("afterBtVibrate", &setting::afterBtVibrate);
  c.field("listBtLinkAndroid", &setting::listBtLinkAndroid);
  c.field("listBtLinkIOS", &setting::listBtLinkIOS);
  c.op("offSoundEffect", &setting::offSoundEffect);
  c.op("offMusic", &setting::offMusic);
  c.op("offVibrate", &setting::offVibrate);
  c.op("BtLink", &setting::BtLink);
}

namespace {

void clickSound() {
  if (auto* m = musicBackGround::instance) m->playbtClickSound();
}

// The picture is also state: offSoundEffect and offMusic read it back to decide which way to swap.
void picture(const pl::Ref<pl::UIImage>& bt, const std::string& sprite) {
  if (bt) bt->sprite = sprite;
}

// The toggles send their new state as a flag ("True" / "False").
void sendToggle(const char* name, bool value) {
  if (auto* f = controllEvent::instance) f->LogEvent1ParamValueBool(name, "value", value);
}

}  // namespace

// A missing key reads as 0, so a first run shows all three toggles as on.
void setting::start() {
  picture(btMuteSound, pl::Prefs::GetInt("mute", 0) == 1 ? afterBtMuteSound : defaultBtMuteSound);
  picture(btMuteMusic, pl::Prefs::GetInt("muteMusic", 0) == 1 ? afterBtMuteMusic : defaultBtMuteMusic);
  picture(btOffVibrate, pl::Prefs::GetInt("isVibrated", 0) != 0 ? afterBtVibrate : defaultBtVibrate);
  // With the Android row unset, neither row is touched and both keep the state they have.
  if (listBtLinkAndroid) {
    listBtLinkAndroid->setActive(true);
    if (listBtLinkIOS) listBtLinkIOS->setActive(false);
  }
}

void setting::offSoundEffect() {
  clickSound();
  // Flips the saved flag: 1 (muted) becomes 0, while 0 or a missing key becomes 1.
  const int value = pl::Prefs::GetInt("mute", 0) == 1 ? 0 : 1;
  // The gameplay effects exist only in a level; the click source is always there.
  if (auto* g = gameControll::instance) {
    g->isMuteSound = value == 1;
    if (g->Ad) g->Ad->mute = value == 1;
  }
  if (auto* m = musicBackGround::instance) {
    m->isMuteSound = value == 1;
    if (m->buttonClickSound) m->buttonClickSound->mute = value == 1;
  }
  pl::Prefs::SetInt("mute", value);
  if (btMuteSound && btMuteSound->sprite == defaultBtMuteSound) {
    picture(btMuteSound, afterBtMuteSound);
    // The event tells whether sound is now on, the opposite of the mute flag: muting saves 1 and
    // sends "False".
    sendToggle("setting_sound", false);
  } else {
    picture(btMuteSound, defaultBtMuteSound);
    sendToggle("setting_sound", true);
  }
}

void setting::offMusic() {
  clickSound();
  const int value = pl::Prefs::GetInt("muteMusic", 0) == 1 ? 0 : 1;
  // Only the mute flag of the source changes here; the music is neither stopped nor restarted.
  if (auto* m = musicBackGround::instance; m && m->mB) m->mB->mute = value == 1;
  pl::Prefs::SetInt("muteMusic", value);
  if (btMuteMusic && btMuteMusic->sprite == defaultBtMuteMusic) {
    picture(btMuteMusic, afterBtMuteMusic);
    sendToggle("setting_music", false);
  } else {
    picture(btMuteMusic, defaultBtMuteMusic);
    sendToggle("setting_music", true);
  }
}

void setting::offVibrate() {
  clickSound();
  // Read again at every vibration, so the change holds from the very next one.
  if (pl::Prefs::GetInt("isVibrated", 0) == 1) {
    pl::Prefs::SetInt("isVibrated", 0);
    // The controller's isVibrated has the opposite sense to the saved key of the same name: saved
    // 0 goes with true, saved 1 with false.
    if (auto* g = gameControll::instance) g->isVibrated = true;
    picture(btOffVibrate, defaultBtVibrate);
    sendToggle("setting_vibrate", true);
  } else {
    pl::Prefs::SetInt("isVibrated", 1);
    if (auto* g = gameControll::instance) g->isVibrated = false;
    picture(btOffVibrate, afterBtVibrate);
    sendToggle("setting_vibrate", false);
  }
}

void setting::BtLink(const std::string& url) {
  // A link that cannot be opened is logged, and the exception does not leave the button handler.
  try {
    pl::AppServices::openUrl(url);
  } catch (const std::exception& e) {
    pl::log::info(std::string("settings: opening the link failed: ") + e.what());
  }
}
