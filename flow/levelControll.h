#pragma once
// The level session object: one per level template, on a direct child of the template root.
// It names the level after the root, applies the level's options from the map configuration,
// reports the level start, runs the in-level interstitial timer, counts the coins of the
// attempt and handles the return from the background.
#include <array>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/Sprite.h"

class levelControll : public pl::Registered<levelControll> {
  PL_CLASS(levelControll)
 public:
  pl::Ref<pl::GameObject> girdBGTam;
  int countCoinInLevel = 0;
  pl::Ref<pl::GameObject> fruistCollect;  // collect effect (a template asset)
  pl::Vec2 vtFruiCollect{0, 0};
  float checkCamera = 0;
  std::vector<pl::Ref<pl::GameObject>> fans, arrows;  // objects with a `fan` / `arrow` component
  pl::Ref<pl::ParticleEffect> psCup;
  bool sawTheVideo = false;
  std::string listObjectShow = "object01,object02,object03,object04,object05,object06,object07,object08,object09,object10";
  std::string show_heart = "false";
  std::string show_princess = "true";
  std::string show_energy_tank = "false";
  std::string show_bullet_infinite = "false";
  std::string inter_show_ingame;
  std::string nameLV;
  // Ten optional object groups; an empty group is filled at creation with the children of the
  // root's child named like the group (a map's object layer "object01" ... "object10").
  std::array<std::vector<pl::Ref<pl::GameObject>>, 10> objects;
  std::array<std::string, 10> obNames{"object01", "object02", "object03", "object04", "object05",
                                      "object06", "object07", "object08", "object09", "object10"};
  pl::RoutineId co;
  int levelStartS = 0, timeStartS = 0, vtStr = 0;
  // The level's sky: while the level is loaded the main camera clears to this colour (a map's
  // "sky" property, e.g. the night forest's dark blue). Alpha 0 keeps the scene camera's own.
  pl::Color sky{0, 0, 0, 0};

  void awake() override;
  void start() override;
  void onDestroy() override;

  void updateCoinInLevel(int c) { countCoinInLevel += c; }
  void saveCoinInLevel();
  void resetCoinInlevel() { countCoinInLevel = 0; }
  void createFruistCollect();
  void fanFly();
  void arrowNotHide();
  void destroyGirdBGTam();
  void showInterInGame();
  pl::Routine waitInterInGame();
  void OnApplicationPause(bool paused);
  // The return from the background without an app-open ad (also that ad's close action): the
  // in-game banner hides, the game pauses, the pause and options panels show and the display
  // decides which panel stays.
  void openPauseMenu();

  // Steps of the level start, callable on their own.
  void applyMapConfig();       // options of the map configuration entry named nameLV
  void applyObjectGroups();    // deactivates the groups listObjectShow does not name
  // Reads inter_show_ingame into levelStartS / timeStartS; false on a configuration error.
  bool parseInterSettings();
  void restartInterTimer();

 private:
  pl::Color skyBefore_{0, 0, 0, 0};  // the camera's background the sky replaced
  bool skySet_ = false;
};
