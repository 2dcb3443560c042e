// The first minute, measured: a scripted newcomer (a quarter-second reaction, four taps a
// second at most, steering away from the nearest threat, the shield when one is close) plays
// its first run from the menu on thirty seeds.
#include "app/novice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/harness.h"
#include "engine/loop/engine.h"

namespace {

double firstRun(uint64_t seed) {
  auto cfg = app::Harness::testConfig();
  cfg.seed = seed;
  cfg.render = false;
  app::Harness h(cfg);
  app::Novice n;
  h.perFrame = [&](app::Harness& hh) { n.step(hh); };
  h.load("Menu");
  for (long f = 0; f < 60L * 60 * 15 && !n.done(); f += 60) h.runFrames(60);
  return n.done() ? n.survivedSeconds() : 15 * 60;
}

TEST(Novice, ANewcomerSurvivesTheFirstMinuteOnMostSeeds) {
  std::vector<double> lives;
  for (uint64_t seed = 1; seed <= 30; ++seed) lives.push_back(firstRun(seed));
  std::vector<double> sorted = lives;
  std::sort(sorted.begin(), sorted.end());
  const double median = (sorted[14] + sorted[15]) / 2;
  std::printf("novice first runs, seeds 1-30 (s):");
  for (double s : lives) std::printf(" %.1f", s);
  std::printf("\nnovice median %.1f s, shortest %.1f s, longest %.1f s\n", median, sorted.front(),
              sorted.back());
  EXPECT_GE(median, 60);
}

}  // namespace
