// The game as a player runs it, against the real front on PostgreSQL with verifiers on the real
// game binary: runs it ends go to the server by themselves, are verified, appear on the boards
// (the daily challenge's on the day's board), and the game's boards panel shows them and fetches
// an entry's replay, which plays back as the run it was.
#include <chrono>
#include <filesystem>

#include "server_fixture.h"

namespace {

using srvtest::json;

struct Session {
  int status = -1;
  std::string err;
  json report;
};

Session play(const std::string& args, const std::string& dir) {
  const TempDir tmp;
  Session s;
  const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") +
                          HERORUN_BINARY + " --headless --data-dir " + dir + " " + args +
                          " --report " + tmp.path + "/r.json 2>" + tmp.path + "/err";
  srvtest::run(cmd, &s.status);
  s.err = readFile(tmp.path + "/err");
  s.report = json::parse(readFile(tmp.path + "/r.json"), nullptr, false);
  return s;
}

std::string scriptFile(const std::string& dir, const std::string& text) {
  const std::string path = dir + "/script.txt";
  writeFile(path, text);
  return path;
}

TEST(Client, RunsTheGameEndsAppearOnTheBoardsAndTheirReplaysCanBeWatched) {
  srvtest::Server srv;
  const std::string url = "http://127.0.0.1:" + std::to_string(srv.front.bound());
  const TempDir player, other;

  // A daily session: DAILY in the menu, then the built-in player plays its runs.
  const Session daily = play("--autoplay --frames 36000 --seed 3 --server " + url + " --script " +
                                 scriptFile(player.path, "70 call MenuActions Daily\n"),
                             player.path);
  ASSERT_EQ(daily.status, 0) << daily.err;
  // Its runs until the built-in player goes by the shop and the menu are the day's; the rest
  // are ordinary and go to the all-time board.
  json ends = json::array(), ordinary = json::array();
  for (const json& e : daily.report["runEnds"])
    (e.contains("daily") ? ends : ordinary).push_back(e);
  ASSERT_GE(ends.size(), 1u) << daily.report["runEnds"].dump();
  EXPECT_TRUE(daily.report["runEnds"][0].contains("daily"));
  // An ordinary session of another player.
  const Session all = play("--autoplay --frames 36000 --seed 4 --server " + url, other.path);
  ASSERT_EQ(all.status, 0) << all.err;
  const json& allEnds = all.report["runEnds"];
  ASSERT_GE(allEnds.size(), 1u);
  // Everything went: nothing waits in either outbox.
  for (const std::string& d : {player.path, other.path}) {
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(d + "/outbox", ec)) << d;
  }
  ASSERT_EQ(srv.drain(), static_cast<int>(ends.size() + ordinary.size() + allEnds.size()));

  const json day = srv.get("/v1/boards/daily/" + ends[0]["daily"].get<std::string>());
  ASSERT_EQ(day["entries"].size(), ends.size()) << day.dump();
  const json board = srv.get("/v1/boards/all");
  ASSERT_EQ(board["entries"].size(), allEnds.size() + ordinary.size()) << board.dump();
  std::vector<double> claimed, shown;
  for (const json& e : ends) claimed.push_back(e["score"].get<double>());
  for (const json& e : day["entries"]) shown.push_back(e["score"].get<double>());
  std::sort(claimed.rbegin(), claimed.rend());
  EXPECT_EQ(shown, claimed);
  // Two players: the daily one, and the other, whose runs are all on the all-time board.
  const long me = day["entries"][0]["player"].get<long>();
  int others = 0;
  for (const json& e : board["entries"]) others += e["player"].get<long>() != me;
  EXPECT_EQ(others, static_cast<int>(allEnds.size()));

  // The same player comes back: the leader button opens the boards, TODAY shows the day's
  // board with the player's own rank, and WATCH fetches the best entry's replay.
  const Session back = play("--frames 60000 --server " + url + " --script " +
                                scriptFile(player.path,
                                           "0 set gdprok int 1\n0 set howtoSeen int 1\n"
                                           "200 call ButtonOpen Hien\n300 tap leaderButton\n"
                                           "330 tap BoardsDaily\n30000 tap BoardsWatch0\n"
                                           "59990 dump\n"),
                            player.path);
  ASSERT_EQ(back.status, 0) << back.err;
  ASSERT_EQ(back.report["snapshots"].size(), 1u);
  json row, mine;
  for (const json& o : back.report["snapshots"][0]["active"]) {
    if (o["name"] == "BoardsRow0") row = o;
    if (o["name"] == "BoardsMine") mine = o;
  }
  const std::string best = std::to_string(static_cast<long>(shown[0]));
  EXPECT_EQ(row.value("text", ""), "1.  YOU   " + best + " m") << back.report["snapshots"].dump();
  EXPECT_NE(mine.value("text", "").find("YOU: RANK 1 OF " + std::to_string(ends.size())),
            std::string::npos)
      << mine.dump();
  const std::string saved = player.path + "/boards/entry-" +
                            std::to_string(day["entries"][0]["entry"].get<long>()) + ".hrr";
  ASSERT_TRUE(std::filesystem::exists(saved)) << back.err;
  const Session watched = play("--replay " + saved, other.path);
  ASSERT_EQ(watched.status, 0) << watched.err;
  EXPECT_TRUE(watched.report["replay"]["reproduced"].get<bool>());
  bool found = false;
  for (const json& e : watched.report["runEnds"]) found = found || e["score"] == shown[0];
  EXPECT_TRUE(found) << watched.report["runEnds"].dump();
}

}  // namespace
