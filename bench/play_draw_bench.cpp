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
#include "engine/objects/engine.h"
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
    cfg.headless = true;
    cfg.seed = 1;
    return cfg;
  }
  // Draws the frame just played, as a window would; milliseconds.
  double draw(bool finished, std::vector<eng::DrawStep>* steps) {
    eng::RenderSystem& rs = h.engine().rendering();
    eng::Renderer* r = rs.renderer();
    r->setFinishedCopies(finished);
    r->recordDraws(steps);
    const auto t0 = std::chrono::steady_clock::now();
    rs.requestFrame();
    rs.render();
    r->present();
    const auto t1 = std::chrono::steady_clock::now();
    r->recordDraws(nullptr);
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
  }
  app::Harness h;
  app::AutoPlayer bot;
};

// Every play frame is drawn twice, as the game draws now and with tints through SDL and gauges
// as triangles (how it drew before), and the SDL program makes the same draws; the three take
// turns going first.
void BM_RealPlayFrame(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Game game;
    baseline::SdlReplay sdl;
    std::vector<double> ours, old, base;
    std::vector<eng::DrawStep> steps, unused;
    std::vector<baseline::Step> plainSteps;
    double draws = 0, tinted = 0, gauges = 0, fills = 0, shapes = 0, runs = 0;
    for (int i = 0; i < frames && !game.h.ended(); ++i) {
      game.h.runFrames(1);
      const bool play = game.h.engine().scene().name() == "play";
      steps.clear();
      unused.clear();
      double tNow = 0, tBefore = 0, tSdl = 0;
      auto replay = [&] {
        plainSteps.clear();
        for (const auto& d : steps) plainSteps.push_back(plain(d));
        sdl.prepare(plainSteps);
        const auto t0 = std::chrono::steady_clock::now();
        sdl.frame(plainSteps);
        tSdl = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                   .count();
      };
      // The draws the game asks for are recorded from the drawing without finished copies (the
      // copies stand for tints and cuts that the SDL program must make itself).
      switch (i % 3) {
        case 0:
          tNow = game.draw(true, &unused);
          tBefore = game.draw(false, &steps);
          replay();
          break;
        case 1:
          tBefore = game.draw(false, &steps);
          tNow = game.draw(true, &unused);
          replay();
          break;
        default:
          tBefore = game.draw(false, &steps);
          replay();
          tNow = game.draw(true, &unused);
          break;
      }
      if (!play) continue;
      ours.push_back(tNow);
      old.push_back(tBefore);
      base.push_back(tSdl);
      for (const auto& d : steps) {
        draws += 1;
        const bool tint = d.r != 255 || d.g != 255 || d.b != 255 || d.a != 255;
        if (d.kind == eng::DrawStep::Copy || d.kind == eng::DrawStep::Runs) tinted += tint;
        gauges += d.kind == eng::DrawStep::Gauge;
        fills += d.kind == eng::DrawStep::Fill;
        shapes += d.kind == eng::DrawStep::Shape;
        runs += d.kind == eng::DrawStep::Runs;
      }
    }
    const double n = std::max<size_t>(1, ours.size());
    state.counters["frames"] = static_cast<double>(ours.size());
    state.counters["now_p50"] = percentile(ours, 0.5);
    state.counters["now_p99"] = percentile(ours, 0.99);
    state.counters["before_p50"] = percentile(old, 0.5);
    state.counters["before_p99"] = percentile(old, 0.99);
    state.counters["sdl_p50"] = percentile(base, 0.5);
    state.counters["sdl_p99"] = percentile(base, 0.99);
    state.counters["draws"] = draws / n;
    state.counters["tinted"] = tinted / n;
    state.counters["gauges"] = gauges / n;
    state.counters["fills"] = fills / n;
    state.counters["runs"] = runs / n;
    state.counters["shapes"] = shapes / n;
    const double sdl50 = std::max(1e-9, percentile(base, 0.5));
    std::printf(
        "play frames %zu: p50 now %.3f ms, before %.3f ms, SDL %.3f ms; p99 now %.3f, "
        "before %.3f, SDL %.3f\n",
        ours.size(), percentile(ours, 0.5), percentile(old, 0.5), sdl50, percentile(ours, 0.99),
        percentile(old, 0.99), percentile(base, 0.99));
    const double ratio = percentile(ours, 0.5) / sdl50;
    std::printf(
        "ratio real play frame drawn / same draws on SDL (p50) = %.2f (target <= 1.20) %s\n", ratio,
        ratio <= 1.2 ? "ok" : "OVER");
    std::printf("ratio before / same draws on SDL (p50) = %.2f\n", percentile(old, 0.5) / sdl50);
  }
}
BENCHMARK(BM_RealPlayFrame)->Arg(3600)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
