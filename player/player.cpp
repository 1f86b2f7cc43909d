/*
 * Turns button presses into player movement, effects and animation. The run handlers set a
 * direction and flags, from which update() derives the velocity each frame; a jump instead writes
 * its velocity at once in btJumpDown(). After moving, update() checks whether the player fell
 * below the level and then picks the animation state. awake() gathers components, speeds and saved
 * values, and start() applies the skin and measures the lowest tile, which the fall check depends
 * on. Surface flags choose the splash effects and, on ice, a glide that continues after the button
 * is released.
 */
#include "player/player.h"

#include <nlohmann/json.hpp>

#include "flow/gameControll.h"
#include "menus/shop.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/JsonLimits.h"
#include "platform/data/PrefsStore.h"
#include "platform/data/TiledMap.h"
#include "platform/core/Time.h"
#include "platform/media/Tween.h"
#include "player/cameraFollow.h"
#include "state/Data.h"

PL_REGISTER(player) {
  c.field("countJump", &player::countJump);
  c.field("rb", &player::rb);
  c.field("cc", &player::cc);
  c.field("snipperyPlayer", &player::snipperyPlayer);
  c.field("dirX", &player::dirX);
  c.field("speedTam", &player::speedTam);
  c.field("speedReduce", &player::speedReduce);
  c.field("windDirection", &player::windDirection);
  c.field("timeImmortal", &player::timeImmortal);
  c.field("timeAfterSpawn", &player::timeAfterSpawn);
  c.field("moveSpeed", &player::moveSpeed);
  c.field("jumpForce", &player::jumpForce);
  c.field("amount_ball_free", &player::amount_ball_free);
  c.field("sprite", &player::sprite);
  c.field("anim", &player::anim);
  c.field("isJumping", &player::isJumping);
  c.field("notRunL", &player::notRunL);
  c.field("notRunR", &player::notRunR);
  c.field("runningLeft", &player::runningLeft);
  c.field("runningRight", &player::runningRight);
  c.field("touchRockHead", &player::touchRockHead);
  c.field("die", &player::die);
  c.field("life", &player::life);
  c.field("touchBorderDown", &player::touchBorderDown);
  c.field("touchCheckPoint", &player::touchCheckPoint);
  c.field("touchFanBlue", &player::touchFanBlue);
  c.field("touchFanBlue1", &player::touchFanBlue1);
  c.field("notJump", &player::notJump);
  c.field("touchSand", &player::touchSand);
  c.field("touchMoss", &player::touchMoss);
  c.field("touchIce", &player::touchIce);
  c.field("udr", &player::udr);
  c.field("L", &player::L);
  c.field("R", &player::R);
  c.field("g", &player::g);
  c.field("touchFan", &player::touchFan);
  c.field("isImmortal", &player::isImmortal);
  c.field("touchArrow", &player::touchArrow);
  c.field("isDie", &player::isDie);
  c.field("checkPoint", &player::checkPoint);
  c.field("playerF", &player::playerF);
  c.field("initParent", &player::initParent);
  c.field("sandOnBS", &player::sandOnBS);
  c.field("mossOn", &player::mossOn);
  c.field("iceOn", &player::iceOn);
  c.field("dan", &player::dan);
  c.field("bulletStraight", &player::bulletStraight);
  c.field("bulletTop", &player::bulletTop);
  c.field("bulletBelow", &player::bulletBelow);
  c.field("bulletStraight1", &player::bulletStraight1);
  c.field("bullect_ice_straight", &player::bullect_ice_straight);
  c.field("bullect_ice_below", &player::bullect_ice_below);
  c.field("bullect_ice_top", &player::bullect_ice_top);
  c.field("firePoint", &player::firePoint);
  c.field("afterDie", &player::afterDie);
  c.field("FU", &player::FU);
  c.field("pendingItem", &player::pendingItem);
  c.field("psFire", &player::psFire);
  c.field("skeleton", &player::skeleton);
  c.field("vistory", &player::vistory);
  c.field("cD", &player::cD);
  c.field("canDie", &player::canDie);
  c.field("isFinished", &player::isFinished);
  c.field("nameLV", &player::nameLV);
  c.field("sizeStart0", &player::sizeStart0);
  c.field("sizeAf0", &player::sizeAf0);
  c.field("notActiveZoom", &player::notActiveZoom);
  c.field("notActiveEnegy", &player::notActiveEnegy);
  c.field("listSkinName", &player::listSkinName);
  // The routine handle reads as its number; it is only ever set by code.
  c.property<int>(
      "co", [](player& p) { return static_cast<int>(p.co.value); }, nullptr);
  c.field("listCharacter", &player::listCharacter);
  c.field("touchWater", &player::touchWater);

  c.op("btRunRDown", &player::btRunRDown);
  c.op("btRunLDown", &player::btRunLDown);
  c.op("btRunUp", &player::btRunUp);
  c.op("btJumpDown", &player::btJumpDown);
  c.op("btJumpUp", &player::btJumpUp);
  c.op("Drum", &player::Drum);
  c.op("CreateSandR", &player::CreateSandR);
  c.op("CreateSandL", &player::CreateSandL);
  c.op("CreateIceOnR", &player::CreateIceOnR);
  c.op("CreateIceOnL", &player::CreateIceOnL);
  c.op("UpdateAnimationState", &player::UpdateAnimationState);
  c.op("RefreshSkin", &player::RefreshSkin);
  c.op("bounce", &player::bounce);
  c.op("leaveCarrier", &player::leaveCarrier);
  c.op("finishLevel", &player::finishLevel);
  c.op("waitOffVistory", &player::waitOffVistory);
  c.op("waitLevelComplete", &player::waitLevelComplete);
  c.op("actionAfterInterLC", &player::actionAfterInterLC);
  c.op("waitRate", &player::waitRate);

  // Death, revival and power-ups (bodies in playerDeath.cpp).
  c.op("playerDie", &player::playerDie);
  c.op("playerDie1", &player::playerDie1);
  c.op("dieCommon", &player::dieCommon);
  c.op("waitDie", &player::waitDie);
  c.op("waitDieExtra", &player::waitDieExtra);
  c.op("waitPlayerIdle", &player::waitPlayerIdle);
  c.op("waitProtection", &player::waitProtection);
  c.op("waitOffImmortal", &player::waitOffImmortal);
  c.op("waitEndImmortal", &player::waitEndImmortal);
  c.op("startImmortal", &player::startImmortal);
  c.op("zoom", &player::zoom);
  c.op("unZoom", &player::unZoom);
  c.op("zoomAtLevelStart", &player::zoomAtLevelStart);
  c.op("showFU", &player::showFU);
  c.op("waitFU", &player::waitFU);
  c.op("zoomStepX", &player::zoomStepX);
  c.op("zoomStepY", &player::zoomStepY);
  c.op("waitZoomLock", &player::waitZoomLock);
  c.property<int>(
      "zoomXCo", [](player& p) { return static_cast<int>(p.zoomXCo.value); }, nullptr);
  c.property<int>(
      "zoomYCo", [](player& p) { return static_cast<int>(p.zoomYCo.value); }, nullptr);
  player::describeWeapons(c);  // playerWeapons.cpp
}

