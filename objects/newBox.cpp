/*
 * Pays out a limited number of coins for hits from below. onContactBegin() counts the hit, bumps
 * the box and starts waitCoin(), which raises a copy of the coin and books the payment when its
 * tween completes: the saved total, the level's count and the points.
 */
#include "objects/newBox.h"

#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "objects/boxHits.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Tween.h"
#include "player/player.h"

PL_REGISTER(newBox) {
  c.field("l", &newBox::l);
  c.field("n", &newBox::n);
  c.field("countT", &newBox::countT);
  c.field("kc", &newBox::kc);
  c.field("sr", &newBox::sr);
  c.field("after", &newBox::after);
  c.field("vtStart", &newBox::vtStart);
  c.op("waitCoin", &newBox::waitCoin);
}

void newBox::awake() {
  vtStart = gameObject()->position().y;
  if (!l) l.reset(gameObject()->parent());
}

void newBox::onContactBegin(const pl::Contact& c) {
  if (!c.other || !c.other->compareTag("player")) return;
  if (!boxHits::fromBelow(gameObject(), c.other) || countT >= n) return;
  // Counted at the hit, not at the payment, so quick hits cannot exceed `n` while earlier coins
  // are still on their way.
  countT += 1;
  boxHits::bumpUp(gameObject(), vtStart);
  startRoutine(waitCoin());
  if (countT == n && sr && !after.empty()) sr->sprite = after;
  if (player* p = c.other->getComponent<player>()) p->startRoutine(p->waitFU());
}

// The coin rises out of the box and pays when it arrives.
pl::Routine newBox::waitCoin() {
  // Equals the 0.25 s rise plus the 0.1 s return of bumpUp(), so the coin leaves as the box comes
  // to rest.
  co_await pl::WaitSeconds{0.35};
  if (auto* gc = gameControll::instance) gc->playSoundGetfruist();
  if (!kc) co_return;
  pl::GameObject* me = gameObject();
  pl::GameObject* coin = me->engine().instantiate(kc.get(), me->position(), pl::identityRotation(), l.get());
  if (!coin) co_return;
  pl::Ref<pl::GameObject> ref(coin);
  // Payment hangs on this tween: it comes 0.35 + 0.65 = 1 s after the hit, and not at all if no
  // coin was made.
  pl::tween::moveY(coin, coin->position().y + 1, 0.65f).onComplete([ref] {
    if (ref) ref->engine().destroy(ref.get());
    pl::Prefs::AddInt("coin", 1);
    auto* gc = gameControll::instance;
    if (gc) gc->upDateCoin();
    if (auto* lc = levelControll::instance) lc->countCoinInLevel += 1;
    if (gc) gc->updatePoint(gc->point_coin);
  });
}
