// The verdict on a verifier's run, from the real game's report of a real replay, bent where the
// case needs: the daily board's day and seed, and the ways a child can fail.
#include <signal.h>

#include "server_fixture.h"
#include "state/daily.h"

namespace {

using srvtest::json;

// 2027-01-02T00:30:00Z and friends.
constexpr int64_t kJan2 = 1798848000;  // 2027-01-02T00:00:00Z

// Days turn at midnight UTC: one second before kJan2 is still the 1st. 951782400 is the start of
// the leap day of 2000, and 4107542399 the last second of 28 February 2100, a year without one.
TEST(Daily, DaysAndSeeds) {
  EXPECT_EQ(game::dailyDay(kJan2), "2027-01-02");
  EXPECT_EQ(game::dailyDay(kJan2 - 1), "2027-01-01");
  EXPECT_EQ(game::dailyDay(0), "1970-01-01");
  EXPECT_EQ(game::dailyDay(951782400), "2000-02-29");
  EXPECT_EQ(game::dailyDay(4107542399), "2100-02-28");
  for (const char* ok : {"2027-01-02", "2000-02-29", "2024-02-29", "9999-12-31"})
    EXPECT_TRUE(game::isDailyDay(ok)) << ok;
  // The form is strict: two-digit months, ASCII digits, nothing after the day. 1999-12-31 is a
  // real date but lies before the years that are taken.
  for (const char* bad : {"2027-1-02", "2027-02-29", "2100-02-29", "2027-13-01", "2027-00-10",
                          "2027-01-00", "1999-12-31", "2027-01-02 ", "２０２７-01-02", ""})
    EXPECT_FALSE(game::isDailyDay(bad)) << bad;
  // One seed a day, in --seed's range less 0, and not the same two days running.
  std::set<uint64_t> seeds;
  // Covers 2027-01-02 to 2028-01-02, both included. The set drops duplicates, so a size of 366
  // means no two of these days share a seed, which is more than neighbours differing.
  for (int d = 0; d < 366; ++d) {
    const uint64_t s = game::dailySeed(game::dailyDay(kJan2 + d * 86400LL));
    EXPECT_GE(s, 1u);
    EXPECT_LE(s, 4294967295u);
    seeds.insert(s);
  }
  EXPECT_EQ(seeds.size(), 366u);
  // This holds at compile time only while dailySeed can be evaluated in a constant expression, so
  // it guards that as well.
  static_assert(game::dailySeed("2027-01-02") == game::dailySeed("2027-01-02"));
}

// edit bends copies of a good report, job and child result just before they are judged. says is a
// part of the expected reason; an empty one matches any reason.
struct Judged {
  const char* name;
  std::function<void(json& report, srv::Job& job, srv::ChildResult& child)> edit;
  bool accepted;
  const char* says;
};

TEST(Judge, TheDailyBoardAndTheChildsFailures) {
  const auto& rec = srvtest::autoplay(6, 18000);
  // The verifier's own report of the replay.
  TempDir d;
  const srv::VerifyLimits lim = srvtest::verifyLimits();
  std::filesystem::create_directories(d.path + "/w");
  // The game is run once, for real, and every case below judges a copy of this result. A case
  // therefore differs from an accepted run only by its own edit.
  const srv::ChildResult played =
      srv::playReplay(HERORUN_BINARY, rec.replay, d.path + "/w", d.path + "/cache", lim);
  ASSERT_EQ(played.status, 0) << played.err;
  const json report = json::parse(played.out);
  const double score = report["runEnds"][0]["score"];
  // Makes the run a consistent daily one: day, matching seed and board. The time of receipt is not
  // touched, so a case adds it with at() or sets it itself.
  auto daily = [](const std::string& day) {
    return [day](json& r, srv::Job& j, srv::ChildResult&) {
      r["runEnds"][0]["daily"] = day;
      r["runEnds"][0]["seed"] = game::dailySeed(day);
      j.board = "daily";
    };
  };
  // Applies a first and then b, so b can overwrite what a set; the wrong-seed case relies on this
  // order.
  auto then = [](auto a, auto b) {
    return [a, b](json& r, srv::Job& j, srv::ChildResult& c) {
      a(r, j, c);
      b(r, j, c);
    };
  };
  auto at = [](int64_t t) {
    return [t](json&, srv::Job& j, srv::ChildResult&) { j.receivedAt = t; };
  };
  // The loop judges with a grace of 3600 seconds. Yesterday's run received 1800 seconds after
  // midnight is accepted, and at 7200 it is refused. The grace does not reach forward: tomorrow's
  // run is refused at 80000, which is 6400 seconds before its day begins.
  const std::vector<Judged> cases = {
      {"as played", [](json&, srv::Job&, srv::ChildResult&) {}, true, ""},
      {"today's daily run", then(daily("2027-01-02"), at(kJan2 + 50000)), true, ""},
      {"yesterday's, within the grace", then(daily("2027-01-01"), at(kJan2 + 1800)), true, ""},
      {"yesterday's, past the grace", then(daily("2027-01-01"), at(kJan2 + 7200)), false,
       "the run is of 2027-01-01"},
      {"tomorrow's", then(daily("2027-01-03"), at(kJan2 + 80000)), false,
       "the run is of 2027-01-03"},
      {"last week's", then(daily("2026-12-26"), at(kJan2 + 100)), false,
       "the run is of 2026-12-26"},
      {"another day's seed",
       then(daily("2027-01-02"),
            [](json& r, srv::Job& j, srv::ChildResult&) {
              r["runEnds"][0]["seed"] = game::dailySeed("2027-01-01");
              j.receivedAt = kJan2 + 10;
            }),
       false, "not played with the seed of 2027-01-02"},
      {"no seed",
       then(daily("2027-01-02"),
            [](json& r, srv::Job& j, srv::ChildResult&) {
              r["runEnds"][0].erase("seed");
              j.receivedAt = kJan2 + 10;
            }),
       false, "seed"},
      {"a day that is no date", then(daily("2027-02-30"), at(kJan2)), false, "not a date"},
      {"a day as a number",
       then(daily("2027-01-02"),
            [](json& r, srv::Job& j, srv::ChildResult&) {
              r["runEnds"][0]["daily"] = 20270102;
              j.receivedAt = kJan2;
            }),
       false, "not a daily"},
      {"an ordinary run for the daily board",
       [](json&, srv::Job& j, srv::ChildResult&) { j.board = "daily"; }, false, "not a daily"},
      {"a daily run for the all-time board",
       [](json& r, srv::Job&, srv::ChildResult&) {
         // Day and seed agree here, so the only thing wrong is that the job is for the "all"
         // board.
         r["runEnds"][0]["daily"] = "2027-01-02";
         r["runEnds"][0]["seed"] = game::dailySeed("2027-01-02");
       },
       false, "its day's board"},
      {"the report of another build",
       [](json& r, srv::Job&, srv::ChildResult&) { r["version"] = "0.9"; }, false, "build 0.9"},
      {"parted",
       [](json& r, srv::Job&, srv::ChildResult&) { r["replay"]["firstDifference"] = 600; }, false,
       "frame 600"},
      {"not reproduced",
       [](json& r, srv::Job&, srv::ChildResult&) { r["replay"]["reproduced"] = false; }, false,
       "parted"},
      {"no replay section", [](json& r, srv::Job&, srv::ChildResult&) { r.erase("replay"); }, false,
       "parted"},
      {"a digest short",
       [](json& r, srv::Job&, srv::ChildResult&) {
         r["digests"].push_back({99999, "00"});
       },
       false, "every digest"},
      {"a run end without digest",
       [](json& r, srv::Job&, srv::ChildResult&) { r["runEnds"][0].erase("digest"); }, false,
       "runs cannot be read"},
      {"a score as text",
       [](json& r, srv::Job&, srv::ChildResult&) { r["runEnds"][0]["score"] = "845"; }, false,
       "no score"},
      {"exit 4",
       [](json&, srv::Job&, srv::ChildResult& c) {
         c.status = 4;
         c.err = "herorun: the replay parted at frame 60\nmore";
       },
       false, "parted from its recording: herorun: the replay parted at frame 60"},
      {"exit 2", [](json&, srv::Job&, srv::ChildResult& c) { c.status = 2; }, false, "refused"},
      {"killed for CPU", [](json&, srv::Job&, srv::ChildResult& c) { c.signal = SIGXCPU; }, false,
       "CPU limit"},
      {"crashed", [](json&, srv::Job&, srv::ChildResult& c) { c.signal = SIGSEGV; }, false,
       "signal"},
      {"timed out", [](json&, srv::Job&, srv::ChildResult& c) { c.timedOut = true; }, false,
       "time limit"},
      {"too much output", [](json&, srv::Job&, srv::ChildResult& c) { c.tooMuchOutput = true; },
       false, "over the verifier's limit"},
      {"a report that is not JSON", [](json&, srv::Job&, srv::ChildResult& c) { c.out = "{\"ver"; },
       false, "cannot be read"},
      {"not started",
       [](json&, srv::Job&, srv::ChildResult& c) {
         // status is still 0 and out still holds a good report from the real run, so judge must
         // look at ran before trusting either. The killed, timed-out and excess-output cases
         // depend on the same order.
         c.ran = false;
         c.why = "no such file";
       },
       false, "could not start"},
  };
  for (const Judged& c : cases) {
    SCOPED_TRACE(c.name);
    json r = report;
    srv::Job job;
    job.board = "all";
    // The claim equals the score in the report, so a mismatch between them is not what refuses a
    // case.
    job.claimed = score;
    job.version = HERORUN_GAME_VERSION;
    job.receivedAt = kJan2 + 3600;
    srv::ChildResult child = played;
    c.edit(r, job, child);
    // Edits to the report reach judge only through this line. A case that replaced out itself,
    // such as the cut-off JSON, keeps its own text.
    if (child.out == played.out) child.out = r.dump();
    const srv::Verdict v = srv::judge(job, child, 3600);
    EXPECT_EQ(v.accepted, c.accepted) << v.reason;
    EXPECT_NE(v.reason.find(c.says), std::string::npos) << v.reason;
    if (v.accepted && job.board == "daily") {
      EXPECT_FALSE(v.day.empty());
    }
  }
}

// A replay that would run past the verifier's limits is stopped there.
TEST(Judge, TheChildIsHeldToItsLimits) {
  const auto& rec = srvtest::autoplay(6, 18000);
  TempDir d;
  std::filesystem::create_directories(d.path + "/w");
  srv::VerifyLimits lim = srvtest::verifyLimits();
  // With no time allowed, even a good replay has to be stopped by the clock.
  lim.wallSeconds = 0;
  srv::ChildResult c =
      srv::playReplay(HERORUN_BINARY, rec.replay, d.path + "/w", d.path + "/c", lim);
  EXPECT_TRUE(c.timedOut);
  // The limits are set afresh before each change, so only one is tight at a time.
  lim = srvtest::verifyLimits();
  lim.outputBytes = 1000;
  c = srv::playReplay(HERORUN_BINARY, rec.replay, d.path + "/w", d.path + "/c", lim);
  EXPECT_TRUE(c.tooMuchOutput);
  lim = srvtest::verifyLimits();
  lim.memoryBytes = 16u << 20;
  c = srv::playReplay(HERORUN_BINARY, rec.replay, d.path + "/w", d.path + "/c", lim);
  EXPECT_FALSE(srv::judge(srv::Job{}, c, 0).accepted);
  c = srv::playReplay("/nonexistent/herorun", rec.replay, d.path + "/w", d.path + "/c", {});
  // 127 is the status shells use for a command that cannot be found; a missing binary shows up as
  // this exit status.
  EXPECT_EQ(c.status, 127);
}

}  // namespace
