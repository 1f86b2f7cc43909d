#pragma once
// The start screen (scene 0): coin balance and level label, rental expiry at the start of the
// session in which a rental ends, the Play / Select level loading bar into the gameplay scene,
// and the buttons that open the other menus. Panels are called directly and skipped when absent;
// the ad scheduler's interstitial gate lets the action run at once while no scheduler is in the
// scene, and otherwise runs it as the interstitial's stored close action.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/media/Camera.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/UI.h"

class ControllerBtStart;

class controllStart : public pl::Registered<controllStart> {
  PL_CLASS(controllStart)
 public:
  pl::Ref<pl::GameObject> panelSetting, panelShop, panelGifBox, popupSpin, popupDaily, panelLoading;
  pl::Ref<pl::GameObject> btPlay, btSelect, imgOfBtPlay;
  pl::Ref<pl::GameObject> btOpenFaceBook;
  pl::Ref<pl::GameObject> Error;
  pl::Ref<pl::UISlider> sliderLoadding;
  int session = 0;
  pl::Ref<pl::UIText> textCoin, texrCoinGiftBox, textLevel;
  pl::Ref<ControllerBtStart> CBtStart;
  std::string str;

  void awake() override;
  void start() override;

  void updateCoin();
  void btSetting();
  void ActionOpenSetting();
  void offSetting();
  void BtPlay();
  void selectLevel();
  void LoadType2();
  void loadScenes(float n);
  void loadS(float n);
  void btOpenShop();
  void ActionOpenShop();
  void OpenShop_();
  void closeShop();
  void btWatchVideo();
  void ActionOpenGiftBox();
  void video();
  void closePanelGiftBox();
  void moveTextError();
  void OpenFaceBook();
  void btUnlock();
  void OpenPopupSpin();
  void ActionOpenSpin();
  void OpenPopupDaily();
  void ActionOpenDaily();
  bool CheckShowShop();

  pl::Routine waitShowLink();

  // The ad scheduler's rule for menu buttons: `action` runs now, or when the interstitial shown
  // first closes (then through the stored action `closeAction`, "controllStart.Action...").
  static void interstitialGate(const std::string& closeAction, const std::function<void()>& action);

 private:
  bool loading_ = false;
  void showButtons(bool on);
};

// Wobbles the start buttons in turn with a punch rotation.
class ControllerBtStart : public pl::Behaviour {
  PL_CLASS(ControllerBtStart)
 public:
  std::vector<pl::Ref<pl::GameObject>> listBT;
  void StartRun();
  pl::Routine waitV();
 private:
  pl::RoutineId running_{};
};

// Camera size by the screen's aspect: 5.5 below 1.7 (narrow screens see more height), else 4.6.
class MatchWidth : public pl::Behaviour {
  PL_CLASS(MatchWidth)
 public:
  pl::Ref<pl::Camera> m_camera;
  void start() override;
};

// Shows the Android object and hides the iOS one.
class OnOffWithDevice : public pl::Behaviour {
  PL_CLASS(OnOffWithDevice)
 public:
  pl::Ref<pl::GameObject> Android, IOS;
  void onEnable() override;
};

// Moves a button clear of a notch: when the safe area is narrower than the screen.
class ChangePositionBt : public pl::Behaviour {
  PL_CLASS(ChangePositionBt)
 public:
  pl::Ref<pl::UIRect> rec;
  void onEnable() override;
};

// Keeps its scene object (its root) alive across scene loads. Coming back to the scene that made
// it creates a second copy; the copy whose root name is already kept removes itself.
class DontDestroy : public pl::Behaviour {
  PL_CLASS(DontDestroy)
 public:
  void awake() override;
};
