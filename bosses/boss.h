#pragma once
// The boss `boss` that guards the exit door of a boss arena, its detector `raycastBoss` and the
// ground sensor `childOfKong` of the king kong kind.
//
// Kinds by flag: the thrower (neither flag) throws a bomb along a curve onto the player; the
// king kong (`kingKong`) raises a row of seven thorns towards the player with a camera shake,
// only while it stands on the ground; the scorpion (`scorpion`, wins over `kingKong`) shoots
// its projectile from the fire point. Stomp heights `tam`: 1.31, 1.62, 1.03.
//
// Placing a boss arena in a level map (object layer of the level, class = template name):
//   - the boss: template "boss" (thrower), "bossKingKong" or "bossScorpion", standing on the
//     arena floor. Properties: "vtLeft", "vtRight" (float, world x of the two run targets),
//     "dorr" (object: the exit door, placed with "active" false), optionally "timeFire",
//     "bossFirst" (bool, the game's first boss: 3 hit points), "timeMove".
//   - the detector: template "raycastBoss" left of the boss at the chest height (about 0.15
//     above the ground) of a player where the fight is held: the arena floor, or the walkway
//     over the boss's run (tools/boss_arena.py). Properties: "vtRight" (world x where its ray
//     ends, the arena's right edge), "Boss" (object: the boss). Its "layer" mask is the player's.
//   - two turn-around markers: trigger rectangles tagged "borderDownFake" on physics layer 0,
//     standing inside the run targets (a little right of vtLeft and left of vtRight).
//   - the arena floor tagged "boderDown" (the level's ground layer), walls at both ends.
// The dragon's arena is the same with templates "Dragon" and "raycastDragon" (property
// "dragon" instead of "Boss").
#include "bosses/bossDetector.h"
#include "bosses/bossFight.h"

class boss : public bossFight {
  PL_CLASS(boss)
 public:
  boss() : bossFight("stateBoss") {}
  static inline boss* instance = nullptr;

  pl::Ref<pl::GameObject> bomb;             // template of a throw or a scorpion shot
  pl::Ref<pl::GameObject> thorn1, thorb2;   // the king kong's two thorn variants
  pl::Ref<pl::GameObject> thorn;            // the variant made last
  std::vector<pl::Vec3> vt;                 // path of the current throw
  bool V = false;                           // the row's camera shake was done
  int countThorn = 0;
  float thornX = 0;
  float tam = 1.31f;
  bool kingKong = false, scorpion = false;
  bool isGround = false;                    // the king kong stands on the ground
  bool bossFirst = false;                   // the game's first boss: 3 hit points

  void awake() override;
  void start() override;
  void releaseInstance() override {
    if (instance == this) instance = nullptr;
  }
  void shot() override;
  pl::Routine waitThorn();
  void setAnimetionState(const std::string& name) override;

  float stompHeight() const override { return tam; }
  bool canFire() const override { return !(kingKong && !scorpion) || isGround; }
  bool playerInRay() const override;
  // The curve a throw follows: Catmull-Rom through `points`, 10 pieces per segment.
  static std::vector<pl::Vec3> catmullRom(const std::vector<pl::Vec3>& points, int subdivisions = 10);

 protected:
  int startingHitPoints() const override;

 private:
  void throwBomb();
};

class raycastBoss : public bossDetector {
  PL_CLASS(raycastBoss)
 public:
  static inline raycastBoss* instance = nullptr;
  pl::Ref<boss> Boss;

  void awake() override { instance = this; }
  void releaseInstance() override {
    if (instance == this) instance = nullptr;
  }
  bossFight* fighter() const override { return Boss.get(); }
  float fireEightBeyond() const override { return 2; }
};

// The king kong's ground sensor: a trigger below the boss; "boderDown" overlaps set and clear
// the boss's isGround.
class childOfKong : public pl::Behaviour {
  PL_CLASS(childOfKong)
 public:
  pl::Ref<pl::GameObject> kong;  // the boss's object (the parent when missing)

  void awake() override;
  void onTriggerBegin(const pl::Contact& c) override;
  void onTriggerEnd(const pl::Contact& c) override;

 private:
  boss* kongBoss() const;
};
