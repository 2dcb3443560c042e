// Drawing cost of the real scenes: each scene runs 300 frames with a frame drawn every time, as a
// window would; the time of the drawing alone (world, UI, overlays into the 1280x720 software
// surface, without the window upload) is reported per frame, next to the whole frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/harness.h"
#include "engine/render/render_system.h"

namespace {

void runScene(benchmark::State& state, const std::string& scene) {
  for (auto _ : state) {
    state.PauseTiming();
    app::Harness h(app::Harness::testConfig());
    h.command("set hp float 100");
    h.command("set mana float 200");
    h.command("set kaltor float 10");
    h.runFrames(1);
    h.load(scene);
    eng::RenderSystem& rs = h.engine().rendering();
    rs.requestFrame();
    h.runFrames(1);  // paints the art the first frame shows
    state.ResumeTiming();
    using clock = std::chrono::steady_clock;
    double drawSec = 0;
    const auto start = clock::now();
    constexpr int kFrames = 300;
    for (int i = 0; i < kFrames; ++i) {
      h.runFrames(1);
      const auto t0 = clock::now();
      rs.requestFrame();
      rs.render();
      if (rs.renderer()) rs.renderer()->finishFrame();
      drawSec += std::chrono::duration<double>(clock::now() - t0).count();
    }
    const double all = std::chrono::duration<double>(clock::now() - start).count();
    state.counters["draw_ms"] = drawSec * 1000 / kFrames;
    state.counters["frame_ms"] = all * 1000 / kFrames;
  }
}

void BM_DrawPlay(benchmark::State& s) {
  runScene(s, "play");
}
void BM_DrawMenu(benchmark::State& s) {
  runScene(s, "Menu");
}
void BM_DrawShop(benchmark::State& s) {
  runScene(s, "shop");
}
BENCHMARK(BM_DrawPlay)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawMenu)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawShop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
