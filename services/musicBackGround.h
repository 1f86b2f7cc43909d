#pragma once
// The persistent music and services object: created with the start scene, it survives every
// scene load (a later copy removes itself). At launch it looks up the country, counts sessions
// and days and runs the remote configuration: its configuration fields start at the built-in
// values, are filled from the service when a fetch succeeds, and are stored through Data. It
// also keeps the cache of the more-games videos in step with the more-games record.
#include <memory>
#include <set>
#include <string>

#include "platform/media/Audio.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

class musicBackGround : public pl::Registered<musicBackGround> {
  PL_CLASS(musicBackGround)
 public:
  // ---- configuration: numbers (stored truncated to int)
  float session_show_app_open = 5;
  float session_show_app_open_in_day = 3;
  float number_of_times_to_lose_to_skip_level = 2;
  float level_need_internet_to_play = 0;
  float stream = 1;
  float time_freeze = 3;
  float bonus_it_at_endlevel = 5;
  float bonus_vd_at_startlevel = 0;
  float percentage_show_inter = 50;
  float timeAfterSpawn = 0;
  float timeImmortal = 0;
  float coinReward = 0;
  float timeBetweenTwoShowsVideoAndInter = 0;
  float timer = 239;
  float max_hit_points_of_boss = 0;
  float levelSelectWhenWin = 0;
  float time_before_show_inter = 0;
  float maxLevel = 50;
  float rate_show_shop = 1;
  float timeBetweenTwoShowsInter = 0;
  float give_ice_bullets = 3;
  float timeBetweenTwoShowsAppOpenAndInter = 5;

  // ---- configuration: strings
  std::string id_ads;  // stored on its own as soon as it arrives, not by SaveDataConfig
  std::string list_country;
  std::string point_structure;
  std::string config_shop;
  std::string bonus_it_at_startlevel = "NO_4";
  std::string URL;
  std::string bonus_it_ingame = "2_10";
  std::string princess_gift_list = "head_diamond_immportal_coin";
  std::string jsonConfigMap;
  std::string price_of_bullet;
  std::string coin_bonus;
  std::string mapLoadOder =
      "C00_C01_C02_C03_C04_C05_C06_C07_C08_C09_R00_R01_R02_R03_R04_R05_R06_R07_R08_R09_S00_S01_S02_S03_S04_S05_S06_"
      "S07_S08_S09_N00_N01_N02_N03_N04_N05_N06_N07_N08_N09_D00_D01_D02_D03_D04_D05_D06_D07_D08_D09_T00_T01_T02_T03_"
      "T04_T05_T06_T07_T08_T09_H00_H01_H02_H03_H04_H05_H06_H07_H08_H09_B00_B01_B02_B03_B04_B05_B06_B07_B08_B09";
  std::string show_more_games;
  std::string data_spin;

  // ---- configuration: switches (stored as 1 / 0)
  bool showInterWhenDie = false;
  bool show_effect = true;
  bool unlock_level = true;
  bool displayNameLevel = false;
  bool zoom_in_on_next_level = false;

  // ---- music and the button click
  pl::Ref<pl::AudioSource> mB;                // the music player
  pl::Ref<pl::AudioSource> buttonClickSound;  // its clip is the click
  std::string music1 = "music1", music2 = "music2";
  bool isMuteSound = false;                   // "mute" as read at start

  void playbtClickSound();
  // The two tracks take turns every 60 s of scaled time.
  pl::Routine waitPlayMb1();
  pl::Routine waitPlayMb2();

  // ---- country: this launch's code (empty until the lookup answers) and the first launch's
  std::string coumtry;
  std::string coumtry_first;
  // GET to the geolocation service; the answer arrives on the main thread. Every launch: a
  // readable answer sets `coumtry`, an unreadable one "XX", a network error nothing.
  void startCountryLookup();
  // The very first launch: the same request into `coumtry_first` and the saved "coumtry_first"
  // ("XY" when unreadable; a network error leaves the saved " ").
  void startFirstCountryLookup();
  // The country code in a geolocation answer, or `unreadable` when there is none.
  static std::string countryCodeOf(const std::string& body, const std::string& unreadable);

  // ---- the more-games cache
  std::string strConfigMoreGame;  // the record as read by the last refresh
  bool isDownloaded = false;      // refreshed this launch (cleared again when a download fails)
  // Brings the cache in step with the record: at most once per launch unless a download failed.
  void OnLoadImageFromWeb();
  // Fetches entry i of the current record into the cache.
  void Downloader(int i);
  // Deletes the cached file of entry i of the old record (and forgets its validators).
  void DeleteFile(int i);
  // Asks the host whether entry i's cached file changed, with the ETag / Last-Modified it came
  // with (If-None-Match / If-Modified-Since): 304 keeps the file, 200 replaces it. Nothing for a
  // file the host gave no validators for, or one already fetched in this refresh.
  void Revalidate(int i);

  // The saved "session" of this launch.
  int session = 0;
  // Set once the readiness check succeeded and the fetch was started.
  bool isInitialized() const;

  void awake() override;
  void start() override;
  void update() override;

  // Starts one fetch of the remote values (cache expiration 0).
  void FetchDataAsync();
  // Reads the remote values into the fields key by key and stores them: a key missing or
  // invalid keeps its stored value (or the built-in one), with a log line naming it.
  void ShowData();
  // Stores every configuration field through Data ("id_ads" excepted). A "none" number still 0
  // that no configuration supplied is left out, so its readers keep their own values.
  void SaveDataConfig();
  // Copies the stored configuration values into the fields (keys never stored keep theirs).
  void loadStored();
  // Applies the configuration shipped with the game (content/remote-config.json) key by key
  // over the values still at their built-in value (a stored value of its own stays); false when
  // the file is missing or unreadable (the built-in values then stay).
  bool applyShippedConfig();
  static std::string shippedConfigPath();
  // Whether the stored values come from an answer of the address now in use.
  static bool liveAnswerStored();
  // Stores the configuration a launch would have without a service: the stored values, the
  // shipped ones over them unless a live answer is stored, the built-in ones for the rest.
  static void storeBuiltIn();

  // Where the launch's remote configuration stands (shared with the worker-thread completions).
  struct RemoteState;

 private:
  void startRemoteConfig();
  struct PromoRecords;
  std::shared_ptr<PromoRecords> promo_;  // the records of the last refresh

  template <class Values>
  // Key by key; keys in `keep` are left as they are.
  void applyValues(const Values& values, const char* from, const std::set<std::string>& keep);
  std::set<std::string> supplied_;  // remote keys some configuration (or the store) gave a value

  bool live_ = false;     // this copy holds `instance`
  bool shipped_ = false;  // the shipped configuration filled the fields at awake
  std::shared_ptr<RemoteState> remote_;
};
