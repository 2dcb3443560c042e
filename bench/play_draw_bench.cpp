// A real play frame drawn, beside a plain SDL program making the same draws. The game plays
// itself (the built-in player, seed 1) with every frame drawn, as in a window; each drawn frame's
// steps are recorded (what was copied where, at what size and tint, fills, gauges) and then made
// again straight on an SDL software renderer in the same frame, so both see the same load.
//
//   SDL_VIDEODRIVER=dummy build/play_draw_bench
//
// Counters: now_*, before_* (tinted copies and cut gauges off) and sdl_* are per-frame drawing
// times of play frames (p50, p99, ms); the draws counters say what an average play frame holds. The
// ratio line compares the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/autoplay.h"
#include "app/harness.h"
#include "baseline/baselines.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/services/ad_sdk.h"

namespace {

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>((v.size() - 1) * p)];
}

baseline::Step plain(const eng::DrawStep& d) {
  baseline::Step s;
  s.kind = static_cast<baseline::Step::Kind>(d.kind);
  s.x = d.x;
  s.y = d.y;
  s.w = d.w;
  s.h = d.h;
  s.r = d.r;
  s.g = d.g;
  s.b = d.b;
  s.a = d.a;
  s.opaque = d.opaque;
  s.radial = d.radial;
  s.amount = d.amount;
  return s;
}

// The game as `herorun --headless --autoplay --seed 1` starts it, settings kept in memory.
struct Game {
  Game() : h(config()), bot(1) {
    h.engine().loadScene("Menu");
    h.engine().ads().setAutoCloseSeconds(2);
    h.perFrame = [this](app::Harness& hh) { bot.step(hh); };
    h.engine().rendering().requestFrame();
    h.runFrames(1);
  }
  static eng::EngineConfig config() {
    eng::EngineConfig cfg;
    cfg.seed = 1;
    return cfg;
  }
  // Draws the frame just played, as a window would; milliseconds.
  double draw(std::vector<eng::DrawStep>* steps) {
    eng::RenderSystem& rs = h.engine().rendering();
    eng::Renderer* r = rs.renderer();
    r->recordDraws(steps);
    const auto t0 = std::chrono::steady_clock::now();
    rs.requestFrame();
    rs.render();
    r->finishFrame();
    const auto t1 = std::chrono::steady_clock::now();
    r->recordDraws(nullptr);
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
  }
  app::Harness h;
  app::AutoPlayer bot;
};

struct Figures {
  std::vector<double> ours, sdl, untinted;
  double draws = 0, tinted = 0, gauges = 0, fills = 0, shapes = 0, runs = 0;
};

// One run of the game with every play frame drawn; after each, the SDL program makes the same
// draws, tinted as asked and then untinted.
Figures play(int frames, bool finished) {
  Game game;
  game.h.engine().rendering().renderer()->setFinishedCopies(finished);
  baseline::SdlReplay sdl;
  Figures f;
  std::vector<eng::DrawStep> steps;
  std::vector<baseline::Step> plainSteps;
  using clock = std::chrono::steady_clock;
  auto timed = [](auto&& fn) {
    const auto t0 = clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(clock::now() - t0).count();
  };
  for (int i = 0; i < frames && !game.h.ended(); ++i) {
    game.h.runFrames(1);
    const bool inPlay = game.h.engine().scene().name() == "play";
    steps.clear();
    double tOurs = 0, tSdl = 0, tPlain = 0;
    auto ours = [&] { tOurs = game.draw(&steps); };
    auto replay = [&] {
      plainSteps.clear();
      for (const auto& d : steps) plainSteps.push_back(plain(d));
      sdl.prepare(plainSteps);
      tSdl = timed([&] { sdl.frame(plainSteps); });
      tPlain = timed([&] { sdl.frame(plainSteps, true); });
    };
    // The SDL program makes the draws ours recorded, right after them.
    ours();
    replay();
    if (!inPlay) continue;
    f.ours.push_back(tOurs);
    f.sdl.push_back(tSdl);
    f.untinted.push_back(tPlain);
    for (const auto& d : steps) {
      f.draws += 1;
      const bool tint = d.r != 255 || d.g != 255 || d.b != 255 || d.a != 255;
      if (d.kind == eng::DrawStep::Copy || d.kind == eng::DrawStep::Runs) f.tinted += tint;
      f.gauges += d.kind == eng::DrawStep::Gauge;
      f.fills += d.kind == eng::DrawStep::Fill;
      f.shapes += d.kind == eng::DrawStep::Shape;
      f.runs += d.kind == eng::DrawStep::Runs;
    }
  }
  return f;
}

// The game as it draws now, then as it drew before (tints through SDL's colour modulation,
// gauges as triangles), each beside the SDL program in the same frames.
void BM_RealPlayFrame(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const Figures now = play(frames, true), before = play(frames, false);
    const double n = std::max<size_t>(1, now.ours.size());
    state.counters["frames"] = static_cast<double>(now.ours.size());
    state.counters["now_p50"] = percentile(now.ours, 0.5);
    state.counters["now_p99"] = percentile(now.ours, 0.99);
    state.counters["sdl_p50"] = percentile(now.sdl, 0.5);
    state.counters["before_p50"] = percentile(before.ours, 0.5);
    state.counters["before_p99"] = percentile(before.ours, 0.99);
    state.counters["draws"] = now.draws / n;
    state.counters["tinted"] = now.tinted / n;
    state.counters["gauges"] = now.gauges / n;
    state.counters["fills"] = now.fills / n;
    state.counters["runs"] = now.runs / n;
    state.counters["shapes"] = now.shapes / n;
    for (const auto* f : {&now, &before}) {
      const char* what = f == &now ? "now   " : "before";
      const double s50 = std::max(1e-9, percentile(f->sdl, 0.5));
      std::printf(
          "%s: %zu play frames, p50 ours %.3f ms, SDL same draws %.3f ms, SDL untinted "
          "%.3f ms; p99 ours %.3f, SDL %.3f\n",
          what, f->ours.size(), percentile(f->ours, 0.5), s50, percentile(f->untinted, 0.5),
          percentile(f->ours, 0.99), percentile(f->sdl, 0.99));
    }
    const double ratio = percentile(now.ours, 0.5) / std::max(1e-9, percentile(now.sdl, 0.5));
    const double untinted =
        percentile(now.ours, 0.5) / std::max(1e-9, percentile(now.untinted, 0.5));
    std::printf(
        "ratio real play frame drawn / same draws on SDL (p50) = %.2f (target <= 1.20) %s\n", ratio,
        ratio <= 1.2 ? "ok" : "OVER");
    std::printf("ratio real play frame drawn / same pictures untinted on SDL (p50) = %.2f\n",
                untinted);
    std::printf("ratio before / same draws on SDL (p50) = %.2f\n",
                percentile(before.ours, 0.5) / std::max(1e-9, percentile(before.sdl, 0.5)));
  }
}
BENCHMARK(BM_RealPlayFrame)->Arg(3600)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
