// Whole-process start-up: `herorun --headless --frames 1` (start, first frame drawn and
// presented, exit) beside the smallest SDL2 + SDL2_ttf program that opens the same offscreen
// surface and draws one text. Wall time per launch and the child's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "baseline/ratio_report.h"

namespace {

// One launch; returns the child's peak resident memory in KiB (0 on failure).
long launch(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage u{};
  if (pid < 0 || wait4(pid, &status, 0, &u) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return u.ru_maxrss;
}

void run(benchmark::State& state, const std::vector<std::string>& args) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  long peak = 0;
  for (auto _ : state) {
    const long kb = launch(args);
    if (kb == 0) {
      state.SkipWithError("the program failed");
      return;
    }
    peak = std::max(peak, kb);
  }
  state.counters["peak_kb"] = static_cast<double>(peak);
}

// The first headless frame is always drawn, so this is start, one real frame, exit.
void BM_StartupHerorun(benchmark::State& s) { run(s, {HERORUN_BINARY, "--headless", "--frames", "1"}); }
void BM_StartupMinimalSdl(benchmark::State& s) { run(s, {MINIMAL_SDL_BINARY}); }
BENCHMARK(BM_StartupHerorun)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartupMinimalSdl)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  return baseline::runWithRatios(argc, argv,
                                 {{"BM_StartupHerorun/iterations:20", "BM_StartupMinimalSdl/iterations:20", 1.5, ""},
                                  {"BM_StartupHerorun/iterations:20", "BM_StartupMinimalSdl/iterations:20", 1.5, "peak_kb"}});
}