namespace {
constexpr double kSplashFirst = 0.01;
constexpr double kSplashRepeat = 0.4;
constexpr double kSplashLife = 1.0;  // seconds a splash copy lives
}  // namespace

// ---- life cycle ------------------------------------------------------------------------------

void player::awake() {
  claimInstance();
  pl::GameObject* self = gameObject();
  // References already assigned are kept; only empty ones are filled from the player's own object.
  if (!anim) anim.reset(self->getComponent<pl::Animator>());
  if (!cc) cc.reset(self->getComponent<pl::CapsuleCollider2D>());
  if (!rb) rb.reset(self->getComponent<pl::RigidBody2D>());
  if (!sprite) sprite.reset(self->getComponent<pl::SpriteRenderer>());
  initParent.reset(self->parent());

  if (auto* cam = cameraFollow::instance) cam->followObject = playerF;

  speedTam = moveSpeed;
  speedReduce = moveSpeed;
  // When a flow controller exists, its two durations replace the player's own values; otherwise
  // those stay.
  if (auto* gc = gameControll::instance) {
    timeImmortal = gc->timeImmortal;
    timeAfterSpawn = gc->timeAfterSpawn;
  }
  // The starting position serves as the first checkpoint, so there is a respawn point before any
  // flag has been passed.
  checkPoint = self->position();

  // Free shots of the infinite-bullet item come from the shop record; a record without the
  // field gives the record's own default, and only a record that cannot be read keeps ours.
  const std::string shop = Data::Config_shop.get();
  try {
    amount_ball_free = pl::json::parse<dataShop>(shop).amount_ball_free;
  } catch (const std::exception& e) {
    // An empty record or "_" also fails to parse, but is treated as nothing saved yet: the current
    // amount stays and no error is logged.
    if (shop != "_" && !shop.empty())
      pl::log::error("player: shop record unreadable (" + std::string(e.what()) + "); keeping amount_ball_free " +
                     std::to_string(amount_ball_free));
  }
}

