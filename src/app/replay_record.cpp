// Recording a session as it is played: the header, every input event, command and digest in the
// file, and the same text kept in memory for the game to offer while the session goes on.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ads/video_button.h"
#include "app/harness.h"
#include "app/replay.h"
#include "app/replay_internal.h"
#include "engine/loop/engine.h"
#include "state/world.h"

namespace app {

using namespace replay_detail;

namespace {
using Ev = eng::Input::Event;
}  // namespace

ReplayRecorder::~ReplayRecorder() {
  if (f_) std::fclose(f_);
  // A game that goes on without its recorder records into nothing; one that ended first took
  // its hooks with it.
  if (harness_ && clockLease_.worldAlive()) {
    eng::Engine& e = harness_->engine();
    e.input.onFeed = nullptr;
    e.onOutsideAdTap = nullptr;
    e.onOutsideQuit = nullptr;
    harness_->onCommand = nullptr;
    harness_->onScriptError = nullptr;
    harness_->onDigest = nullptr;
  }
}

void ReplayRecorder::offerToGame(Harness& h) {
  offered_ =
      game::world(h.engine()).sessionReplay.lend([this, &h](std::string* text, std::string* why) {
        return sessionSoFar(h, text, why);
      });
}

void ReplayRecorder::line(const std::string& text) {
  if (!f_) return;
  if (std::fputs(text.c_str(), f_) < 0 || std::fputc('\n', f_) == EOF) {
    if (failure_.empty())
      failure_ = "cannot write the replay " + path_ + ": " + std::strerror(errno);
    std::fclose(f_);
    f_ = nullptr;
  }
}

void ReplayRecorder::record(long frame, const std::string& rest) {
  // Frames never go back in a replay; whatever the engine does between frames counts in the
  // latest one.
  frame = std::max(frame, lastFrame_);
  const bool newFrame = frame > lastFrame_;
  lastFrame_ = frame;
  const std::string text = std::to_string(frame) + " " + rest;
  line(text);
  if (overflow_) return;
  if (kept_ + text.size() + 1 > kKeptBytes) {
    overflow_ = true;
    chunks_.clear();
    chunks_.shrink_to_fit();
    marks_.clear();
    return;
  }
  if (marks_.empty() || newFrame) {
    marks_.push_back({frame, kept_});
    if (marks_.size() > 64) marks_.pop_front();
  }
  constexpr size_t kChunk = 64u << 10;
  if (chunks_.empty() || chunks_.back().size() + text.size() + 1 > kChunk) {
    chunks_.emplace_back();
    chunks_.back().reserve(std::max(kChunk, text.size() + 1));
  }
  chunks_.back().append(text).push_back('\n');
  kept_ += text.size() + 1;
}

void ReplayRecorder::begin(const ReplayHeader& h) {
  header_.clear();
  auto put = [this](const std::string& text) {
    header_ += text;
    header_ += '\n';
  };
  put("herorun-replay " + std::to_string(kReplayFormat));
  put("version " + h.version);
  for (const HeaderField& f : headerFields()) put(std::string(f.key) + " " + f.write(h));
  for (const auto& s : h.settings)
    put("setting " + escape(s.key, true) + " " + s.type + " " + escape(s.value, true));
  put("start");
  clockLast_ = h.clock;
}

bool ReplayRecorder::open(const std::string& path, const ReplayHeader& h, std::string* why) {
  path_ = path;
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  begin(h);
  if (std::fputs(header_.c_str(), f_) < 0 || std::fflush(f_) != 0) {
    const int err = errno;
    failure_ = "cannot write the replay " + path_ + ": " + std::strerror(err);
    if (why) *why = std::strerror(err);
    std::fclose(f_);
    f_ = nullptr;
    return false;
  }
  return true;
}

void ReplayRecorder::attach(Harness& h) {
  harness_ = &h;
  eng::Engine& e = h.engine();
  e.input.onFeed = [this, &e](const Ev& ev) {
    const long f = e.time.frameCount + 1;
    const std::string at = floatText(ev.pos.x) + " " + floatText(ev.pos.y);
    const std::string id = std::to_string(ev.id);
    switch (ev.kind) {
      case Ev::KeyDown:
      case Ev::KeyUp:
        record(f,
               std::string("k ") + (ev.kind == Ev::KeyDown ? "d " : "u ") + eng::keyName(ev.key));
        break;
      case Ev::FDown:
        record(f, "f d " + id + " " + at);
        break;
      case Ev::FMove:
        record(f, "f m " + id + " " + at);
        break;
      case Ev::FUp:
        record(f, "f u " + id + " " + at);
        break;
      case Ev::FTap:
        record(f, "f t " + id + " " + at);
        break;
      case Ev::FCancel:
        record(f, "f c " + id);
        break;
    }
  };
  h.onCommand = [this](long frame, const std::string& cmd) {
    record(frame, "s " + escape(cmd, false));
  };
  h.onScriptError = [this, &e](const std::string& err) {
    record(e.time.frameCount + 1, "e " + escape(err, false));
  };
  e.onOutsideAdTap = [this, &e](eng::Vec2 p) {
    record(e.time.frameCount + 1, "a " + floatText(p.x) + " " + floatText(p.y));
  };
  e.onOutsideQuit = [this, &e] { record(e.time.frameCount + 1, "x"); };
  h.onDigest = [this](long frame, uint64_t d) {
    record(frame, "h " + digestText(d));
    // Now and then the file is brought up to date, so a game that is killed leaves most of it.
    if (f_) std::fflush(f_);
  };
  // The video cooldown reads the wall clock: each change of its reading is kept, with the
  // number of the reading it came at, so a replay reads the same seconds at the same moments.
  clockLease_ = game::world(e).utcNow.lend([this, &e] {
    const int64_t v = game::buttonshowvideo::systemUtcNow();
    const long long n = clockReads_++;
    if (v != clockLast_) {
      clockLast_ = v;
      record(e.time.frameCount, "c " + std::to_string(v) + " " + std::to_string(n));
    }
    return v;
  });
}

void ReplayRecorder::finish(long frames, const std::string& exit) {
  line("end " + std::to_string(frames) + " " + (exit.empty() ? "frames" : exit));
  if (f_ && std::fclose(f_) != 0 && failure_.empty())
    failure_ = "cannot write the replay " + path_ + ": " + std::strerror(errno);
  f_ = nullptr;
}

bool ReplayRecorder::textUpTo(long lastFrame, long frames, std::string* out,
                              std::string* why) const {
  if (overflow_) {
    if (why)
      *why = "this session is longer than a kept replay can be (" +
             std::to_string(kKeptBytes >> 20) + " MiB)";
    return false;
  }
  if (header_.empty()) {
    if (why) *why = "no replay is kept in this session";
    return false;
  }
  size_t cut = kept_;
  for (const Mark& m : marks_)
    if (m.frame > lastFrame) {
      cut = m.offset;
      break;
    }
  out->clear();
  out->reserve(header_.size() + cut + 32);
  *out += header_;
  size_t left = cut;
  for (const std::string& c : chunks_) {
    if (left == 0) break;
    const size_t n = std::min(left, c.size());
    out->append(c, 0, n);
    left -= n;
  }
  *out += "end " + std::to_string(std::max(frames, lastFrame)) + " frames\n";
  return true;
}

bool ReplayRecorder::sessionSoFar(const Harness& h, std::string* out, std::string* why) const {
  auto& e = const_cast<Harness&>(h).engine();
  return textUpTo(e.time.frameCount - 1, h.framesRun(), out, why);
}

}  // namespace app
