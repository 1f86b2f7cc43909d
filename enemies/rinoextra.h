#pragma once
// The player sensor of one charger or shooter: each frame a ray from the sensor towards +x,
// ending at world x vtRight, against the physics layers in `layer`; only the first collider it
// hits counts, so a wall or another object in between hides the player behind it, and a player
// left of the sensor is never seen. n names the kind served: 0 rino, 1 gaw, 2 plant, 3 trunk,
// 4 chameleon (the enemy in the field of its kind).
#include <optional>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/physics/Physics2D.h"

class rino;
class gaw;
class plant;
class trunk;
class chameleon;

class rinoextra : public pl::Behaviour {
  PL_CLASS(rinoextra)
 public:
  int n = 0;
  pl::Ref<rino> rinos;
  pl::Ref<gaw> gaws;
  pl::Ref<plant> plants;
  pl::Ref<trunk> trunks;
  pl::Ref<chameleon> chameleons;
  float vtRight = 0;                 // world x where the sight line ends
  int layer = -1;                    // layer mask of what the sight line can hit (all by default)
  std::optional<pl::RaycastHit> rcR; // the last cast

  // A chameleon closer than this along x strikes instead of walking up.
  static constexpr float kStrikeDistance = 2.0f;

  void start() override;
  void update() override;
  // The last cast, as the frame update does it.
  void look();

 private:
  void seen(pl::GameObject* playerObject);
  void unseen();
};
