/*
 * Simulates ads locally, plus the access point for the SDK in use and the screen geometry for
 * banners. LocalAdNetwork hands out LocalAd objects that the caller owns and keeps only weak
 * pointers to them. Each frame the ticker calls update() on the current SDK; the local network
 * then finishes due loads and ages the one full-screen ad being shown. Listener callbacks go
 * through LocalAd::notify, which posts them to the main thread. An ad must be loaded before it can
 * be shown, and each full-screen showing uses up its load.
 */
#include "platform/sdk/Ads.h"

#include <algorithm>
#include <cmath>

#include "platform/sdk/AppServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Time.h"

namespace pl {

const char* adFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::None: return "none";
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::AppOpen: return "appopen";
  }
  // Reached only by a value outside the enumerators. Every result is a string literal, so callers
  // may keep the pointer.
  return "none";
}

namespace {

// Ticks the current SDK once per frame from the engine's systems' update.
class AdsTicker : public EngineSystem {
 public:
  // Asks for the SDK anew each frame, so a replacement given to setSdk() is ticked from the next
  // update on.
  void update() override { ads::sdk().update(Time::unscaledDeltaTime()); }
};

// Safe to repeat: it adds nothing when there is no engine or the engine already has a ticker.
// sdk() calls it on every access, so an engine created later still gets one.
void installTicker() {
  Engine* e = Engine::current();
  if (e && !e->system<AdsTicker>()) e->ownSystem<AdsTicker>();
}

}  // namespace

// One ad object of the local network, for every format (the banner members are used by banners
// only).
class LocalAd : public BannerAd, public std::enable_shared_from_this<LocalAd> {
 public:
  LocalAd(LocalAdNetwork* net, AdFormat format, std::string unitId, BannerSize size, BannerPosition position)
      : net_(net), format_(format), unitId_(std::move(unitId)), size_(size), position_(position) {}

  AdFormat format() const override { return format_; }
  const std::string& unitId() const override { return unitId_; }

  // Starting a load discards the previous fill, so isLoaded() is false until completeLoad() runs.
  // With a latency of zero or less that happens inside this call; otherwise poll() does it once
  // readyAt_ has passed, which is why ticking must be installed.
  void load() override {
    if (!live()) return;
    loading_ = true;
    loaded_ = false;
    displayedThisLoad_ = false;
    readyAt_ = Time::unscaledTime() + net_->latency_;
    net_->ensureTicking();
    if (net_->latency_ <= 0) net_->completeLoad(*this);
  }

  bool isLoaded() const override { return live() && loaded_; }

  // A banner shown before its load finishes only records the wish in visible_, and completeLoad()
  // displays it later. Other formats go to present(), which may refuse.
  void show() override {
    if (!live()) return;
    if (format_ == AdFormat::Banner) {
      visible_ = true;
      if (loaded_ && !displayedThisLoad_) net_->bannerDisplayed(*this);
      return;
    }
    net_->present(*this);
  }

  // Frees the showing slot if this ad held it, so another ad can be presented. No onClosed is
  // sent, and callbacks still waiting are dropped because live() is now false.
  void destroy() override {
    destroyed_ = true;
    loading_ = loaded_ = visible_ = false;
    if (net_ && net_->showing_.lock().get() == this) net_->showing_.reset();
  }

  void hide() override {
    if (live()) visible_ = false;
  }
  bool isVisible() const override { return live() && visible_; }
  BannerPosition position() const override { return position_; }
  BannerSize size() const override { return size_; }
  int widthPixels() const override {
    return int(std::lround(bannerBox(size_, position_, AppServices::screenWidth(), AppServices::screenHeight()).w));
  }
  int heightPixels() const override {
    return int(std::lround(bannerBox(size_, position_, AppServices::screenWidth(), AppServices::screenHeight()).h));
  }

  // False after destroy() or once the network is gone; net_ may be dereferenced only while this
  // holds.
  bool live() const { return net_ && !destroyed_; }

  // Posts `fn(ad)` to the main thread; dropped when the ad is gone or destroyed by then.
  template <class F>
  void notify(F fn) {
    // The weak pointer keeps a waiting callback from prolonging the ad's life. It works only for
    // ads owned by a shared_ptr, hence make_shared in the create methods.
    std::weak_ptr<LocalAd> self = weak_from_this();
    mainThread::post([self, fn = std::move(fn)] {
      if (auto ad = self.lock(); ad && ad->live()) fn(*ad);
    });
  }

