/*
 * Records the current run's distance by frame, replays the best run's beside it, and keeps the
 * track of a run that beats the best. GhostRun reads the switch and the stored file once in start,
 * so a later toggle waits for the next start. Its update feeds DistanceTrack until the run dies,
 * when runOver writes the track if it went farther. DistanceTrack turns itself into text and back,
 * and parse refuses whatever breaks the order its lookup depends on. GhostSwitch only flips the
 * saved setting and shows it.
 */
#include "screens/ghost_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "platform/platform.h"
#include "screens/replay_save.h"
#include "state/run_state.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

namespace {

// Longer than any run could be (a day at 60 frames a second), and a file no bigger than that.
constexpr long kMaxFrames = 60L * 60 * 60 * 24;
constexpr size_t kMaxSteps = 1000000;
constexpr size_t kMaxBytes = 32u << 20;

// Twelve characters cannot overflow long long. The first character is checked because strtoll
// would skip leading blanks and accept a plus sign; v is left alone on failure.
bool wholeNumber(const std::string& s, long& v, long lo, long hi) {
  if (s.empty() || s.size() > 12) return false;
  char* end = nullptr;
  const long long x = std::strtoll(s.c_str(), &end, 10);
  if (*end || !(s[0] == '-' || (s[0] >= '0' && s[0] <= '9'))) return false;
  if (x < lo || x > hi) return false;
  v = static_cast<long>(x);
  return true;
}

bool number(const std::string& s, float& v) {
  // These characters rule out forms strtof would accept, such as hexadecimal, "inf" and "nan".
  if (s.empty() || s.size() > 32 || s.find_first_of(" \t+xXnN") != std::string::npos) return false;
  char* end = nullptr;
  v = std::strtof(s.c_str(), &end);
  return !*end && std::isfinite(v) && std::fabs(v) < 1e9f;
}

std::string trackPath(const eng::Engine& e) {
  const std::string& dir = e.dataDir();
  return dir.empty() ? "" : (std::filesystem::path(dir) / GhostRun::kFileName).string();
}

}  // namespace

// Finds the first step later than the frame and takes the one before it. With steps (0, 0), (5,
// 1.5), (9, 3), frame 7 gives 1.5 and frame 9 gives 3. The steps must be in ascending frame order.
float DistanceTrack::at(long frame) const {
  auto it = std::upper_bound(steps.begin(), steps.end(), frame,
                             [](long f, const std::pair<long, float>& s) { return f < s.first; });
  return it == steps.begin() ? 0.0f : std::prev(it)->second;
}

// Stores changes only: distances 4, 4, 6 at frames 0, 1, 2 leave (0, 4) and (2, 6). Callers must
// pass frames in ascending order.
void DistanceTrack::add(long frame, float d) {
  if (!steps.empty() && steps.back().second == d) return;
  if (!steps.empty() && steps.back().first == frame)
    steps.back().second = d;
  else
    steps.emplace_back(frame, d);
}

std::string DistanceTrack::text() const {
  std::string out = "herorun-ghost 1\ndistance " + std::to_string(distance) + "\nframes " +
                    std::to_string(frames) + "\n";
  for (const auto& [f, d] : steps) out += std::to_string(f) + " " + eng::numText(d) + "\n";
  out += "end\n";
  return out;
}

bool DistanceTrack::parse(const std::string& text, DistanceTrack& out, std::string* why) {
  out = DistanceTrack{};
  std::istringstream in(text);
  std::string raw;
  int number_ = 0;
  auto bad = [&](const std::string& what) {
    *why = "line " + std::to_string(number_) + ": " + what;
    return false;
  };
  bool ended = false;
  // Below any valid frame, so the first step may be at frame 0; after that each frame must be
  // strictly greater.
  long last = -1;
  while (std::getline(in, raw)) {
    ++number_;
    if (ended) return bad("text after the end");
    std::istringstream w(raw);
    std::string a, b, extra;
    w >> a >> b >> extra;
    if (!extra.empty()) return bad("too many words");
    if (number_ == 1) {
      if (a != "herorun-ghost" || b != "1") return bad("not a best run's track");
      continue;
    }
    long v = 0;
    if (number_ == 2) {
      if (a != "distance" || !wholeNumber(b, v, 0, 2000000000L)) return bad("bad distance");
      out.distance = static_cast<int>(v);
      continue;
    }
    if (number_ == 3) {
      if (a != "frames" || !wholeNumber(b, out.frames, 0, kMaxFrames)) return bad("bad frames");
      continue;
    }
    // Reached only from the fourth line on, so the three header lines cannot be left out.
    if (a == "end" && b.empty()) {
      ended = true;
      continue;
    }
    float d = 0;
    if (!wholeNumber(a, v, 0, kMaxFrames) || !number(b, d)) return bad("bad step");
    if (v <= last) return bad("frames go back");
    if (out.steps.size() >= kMaxSteps) return bad("too many steps");
    last = v;
    out.steps.emplace_back(v, d);
  }
  if (number_ < 3) return bad("cut short");
  // A file cut off between two lines would otherwise parse as a shorter but valid track.
  if (!ended) {
    *why = "cut short (no end line)";
    return false;
  }
  return true;
}

