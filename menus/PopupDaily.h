#pragma once
// The daily challenge popup of the start screen: seven day levels, one per button
// (BtOfDailyChange), opened one more for each distinct day the game was played after the first.
// Each day level keeps its best stars apart from the campaign's; their sum fills the star bar
// and pays three one-time gifts: 2000 coins at 6 stars, 5 energy at 15, and bullet 3 for 10000
// sessions, put in use at once, at 21.
#include <array>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/media/UI.h"

class PopupDaily : public pl::Registered<PopupDaily> {
  PL_CLASS(PopupDaily)
 public:
  pl::Ref<pl::UIImage> imgSlider;
  std::vector<pl::Ref<pl::UIImage>> listImgGift;
  std::vector<std::string> listSpriteGift;
  pl::Ref<pl::UIText> textCoin;
  pl::Ref<pl::GameObject> Notification, imgC, imgE, imgD;
  pl::Ref<pl::UIText> textNotification;
  std::string starAf = "ui/star", starDf = "ui/star_empty";
  std::string spriteBtAf = "daily/button", spriteBtDf = "daily/button_locked";
  std::string spriteBtFakeAf = "daily/overlay_open", spriteBtFakeDf = "daily/overlay_locked";
  float value = 0;
  float maxvalue = 30;

  static constexpr int kDays = 7;

  void awake() override;
  void onEnable() override;

  void SetStarBar();
  void UpdateCoin(int n);
  void moveNotification(int type);
  void Close();

  // The sum of the saved best stars of day levels 1 to 7.
  static int starsOfAllDays();

 private:
  void bindChildren();
  float notificationY_ = 0;
};
