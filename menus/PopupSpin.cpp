#include "menus/PopupSpin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ads/ads.h"
#include "menus/controllStart.h"
#include "menus/popupParts.h"
#include "menus/risingNotice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/WallClock.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Tween.h"
#include "platform/data/JsonMapper.h"
#include "state/ConfigRecords.h"
#include "state/Data.h"

PL_REGISTER(PopupSpin) {
  c.field("targetTranform", &PopupSpin::targetTranform);
  c.field("btnFree", &PopupSpin::btnFree);
  c.field("textCoinNomal", &PopupSpin::textCoinNomal);
  c.field("textTimer", &PopupSpin::textTimer);
  c.field("textNotification", &PopupSpin::textNotification);
  c.field("txtCoinRewards", &PopupSpin::txtCoinRewards);
  c.field("timeStop", &PopupSpin::timeStop);
  c.field("TimeTam", &PopupSpin::TimeTam);
  c.field("rotate", &PopupSpin::rotate);
  c.field("rotationEffectBegin", &PopupSpin::rotationEffectBegin);
  c.field("rotationRoundEnd", &PopupSpin::rotationRoundEnd);
  c.field("rotationAngle", &PopupSpin::rotationAngle);
  c.field("rotationSpeed", &PopupSpin::rotationSpeed);
  c.field("rewardId", &PopupSpin::rewardId);
  c.field("rotationRound", &PopupSpin::rotationRound);
  c.field("configCountId", &PopupSpin::configCountId);
  c.field("configRoundStart", &PopupSpin::configRoundStart);
  c.field("configRoundEnd", &PopupSpin::configRoundEnd);
  c.field("angleStop", &PopupSpin::angleStop);
  c.field("percentRewards", &PopupSpin::percentRewards);
  c.field("valueRewards", &PopupSpin::valueRewards);
  c.field("isFreeTurn", &PopupSpin::isFreeTurn);
  c.field("sec", &PopupSpin::sec);
  c.field("min", &PopupSpin::min);
  c.field("hour", &PopupSpin::hour);
  c.field("secondsQuit", &PopupSpin::secondsQuit);
  c.field("imgAds", &PopupSpin::imgAds);
  c.field("textSpin", &PopupSpin::textSpin);
  c.field("Notification", &PopupSpin::Notification);
  c.field("imgC", &PopupSpin::imgC);
  c.field("imgB", &PopupSpin::imgB);
  c.field("imgE", &PopupSpin::imgE);
  c.field("imgI", &PopupSpin::imgI);
  c.field("listI1", &PopupSpin::listI1);
  c.field("AF", &PopupSpin::AF);
  c.field("DF", &PopupSpin::DF);
  c.field("labelRadius", &PopupSpin::labelRadius);
  c.op("BtSpin", &PopupSpin::BtSpin);
  c.op("FreeSpin", &PopupSpin::FreeSpin);
  c.op("StartedSpin", &PopupSpin::StartedSpin);
  c.op("CheckHasReward", &PopupSpin::CheckHasReward);
  c.op("ChooseRandom", &PopupSpin::ChooseRandom);
  c.op("SetAngleStop", &PopupSpin::SetAngleStop);
  c.op("LuckySpinRotation", &PopupSpin::LuckySpinRotation);
  c.op("OnSpinCompleted", &PopupSpin::OnSpinCompleted);
  c.op("ShowReward", &PopupSpin::ShowReward);
  c.op("UpdateCoin", &PopupSpin::UpdateCoin);
  c.op("moveNotification", &PopupSpin::moveNotification);
  c.op("Close", &PopupSpin::Close);
  c.op("BtBonusCoin", &PopupSpin::BtBonusCoin);
  c.op("OffImgAds", &PopupSpin::OffImgAds);
  c.op("OnImgAds", &PopupSpin::OnImgAds);
  c.op("StartRun", &PopupSpin::StartRun);
  c.op("StartSpin", &PopupSpin::StartSpin);
  c.op("SnapToCoinStore", &PopupSpin::SnapToCoinStore);
}

