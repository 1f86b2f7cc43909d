#pragma once
// The advertising SDK as the game sees it, and the local ad network that serves it here.
//
// An SDK creates one object per placement (banner, interstitial, rewarded video, app-open ad);
// the game sets the object's listener, loads it and shows it. Replacing the object (dropping the
// last shared_ptr) cancels everything pending for it: its notifications are no longer delivered.
// Every notification runs on the main thread, through pl::mainThread::post, so it arrives at the
// start of a frame. The current engine ticks the SDK once per frame from its systems' update
// (installed on the engine by the first use of pl::ads::sdk()).
//
//   auto ad = pl::ads::sdk().createInterstitial(unitId);
//   ad->listener.onLoaded = [] { ... };
//   ad->listener.onClosed = [] { ... };
//   ad->load();
//   ...  if (ad->isLoaded()) ad->show();
//
// The local network (pl::LocalAdNetwork, the default SDK) fills every request after a latency
// in real seconds (Time::unscaledTime, so headless runs are reproducible), or fails it with a
// set error code when fill is off. A shown full-screen ad stays on screen until closeShowing();
// a rewarded one grants its reward on rewardShowing(). In a window the front-end draws the ad
// from showingState() and, with autoClose on, the network closes interstitials and app-open ads
// and grants rewards by itself after a few seconds.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pl {

enum class AdFormat { None, Banner, Interstitial, Rewarded, AppOpen };
// "none", "banner", "interstitial", "rewarded", "appopen".
const char* adFormatName(AdFormat format);

enum class BannerPosition { Bottom, TopLeft };
enum class BannerSize { Adaptive, Standard };  // Adaptive: full width; Standard: 320 x 50

// Where a banner sits on a screen of w x h pixels (origin top-left). Sizes are in
// density-independent pixels, the screen's density being its size against the 1280x720
// reference (the smaller ratio): a standard banner is 320 x 50 of them in the top-left corner,
// an adaptive one spans the width, 15 % of the screen's height in them but 50 to 90, at the
// bottom. So a banner covers the same share of the game's canvas at every window size.
struct ScreenBox {
  float x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool overlaps(const ScreenBox& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  bool operator==(const ScreenBox&) const = default;
};
float bannerDensity(int screenW, int screenH);
ScreenBox bannerBox(BannerSize size, BannerPosition position, int screenW, int screenH);
// The largest band of the screen, full width, clear of `banners` above and below it.
ScreenBox clearOfBanners(const std::vector<ScreenBox>& banners, int screenW, int screenH);

// Revenue of one impression, as the paid notification reports it.
struct AdValue {
  enum Precision { Unknown = 0, Estimated = 1, PublisherProvided = 2, Precise = 3 };
  int64_t valueMicros = 0;
  std::string currencyCode;
  int precision = Unknown;
  std::string adSourceName;
};

struct AdListener {
  std::function<void()> onLoaded;
  std::function<void(int code)> onFailedToLoad;
  std::function<void()> onOpened;  // full-screen ad presented; banner displayed after a load
  std::function<void()> onClosed;  // full-screen ad dismissed
  std::function<void(const std::string& type, int amount)> onRewardEarned;  // rewarded only
  std::function<void(int code)> onFailedToShow;
  std::function<void(const AdValue&)> onPaid;
};

class Ad {
 public:
  virtual ~Ad() = default;
  AdListener listener;  // read when a notification is delivered

  virtual AdFormat format() const = 0;
  virtual const std::string& unitId() const = 0;
  // Requests an ad (a running load is restarted). One loaded full-screen ad shows once.
  virtual void load() = 0;
  virtual bool isLoaded() const = 0;
  // Full-screen: presents it (onFailedToShow when not loaded or another ad is on screen).
  // Banner: makes it visible (it appears once loaded).
  virtual void show() = 0;
  // Stops all notifications and takes it off screen. The object can be dropped afterwards.
  virtual void destroy() = 0;
};

class BannerAd : public Ad {
 public:
  virtual void hide() = 0;
  // Made visible (the default for a new banner) and not hidden since.
  virtual bool isVisible() const = 0;
  virtual BannerPosition position() const = 0;
  virtual BannerSize size() const = 0;
  // Size in pixels on the current screen (AppServices::screenWidth/Height).
  virtual int widthPixels() const = 0;
  virtual int heightPixels() const = 0;
};

class AdsSdk {
 public:
  virtual ~AdsSdk() = default;
  virtual std::string name() const = 0;
  // Completion runs on the main thread.
  virtual void initialize(std::function<void()> completion) = 0;
  virtual bool initialized() const = 0;
  // Pause the game's audio and time while a full-screen ad is up (a hint to the SDK).
  virtual void setPauseOnBackground(bool) {}

  virtual std::shared_ptr<BannerAd> createBanner(const std::string& unitId, BannerSize size, BannerPosition position) = 0;
  virtual std::shared_ptr<Ad> createInterstitial(const std::string& unitId) = 0;
  virtual std::shared_ptr<Ad> createRewarded(const std::string& unitId) = 0;
  virtual std::shared_ptr<Ad> createAppOpen(const std::string& unitId) = 0;