  LocalAdNetwork* net_;
  AdFormat format_;
  std::string unitId_;
  BannerSize size_;
  BannerPosition position_;
  bool loading_ = false;
  bool loaded_ = false;
  bool visible_ = true;  // a new banner appears as soon as it loads, until hidden
  bool displayedThisLoad_ = false;
  bool destroyed_ = false;
  double readyAt_ = 0;
};

LocalAdNetwork::LocalAdNetwork() = default;

// Ads may outlive the network, so their back pointer is cleared here and their later calls do
// nothing.
LocalAdNetwork::~LocalAdNetwork() {
  for (auto& w : ads_)
    if (auto ad = w.lock()) ad->net_ = nullptr;
}

void LocalAdNetwork::initialize(std::function<void()> completion) {
  ensureTicking();
  initialized_ = true;
  log::info("ads: local ad network ready");
  if (completion) mainThread::post(std::move(completion));
}

// Expired entries are dropped on each creation, which keeps ads_ from growing with ads already
// released.
std::shared_ptr<LocalAd> LocalAdNetwork::track(std::shared_ptr<LocalAd> ad) {
  prune();
  ads_.push_back(ad);
  return ad;
}

void LocalAdNetwork::prune() {
  ads_.erase(std::remove_if(ads_.begin(), ads_.end(), [](const std::weak_ptr<LocalAd>& w) { return w.expired(); }),
             ads_.end());
}

std::shared_ptr<BannerAd> LocalAdNetwork::createBanner(const std::string& unitId, BannerSize size, BannerPosition position) {
  return track(std::make_shared<LocalAd>(this, AdFormat::Banner, unitId, size, position));
}

std::shared_ptr<Ad> LocalAdNetwork::createInterstitial(const std::string& unitId) {
  return track(std::make_shared<LocalAd>(this, AdFormat::Interstitial, unitId, BannerSize::Standard, BannerPosition::Bottom));
}

std::shared_ptr<Ad> LocalAdNetwork::createRewarded(const std::string& unitId) {
  return track(std::make_shared<LocalAd>(this, AdFormat::Rewarded, unitId, BannerSize::Standard, BannerPosition::Bottom));
}

std::shared_ptr<Ad> LocalAdNetwork::createAppOpen(const std::string& unitId) {
  return track(std::make_shared<LocalAd>(this, AdFormat::AppOpen, unitId, BannerSize::Standard, BannerPosition::Bottom));
}

void LocalAdNetwork::ensureTicking() { installTicker(); }

void LocalAdNetwork::poll() {
  const double now = Time::unscaledTime();
  // Copy: a completion may create ads.
  std::vector<std::shared_ptr<LocalAd>> due;
  // The 1e-9 slack absorbs rounding: a load requested at 10.0 with latency 0.5 is due on the first
  // frame at or after 10.5.
  for (auto& w : ads_)
    if (auto ad = w.lock(); ad && ad->live() && ad->loading_ && now + 1e-9 >= ad->readyAt_) due.push_back(ad);
  for (auto& ad : due) completeLoad(*ad);
}

// Loads are polled even when nothing is showing. The shown time also advances with autoClose_ off,
// so showingState() stays current. With it on, time grants a rewarded ad its reward once, while
// the other full-screen formats are closed.
void LocalAdNetwork::update(float realDt) {
  poll();
  auto ad = showing_.lock();
  if (!ad) return;
  shownSeconds_ += realDt;
  if (!autoClose_) return;
  if (ad->format_ == AdFormat::Rewarded) {
    if (!rewardGranted_ && shownSeconds_ + 1e-9 >= rewardSeconds_) rewardShowing();
  } else if (shownSeconds_ + 1e-9 >= interstitialSeconds_) {
    closeShowing();
  }
}