void player::start() {
  RefreshSkin();
  gameObject()->setLayer(11);
  zoomAtLevelStart();
  restoreBulletButton();
  // Only a fully stopped clock is restarted; any other time scale is left as it is.
  if (pl::Time::timeScale() == 0) pl::Time::setTimeScale(1);
  findFallFloor();
}

namespace {
// The lowest world y covered by a tile of `layer`, if it has any tile.
bool lowestTileY(const pl::TileLayer& layer, float& out) {
  int lowestRow = -1;
  // Rows are numbered from the top, so the search starts at the last row and stops at the first
  // one holding a tile. The mask drops the top three bits of the tile id, where Tiled keeps its
  // flip flags, so that only a real id of 0 counts as empty.
  for (int row = layer.height - 1; row >= 0 && lowestRow < 0; --row)
    for (int col = 0; col < layer.width; ++col)
      if ((layer.gidAt(col, row) & 0x1FFFFFFFu) != 0) {
        lowestRow = row;
        break;
      }
  if (lowestRow < 0) return false;
  // Gives the bottom edge of that row above the layer's origin, at 100 pixels per unit. With 20
  // rows of 32 pixels and the lowest tile in row 17, it is (20 - 17 - 1) * 32 / 100 = 0.64.
  // transformPoint() then accounts for where the layer is placed.
  const float y = static_cast<float>(layer.height - lowestRow - 1) * static_cast<float>(layer.tileHeight) / 100.0f;
  out = layer.gameObject()->transformPoint({0, y, 0}).y;
  return true;
}

// Walks the whole subtree and carries the minimum through both reference parameters. The found
// flag makes the first layer with tiles count whatever its height: without it, a level whose
// lowest tile is at 3 would keep the initial 0.
void collectLowestTile(const pl::GameObject* go, bool& found, float& lowest) {
  for (const pl::TileLayer* layer : go->getComponents<pl::TileLayer>()) {
    float y = 0;
    if (lowestTileY(*layer, y) && (!found || y < lowest)) {
      lowest = y;
      found = true;
    }
  }
  for (const pl::GameObject* c : go->children()) collectLowestTile(c, found, lowest);
}
}  // namespace

void player::findFallFloor() {
  // The level is the tree the player was placed in.
  pl::GameObject* top = gameObject();
  while (top->parent()) top = top->parent();
  float lowest = 0;
  bool found = false;
  collectLowestTile(top, found, lowest);
  // A level without tiles turns the fall check off, so the fallFloorY computed from the initial 0
  // is then never compared.
  hasFallFloor = found;
  fallFloorY = lowest - kFallMargin;
}

void player::checkFellOut() {
  // A true canDie skips the check, just as a finished level does. Otherwise the death call is
  // repeated every frame until one of these flags is set or the player is back above the floor.
  if (!hasFallFloor || canDie || isFinished) return;
  if (gameObject()->position().y >= fallFloorY) return;
  playerDie1();
}

void player::update() {
  if (rb) {
    // The velocity is edited as a copy and written back only if a branch changed it. With udr set
    // and no fan or glide active, or once isDie is set, the body keeps the velocity physics gave
    // it.
    pl::Vec2 v = rb->velocity();
    bool changed = false;
    // This fan overrides both axes, so gravity has no lasting effect on the player while it is on;
    // the branches below leave the vertical speed alone.
    if (touchFanBlue && !isDie) {
      v = {moveSpeed * dirX, windDirection};
      changed = true;
    } else if (touchFanBlue1 && !isDie) {
      // The sign of w is the direction of the sideways wind. At moveSpeed 3.5, running against it
      // gives a speed of 1 and running with it 4.2; a player who is not running drifts at w
      // itself.
      const float w = windDirection;
      if ((w < 0 && runningRight) || (w > 0 && runningLeft)) v.x = moveSpeed * dirX / 3.5f;
      else if ((w < 0 && runningLeft) || (w > 0 && runningRight)) v.x = moveSpeed * dirX * 1.2f;
      else v.x = w;
      changed = true;
    } else if (!udr && !isDie) {
      v.x = moveSpeed * dirX;
      changed = true;
    }
    // The glide comes after the chain above because dirX is 0 once the button is released, which
    // would otherwise stop the player dead. It also replaces the horizontal speed a fan has set.
    if (g && !isDie) {
      v.x = speedReduce;
      changed = true;
    }
    if (changed) rb->setVelocity(v);
  }
  checkFellOut();
  UpdateAnimationState();
}

