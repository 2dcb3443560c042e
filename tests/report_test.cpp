// What a tester reads from a report: the texts, positions and behaviour state in snapshots, the
// run state set from a script, the frames taps and ad events land in, and what was dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "app/harness.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/services/ad_sdk.h"

namespace {

using nlohmann::json;

// A headless session played from a script, as `--script` plays it.
json play(const std::string& script, long frames) {
  app::Harness h(app::Harness::testConfig());
  std::vector<app::ScriptLine> lines;
  std::string why;
  EXPECT_TRUE(app::parseScript(script, lines, &why)) << why;
  h.addScript(lines);
  h.runFrames(frames);
  json r = h.report();
  EXPECT_TRUE(r["scriptErrors"].empty()) << r["scriptErrors"].dump();
  return r;
}

// A run that nothing ends by itself: the hero has heart to spare.
const char* kLongRun =
    "0 set hp float 1000000\n"
    "0 set mana float 200\n"
    "0 set kaltor float 10\n"
    "0 scene play\n";

// Entries of a snapshot's active objects by name.
std::vector<json> named(const json& snapshot, const std::string& name) {
  std::vector<json> out;
  for (const json& o : snapshot["active"])
    if (o["name"] == name) out.push_back(o);
  return out;
}

const json& lastSnapshot(const json& report) {
  return report["snapshots"].back();
}

TEST(Report, GameOverLabelsShowScoreBestAndGold) {
  struct Case {
    const char* score;
    int best;
    const char* scoreText;
    const char* bestText;
  } cases[] = {{"57.8", 40, "57.8", "57"}, {"57.9", 57, "57.9", "57"}, {"212", 300, "212", "300"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    const json r = play(std::string(kLongRun) + "0 set best int " + std::to_string(c.best) +
                            "\n0 set gold float 12.5\n"
                            "5 run score float " +
                            c.score +
                            "\n5 run heart float 0\n"
                            "40 dump\n",
                        41);
    const json& s = lastSnapshot(r);
    ASSERT_EQ(named(s, "ScoreText").size(), 1u) << s.dump();
    EXPECT_EQ(named(s, "ScoreText")[0]["text"], c.scoreText);
    EXPECT_EQ(named(s, "BestText")[0]["text"], c.bestText);
    EXPECT_EQ(named(s, "GoldText")[0]["text"], "12.5");
    EXPECT_EQ(r["settings"]["best"]["int"], std::stoi(c.bestText));
    EXPECT_EQ(s["run"]["die"], true);
  }
}

TEST(Report, BossHitPointsAndDamageGrowWithItsOrdinal) {
  for (int before : {0, 1, 2}) {
    SCOPED_TRACE(before);
    const int n = before + 1;
    const json r = play(std::string(kLongRun) + "3 run countboss int " + std::to_string(before) +
                            "\n3 run score float 99\n"
                            "5 dump\n",
                        6);
    const json& s = lastSnapshot(r);
    const auto boss = named(s, "boss1");
    ASSERT_EQ(boss.size(), 1u) << s.dump();
    EXPECT_EQ(boss[0]["heart"], 12 * n);
    EXPECT_EQ(boss[0]["dame"], 7 * n);
    EXPECT_EQ(s["run"]["countboss"], n);
    // The bar is on and full.
    const auto bar = named(s, "BossBarFill");
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0]["fill"], 1.0);
  }
}

TEST(Report, PickupsStartOnTheThreeLaneHeights) {
  std::string script = kLongRun;
  for (int f = 30; f < 3600; f += 30) script += std::to_string(f) + " dump\n";
  const json r = play(script, 3600);
  std::set<double> coinHeights, beanHeights;
  int beans = 0;
  for (const json& s : r["snapshots"]) {
    for (const json& o : s["active"]) {
      const std::string name = o["name"];
      if (name == "coin") coinHeights.insert(o["y"].get<double>());
      if (name == "daumau" || name == "daumana" || name == "dau") {
        beanHeights.insert(o["y"].get<double>());
        ++beans;
      }
    }
  }
  const std::set<double> lanes{1.5, -0.3, -2.1};
  EXPECT_EQ(coinHeights, lanes);  // a minute of coins uses every lane, and only the lanes
  EXPECT_GT(beans, 0);
  for (double y : beanHeights) EXPECT_TRUE(lanes.count(y)) << y;
}

