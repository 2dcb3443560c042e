// Two games in one process (tests, a replay checker running many) keep a world each: one's death,
// counters and flags are never the other's, whether they run one after the other or take turns.
#include <gtest/gtest.h>

#include <memory>

#include "app/harness.h"
#include "engine/storage/settings_store.h"

namespace {

// A game with a hero that can live, loaded into the play scene.
std::unique_ptr<app::Harness> play() {
  auto h = std::make_unique<app::Harness>(app::Harness::testConfig());
  h->engine().settings().setFloat("hp", 100);
  h->engine().settings().setFloat("mana", 200);
  h->load("play");
  return h;
}

bool died(const app::Harness& h) {
  return h.report()["run"]["die"].get<bool>();
}
float score(const app::Harness& h) {
  return h.report()["run"]["score"].get<float>();
}

constexpr long kFrames = 120;  // 2 s: the hero runs, nothing has reached it yet

// The digest of a play scene run alone for kFrames.
uint64_t aloneDigest() {
  auto h = play();
  h->runFrames(kFrames);
  return h->digest();
}

TEST(GameWorld, AGameMadeAfterAnotherDiedStartsWithoutItsDeath) {
  {
    auto a = play();
    a->runFrames(60);
    a->command("run heart float 0");
    a->runFrames(2);
    ASSERT_TRUE(died(*a));
    ASSERT_GT(score(*a), 0);
  }
  app::Harness b(app::Harness::testConfig());
  EXPECT_FALSE(died(b)) << "the first game's death leaked into the second";
  EXPECT_EQ(score(b), 0);
  b.engine().settings().setFloat("hp", 100);
  b.engine().settings().setFloat("mana", 200);
  b.load("play");
  b.runFrames(kFrames);
  EXPECT_FALSE(died(b));
  EXPECT_EQ(b.digest(), aloneDigest());
}

TEST(GameWorld, TwoGamesTakingTurnsEachPlayAsIfAlone) {
  const uint64_t alone = aloneDigest();
  auto a = play();
  auto b = play();
  for (long i = 0; i < kFrames; ++i) {
    a->step();
    b->step();
  }
  EXPECT_EQ(a->digest(), alone);
  EXPECT_EQ(b->digest(), alone);
}

TEST(GameWorld, OneOfTwoGamesTakingTurnsDiesAndTheOtherRunsOn) {
  auto a = play();
  auto b = play();
  for (long i = 0; i < kFrames; ++i) {
    if (i == 30) a->command("run heart float 0");
    a->step();
    b->step();
  }
  EXPECT_TRUE(died(*a));
  EXPECT_EQ(a->report()["runEnds"].size(), 1u);
  EXPECT_FALSE(died(*b)) << "the other game's death ended this one";
  EXPECT_TRUE(b->report()["runEnds"].empty());
  EXPECT_GT(score(*b), score(*a)) << "the living hero's distance runs on";
}

}  // namespace