bool GhostRun::switchedOn(eng::Engine& e) {
  return e.settings().getInt(saved::ghost) == 1;
}

void GhostRun::setSwitch(eng::Engine& e, bool on) {
  e.settings().setInt(saved::ghost, on ? 1 : 0);
}

void GhostRun::start() {
  startFrame_ = engine().time.frameCount;
  // Kept from the start, so a new best saved during the run does not alter the comparison in
  // runOver.
  bestAtStart_ = engine().settings().getInt(saved::best);
  // Nothing is read (or said) with the switch off.
  if (switchedOn(engine())) loadBest();
  if (auto* m = marker.get()) m->setActive(showing_);
}

void GhostRun::loadBest() {
  const std::string path = trackPath(engine());
  if (path.empty()) return;  // no data folder: nothing kept, nothing to say
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    engine().log("ghost: no best run kept yet; no ghost this run");
    return;
  }
  std::string text, why;
  // Checked before reading, so an oversized file is not loaded into memory. On an error file_size
  // returns the largest value, which also lands here, and ec then picks the message.
  if (std::filesystem::file_size(path, ec) > kMaxBytes || ec) {
    why = ec ? ec.message() : "it is too big";
  } else {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    if (!in && !in.eof()) why = "it cannot be read";
  }
  if (why.empty() && DistanceTrack::parse(text, best_, &why)) {
    showing_ = true;
    return;
  }
  // A failed parse may have filled in part of the track.
  best_ = DistanceTrack{};
  engine().log("ghost: the best run's track " + path + " cannot be used (" + why + "); no ghost");
}

void GhostRun::update() {
  if (over_) return;
  // Frame 0 has no earlier frame to record; at frame 5 the distance is stored for frame 4, while
  // the ghost is looked up at 5.
  const long frame = engine().time.frameCount - startFrame_;
  // The distance seen now is what the run's label showed at the end of the frame before.
  if (frame > 0) run_.add(frame - 1, world(engine()).run.score);
  if (showing_) {
    // The label is written only when its text changes, and shown_ moves on only once a label was
    // found, so a missing one is tried again.
    const std::string t = eng::numText(best_.at(frame)) + " m";
    if (t != shown_)
      if (auto* o = markerLabel.get())
        if (auto* lb = o->getComponent<eng::Label>()) lb->text = shown_ = t;
  }
  if (world(engine()).run.die) runOver();
}

void GhostRun::runOver() {
  // Stops update from now on, so the run is finished and written once.
  over_ = true;
  const float score = world(engine()).run.score;
  const long frame = engine().time.frameCount - startFrame_;
  // Update has normally stored this score for the frame before, and add drops the repeat; a run
  // that dies at frame 0 gets its only step here.
  run_.add(frame, score);
  // Frames count from 0, so a run ending at frame 99 lasted 100.
  run_.frames = frame + 1;
  // 1234.9 becomes 1234. The upper bound fits an int and equals the largest distance parse
  // accepts.
  const int distance =
      std::isfinite(score) ? static_cast<int>(std::clamp(std::trunc(score), 0.0f, 2e9f)) : 0;
  run_.distance = distance;
  // A tie keeps the older track.
  if (distance <= bestAtStart_) return;
  const std::string path = trackPath(engine());
  if (path.empty()) return;
  std::string why;
  if (!writeWhole(path, run_.text(), &why)) {
    engine().log("ghost: " + why);
    return;
  }
  if (plat::Platform* p = engine().platform()) p->fileSaved(path);
}

GhostSwitch::GhostSwitch() {
  expose("Toggle", [this] { Toggle(); });
}

std::string GhostSwitch::caption() const {
  return GhostRun::switchedOn(engine()) ? "GHOST: ON" : "GHOST: OFF";
}

void GhostSwitch::onEnable() {
  if (auto* o = text.get())
    if (auto* lb = o->getComponent<eng::Label>()) lb->text = caption();
}

void GhostSwitch::Toggle() {
  GhostRun::setSwitch(engine(), !GhostRun::switchedOn(engine()));
  // Reuses the enabling step to refresh the caption from the setting just saved.
  onEnable();
}

}  // namespace game
