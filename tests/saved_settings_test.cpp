// The best-score rule every caller shares: truncation toward zero, raised only when beaten, and
// a distance no int can hold kept at the edge rather than wrapping or wiping the best.
#include "state/saved_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/harness.h"
#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"

TEST(SavedBest, RaisedOnlyWhenBeatenAndKeptInRange) {
  struct Case {
    const char* name;
    float score;
    int storedBest;  // -1: none stored
    int bestAfter;
  } cases[] = {
      {"fresh install, nothing run", 0, -1, 0},
      {"beaten", 212, 150, 212},
      {"not beaten", 212, 300, 300},
      {"truncated, not rounded", 57.9f, 57, 57},
      {"negative distance", -3.5f, -1, 0},
      {"beyond the int range", 1e12f, 500, 2147483520},
      {"not a number", std::nanf(""), 40, 40},
      {"infinite", std::numeric_limits<float>::infinity(), 40, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::Harness h(app::Harness::testConfig());
    auto& p = h.engine().settings();
    if (c.storedBest >= 0) p.setInt(game::saved::best, c.storedBest);
    EXPECT_EQ(game::saved::applyBestScore(p, c.score), c.bestAfter);
    EXPECT_EQ(p.getInt(game::saved::best), c.bestAfter);
    EXPECT_EQ(p.hasKey(game::saved::best), c.storedBest >= 0 || c.bestAfter != 0);
  }
}
