/*
 * Runs one level's session from creation to removal. awake() derives the level's name from the
 * root object, and that name picks the options applyMapConfig() copies from the map configuration;
 * start() then acts on them, sets up the screen and reports the level start. From then on an
 * interstitial timer may run: each wait ends in showInterInGame(), which starts the next wait. A
 * return from the background leads either to an app-open ad or to the pause panels. The other
 * managers are reached through static instance pointers that are tested for null before use.
 */
#include "flow/levelControll.h"

#include <charconv>

#include "state/Data.h"
#include "ads/controllEvent.h"
#include "ads/ads.h"
#include "bosses/Princess.h"
#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "platform/sdk/Analytics.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonMapper.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "objects/addHeart.h"
#include "objects/arrow.h"
#include "objects/fan.h"
#include "player/player.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/media/Camera.h"

namespace levelSession {
// One entry of the map configuration.
struct MapOption {
  // Compared whole with nameLV, which awake() cuts to at most three characters, so an entry with a
  // longer name does not match there.
  std::string name;
  std::string list_object_show;
  // A switch held as text: start() turns the heart off on exactly "false", so "False" or an empty
  // string leaves it alone. show_princess is tested the same way.
  std::string show_heart;
  std::string show_princess;
  std::string show_energy_tank;
  std::string show_bullet_infinite;
};
PL_JSON_RECORD(MapOption, name, list_object_show, show_heart, show_princess, show_energy_tank, show_bullet_infinite)
struct MapOptions {
  std::vector<MapOption> map;
};
PL_JSON_RECORD(MapOptions, map)
}  // namespace levelSession

PL_REGISTER(levelControll) {
  c.field("girdBGTam", &levelControll::girdBGTam);
  c.field("countCoinInLevel", &levelControll::countCoinInLevel);
  c.field("fruistCollect", &levelControll::fruistCollect);
  c.field("vtFruiCollect", &levelControll::vtFruiCollect);
  c.field("checkCamera", &levelControll::checkCamera);
  c.field("fans", &levelControll::fans);
  c.field("arrows", &levelControll::arrows);
  c.field("psCup", &levelControll::psCup);
  c.field("sawTheVideo", &levelControll::sawTheVideo);
  c.field("listObjectShow", &levelControll::listObjectShow);
  c.field("show_heart", &levelControll::show_heart);
  c.field("show_princess", &levelControll::show_princess);
  c.field("show_energy_tank", &levelControll::show_energy_tank);
  c.field("show_bullet_infinite", &levelControll::show_bullet_infinite);
  c.field("inter_show_ingame", &levelControll::inter_show_ingame);
  c.field("nameLV", &levelControll::nameLV);
  // Exposes the two arrays as numbered properties: slot 0 becomes "object1" and "ob1", slot 9
  // "object10" and "ob10". These property names have no leading zero, unlike the group names
  // "object01" and so on held in obNames. k is captured by value so that each accessor pair keeps
  // its own slot.
  for (int k = 0; k < 10; ++k) {
    const std::string idx = std::to_string(k + 1);
    c.property<std::vector<pl::Ref<pl::GameObject>>>(
        "object" + idx, [k](levelControll& l) { return l.objects[static_cast<size_t>(k)]; },
        [k](levelControll& l, const std::vector<pl::Ref<pl::GameObject>>& v) { l.objects[static_cast<size_t>(k)] = v; });
    c.property<std::string>(
        "ob" + idx, [k](levelControll& l) { return l.obNames[static_cast<size_t>(k)]; },
        [k](levelControll& l, const std::string& v) { l.obNames[static_cast<size_t>(k)] = v; });
  }
  c.field("levelStartS", &levelControll::levelStartS);
  c.field("timeStartS", &levelControll::timeStartS);
  c.field("vtStr", &levelControll::vtStr);
  c.field("sky", &levelControll::sky);
  c.op("updateCoinInLevel", &levelControll::updateCoinInLevel);
  c.op("saveCoinInLevel", &levelControll::saveCoinInLevel);
  c.op("resetCoinInlevel", &levelControll::resetCoinInlevel);
  c.op("createFruistCollect", &levelControll::createFruistCollect);
  c.op("fanFly", &levelControll::fanFly);
  c.op("arrowNotHide", &levelControll::arrowNotHide);
  c.op("destroyGirdBGTam", &levelControll::destroyGirdBGTam);
  c.op("showInterInGame", &levelControll::showInterInGame);
  c.op("waitInterInGame", &levelControll::waitInterInGame);
  c.op("OnApplicationPause", &levelControll::OnApplicationPause);
  c.op("applyMapConfig", &levelControll::applyMapConfig);
  c.op("applyObjectGroups", &levelControll::applyObjectGroups);
  c.op("restartInterTimer", &levelControll::restartInterTimer);
  // OnApplicationPause() passes this operation to the ad as the text
  // "levelControll.openPauseMenu", so a rename must be made in both places.
  c.op("openPauseMenu", &levelControll::openPauseMenu);
}

