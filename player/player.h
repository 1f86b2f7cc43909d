#pragma once
// The character the user steers: run and jump buttons, per-frame movement on sand, moss, ice and
// in wind, the animation state, the selected character's skeleton, and every contact the player
// body makes (ground, carriers, hazards, enemies, items, checkpoint, door).
//
// One live player at a time, in `player::instance`. The buttons arrive from gameControll.
// Death, revival and power-ups live in playerDeath.cpp; contacts in playerContacts.cpp.
#include <array>
#include <string>
#include <vector>

#include "platform/media/Animator.h"
#include "platform/core/Behaviour.h"
#include "platform/physics/Physics2D.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/Skeleton.h"
#include "platform/media/Sprite.h"

// Values of the animator parameter "state" (scoped: the names are also player operations).
enum class MovementState : int {
  idle = 0,
  running = 1,
  jumping = 2,
  falling = 3,
  doubleJump = 4,
  wallJump = 5,
  playerDie = 6,
  playerLifeAgain = 7,
};

class player : public pl::Registered<player> {
  PL_CLASS(player)
 public:
  int countJump = 0;
  pl::Ref<pl::RigidBody2D> rb;
  pl::Ref<pl::CapsuleCollider2D> cc;
  pl::PhysicsMaterial snipperyPlayer{0.0f, 0.0f};  // put on cc while airborne
  float dirX = 0;
  float speedTam = 0;
  float speedReduce = 0;
  float windDirection = 0;
  float timeImmortal = 10;
  float timeAfterSpawn = 5;
  float moveSpeed = 2.4f;
  float jumpForce = 7.0f;
  float amount_ball_free = 15;
  pl::Ref<pl::SpriteRenderer> sprite;
  pl::Ref<pl::Animator> anim;
  bool isJumping = false;
  bool notRunL = false, notRunR = false;
  bool runningLeft = false, runningRight = false;
  bool touchRockHead = false;
  bool die = false;
  bool life = false;
  bool touchBorderDown = false;
  bool touchCheckPoint = false;
  bool touchFanBlue = false;
  bool touchFanBlue1 = false;
  bool notJump = false;
  bool touchSand = false, touchMoss = false, touchIce = false;
  bool udr = false;
  bool L = false, R = false;
  bool g = false;
  bool touchFan = false;
  bool isImmortal = false;
  bool touchArrow = false;
  bool isDie = false;
  pl::Vec3 checkPoint{0, 0, 0};
  pl::Ref<pl::GameObject> playerF;
  pl::Ref<pl::GameObject> initParent;
  // Splash effects: template assets ({"template": NAME}) copied at the feet.
  pl::Ref<pl::GameObject> sandOnBS, mossOn, iceOn;
  // Weapons: bullet templates ({"template": NAME}) and the last muzzle position.
  // dan: shot type 0; bulletStraight: darts (type 1); bulletStraight1, bulletTop, bulletBelow: the
  // triple shot (type 2); bullect_ice_*: the three ice bullets of a volley.
  pl::Ref<pl::GameObject> dan, bulletStraight, bulletTop, bulletBelow, bulletStraight1, bullect_ice_straight,
      bullect_ice_below, bullect_ice_top;
  pl::Vec2 firePoint{0, 0};
  pl::Ref<pl::GameObject> afterDie;
  pl::Ref<pl::GameObject> FU;
  pl::Ref<pl::GameObject> pendingItem;  // zoom or infinite-bullet item whose video is pending
  pl::Ref<pl::ParticleEffect> psFire;
  pl::Ref<pl::Skeleton> skeleton;       // the active character's skeleton
  bool vistory = false;
  bool cD = false;
  bool canDie = false;
  bool isFinished = false;
  std::string nameLV;
  pl::Vec2 sizeStart0{0.1658541f, 0.2982123f};
  pl::Vec2 sizeAf0{0.1658541f, 0.395f};
  bool notActiveZoom = false, notActiveEnegy = false;
  std::array<std::string, 2> listSkinName{"basic", "shield"};
  pl::RoutineId co;
  std::vector<pl::Ref<pl::Skeleton>> listCharacter;
  bool touchWater = false;

  // ---- life cycle
  void awake() override;
  void start() override;
  void update() override;

  // ---- buttons (relayed by gameControll)
  void btRunRDown();
  void btRunLDown();
  void btRunUp();
  void btJumpDown();
  void btJumpUp() {}
  void Drum() {}

  // ---- repeating surface splashes (delayed calls by name)
  void CreateSandR();
  void CreateSandL();
  void CreateIceOnR();
  void CreateIceOnL();

