// The player's contacts, decided by the other object's tag: ground and carriers, hazards,
// enemies (through the stomp table), surfaces, pickups, the checkpoint, camera markers and the
// goal door with the level-complete sequence.
#include <nlohmann/json.hpp>

#include "ads/ads.h"
#include "enemies/brown.h"
#include "flow/canvasControll.h"
#include "flow/countBot.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "objects/solFake.h"
#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/JsonLimits.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "player/StompRules.h"
#include "player/cameraFollow.h"
#include "player/player.h"
#include "services/musicBackGround.h"
#include "state/Data.h"
#include "ads/controllEvent.h"

namespace {


// Signed height of the player's origin over the other object's origin, positive when the player is
// higher. The landing tests below compare it with a threshold per tag.
float dyTo(const player& p, const pl::GameObject* other) {
  return p.gameObject()->position().y - other->position().y;
}

// Only ever switches following on. It is switched off again elsewhere, for instance by
// waitDieExtra on a respawn without a checkpoint.
void setCameraActive() {
  if (auto* cam = cameraFollow::instance) cam->activeC = true;
}

// A camera marker's horizontal extent in the world: the bounds of the collider the player
// touched (a marker drawn on a tile layer belongs to an object at the map's origin, so the
// object's own x says nothing about where the marker is), else the object's x.
struct MarkerSpan {
  // Both are equal when the collider gives no bounds, so the marker then counts as a single
  // vertical line.
  float left, right;
};
MarkerSpan markerSpan(const pl::Contact& c) {
  if (c.otherCollider)
    if (const auto b = c.otherCollider->worldBounds()) return {b->min.x, b->max.x};
  const float x = c.other->position().x;
  return {x, x};
}

int levelLuu() { return gameControll::instance ? gameControll::instance->levelLuu : 0; }

}  // namespace

// ---- carriers --------------------------------------------------------------------------------

void player::rideCarrier(pl::GameObject* carrier) {
  // Takes off the zero-valued material worn while airborne, so the body has its normal contact
  // with the carrier again. Keeping the world pose in the next call stops the player from jumping
  // to a new place when its parent changes.
  if (cc) cc->clearMaterial();
  gameObject()->setParent(carrier, true);
  countJump = 0;
}

// Does nothing when the player is already under initParent, so every ground landing and the death
// sequence can call it without checking for a ride first.
void player::leaveCarrier() {
  pl::GameObject* home = initParent.get();
  if (gameObject()->parent() != home) gameObject()->setParent(home, true);
}

// A larger k gives a weaker bounce: with jumpForce 7 and k 2 the player leaves at 5 upwards.
// Horizontal speed is dropped, and the reset countJump lets the jump count start afresh.
void player::bounce(float k) {
  countJump = 0;
  if (rb) rb->setVelocity({0, jumpForce - k});
}

// ---- solid contacts --------------------------------------------------------------------------

void player::onContactBegin(const pl::Contact& c) {
  pl::GameObject* other = c.other;
  if (!other) return;
  const std::string& tag = other->tag();

  // The rockHead and bb1 height tests run only when the stomp table reports that it did not handle
  // the contact. The tag chain further down runs in either case.
  if (!stompRules::apply(*this, other, stompRules::Body::Solid)) {
    if (tag == "rockHead") {
      touchRockHead = true;
      // A height of 0.3 rides the head and 0.1 kills. The death goes through playerDie1, so fire
      // immortality does not help, though a grown player loses the growth instead.
      if (dyTo(*this, other) >= 0.22f) rideCarrier(other);
      else playerDie1();
    } else if (tag == "bb1") {
      // Below 0.4 the contact counts as a side touch and has no effect. The carrier starts moving
      // only once the player is on top, and onContactEnd stops it.
      if (dyTo(*this, other) >= 0.4f) {
        rideCarrier(other);
        if (brown* b = other->getComponent<brown>()) b->move = true;
      }
    }
  }

  if (tag == "chain") {
    playerDie1();
  } else if (tag == "boderDown") {
    // The ice trigger reads this flag. Ground and ice can be met in either order, and whichever
    // comes second starts the splash.
    touchBorderDown = true;
    const pl::Vec3 p = gameObject()->position();
    if (touchSand) {
      // isJumping still holds its value from before the landing here. A player holding a run
      // button gets the repeating splash, while one landing without a button gets a single splash.
      if (runningRight) startRepeating("CreateSandR");
      else if (runningLeft) startRepeating("CreateSandL");
      else if (isJumping) spawnEffect(sandOnBS, p);
    } else if (touchMoss) {
      if (isJumping) spawnEffect(mossOn, p);
      udr = true;
      // Landing on moss kills all speed, so no momentum from the jump carries on along the
      // surface.
      if (rb) rb->setVelocity({0, 0});
    } else if (touchIce) {
      if (runningRight) startRepeating("CreateIceOnR");
      else if (runningLeft) startRepeating("CreateIceOnL");
      else if (isJumping) {
        spawnEffect(iceOn, p);
        startGlide();
      }
    } else if (isJumping) {
      // Landing on plain ground ends what an ice jump left set: onTriggerEnd keeps g while the
      // player is in the air.
      g = false;
    }
    leaveCarrier();
    // Takes the direction again from the button still held through the landing. With neither held,
    // dirX keeps its value.
    if (runningLeft) dirX = -1;
    else if (runningRight) dirX = 1;
    if (rb) rb->setGravityScale(3);
    if (other->getComponent<solFake>()) countJump = 0;
    // Must stay after the surface branches, which use isJumping to tell a landing from walking
    // onto another piece of ground.
    isJumping = false;
  } else if (tag == "fan") {
    if (gameObject()->position().y > other->position().y) {
      countJump = 0;
      if (cc) cc->clearMaterial();
      touchFan = true;
    }
  } else if (tag == "borderDownFake") {
    if (touchRockHead) playerDie1();  // crushed between a stone head and the floor
  } else if (tag == "fruits") {
    collectFruit(other, false);
  }
}

