#pragma once
// Our stand-in for a phone's advertising SDK. On desktop nothing is ever fetched: AdNetwork decides
// after a latency whether a request is filled (seeded, so runs repeat), shows the ad as an overlay
// the game's renderer can draw, and writes everything that happened into a trace the run report
// reads. The game code talks to BannerView, InterstitialAd and RewardedVideo the way it would talk
// to a real SDK, so the ad logic above this layer is the same on every platform.
//
// Threading and timing: main thread only. Calls like load() and show() never call back directly;
// every event is queued and delivered from AdNetwork::update(), at a frame boundary.
//
// Module services (ads, share bridge, URL opener, vibration): may use objects (its math only);
// nothing of the machine: what must reach it (a browser, a vibrator) goes through the platform
// seam.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/math.h"

namespace eng {

class AdNetwork;
namespace ads_detail {
struct NetworkState;
struct AdSlot;
}  // namespace ads_detail

using AdExtras = std::map<std::string, std::string>;

class AdRequest {
 public:
  class Builder {
   public:
    Builder& addExtra(std::string key, std::string value);  // a repeated key keeps the last value
    AdRequest build() const;

   private:
    AdExtras extras_;
  };
  const AdExtras& extras() const { return extras_; }

 private:
  AdExtras extras_;
};

enum class AdSize {
  Standard,     // 320x50
  SmartBanner,  // full screen width x 50
};
enum class AdPosition { TopRight, Bottom };
enum class AdKind { Banner, Interstitial, Rewarded };

const char* adKindName(AdKind kind);              // "banner", "interstitial", "rewarded"
const char* adSizeName(AdSize size);              // "standard", "smart"
const char* adPositionName(AdPosition position);  // "top-right", "bottom"

// Reference screen the overlay rectangles are given in.
constexpr float kAdScreenWidth = 1280.0f;
constexpr float kAdScreenHeight = 720.0f;
constexpr size_t kKeptTraceEntries = 256;  // ad trace lines kept for the report

// One line of the ad trace. Events: "request", "loaded", "failed", "show", "opening", "started",
// "rewarded", "closed", "leaving", "hide", "destroy", plus "request-ignored" and "show-ignored"
// (with the reason in `message`) for calls the SDK refused, e.g. showing an ad that isn't loaded.
struct AdTraceEntry {
  int frame = 0;  // the frame a call counts in (a script's command: the coming one), or the one
                  // that delivered the event
  std::string event;
  std::string kind;
  std::string adUnitId;
  std::string position;    // banners only
  std::string size;        // banners only
  AdExtras extras;         // requests only
  std::string message;     // failures and ignored calls
  std::string rewardType;  // "rewarded" only
  double rewardAmount = 0;
};

// Something the renderer should draw on top of the game, in reference pixels (720 high, 1280 wide
// on a 16:9 screen, see AdNetwork::setScreenWidth) with the origin at the bottom-left and y up
// (the same convention as eng::Rect). Screen pixels are reference pixels times height / 720;
// tap() takes points in the same space.
struct Overlay {
  AdKind kind = AdKind::Banner;
  std::string adUnitId;
  Rect rect;
  std::string label;
  bool modal = false;       // interstitials and videos cover the game and take all input
  Rect closeButton;         // zero-sized for banners
  bool closeShown = false;  // the close control is up (after its countdown)
  // The advertiser's own button ("LEARN MORE"): the only place a tap sends the player to the
  // advertiser. Zero-sized for banners, whose whole strip is theirs.
  Rect actionButton;
  bool actionArmed = false;  // past the first moments on screen, when taps are still the game's
  int closeIn = 0;           // whole seconds until it is, while counting down
  float progress = 0;        // rewarded video: fraction played, 0..1
};

// What every kind of ad tells its owner, delivered from AdNetwork::update().
struct AdEvents {
  std::function<void()> onLoaded;
  std::function<void(std::string message)> onFailedToLoad;
  std::function<void()> onOpening;
  std::function<void()> onClosed;
  std::function<void()> onLeavingApplication;
};

class BannerView : public AdEvents {
 public:
  // Uses AdNetwork::current().
  BannerView(std::string adUnitId, AdSize size, AdPosition position);
  BannerView(AdNetwork& network, std::string adUnitId, AdSize size, AdPosition position);
  ~BannerView();  // like destroy(), without a trace line
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  // Requests an ad. While a request is pending a second one is ignored. A loaded banner may be
  // loaded again (a refresh); it keeps showing the old ad until the new one arrives.
  void load(const AdRequest& request);
  // Banners start out shown: a loaded banner appears unless hide() was called.
  void show();
  void hide();
  // Drops the banner: it leaves the screen, a pending load is cancelled and no event for it is
  // delivered any more, even ones already queued.
  void destroy();

  bool isLoaded() const;
  bool isShown() const;
  bool isDestroyed() const;
  const std::string& adUnitId() const;

 private:
  std::shared_ptr<ads_detail::AdSlot> slot_;
};

class InterstitialAd : public AdEvents {
 public:
  explicit InterstitialAd(std::string adUnitId);  // uses AdNetwork::current()
  InterstitialAd(AdNetwork& network, std::string adUnitId);
  ~InterstitialAd();
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  // Ignored (with a "request-ignored" trace line) while loading, loaded or on screen.
  void load(const AdRequest& request);
  // An interstitial is good for one showing. show() when it is not loaded, or while another full
  // screen ad is up, shows nothing and leaves a "show-ignored" trace line; no event follows.
  // After the ad closes it has to be loaded again.
  void show();
  bool isLoaded() const;
  bool isShowing() const;
  void destroy();
  const std::string& adUnitId() const;

