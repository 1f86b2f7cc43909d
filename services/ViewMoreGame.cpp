#include "services/ViewMoreGame.h"

#include <filesystem>
#include <system_error>

#include "ads/controllEvent.h"
#include "flow/levelControll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"
#include "platform/net/Web.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/AppServices.h"
#include "services/MoreGames.h"
#include "state/Data.h"

// ---------------------------------------------------------------- ViewMoreGame

PL_REGISTER(ViewMoreGame) {
  c.field("strConfigMoreGame", &ViewMoreGame::strConfigMoreGame);
  c.field("btLinkGame", &ViewMoreGame::btLinkGame);
  c.field("PanelMoregame", &ViewMoreGame::PanelMoregame);
  c.field("PanelMoregame_1", &ViewMoreGame::PanelMoregame_1);
  c.field("isOver", &ViewMoreGame::isOver);
  c.field("textReader", &ViewMoreGame::textReader);
  c.field("showcc", &ViewMoreGame::showcc);
  c.field("savePath", &ViewMoreGame::savePath);
  c.op("Show", &ViewMoreGame::Show);
  c.op("SetShowVideo", &ViewMoreGame::SetShowVideo);
  c.op("Off", &ViewMoreGame::Off);
}

void ViewMoreGame::awake() { claimInstance(); }
void ViewMoreGame::onEnable() { Show(); }
// A hidden panel keeps no tiles: their clips' workers stop with them.
void ViewMoreGame::onDisable() { clearButtons(); }
void ViewMoreGame::onDestroy() { clearButtons(); }

// The columns are what shows: hiding them (not the panel's own object) lets the screen that
// holds the panel show it again next time.
void ViewMoreGame::Off() {
  clearButtons();
  if (PanelMoregame) PanelMoregame->setActive(false);
  if (PanelMoregame_1) PanelMoregame_1->setActive(false);
  if (!PanelMoregame && !PanelMoregame_1) gameObject()->setActive(false);
}

void ViewMoreGame::clearButtons() {
  for (auto& b : buttons_)
    if (b) pl::destroy(b.get());
  buttons_.clear();
  entries_.clear();
  built_ = 0;
}

void ViewMoreGame::update() {
  if (built_ < static_cast<int>(entries_.size())) addButtons();
}

// The next kButtonsPerFrame buttons; false (the panel hidden) when the template cannot make one.
bool ViewMoreGame::addButtons() {
  const int L = static_cast<int>(entries_.size());
  const int h = L / 2;
  for (int end = std::min(L, built_ + kButtonsPerFrame); built_ < end; ++built_) {
    const int i = built_;
    const DataMoreGame& e = entries_[i];
    SetShowVideo(i);
    pl::GameObject* column = i < h ? PanelMoregame.get() : PanelMoregame_1.get();
    pl::GameObject* go = pl::engine().instantiate(btLinkGame.get(), column);
    if (!go) {
      Off();
      return false;
    }
    go->setActive(true);
    buttons_.emplace_back(go);
    auto* bt = go->getComponent<BtLinkGame>();
    if (!bt) {
      pl::log::error("more games: the button template has no BtLinkGame");
      Off();
      return false;
    }
    bt->textReader = textureName(i);
    bt->nameGame = e.nameImage;
    bt->title = moreGames::title(e);
    bt->link_to_appflyer = e.link_to_appflyer;
    bt->package_name = e.link_to_appflyer ? e.package_name : e.URL;
    bt->URLvideo = savePath;
    // Buttons stack down their column from its top.
    if (auto* r = go->getComponent<pl::UIRect>()) {
      const int row = i < h ? i : i - h;
      r->anchor = {0.5f, 1};
      r->pivot = {0.5f, 1};
      r->offset = {0, -30.0f - 200.0f * static_cast<float>(row)};
    }
  }
  return true;
}

std::string ViewMoreGame::textureName(int i) const {
  if (i >= 0 && i < static_cast<int>(textReader.size()) && !textReader[i].empty()) return textReader[i];
  return "moregame/" + std::to_string(i);
}

