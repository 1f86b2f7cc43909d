// The player's death, revival and power-ups: a fatal hit costs one heart after a short fall,
// then the player respawns at its checkpoint under protection, or the lose / end panel opens
// when no heart is left. Also fire immortality, the growth that absorbs one hit, the energy
// charge that grows the player at level start, the zoom item and the floating reward text.
#include <string>

#include "ads/ads.h"
#include "flow/canvasControll.h"
#include "flow/countDown.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "platform/core/Time.h"
#include "platform/media/Tween.h"
#include "player/cameraFollow.h"
#include "player/player.h"
#include "state/Data.h"
#include "ads/controllEvent.h"
#include "state/SavedKeys.h"

namespace {

// Player physics layers.
constexpr int kLayerAlive = 11;
constexpr int kLayerDead = 10;
constexpr int kLayerProtected = 17;
constexpr int kLayerDying = 18;
constexpr int kLayerShrinking = 21;

// Capsule offsets of the normal and the grown player.
constexpr float kOffsetYNormal = 0.02355073f;
constexpr float kOffsetYZoomed = 0.072f;

// Scale steps stop this close to their target so float steps land on it.
constexpr float kScaleEpsilon = 1e-4f;

bool isZoomed() { return savedKeys::readInt("is_zoomed") != 0; }

void showEffect(pl::ParticleEffect* fx, bool on) {
  if (!fx) return;
  if (on) {
    fx->gameObject()->setActive(true);
    fx->play();
  } else {
    fx->stop(true);
    fx->gameObject()->setActive(false);
  }
}

void setActive(const pl::Ref<pl::GameObject>& go, bool on) {
  if (go) go->setActive(on);
}

// The save-me countdown: on the lose panel if it carries one, else anywhere in the scene.
countDown* findCountDown() {
  if (auto* cv = canvasControll::instance; cv && cv->panelLose)
    if (auto* cd = cv->panelLose->getComponentInChildren<countDown>(true)) return cd;
  if (auto* e = pl::Engine::current()) return e->findObjectOfType<countDown>(true);
  return nullptr;
}

// Swaps the in-game banner for the normal one before a panel opens.
void bannersForPanel() {
  if (auto* a = ads::instance) {
    a->hideBannerIngame();
    a->showBanner();
  }
}

}  // namespace

// ---- hits

void player::playerDie() {
  if (isImmortal) return;  // fire immortality shrugs off enemies, bombs, bosses and dragon fire
  dieCommon();
}

void player::playerDie1() { dieCommon(); }  // traps kill even a fire-immortal player

void player::dieCommon() {
  if (canDie) return;  // a death is already running: one fall costs one heart
  if (isZoomed() && !touchWater) {
    unZoom();  // the growth absorbs the hit
    return;
  }
  canDie = true;
  gameObject()->setLayer(kLayerDying);
  if (auto* gc = gameControll::instance) {
    if (savedKeys::readInt("isVibrated") != 1) gc->Vibrate();
    gc->playSoundDie();
  }
  die = true;
  isDie = true;
  // A death hop, falling through everything.
  if (rb) {
    rb->setVelocity({0, 0});
    rb->setGravityScale(1.5f);
  }
  if (cc) cc->setTrigger(true);
  if (rb) rb->setVelocity({0, 7});
  startRoutine(waitDie());
}

pl::Routine player::waitDie() {
  co_await pl::WaitSeconds{2};
  gameObject()->setLayer(kLayerDead);
  gameControll* gc = gameControll::instance;
  if (gc) gc->countHeart -= 1;
  if (rb) {
    rb->setBodyType(pl::BodyType::Static);
    rb->setGravityScale(0);
  }
  if (isImmortal) {
    isImmortal = false;
    showEffect(psFire.get(), false);
  }
  if (gc) gc->updateHeart();

  co_await pl::WaitSeconds{0.45};
  leaveCarrier();
  die = false;
  if (sprite) sprite->flipX = false;
  if (gameObject()->rotation().y != 0) pl::tween::rotate(gameObject(), {0, 0, 0}, 0.01f);
  if (auto* cam = cameraFollow::instance) cam->Speed = cam->Speed / 1.3f;

  // Without a flow controller there are no hearts to run out of.
  gc = gameControll::instance;
  if (!gc || gc->countHeart > 0) {
    waitDieExtra();
    co_return;
  }

  gc->countLose += 1;
  canvasControll* cv = canvasControll::instance;
  levelControll* lc = levelControll::instance;
  if (lc && lc->sawTheVideo) {
    // The continue was used this attempt: the attempt is over.
    const std::string name = !nameLV.empty() ? nameLV : lc->nameLV;
    if (cv) setActive(cv->panelEndGame, true);
    bannersForPanel();
    if (cv) cv->StopTime();
    if (auto* f = controllEvent::instance)
      f->LogEvent2ParamValue("level_lose", "level", "level_name", std::to_string(gc->levelLuu), name);
    const std::string key = savedKeys::levelKey("count_lose", name);
    pl::Prefs::AddInt(key, 1);
    btRunUp();
    if (cv) setActive(cv->btSkipLevel, gc->countLose >= gc->loseToSkipLevel && gc->levelLuu < 100);
  } else {
    // Offer the one video continue of the attempt.
    bannersForPanel();
    if (cv) setActive(cv->panelLose, true);
    if (countDown* cd = findCountDown()) cd->countD();
    btRunUp();
    if (cv) cv->StopTime();
  }
}

