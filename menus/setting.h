#pragma once
// The settings panel `setting` (start screen and gameplay scene): sound effects, music and
// vibration toggles, each saved at once ("mute", "muteMusic", "isVibrated": 1 = off) and applied
// live, and a row of link buttons per platform. A toggle's picture shows its state: the default
// picture while on, the after picture while off.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/UI.h"

class setting : public pl::Behaviour {
  PL_CLASS(setting)
 public:
  pl::Ref<pl::UIImage> btMuteSound, btMuteMusic, btOffVibrate;
  std::string defaultBtMuteSound = "menus/sound_on", afterBtMuteSound = "menus/sound_off";
  std::string defaultBtMuteMusic = "menus/music_on", afterBtMuteMusic = "menus/music_off";
  std::string defaultBtVibrate = "menus/vibrate_on", afterBtVibrate = "menus/vibrate_off";
  pl::Ref<pl::GameObject> listBtLinkAndroid, listBtLinkIOS;

  void start() override;

  void offSoundEffect();
  void offMusic();
  void offVibrate();
  void BtLink(const std::string& url);
};