namespace {

// The prize of each list position when the saved list is shorter than the wheel: segment 6
// infinite shots, 1 coins, 2 energy, 3 coins, 4 ice bullets, 5 coins.
constexpr std::array<int, 6> kDefaultAmounts{2, 100, 4, 250, 20, 1000};
constexpr float kDefaultWeight = 10;
// Where each label i of `txtCoinRewards` belongs: labels show valueRewards[i], which pay
// segments 1, 3, 5, 6, 2 and 4.
constexpr std::array<int, 6> kLabelSegment{1, 3, 5, 6, 2, 4};

float safeWeight(float w) { return std::isfinite(w) && w > 0 ? w : 0.0f; }

}  // namespace

// Scene data may name every part; a part left unnamed is the descendant named after its field,
// so the popup works wherever its template is placed and whatever its root is called.
void PopupSpin::bindChildren() {
  pl::GameObject* root = gameObject();
  bindBelow(root, targetTranform, "targetTranform");
  bindBelow(root, btnFree, "btnFree");
  bindBelow(root, textCoinNomal, "textCoinNomal");
  bindBelow(root, textTimer, "textTimer");
  bindBelow(root, textNotification, "textNotification");
  bindBelow(root, imgAds, "imgAds");
  bindBelow(root, textSpin, "textSpin");
  bindBelow(root, Notification, "Notification");
  bindBelow(root, imgC, "imgC");
  bindBelow(root, imgB, "imgB");
  bindBelow(root, imgE, "imgE");
  bindBelow(root, imgI, "imgI");
  if (txtCoinRewards.empty())
    if (pl::GameObject* list = findBelow(root, "txtCoinRewards"))
      for (pl::GameObject* c : list->children())
        if (auto* t = c->getComponent<pl::UIText>()) txtCoinRewards.emplace_back(t);
  // Buttons without a bound call get the popup's own: spin, and close.
  auto bindClick = [&](pl::UIButton* b, const char* op) {
    if (b && b->onClick.empty()) b->onClick = pl::Call{pl::Ref<pl::GameObject>(root), "PopupSpin", op, {}};
  };
  bindClick(btnFree.get(), "BtSpin");
  if (pl::GameObject* close = findBelow(root, "btClose")) bindClick(close->getComponent<pl::UIButton>(), "Close");
  if (listI1.empty())
    if (pl::GameObject* list = findBelow(root, "listI1"))
      for (pl::GameObject* c : list->children())
        if (auto* img = c->getComponent<pl::UIImage>()) listI1.emplace_back(img);
}

void PopupSpin::awake() {
  claimInstance();
  bindChildren();
  if (configCountId < 1 || configCountId > 6) {
    pl::log::error("spin: configCountId " + std::to_string(configCountId) + " is not 1 to 6; the wheel uses 6");
    configCountId = 6;
  }
  // The saved list fixes the six segments; positions it does not have keep the built-in prize.
  const std::string text = Data::Data_spin.get();
  // Nothing saved, or a list that cannot be read: the whole wheel keeps its built-in prizes.
  listDataSpin list;
  list.Spin.clear();
  if (!text.empty() && text != "_") {
    listDataSpin saved;
    if (pl::json::tryParse(text, saved, "spin list")) list = saved;
  }
  if (list.Spin.size() < 6)
    pl::log::info("spin: the saved list has " + std::to_string(list.Spin.size()) +
                  " entries; the wheel's other segments keep their built-in prizes");
  std::array<int, 6> amount = kDefaultAmounts;
  for (size_t j = 0; j < 6; ++j) {
    const bool have = j < list.Spin.size();
    amount[j] = have ? list.Spin[j].valueReward : kDefaultAmounts[j];
    percentRewards[j] = have ? safeWeight(list.Spin[j].percentRewards) : kDefaultWeight;
  }
  valueRewards = {amount[1], amount[3], amount[5], amount[0], amount[2], amount[4]};
  for (size_t i = 0; i < txtCoinRewards.size() && i < 6; ++i)
    if (txtCoinRewards[i]) txtCoinRewards[i]->text = "+" + std::to_string(valueRewards[i]);
  TimeTam = timeStop;
  if (Notification) notificationY_ = Notification->localPosition().y;
  created_ = true;
  placeLabels();
}

