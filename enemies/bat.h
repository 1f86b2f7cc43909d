#pragma once
// Hangs at its home point and chases the player who comes within `lineOfSize`, but only while
// the player is on its normal layer 11 and hearts remain. Touching the player sends it home
// (no attacks on the way); it attacks again only once home.
// State "stateBat": 0 at home, 1 starting an attack, 2 chasing, 3 dying, 4 back home.
#include "enemies/enemy.h"
#include "platform/media/Sprite.h"
#include "platform/media/Tween.h"

class bat : public enemy {
  PL_CLASS(bat)
 public:
  bat() : enemy("bat", "stateBat") {}

  std::string fly = "fly", idle = "idle", inD = "in", outD = "out", hit = "hit";  // animation assets
  float lineOfSize = 1.5f;          // attack radius
  float time = 1;                   // seconds of the flight home
  pl::Ref<pl::GameObject> players;  // the player's object, taken on start
  bool notAttack = false;           // flying home
  pl::Vec3 vtD{0, 0, 0};            // home: its position on start
  pl::Ref<pl::SpriteRenderer> sr;   // mirrored for the flight home

  void start() override;
  void update() override;
  void onTriggerBegin(const pl::Contact& c) override;

  void attack();
  pl::Routine waitAttack();
  pl::Routine waitHome();

  void playerFly();
  void playerIn();
  void playerIdle();
  void playerOut();
  void hits();
  void setAnimetionState(const std::string& name) override;

  // The player may be attacked: in reach, on layer 11, hearts left, and the bat free to attack.
  bool canAttack() const;

 private:
  pl::Ref<pl::Tween> home_;
};