// Clears loading_ on both outcomes, so poll() doesn't pick the ad up again. On a fill, loaded_ is
// set before onLoaded is posted, so the handler can call show().
void LocalAdNetwork::completeLoad(LocalAd& ad) {
  ad.loading_ = false;
  if (!fill_) {
    const int code = errorCode_;
    log::info(std::string("ads: no ") + adFormatName(ad.format_) + " for " + ad.unitId_ + " (code " + std::to_string(code) + ")");
    ad.notify([code](LocalAd& a) {
      if (a.listener.onFailedToLoad) a.listener.onFailedToLoad(code);
    });
    return;
  }
  ad.loaded_ = true;
  ad.notify([](LocalAd& a) {
    if (a.listener.onLoaded) a.listener.onLoaded();
  });
  if (ad.format_ == AdFormat::Banner && ad.visible_) bannerDisplayed(ad);
}

// Reached from show() or completeLoad(), whichever comes second. The flag limits onOpened and
// onPaid to once per load: hiding and showing again repeats neither, while a new load() does.
void LocalAdNetwork::bannerDisplayed(LocalAd& ad) {
  ad.displayedThisLoad_ = true;
  ad.notify([](LocalAd& a) {
    if (a.listener.onOpened) a.listener.onOpened();
  });
  paid(ad);
}

void LocalAdNetwork::present(LocalAd& ad) {
  int code = 0;
  // A missing load is reported ahead of a busy slot. The slot counts as free when its ad was
  // closed, destroyed or released by its owner.
  if (!ad.loaded_) code = kErrorNotLoaded;
  else if (!showing_.expired()) code = kErrorAlreadyShowing;
  if (code) {
    log::info(std::string("ads: cannot show ") + adFormatName(ad.format_) + " " + ad.unitId_ + " (code " + std::to_string(code) + ")");
    ad.notify([code](LocalAd& a) {
      if (a.listener.onFailedToShow) a.listener.onFailedToShow(code);
    });
    return;
  }
  ad.loaded_ = false;  // a full-screen ad shows once
  showing_ = ad.weak_from_this();
  shownSeconds_ = 0;
  rewardGranted_ = false;
  log::info(std::string("ads: showing ") + adFormatName(ad.format_) + " " + ad.unitId_);
  ad.notify([](LocalAd& a) {
    if (a.listener.onOpened) a.listener.onOpened();
  });
  paid(ad);
}

void LocalAdNetwork::paid(LocalAd& ad) {
  AdValue value;
  value.valueMicros = paidMicros(ad.format_);
  value.currencyCode = currency_;
  value.precision = AdValue::Estimated;
  value.adSourceName = kSourceName;
  ad.notify([value](LocalAd& a) {
    if (a.listener.onPaid) a.listener.onPaid(value);
  });
}

void LocalAdNetwork::setPaidMicros(AdFormat format, int64_t micros) {
  switch (format) {
    case AdFormat::Banner: paidBanner_ = micros; break;
    case AdFormat::Interstitial: paidInterstitial_ = micros; break;
    case AdFormat::Rewarded: paidRewarded_ = micros; break;
    case AdFormat::AppOpen: paidAppOpen_ = micros; break;
    case AdFormat::None: break;
  }
}

int64_t LocalAdNetwork::paidMicros(AdFormat format) const {
  switch (format) {
    case AdFormat::Banner: return paidBanner_;
    case AdFormat::Interstitial: return paidInterstitial_;
    case AdFormat::Rewarded: return paidRewarded_;
    case AdFormat::AppOpen: return paidAppOpen_;
    case AdFormat::None: break;
  }
  return 0;
}

std::string LocalAdNetwork::showing() const {
  auto ad = showing_.lock();
  return adFormatName(ad && ad->live() ? ad->format_ : AdFormat::None);
}

// Returns a default state when nothing is showing. The remaining time never goes below zero: with
// a limit of 5 and 3.5 seconds shown it is 1.5.
LocalAdNetwork::ShowingState LocalAdNetwork::showingState() const {
  ShowingState s;
  auto ad = showing_.lock();
  if (!ad || !ad->live()) return s;
  s.format = ad->format_;
  s.unitId = ad->unitId_;
  s.secondsShown = shownSeconds_;
  const double limit = ad->format_ == AdFormat::Rewarded ? rewardSeconds_ : interstitialSeconds_;
  s.secondsToClose = std::max(0.0, limit - shownSeconds_);
  s.rewardGranted = rewardGranted_;
  return s;
}

// Empties the slot before posting onClosed, so the handler can show another loaded ad. Returns
// false, with no callback, when nothing was showing.
bool LocalAdNetwork::closeShowing() {
  auto ad = showing_.lock();
  showing_.reset();
  if (!ad || !ad->live()) return false;
  log::info(std::string("ads: closed ") + adFormatName(ad->format_) + " " + ad->unitId_);
  ad->notify([](LocalAd& a) {
    if (a.listener.onClosed) a.listener.onClosed();
  });
  return true;
}