void PopupSpin::onEnable() {
  if (auto* a = ads::instance) a->hideBanner();
  if (Data::firstOpenSpin.get()) {
    timeStop = Data::secondsQuitSpin.get();
    // A saved moment of leaving comes with a freshly saved countdown: the time away is the whole
    // seconds since then, or none when it cannot be read or does not lie in the past (a clock
    // turned back; the earlier time away is already in the saved countdown). Without one the
    // popup was hidden without saving since its last opening, so the saved countdown is the one
    // that opening started from and the time away counted then still applies.
    const std::string quit = pl::Prefs::GetString("dateQuit", "");
    if (!quit.empty()) {
      secondsQuit = 0;
      int64_t left = 0;
      if (!pl::wallClock::parse(quit, left)) {
        pl::log::error("spin: the saved leaving time '" + quit + "' cannot be read; no time away is counted");
      } else {
        const int64_t away = pl::wallClock::now() - left;
        if (away > 0) secondsQuit = static_cast<int>(std::min<int64_t>(away, 1000000000));
      }
      pl::Prefs::SetString("dateQuit", "");
    }
    const int64_t rest = static_cast<int64_t>(timeStop) - secondsQuit;
    timeStop = static_cast<int>(std::max<int64_t>(rest, -1));
    if (timeStop <= 0) {
      showTimer(0);
      setFree();
    } else {
      OnImgAds();
      startCountdown();
    }
  } else {
    showTimer(0);
    setFree();
  }
  if (textCoinNomal) textCoinNomal->text = std::to_string(pl::Prefs::GetInt("coin", 0));
  StartRun();
}

// Close() saves the countdown and BtBonusCoin() does not; a popup still open when the game
// quits (or its scene goes) saves it with the moment of leaving, so that time counts. A hidden
// popup saved what it had to when it was hidden.
void PopupSpin::onDisable() {
  if (created_ && gameObject()->destroyed()) saveCountdown();
}

void PopupSpin::saveCountdown() {
  Data::secondsQuitSpin.set(timeStop);
  pl::Prefs::SetString("dateQuit", pl::wallClock::format(pl::wallClock::now()));
}

void PopupSpin::update() {
  if (rotate && !LuckySpinRotation(rewardId)) {
    rotate = false;
    OnSpinCompleted();
  }
  placeLabels();
}

void PopupSpin::BtSpin() {
  if (rotate) return;  // the wheel is turning: the button is not clickable
  if (!Data::firstOpenSpin.get()) Data::firstOpenSpin.set(true);
  if (isFreeTurn) {
    StartedSpin();
    OnImgAds();
    return;
  }
  ads* a = ads::instance;
  if (a && a->videoLoadEd && a->showVideo("PopupSpin.FreeSpin", "popup_spin", "_")) return;
  if (auto* s = controllStart::instance) s->moveTextError();
  if (a) a->RequestRewarded("popup_spin");
}

void PopupSpin::FreeSpin() { StartedSpin(); }

bool PopupSpin::StartedSpin() {
  if (rotate) return false;
  CheckHasReward();
  if (btnFree) btnFree->interactable = false;
  freeSpinRunning_ = isFreeTurn;
  rotate = true;
  return true;
}

void PopupSpin::CheckHasReward() {
  rewardId = ChooseRandom(percentRewards) + 1;
  if (rewardId > configCountId) rewardId %= configCountId;
  SetAngleStop();
}

