// Two games in one process (tests, a replay checker running many) keep a world each: one's death,
// counters and flags are never the other's, whether they run one after the other or take turns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/video_button.h"
#include "app/cli.h"
#include "app/harness.h"
#include "app/replay.h"
#include "app/session.h"
#include "engine/storage/settings_store.h"
#include "platform/headless/headless_platform.h"
#include "state/world.h"
#include "temp_dir.h"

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

// A headless autoplay session of `frames` frames, its report going to `report`, on a back-end of
// its own (a headless one's clock and clipboard are not to be shared by two threads).
struct Autoplay {
  plat::HeadlessPlatform platform;
  std::unique_ptr<app::Session> session;
  std::string report;
  Autoplay(uint64_t seed, long frames, const std::string& reportPath) : report(reportPath) {
    std::vector<std::string> words = {
        "herorun", "--headless",         "--autoplay", "--frames", std::to_string(frames),
        "--seed",  std::to_string(seed), "--report",   reportPath};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    app::Options opt;
    std::string out, err;
    EXPECT_FALSE(app::parseCommandLine(static_cast<int>(argv.size()), argv.data(), opt, &out, &err))
        << err;
    session = app::Session::open(opt, platform, &err);
    EXPECT_TRUE(session) << err;
  }
  bool pass() { return session && session->pass(); }
  // The report's text once the session is finished.
  std::string finish() {
    if (!session) return "";
    EXPECT_EQ(session->finish(), 0);
    session.reset();
    return readFile(report);
  }
};

constexpr long kAutoplayFrames = 12000;  // the menu, a run and its end, ads

std::string playAlone(uint64_t seed, const std::string& path) {
  Autoplay a(seed, kAutoplayFrames, path);
  while (a.pass()) {
  }
  return a.finish();
}

// Two autoplay sessions of other seeds in one process, stepped frame by frame in turn on one
// thread (nobody but the sessions themselves says which engine runs), each give the report it
// gives alone.
TEST(GameWorld, TwoAutoplaySessionsSteppedInTurnReportAsIfAlone) {
  const TempDir dir;
  const std::string aloneA = playAlone(2, dir.path + "/a.json");
  const std::string aloneB = playAlone(5, dir.path + "/b.json");
  ASSERT_FALSE(aloneA.empty());
  ASSERT_NE(aloneA, aloneB) << "two seeds that play alike show nothing";
  Autoplay a(2, kAutoplayFrames, dir.path + "/a2.json");
  Autoplay b(5, kAutoplayFrames, dir.path + "/b2.json");
  for (bool moreA = true, moreB = true; moreA || moreB;) {
    if (moreA) moreA = a.pass();
    if (moreB) moreB = b.pass();
  }
  EXPECT_EQ(a.finish(), aloneA);
  EXPECT_EQ(b.finish(), aloneB);
}

// The same two sessions at once, one a thread.
TEST(GameWorld, TwoAutoplaySessionsOnTwoThreadsReportAsIfAlone) {
  const TempDir dir;
  const std::string aloneA = playAlone(2, dir.path + "/a.json");
  const std::string aloneB = playAlone(5, dir.path + "/b.json");
  ASSERT_FALSE(aloneA.empty());
  std::string gotA, gotB;
  {
    std::thread ta([&] { gotA = playAlone(2, dir.path + "/a2.json"); });
    std::thread tb([&] { gotB = playAlone(5, dir.path + "/b2.json"); });
    ta.join();
    tb.join();
  }
  EXPECT_EQ(gotA, aloneA);
  EXPECT_EQ(gotB, aloneB);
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

// A replay's recorder or player lends its clock (a recorder also the recording so far) to the one
// game it is attached to. Another game in the process reads the system clock, keeps no replay and
// moves no reading of the lent clock; and whichever of the lender and its engine ends first,
// nothing is left behind (under the sanitizers: nothing used after it is gone): a game that goes
// on without its lender records and plays back into nothing of it.
TEST(GameWorld, AReplayLendsItsClockAndRecordingToItsOwnGameOnly) {
  constexpr int64_t kStart = 1000, kLater = 2000;
  struct Case {
    const char* name;
    bool player;       // a player (else a recorder) on the first game
    bool engineFirst;  // the first game's engine ends before the lender
  };
  for (const Case& c : {Case{"recorder, recorder ends first", false, false},
                        Case{"recorder, engine ends first", false, true},
                        Case{"player, player ends first", true, false},
                        Case{"player, engine ends first", true, true}}) {
    SCOPED_TRACE(c.name);
    auto a = std::make_unique<app::Harness>(app::Harness::testConfig());
    app::Harness b(app::Harness::testConfig());
    std::unique_ptr<app::ReplayRecorder> rec;
    std::unique_ptr<app::ReplayPlayer> player;
    if (c.player) {
      // The clock read kStart, then kLater from its third reading on.
      app::Replay r;
      r.header.version = app::buildVersion();
      r.header.clock = kStart;
      app::ReplayRecord tick;
      tick.kind = 'c';
      tick.digest = kLater;
      tick.read = 2;
      r.records.push_back(tick);
      r.frames = 10;
      player = std::make_unique<app::ReplayPlayer>(r);
      player->attach(*a);
    } else {
      rec = std::make_unique<app::ReplayRecorder>();
      app::ReplayHeader head;
      head.version = app::buildVersion();
      rec->begin(head);
      rec->attach(*a);
      rec->offerToGame(*a);
    }
    const game::World& wa = game::world(a->engine());
    const game::World& wb = game::world(b.engine());
    EXPECT_TRUE(wa.utcNow);
    EXPECT_FALSE(wb.utcNow) << "the other game reads the replay's clock";
    EXPECT_EQ(static_cast<bool>(wa.sessionReplay), !c.player);
    EXPECT_FALSE(wb.sessionReplay) << "the other game offers this game's recording";

    // Readings of the other game's clock are not this game's.
    const int64_t wall = game::buttonshowvideo::systemUtcNow();
    for (int i = 0; i < 5; ++i) EXPECT_GE(game::buttonshowvideo::utcNow(b.engine()), wall);
    if (c.player) {
      EXPECT_EQ(game::buttonshowvideo::utcNow(a->engine()), kStart);
      EXPECT_EQ(game::buttonshowvideo::utcNow(a->engine()), kStart);
      EXPECT_EQ(game::buttonshowvideo::utcNow(a->engine()), kLater);
    } else {
      const int64_t read = game::buttonshowvideo::utcNow(a->engine());
      a->runFrames(3);
      std::string text, why;
      ASSERT_TRUE(wa.sessionReplay(&text, &why)) << why;
      // The first reading, and the number of readings before it: none.
      EXPECT_NE(text.find(" c " + std::to_string(read) + " 0\n"), std::string::npos) << text;
    }

    if (c.engineFirst) {
      a.reset();
      rec.reset();
      player.reset();
    } else {
      rec.reset();
      player.reset();
      EXPECT_FALSE(wa.utcNow) << "the lender's clock outlived it";
      EXPECT_FALSE(wa.sessionReplay) << "the recorder's recording outlived it";
      EXPECT_GE(game::buttonshowvideo::utcNow(a->engine()), wall);
      // The game plays on past a digest and a tap, into nothing of the lender's.
      a->command("tap PlayButton");
      a->runFrames(61);
      a.reset();
    }
    EXPECT_FALSE(wb.utcNow);
    EXPECT_GE(game::buttonshowvideo::utcNow(b.engine()), wall);
    b.step();
  }
}

}  // namespace