bool LocalAdNetwork::rewardShowing() {
  auto ad = showing_.lock();
  if (!ad || !ad->live() || ad->format_ != AdFormat::Rewarded || rewardGranted_) return false;
  rewardGranted_ = true;
  // Copied now, so changing the reward settings before the callback runs doesn't alter a reward
  // already granted.
  const std::string type = rewardType_;
  const int amount = rewardAmount_;
  ad->notify([type, amount](LocalAd& a) {
    if (a.listener.onRewardEarned) a.listener.onRewardEarned(type, amount);
  });
  return true;
}

int LocalAdNetwork::pendingLoads() const {
  int n = 0;
  for (auto& w : ads_)
    if (auto ad = w.lock(); ad && ad->live() && ad->loading_) ++n;
  return n;
}

// Checks loaded_ too, since visible_ starts out true before any load. The returned pointers keep
// the banners alive while the caller holds them.
std::vector<std::shared_ptr<BannerAd>> LocalAdNetwork::visibleBanners() const {
  std::vector<std::shared_ptr<BannerAd>> out;
  for (auto& w : ads_)
    if (auto ad = w.lock(); ad && ad->live() && ad->format_ == AdFormat::Banner && ad->loaded_ && ad->visible_)
      out.push_back(ad);
  return out;
}

// The smaller ratio wins, so 1920x1080 gives 1.5 and 1080x1920 gives about 0.84. The fallback of 1
// for an empty screen keeps bannerBox() from dividing by zero.
float bannerDensity(int screenW, int screenH) {
  if (screenW <= 0 || screenH <= 0) return 1;
  return std::min(screenW / 1280.0f, screenH / 720.0f);
}

// Sizes are in density units scaled to pixels, with y growing downwards. On 1920x1080 a standard
// banner is 480x75, and at the bottom it sits at x 720, y 1005. An adaptive one spans the width;
// at 1280x720 its 15 % height of 108 is clamped to 90.
ScreenBox bannerBox(BannerSize size, BannerPosition position, int screenW, int screenH) {
  const float d = bannerDensity(screenW, screenH);
  float w = 320 * d, h = 50 * d;
  if (size == BannerSize::Adaptive) {
    w = float(std::max(screenW, 0));
    h = std::clamp(screenH / d * 0.15f, 50.0f, 90.0f) * d;
  }
  if (position == BannerPosition::Bottom) return {(screenW - w) / 2, screenH - h, w, h};
  return {0, 0, w, h};
}

// Finds the full-width band left between the banners. On 1280x720 a bottom banner at y 670, 50
// high, has its middle at 695, below 360, so the band is 0 to 670. The height is floored at zero
// when banners meet or overlap.
ScreenBox clearOfBanners(const std::vector<ScreenBox>& banners, int screenW, int screenH) {
  float top = 0, bottom = float(std::max(screenH, 0));
  for (const ScreenBox& b : banners) {
    if (b.empty()) continue;
    // A banner in the upper half pushes the band's top down, one in the lower half its bottom up.
    if (b.y + b.h * 0.5f < screenH * 0.5f) top = std::max(top, b.y + b.h);
    else bottom = std::min(bottom, b.y);
  }
  return {0, top, float(std::max(screenW, 0)), std::max(0.0f, bottom - top)};
}

namespace ads {
namespace {
std::unique_ptr<AdsSdk>& current() {
  static std::unique_ptr<AdsSdk> sdk;
  return sdk;
}
}  // namespace

// Creates the local network on first use, or again after setSdk() was given null. The reference is
// valid only until the next setSdk(), which destroys the SDK it replaces.
AdsSdk& sdk() {
  auto& s = current();
  if (!s) s = std::make_unique<LocalAdNetwork>();
  installTicker();
  return *s;
}

void setSdk(std::unique_ptr<AdsSdk> sdk) { current() = std::move(sdk); }

// Null when another kind of SDK is installed; with none installed, the call creates the local one.
LocalAdNetwork* localNetwork() { return dynamic_cast<LocalAdNetwork*>(&sdk()); }

}  // namespace ads

}  // namespace pl
