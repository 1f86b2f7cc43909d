// The player's weapons: the fire button's shot (paid with coins or free), the darts, the triple
// shot, the ice volley, the infinite-bullet item, and the bullet behaviours themselves.
#include "player/playerWeapons.h"

#include <cfenv>
#include <algorithm>
#include <cmath>
#include <string>

#include "ads/ads.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/PrefsStore.h"
#include "platform/media/Sprite.h"
#include "player/player.h"
#include "state/Data.h"

namespace {

constexpr float kMuzzleOffset = 0.5f;    // firePoint is this far ahead of the player
constexpr double kSecondDartDelay = 0.15;
constexpr float kFirstDartRise = 0.25f;  // the grown player's two darts: one higher, one lower
constexpr float kSecondDartDrop = 0.1f;
constexpr double kItemLock = 4;          // seconds before the bullet item can be touched again

void setShown(const pl::Ref<pl::GameObject>& go, bool on) {
  if (go) go->setActive(on);
}
bool shown(const pl::Ref<pl::GameObject>& go) { return go && go->activeInHierarchy(); }

std::string coinText(int coins) { return coins >= 1000000 ? std::string("99999") : std::to_string(coins); }

// The shot price as a whole number of coins: nearest, halves to even.
int wholePrice(float price) {
  // nearbyint follows the thread's current rounding mode, so the caller's mode is saved here and
  // put back once the price is rounded. Under the mode set below, 2.5 gives 2 and 3.5 gives 4.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  // A served price may be anything: clamped to the int range, and never below zero.
  const double p = std::isfinite(price) ? std::clamp<double>(std::nearbyint(price), 0.0, 2147483647.0) : 0.0;
  std::fesetround(mode);
  return static_cast<int>(p);
}

// The fire button's picture for bullet type `type` (anything but 0 and 1 is the triple shot).
const std::string& fireSprite(const canvasControll& c, int type) {
  if (type == 0) return c.spriteFireDefault;
  if (type == 1) return c.spriteFireDarts;
  return c.spriteFire3;
}

}  // namespace

// ---- reflection ----------------------------------------------------------------------------------

void player::describeWeapons(pl::ClassBuilder<player>& c) {
  c.op("fire", &player::fire);
  c.op("fireIce", &player::fireIce);
  c.op("infiniteBullet", &player::infiniteBullet);
  c.op("infiniteBulletPluse", &player::infiniteBulletPluse);
  c.op("restoreBulletButton", &player::restoreBulletButton);
  c.op("touchBulletItem", &player::touchBulletItem);
  c.op("waitBulletItemLock", &player::waitBulletItemLock);
  c.op("waitSecondDart", &player::waitSecondDart);
}

PL_REGISTER_ABSTRACT(flyingBullet) {
  c.field("pl", &flyingBullet::pl);
  c.field("speed", &flyingBullet::speed);
  c.field("force", &flyingBullet::force);
  c.field("dirX", &flyingBullet::dirX);
  c.field("rb", &flyingBullet::rb);
  c.field("distance", &flyingBullet::distance);
  c.field("y", &flyingBullet::y);
  c.field("groundLayer", &flyingBullet::groundLayer);
  c.field("By", &flyingBullet::By);
  c.field("checkHit", &flyingBullet::checkHit);
  c.field("checkHit1", &flyingBullet::checkHit1);
}

PL_REGISTER(bulletsPlayer) {
  c.base<flyingBullet>();
  c.field("bounce", &bulletsPlayer::bounce);
  c.field("rotationF", &bulletsPlayer::rotationF);
}

PL_REGISTER(bullectIce) { c.base<flyingBullet>(); }

PL_REGISTER(dan) {
  c.field("rb", &dan::rb);
  c.field("speed", &dan::speed);
  c.field("players", &dan::players);
  c.field("v1", &dan::v1);
  c.field("v2", &dan::v2);
  c.field("plants", &dan::plants);
  c.field("brock", &dan::brock);
  c.op("danV", &dan::danV);
}

// ---- the fire button -----------------------------------------------------------------------------