namespace {
// Accepts a whole decimal number and nothing else: "12" gives 12, while "12a", " 12", "+12" and a
// value too large for int return false. On false, out may still have been written ("12a" leaves 12
// in it), so callers must check the result first.
bool parseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Without a flow controller the level number reads as 0 and eligible() is false, so the
// interstitial timer does not start.
int levelLuu() { return gameControll::instance ? gameControll::instance->levelLuu : 0; }
bool eligible() { return gameControll::instance && gameControll::instance->IN_or_NotIn; }


}  // namespace

namespace {
// Finds the camera by its object name, so the scene must keep the name "Main Camera"; otherwise
// this gives null and the sky is not applied.
pl::Camera* mainCamera(pl::Engine& engine) {
  pl::GameObject* cam = engine.find("Main Camera");
  return cam ? cam->getComponent<pl::Camera>() : nullptr;
}
}  // namespace

void levelControll::awake() {
  claimInstance();
  // The level's sky replaces the camera's background until the level goes.
  if (sky[3] > 0)
    if (pl::Camera* cam = mainCamera(gameObject()->engine())) {
      // Saved before it is overwritten; skySet_ then tells onDestroy() that there is a colour to
      // put back.
      skyBefore_ = cam->backgroundColor;
      cam->backgroundColor = sky;
      skySet_ = true;
    }
  pl::GameObject* root = gameObject()->parent();
  // The first three characters of the root's name, or the whole name if it is shorter: "L12_night"
  // gives "L12".
  nameLV = root ? root->name().substr(0, 3) : std::string();
  // The fruit's collect effect, unless the data names another.
  if (!fruistCollect && gameObject()->engine().templateExists("fruistCollection"))
    fruistCollect.reset(gameObject()->engine().templateAsset("fruistCollection"));
  // Groups left empty by the data take the objects of the root's child of the same name.
  if (root)
    for (size_t k = 0; k < objects.size(); ++k)
      if (objects[k].empty())
        if (pl::GameObject* group = root->child(obNames[k]))
          for (pl::GameObject* ch : group->children()) objects[k].push_back(pl::Ref<pl::GameObject>(ch));
  // Must follow the naming above, because the entry is looked up by nameLV. The groups are
  // switched later, in start().
  applyMapConfig();
}

// Takes the five options from the first entry whose name equals nameLV; later duplicates are
// ignored. With no matching entry the current options stay.
void levelControll::applyMapConfig() {
  const std::string text = Data::JsonConfigMap.get();
  if (text.empty() || text == "_") return;  // not configured: the constructor options stay
  // Parsed into a local record, so a text that fails to parse leaves the level's options
  // untouched.
  levelSession::MapOptions cfg;
  if (!pl::json::tryParse(text, cfg, "map configuration")) return;
  for (const auto& e : cfg.map) {
    if (e.name != nameLV) continue;
    listObjectShow = e.list_object_show;
    show_heart = e.show_heart;
    show_princess = e.show_princess;
    show_energy_tank = e.show_energy_tank;
    show_bullet_infinite = e.show_bullet_infinite;
    return;
  }
}

// Only switches groups off: a named group keeps whatever state it has, and an empty list turns off
// the objects of all ten default groups.
void levelControll::applyObjectGroups() {
  for (size_t k = 0; k < objects.size(); ++k) {
    // A plain substring search. It works because the default names are padded to the same length;
    // with names like "object1", the text "object10" would count as a match too.
    if (listObjectShow.find(obNames[k]) != std::string::npos) continue;
    for (auto& r : objects[k])
      if (r) r->setActive(false);
  }
}

