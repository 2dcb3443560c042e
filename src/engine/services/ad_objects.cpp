// The public ad objects a game holds: banners, interstitials, the shared rewarded video, and
// request builders. Each is a handle on a slot the network runs.
#include <algorithm>
#include <cmath>

#include "engine/services/ad_sdk.h"
#include "engine/services/ad_sdk_internal.h"

namespace eng {

using namespace ads_detail;

const char* adKindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner:
      return "banner";
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::Rewarded:
      return "rewarded";
  }
  return "?";
}

const char* adSizeName(AdSize size) {
  return size == AdSize::SmartBanner ? "smart" : "standard";
}

const char* adPositionName(AdPosition position) {
  return position == AdPosition::TopRight ? "top-right" : "bottom";
}

// Adding a key again replaces its earlier value.
AdRequest::Builder& AdRequest::Builder::addExtra(std::string key, std::string value) {
  extras_[std::move(key)] = std::move(value);
  return *this;
}

// The extras are copied, so the builder can be changed and built again without touching a request
// it already gave out.
AdRequest AdRequest::Builder::build() const {
  AdRequest r;
  r.extras_ = extras_;
  return r;
}

// ---------------------------------------------------------------------------------------------

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : BannerView(AdNetwork::current(), std::move(adUnitId), size, position) {}

BannerView::BannerView(AdNetwork& network, std::string adUnitId, AdSize size, AdPosition position)
    : slot_(makeSlot(network.state_, AdKind::Banner, std::move(adUnitId))) {
  slot_->size = size;
  slot_->position = position;
  // deliver() finds the handlers through this bare pointer, so destroySlot() has to clear it
  // before the banner is gone.
  slot_->banner = this;
}

BannerView::~BannerView() {
  // Goes untraced, unlike destroy(). After an explicit destroy() it does nothing, since the slot
  // is already marked destroyed.
  destroySlot(slot_, false);
}

void BannerView::load(const AdRequest& request) {
  requestLoad(*slot_, request);
}

// Needs no loaded ad: it sets a flag that bannerVisible() combines with hasAd, so a banner shown
// while still loading appears once its ad arrives.
void BannerView::show() {
  auto st = slot_->net.lock();
  if (!st) return;
  AdTraceEntry e = entryFor(*st, *slot_, slot_->destroyed ? "show-ignored" : "show");
  if (slot_->destroyed) e.message = "destroyed";
  st->record(std::move(e));
  if (!slot_->destroyed) slot_->shown = true;
}

// The ad is kept, so a later show() brings it back without a new request.
void BannerView::hide() {
  auto st = slot_->net.lock();
  if (!st || slot_->destroyed) return;
  st->record(entryFor(*st, *slot_, "hide"));
  slot_->shown = false;
}

void BannerView::destroy() {
  destroySlot(slot_, true);
}

// Reads hasAd rather than the state: a banner being refreshed goes back to Loading but still has
// its previous ad.
bool BannerView::isLoaded() const {
  return !slot_->destroyed && slot_->hasAd;
}
bool BannerView::isShown() const {
  // The slot can outlive its network, and without one there is no screen for the banner to be on.
  return bannerVisible(*slot_) && !slot_->net.expired();
}
bool BannerView::isDestroyed() const {
  return slot_->destroyed;
}
const std::string& BannerView::adUnitId() const {
  return slot_->adUnitId;
}

// ---------------------------------------------------------------------------------------------

InterstitialAd::InterstitialAd(std::string adUnitId)
    : InterstitialAd(AdNetwork::current(), std::move(adUnitId)) {}

InterstitialAd::InterstitialAd(AdNetwork& network, std::string adUnitId)
    : slot_(makeSlot(network.state_, AdKind::Interstitial, std::move(adUnitId))) {
  slot_->interstitial = this;
}

InterstitialAd::~InterstitialAd() {
  destroySlot(slot_, false);
}

void InterstitialAd::load(const AdRequest& request) {
  requestLoad(*slot_, request);
}
void InterstitialAd::show() {
  showModal(slot_);
}
bool InterstitialAd::isLoaded() const {
  // False again as soon as show() is accepted, because the state moves on to Showing.
  return slot_->state == SlotState::Loaded;
}
bool InterstitialAd::isShowing() const {
  return onScreen(*slot_);
}
void InterstitialAd::destroy() {
  destroySlot(slot_, true);
}
const std::string& InterstitialAd::adUnitId() const {
  return slot_->adUnitId;
}

// ---------------------------------------------------------------------------------------------

RewardedVideo::RewardedVideo(const std::shared_ptr<NetworkState>& state)
    : slot_(makeSlot(state, AdKind::Rewarded, "")) {
  slot_->video = this;
}

RewardedVideo::~RewardedVideo() {
  // Only ever destroyed with its network, so there's nothing left to tell.
  slot_->destroyed = true;
  slot_->video = nullptr;
}

RewardedVideo& RewardedVideo::shared() {
  return AdNetwork::current().rewardedVideo();
}
RewardedVideo& RewardedVideo::shared(AdNetwork& network) {
  return network.rewardedVideo();
}

// The new unit must be in the slot before requestLoad(), which traces the slot's id. With "a"
// loading, a call for "b" is traced as an ignored request for "b", and then "a" is put back. Any
// state but Idle makes requestLoad() ignore a video, which is what the busy test relies on.
void RewardedVideo::load(const AdRequest& request, const std::string& adUnitId) {
  // The unit only changes when the request is accepted, so an ignored one can't rename the ad
  // that is loading or on screen.
  const bool busy = slot_->state != SlotState::Idle;
  std::string previous = slot_->adUnitId;
  slot_->adUnitId = adUnitId;
  requestLoad(*slot_, request);
  if (busy) slot_->adUnitId = std::move(previous);
}

bool RewardedVideo::isLoaded() const {
  return slot_->state == SlotState::Loaded;
}
bool RewardedVideo::isShowing() const {
  return onScreen(*slot_);
}
// Asking before the video is loaded shows nothing and leaves a "show-ignored" entry in the trace
// with the reason.
void RewardedVideo::show() {
  showModal(slot_);
}

}  // namespace eng