void player::checkCoinsForNextShot(int coins) {
  // fire() calls this after raising the price, so the numbers compared are those of the next shot.
  // With a price of 10, 15 coins trigger only getAnimBox (20 > 15), while 8 coins also hide the
  // button (10 > 8). Nothing here shows the button again.
  gameControll* gc = gameControll::instance;
  if (!gc) return;
  if (gc->priceOfBullets * 2 > static_cast<float>(coins)) gc->getAnimBox();
  if (gc->priceOfBullets > static_cast<float>(coins))
    if (auto* cv = canvasControll::instance) setShown(cv->btFire, false);
}

// The stored preferences decide everything: the coin balance, the free-shot count and the bullet
// type. Payment is settled and saved first, then the muzzle point is computed, and only then are
// bullets spawned, so an early return leaves neither a bullet nor a charge.
void player::fire() {
  gameControll* gc = gameControll::instance;
  canvasControll* cv = canvasControll::instance;
  int coins = pl::Prefs::GetInt("coin", 0);
  int free = pl::Prefs::GetInt("count_infinite", 0);
  const int type = pl::Prefs::GetInt("idBullet", 0);

  // Free shots are used up before coins: while the count is above zero, neither the balance nor
  // the price changes.
  if (free <= 0) {
    // A paid shot. Without the flow controller there is no price to pay, so no shot either.
    if (!gc) {
      pl::log::error("player: fire without a gameControll has no shot price; nothing fired");
      return;
    }
    // The price is rounded once and the same integer is both compared and subtracted, so the check
    // really guarantees a balance of zero or more. A price of 12.5 charges 12, taking 50 coins to
    // 38.
    const int price = wholePrice(gc->priceOfBullets);
    if (price > coins) {
      // The button is hidden when coins run short, but a key or a late press can still arrive:
      // the balance never goes below zero for a shot.
      pl::log::info("player: a shot costs " + std::to_string(price) + " coins, " + std::to_string(coins) + " held");
      gc->moveTextNoCoins();
      if (cv) setShown(cv->btFire, false);
      return;
    }
    coins = pl::addSaturated(coins, -price);
    pl::Prefs::SetInt("coin", coins);
    gc->countCoin = coins;
    if (gc->textCoin) gc->textCoin->text = coinText(coins);
    // The raise is kept unrounded, so small increases add up: from 10 with an increase of 0.4, the
    // charges are 10, 10 and 11. It must come before checkCoinsForNextShot, which would otherwise
    // test the price just paid.
    gc->priceOfBullets += gc->increase;
    gc->updateTextPrice();
    checkCoinsForNextShot(coins);
  } else {
    free -= 1;
    pl::Prefs::SetInt("count_infinite", free);
    // While free shots last, the price label shows how many remain instead of a price.
    if (gc && gc->textPrice) gc->textPrice->text = std::to_string(free);
    if (free <= 0) {
      // The last free shot: back to the chosen bullet's look with its price.
      if (cv) {
        if (cv->imgBtFire) cv->imgBtFire->sprite = fireSprite(*cv, type);
        if (cv->imgCoinInBtfire) cv->imgCoinInBtfire->gameObject()->setActive(true);
      }
      if (gc) gc->updateTextPrice();
      // infiniteBullet() shows the button whatever the balance, so coins must be checked again
      // once shots cost money; this may hide the button.
      checkCoinsForNextShot(coins);
    }
  }

  // A flipped sprite means the player faces left; a missing sprite counts as facing right. At x =
  // 3 the muzzle is at 2.5 facing left and 3.5 facing right.
  const float direction = sprite && sprite->flipX ? -1.0f : 1.0f;
  const pl::Vec3 p = gameObject()->position();
  // firePoint is a member, not a local, because waitSecondDart reads it after its delay.
  firePoint = {p.x + kMuzzleOffset * direction, p.y};
  if (gc) gc->playSoundShoot();

  // In this method `dan` is the player's own bullet template, not the pellet class of the same
  // name.
  if (type == 0) {
    spawnBullet(dan, firePoint, direction);
  } else if (type == 1) {
    // The two darts start 0.35 apart in height, the first 0.25 above the muzzle and the second 0.1
    // below it after 0.15 s.
    if (pl::Prefs::GetInt("is_zoomed", 0) != 0) {
      spawnBullet(bulletStraight, {firePoint.x, firePoint.y + kFirstDartRise}, direction);
      startRoutine(waitSecondDart(direction));
    } else {
      spawnBullet(bulletStraight, firePoint, direction);
    }
  } else {
    // All three start at one point with one direction. spawnBullet sets only dirX and the
    // mirroring, so any vertical spread has to come from the templates.
    spawnBullet(bulletStraight1, firePoint, direction);
    spawnBullet(bulletTop, firePoint, direction);
    spawnBullet(bulletBelow, firePoint, direction);
  }
}