// Splits the setting at its last underscore: "12_45" gives levelStartS 12 and timeStartS 45. Text
// without an underscore is not an error but selects level 99 and 20 seconds. "3_4_5" fails,
// because the part before the last underscore, "3_4", is not a number.
bool levelControll::parseInterSettings() {
  const auto cut = inter_show_ingame.rfind('_');
  if (cut == std::string::npos) {
    levelStartS = 99;
    timeStartS = 20;
    return true;
  }
  vtStr = static_cast<int>(cut);
  // Parsed into locals so that a bad half leaves levelStartS and timeStartS as they were; vtStr,
  // the underscore's position, has already changed by then.
  int a = 0, b = 0;
  if (!parseInt(inter_show_ingame.substr(0, cut), a) || !parseInt(inter_show_ingame.substr(cut + 1), b)) {
    pl::log::error("bonus_it_ingame: '" + inter_show_ingame + "' is not two numbers joined by '_'");
    return false;
  }
  levelStartS = a;
  timeStartS = b;
  return true;
}

// Restores the background only if awake() replaced it. Clearing the flag first makes a second call
// do nothing.
void levelControll::onDestroy() {
  if (!skySet_) return;
  skySet_ = false;
  if (pl::Camera* cam = mainCamera(gameObject()->engine())) cam->backgroundColor = skyBefore_;
}

// Relies on awake() having set the name, the options and the groups. Within it, the country rule
// in step 2 has to run before step 11 asks eligible().
void levelControll::start() {
  gameControll* gc = gameControll::instance;
  // 1. Banners.
  if (auto* a = ads::instance) {
    a->hideBanner();
    if (a->bannerTop) a->showBannerIngame();
    else a->RequestBanner1();
  }
  // 2. Ad eligibility (the flow controller's country rule, when it has one).
  if (gc) gc->setIN_or_NotIn();
  // 3. Level label and coins.
  const bool campaign = Data::TypePlay.get() == 1;
  // Any play type other than 1 is labelled as a day; the daily buttons, for example, set type 2.
  if (gc && gc->txtLevel) gc->txtLevel->text = (campaign ? "Level: " : "Day: ") + std::to_string(levelLuu());
  if (gc) gc->upDateCoin();
  // 4. Analytics (numbers go out as decimal text, to both clients).
  const std::string lv = std::to_string(levelLuu()), day = std::to_string(pl::Prefs::GetInt("day", 0)),
                    session = std::to_string(pl::Prefs::GetInt("session", 1));
  controllEvent* f = controllEvent::instance;
  if (f) f->LogEvent4ParamValue("level_start", "level", "day", "session", "level_name", lv, day, session, nameLV);
  // One mark per level number, for example "firststartLevel7", so first_level_start goes out at
  // most once for that number while the saved mark exists. The mark is set even when there is no
  // controllEvent to log to.
  const std::string firstKey = "firststartLevel" + std::to_string(levelLuu());
  if (pl::Prefs::GetInt(firstKey, 0) == 0) {
    pl::Prefs::SetInt(firstKey, 1);
    if (f) f->LogEvent4ParamValue("first_level_start", "level", "day", "session", "level_name", lv, day, session, nameLV);
  }
  // 5. The player counts losses by level name.
  if (player::instance) player::instance->nameLV = nameLV;
  // 6. Extra heart and princess switched off by the options.
  if (show_heart == "false")
    if (auto* h = addHeart::instance) h->off();
  if (show_princess == "false")
    if (auto* p = Princess::instance) p->off();
  // 7. Object groups.
  applyObjectGroups();
  // 8. Level name.
  if (Data::DisplayNameLevel.get() && gc && gc->txtNameLevel) {
    gc->txtNameLevel->text = nameLV;
    gc->txtNameLevel->gameObject()->setActive(true);
  }
  // 9. Level timer and score belong to the display (run when it is there).
  if (auto* display = canvasControll::instance) display->StartTime();
  if (gc) gc->resetPoint();
  // 10. In-level interstitial settings; a configuration error stops the level start here.
  inter_show_ingame = Data::Bonus_it_ingame.get();
  // The timer is the one step left at this point, so a malformed setting costs the level its
  // in-level interstitials and nothing else.
  if (!parseInterSettings()) return;
  // 11. In-level interstitial timer.
  if (eligible() && levelLuu() >= levelStartS) restartInterTimer();
}

// Stops the previous wait before starting a new one, so repeated calls push the next interstitial
// back rather than adding a second timer.
void levelControll::restartInterTimer() {
  stopRoutine(co);
  co = startRoutine(waitInterInGame());
}

// Waits once and does not loop itself; the repetition comes from showInterInGame() restarting the
// timer. timeStartS is read when the wait begins, so a change takes effect from the next round.
pl::Routine levelControll::waitInterInGame() {
  co_await pl::WaitSeconds{static_cast<double>(timeStartS)};
  showInterInGame();
}

