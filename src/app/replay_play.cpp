// Playing a replay back: input, commands and the clock's readings fed at their frames, and the
// digests checked as they come.
#include <memory>
#include <string>
#include <utility>

#include "app/harness.h"
#include "app/replay.h"
#include "engine/loop/engine.h"
#include "engine/services/ad_sdk.h"
#include "state/world.h"

namespace app {

ReplayPlayer::Cursor::Cursor(const Replay& r, const char* kinds) : r_(r), kinds_(kinds) {
  if (!r_.path.empty() && !file_.open(r_.path, nullptr)) done_ = true;
}

const ReplayRecord* ReplayPlayer::Cursor::peek() {
  while (!have_ && !done_) {
    if (r_.path.empty()) {
      if (next_ >= r_.records.size()) {
        done_ = true;
        break;
      }
      rec_ = r_.records[next_++];
    } else {
      // The file was read through once already; should it have changed since, it ends here.
      std::string raw;
      bool isRecord = false;
      if (!file_.next(&raw, nullptr)) {
        done_ = true;
        break;
      }
      // The file was checked through already: a record of a kind this cursor does not use
      // ("FRAME KIND ...") is passed over unread.
      if (lines_.started()) {
        const size_t sp = raw.find(' ');
        if (sp != std::string::npos && sp + 2 <= raw.size() &&
            (sp + 2 == raw.size() || raw[sp + 2] == ' ')) {
          const char k = raw[sp + 1];
          if (kinds_.find(k == 'k' || k == 'f' ? 'i' : k) == std::string::npos) continue;
        }
      }
      if (!lines_.take(std::move(raw), scratch_, &rec_, &isRecord, nullptr)) {
        done_ = true;
        break;
      }
      if (!isRecord) continue;
    }
    have_ = kinds_.find(rec_.kind) != std::string::npos;
  }
  return have_ ? &rec_ : nullptr;
}

ReplayPlayer::ReplayPlayer(Replay r)
    : replay_(std::move(r)),
      input_(std::make_unique<Cursor>(replay_, "iseax")),
      clock_(std::make_unique<Cursor>(replay_, "c")),
      digests_(std::make_unique<Cursor>(replay_, "h")),
      recorded_(replay_.digests) {}

ReplayPlayer::~ReplayPlayer() {
  // A game that goes on without its player takes input again; one that ended first took its
  // hooks with it.
  if (harness_ && clockLease_.worldAlive()) {
    harness_->engine().input.setLocked(false);
    harness_->replayFeed = nullptr;
    harness_->onDigest = nullptr;
  }
}

void ReplayPlayer::attach(Harness& h) {
  harness_ = &h;
  clockNow_ = replay_.header.clock;
  clockLease_ = game::world(h.engine()).utcNow.lend([this] {
    const long long n = clockReads_++;
    for (const ReplayRecord* c; (c = clock_->peek()) && c->read <= n; clock_->pop())
      clockNow_ = static_cast<int64_t>(c->digest);
    return clockNow_;
  });
  h.engine().input.setLocked(true);
  h.replayFeed = [this](Harness& hh, long frame) {
    auto& in = hh.engine().input;
    for (const ReplayRecord* r; (r = input_->peek()) && r->frame <= frame;) {
      const ReplayRecord rec = *r;
      input_->pop();
      if (rec.kind == 'i')
        in.feed(rec.input);
      else if (rec.kind == 's')
        hh.replayCommand(rec.text);
      else if (rec.kind == 'e')
        hh.replayScriptError(rec.text);
      else if (rec.kind == 'a')
        hh.engine().ads().tap(rec.input.pos);
      else if (rec.kind == 'x')
        hh.engine().quit();
    }
  };
  h.onDigest = [this](long frame, uint64_t d) {
    const ReplayRecord* r;
    for (; (r = digests_->peek()) && r->frame < frame; digests_->pop())
      if (firstMissed_ < 0) firstMissed_ = r->frame;
    if (!r || r->frame != frame) return;
    ++checked_;
    if (r->digest != d && firstDifference_ < 0) firstDifference_ = frame;
    digests_->pop();
  };
}

void ReplayPlayer::report(nlohmann::json& j) const {
  long first = firstDifference_;
  // A recorded digest that never came (the replay ended early) is a difference too.
  if (first < 0) first = firstMissed_;
  if (first < 0)
    if (const ReplayRecord* r = digests_->peek(); r && r->frame <= replay_.frames) first = r->frame;
  j["replay"] = {{"version", replay_.header.version},
                 {"frames", replay_.frames},
                 {"digestsRecorded", recorded_},
                 {"digestsChecked", checked_},
                 {"firstDifference", first < 0 ? nlohmann::json() : nlohmann::json(first)},
                 {"reproduced", first < 0}};
}

}  // namespace app
