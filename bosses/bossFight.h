#pragma once
// What the boss and the dragon share: the fire, run and jump actions and their timed routines,
// the turn-around markers, landing, stomps and bullet hits, the health bar and the death that
// opens the door. Each fighter names its state parameter ("stateBoss", "stateDragon") and fills
// in its attack (shot), its stomp height, its starting hit points and its animation speeds.
//
// Facing: right at rotation (0, 0, 0), left at (0, 180, 0) about y (the art faces right); every
// turn is a 0.01 s rotation move. "Stop all moves" kills every tween of the fighter's object.
//
// The detector (bossDetector) decides what to do; the fighter only carries it out. Timed
// routines are never cancelled: one that ends clears busy even when another action has begun
// since, and every new move first stops the current one.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/Animator.h"
#include "platform/media/Skeleton.h"
#include "platform/media/Sprite.h"
#include "platform/media/UI.h"
#include "platform/physics/Physics2D.h"

class bossFight : public pl::Behaviour {
  PL_CLASS(bossFight)
 public:
  explicit bossFight(const char* stateParam) : stateParam_(stateParam) {}
  bossFight() : bossFight("stateBoss") {}

  // Values of the state parameter.
  enum StateValue { kIdle = 0, kRun = 1, kJump = 2, kFire = 3, kHit = 4, kDie = 5 };

  // ---- scene data
  pl::Ref<pl::GameObject> dorr;       // the exit door, shown at death
  pl::Ref<pl::GameObject> firePoint;  // where shots start (the fighter's own position when missing)
  pl::Ref<pl::GameObject> players;    // the player's object, taken on creation
  float timeFire = 1.2f;              // flight time of a throw
  bool stopS = false;                 // busy: the detector chooses nothing
  float timeDelayFire = 1;
  float timeDelayJump = 4;
  float vtLeft = 0, vtRight = 0;      // x targets of runs
  float timeMove = 3;
  pl::Ref<pl::Animator> anim;
  pl::Ref<pl::Collider> box;
  pl::Ref<pl::RigidBody2D> rb;
  bool move2 = false;                 // the current run is a long run
  bool isdie = false;
  bool first = false;                 // an end-of-run routine is pending
  pl::Ref<pl::Skeleton> SkeletonAnimation;
  std::string idle = "idle", run = "run", jump = "jump", fire = "fire", hit = "hit", die1 = "die";
  std::string state;                  // the skeletal animation set last
  bool jumping = false;
  pl::Ref<pl::UISlider> slider;       // the health bar
  pl::Color Low{0.9f, 0.15f, 0.1f, 1}, Hight{0.25f, 0.85f, 0.3f, 1};
  float hitPoints = 5, maxHitPoints = 5;

  // ---- operations
  void setHealth(float health, float maxHealth);
  void firedan();   // fire facing right
  void firedan1();  // fire facing left
  virtual void shot() = 0;
  void doMoveLeft();
  void doMoveRight();
  void jump2();  // to the right
  void jump3();  // to the left
  void die();
  void setAnimation(const std::string& animation, bool loop, float timeScale);
  virtual void setAnimetionState(const std::string& name) = 0;
  void playerIdle();
  void playerRun();
  void playerJump();
  void playerFire();
  void die11();
  void hit11();

  pl::Routine waitFire();
  pl::Routine waitt();
  pl::Routine waitt1();
  pl::Routine waitAttack();
  pl::Routine waitDoMove();
  pl::Routine waitDoMove1();
  pl::Routine waitEndMove2();
  pl::Routine waitEndMove3();
  pl::Routine waitDestroy();

  void awake() override;
  void start() override;
  void onContactBegin(const pl::Contact& c) override;
  void onTriggerBegin(const pl::Contact& c) override;

  // ---- what the detector and tests read
  bool facingLeft() const;
  void setState(int value);
  int getState() const;
  const char* stateParameter() const { return stateParam_; }
  // Minimum height of the player's origin above the fighter's for a stomp.
  virtual float stompHeight() const = 0;
  // A fire action is carried out (the king kong boss only fires from the ground).
  virtual bool canFire() const { return true; }
  // The detector saw the player on its last frame update.
  virtual bool playerInRay() const = 0;
  // The player's object (taken from the live player when missing), its x and the fire point.
  pl::GameObject* playerObject();
  float playerX() const;
  pl::Vec3 firePosition() const;

 protected:
  // Starting hit points (after creation).
  virtual int startingHitPoints() const = 0;
  // A stomp needs the fighter alive (the dragon).
  virtual bool stompNeedsLife() const { return false; }
  void stopMoves();
  void turnLeft();
  void turnRight();
  void fireTo(bool left);
  void runTo(bool left);
  void jumpTo(bool left);
  void launch(bool left);
  // One hit point off and the bar updated; true when that was the last.
  bool loseHitPoint();
  void opensDoor();
  void stomped(pl::GameObject* who);
  // The player landed on the head: the contact's normal points (nearly) straight up.
  static constexpr float kTopNormal = 0.9f;
  static constexpr float kSink = 0.12f;  // the most a player sinks in one physics step of a fall from a ledge
  static bool cameDownOnTop(const pl::Contact& c);
  void bulletHit(pl::GameObject* bullet);
  void marker();

 private:
  const char* stateParam_;
};