pl::Routine player::waitSecondDart(float direction) {
  // The direction was fixed when the shot was fired, so turning round during the wait does not
  // reverse this dart. The position is firePoint as it stands after the wait, which another shot
  // may have moved meanwhile.
  co_await pl::WaitSeconds{kSecondDartDelay};
  spawnBullet(bulletStraight, {firePoint.x, firePoint.y - kSecondDartDrop}, direction);
}

// Returns null when the template is unset or no copy is made. The callers ignore the result, so
// one unset template does not hold back the other bullets of a triple shot.
pl::GameObject* player::spawnBullet(const pl::Ref<pl::GameObject>& bullet, const pl::Vec2& at, float direction) {
  if (!bullet) {
    pl::log::error("player: a bullet template is not set on the player; nothing fired");
    return nullptr;
  }
  pl::GameObject* copy = gameObject()->engine().instantiate(bullet.get(), {at.x, at.y, 0}, pl::identityRotation());
  if (!copy) return nullptr;
  // The lookup goes through the shared base class, so damage and ice bullets both get their
  // direction here. A template without a flyingBullet is still spawned, just without a direction.
  if (auto* b = copy->getComponent<flyingBullet>()) b->dirX = direction;
  // The bullet art faces right; a shot to the left shows it mirrored.
  for (auto* s : copy->getComponents<pl::SpriteRenderer>()) s->flipX = direction < 0;
  // Mirroring reaches one level down, one renderer per child; deeper art keeps its own
  // orientation.
  for (pl::GameObject* child : copy->children())
    if (auto* s = child->getComponent<pl::SpriteRenderer>()) s->flipX = direction < 0;
  return copy;
}

// ---- the ice button ------------------------------------------------------------------------------

void player::fireIce() {
  gameControll* gc = gameControll::instance;
  int left = pl::Prefs::GetInt("bullectIce", 0);
  // This branch fires nothing and leaves the count alone. It returns with the time scale still at
  // 0, so whatever ends the offer has to set time running again.
  if (left <= 0) {
    // No ice bullets: offer more for a video.
    pl::Time::setTimeScale(0);
    if (gc) {
      setShown(gc->panelBonusBullectIce, true);
      if (gc->textBonusBullectIce)
        gc->textBonusBullectIce->text = "+" + std::to_string(Data::Give_ice_bullets.get());
    }
    if (auto* a = ads::instance) {
      a->hideBannerIngame();
      a->showBanner();
    }
    return;
  }
  left -= 1;
  pl::Prefs::SetInt("bullectIce", left);
  if (gc && gc->textBtFireIce) gc->textBtFireIce->text = std::to_string(left);

  const float direction = sprite && sprite->flipX ? -1.0f : 1.0f;
  const pl::Vec3 p = gameObject()->position();
  firePoint = {p.x + kMuzzleOffset * direction, p.y};
  if (gc) gc->playSoundShoot();

  spawnBullet(bullect_ice_straight, firePoint, direction);
  spawnBullet(bullect_ice_top, firePoint, direction);
  spawnBullet(bullect_ice_below, firePoint, direction);

  // `left` is already the reduced count, so the mark appears together with the last bullet (1
  // becomes 0), not on the next press.
  if (left <= 0 && gc) setShown(gc->adInBtFireIce, true);
}

// ---- free shots ----------------------------------------------------------------------------------

void player::infiniteBullet() {
  btRunUp();
  canvasControll* cv = canvasControll::instance;
  if (cv) {
    // Free shots need no coins, so a button hidden for lack of them comes back.
    setShown(cv->btFire, true);
    if (cv->imgBtFire) cv->imgBtFire->sprite = cv->spriteFireAf;
    if (cv->imgCoinInBtfire) cv->imgCoinInBtfire->gameObject()->setActive(false);
  }
  if (auto* gc = gameControll::instance; gc && gc->textPrice)
    gc->textPrice->text = std::to_string(pl::Prefs::GetInt("count_infinite", 0));
}

