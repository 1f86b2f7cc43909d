/*
 * Shows one day of the daily challenge and starts it on a tap. awake() gets the day number from
 * the object's name, finds the images among the children and copies the sprite names from the
 * popup. refresh() then draws the button from the saved day count and stars each time it is
 * enabled. Ontap() checks the same isOpen() rule before it stores the choice and asks the start
 * screen to load the level.
 */
#include "menus/BtOfDailyChange.h"

#include "menus/PopupDaily.h"
#include "menus/controllStart.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "state/ConfigRecords.h"
#include "state/Data.h"

PL_REGISTER(BtOfDailyChange) {
  c.field("index_", &BtOfDailyChange::index_);
  c.field("Me", &BtOfDailyChange::Me);
  c.field("img0", &BtOfDailyChange::img0);
  c.field("img1", &BtOfDailyChange::img1);
  c.field("img2", &BtOfDailyChange::img2);
  c.field("img3", &BtOfDailyChange::img3);
  c.field("img4", &BtOfDailyChange::img4);
  c.field("Af", &BtOfDailyChange::Af);
  c.field("Df", &BtOfDailyChange::Df);
  c.field("AfFake", &BtOfDailyChange::AfFake);
  c.field("DfFake", &BtOfDailyChange::DfFake);
  c.field("starAf", &BtOfDailyChange::starAf);
  c.field("starDf", &BtOfDailyChange::starDf);
  c.field("imgBossAf", &BtOfDailyChange::imgBossAf);
  c.field("transform", &BtOfDailyChange::transform);
  // awake() wires the click to this operation by its text name, so the two must be renamed
  // together.
  c.op("Ontap", &BtOfDailyChange::Ontap);
  c.op("refresh", &BtOfDailyChange::refresh);
}

void BtOfDailyChange::awake() {
  pl::GameObject* go = gameObject();
  transform.reset(go);
  if (!Me) Me.reset(go->getComponent<pl::UIButton>());
  // Replaces any click action set in the scene data, and is wired for locked buttons too; Ontap()
  // does the refusing.
  if (Me) Me->onClick = pl::Call{pl::Ref<pl::GameObject>(go), "BtOfDailyChange", "Ontap", {}};
  if (auto n = configRecords::parseInt(go->name()); n && *n >= 1 && *n <= PopupDaily::kDays) {
    index_ = *n;
  } else {
    // Not a day number: the button stays locked.
    pl::log::error("daily button '" + go->name() + "': its name is not a day level number 1 to 7; it stays locked");
    index_ = 0;
  }
  // Slot i takes child i, so the order of the children matters: the first is the badge, the next
  // three the stars and the fifth the img4 face. Images already set in the data are kept and do
  // not shift the others.
  pl::Ref<pl::UIImage>* imgs[] = {&img0, &img1, &img2, &img3, &img4};
  const auto& kids = go->children();
  for (size_t i = 0; i < 5; ++i)
    if (!*imgs[i] && i < kids.size()) imgs[i]->reset(kids[i]->getComponent<pl::UIImage>());
  // The popup claims its instance in its own awake(), which may not have run yet, so the parents
  // are searched as a fallback.
  PopupDaily* popup = PopupDaily::instance;
  if (!popup) popup = go->getComponentInParent<PopupDaily>();
  if (popup) {
    Af = popup->spriteBtAf;
    Df = popup->spriteBtDf;
    AfFake = popup->spriteBtFakeAf;
    DfFake = popup->spriteBtFakeDf;
    starAf = popup->starAf;
    starDf = popup->starDf;
  }
}

void BtOfDailyChange::onEnable() { refresh(); }

// With a saved day count of 2, button 3 is open (2 + 1 >= 3) and button 4 is not. The index_ >= 1
// test is needed because the 0 of a misnamed button would pass the comparison.
bool BtOfDailyChange::isOpen() const { return index_ >= 1 && pl::Prefs::GetInt("day", 0) + 1 >= index_; }

void BtOfDailyChange::refresh() {
  auto* face = gameObject()->getComponent<pl::UIImage>();
  if (isOpen()) {
    if (face) face->sprite = Af;
    if (img4) img4->sprite = AfFake;
    if (img0) img0->sprite = imgBossAf;
  } else {
    if (face) face->sprite = Df;
    if (img4) img4->sprite = DfFake;
  }
  if (img0) img0->gameObject()->setActive(isOpen());
  // Two stars light img1 and img2 and leave img3 dark. A record outside 0 to 3 lights none,
  // whereas the popup's total clamps it into that range.
  const int s = index_ >= 1 ? Data::GetStarOfLevelDaily(index_) : 0;
  if (img1) img1->sprite = s >= 1 && s <= 3 ? starAf : starDf;
  if (img2) img2->sprite = s >= 2 && s <= 3 ? starAf : starDf;
  if (img3) img3->sprite = s == 3 ? starAf : starDf;
}

void BtOfDailyChange::Ontap() {
  if (!isOpen()) return;
  // Both values are stored before the load is requested, and they stay stored even if no start
  // screen exists.
  Data::LevelSelectInDaily.set(index_);
  Data::TypePlay.set(2);
  if (auto* s = controllStart::instance) s->LoadType2();
  else pl::log::error("daily button " + std::to_string(index_) + ": no start screen to load the day level");
}