void player::onContactEnd(const pl::Contact& c) {
  pl::GameObject* other = c.other;
  if (!other) return;
  const std::string& tag = other->tag();
  if (tag == "boderDown") {
    touchBorderDown = false;
  } else if (tag == "rockHead") {
    // Clearing this matters for the borderDownFake test, which would otherwise kill a player who
    // had touched a head earlier. The ride is not ended here; the parent changes on the next
    // leaveCarrier.
    touchRockHead = false;
  } else if (tag == "bb1") {
    if (brown* b = other->getComponent<brown>()) {
      b->move = false;
      b->move1();
    }
    leaveCarrier();
  }
}

// ---- trigger overlaps ------------------------------------------------------------------------

void player::onTriggerBegin(const pl::Contact& c) {
  pl::GameObject* other = c.other;
  if (!other) return;
  const std::string& tag = other->tag();

  // Enemies with trigger bodies (the blue bird included).
  stompRules::apply(*this, other, stompRules::Body::Trigger);

  const pl::Vec3 me = gameObject()->position();
  const pl::Vec3 it = other->position();
  if (tag == "saw") {
    playerDie1();
  } else if (tag == "checkPoint") {
    // The respawn point sits one unit above the marker, so a marker at (12, 3) gives (12, 4, 0).
    // waitDieExtra moves the player there, and touchCheckPoint makes it send the camera along.
    checkPoint = {it.x, it.y + 1, 0};
    touchCheckPoint = true;
  } else if (tag == "fruits") {
    collectFruit(other, true);
  } else if (tag == "coin") {
    collectCoin(other);
  } else if (tag == "door" && !cD) {
    finishLevel();
  } else if (tag == "borderDownFake" && other->layer() == 8) {
    // Left of the marker: not yet past its right side (met walking right, or revived in it).
    if (me.x < markerSpan(c).right) setCameraActive();
  } else if (tag == "sol" && other->layer() == 8) {
    // Right of the marker: not yet past its left side.
    if (me.x > markerSpan(c).left) setCameraActive();
  } else if (tag == "sand ") {
    // At the default moveSpeed of 2.4 the player walks at 0.96 in sand. onTriggerEnd puts back
    // speedTam rather than multiplying, so no rounding error builds up.
    touchSand = true;
    moveSpeed = moveSpeed / 2.5f;
    if (skeleton) skeleton->sortingOrder = -2;
    if (sprite) sprite->sortingOrder = 0;
  } else if (tag == "moss") {
    touchMoss = true;
    if (sprite) sprite->sortingOrder = 0;
    if (skeleton) skeleton->sortingOrder = -2;
    udr = true;
    if (cc) cc->clearMaterial();
  } else if (tag == "ice") {
    touchIce = true;
    if (touchBorderDown) {
      if (runningLeft) startRepeating("CreateIceOnL");
      else if (runningRight) startRepeating("CreateIceOnR");
    }
  } else if (tag == "immortal") {
    startImmortal();
    gameObject()->engine().destroy(other);
  } else if (tag == "borderBlack") {
    if (skeleton) skeleton->sortingOrder = -2;
  } else if (tag == "bb") {
    if (me.y - it.y >= 0.2f) rideCarrier(other);
  } else if (tag == "rockHead") {
    touchRockHead = true;
    if (me.y - it.y >= 0.22f) rideCarrier(other);
    else playerDie1();
  } else if (tag == "zoom") {
    if (!notActiveZoom) touchZoomItem(other);
  } else if (tag == "infinite_bullet") {
    if (!notActiveEnegy) {
      // touchBulletItem takes no argument and works on pendingItem, so the item must be stored
      // first.
      pendingItem.reset(other);
      touchBulletItem();
    }
  }
}