  void UpdateAnimationState();

  // ---- falling out of the level
  // Lowest world y of the tiles of the level the player belongs to, less one screen height; a
  // live player below it has left the level and dies as in a pit. Without tile layers (a
  // player outside a level) there is no such floor.
  bool hasFallFloor = false;
  float fallFloorY = 0;
  static constexpr float kFallMargin = 10.0f;  // one screen (orthographic size 5)
  void findFallFloor();
  // The pit death for a live player below fallFloorY (run every frame).
  void checkFellOut();

  // Shows the saved character with the saved skin.
  void RefreshSkin();

  // ---- contacts (playerContacts.cpp)
  void onContactBegin(const pl::Contact& c) override;
  void onContactEnd(const pl::Contact& c) override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onTriggerEnd(const pl::Contact& c) override;
  // Makes the player a child of `carrier`; it moves with it until it jumps or lands on ground.
  void rideCarrier(pl::GameObject* carrier);
  // Puts the player back under initParent (world pose kept).
  void leaveCarrier();
  // Stomp bounce: countJump 0 and velocity (0, jumpForce - k).
  void bounce(float k);
  // Fruit and coin pickups: hide, effect, coins saved and counted in the level.
  void collectFruit(pl::GameObject* item, bool asTrigger);
  void collectCoin(pl::GameObject* item);
  // The door: victory jump, win analytics, then the level-complete routine.
  void finishLevel();
  pl::Routine waitOffVistory();
  pl::Routine waitLevelComplete();
  void actionAfterInterLC();
  pl::Routine waitRate();

  // ---- death, revival and power-ups (playerDeath.cpp)
  void playerDie();
  void playerDie1();
  void dieCommon();
  pl::Routine waitDie();
  void waitDieExtra();
  pl::Routine waitPlayerIdle();
  pl::Routine waitProtection();
  void waitOffImmortal();
  pl::Routine waitEndImmortal();
  void startImmortal();
  void zoom();
  void unZoom();
  void zoomAtLevelStart();
  void touchZoomItem(pl::GameObject* item);
  void showFU();
  pl::Routine waitFU();
  // Skeleton scale steps of a growth or shrink (x blinks, y ends a shrink back on layer 11).
  pl::Routine zoomStepX(float target, float step);
  pl::Routine zoomStepY(float target, float step);
  // Lifts the zoom item's 4 s lockout.
  pl::Routine waitZoomLock();
  void stopZoomSteps();
  pl::RoutineId zoomXCo, zoomYCo;

  // ---- weapons (playerWeapons.cpp)
  // One shot of the saved bullet type ("idBullet"): paid with coins, or free while
  // "count_infinite" lasts. A paid shot the coins cannot cover fires nothing.
  void fire();
  // One volley of three ice bullets from the saved "bullectIce" stock; an empty stock pauses the
  // game and opens the ice bonus panel instead.
  void fireIce();
  // The fire button in its free-shot look, showing the free shots left.
  void infiniteBullet();
  // Adds amount_ball_free free shots.
  void infiniteBulletPluse();
  // Level start: the free-shot look when free shots are saved.
  void restoreBulletButton();
  // The infinite-bullet item in pendingItem was touched: free shots at once on the first levels,
  // else the rewarded-video offer.
  void touchBulletItem();
  // Lifts the bullet item's 4 s lockout.
  pl::Routine waitBulletItemLock();
  // The grown player's second dart, 0.15 s after the first, from the stored firePoint.
  pl::Routine waitSecondDart(float direction);
  // Reflection of the weapon fields and operations (called from the player's registration).
  static void describeWeapons(pl::ClassBuilder<player>& c);

 private:
  // Starts a 0.01 s / 0.4 s repeating splash unless it already runs.
  void startRepeating(const char* op);
  // Ice glide in the last run direction at moveSpeed / 1.2 (no direction yet: none).
  void startGlide();
  // A copy of a splash template at `at`.
  void spawnEffect(const pl::Ref<pl::GameObject>& effect, const pl::Vec3& at);
  void unlockNextLevel(bool checkPlayType);
  void showBonusPanel();
  // Weapons: a copy of a bullet template at `at` flying in `direction` (-1 left, +1 right).
  pl::GameObject* spawnBullet(const pl::Ref<pl::GameObject>& bullet, const pl::Vec2& at, float direction);
  // After a paid shot or the last free one: pulse the coin box when two more shots are not
  // covered, hide the fire button when one is not.
  void checkCoinsForNextShot(int coins);
};
