/*
 * Sums the day levels' saved stars whenever the popup is enabled, fills the bar and pays the gifts
 * reached. SetStarBar drives this: it pays the coin gift through UpdateCoin, while
 * moveNotification both announces a gift and grants the energy or the bullet. The saved paid flags
 * keep a gift from being paid again at the next opening. SetStarBar relies on awake having bound
 * the parts and noted the notice's height.
 */
#include "menus/PopupDaily.h"

#include <algorithm>

#include "ads/ads.h"
#include "menus/controllStart.h"
#include "menus/popupParts.h"
#include "menus/risingNotice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Tween.h"
#include "state/Data.h"

PL_REGISTER(PopupDaily) {
  c.field("imgSlider", &PopupDaily::imgSlider);
  c.field("listImgGift", &PopupDaily::listImgGift);
  c.field("listSpriteGift", &PopupDaily::listSpriteGift);
  c.field("textCoin", &PopupDaily::textCoin);
  c.field("Notification", &PopupDaily::Notification);
  c.field("imgC", &PopupDaily::imgC);
  c.field("imgE", &PopupDaily::imgE);
  c.field("imgD", &PopupDaily::imgD);
  c.field("textNotification", &PopupDaily::textNotification);
  c.field("starAf", &PopupDaily::starAf);
  c.field("starDf", &PopupDaily::starDf);
  c.field("spriteBtAf", &PopupDaily::spriteBtAf);
  c.field("spriteBtDf", &PopupDaily::spriteBtDf);
  c.field("spriteBtFakeAf", &PopupDaily::spriteBtFakeAf);
  c.field("spriteBtFakeDf", &PopupDaily::spriteBtFakeDf);
  c.field("value", &PopupDaily::value);
  c.field("maxvalue", &PopupDaily::maxvalue);
  c.op("SetStarBar", &PopupDaily::SetStarBar);
  c.op("UpdateCoin", &PopupDaily::UpdateCoin);
  c.op("moveNotification", &PopupDaily::moveNotification);
  c.op("Close", &PopupDaily::Close);
}

namespace {

struct Gift {
  int stars;
  // Refers to the flag in Data itself, so setting it through a Gift marks the saved one.
  const Data::BoolValue& paid;
};

}  // namespace

// A part left unnamed in scene data is the descendant named after its field.
void PopupDaily::bindChildren() {
  pl::GameObject* root = gameObject();
  bindBelow(root, imgSlider, "imgSlider");
  bindBelow(root, textCoin, "textCoin");
  bindBelow(root, textNotification, "textNotification");
  bindBelow(root, Notification, "Notification");
  bindBelow(root, imgC, "imgC");
  bindBelow(root, imgE, "imgE");
  bindBelow(root, imgD, "imgD");
  if (pl::GameObject* close = findBelow(root, "btClose"))
    if (auto* b = close->getComponent<pl::UIButton>(); b && b->onClick.empty())
      b->onClick = pl::Call{pl::Ref<pl::GameObject>(root), "PopupDaily", "Close", {}};
  // Child order decides which image belongs to which gift, and a child without a UIImage is
  // skipped, moving later ones up a place.
  if (listImgGift.empty())
    if (pl::GameObject* list = findBelow(root, "listImgGift"))
      for (pl::GameObject* c : list->children())
        if (auto* img = c->getComponent<pl::UIImage>()) listImgGift.emplace_back(img);
}

void PopupDaily::awake() {
  claimInstance();
  bindChildren();
  // Written as a negation so that NaN is refused too; SetStarBar divides by this value.
  if (!(maxvalue > 0)) {
    pl::log::error("daily: maxvalue must be above 0; the bar holds 30 stars");
    maxvalue = 30;
  }
  value = maxvalue;
  // Taken before any notice has run, as the height handed to showRisingNotice each time.
  if (Notification) notificationY_ = Notification->localPosition().y;
}

void PopupDaily::onEnable() {
  if (auto* a = ads::instance) a->hideBanner();
  SetStarBar();
}

int PopupDaily::starsOfAllDays() {
  int sum = 0;
  // A saved record outside 0..3 counts as what a level can give.
  for (int day = 1; day <= kDays; ++day) sum += std::clamp(Data::GetStarOfLevelDaily(day), 0, 3);
  return sum;
}

void PopupDaily::SetStarBar() {
  pl::Prefs::Transaction saveTogether;  // a gift marked taken is a gift paid
  if (textCoin) textCoin->text = std::to_string(pl::Prefs::GetInt("coin", 0));
  const int stars = starsOfAllDays();
  value = std::min(static_cast<float>(stars), 30.0f);
  // With maxvalue at 30, 15 stars fill half the bar, and the highest sum, 7 x 3 = 21, fills 0.7 of
  // it.
  if (imgSlider) imgSlider->setFillAmount(value / maxvalue);
  // Each threshold reached shows its gift as reached and pays it the first time; every gift
  // due is paid in this one refresh, and the notice shows the last of them.
  const Gift gifts[] = {{6, Data::GetGift6Star}, {15, Data::GetGift15Star}, {21, Data::GetGift21Star}};
  for (int i = 0; i < 3; ++i) {
    // The thresholds must stay in ascending order, since the first one missed ends the loop: 16
    // stars handle the gifts at 6 and 15 and stop at 21.
    if (stars < gifts[i].stars) break;
    if (i < static_cast<int>(listImgGift.size()) && listImgGift[i] && i < static_cast<int>(listSpriteGift.size()))
      listImgGift[i]->sprite = listSpriteGift[i];
    // Checked after the sprite is set, so a gift paid earlier still shows as reached.
    if (gifts[i].paid.get()) continue;
    gifts[i].paid.set(true);
    if (i == 0) UpdateCoin(2000);
    moveNotification(i + 1);
  }
}

void PopupDaily::UpdateCoin(int n) {
  const int coin = pl::Prefs::AddInt("coin", n, 0);
  if (textCoin) textCoin->text = std::to_string(coin);
}

// Types 2 and 3 grant their gift on each call without looking at the paid flag, so the caller must
// check it first; type 1 only announces coins that UpdateCoin has added.
void PopupDaily::moveNotification(int type) {
  show(imgC, type == 1);
  show(imgE, type == 2);
  show(imgD, type == 3);
  // Bullet 3 has no amount to show. The other types switch the text back on after a type 3 notice
  // has hidden it.
  if (textNotification) textNotification->gameObject()->setActive(type != 3);
  if (type == 1) {
    if (textNotification) textNotification->text = "+2000";
  } else if (type == 2) {
    pl::Prefs::AddInt("count_enegry", 5, 0);
    if (textNotification) textNotification->text = "+5";
  } else if (type == 3) {
    // Bullet 3 rented for 10000 sessions and put in use.
    pl::Prefs::SetInt("boughtBullet3", 1);
    // The term is stored as a session number, not as a count left: in session 40 it becomes 10040.
    pl::Prefs::SetInt("bullet3_RentalTerm", pl::addSaturated(pl::Prefs::GetInt("session", 0), 10000));
    pl::Prefs::SetInt("idBullet", 2);
  }
  showRisingNotice(Notification, notificationY_);
}

// Brings back the banner that onEnable hid, and has the start screen update its coins, which a
// gift may have raised meanwhile.
void PopupDaily::Close() {
  if (auto* s = controllStart::instance) s->updateCoin();
  if (auto* a = ads::instance) a->showBanner();
  gameObject()->setActive(false);
}