void player::infiniteBulletPluse() {
  int n = pl::Prefs::GetInt("count_infinite", 0);
  // Only the look is switched here, and only if it is not already the free-shot one. A hidden
  // button stays hidden; touchBulletItem deals with that case.
  if (canvasControll* cv = canvasControll::instance; cv && cv->imgBtFire && cv->imgBtFire->sprite != cv->spriteFireAf) {
    cv->imgBtFire->sprite = cv->spriteFireAf;
    if (cv->imgCoinInBtfire) cv->imgCoinInBtfire->gameObject()->setActive(false);
  }
  // The gift is added to what is left, so 3 remaining and a gift of 5 make 8. The cast drops any
  // fraction of the gift.
  n += static_cast<int>(amount_ball_free);
  pl::Prefs::SetInt("count_infinite", n);
  if (auto* gc = gameControll::instance; gc && gc->textPrice) gc->textPrice->text = std::to_string(n);
}

void player::restoreBulletButton() {
  // The count lives in the preferences, so the button's look can be rebuilt from it at any time;
  // with none left the button is not touched.
  if (pl::Prefs::GetInt("count_infinite", 0) > 0) infiniteBullet();
}

void player::touchBulletItem() {
  pl::GameObject* item = pendingItem.get();
  // Raised on every touch, whatever the branches below decide, and lowered by waitBulletItemLock
  // after 4 seconds.
  notActiveEnegy = true;
  ads* a = ads::instance;
  if (a) {
    // The reset comes first so that it cannot wipe the flag set after it.
    a->resetBool();
    a->videoFreeBullet = true;
  }

  gameControll* gc = gameControll::instance;
  // Without a gameControll the level counts as 0, which leads to the immediate gift.
  const int level = gc ? gc->levelLuu : 0;
  if (level < 2) {
    // The first levels give the free shots at once.
    infiniteBulletPluse();
    if (item) item->setActive(false);
  } else if (!a || !a->videoLoadEd) {
    // With no video loaded, one is requested and this touch grants no shots.
    if (a) a->RequestRewarded("infinite_bullet");
  } else if (gc && gc->IN_or_NotIn && level >= Data::Bonus_vd_at_startlevel.get()) {
    // Reached from level 2 up, with a video loaded and the served start level met. No shots are
    // added here; showVideo is handed the name of the action instead.
    btRunUp();
    a->hideBannerIngame();
    a->showVideo("ads.Action_videoFreeBullet", "infinite_bullet", "infinite_bullet");
  }
  if (gc) gc->updatePoint(gc->point_otherItem);
  startRoutine(waitBulletItemLock());

  // shown() asks for activity in the whole hierarchy, so a button under an inactive parent also
  // counts as hidden.
  if (canvasControll* cv = canvasControll::instance; cv && cv->btFire && !shown(cv->btFire)) {
    setShown(cv->btFire, true);
    if (item) item->setActive(false);
  }
}

pl::Routine player::waitBulletItemLock() {
  co_await pl::WaitSeconds{kItemLock};
  notActiveEnegy = false;
}

// ---- player bullets ------------------------------------------------------------------------------

void flyingBullet::awake() {
  // Inside this class a bare `pl` is the field, while `pl::` still names the namespace, because
  // lookup before `::` ignores fields.
  if (auto* p = player::instance) pl.reset(p->gameObject());
  if (!rb) rb.reset(gameObject()->getComponent<pl::RigidBody2D>());
  // The timed destruction is booked at creation, so a bullet that hits nothing still goes after 3
  // seconds.
  gameObject()->engine().destroy(gameObject(), kLife);
}

void flyingBullet::destroySelf() { gameObject()->engine().destroy(gameObject()); }

bool flyingBullet::fly() {
  // True tells the caller to leave the object alone, whether it was destroyed now or earlier.
  if (gameObject()->destroyed()) return true;
  if (rb) {
    // Without By the body keeps its own vertical speed, so gravity and hops work; with By it is
    // forced back to y at every step.
    const float vy = By ? y : rb->velocity().y;
    rb->setVelocity({dirX * speed, vy});
  }
  const pl::Vec3 at3 = gameObject()->position();
  const pl::Vec2 at{at3.x, at3.y};
  auto& physics = pl::Physics2D::of(gameObject()->engine());
  // groundLayer is a mask that may cover several layers, unlike the single layer numbers compared
  // in onContactBegin.
  const uint32_t mask = static_cast<uint32_t>(groundLayer);
  checkHit = physics.raycast(at, {dirX < 0 ? -1.0f : 1.0f, 0}, distance, mask);
  checkHit1 = physics.raycast(at, {0, 1}, distance, mask);
  // A bullet also ends when the player's object is gone.
  if (checkHit || checkHit1 || !pl) {
    destroySelf();
    return true;
  }
  return false;
}

