#pragma once
// The lucky spin popup of the start screen: a wheel of six segments whose prizes and weights
// come from the saved spin list "data_spin". One spin is free; after it a countdown of `TimeTam`
// seconds runs, during which each spin costs a rewarded video. The countdown survives closing
// the popup and quitting: the remaining seconds and the wall-clock time of leaving are saved,
// and the time away is subtracted on the next opening.
//
// The segment is drawn by weight before the wheel moves; the wheel then accelerates, turns at
// top speed, snaps to its zero angle and decelerates onto the drawn segment, resting at a z
// rotation of 60 degrees x reward id. The prize goes into the saved counts and a notice rises.
#include <array>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/UI.h"

class PopupSpin : public pl::Registered<PopupSpin> {
  PL_CLASS(PopupSpin)
 public:
  pl::Ref<pl::GameObject> targetTranform;
  pl::Ref<pl::UIButton> btnFree;
  pl::Ref<pl::UIText> textCoinNomal, textTimer, textNotification;
  std::vector<pl::Ref<pl::UIText>> txtCoinRewards;
  int timeStop = 30;
  int TimeTam = 0;
  bool rotate = false;
  bool rotationEffectBegin = false;
  bool rotationRoundEnd = false;
  float rotationAngle = 0;
  float rotationSpeed = 100;
  int rewardId = 1;
  int rotationRound = 0;
  int configCountId = 6;
  int configRoundStart = 0;
  int configRoundEnd = 20;
  float angleStop = 0;
  std::array<float, 6> percentRewards{10, 10, 10, 10, 10, 10};
  std::array<int, 6> valueRewards{100, 250, 1000, 2, 4, 20};
  bool isFreeTurn = false;
  int sec = 0, min = 0, hour = 0;
  int secondsQuit = 0;
  pl::Ref<pl::GameObject> imgAds, textSpin;
  pl::Ref<pl::GameObject> Notification, imgC, imgB, imgE, imgI;
  std::vector<pl::Ref<pl::UIImage>> listI1;
  std::string AF = "spin/light_on", DF = "spin/light_off";
  // Segment labels sit on a circle of this radius (reference pixels) around the wheel's centre
  // and turn with it.
  float labelRadius = 120;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

  void BtSpin();
  void FreeSpin();
  bool StartedSpin();
  void CheckHasReward();
  void SetAngleStop();
  int ChooseRandom(const std::array<float, 6>& probs);
  // The weighted pick of ChooseRandom for a uniform value u in [0, 1].
  static int chooseIndex(const std::array<float, 6>& probs, float u);
  bool LuckySpinRotation(int targetId);
  void OnSpinCompleted();
  void ShowReward();
  void UpdateCoin(int n);
  void moveNotification(int n, int type);
  void Close();
  void BtBonusCoin();
  void OffImgAds();
  void OnImgAds();
  void StartRun();
  void StartSpin() {}
  void SnapToCoinStore() {}

  pl::Routine stopWatch();
  pl::Routine waitON();

  // The wheel's z angle in degrees, 0 to 360 (the wheel turns clockwise, so it falls).
  float wheelAngle() const { return wheelAngle_; }
  // "hh:mm:ss" of a countdown value, as the timer shows it.
  static std::string timerText(int hour, int min, int sec);

 private:
  void turn(float step);
  void showTimer(int value);
  void setFree();
  void startCountdown();
  void saveCountdown();
  void placeLabels();
  void bindChildren();

  float wheelAngle_ = 0;
  bool freeSpinRunning_ = false;  // the wheel turns for the free spin
  bool created_ = false;          // awake ran: the countdown is this popup's to save
  float notificationY_ = 0;       // the prize notice's resting height (local units)
  pl::RoutineId countdown_{}, lights_{};
};
