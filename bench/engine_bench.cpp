// One engine frame with many live objects, each with a per-frame step and a timed routine:
// what the engine itself costs per object per frame, before any game work.
#include <benchmark/benchmark.h>

#include "engine/loop/engine.h"
#include "engine/objects/routine.h"

namespace {

class Walker : public eng::Component {
 public:
  float speed = 1;
  int ticks = 0;
  void start() override { startRoutine(pulse()); }
  void update() override { gameObject()->translate({speed * eng::deltaTime(), 0, 0}); }
  eng::Routine pulse() {
    for (;;) {
      ++ticks;
      co_await eng::NextFrame{};
    }
  }
};

void BM_EngineFrame(benchmark::State& state) {
  eng::EngineConfig cfg;
  cfg.render = false;
  cfg.audio = false;
  eng::Engine e(cfg);
  const int n = static_cast<int>(state.range(0));
  e.registerScene("bench", [n](eng::Scene& s) {
    for (int i = 0; i < n; ++i) s.create("walker")->addComponent<Walker>();
  });
  e.loadSceneNow("bench");
  e.frame();
  for (auto _ : state) e.frame();
  // Seconds per object per frame (printed with an SI prefix, e.g. 120n).
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
