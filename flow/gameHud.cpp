// The flow controller's HUD texts: lives, score, shot price and coins, with the fire button and
// the coin-box hints that follow the coin balance.
#include <cmath>
#include <sstream>

#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "objects/getAnimBtBox.h"
#include "platform/core/GameObject.h"
#include "platform/data/PrefsStore.h"

namespace {

// Whole prices lose their decimal point: 50.0 gives "50", while 2.5 takes the stream path and
// gives "2.5".
std::string numberText(float v) {
  std::ostringstream s;
  if (std::floor(v) == v) s << static_cast<long long>(v);
  else s << v;
  return s.str();
}

// The coin-box hint animation on `go`, when it has one: resting or pulsing.
void hint(const pl::Ref<pl::GameObject>& go, bool pulse) {
  // An unset reference and an object without the component both end here, so callers pass optional
  // objects unchecked.
  getAnimBtBox* box = go ? go->getComponent<getAnimBtBox>() : nullptr;
  if (!box) return;
  if (pulse) box->scale();
  else box->idle();
}

// An object that is active itself but sits under an inactive parent counts as not shown.
bool shown(const pl::Ref<pl::GameObject>& go) { return go && go->activeInHierarchy(); }

}  // namespace

void gameControll::updateHeart() {
  // 4 is the highest count written; from 5 up the previous text stays.
  if (countHeart > 4) return;
  if (auto* c = canvasControll::instance; c && c->textUpdateHeart) c->textUpdateHeart->text = std::to_string(countHeart);
}

void gameControll::updatePoint(int p) {
  point = pl::addSaturated(point, p);
  if (auto* c = canvasControll::instance; c && c->textPoint) c->textPoint->text = std::to_string(point);
}

void gameControll::resetPoint() {
  point = 0;
  if (auto* c = canvasControll::instance; c && c->textPoint) c->textPoint->text = std::to_string(point);
}

void gameControll::updateTextPrice() {
  if (textPrice) textPrice->text = "-" + numberText(priceOfBullets);
}

// Pulses both hints whatever the balance; the next upDateCoin() sets them from the balance again
// if both are on screen.
void gameControll::getAnimBox() {
  hint(imgBoxCoin, true);
  hint(imageCoinBig, true);
}

void gameControll::upDateCoin() {
  // The stored "coin" value is the source, so a caller that changes the balance must write it
  // before calling this, as waitNoBonus() does through addCoins().
  countCoin = pl::Prefs::GetInt("coin", 0);
  if (textCoin) textCoin->text = countCoin >= 1000000 ? std::string("99999") : std::to_string(countCoin);
  if (shown(imgBoxCoin) && shown(imageCoinBig)) {
    // Pulses while the balance covers less than two shots: at a price of 50, 99 coins pulse and
    // 100 rest.
    const bool pulse = priceOfBullets * 2 > static_cast<float>(countCoin);
    hint(imgBoxCoin, pulse);
    hint(imageCoinBig, pulse);
  }
  if (pl::Prefs::GetInt("count_infinite", 0) > 0) return;  // free shots: the button stays as it is
  canvasControll* c = canvasControll::instance;
  if (!c) return;
  // At a price of 50, 49 coins hide the button and 50 keep it. The sprite is left alone when
  // hiding.
  if (priceOfBullets > static_cast<float>(countCoin)) {
    if (c->btFire) c->btFire->setActive(false);
    return;
  }
  if (c->imgBtFire) {
    switch (pl::Prefs::GetInt("idBullet", 0)) {
      case 2: c->imgBtFire->sprite = c->spriteFire3; break;
      case 1: c->imgBtFire->sprite = c->spriteFireDarts; break;
      case 0: c->imgBtFire->sprite = c->spriteFireDefault; break;
      default: break;
    }
  }
  if (c->btFire) c->btFire->setActive(true);
}
