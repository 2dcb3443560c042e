#include "app/window_loop.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace app {

namespace {
// The processor time of this thread: on a shared machine the wall time of a pass also holds
// the time other programs had the core, this does not.
double threadCpuSeconds() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

WindowLoop::WindowLoop(Harness& h, plat::Window& window, plat::Clock& clock, long frameLimit)
    : h_(h),
      window_(window),
      clock_(clock),
      frameLimit_(frameLimit),
      step_(1.0 / std::max(1, h.engine().config().fps)) {}

bool WindowLoop::pass() {
  if (h_.ended()) return false;
  eng::Engine& e = h_.engine();
  window_.pollEvents(e);
  // A window of another shape gets a frame of that shape: the view grows instead of bars. It
  // goes in as a command, so a recording plays it back at the same frame.
  int ww = 0, wh = 0;
  if (window_.takeResize(&ww, &wh)) {
    const auto [fw, fh] = eng::EngineConfig::frameFor(ww, wh, e.config().referenceScale());
    if (fw >= 160 && fh >= 90 && fw <= 7680 && fh <= 4320 &&
        (std::abs(fw - e.config().width) > 1 || std::abs(fh - e.config().height) > 1)) {
      const eng::ScreenInsets& in = e.safeInsets();
      char line[200];
      std::snprintf(line, sizeof line, "screen %d %d %.2f %.2f %.2f %.2f %.4f", fw, fh, in.left,
                    in.top, in.right, in.bottom, e.touchPixel());
      h_.command(line);
    }
  }
  if (onPass) onPass();
  if (!window_.active()) {
    // Time in the background is nobody's play time: it is not owed when the player is back.
    running_ = false;
    clock_.sleep(kBackgroundNap);
    return true;
  }
  const double now = clock_.now();
  if (preparing_ > 0) {
    // No step until the new scene's first picture has its art: the game stands still.
    if (!e.rendering().prepareFrame(kPrepareScene) && preparing_++ < kPrepareScenePasses)
      return true;
    preparing_ = -1;
    return true;
  }
  if (preparing_ < 0) {
    // The picture the art was made for, drawn as it stands in a pass of its own. The time it
    // took is nobody's play time: play goes on from the next pass.
    preparing_ = 0;
    running_ = false;
    e.rendering().render();
    e.rendering().present();
    return true;
  }
  if (!running_) {
    // The first pass (and the first one back) shows a frame at once.
    running_ = true;
    last_ = now;
    pending_ = std::max(pending_, step_);
  }
  pending_ += std::max(0.0, now - last_) * std::max(0.0, speed);
  last_ = now;
  // A hair of slack, so time measured in whole steps is not short by a rounding error.
  long due = static_cast<long>(std::floor(pending_ / step_ + 1e-6));
  if (due == 0) {
    clock_.sleep(step_ - pending_);
    return true;
  }
  if (due > kMaxCatchUp) {
    const long lost = due - kMaxCatchUp;
    dropped_ += lost;
    pending_ -= static_cast<double>(lost) * step_;
    due = kMaxCatchUp;
    e.log("window: " + std::to_string(lost) + " frames dropped after a stall");
  }
  const plat::ControlLocator find = [this](const std::string& name) {
    return h_.controlCenter(name);
  };
  bool more = true;
  const double start = clock_.now();
  const double cpuStart = frameTimes_ ? threadCpuSeconds() : 0;
  for (long i = 0; i < due && more; ++i) {
    // A step that loads a scene ends the pass undrawn, when the new scene is to be prepared.
    const bool loads = prepareScenes && !e.pendingScene().empty() &&
                       e.rendering().framesDrawn() > 0 && e.rendering().renderer();
    // Only the last step of the pass is drawn: the others would never be seen.
    e.rendering().holdDrawing(loads || i + 1 < due);
    window_.beforeFrame(e, find);
    more = h_.step();
    pending_ = std::max(0.0, pending_ - step_);
    if (frameLimit_ >= 0 && h_.framesRun() >= frameLimit_) more = false;
    if (loads && more) {
      preparing_ = 1;
      pending_ = 0;
      break;
    }
  }
  e.rendering().holdDrawing(false);
  eng::Renderer* r = e.rendering().renderer();
  const plat::Display* display = e.rendering().display();
  const double wait = display ? display->lastPresentWait() : 0;
  const double work = clock_.now() - start - wait;
  const double cpu = frameTimes_ ? threadCpuSeconds() - cpuStart : 0;
  // After the picture is handed over, a quiet pass makes art ahead of its first use: in the menu
  // the sprites not painted yet, then (and in any other scene) the copies and text lines of the
  // UI the scene holds hidden, such as the panel a run ends with and the hurt vignette. One kind
  // a pass, so a pass stays short.
  const double aheadStart = clock_.now();
  if (paintAhead && more && r) {
    if (!artReady_ && e.scene().name() == "Menu") {
      if (clock_.now() - start < kPaintAheadUnder) artReady_ = r->prepareSpritesFor(kPaintAhead);
    } else if (work < kPrepareHiddenUnder) {
      e.rendering().prepareHidden(kPrepareHidden);
    }
  }
  if (frameTimes_ && e.rendering().drawnThisFrame()) {
    std::fprintf(frameTimes_, "%ld %ld %.3f %.3f %.3f %.3f %.3f\n", h_.framesRun(), due,
                 work * 1000, e.rendering().lastDrawSeconds() * 1000, wait * 1000, cpu * 1000,
                 (clock_.now() - aheadStart) * 1000);
  }
  return more;
}

void WindowLoop::logFrameTimes(std::FILE* out) {
  frameTimes_ = out;
  if (out) std::fputs("# frame steps work_ms draw_ms present_ms cpu_ms ahead_ms\n", out);
}

void WindowLoop::run() {
  while (pass()) {
  }
}

}  // namespace app