// ---- buttons ---------------------------------------------------------------------------------

void player::startGlide() {
  if (R) {
    speedReduce = moveSpeed / 1.2f;
    g = true;
  } else if (L) {
    speedReduce = moveSpeed / -1.2f;
    g = true;
  }
}

void player::btRunRDown() {
  if (notRunR || isDie) return;
  dirX = 1;
  runningRight = true;
  R = true;
  L = false;
  // The movement flags are set before this block, so a failure while turning or starting a splash
  // is only logged and the player still runs.
  try {
    pl::GameObject* self = gameObject();
    if (self->rotation().y != 0) pl::tween::rotate(self, {0, 0, 0}, 0.01f);
    if (touchSand && touchBorderDown) startRepeating("CreateSandR");
    if (touchIce) {
      g = false;
      if (touchBorderDown) startRepeating("CreateIceOnR");
    }
  } catch (const std::exception& e) {
    pl::log::info(std::string("player: run right: ") + e.what());
  }
}

void player::btRunLDown() {
  if (notRunL || isDie) return;
  dirX = -1;
  runningLeft = true;
  L = true;
  R = false;
  try {
    pl::tween::rotate(gameObject(), {0, 180, 0}, 0.01f);
    if (touchSand && touchBorderDown) startRepeating("CreateSandL");
    if (touchIce) {
      // Pressing a direction on ice ends the glide; otherwise update() would keep overwriting the
      // running speed with speedReduce.
      g = false;
      if (touchBorderDown) startRepeating("CreateIceOnL");
    }
  } catch (const std::exception& e) {
    pl::log::info(std::string("player: run left: ") + e.what());
  }
}

void player::btRunUp() {
  dirX = 0;
  runningLeft = runningRight = false;
  // Sand is tested first, so releasing the button while touching both sand and ice starts no
  // glide.
  if (touchSand) return;  // the dust stops itself
  if (touchIce) {
    startGlide();
  }
}

void player::btJumpDown() {
  // Two jumps are allowed before landing: countJump goes from 0 to 1 to 2, and a third press is
  // refused until it is reset.
  if (notJump || isDie || countJump > 1) return;
  // Taken before leaving the carrier and jumping, so that the splash appears at the take-off
  // point.
  const pl::Vec3 at = gameObject()->position();
  leaveCarrier();
  // The airborne material goes on right away instead of waiting for the feet sensor to leave the
  // ground; the sensor's landing clears it again.
  if (cc) cc->setMaterial(snipperyPlayer);
  if (auto* gc = gameControll::instance) gc->playSoundJump();
  if (rb) {
    // The vertical speed is replaced, not added to, so a second jump rises at full force even when
    // the player is already falling. The horizontal speed is kept.
    rb->setVelocity({rb->velocity().x, jumpForce});
    rb->setGravityScale(3);
  }
  isJumping = true;
  countJump += 1;
  if (touchSand) {
    spawnEffect(sandOnBS, at);
  } else if (touchMoss) {
    spawnEffect(mossOn, at);
    udr = false;  // the jump frees the player from the moss
  } else if (touchIce) {
    spawnEffect(iceOn, at);
  }
}

// ---- surface splashes ------------------------------------------------------------------------

void player::startRepeating(const char* op) {
  // The check keeps repeated presses from stacking several series of the same splash. A quick
  // release and press simply continues the running one, because the operation cancels itself only
  // if it finds the player not running when it fires.
  if (!isInvoking(op)) invokeRepeating(op, kSplashFirst, kSplashRepeat);
}