void PopupSpin::SetAngleStop() { angleStop = static_cast<float>((360 / configCountId) * rewardId); }

int PopupSpin::ChooseRandom(const std::array<float, 6>& probs) { return chooseIndex(probs, pl::Random::value()); }

int PopupSpin::chooseIndex(const std::array<float, 6>& probs, float u) {
  float sum = 0;
  for (float w : probs) sum += safeWeight(w);
  float r = sum * std::clamp(u, 0.0f, 1.0f);
  for (size_t i = 0; i < probs.size(); ++i) {
    const float w = safeWeight(probs[i]);
    if (r < w) return static_cast<int>(i);
    r -= w;
  }
  // A roll past the last weight (rounding) takes the last index, unless that weight is 0: a
  // segment without weight stays unreachable, so the last index that has one is taken.
  for (size_t i = probs.size(); i-- > 0;)
    if (safeWeight(probs[i]) > 0) return static_cast<int>(i);
  return static_cast<int>(probs.size()) - 1;
}

void PopupSpin::turn(float step) {
  wheelAngle_ = std::fmod(wheelAngle_ - step, 360.0f);
  if (wheelAngle_ < 0) wheelAngle_ += 360.0f;
  if (wheelAngle_ >= 360.0f) wheelAngle_ = 0;
  if (targetTranform) targetTranform->setLocalEulerAngles({0, 0, wheelAngle_});
}

bool PopupSpin::LuckySpinRotation(int targetId) {
  // Acceleration over the first 120 degrees.
  if (!rotationEffectBegin) {
    if (rotationAngle < 120) {
      const float step = rotationAngle / 120 * rotationSpeed;
      turn(step);
      rotationAngle += step > 0 ? step : 1;
      if (rotationAngle < 120) return true;
    }
    rotationEffectBegin = true;
    rotationAngle = 0;
  }
  // Top speed until stopping may begin.
  if (!(targetId >= 1 && rotationRound >= configRoundStart)) {
    turn(rotationSpeed);
    if (rotationAngle >= 360) {
      ++rotationRound;
      rotationAngle = 0;
    } else {
      rotationAngle += rotationSpeed;
    }
    return true;
  }
  if (!rotationRoundEnd) {
    // Snap onto the zero angle, then set up the deceleration in the frame it stands there.
    if (wheelAngle_ > 0) {
      turn(std::min(rotationSpeed, wheelAngle_));
      return true;
    }
    rotationAngle = 0;
    rotationRound = configRoundEnd * 360 - (360 / configCountId) * targetId;
    rotationRoundEnd = true;
    return true;
  }
  // Linear deceleration over rotationRound degrees.
  const float total = static_cast<float>(rotationRound);
  if (rotationAngle >= total) {
    rotationRound = 0;
    rotationAngle = 0;
    rotationRoundEnd = false;
    rotationEffectBegin = false;
    return false;
  }
  float step = std::clamp(rotationSpeed * (1 - rotationAngle / total), 0.1f, std::max(rotationSpeed, 0.1f));
  // The last step ends on the segment instead of running past it.
  step = std::min(step, total - rotationAngle);
  turn(step);
  rotationAngle += step;
  return true;
}

void PopupSpin::OnSpinCompleted() {
  pl::Prefs::Transaction saveTogether;  // the payout with the countdown it starts
  ShowReward();
  if (btnFree) btnFree->interactable = true;
  pl::Time::setTimeScale(1);
  if (freeSpinRunning_) {
    freeSpinRunning_ = false;
    isFreeTurn = false;
    OnImgAds();
    timeStop = TimeTam;
    startCountdown();
  }
}

void PopupSpin::ShowReward() {
  switch (rewardId) {
    case 1: UpdateCoin(valueRewards[0]); break;
    case 3: UpdateCoin(valueRewards[1]); break;
    case 5: UpdateCoin(valueRewards[2]); break;
    case 2: moveNotification(valueRewards[4], 2); break;
    case 4: moveNotification(valueRewards[5], 3); break;
    default: moveNotification(valueRewards[3], 1); break;
  }
}