void ViewMoreGame::SetShowVideo(int i) {
  if (i >= 0 && i < static_cast<int>(cachePaths_.size())) savePath = cachePaths_[i];
}

void ViewMoreGame::Show() {
  clearButtons();
  if (PanelMoregame) PanelMoregame->setActive(true);
  if (PanelMoregame_1) PanelMoregame_1->setActive(true);
  // 1. The cache must be in step with the record: a pending download hides the panel.
  strConfigMoreGame = Data::Config_show_more_game.get();
  auto current = moreGames::read(strConfigMoreGame, "more-games record");
  auto old = moreGames::read(Data::Old_config_show_more_game.get(), "old more-games record");
  if (!current || !old) return Off();
  const int L = static_cast<int>(current->MoreGame.size());
  if (static_cast<int>(old->MoreGame.size()) != L) return Off();
  for (int i = 0; i < L; ++i)
    if (old->MoreGame[i].version != current->MoreGame[i].version) return Off();
  // 2. The start level of this screen, internet, the switch, and at least two games.
  showcc = isOver ? current->levelStartShow_gameover : current->levelStartShow_gamecomplete;
  if (pl::Prefs::GetInt("lU", 1) < showcc || !pl::AppServices::internetReachable() || !current->show_popup || L <= 1)
    return Off();
  if (!btLinkGame || !PanelMoregame || !PanelMoregame_1) {
    pl::log::error("more games: the panel has no button template or columns");
    return Off();
  }
  // 3. Entries 0..h-1 in the first column, h..L-1 in the second: the first buttons now, a long
  // list's rest over the next frames (see update()).
  const int h = L / 2;
  entries_ = current->MoreGame;
  cachePaths_.assign(L, std::string());
  for (int i = 0; i < L; ++i) cachePaths_[i] = moreGames::cachedFile(entries_[i].nameImage);
  built_ = 0;
  if (!addButtons()) return;
  // 4. Long lists: a column holding more than its share grows to fit.
  auto grow = [&](pl::GameObject* column) {
    if (auto* r = column->getComponent<pl::UIRect>()) {
      r->size = {200, static_cast<float>(h) * 200 + 60};
      r->offset = {0, -100.0f * L - 20};
    }
  };
  if (L > 7) grow(PanelMoregame.get());
  if (L - h > 3) grow(PanelMoregame_1.get());
}

// ---------------------------------------------------------------- BtLinkGame

PL_REGISTER(BtLinkGame) {
  c.field("btPlay", &BtLinkGame::btPlay);
  c.field("package_name", &BtLinkGame::package_name);
  c.field("nameGame", &BtLinkGame::nameGame);
  c.field("VideoObj", &BtLinkGame::VideoObj);
  c.field("URLvideo", &BtLinkGame::URLvideo);
  c.field("rawImage", &BtLinkGame::rawImage);
  c.field("textReader", &BtLinkGame::textReader);
  c.field("link_to_appflyer", &BtLinkGame::link_to_appflyer);
  c.field("textName", &BtLinkGame::textName);
  c.field("title", &BtLinkGame::title);
  c.op("Ontap", &BtLinkGame::Ontap);
  c.op("DelayEvent", &BtLinkGame::DelayEvent);
}

namespace {

// Whether `go` is `root` or inside it.
bool within(const pl::GameObject* go, const pl::GameObject* root) {
  for (; go; go = go->parent())
    if (go == root) return true;
  return false;
}

// A component of this button: the reference when it points into the button, else the first one
// on the button or its children (a copy made from the template must not drive the template's).
template <class T>
void takeOwn(pl::Ref<T>& ref, pl::GameObject* self) {
  if (ref && within(ref->gameObject(), self)) return;
  T* found = self->getComponent<T>();
  for (auto* child : self->children())
    if (!found) found = child->getComponent<T>();
  ref.reset(found);
}

}  // namespace