// ---- respawn

void player::waitDieExtra() {
  if (auto* cam = cameraFollow::instance) {
    if (touchCheckPoint) {
      cam->moveCheckPoint();
    } else {
      cam->activeC = false;
      cam->setVT();
    }
  }
  isDie = false;
  // The tween belongs to this object: it is dropped (without its callback) if the player goes.
  pl::tween::move(gameObject(), checkPoint, 0.01f).onComplete([this] {
    if (cc) cc->setTrigger(false);
    if (rb) {
      rb->setBodyType(pl::BodyType::Static);
      rb->setGravityScale(3);
    }
    life = true;
    startRoutine(waitPlayerIdle());
  });
}

pl::Routine player::waitPlayerIdle() {
  co_await pl::WaitSeconds{0.4};
  if (skeleton) skeleton->sortingOrder = 4;
  if (rb) rb->setBodyType(pl::BodyType::Dynamic);
  life = false;
  if (auto* cam = cameraFollow::instance) cam->Speed = cam->speedTam;
  if (auto* lc = levelControll::instance) {
    if (touchFan) lc->fanFly();
    if (touchArrow) lc->arrowNotHide();
  }

  gameControll* gc = gameControll::instance;
  if (gc && gc->countHeart > 0 && gc->showInterWhenDie) {
    btRunUp();
    if (ads* a = ads::instance) {
      const double now = pl::Time::time();
      if (now > a->timeShowInter && now > a->timeShowInter1) {
        if (!a->interLoadED) a->RequestInterstitial();
        // Closing the interstitial brings the in-game banner back.
        a->showInter("ads.showBannerIngame");
      }
      a->loadInterWhenPlayerDie = true;
    }
  }

  if (skeleton) skeleton->setSkin(listSkinName[1]);
  gameObject()->setLayer(kLayerProtected);
  canDie = false;
  setActive(afterDie, true);
  stopRoutine(co);
  co = startRoutine(waitProtection());
}

pl::Routine player::waitProtection() {
  co_await pl::WaitSeconds{timeAfterSpawn};
  setActive(afterDie, false);
  gameObject()->setLayer(kLayerAlive);
  if (skeleton) skeleton->setSkin(listSkinName[0]);
}

// ---- fire immortality

void player::startImmortal() {
  isImmortal = true;
  showEffect(psFire.get(), true);
  waitOffImmortal();
}

void player::waitOffImmortal() { startRoutine(waitEndImmortal()); }

pl::Routine player::waitEndImmortal() {
  // Each pickup runs its own timer; whichever ends first ends the immortality.
  co_await pl::WaitSeconds{timeImmortal};
  isImmortal = false;
  showEffect(psFire.get(), false);
}

// ---- growth

pl::Routine player::zoomStepX(float target, float step) {
  pl::Ref<pl::Skeleton> sk = skeleton;
  if (!sk) co_return;
  const bool grow = step > 0;
  pl::GameObject* go = sk->gameObject();
  auto pending = [&] {
    const float x = go->localScale().x;
    return grow ? x < target - kScaleEpsilon : x > target + kScaleEpsilon;
  };
  while (sk && pending()) {
    pl::Vec3 s = go->localScale();
    s.x += step;
    s.z = 0;
    go->setLocalScale(s);
    // Blink while the size changes.
    sk->sortingOrder = -10;
    co_await pl::WaitSeconds{0.1};
    if (!sk) co_return;
    sk->sortingOrder = 4;
    co_await pl::WaitSeconds{0.13};
  }
}

