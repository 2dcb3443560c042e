// What keeping a session's replay in memory costs: ten minutes of headless autoplay (36,000
// frames) with the in-memory recorder attached, beside the same ten minutes without it, in the
// same run. The recorder's bytes for them give its memory for an hour.
#include <benchmark/benchmark.h>

#include "app/autoplay.h"
#include "app/cli.h"
#include "app/harness.h"
#include "app/replay.h"
#include "engine/loop/engine.h"

namespace {

constexpr long kFrames = 36000;

void playTenMinutes(benchmark::State& state, bool record) {
  size_t bytes = 0;
  for (auto _ : state) {
    eng::EngineConfig cfg = app::Harness::testConfig();
    cfg.render = false;
    cfg.seed = 2;
    app::Harness h(cfg);
    app::AutoPlayer bot(cfg.seed);
    h.perFrame = [&](app::Harness& hh) { bot.step(hh); };
    app::ReplayRecorder rec;
    if (record) {
      app::Options opt;
      opt.engine = cfg;
      opt.autoplay = true;
      rec.begin(app::sessionHeader(opt, &h));
      rec.attach(h);
    }
    h.engine().loadScene("Menu");
    h.runFrames(kFrames);
    bytes = rec.keptBytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["keptBytes"] = static_cast<double>(bytes);
  state.counters["keptKiBPerHour"] = static_cast<double>(bytes) * 6 / 1024;
}

void BM_AutoplayTenMinutes(benchmark::State& state) {
  playTenMinutes(state, false);
}
void BM_AutoplayTenMinutesRecorded(benchmark::State& state) {
  playTenMinutes(state, true);
}
BENCHMARK(BM_AutoplayTenMinutes)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_AutoplayTenMinutesRecorded)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

BENCHMARK_MAIN();
