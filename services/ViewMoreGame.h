#pragma once
// The more-games panel on the level-complete and game-over screens: each time it is shown it
// fills its two columns with one button per promoted game, or hides itself when the cache is
// not in step with the record, the player is below the start level, there is no internet, the
// feature is off or fewer than two games are listed.
//
// BtLinkGame is one promoted game's button: it plays the game's cached video into its own
// render texture, reports an impression 0.5 s after it starts and opens the game on a tap.
// demoDownloadVideo plays the one fixed promotion video of the cache.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/UI.h"
#include "platform/media/Video.h"
#include "services/MoreGames.h"

class ViewMoreGame : public pl::Registered<ViewMoreGame> {
  PL_CLASS(ViewMoreGame)
 public:
  std::string strConfigMoreGame;          // the record as read at the last showing
  pl::Ref<pl::GameObject> btLinkGame;     // the button template
  pl::Ref<pl::GameObject> PanelMoregame;  // first column
  pl::Ref<pl::GameObject> PanelMoregame_1;  // second column
  bool isOver = false;                    // on the game-over screen (else level complete)
  std::vector<std::string> textReader;    // render texture names, one per button
  int showcc = 5;                         // the start level in force
  std::string savePath;                   // the last video path built

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void update() override;

  // Buttons made per frame: a record of thousands of games fills the panel over several frames
  // rather than stalling one.
  static constexpr int kButtonsPerFrame = 100;

  // Fills the panel, or hides it (see above).
  void Show();
  // Sets savePath to entry i's cached video.
  void SetShowVideo(int i);
  // Hides the panel: its buttons go and its columns are switched off until the next showing.
  void Off();

  // The buttons made by the last showing.
  const std::vector<pl::Ref<pl::GameObject>>& buttons() const { return buttons_; }

 private:
  void clearButtons();
  bool addButtons();
  std::string textureName(int i) const;
  std::vector<pl::Ref<pl::GameObject>> buttons_;
  std::vector<std::string> cachePaths_;
  std::vector<DataMoreGame> entries_;  // the record being shown
  int built_ = 0;                      // buttons made so far
};

class BtLinkGame : public pl::Behaviour {
  PL_CLASS(BtLinkGame)
 public:
  pl::Ref<pl::UIButton> btPlay;
  std::string package_name;  // store identifier, or the link when link_to_appflyer is false
  std::string nameGame;      // the entry's nameImage
  pl::Ref<pl::VideoPlayer> VideoObj;
  std::string URLvideo;      // the cached video
  pl::Ref<pl::UIRawImage> rawImage;
  std::string textReader;    // its render texture
  bool link_to_appflyer = true;
  pl::Ref<pl::UIText> textName;  // the label under the tile
  std::string title;             // what it reads (moreGames::title of the entry)

  void awake() override;
  void start() override;
  void Ontap();
  void DelayEvent();
  // Sets the source, prepares it, waits until it is prepared and plays from frame 0.
  pl::Routine WaitVideoPlayer(std::string url);

 private:
  pl::Routine waitImpression();
};

class demoDownloadVideo : public pl::Behaviour {
  PL_CLASS(demoDownloadVideo)
 public:
  static constexpr const char* kFileName = "Quillomar.mp4";
  pl::Ref<pl::UIRawImage> ImageObj;
  pl::Ref<pl::VideoPlayer> VideoObj;
  pl::Ref<pl::UIButton> button;

  void awake() override;
  void start() override;
  // Launches an installed app, else opens its store page (a desktop has no package manager).
  void OpenOtherApp(std::string appId);
  // Fetches `url` into the cache as the fixed promotion video.
  void Downloader(std::string url);
};