void player::spawnEffect(const pl::Ref<pl::GameObject>& effect, const pl::Vec3& at) {
  if (!effect) return;
  pl::Engine& e = gameObject()->engine();
  pl::GameObject* copy = e.instantiate(effect.get(), {at.x, at.y, 0}, pl::identityRotation());
  if (!copy) return;
  copy->setActive(true);  // the effect prototypes wait inactive under the player
  // A copy outlives the 0.4 second repeat, so one series has up to three on screen: those made at
  // 0, 0.4 and 0.8 seconds overlap until the first goes at 1.0.
  e.destroy(copy, kSplashLife);
}

void player::CreateSandR() {
  if (!runningRight) {
    cancelInvoke("CreateSandR");
    return;
  }
  // Dust appears slightly behind the runner, hence the minus here and the plus in CreateSandL().
  const pl::Vec3 p = gameObject()->position();
  spawnEffect(sandOnBS, {p.x - 0.08f, p.y, 0});
}

void player::CreateSandL() {
  if (!runningLeft) {
    cancelInvoke("CreateSandL");
    return;
  }
  const pl::Vec3 p = gameObject()->position();
  spawnEffect(sandOnBS, {p.x + 0.08f, p.y, 0});
}

void player::CreateIceOnR() {
  if (!runningRight) {
    cancelInvoke("CreateIceOnR");
    return;
  }
  // Unlike the sand dust, the ice splash is placed ahead of the runner and a little below the
  // player's origin.
  const pl::Vec3 p = gameObject()->position();
  spawnEffect(iceOn, {p.x + 0.2f, p.y - 0.08f, 0});
}

void player::CreateIceOnL() {
  if (!runningLeft) {
    cancelInvoke("CreateIceOnL");
    return;
  }
  const pl::Vec3 p = gameObject()->position();
  spawnEffect(iceOn, {p.x - 0.2f, p.y - 0.08f, 0});
}

// ---- animation state -------------------------------------------------------------------------

void player::UpdateAnimationState() {
  if (sprite) {
    if (dirX > 0) sprite->flipX = false;
    else if (dirX < 0) sprite->flipX = true;
  }
  const bool moving = dirX != 0;
  // Without a body the vertical speed reads as 0, which leaves only running or idle among the
  // movement states.
  const float vy = rb ? rb->velocity().y : 0.0f;
  // The first match wins, so victory hides death, death hides revival, and all three hide
  // movement. Speeds between -0.1 and 0.1 count as level, which keeps small jitter on the ground
  // from showing a jump or fall. At a speed of 5 with countJump 2 the double jump plays, but on
  // the upward fan the plain jump does.
  MovementState s;
  if (vistory) s = MovementState::wallJump;
  else if (die) s = MovementState::playerDie;
  else if (life) s = MovementState::playerLifeAgain;
  else if (vy > 0.1f && countJump == 2 && !touchFanBlue) s = MovementState::doubleJump;
  else if (vy > 0.1f) s = MovementState::jumping;
  else if (vy < -0.1f) s = MovementState::falling;
  else if (moving) s = MovementState::running;
  else s = MovementState::idle;
  // The enum's numeric value is what the Animator receives, so reordering MovementState would
  // change which clip each case plays.
  if (anim) anim->setInteger("state", static_cast<int>(s));
}

// ---- characters ------------------------------------------------------------------------------

void player::RefreshSkin() {
  const int c = pl::Prefs::GetInt("character", 0);
  // The saved number is checked before anything is switched off, so a bad value or an empty slot
  // leaves the current character visible.
  if (c < 0 || c >= static_cast<int>(listCharacter.size()) || !listCharacter[c]) {
    pl::log::error("player: no character " + std::to_string(c) + "; the skeletons stay as they are");
    return;
  }
  skeleton = listCharacter[c];
  // All skeletons are hidden first and the chosen one is shown afterwards, which leaves exactly
  // that one active whichever was visible before.
  for (auto& sk : listCharacter)
    if (sk) sk->gameObject()->setActive(false);
  skeleton->gameObject()->setActive(true);
  const int s = pl::Prefs::GetInt("Skin", 0);
  // By now the character has already been switched; a bad skin number only leaves that skeleton
  // with the skin it had.
  if (s < 0 || s >= static_cast<int>(listSkinName.size())) {
    pl::log::error("player: saved Skin " + std::to_string(s) + " is out of range");
    return;
  }
  skeleton->setSkin(listSkinName[s]);
}
