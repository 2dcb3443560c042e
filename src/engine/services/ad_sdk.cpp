/*
 * Simulates an ad network: requests are answered after a latency by a seeded draw, and full screen
 * ads run through on-screen clocks. Calls such as requestLoad, showModal, closeModal and tap
 * change slot state at once but only queue the events that follow. AdNetwork::update then advances
 * the clock, answers due requests, finishes or closes ads and hands the queue to the owners'
 * handlers. The network, its slots and the free helpers share one NetworkState, which slots reach
 * through a pointer they must lock, so an ad can outlive its network. Ignored calls, delivered
 * events and accepted requests also leave lines in the trace.
 */
#include "engine/services/ad_sdk.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/services/ad_sdk_internal.h"

namespace eng {

using namespace ads_detail;

namespace ads_detail {

// Float latencies like 0.3f are a hair above 0.3 as doubles; don't make an answer wait a frame
// for that.
constexpr double kTimeSlack = 1e-6;

// The network of the engine this thread is in (each engine entry sets it), one a thread.
// (The browser build has one thread, and its linker takes no thread-local storage once bulk
// memory instructions are on.)
#ifdef __EMSCRIPTEN__
AdNetwork* gCurrent = nullptr;
#else
thread_local AdNetwork* gCurrent = nullptr;
#endif

// These strings end up in AdTraceEntry::event, and traceJson compares against "rewarded" to decide
// whether to write the reward, so a renamed string has to change there too.
const char* evName(Ev ev) {
  switch (ev) {
    case Ev::Loaded:
      return "loaded";
    case Ev::Failed:
      return "failed";
    case Ev::Opening:
      return "opening";
    case Ev::Started:
      return "started";
    case Ev::Closed:
      return "closed";
    case Ev::Rewarded:
      return "rewarded";
    case Ev::Leaving:
      return "leaving";
  }
  return "?";
}

// Position and size are filled in for banners alone; for other kinds they stay empty, and
// traceJson leaves empty ones out.
AdTraceEntry entryFor(const NetworkState& st, const AdSlot& s, std::string event) {
  AdTraceEntry e;
  e.frame = st.frame;
  e.event = std::move(event);
  e.kind = adKindName(s.kind);
  e.adUnitId = s.adUnitId;
  if (s.kind == AdKind::Banner) {
    e.position = adPositionName(s.position);
    e.size = adSizeName(s.size);
  }
  return e;
}

// The reward is copied when the event is queued, so a setReward call between queueing and delivery
// does not change what an already finished video pays. The event also shares ownership of the
// slot, which keeps it valid until delivery even if its owner has gone.
void queueEvent(NetworkState& st, const std::shared_ptr<AdSlot>& s, Ev ev, std::string msg = {}) {
  QueuedEvent q{s, ev, std::move(msg), {}, 0};
  if (ev == Ev::Rewarded) {
    q.rewardType = st.rewardType;
    q.rewardAmount = st.rewardAmount;
  }
  st.queue.push_back(std::move(q));
}

// Finished is a video that has played out but is not closed yet: it still covers the game and
// still blocks another full screen ad.
bool onScreen(const AdSlot& s) {
  return s.state == SlotState::Showing || s.state == SlotState::Finished;
}

// Returning the first match is enough because showModal refuses to show an ad while this finds
// one, so two are not up together.
std::shared_ptr<AdSlot> modalSlot(const NetworkState& st) {
  for (const auto& s : st.slots) {
    if (s->kind != AdKind::Banner && onScreen(*s)) return s;
  }
  return nullptr;
}

// The network's list keeps the slot alive until destroySlot erases it; the slot's own link back
// has to be locked before use and is empty once the state is gone.
std::shared_ptr<AdSlot> makeSlot(const std::shared_ptr<NetworkState>& st, AdKind kind,
                                 std::string adUnitId) {
  auto s = std::make_shared<AdSlot>();
  s->kind = kind;
  s->net = st;
  s->adUnitId = std::move(adUnitId);
  st->slots.push_back(s);
  return s;
}

// The message doubles as the refusal flag: if any branch sets it, the trace line becomes
// "request-ignored" and the state stays as it was. A loaded banner passes on purpose, since that
// is a refresh, and hasAd is left alone so the old ad stays visible meanwhile.
void requestLoad(AdSlot& s, const AdRequest& request) {
  auto st = s.net.lock();
  if (!st) return;
  AdTraceEntry e = entryFor(*st, s, "request");
  e.extras = request.extras();
  if (s.destroyed) {
    e.message = "destroyed";
  } else if (s.state == SlotState::Loading) {
    e.message = "already loading";
  } else if (onScreen(s)) {
    e.message = "on screen";
  } else if (s.kind != AdKind::Banner && s.state == SlotState::Loaded) {
    e.message = "already loaded";
  }
  const bool ignored = !e.message.empty();
  if (ignored) e.event = "request-ignored";
  st->record(std::move(e));
  if (ignored) return;
  s.state = SlotState::Loading;
  // The due time is fixed here: a request at 2.0 s with 0.5 s latency is due at 2.5 s, even if
  // configure changes the latency in between.
  s.dueAt = st->now + st->latency;
}

// The full screen ad leaves the screen; it has to be loaded again before the next showing.
void closeModal(NetworkState& st, const std::shared_ptr<AdSlot>& s) {
  // Going to Idle at once means a new request is accepted before onClosed has been delivered, and
  // a second close in the same frame finds no ad on screen.
  s->state = SlotState::Idle;
  s->hasAd = false;
  queueEvent(st, s, Ev::Closed);
}

void showModal(const std::shared_ptr<AdSlot>& s) {
  auto st = s->net.lock();
  if (!st) return;
  AdTraceEntry e = entryFor(*st, *s, "show");
  if (s->destroyed) {
    e.message = "destroyed";
  } else if (onScreen(*s)) {
    e.message = "already on screen";
  } else if (s->state != SlotState::Loaded) {
    e.message = "not loaded";
  } else if (modalSlot(*st)) {
    e.message = "another ad is on screen";
  }
  const bool ignored = !e.message.empty();
  if (ignored) e.event = "show-ignored";
  st->record(std::move(e));
  if (ignored) return;
  s->state = SlotState::Showing;
  // The tap guard, close countdown, video length and automatic close are all measured from this
  // one time.
  s->shownAt = st->now;
  queueEvent(*st, s, Ev::Opening);
  if (s->kind == AdKind::Rewarded) queueEvent(*st, s, Ev::Started);
}

// The owner pointers are cleared because the owner may be about to go, while queued events can
// still hold the slot. The destroyed flag makes update skip those events, and a repeated call
// returns early.
void destroySlot(const std::shared_ptr<AdSlot>& s, bool traced) {
  if (!s || s->destroyed) return;
  auto st = s->net.lock();
  if (st && traced) st->record(entryFor(*st, *s, "destroy"));
  s->destroyed = true;
  s->banner = nullptr;
  s->interstitial = nullptr;
  s->video = nullptr;
  s->state = SlotState::Idle;
  s->hasAd = false;
  if (st) std::erase(st->slots, s);
}

// With y up, a 1280 wide screen puts a standard banner at x 960, y 670 for TopRight, and at x 480,
// y 0 for the bottom. A smart banner spans the whole width, so x comes out as 0 in both cases.
Rect bannerRect(const NetworkState& st, const AdSlot& s) {
  const float sw = st.screenWidth;
  const float w = s.size == AdSize::SmartBanner ? sw : 320.0f;
  const float h = 50.0f;
  if (s.position == AdPosition::TopRight) return {sw - w, kAdScreenHeight - h, w, h};
  return {(sw - w) / 2, 0.0f, w, h};
}

Rect fullScreen(const NetworkState& st) {
  return {0, 0, st.screenWidth, kAdScreenHeight};
}
// The button is 56 square and 16 in from the top and right edges: on a 1280 wide screen its
// lower-left corner is at 1208, 648.
Rect closeButton(const NetworkState& st) {
  return {st.screenWidth - 16 - 56, kAdScreenHeight - 16 - 56, 56, 56};
}

// Low in the middle of the card, away from both thumbs' corners and from the close control.
Rect actionButton(const NetworkState& st) {
  return {st.screenWidth / 2 - 170, 170, 340, 76};
}

bool actionArmedFor(const NetworkState& st, const AdSlot& s) {
  return onScreen(s) && st.now - s.shownAt + kTimeSlack >= AdNetwork::kTapGuardSeconds;
}

bool closeShownFor(const NetworkState& st, const AdSlot& s) {
  return onScreen(s) && st.now - s.shownAt + kTimeSlack >= st.closeDelay;
}

// Tests hasAd and not the Loaded state, because a refresh moves the slot to Loading, and a refused
// one to Idle, while the old ad should stay up.
bool bannerVisible(const AdSlot& s) {
  return s.kind == AdKind::Banner && !s.destroyed && s.hasAd && s.shown;
}

// Calls one handler of the object behind the slot. The handler is copied first: it may destroy the
// very object that holds it.
template <class Handler, class... Args>
void fire(Handler handler, Args&&... args) {
  // Calling an empty std::function throws, so handlers the owner never set are skipped.
  if (handler) handler(std::forward<Args>(args)...);
}

void fireCommon(const AdEvents& e, const QueuedEvent& q) {
  switch (q.ev) {
    case Ev::Loaded:
      return fire(e.onLoaded);
    case Ev::Failed:
      return fire(e.onFailedToLoad, q.message);
    case Ev::Opening:
      return fire(e.onOpening);
    case Ev::Closed:
      return fire(e.onClosed);
    case Ev::Leaving:
      return fire(e.onLeavingApplication);
    default:
      return;
  }
}

// At most one handler runs per event, and the owner is not touched after it returns, since the
// handler may have destroyed it. Started and Rewarded exist for videos only and are picked out
// before the common events.
void deliver(const QueuedEvent& q) {
  const AdSlot& s = *q.slot;
  if (const BannerView* b = s.banner) return fireCommon(*b, q);
  if (const InterstitialAd* a = s.interstitial) return fireCommon(*a, q);
  if (const RewardedVideo* v = s.video) {
    if (q.ev == Ev::Started) return fire(v->onStarted);
    if (q.ev == Ev::Rewarded) return fire(v->onRewarded, q.rewardType, q.rewardAmount);
    return fireCommon(*v, q);
  }
}

// std::to_string writes six decimals, so there is a point to stop at: "1.500000" becomes "1.5",
// and "10.000000" becomes "10." and then "10", keeping the zero before the point.
std::string formatNumber(double v) {
  std::string s = std::to_string(v);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace ads_detail

// ---------------------------------------------------------------------------------------------

AdNetwork::AdNetwork() : state_(std::make_shared<NetworkState>()) {
  // RewardedVideo's constructor is private and open to AdNetwork as a friend, which
  // std::make_unique could not use.
  state_->video.reset(new RewardedVideo(state_));
  gCurrent = this;
}

AdNetwork::~AdNetwork() {
  // Another network may have become current since; it must stay so when this one goes.
  if (gCurrent == this) gCurrent = nullptr;
  // Queued events hold slots, and the video's slot points back at the video; drop them first.
  state_->queue.clear();
}

AdNetwork& AdNetwork::current() {
  if (!gCurrent) {
    // Kept for the whole run on purpose: ads made before the engine's network exists need a home.
    // One a thread, like the network it stands in for.
#ifdef __EMSCRIPTEN__
    static AdNetwork* spare = nullptr;
#else
    thread_local AdNetwork* spare = nullptr;
#endif
    if (!spare) spare = new AdNetwork();
    gCurrent = spare;
  }
  return *gCurrent;
}

void AdNetwork::makeCurrent() {
  gCurrent = this;
}

// Non-finite values are tested first because NaN fails both range comparisons and would slip
// through. Notes are joined into one line: a fill rate of 1.5 with a latency of -1 gives "ads:
// fill rate 1.5 is outside 0..1, using 1; latency -1 s is negative, using 0 s". Each call also
// reseeds, restarting the sequence of fill draws.
std::string AdNetwork::configure(float fillRate, float latencySeconds, uint64_t seed) {
  std::string problems;
  auto note = [&](const std::string& what) {
    problems += problems.empty() ? "ads: " : "; ";
    problems += what;
  };
  if (!std::isfinite(fillRate)) {
    note("fill rate is not a number, using 1");
    fillRate = 1.0f;
  } else if (fillRate < 0 || fillRate > 1) {
    const float used = std::clamp(fillRate, 0.0f, 1.0f);
    note("fill rate " + formatNumber(fillRate) + " is outside 0..1, using " + formatNumber(used));
    fillRate = used;
  }
  if (!std::isfinite(latencySeconds)) {
    note("latency is not a number, using 0.5 s");
    latencySeconds = 0.5f;
  } else if (latencySeconds < 0) {
    note("latency " + formatNumber(latencySeconds) + " s is negative, using 0 s");
    latencySeconds = 0.0f;
  }
  state_->fillRate = fillRate;
  state_->latency = latencySeconds;
  state_->rng.seed(seed);
  return problems;
}

void AdNetwork::setAutoCloseSeconds(double seconds) {
  // Any negative value switches automatic closing off, so a non-finite one does too.
  state_->autoClose = std::isfinite(seconds) ? seconds : -1.0;
}

void AdNetwork::setVideoSeconds(double seconds) {
  state_->videoSeconds = std::isfinite(seconds) ? std::max(0.0, seconds) : 3.0;
}

void AdNetwork::setCloseDelaySeconds(double seconds) {
  state_->closeDelay = std::isfinite(seconds) ? std::max(0.0, seconds) : 3.0;
}

void AdNetwork::setReward(std::string type, double amount) {
  state_->rewardType = std::move(type);
  state_->rewardAmount = std::isfinite(amount) ? amount : 0.0;
}

void AdNetwork::update(double unscaledNow, int frame) {
  // A handler may tear down this very network; keep the state alive until we are done with it.
  std::shared_ptr<NetworkState> st = state_;
  // A non-finite time is ignored and an earlier one leaves the clock where it was, so time on
  // screen cannot turn negative.
  if (std::isfinite(unscaledNow)) st->now = std::max(st->now, unscaledNow);
  st->frame = frame;
  const double now = st->now;

  // Answering and closing only queue events (no handler runs in this loop), so slots can't change
  // under us; the copy just keeps that obvious.
  const std::vector<std::shared_ptr<AdSlot>> slots = st->slots;
  for (const auto& s : slots) {
    if (s->state == SlotState::Loading && now + kTimeSlack >= s->dueAt) {
      // An empty id fails before the draw, so it uses up no random number and later requests get
      // the same answers as without it.
      if (s->adUnitId.empty()) {
        s->state = SlotState::Idle;
        queueEvent(*st, s, Ev::Failed, "Invalid request: empty ad unit id");
        continue;
      }
      // 53 random bits -> [0, 1), the same on every standard library.
      const double draw = static_cast<double>(st->rng() >> 11) * (1.0 / 9007199254740992.0);
      // The draw is at least 0 and below 1, so a fill rate of 1 fills every request and 0 fills
      // none.
      if (draw < st->fillRate) {
        s->state = SlotState::Loaded;
        s->hasAd = true;
        queueEvent(*st, s, Ev::Loaded);
      } else {
        s->state = SlotState::Idle;
        queueEvent(*st, s, Ev::Failed, "No fill");
      }
      continue;
    }
    const double onFor = now - s->shownAt + kTimeSlack;
    if (s->kind == AdKind::Rewarded && s->state == SlotState::Showing &&
        onFor >= st->videoSeconds) {
      // Leaving Showing is what makes the reward come once per showing: the next update no longer
      // matches this case.
      s->state = SlotState::Finished;
      queueEvent(*st, s, Ev::Rewarded);
    }
    // Runs after the finish check, so a video can finish and close in one update, with Rewarded
    // queued ahead of Closed. The close countdown plays no part here.
    if (st->autoClose >= 0 && onScreen(*s)) {
      const bool canClose = s->kind == AdKind::Interstitial || s->state == SlotState::Finished;
      const double closeAfter =
          s->kind == AdKind::Rewarded ? std::max(st->autoClose, st->videoSeconds) : st->autoClose;
      if (canClose && onFor >= closeAfter) closeModal(*st, s);
    }
  }

  std::vector<QueuedEvent> batch;
  // Swapping the queue out lets handlers queue new events without disturbing this loop; those wait
  // for the next update.
  batch.swap(st->queue);
  for (const QueuedEvent& q : batch) {
    // Checked per event, since a handler earlier in the batch may have destroyed this ad.
    if (q.slot->destroyed) continue;
    AdTraceEntry e = entryFor(*st, *q.slot, evName(q.ev));
    e.message = q.message;
    if (q.ev == Ev::Rewarded) {
      e.rewardType = q.rewardType;
      e.rewardAmount = q.rewardAmount;
    }
    // Recorded before the handler runs, so trace lines for calls the handler makes come after the
    // event that caused them.
    st->record(std::move(e));
    deliver(q);
  }
}

void AdNetwork::setScreenWidth(float referencePixels) {
  // 320 is the width of a standard banner, so an accepted screen can hold one.
  if (std::isfinite(referencePixels) && referencePixels >= 320)
    state_->screenWidth = referencePixels;
}

float AdNetwork::screenWidth() const {
  return state_->screenWidth;
}

bool AdNetwork::overlayOpen() const {
  return modalSlot(*state_) != nullptr;
}

std::vector<Overlay> AdNetwork::overlays() const {
  std::vector<Overlay> out;
  for (const auto& s : state_->slots) {
    if (!bannerVisible(*s)) continue;
    Overlay o;
    o.kind = AdKind::Banner;
    o.adUnitId = s->adUnitId;
    o.rect = bannerRect(*state_, *s);
    o.label = s->size == AdSize::SmartBanner ? "Test Ad (smart banner)" : "Test Ad (320x50)";
    out.push_back(std::move(o));
  }
  if (auto s = modalSlot(*state_)) {
    Overlay o;
    o.kind = s->kind;
    o.adUnitId = s->adUnitId;
    o.rect = fullScreen(*state_);
    o.modal = true;
    o.closeButton = closeButton(*state_);
    o.closeShown = closeShownFor(*state_, *s);
    o.actionButton = actionButton(*state_);
    o.actionArmed = actionArmedFor(*state_, *s);
    // Rounded up and never below 1 while the control is hidden: with a 3 s delay, 1.2 s after
    // showing it says 2. The slack keeps a remainder a hair over 2 from reading as 3.
    if (!o.closeShown)
      o.closeIn = static_cast<int>(
          std::max(1.0, std::ceil(state_->closeDelay - (state_->now - s->shownAt) - kTimeSlack)));
    if (s->kind == AdKind::Interstitial) {
      o.label = o.closeShown ? "Test Ad - tap X to close" : "Test Ad";
      o.progress = 1;
    } else if (s->state == SlotState::Finished) {
      o.label = "Reward earned! Tap X to close";
      o.progress = 1;
    } else {
      const double played = state_->now - s->shownAt;
      // For a 3 s video 1.2 s in, 1.8 s remain, shown as "2 s left", with progress 0.4. A zero
      // length would divide by zero below, so progress is then simply full.
      const double left = std::max(0.0, std::ceil(state_->videoSeconds - played - kTimeSlack));
      o.label = "Video ad - " + std::to_string(static_cast<int>(left)) + " s left";
      o.progress = state_->videoSeconds > 0
                       ? static_cast<float>(std::clamp(played / state_->videoSeconds, 0.0, 1.0))
                       : 1.0f;
    }
    out.push_back(std::move(o));
  }
  return out;
}

// Skips the countdown check that back and tap make. A video closed before it reached Finished has
// no Rewarded queued, so it pays nothing.
bool AdNetwork::closeOverlay() {
  auto s = modalSlot(*state_);
  if (!s) return false;
  closeModal(*state_, s);
  return true;
}

bool AdNetwork::closeControlShown() const {
  auto s = modalSlot(*state_);
  return s && closeShownFor(*state_, *s);
}

std::optional<Rect> AdNetwork::closeControl() const {
  if (!closeControlShown()) return std::nullopt;
  return closeButton(*state_);
}

std::optional<Rect> AdNetwork::actionControl() const {
  auto s = modalSlot(*state_);
  if (!s || !actionArmedFor(*state_, *s)) return std::nullopt;
  return actionButton(*state_);
}

// While the countdown runs the key is still taken, so it does not fall through to the game.
bool AdNetwork::back() {
  auto s = modalSlot(*state_);
  if (!s) return false;
  if (closeShownFor(*state_, *s)) closeModal(*state_, s);
  return true;
}

bool AdNetwork::tap(Vec2 point) {
  NetworkState& st = *state_;
  if (auto s = modalSlot(st)) {
    // The close control's place does nothing while it counts down: a finger already there
    // must not send the player to the advertiser.
    if (closeButton(st).contains(point)) return closeShownFor(st, *s) ? closeOverlay() : true;
    // Only the advertiser's own button sends the player away, and not in the first moments: a
    // tap anywhere else, or too soon, is a finger that meant the game.
    if (!actionButton(st).contains(point) || !actionArmedFor(st, *s)) return true;
    // The ad is gone when they return.
    queueEvent(st, s, Ev::Leaving);
    // Closing after queueing Leaving gives the owner onLeavingApplication and then onClosed. A
    // video left this way before its end pays nothing.
    closeModal(st, s);
    return true;
  }
  // Topmost banner first: later banners are drawn over earlier ones.
  for (auto it = st.slots.rbegin(); it != st.slots.rend(); ++it) {
    const auto& s = *it;
    if (!bannerVisible(*s) || !bannerRect(st, *s).contains(point)) continue;
    // Only events are queued: the banner's state and hasAd do not change, so it stays on screen
    // after the tap.
    queueEvent(st, s, Ev::Opening);
    queueEvent(st, s, Ev::Leaving);
    queueEvent(st, s, Ev::Closed);
    return true;
  }
  return false;
}

const std::deque<AdTraceEntry>& AdNetwork::trace() const {
  return state_->trace;
}

nlohmann::json AdNetwork::traceJson() const {
  nlohmann::json out = nlohmann::json::array();
  for (const AdTraceEntry& e : state_->trace) {
    nlohmann::json j;
    j["frame"] = e.frame;
    j["event"] = e.event;
    j["kind"] = e.kind;
    if (!e.adUnitId.empty()) j["adUnitId"] = e.adUnitId;
    if (!e.position.empty()) j["position"] = e.position;
    if (!e.size.empty()) j["size"] = e.size;
    // Requests always say what extras went with them, even none.
    if (!e.extras.empty() || e.event.rfind("request", 0) == 0) j["extras"] = e.extras;
    if (!e.message.empty()) j["message"] = e.message;
    // Chosen by event name and not by content, so a reward of amount 0 is still written.
    if (e.event == "rewarded") j["reward"] = {{"type", e.rewardType}, {"amount", e.rewardAmount}};
    out.push_back(std::move(j));
  }
  return out;
}

void AdNetwork::clearTrace() {
  state_->trace.clear();
  state_->traceDropped = 0;
}

long AdNetwork::traceDropped() const {
  return state_->traceDropped;
}

// Sets the frame number alone; the clock moves only in update.
void AdNetwork::beginFrame(int frame) {
  state_->frame = frame;
}

RewardedVideo& AdNetwork::rewardedVideo() {
  return *state_->video;
}
double AdNetwork::now() const {
  return state_->now;
}
int AdNetwork::frame() const {
  return state_->frame;
}

// Destroyed ads are not counted, because destroySlot has taken them off the list.
int AdNetwork::pendingLoads() const {
  int n = 0;
  for (const auto& s : state_->slots) n += s->state == SlotState::Loading ? 1 : 0;
  return n;
}

}  // namespace eng
