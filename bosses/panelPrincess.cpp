/*
 * Spins a highlight over the gifts on offer and pays the one it stops on. awake filters the icons
 * into l, and selectRewad starts waitSelect, which draws the stop step phu1, runs waitNext until
 * countT reaches it, then passes giftAt's answer to pay and pay's text to showCaption. The close
 * button is hidden at the start of a spin and comes back after the caption, or directly when there
 * is nothing to show.
 */
#include "bosses/panelPrincess.h"

#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "objects/addHeart.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Tween.h"
#include "player/player.h"
#include "state/Data.h"

PL_REGISTER(panelPrincess) {
  c.field("head", &panelPrincess::head);
  c.field("diamond", &panelPrincess::diamond);
  c.field("impotal", &panelPrincess::impotal);
  c.field("coin", &panelPrincess::coin);
  c.field("focus", &panelPrincess::focus);
  c.field("l", &panelPrincess::l);
  c.field("listGift", &panelPrincess::listGift);
  c.field("h1", &panelPrincess::h1);
  c.field("d1", &panelPrincess::d1);
  c.field("i1", &panelPrincess::i1);
  c.field("c1", &panelPrincess::c1);
  c.field("countT", &panelPrincess::countT);
  c.field("phu", &panelPrincess::phu);
  c.field("phu1", &panelPrincess::phu1);
  c.field("h", &panelPrincess::h);
  c.field("d", &panelPrincess::d);
  c.field("i", &panelPrincess::i);
  c.field("c", &panelPrincess::c);
  c.field("btClose", &panelPrincess::btClose);
  c.field("imgTextP", &panelPrincess::imgTextP);
  c.field("textRewardedP", &panelPrincess::textRewardedP);
  c.field("vtStart", &panelPrincess::vtStart);
  c.op("selectRewad", &panelPrincess::selectRewad);
  c.op("waitSelect", &panelPrincess::waitSelect);
}

namespace {
void show(const pl::Ref<pl::GameObject>& o, bool on) {
  if (o) o->setActive(on);
}
void setScale(pl::GameObject* o, float s) {
  if (o) o->setLocalScale({s, s, 1});
}
}  // namespace

// Runs once, when the panel first becomes active.
void panelPrincess::awake() {
  claimInstance();
  if (imgTextP) {
    vtStart = imgTextP->localPosition().y;
    imgTextP->setActive(false);
  }
  listGift = Data::princess_gift_list.get();
  // A plain substring search, so separators in the saved list don't matter: "heart,coin" offers
  // head and coin and hides the other two.
  const auto offered = [this](const std::string& name) { return listGift.find(name) != std::string::npos; };
  if (!offered(h1)) show(head, false);
  if (!offered(c1)) show(coin, false);
  if (!offered(d1)) show(diamond, false);
  if (!offered(i1)) show(impotal, false);
  if (gameControll* gc = gameControll::instance; gc && gc->countHeart == 4) show(head, false);
  l.clear();
  // This order is the order of the roulette; hidden icons are left out, so l holds just what can
  // be won.
  for (const auto* g : {&head, &diamond, &impotal, &coin})
    if (*g && (*g)->activeSelf()) l.push_back(*g);
  if (l.empty()) pl::log::error("panelPrincess: no gift on offer in \"" + listGift + "\"");
}

// Matches where the highlight ends: it starts on index 0 and moves one gift per step. With 3 gifts
// and a stop at step 8 both give 8 % 3 = 2, the third gift.
pl::GameObject* panelPrincess::giftAt(int stopStep) const {
  if (l.empty()) return nullptr;
  return l[static_cast<size_t>(stopStep) % l.size()].get();
}

void panelPrincess::selectRewad() { startRoutine(waitSelect()); }

// The index must lie within l; waitSelect returns early on an empty list before calling this.
void panelPrincess::highlight(int index) {
  for (const auto& g : l) setScale(g.get(), 1);
  h = d = i = c = false;
  pl::GameObject* g = l[static_cast<size_t>(index)].get();
  if (!g) return;
  if (focus) {
    pl::Vec3 p = focus->position();
    p.x = g->position().x;
    focus->setPosition(p);
  }
  setScale(g, 1.2f);
  if (g == head.get()) h = true;
  else if (g == diamond.get()) d = true;
  else if (g == impotal.get()) i = true;
  else if (g == coin.get()) c = true;
}

pl::Routine panelPrincess::waitSelect() {
  show(btClose, false);
  co_await pl::WaitRealSeconds{0.15};
  if (l.empty()) {
    // Nothing to spin over: the panel can only be closed.
    show(btClose, true);
    co_return;
  }
  countT = 0;
  phu1 = pl::Random::rangeInclusive(4, 11);
  highlight(0);
  // With a single gift 1 % 1 is 0, so the first step stays on that gift instead of running past
  // the end.
  phu = 1 % static_cast<int>(l.size());
  while (countT != phu1) co_await waitNext();
  showCaption(pay(giftAt(phu1)));
}

// At 0.3 s a step, a spin of 4 to 11 steps lasts 1.2 to 3.3 s.
pl::Routine panelPrincess::waitNext() {
  co_await pl::WaitRealSeconds{0.3};
  highlight(phu);
  phu += 1;
  if (phu >= static_cast<int>(l.size())) phu = 0;
  countT += 1;
}

std::string panelPrincess::pay(pl::GameObject* gift) {
  gameControll* gc = gameControll::instance;
  const auto addCoins = [gc](int amount) {
    pl::Prefs::SetInt("coin", pl::Prefs::GetInt("coin", 0) + amount);
    if (gc) gc->upDateCoin();
    if (levelControll* lc = levelControll::instance) lc->updateCoinInLevel(amount);
  };
  if (!gift) return "";
  if (gift == head.get()) {
    if (gc) {
      gc->countHeart += 1;
      gc->updateHeart();
      // Four lives is also the limit at which awake withdraws this gift.
      if (gc->countHeart == 4)
        if (addHeart* a = addHeart::instance) a->off();
    }
    return "You got 1 more chance";
  }
  if (gift == diamond.get()) {
    addCoins(100);
    return "You got 1 gem";
  }
  if (gift == impotal.get()) {
    if (player* p = player::instance) p->startImmortal();
    return "You got super power";
  }
  addCoins(50);
  return "You got 50 coin";
}

void panelPrincess::showCaption(const std::string& text) {
  if (textRewardedP) textRewardedP->text = text;
  // waitSelect hid the close button, so with no caption to animate it has to be shown here or the
  // panel could not be closed.
  if (!imgTextP) {
    show(btClose, true);
    return;
  }
  pl::GameObject* cap = imgTextP.get();
  cap->setActive(true);
  pl::tween::moveLocalY(cap, vtStart + 1, 2).realTime().onComplete([this, cap] {
    cap->setActive(false);
    pl::tween::moveLocalY(cap, vtStart, 0.01f).realTime();
    show(btClose, true);
  });
}
