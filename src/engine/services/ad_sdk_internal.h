#pragma once
// What the ad network's source files share: the slots and the network state behind the public
// ad objects, and the helpers that move a slot through its life. Only ad_sdk*.cpp include it.
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/services/ad_sdk.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Internal state. Ad objects and the network only share AdSlots and the NetworkState through
// shared_ptr and weak_ptr, so either side can go away first without the other touching freed
// memory.

namespace ads_detail {

enum class SlotState { Idle, Loading, Loaded, Showing, Finished };
enum class Ev { Loaded, Failed, Opening, Started, Closed, Rewarded, Leaving };

struct AdSlot {
  AdKind kind = AdKind::Banner;
  std::weak_ptr<NetworkState> net;
  std::string adUnitId;
  AdSize size = AdSize::Standard;
  AdPosition position = AdPosition::Bottom;
  SlotState state = SlotState::Idle;
  bool hasAd = false;  // banners: a creative to show (kept through a refresh)
  bool shown = true;   // banners: show()/hide()
  bool destroyed = false;
  double dueAt = 0;    // when a pending request is answered
  double shownAt = 0;  // when a full screen ad went up
  // The public object whose handlers get the events; cleared the moment it is destroyed.
  BannerView* banner = nullptr;
  InterstitialAd* interstitial = nullptr;
  RewardedVideo* video = nullptr;
};

struct QueuedEvent {
  std::shared_ptr<AdSlot> slot;
  Ev ev;
  std::string message;
  std::string rewardType;
  double rewardAmount = 0;
};

struct NetworkState {
  float fillRate = 1.0f;
  float latency = 0.5f;
  std::mt19937_64 rng{1};
  double autoClose = -1;
  double videoSeconds = 3;
  double closeDelay = 3;
  std::string rewardType = "coins";
  double rewardAmount = 1;
  double now = 0;
  int frame = 0;
  float screenWidth = kAdScreenWidth;          // reference pixels across the screen (1280 at 16:9)
  std::vector<std::shared_ptr<AdSlot>> slots;  // live ads, in creation order
  std::vector<QueuedEvent> queue;
  std::deque<AdTraceEntry> trace;
  long traceDropped = 0;
  void record(AdTraceEntry e) {
    trace.push_back(std::move(e));
    // The most recent events are what a report is read for; a game left running for hours
    // must not keep every one.
    if (trace.size() > kKeptTraceEntries) {
      trace.pop_front();
      ++traceDropped;
    }
  }
  std::unique_ptr<RewardedVideo> video;
};

}  // namespace ads_detail

using ads_detail::AdSlot;
using ads_detail::Ev;
using ads_detail::NetworkState;
using ads_detail::QueuedEvent;
using ads_detail::SlotState;

namespace ads_detail {

AdTraceEntry entryFor(const NetworkState& st, const AdSlot& s, std::string event);
bool onScreen(const AdSlot& s);
std::shared_ptr<AdSlot> makeSlot(const std::shared_ptr<NetworkState>& st, AdKind kind,
                                 std::string adUnitId);
void requestLoad(AdSlot& s, const AdRequest& request);
void showModal(const std::shared_ptr<AdSlot>& s);
void destroySlot(const std::shared_ptr<AdSlot>& s, bool traced);
bool bannerVisible(const AdSlot& s);

}  // namespace ads_detail
}  // namespace eng
