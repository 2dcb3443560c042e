// The ghost of the best run: a run that beats the best keeps its distance track in the data
// folder; with the switch on, the next run's marker reads the best run's distance at the same
// frame. Off by default, the switch is saved, and a missing or damaged track gives one line and
// no ghost.
#include "screens/ghost_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game_process.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;

// The snapshot objects' texts by name.
std::string textOf(const json& snap, const std::string& name) {
  for (const auto& o : snap["active"])
    if (o["name"] == name) return o.value("text", "");
  return "(not shown)";
}

// A session in `dataDir`: the run starts at frame 5, snapshots at every frame listed.
json play(const std::string& dataDir, const std::string& extra, long frames, long seed,
          const std::vector<long>& dumps) {
  TempDir t;
  const std::string script = t.path + "/s.txt";
  {
    std::ofstream s(script);
    s << "5 scene play\n" << extra;
    for (long f : dumps) s << f << " dump\n";
  }
  const GameRun r =
      runGame("--headless --seed " + std::to_string(seed) + " --frames " + std::to_string(frames) +
              " --data-dir " + dataDir + " --script " + script + " --report -");
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(r.out);
}

std::vector<long> span(long from, long to) {
  std::vector<long> v;
  for (long f = from; f <= to; ++f) v.push_back(f);
  return v;
}

int ghostLines(const json& report) {
  int n = 0;
  for (const auto& l : report["log"]) n += l.get<std::string>().rfind("ghost:", 0) == 0;
  return n;
}

TEST(Ghost, TheMarkerReadsTheBestRunsDistanceAtTheSameFrame) {
  TempDir d;
  // Every frame around two steps of the distance, and around a step after a jump the best run
  // makes (a score set by the script at 300; the label follows at the next step), and a few
  // later ones: a marker a frame early or late, or one that reads the run it is in, shows
  // another number there.
  std::vector<long> frames = span(60, 100);
  for (long f : span(320, 340)) frames.push_back(f);
  for (long f : {500L, 699L}) frames.push_back(f);
  const json best =
      play(d.path, "300 run score float 200\n700 run heart float 0\n", 800, 3, frames);
  ASSERT_EQ(best["runEnds"].size(), 1u);
  const std::string track = readFile(d.path + "/" + game::GhostRun::kFileName);
  ASSERT_FALSE(track.empty());
  // Another run (another seed), the switch on, past the end of the best one.
  std::vector<long> later = frames;
  later.push_back(760);
  const json ghost = play(d.path, "1 set ghost int 1\n", 800, 5, later);
  ASSERT_EQ(ghost["snapshots"].size(), later.size());
  EXPECT_EQ(ghostLines(ghost), 0) << ghost["log"].dump();
  int differ = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string was = textOf(best["snapshots"][i], "DistanceLabel");
    EXPECT_EQ(textOf(ghost["snapshots"][i], "GhostDistance"), was) << "frame " << frames[i];
    differ += textOf(ghost["snapshots"][i], "DistanceLabel") != was;
  }
  EXPECT_GT(differ, 5);  // the two runs do part, so the marker is not reading its own run
  // After the best run's end it stays at the best run's last distance.
  const json& end = best["snapshots"][frames.size() - 1];
  EXPECT_EQ(textOf(ghost["snapshots"].back(), "GhostDistance"), textOf(end, "DistanceLabel"));
  // A shorter run does not replace the best one's track.
  const json shorter = play(d.path, "100 run heart float 0\n", 300, 3, {});
  EXPECT_EQ(readFile(d.path + "/" + game::GhostRun::kFileName), track);
}

TEST(Ghost, OffByDefaultAndTheSwitchIsSavedFromTheRecordsPanel) {
  TempDir d;
  const json fresh = play(d.path, "200 run heart float 0\n", 260, 3, {100});
  ASSERT_EQ(fresh["snapshots"].size(), 1u);
  EXPECT_FALSE(fresh["settings"].contains("ghost"));
  EXPECT_EQ(textOf(fresh["snapshots"][0], "GhostDistance"), "(not shown)");
  EXPECT_EQ(ghostLines(fresh), 0);
  // The switch on the menu's records panel (opened from the button group), then another launch.
  TempDir t;
  const std::string script = t.path + "/s.txt";
  std::ofstream(script) << "1 set howtoSeen int 1\n10 tap GDPROkButton\n200 tap ButtonOpen\n"
                           "300 tap leaderButton\n330 dump\n340 tap GhostSwitch\n350 dump\n";
  const GameRun menu = runGame("--headless --frames 360 --data-dir " + d.path + " --script " +
                               script + " --report -");
  ASSERT_EQ(menu.status, 0) << menu.err;
  const json m = json::parse(menu.out);
  ASSERT_EQ(m["snapshots"].size(), 2u);
  EXPECT_EQ(textOf(m["snapshots"][0], "GhostSwitchText"), "GHOST: OFF");
  EXPECT_EQ(textOf(m["snapshots"][1], "GhostSwitchText"), "GHOST: ON");
  EXPECT_EQ(m["settings"]["ghost"], json({{"int", 1}}));
  const json again = play(d.path, "", 120, 5, {100});
  EXPECT_EQ(again["settings"]["ghost"], json({{"int", 1}}));
  // The first run beat the best of none and left its track: the marker shows.
  EXPECT_EQ(textOf(again["snapshots"][0], "GhostDistance"),
            textOf(fresh["snapshots"][0], "DistanceLabel"));
}

TEST(Ghost, AMissingOrDamagedTrackGivesOneLineAndNoGhost) {
  struct Case {
    const char* name;
    bool present;
    std::string text;
  } cases[] = {
      {"missing", false, ""},
      {"empty", true, ""},
      {"not a track", true, "herorun-replay 2\nversion 1\n"},
      {"cut short", true, "herorun-ghost 1\ndistance 40\nframes 900\n18 1\n36 2\n"},
      {"frames going back", true, "herorun-ghost 1\ndistance 40\nframes 900\n36 1\n18 2\nend\n"},
      {"not a number", true, "herorun-ghost 1\ndistance 40\nframes 900\n18 nan\nend\n"},
      {"huge", true, "herorun-ghost 1\ndistance 99999999999999\nframes 900\nend\n"},
      {"binary", true,
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\xff\xfe",
                   12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    if (c.present)
      std::ofstream(d.path + "/" + game::GhostRun::kFileName, std::ios::binary) << c.text;
    const json r = play(d.path, "1 set ghost int 1\n", 120, 3, {100});
    EXPECT_EQ(ghostLines(r), 1) << r["log"].dump();
    EXPECT_EQ(textOf(r["snapshots"][0], "GhostDistance"), "(not shown)");
    EXPECT_EQ(r["problems"].size(), 0u);
  }
}

TEST(Ghost, ATrackReadsBackAsItWasWritten) {
  game::DistanceTrack t;
  t.distance = 57;
  t.frames = 1000;
  t.add(0, 0);
  t.add(18, 1);
  t.add(19, 1);  // no change: no step
  t.add(400, 57.8f);
  game::DistanceTrack back;
  std::string why;
  ASSERT_TRUE(game::DistanceTrack::parse(t.text(), back, &why)) << why;
  EXPECT_EQ(back.steps, t.steps);
  EXPECT_EQ(back.distance, 57);
  EXPECT_EQ(back.at(17), 0);
  EXPECT_EQ(back.at(18), 1);
  EXPECT_EQ(back.at(399), 1);
  EXPECT_EQ(back.at(5000), 57.8f);
}

}  // namespace
