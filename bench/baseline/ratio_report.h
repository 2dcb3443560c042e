#pragma once
// Runs the registered benchmarks and then prints our figures as ratios to their baselines,
// measured in the same run: "ratio NAME = ours / baseline (target <= T)".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace baseline {

struct Ratio {
  std::string ours, base;
  double target;
  std::string counter;  // "" = real time per iteration, else a user counter
};

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, benchmark::BenchmarkReporter::Run> runs;
  void ReportRuns(const std::vector<Run>& report) override {
    for (const auto& r : report)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
        runs[r.benchmark_name()] = r;
    ConsoleReporter::ReportRuns(report);
  }
};

inline int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  CollectingReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  for (const auto& q : ratios) {
    auto a = rep.runs.find(q.ours), b = rep.runs.find(q.base);
    if (a == rep.runs.end() || b == rep.runs.end()) continue;
    auto value = [&](const benchmark::BenchmarkReporter::Run& r) {
      if (q.counter.empty()) return r.GetAdjustedRealTime();
      auto c = r.counters.find(q.counter);
      return c == r.counters.end() ? 0.0 : static_cast<double>(c->second);
    };
    const double va = value(a->second), vb = value(b->second);
    if (vb <= 0) continue;
    const double ratio = va / vb;
    std::printf("ratio %s / %s%s = %.2f (target <= %.2f) %s\n", q.ours.c_str(), q.base.c_str(),
                q.counter.empty() ? "" : (" [" + q.counter + "]").c_str(), ratio, q.target,
                ratio <= q.target ? "ok" : "OVER");
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace baseline
