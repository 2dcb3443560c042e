// Whole-process start-up: `herorun --headless --frames 1` (start, first frame drawn and
// presented, exit) beside the smallest SDL2 + SDL2_ttf program that opens the same offscreen
// surface and draws one text. Wall time per launch and the child's peak memory. Also an hour
// of headless autoplay, against the hour of real time it stands for.
//
// The two are launched in turns (ours first in one pair, the baseline first in the next), so a
// change in the machine's load falls on both alike; the figures are the medians of the pairs.
// One launch of ours before the pairs lets it paint into the disk cache what the art pack lacks:
// the figure is a start of a game played before; its very first start is measured on its own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Launch {
  double ms = 0;
  double cpuMs = 0;  // user + system time of the child
  long peakKb = 0;   // 0 when the program failed
};

Launch launch(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage u{};
  Launch out;
  if (pid < 0 || wait4(pid, &status, 0, &u) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return out;
  out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  out.peakKb = u.ru_maxrss;
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  out.cpuMs = ms(u.ru_utime) + ms(u.ru_stime);
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const std::vector<std::string> kOurs = {HERORUN_BINARY, "--headless", "--frames", "1"};
const std::vector<std::string> kBaseline = {MINIMAL_SDL_BINARY};

struct Figures {
  double ours = 0, base = 0, oursKb = 0, baseKb = 0;
  double oursCpu = 0, baseCpu = 0;  // processor time: steadier than wall time on a busy machine
  bool ok = false;
};
Figures gFigures;

void BM_StartupPairs(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (launch(kOurs).peakKb == 0) {  // paints the art into the cache
    state.SkipWithError("herorun failed");
    return;
  }
  std::vector<double> ours, base, oursCpu, baseCpu;
  long oursKb = 0, baseKb = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    Launch a, b;
    if (oursFirst) {
      a = launch(kOurs);
      b = launch(kBaseline);
    } else {
      b = launch(kBaseline);
      a = launch(kOurs);
    }
    oursFirst = !oursFirst;
    if (a.peakKb == 0 || b.peakKb == 0) {
      state.SkipWithError(a.peakKb == 0 ? "herorun failed" : "minimal_sdl failed");
      return;
    }
    ours.push_back(a.ms);
    base.push_back(b.ms);
    oursCpu.push_back(a.cpuMs);
    baseCpu.push_back(b.cpuMs);
    oursKb = std::max(oursKb, a.peakKb);
    baseKb = std::max(baseKb, b.peakKb);
  }
  gFigures = {
      median(ours),    median(base),   static_cast<double>(oursKb), static_cast<double>(baseKb),
      median(oursCpu), median(baseCpu)};
  gFigures.ok = true;
  state.counters["herorun_ms"] = gFigures.ours;
  state.counters["minimal_ms"] = gFigures.base;
  state.counters["herorun_kb"] = gFigures.oursKb;
  state.counters["minimal_kb"] = gFigures.baseKb;
}
BENCHMARK(BM_StartupPairs)->Unit(benchmark::kMillisecond)->Iterations(40);

// A first start of a build: an empty art cache (each launch its own), beside the minimal program,
// launched in turns. The art its menu shows first comes from the pack the build made; beside them
// the same start with the pack off, painting everything (as every first start did before there
// was a pack). The data folder is one all launches share, made by a launch before the pairs: a
// brand-new player's start also creates the settings database, a dozen synced writes that are
// the disk's time, not the art's.
struct FirstFigures {
  double ours = 0, painting = 0, base = 0, oursCpu = 0, paintingCpu = 0, baseCpu = 0;
  double oursKb = 0, paintingKb = 0, baseKb = 0;
  bool ok = false;
};
FirstFigures gFirst;

void BM_FirstStartPairs(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  char dir[] = "/tmp/herorun_startup_cache_XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string data = std::string(dir) + "/data";
  setenv("XDG_CACHE_HOME", (std::string(dir) + "/first").c_str(), 1);
  if (launch({HERORUN_BINARY, "--headless", "--frames", "1", "--data-dir", data}).peakKb == 0) {
    state.SkipWithError("herorun failed");
    return;
  }
  std::vector<double> ms[3], cpu[3];
  long kb[3] = {0, 0, 0};
  int round = 0;
  for (auto _ : state) {
    Launch got[3];
    for (int k = 0; k < 3; ++k) {
      const int i = round % 2 ? 2 - k : k;  // the order turns every round
      const std::string fresh =
          std::string(dir) + "/" + std::to_string(round) + "-" + std::to_string(i);
      setenv("XDG_CACHE_HOME", (fresh + "/cache").c_str(), 1);
      if (i == 1) setenv("HERORUN_ART_PACK", "0", 1);
      got[i] = i == 2 ? launch(kBaseline)
                      : launch({HERORUN_BINARY, "--headless", "--frames", "1", "--data-dir", data});
      unsetenv("HERORUN_ART_PACK");
    }
    ++round;
    if (got[0].peakKb == 0 || got[1].peakKb == 0 || got[2].peakKb == 0) {
      state.SkipWithError(got[2].peakKb == 0 ? "minimal_sdl failed" : "herorun failed");
      break;
    }
    for (int i = 0; i < 3; ++i) {
      ms[i].push_back(got[i].ms);
      cpu[i].push_back(got[i].cpuMs);
      kb[i] = std::max(kb[i], got[i].peakKb);
    }
  }
  unsetenv("XDG_CACHE_HOME");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (ms[0].empty()) return;
  gFirst = {median(ms[0]),
            median(ms[1]),
            median(ms[2]),
            median(cpu[0]),
            median(cpu[1]),
            median(cpu[2]),
            static_cast<double>(kb[0]),
            static_cast<double>(kb[1]),
            static_cast<double>(kb[2])};
  gFirst.ok = true;
  state.counters["herorun_ms"] = gFirst.ours;
  state.counters["painting_ms"] = gFirst.painting;
  state.counters["minimal_ms"] = gFirst.base;
}
BENCHMARK(BM_FirstStartPairs)->Unit(benchmark::kMillisecond)->Iterations(20);

// An hour of game time played headless by the autoplay player (216,000 frames at 60 per
// second): how many times faster than real time a soak or a balance run goes.
// Wall time counts the waits for the disk (purchases and pickups are committed and synced) and
// for a busy machine's other programs; processor time is the game's own work.
double gHourSeconds = 0, gHourCpuSeconds = 0;
void BM_HeadlessAutoplayHour(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  char dir[] = "/tmp/herorun_headless_hour_XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string d = dir;
  for (auto _ : state) {
    const Launch a = launch({HERORUN_BINARY, "--headless", "--autoplay", "--frames", "216000",
                             "--seed", "1", "--data-dir", d, "--report", d + "/report.json"});
    if (a.peakKb == 0) {
      state.SkipWithError("herorun failed");
      break;
    }
    gHourSeconds = a.ms / 1000;
    gHourCpuSeconds = a.cpuMs / 1000;
  }
  std::error_code ec;
  std::filesystem::remove_all(d, ec);
  if (gHourSeconds > 0) state.counters["x_real_time"] = 3600 / gHourSeconds;
  if (gHourCpuSeconds > 0) state.counters["x_real_time_cpu"] = 3600 / gHourCpuSeconds;
}
BENCHMARK(BM_HeadlessAutoplayHour)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gHourSeconds > 0)
    std::printf(
        "headless --autoplay, 216,000 frames: %.2f s = %.0fx real time (target >= 500) %s\n",
        gHourSeconds, 3600 / gHourSeconds, 3600 / gHourSeconds >= 500 ? "ok" : "UNDER");
  auto line = [](const char* what, double ours, double base, const char* unit, double target) {
    const double r = ours / base;
    std::printf("ratio herorun / minimal_sdl %s = %.1f %s / %.1f %s = %.2f (target <= %.2f) %s\n",
                what, ours, unit, base, unit, r, target, r <= target ? "ok" : "OVER");
  };
  if (gFigures.ok) {
    line("[start-up, median of pairs]", gFigures.ours, gFigures.base, "ms", 1.15);
    line("[peak memory]", gFigures.oursKb / 1024, gFigures.baseKb / 1024, "MB", 1.2);
    line("[processor time, median of pairs]", gFigures.oursCpu, gFigures.baseCpu, "ms", 1.15);
  }
  if (gFirst.ok) {
    line("[first start, median]", gFirst.ours, gFirst.base, "ms", 1.5);
    line("[first start, peak memory]", gFirst.oursKb / 1024, gFirst.baseKb / 1024, "MB", 1.5);
    line("[first start, processor time, median]", gFirst.oursCpu, gFirst.baseCpu, "ms", 1.5);
    std::printf(
        "first start painting everything (art pack off): %.1f ms, processor %.1f ms, %.1f MB = "
        "%.2f / %.2f / %.2f of minimal_sdl\n",
        gFirst.painting, gFirst.paintingCpu, gFirst.paintingKb / 1024,
        gFirst.painting / gFirst.base, gFirst.paintingCpu / gFirst.baseCpu,
        gFirst.paintingKb / gFirst.baseKb);
  }
  return 0;
}