void player::onTriggerEnd(const pl::Contact& c) {
  pl::GameObject* other = c.other;
  if (!other) return;
  const std::string& tag = other->tag();
  if (tag == "sand ") {
    touchSand = false;
    moveSpeed = speedTam;
    if (sprite) sprite->sortingOrder = 1;
    if (skeleton) skeleton->sortingOrder = 4;
    // Both directions are cancelled because the player may have turned since the splash was
    // started.
    cancelInvoke("CreateSandL");
    cancelInvoke("CreateSandR");
  } else if (tag == "moss") {
    touchMoss = false;
    if (sprite) sprite->sortingOrder = 1;
    if (skeleton) skeleton->sortingOrder = 4;
    udr = false;
  } else if (tag == "ice") {
    if (!isJumping) g = false;
    touchIce = false;
    cancelInvoke("CreateIceOnL");
    cancelInvoke("CreateIceOnR");
  } else if (tag == "rockHead") {
    touchRockHead = false;
  }
}

// ---- pickups ---------------------------------------------------------------------------------

namespace {
// Sound, collect effect at the item, item hidden.
void pickUp(pl::GameObject* item) {
  if (auto* gc = gameControll::instance) gc->playSoundGetfruist();
  // The position is stored before createFruistCollect is called, since that call is given no place
  // for the effect.
  const pl::Vec3 at = item->position();
  auto* lc = levelControll::instance;
  if (lc) lc->vtFruiCollect = {at.x, at.y};
  item->setActive(false);
  if (lc) lc->createFruistCollect();
}
}  // namespace

// Either way the fruit is worth one coin. The trigger path adds to the saved count and awards
// points; the solid path writes the controller's countCoin plus one, or the saved count plus one
// without a controller.
void player::collectFruit(pl::GameObject* item, bool asTrigger) {
  pickUp(item);
  auto* gc = gameControll::instance;
  if (asTrigger) {
    pl::Prefs::AddInt("coin", 1);
    if (gc) gc->updatePoint(gc->point_coin);
  } else {
    pl::Prefs::SetInt("coin", pl::addSaturated(gc ? gc->countCoin : pl::Prefs::GetInt("coin", 0), 1));
  }
  if (gc) gc->upDateCoin();
  if (auto* lc = levelControll::instance) lc->countCoinInLevel += 1;
}

void player::collectCoin(pl::GameObject* item) {
  pickUp(item);
  pl::Prefs::AddInt("coin", 100);
  if (auto* gc = gameControll::instance) gc->upDateCoin();
  if (auto* lc = levelControll::instance) lc->countCoinInLevel += 100;
}

// ---- the door --------------------------------------------------------------------------------