void BtLinkGame::awake() {
  takeOwn(btPlay, gameObject());
  takeOwn(rawImage, gameObject());
  takeOwn(VideoObj, gameObject());
  takeOwn(textName, gameObject());
  if (btPlay) btPlay->onClick = pl::Call{pl::Ref<pl::GameObject>(gameObject()), "BtLinkGame", "Ontap", {}};
}

void BtLinkGame::start() {
  if (!rawImage || !VideoObj) {
    // A button without its picture or player cannot show its game: the whole panel goes.
    pl::log::error("more games: a button has no raw image or video player");
    for (pl::GameObject* g = gameObject()->parent(); g; g = g->parent())
      if (auto* view = g->getComponent<ViewMoreGame>()) return view->Off();
    return;
  }
  if (textName) textName->text = title;
  rawImage->texture = textReader;
  VideoObj->targetTexture = textReader;
  VideoObj->url = URLvideo;
  startRoutine(WaitVideoPlayer(URLvideo));
  startRoutine(waitImpression());
}

// The impression half a second after the button appears, in real time: the screens that hold
// the panel may have the game paused.
pl::Routine BtLinkGame::waitImpression() {
  co_await pl::WaitRealSeconds{0.5};
  DelayEvent();
}

pl::Routine BtLinkGame::WaitVideoPlayer(std::string url) {
  if (!VideoObj) co_return;
  VideoObj->url = url;
  // A missing or damaged file shows no video; the button still opens the game.
  if (!VideoObj->prepare()) co_return;
  while (VideoObj && !VideoObj->isPrepared()) co_await pl::NextFrame{};
  if (!VideoObj) co_return;
  VideoObj->setTime(0);
  VideoObj->play();
}

void BtLinkGame::DelayEvent() {
  pl::analytics::attribution().recordCrossPromotionImpression(package_name, "show campaign", {});
}

void BtLinkGame::Ontap() {
  std::string level;
  if (auto* lc = levelControll::instance) level = lc->nameLV;
  if (auto* ev = controllEvent::instance) {
    ev->LogEvent1ParamValueString("click_on_more_game", "name_game", nameGame);
    ev->LogEvent1ParamValueString("click_on_more_game_level", "level_name", level);
  }
  if (!link_to_appflyer)
    pl::AppServices::openUrl(package_name);
  else
    pl::analytics::attribution().attributeAndOpenStore(package_name, "click campaign", {});
}

// ---------------------------------------------------------------- demoDownloadVideo

PL_REGISTER(demoDownloadVideo) {
  c.field("ImageObj", &demoDownloadVideo::ImageObj);
  c.field("VideoObj", &demoDownloadVideo::VideoObj);
  c.field("button", &demoDownloadVideo::button);
  c.op("OpenOtherApp", &demoDownloadVideo::OpenOtherApp);
  c.op("Downloader", &demoDownloadVideo::Downloader);
}

void demoDownloadVideo::awake() {
  if (!button) button.reset(gameObject()->getComponent<pl::UIButton>());
}

void demoDownloadVideo::start() {
  if (!VideoObj) return;
  const std::string path = moreGames::cachedFile(kFileName);
  if (path.empty() || !VideoObj->isActiveAndEnabled()) return;
  VideoObj->url = path;
  if (VideoObj->prepare()) {
    VideoObj->setTime(0);
    VideoObj->play();
  }
}

void demoDownloadVideo::OpenOtherApp(std::string appId) {
  if (appId.empty()) return;
  // The app itself when it can be launched, else its store page (a desktop has no package
  // manager, so this is the store page there).
  if (pl::AppServices::launchApp(appId) == "none") pl::AppServices::openUrl("market://details?id=" + appId);
}

void demoDownloadVideo::Downloader(std::string url) {
  if (!moreGames::ensureCacheDir()) return;
  const std::string path = moreGames::cachedFile(kFileName);
  if (path.empty()) return;
  pl::web::download(
      url, path, 120,
      [url](const pl::web::Response& r) {
        if (!r.ok) pl::log::info("more games: download of " + url + " failed (" + r.error + ")");
      },
      serviceSettings::promoMaxBytes());
}