 private:
  std::shared_ptr<ads_detail::AdSlot> slot_;
};

// One per AdNetwork, created with it. A video pays (onRewarded) only once it has played to its end;
// closing it earlier gives onClosed alone.
class RewardedVideo : public AdEvents {
 public:
  static RewardedVideo& shared();  // the one of AdNetwork::current()
  static RewardedVideo& shared(AdNetwork& network);
  ~RewardedVideo();
  RewardedVideo(const RewardedVideo&) = delete;
  RewardedVideo& operator=(const RewardedVideo&) = delete;

  // Same rules as InterstitialAd::load; the ad unit may differ from one load to the next.
  void load(const AdRequest& request, const std::string& adUnitId);
  bool isLoaded() const;
  bool isShowing() const;
  void show();

  // Besides the events every ad has: the video began to play, and it played to its end.
  std::function<void()> onStarted;
  std::function<void(std::string type, double amount)> onRewarded;

 private:
  friend class AdNetwork;
  explicit RewardedVideo(const std::shared_ptr<ads_detail::NetworkState>& state);
  std::shared_ptr<ads_detail::AdSlot> slot_;
};

class AdNetwork {
 public:
  // The newest network becomes current(); ads built without a network argument attach to it.
  AdNetwork();
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // The network the one-argument ad constructors and RewardedVideo::shared() use: that of the
  // engine this thread last entered (one a thread). With no network alive it is a spare one
  // nobody updates (ads made on it simply never load).
  static AdNetwork& current();
  void makeCurrent();

  // fillRate 0..1: chance a request is filled. latencySeconds: time from a request to its answer.
  // seed: the fill draws. Out-of-range values are clamped; the return value is then one line saying
  // what was used instead (empty when everything was fine).
  std::string configure(float fillRate = 1.0f, float latencySeconds = 0.5f, uint64_t seed = 1);
  // Closes a full screen ad on its own after this many seconds on screen (negative: never, the
  // default). A rewarded video is only closed this way after it has played to its end, so a
  // headless run with 2 s here and 3 s videos closes interstitials at 2 s and videos at 3 s.
  void setAutoCloseSeconds(double seconds);
  void setVideoSeconds(double seconds);  // how long a rewarded video plays (3 s)
  // A full screen ad shows its close control only this long after it went up (3 s), as real
  // ones do; until then a tap on its place and the back key do nothing.
  void setCloseDelaySeconds(double seconds);
  void setReward(std::string type, double amount);  // what a video pays ("coins", 1)

  // Once per frame, on the main thread, with unscaled time in seconds. Answers requests whose
  // latency has passed, runs the on-screen clocks, then delivers the queued events in order.
  // Events queued by handlers during delivery wait for the next update. A clock that goes
  // backwards is held at its last value.
  void update(double unscaledNow, int frame);
  // At the start of each frame: what the game asks for during the frame carries its number.
  void beginFrame(int frame);

  // Width of the screen in reference pixels (the height is always 720): 1280 on a 16:9 screen,
  // more on a wider one. Banners and full screen ads are laid out across it. Under 320 is refused.
  void setScreenWidth(float referencePixels);
  float screenWidth() const;

  // A full screen ad is on screen (banners don't count).
  bool overlayOpen() const;
  // Everything to draw, bottom to top: shown banners in creation order, then the full screen ad.
  std::vector<Overlay> overlays() const;
  // The full screen ad goes, whatever its countdown (the app or a test ends it). Returns false if
  // none was open.
  bool closeOverlay();
  // The close control of the full screen ad is on screen and can be pressed.
  bool closeControlShown() const;
  // Where the close control is (reference pixels), when it is shown.
  std::optional<Rect> closeControl() const;
  // Where the advertiser's button of the full screen ad is, once it takes taps.
  std::optional<Rect> actionControl() const;
  // A full screen ad ignores every tap for this long after it went up: the fingers that were
  // hammering the game when it opened mean the game, not the advertiser.
  static constexpr double kTapGuardSeconds = 0.5;
  // The phone's back key: closes the full screen ad once its close control is up. Returns true
  // when an ad took the key (always while one is on screen), false with no full screen ad.
  bool back();
  // A finger went down at a reference-pixel point (only a touch that begins now: one already down
  // when the ad opened never reaches it). On a close button this is closeOverlay(). On a banner, or
  // on a full screen ad's action control once kTapGuardSeconds have passed, it opens the
  // advertiser (onOpening for banners, onLeavingApplication, then onClosed); anywhere else on a
  // full screen ad it does nothing. Returns true when an ad took the tap, which is always the case
  // while a full screen ad is up.
  bool tap(Vec2 point);

  const std::deque<AdTraceEntry>& trace() const;  // the most recent kKeptTraceEntries
  nlohmann::json traceJson() const;
  void clearTrace();
  long traceDropped() const;  // entries that fell out of the trace to keep it short

  RewardedVideo& rewardedVideo();
  double now() const;  // time of the last update (0 before the first)
  int frame() const;
  int pendingLoads() const;

 private:
  friend class BannerView;
  friend class InterstitialAd;
  std::shared_ptr<ads_detail::NetworkState> state_;
};

}  // namespace eng