void player::finishLevel() {
  // 1. The victory jump.
  isFinished = true;
  // Keeps the door branch in onTriggerBegin from starting a second win while this one runs;
  // waitLevelComplete clears it after 2 s.
  cD = true;
  btRunUp();
  udr = true;
  notJump = true;
  if (rb) {
    rb->setVelocity({0, 0});
    rb->setVelocity({0, 11});
  }
  vistory = true;
  // 2. Win sound and cup; the jump animation ends after 0.7 s.
  if (auto* gc = gameControll::instance) gc->playSoundWin();
  if (auto* lc = levelControll::instance)
    if (lc->psCup) lc->psCup->play();
  startRoutine(waitOffVistory());
  // 3.
  gameObject()->setLayer(13);
  // 4. The more-games picture for the next screens.
  try {
    // A malformed record or a field of the wrong type throws. The handler only logs it, so the
    // rest of the win sequence still runs.
    const pl::Json mg = pl::json::parseLimited(Data::Config_show_more_game.get());
    const int next = pl::addSaturated(pl::Prefs::GetInt("lU", 1), 1);
    const bool show = mg.value("show_popup", true);
    const int atComplete = mg.value("levelStartShow_gamecomplete", 5);
    const int atOver = mg.value("levelStartShow_gameover", 5);
    // Reaching either threshold is enough: with lU at 4, next is 5, which meets both defaults.
    if (show && (next >= atComplete || next >= atOver) && pl::AppServices::internetReachable())
      if (auto* m = musicBackGround::instance) m->OnLoadImageFromWeb();
  } catch (const std::exception& e) {
    pl::log::info(std::string("player: more-games record not read: ") + e.what());
  }
  // 5.
  startRoutine(waitLevelComplete());
  // 6. Analytics.
  const int lv = levelLuu();
  const std::string lvText = std::to_string(lv), day = std::to_string(pl::Prefs::GetInt("day", 0)),
                    session = std::to_string(pl::Prefs::GetInt("session", 1));
  controllEvent* f = controllEvent::instance;
  if (f) f->LogEvent4ParamValue("level_win", "level", "day", "session", "level_name", lvText, day, session, nameLV);
  // The mark is saved even when no analytics object exists, so the first-win events are sent at
  // most once per level name.
  if (pl::Prefs::GetInt("firstwinLevel" + nameLV, 0) == 0) {
    pl::Prefs::SetInt("firstwinLevel" + nameLV, 1);
    if (f) {
      f->LogEvent4ParamValue("first_level_win", "level", "day", "session", "level_name", lvText, day, session, nameLV);
      f->LogEvent2ParamValue("lose_to_firstwin_levelname", "level_name", "count_lose", nameLV,
                             std::to_string(pl::Prefs::GetInt("count_lose" + nameLV, 0)));
    }
  }
  if (f && lv <= 50 && lv % 5 == 0)
    f->LogEvent2ParamValue("campaign_complete_level_" + std::to_string(lv), "day", "session", day, session);
  // 7.
  startRoutine(waitRate());
  // 8.
  if (auto* cb = countBot::instance) cb->saveStartOfLevel();
  // The next level opens with the win, in the same store transaction as its first-win mark and
  // stars (this frame's), so a crash never keeps the stars without the unlock. The unlock after
  // the level-complete wait then finds nothing left to do.
  unlockNextLevel(true);
}

pl::Routine player::waitOffVistory() {
  co_await pl::WaitSeconds{0.7};
  vistory = false;
}

pl::Routine player::waitLevelComplete() {
  co_await pl::WaitSeconds{2};
  cD = false;
  const int r = pl::Random::chance();
  auto* gc = gameControll::instance;
  ads* a = ads::instance;
  if (a && a->interLoadED) {
    // A loaded interstitial that fails one of these tests is left unused, and control falls
    // through to the unlock and the bonus panel below.
    if (gc && gc->IN_or_NotIn && Data::Bonus_it_at_endlevel.get() < gc->levelLuu &&
        r < Data::Percentage_show_inter.get()) {
      a->interInLevelComplete = true;
      // The rest of the sequence is handed over by name to actionAfterInterLC. Returning here
      // keeps the panel from opening twice.
      a->showInter("player.actionAfterInterLC");
      co_return;
    }
  } else if (a) {
    a->RequestInterstitial();
  }
  unlockNextLevel(true);
  showBonusPanel();
}

void player::actionAfterInterLC() {
  unlockNextLevel(false);
  showBonusPanel();
}

void player::unlockNextLevel(bool checkPlayType) {
  auto* gc = gameControll::instance;
  if (!gc) return;
  // Advances only from the newest unlocked level and never past maxLevel, so a replay changes
  // nothing. With both levelUnlock and levelLuu at 7, the first call makes levelUnlock 8, and a
  // repeated call then finds 8 against 7 and stops.
  if (gc->maxLevel > gc->levelLuu && (!checkPlayType || Data::TypePlay.get() == 1) && gc->levelUnlock == gc->levelLuu) {
    pl::Prefs::SetInt("lU", pl::addSaturated(gc->levelUnlock, 1));
    gc->levelUnlock = pl::Prefs::GetInt("lU", 1);
  }
}

void player::showBonusPanel() {
  auto* cv = canvasControll::instance;
  if (cv && cv->panelBonus) cv->panelBonus->setActive(true);
  if (auto* a = ads::instance) {
    a->hideBannerIngame();
    a->showBanner();
  }
  if (cv && cv->btNoBonus) cv->btNoBonus->setActive(false);
  if (auto* gc = gameControll::instance) gc->randomBonusCoin();
  if (cv) cv->StopTime();
}

pl::Routine player::waitRate() {
  co_await pl::WaitSeconds{1.5};
  auto* gc = gameControll::instance;
  if (!gc) co_return;
  // Asks after levels 5, 10, 15 and so on while isRate is still 0, but not after the last level.
  if (pl::Prefs::GetInt("isRate", 0) == 0 && gc->levelLuu % 5 == 0 && gc->maxLevel > gc->levelLuu) {
    if (auto* cv = canvasControll::instance)
      if (cv->panelRate) cv->panelRate->setActive(true);
    if (auto* a = ads::instance) {
      a->hideBannerIngame();
      a->showBanner();
    }
    pl::Time::setTimeScale(0);
  }
}