void PopupSpin::UpdateCoin(int n) {
  const int coin = pl::Prefs::AddInt("coin", n, 0);
  if (textCoinNomal) textCoinNomal->text = std::to_string(coin);
  moveNotification(n, 4);
}

void PopupSpin::moveNotification(int n, int type) {
  if (textNotification) textNotification->text = "+" + std::to_string(n);
  show(imgB, type == 1);
  show(imgE, type == 2);
  show(imgI, type == 3);
  show(imgC, type != 1 && type != 2 && type != 3);
  if (type == 1) pl::Prefs::AddInt("count_infinite", valueRewards[3], 0);
  else if (type == 2) pl::Prefs::AddInt("count_enegry", valueRewards[4], 0);
  else if (type == 3) pl::Prefs::AddInt("bullectIce", valueRewards[5], 0);
  showRisingNotice(Notification, notificationY_);
}

void PopupSpin::Close() {
  if (auto* s = controllStart::instance) s->updateCoin();
  saveCountdown();
  if (auto* a = ads::instance) a->showBanner();
  gameObject()->setActive(false);
}

void PopupSpin::BtBonusCoin() { gameObject()->setActive(false); }

void PopupSpin::OffImgAds() {
  show(imgAds, false);
  show(textSpin, true);
}

void PopupSpin::OnImgAds() {
  show(imgAds, true);
  show(textSpin, false);
}

void PopupSpin::StartRun() {
  stopRoutine(lights_);
  lights_ = startRoutine(waitON());
}

pl::Routine PopupSpin::waitON() {
  for (size_t i = 0;; i = (i + 1) % 3) {
    for (size_t k = 0; k < listI1.size() && k < 3; ++k)
      if (listI1[k]) listI1[k]->sprite = k == i ? AF : DF;
    co_await pl::WaitSeconds{0.4f};
  }
}

void PopupSpin::startCountdown() {
  stopRoutine(countdown_);
  countdown_ = startRoutine(stopWatch());
}

pl::Routine PopupSpin::stopWatch() {
  for (;;) {
    if (timeStop >= 0) {
      --timeStop;
      showTimer(timeStop);
      co_await pl::WaitSeconds{1};
    } else {
      showTimer(0);
      setFree();
      co_return;
    }
  }
}

void PopupSpin::showTimer(int value) {
  sec = value % 60;
  hour = value / 3600;
  min = value / 60 - hour * 60;
  if (textTimer) textTimer->text = timerText(hour, min, sec);
}

std::string PopupSpin::timerText(int h, int m, int s) {
  // The last second of a countdown reads -1; the timer shows it as zero.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", std::max(h, 0), std::max(m, 0), std::max(s, 0));
  return buf;
}

void PopupSpin::setFree() {
  isFreeTurn = true;
  OffImgAds();
}

// Labels are not drawn rotated: each is moved round the wheel's centre with it instead, staying
// on its segment (segment k lies at 90 - 60k degrees on the unturned wheel, so that turning the
// wheel by 60k brings it under the pointer at the top).
void PopupSpin::placeLabels() {
  const float segment = 360.0f / static_cast<float>(configCountId);
  for (size_t i = 0; i < txtCoinRewards.size() && i < kLabelSegment.size(); ++i) {
    if (!txtCoinRewards[i]) continue;
    pl::GameObject* holder = txtCoinRewards[i]->gameObject();
    const float deg = 90.0f - segment * static_cast<float>(kLabelSegment[i]) + wheelAngle_;
    const float rad = deg * 3.14159265f / 180.0f;
    const float units = labelRadius / pl::UIRect::kPixelsPerUnit;
    holder->setLocalPosition({units * std::cos(rad), units * std::sin(rad), 0});
  }
}