// One round of the timer. It shows an interstitial only if one is loaded, the player is eligible,
// no panel is open, the level is high enough and the random draw allows it. Whatever the outcome,
// the next wait is started.
void levelControll::showInterInGame() {
  // No interstitial over a panel: the display says whether the screen is clear.
  canvasControll* display = canvasControll::instance;
  if (display) display->checkClear();
  // Without a display, a stopped clock stands for an open panel, since openPauseMenu() sets the
  // time scale to 0.
  const bool panelOpen = display ? !display->isClear : pl::Time::timeScale() == 0;
  const int r = pl::Random::chance();
  ads* a = ads::instance;
  if (!a || !a->interLoadED) {
    // Nothing is shown in this round; the request is made so that a later round may find an ad
    // loaded.
    if (a) a->RequestInterstitial();
  } else if (eligible() && !panelOpen && levelLuu() >= levelStartS) {
    // The draw must not exceed the percentage: at 30, a draw of 30 shows the ad and 31 does not.
    if (Data::Percentage_show_inter.get() >= r) {
      if (auto* p = player::instance) p->btRunUp();
      // Closing it brings the banners back, as after the pause panel.
      a->showInter("gameControll.ActionAfInterForBT");
    }
  }
  restartInterTimer();
}

// Writes the count to the label and stores nothing. updateCoinInLevel() and resetCoinInlevel()
// change just the number, so the label stays old until this is called.
void levelControll::saveCoinInLevel() {
  if (gameControll::instance && gameControll::instance->txtCoinInLevel)
    gameControll::instance->txtCoinInLevel->text = std::to_string(countCoinInLevel);
}

// Spawns the effect at vtFruiCollect, so a caller sets that position first.
void levelControll::createFruistCollect() {
  if (!fruistCollect) return;
  pl::engine().instantiate(fruistCollect.get(), pl::Vec3(vtFruiCollect.x, vtFruiCollect.y, 0), pl::identityRotation());
}

// Empty references and objects without a fan component are skipped; arrowNotHide() treats its list
// the same way.
void levelControll::fanFly() {
  for (auto& f : fans)
    if (fan* c = f ? f->getComponent<fan>() : nullptr) c->moveVT();
}

void levelControll::arrowNotHide() {
  for (auto& a : arrows)
    if (arrow* c = a ? a->getComponent<arrow>() : nullptr) c->notHide();
}

void levelControll::destroyGirdBGTam() {
  if (girdBGTam) pl::destroy(girdBGTam.get());
  // Clearing the reference makes a second call harmless.
  girdBGTam.reset();
}

// Acts only on the return, when paused is false.
void levelControll::OnApplicationPause(bool paused) {
  if (paused) return;
  ads* a = ads::instance;
  // Closing an ad also brings the game back from the background. The flag marks that one return
  // and is used up here, so the next return is handled normally.
  if (a && a->afterCloseADS) {
    a->afterCloseADS = false;
    return;
  }
  gameControll* gc = gameControll::instance;
  // An app-open ad needs both the ad manager's consent and a game time past timeShowAppOpen;
  // otherwise the pause menu opens at once.
  if (a && a->CheckShowAd() && gc && pl::Time::time() > gc->timeShowAppOpen) {
    ads::position_App = "gameplay";
    a->hideBanner();
    a->hideBannerIngame();
    // The pause menu is not opened here but handed over as the ad's close action, hence the return
    // below.
    a->ShowAdIfAvailable("levelControll.openPauseMenu");
    return;
  }
  openPauseMenu();
}

void levelControll::openPauseMenu() {
  if (auto* a = ads::instance) a->hideBannerIngame();
  pl::Time::setTimeScale(0);
  gameControll* gc = gameControll::instance;
  canvasControll* c = canvasControll::instance;
  // Each panel is chosen separately: the display's own if it has one, else the flow controller's.
  // Pause and options may therefore come from different owners.
  pl::GameObject* pause = c && c->panelPause ? c->panelPause.get() : (gc ? gc->panelPause.get() : nullptr);
  pl::GameObject* options = c && c->panelOptions ? c->panelOptions.get() : (gc ? gc->panelOptions.get() : nullptr);
  // Both panels go on first, and activeInPause() comes after them to settle which one remains.
  // Without a display both stay on.
  if (pause) pause->setActive(true);
  if (options) options->setActive(true);
  // The display decides which panel stays.
  if (c) c->activeInPause();
}