pl::Routine player::zoomStepY(float target, float step) {
  pl::Ref<pl::Skeleton> sk = skeleton;
  const bool grow = step > 0;
  if (sk) {
    pl::GameObject* go = sk->gameObject();
    while (sk) {
      const float y = go->localScale().y;
      if (grow ? y >= target - kScaleEpsilon : y <= target + kScaleEpsilon) break;
      pl::Vec3 s = go->localScale();
      s.y += step;
      go->setLocalScale(s);
      co_await pl::WaitSeconds{0.13};
    }
  }
  // A shrink ends back on the attackable layer (unless something else moved the player since).
  if (!grow && gameObject()->layer() == kLayerShrinking) gameObject()->setLayer(kLayerAlive);
}

void player::stopZoomSteps() {
  // Stopped mid-blink, the skeleton would stay hidden behind the scenery.
  if (routineRunning(zoomXCo) && skeleton) skeleton->sortingOrder = 4;
  stopRoutine(zoomXCo);
  stopRoutine(zoomYCo);
}

void player::zoom() {
  // A shrink still running would fight the growth; a stopped shrink still owes layer 11.
  stopZoomSteps();
  if (gameObject()->layer() == kLayerShrinking) gameObject()->setLayer(kLayerAlive);
  const bool otherCharacter = savedKeys::readInt("character") != 0;
  const float tx = otherCharacter ? 0.085f : 0.18f, sx = otherCharacter ? 0.005f : 0.01f;
  const float ty = otherCharacter ? 0.085f : 0.17f, sy = otherCharacter ? 0.005f : 0.01f;
  zoomXCo = startRoutine(zoomStepX(tx, sx));
  zoomYCo = startRoutine(zoomStepY(ty, sy));
  if (cc) {
    cc->setSize(sizeAf0);
    cc->setOffset({cc->offset.get().x, kOffsetYZoomed});
  }
  pl::Prefs::SetInt("is_zoomed", 1);
}

void player::unZoom() {
  stopZoomSteps();
  gameObject()->setLayer(kLayerShrinking);
  const bool otherCharacter = savedKeys::readInt("character") != 0;
  const float tx = otherCharacter ? 0.07f : 0.15f, sx = otherCharacter ? 0.005f : 0.01f;
  const float ty = otherCharacter ? 0.07f : 0.14f, sy = otherCharacter ? 0.005f : 0.01f;
  zoomXCo = startRoutine(zoomStepX(tx, -sx));
  zoomYCo = startRoutine(zoomStepY(ty, -sy));
  if (cc) {
    cc->setSize(sizeStart0);
    cc->setOffset({cc->offset.get().x, kOffsetYNormal});
  }
  pl::Prefs::SetInt("is_zoomed", 0);
}

void player::zoomAtLevelStart() {
  const int zoomed = savedKeys::readInt("is_zoomed");
  const int energy = savedKeys::readInt("count_enegry");
  if (energy > 0) {
    pl::Prefs::SetInt("count_enegry", energy - 1);
    zoom();
  } else if (zoomed == 1 && Data::Zoom_in_on_next_level.get()) {
    zoom();
  } else {
    pl::Prefs::SetInt("is_zoomed", 0);
  }
}

void player::touchZoomItem(pl::GameObject* item) {
  pendingItem = item;
  notActiveZoom = true;
  ads* a = ads::instance;
  if (a) {
    a->resetBool();
    a->videoZoom = true;
  }

  gameControll* gc = gameControll::instance;
  const int level = gc ? gc->levelLuu : 0;
  if (level < 2) {
    // The first levels give the growth for free.
    zoom();
    if (item) item->setActive(false);
  } else if (!a || !a->videoLoadEd) {
    if (a) a->RequestRewarded("zoom_player");
  } else if (gc && gc->IN_or_NotIn && level >= Data::Bonus_vd_at_startlevel.get()) {
    btRunUp();
    a->hideBannerIngame();
    a->showVideo("ads.Action_videoZoom", "zoom_player", "zoom_player");
  }
  if (gc) gc->updatePoint(gc->point_otherItem);
  startRoutine(waitZoomLock());
}

pl::Routine player::waitZoomLock() {
  co_await pl::WaitSeconds{4};
  notActiveZoom = false;
}

// ---- reward text

void player::showFU() { startRoutine(waitFU()); }

pl::Routine player::waitFU() {
  co_await pl::WaitSeconds{0.0001};
  if (!FU) co_return;
  const pl::Vec3 p = gameObject()->position();
  const pl::Vec3 at{p.x, p.y + (isZoomed() ? 0.99f : 0.87f), p.z};
  pl::Ref<pl::GameObject> copy = gameObject()->engine().instantiate(FU.get(), at, gameObject()->rotation());
  co_await pl::WaitSeconds{0.1};
  if (copy) pl::destroy(copy.get());
}