  // Advances the SDK by one frame of real time (the engine calls it from its systems' update).
  virtual void update(float /*realDt*/) {}
};

class LocalAd;

// The embedded ad network. Main thread only.
class LocalAdNetwork : public AdsSdk {
 public:
  static constexpr int kErrorNoFill = 3;        // default load error code
  static constexpr int kErrorNotLoaded = 4;     // show() before the ad loaded
  static constexpr int kErrorAlreadyShowing = 5;
  static constexpr const char* kSourceName = "LocalAdNetwork";

  // What is on screen, for the front-end's overlay.
  struct ShowingState {
    AdFormat format = AdFormat::None;
    std::string unitId;
    double secondsShown = 0;   // real seconds since it was presented (advanced by update)
    double secondsToClose = 0; // interstitial / app-open: until the auto close; rewarded: until the reward
    bool rewardGranted = false;
  };

  LocalAdNetwork();
  ~LocalAdNetwork() override;

  std::string name() const override { return kSourceName; }
  void initialize(std::function<void()> completion) override;
  bool initialized() const override { return initialized_; }
  void setPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
  bool pauseOnBackground() const { return pauseOnBackground_; }

  std::shared_ptr<BannerAd> createBanner(const std::string& unitId, BannerSize size, BannerPosition position) override;
  std::shared_ptr<Ad> createInterstitial(const std::string& unitId) override;
  std::shared_ptr<Ad> createRewarded(const std::string& unitId) override;
  std::shared_ptr<Ad> createAppOpen(const std::string& unitId) override;

  // Completes loads that are due, then counts the on-screen time; with autoClose on, closes an
  // interstitial or app-open ad after interstitialSeconds and grants a rewarded video's reward
  // after rewardSeconds.
  void update(float realDt) override;
  // Completes loads that are due by Time::unscaledTime() (update() does this too).
  void poll();

  // ---- settings (the automation console and tests drive these)
  void setFill(bool fill) { fill_ = fill; }
  bool fill() const { return fill_; }
  void setLatency(double seconds) { latency_ = seconds < 0 ? 0 : seconds; }
  double latency() const { return latency_; }
  void setErrorCode(int code) { errorCode_ = code; }
  int errorCode() const { return errorCode_; }
  void setAutoClose(bool on) { autoClose_ = on; }
  bool autoClose() const { return autoClose_; }
  void setInterstitialSeconds(double s) { interstitialSeconds_ = s; }
  void setRewardSeconds(double s) { rewardSeconds_ = s; }
  void setReward(const std::string& type, int amount) {
    rewardType_ = type;
    rewardAmount_ = amount;
  }
  // Revenue reported per impression of a format (in micros of the currency).
  void setPaidMicros(AdFormat format, int64_t micros);
  void setCurrency(const std::string& code) { currency_ = code; }

  // ---- headless driving
  // The full-screen ad on screen: "none", "interstitial", "rewarded" or "appopen".
  std::string showing() const;
  ShowingState showingState() const;
  // Dismisses the full-screen ad (onClosed). False when none is showing.
  bool closeShowing();
  // Grants the reward of the rewarded video on screen (onRewardEarned, once). False otherwise.
  bool rewardShowing();
  // Loads not yet completed.
  int pendingLoads() const;
  // Banners loaded and visible, in creation order (what the front-end draws).
  std::vector<std::shared_ptr<BannerAd>> visibleBanners() const;

 private:
  friend class LocalAd;
  std::shared_ptr<LocalAd> track(std::shared_ptr<LocalAd> ad);
  void prune();
  void completeLoad(LocalAd& ad);
  void present(LocalAd& ad);
  void bannerDisplayed(LocalAd& ad);
  void paid(LocalAd& ad);
  void dismiss(LocalAd& ad);
  int64_t paidMicros(AdFormat format) const;
  void ensureTicking();

  std::vector<std::weak_ptr<LocalAd>> ads_;
  std::weak_ptr<LocalAd> showing_;
  double shownSeconds_ = 0;
  bool rewardGranted_ = false;
  bool initialized_ = false;
  bool pauseOnBackground_ = false;
  bool fill_ = true;
  double latency_ = 0.5;
  int errorCode_ = kErrorNoFill;
  bool autoClose_ = false;
  double interstitialSeconds_ = 5;
  double rewardSeconds_ = 5;
  std::string rewardType_ = "reward";
  int rewardAmount_ = 1;
  std::string currency_ = "USD";
  int64_t paidBanner_ = 400, paidInterstitial_ = 12000, paidRewarded_ = 20000, paidAppOpen_ = 8000;
};

namespace ads {
// The process-wide SDK (a LocalAdNetwork until replaced).
AdsSdk& sdk();
// Replaces it; nullptr puts a fresh LocalAdNetwork back. Ads created by the old SDK stop
// receiving notifications.
void setSdk(std::unique_ptr<AdsSdk> sdk);
// The current SDK when it is the local network, else nullptr.
LocalAdNetwork* localNetwork();
}  // namespace ads

}  // namespace pl