void flyingBullet::fixedUpdate() { fly(); }

void bulletsPlayer::fixedUpdate() {
  if (fly()) return;
  if (rotationF) {
    pl::GameObject* go = gameObject();
    pl::Vec3 e = go->localEulerAngles();
    // The spin ignores the flight direction. Over a full 3-second life it adds up to -1440
    // degrees, four whole turns.
    e.z += kSpinDegreesPerSecond * static_cast<float>(pl::Time::kFixedStep);
    go->setLocalEulerAngles(e);
  }
}

void bulletsPlayer::onContactBegin(const pl::Contact& c) {
  pl::GameObject* other = c.other;
  if (!other || gameObject()->destroyed()) return;
  const std::string& tag = other->tag();
  const int layer = other->layer();
  // The stop list is tested first, so something tagged "bb" on a stop layer destroys the bullet
  // even when it could hop.
  if (tag == "sol" || layer == kBulletStopLayerA || layer == kBulletStopLayerB) {
    destroySelf();
  } else if (tag == "boderDown" || tag == "bb" || tag == "bb1" || layer == kBulletGroundLayer) {
    if (bounce) {
      destroySelf();
    } else if (rb) {
      // Horizontal speed is kept. The hop shows only when By is off, since fly() otherwise
      // overwrites the vertical speed on the next step.
      rb->setVelocity({rb->velocity().x, force});  // a hop along the ground
    }
  }
}

void bullectIce::onContactBegin(const pl::Contact& c) {
  pl::GameObject* other = c.other;
  if (!other || gameObject()->destroyed()) return;
  const std::string& tag = other->tag();
  const int layer = other->layer();
  // Ice bullets have no hop: the ground tags and layer that a damage bullet may hop on end them at
  // once.
  if (tag == "sol" || tag == "boderDown" || tag == "bb" || tag == "bb1" || layer == kBulletStopLayerA ||
      layer == kBulletGroundLayer || layer == kBulletStopLayerB)
    destroySelf();
}

// ---- the enemies' pellet -------------------------------------------------------------------------

void dan::awake() {
  if (!rb) rb.reset(gameObject()->getComponent<pl::RigidBody2D>());
  if (auto* p = player::instance) players.reset(p->gameObject());
}

void dan::update() {
  if (gameObject()->destroyed()) return;
  // Setting the speed anew at each update, with zero vertical, keeps the flight level. There is no
  // timed life here; a listed contact or the loss of the player ends the pellet.
  if (rb) rb->setVelocity({speed, 0});
  if (!players) gameObject()->engine().destroy(gameObject());
}

// The offsets are relative to the pellet's present position, so it must run before the pellet is
// destroyed. An unset template is skipped.
void dan::shard(const pl::Ref<pl::GameObject>& piece, float dx, float dy) {
  if (!piece) return;
  const pl::Vec3 p = gameObject()->position();
  pl::Engine& e = gameObject()->engine();
  if (pl::GameObject* copy = e.instantiate(piece.get(), {p.x + dx, p.y + dy, 0}, pl::identityRotation()))
    e.destroy(copy, kShardLife);
}

void dan::onContactBegin(const pl::Contact& c) {
  pl::GameObject* other = c.other;
  if (!other || gameObject()->destroyed()) return;
  const std::string& tag = other->tag();
  // Contacts with any other tag are ignored and the pellet flies on.
  if (tag != "boderDown" && tag != "sol" && tag != "player" && tag != "die" && tag != "spikes" && tag != "snail")
    return;
  if (plants) {
    shard(v1, 0.02f, 0.05f);
    shard(v2, 0, -0.05f);
  } else {
    shard(v1, 0, 0.05f);
    shard(v2, -0.05f, -0.05f);
  }
  gameObject()->engine().destroy(gameObject());
}

void dan::danV() {
  // The flag makes repeated calls harmless. update() does not look at it, so the pellet keeps
  // flying after this burst.
  if (brock) return;
  brock = true;
  shard(v1, 0.05f, 0);
  shard(v2, -0.05f, 0);
}