TEST(Report, JoystickShowsItsDeflection) {
  // The knob sits a little left of and below the finger, so only the dragged axes are sure.
  struct Case {
    const char* drag;
    int h, v;  // signs along the dragged axes, 0 for an axis left alone
  } cases[] = {{"80 0", 1, 0}, {"0 80", 0, 1}, {"-80 80", -1, 1}, {"0 -90", 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drag);
    const json r = play(std::string(kLongRun) + "10 drag Joystick " + c.drag + " 5\n20 dump\n", 21);
    const auto js = named(lastSnapshot(r), "Joystick");
    ASSERT_EQ(js.size(), 1u);
    const double h = js[0]["H"], v = js[0]["V"];
    if (c.h) {
      EXPECT_GT(h * c.h, 0.5) << js[0].dump();
    }
    if (c.v) {
      EXPECT_GT(v * c.v, 0.5) << js[0].dump();
    }
    if (!c.h) {
      EXPECT_LT(std::abs(h), std::abs(v)) << js[0].dump();
    }
    if (!c.v) {
      EXPECT_LT(std::abs(v), std::abs(h)) << js[0].dump();
    }
  }
}

TEST(Report, VideoButtonShowsItsState) {
  // The video loads after the network's latency: the label says so until then.
  const json r = play("0 scene shop\n2 dump\n120 dump\n", 121);
  const auto early = named(r["snapshots"][0], "VideoButton");
  const auto later = named(r["snapshots"][1], "VideoButton");
  ASSERT_EQ(early.size(), 1u);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(early[0]["state"], "Loading...");
  EXPECT_EQ(later[0]["state"].get<std::string>().rfind("+", 0), 0u) << later[0].dump();
  EXPECT_EQ(named(r["snapshots"][1], "VideoButtonLabel")[0]["text"], later[0]["state"]);
}

TEST(Report, TapActsInTheFrameItNames) {
  // Shop purchases show in the settings: the dump before the tap's frame has the old gold, the
  // one after it the new.
  for (int f : {30, 31, 75}) {
    SCOPED_TRACE(f);
    const std::string at = std::to_string(f), next = std::to_string(f + 1);
    const json r = play("0 set gold float 1000\n0 scene shop\n" + at + " dump\n" + at +
                            " tap BuyHp\n" + next + " dump\n",
                        f + 2);
    ASSERT_EQ(r["snapshots"].size(), 2u);
    EXPECT_EQ(r["snapshots"][0]["settings"]["gold"]["float"], 1000.0);
    EXPECT_LT(r["snapshots"][1]["settings"]["gold"]["float"].get<double>(), 1000.0);
  }
}

TEST(Report, AdTraceFramesAreTheScriptsFrames) {
  // The hero's first frame asks for the top banner: in the frame its scene loads.
  for (int f : {1, 10, 77}) {
    SCOPED_TRACE(f);
    const json r =
        play(std::string("0 set hp float 100\n") + std::to_string(f) + " scene play\n", f + 2);
    bool found = false;
    for (const json& a : r["ads"])
      if (a["event"] == "request" && a["kind"] == "banner") {
        EXPECT_EQ(a["frame"], f) << a.dump();
        found = true;
        break;
      }
    EXPECT_TRUE(found) << r["ads"].dump();
  }
}

TEST(Report, RunStateFieldsAreSetByType) {
  const json r = play(std::string(kLongRun) +
                          "5 run countEnemy int 7\n5 run mana float 12.25\n5 run die bool true\n"
                          "5 dump\n",
                      6);
  const json& run = lastSnapshot(r)["run"];
  EXPECT_EQ(run["countEnemy"], 7);
  EXPECT_EQ(run["mana"], 12.25);
  EXPECT_EQ(run["die"], true);
}

TEST(Report, RunCommandsOfTheWrongShapeAreRefused) {
  for (const char* bad :
       {"run score int 5", "run nosuch float 1", "run die bool maybe", "run countEnemy int 1.5",
        "run Player int 1", "run heart float inf", "run score float"}) {
    std::string why;
    EXPECT_FALSE(app::checkCommand(bad, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
  EXPECT_TRUE(app::checkCommand("run score float 57.8", nullptr));
}

TEST(Report, LogSaysHowManyLinesWereDropped) {
  app::Harness h(app::Harness::testConfig());
  h.engine().clearLog();
  const long before = h.engine().logDropped();
  for (int i = 0; i < 2100; ++i) h.engine().log("line " + std::to_string(i));
  const json r = h.report();
  EXPECT_EQ(r["log"].back(), "line 2099");
  ASSERT_EQ(r["log"].size(), 2000u);
  EXPECT_EQ(r["log"].front(), "line 100");
  EXPECT_EQ(r["logDropped"].get<long>() - before, 100);
  EXPECT_EQ(r["adsDropped"], 0);
}

}  // namespace
