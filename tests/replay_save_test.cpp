// The game-over panel's save-replay button: it writes the session so far into the data folder,
// named by date, and that file replays headless with the same digests and the same game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "ads/video_button.h"
#include "app/harness.h"
#include "app/replay.h"
#include "game_process.h"
#include "screens/button_control.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;

std::vector<std::string> filesIn(const std::string& dir, const std::string& ext) {
  std::vector<std::string> out;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.path().extension() == ext) out.push_back(f.path().string());
  return out;
}

// A played session: the stick pushed, a skill, a run that ends, the panel's button tapped, and
// the game going on after it (which the saved replay must not hold).
struct SavedSession {
  TempDir dir;
  json report;
  std::string saved;  // the written replay's path
  static constexpr long kTap = 900;
  SavedSession(const std::string& extra = "",
               const std::function<void(const std::string& data)>& before = nullptr) {
    const std::string script = dir.path + "/s.txt";
    if (before) {
      std::filesystem::create_directories(dir.path + "/d");
      before(dir.path + "/d");
    }
    // From the menu, which gives a first launch its maxima.
    std::ofstream(script) << "5 scene play\n"
                             "60 drag Joystick 40 60 30\n"
                             "200 tap Skill1Button\n"
                             "640 tap Skill2Button\n"
                             "700 run heart float 0\n"
                          << kTap << " tap SaveReplayButton\n"
                          << kTap << " dump\n"
                          << kTap + 30 << " tap ReplayButton\n"
                          << extra;
    const GameRun r = runGame(
        "--headless --seed 3 --frames 1300 --digest-every 20 "
        "--data-dir " +
        dir.path + "/d --script " + script + " --report -");
    EXPECT_EQ(r.status, 0) << r.err;
    report = json::parse(r.out);
    const auto files = filesIn(dir.path + "/d", ".hrr");
    if (files.size() == 1) saved = files[0];
  }
};

TEST(SaveReplay, TheButtonWritesADatedReplayThatPlaysBackTheSameGame) {
  SavedSession s;
  ASSERT_FALSE(s.saved.empty()) << s.report["log"].dump();
  const std::string name = std::filesystem::path(s.saved).filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d\d-\d\d-\d{6}\.hrr)"))) << name;
  // The log and the panel's note say where it went.
  const std::string said = "Replay saved: " + s.saved;
  bool logged = false;
  for (const auto& l : s.report["log"]) logged = logged || l.get<std::string>() == said;
  EXPECT_TRUE(logged) << s.report["log"].dump();
  ASSERT_EQ(s.report["snapshots"].size(), 1u);
  const json& shot = s.report["snapshots"][0];
  ASSERT_EQ(s.report["runEnds"].size(), 1u);  // the second run was still going at the end

  const GameRun play = runGame("--headless --replay " + s.saved + " --report -");
  ASSERT_EQ(play.status, 0) << play.err;
  const json b = json::parse(play.out);
  EXPECT_EQ(b["replay"]["reproduced"], true);
  // It ends with the frame before the tap, with the run that just ended in it.
  EXPECT_EQ(b["runEnds"], s.report["runEnds"]);
  json before = json::array();
  for (const auto& d : s.report["digests"])
    if (d[0].get<long>() < SavedSession::kTap) before.push_back(d);
  EXPECT_EQ(b["digests"], before);
  EXPECT_EQ(b["replay"]["digestsChecked"], before.size());
  // The game where the tap found it: the same run state, objects and settings.
  for (const char* k : {"run", "objects", "settings"}) EXPECT_EQ(b[k], shot[k]) << k;
}

// Two saves in one second, and files already there under the names the saves will want: every
// file stays as it was and each save gets a name of its own.
TEST(SaveReplay, AFileOfTheSameNameIsNeverReplaced) {
  std::vector<std::string> planted;
  SavedSession s(std::to_string(SavedSession::kTap + 1) + " tap SaveReplayButton\n",
                 [&](const std::string& data) {
                   const std::time_t now = std::time(nullptr);
                   for (std::time_t t = now; t <= now + 20; ++t) {
                     std::tm local{};
                     localtime_r(&t, &local);
                     planted.push_back(data + "/" + game::datedFileName(local, ".hrr"));
                     std::ofstream(planted.back()) << "mine";
                   }
                 });
  for (const std::string& p : planted) {
    std::ifstream in(p);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "mine") << p;
  }
  std::vector<std::string> saved;
  for (const auto& l : s.report["log"])
    if (l.get<std::string>().rfind("Replay saved: ", 0) == 0)
      saved.push_back(l.get<std::string>().substr(14));
  ASSERT_EQ(saved.size(), 2u) << s.report["log"].dump();
  EXPECT_NE(saved[0], saved[1]);
  for (const std::string& p : saved) {
    EXPECT_TRUE(std::regex_match(std::filesystem::path(p).filename().string(),
                                 std::regex(R"(\d{4}-\d\d-\d\d-\d{6}-\d+\.hrr)")))
        << p;
    std::ifstream in(p);
    std::string head;
    std::getline(in, head);
    EXPECT_EQ(head, "herorun-replay 2") << p;
  }
  EXPECT_EQ(filesIn(s.dir.path + "/d", ".hrr").size(), planted.size() + 2);
}

TEST(SaveReplay, WithoutADataFolderOrAKeptReplayItSaysSoInOneLine) {
  TempDir t;
  const std::string script = t.path + "/s.txt";
  std::ofstream(script)
      << "5 scene play\n30 run heart float 0\n250 tap SaveReplayButton\n251 dump\n";
  // (The death's interstitial closes by itself after two seconds, then the panel drops in.)
  const GameRun r = runGame("--headless --frames 300 --script " + script + " --report -");
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  int lines = 0;
  for (const auto& l : j["log"])
    lines += l.get<std::string>() == "replay: no data folder, the replay is not saved";
  EXPECT_EQ(lines, 1) << j["log"].dump();
  bool noted = false;
  for (const auto& o : j["snapshots"][0]["active"])
    noted = noted || (o["name"] == "OverSavedNote" &&
                      o["text"] == "replay: no data folder, the replay is not saved");
  EXPECT_TRUE(noted);
}

TEST(SaveReplay, TheNoteWritesTheHomeFolderAsATilde) {
  const char* was = std::getenv("HOME");
  const std::string kept = was ? was : "";
  struct Case {
    const char* home;
    const char* line;
    const char* shown;
  } cases[] = {
      {"/home/ann", "Replay saved: /home/ann/.local/share/herorun/a.hrr",
       "Replay saved: ~/.local/share/herorun/a.hrr"},
      {"/home/ann/", "Screenshot saved: /home/ann/x.png", "Screenshot saved: ~/x.png"},
      {"/home/ann", "Replay saved: /home/anna/x.hrr", "Replay saved: /home/anna/x.hrr"},
      {"/home/ann", "Replay saved: /data/home/ann/x.hrr", "Replay saved: /data/home/ann/x.hrr"},
      {"/", "Replay saved: /x.hrr", "Replay saved: /x.hrr"},
      {"", "replay: no data folder, the replay is not saved",
       "replay: no data folder, the replay is not saved"},
  };
  for (const Case& c : cases) {
    setenv("HOME", c.home, 1);
    EXPECT_EQ(game::shownOnScreen(c.line), c.shown) << c.home << " " << c.line;
  }
  if (was)
    setenv("HOME", kept.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST(SaveReplay, TheWallClockIsReadBackReadingByReading) {
  // The video cooldown reads the wall clock; a replay hands it the recorded readings at the same
  // readings, whatever the clock says while it plays.
  std::string text, why;
  std::vector<int64_t> seen;
  {
    app::Harness h(app::Harness::testConfig());
    app::ReplayRecorder rec;
    app::ReplayHeader head;
    head.version = app::buildVersion();
    head.clock = 1000;  // long ago: the first reading differs from it
    rec.begin(head);
    rec.attach(h);
    for (int i = 0; i < 3; ++i) seen.push_back(game::buttonshowvideo::utcNow(h.engine()));
    h.step();
    seen.push_back(game::buttonshowvideo::utcNow(h.engine()));
    ASSERT_TRUE(rec.textUpTo(1, 1, &text, &why)) << why;
  }
  EXPECT_NE(text.find(" c " + std::to_string(seen[0]) + " 0\n"), std::string::npos) << text;
  app::Replay r;
  ASSERT_TRUE(app::parseReplay(text, r, &why)) << why;
  app::Harness h(app::Harness::testConfig());
  {
    app::ReplayPlayer p(r);
    p.attach(h);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(game::buttonshowvideo::utcNow(h.engine()), seen[i]) << i;
  }
  // Gone with the player: the wall clock again.
  EXPECT_EQ(game::buttonshowvideo::utcNow(h.engine()), game::buttonshowvideo::systemUtcNow());
}

TEST(SaveReplay, TheSavedTextStopsAtTheFrameAsked) {
  app::ReplayRecorder rec;
  app::ReplayHeader h;
  h.version = app::buildVersion();
  rec.begin(h);
  std::string text, why;
  ASSERT_TRUE(rec.textUpTo(0, 0, &text, &why)) << why;
  app::Replay r;
  ASSERT_TRUE(app::parseReplay(text, r, &why)) << why;
  EXPECT_EQ(r.frames, 0);
  app::ReplayRecorder none;  // never begun
  EXPECT_FALSE(none.textUpTo(10, 10, &text, &why));
  EXPECT_EQ(why, "no replay is kept in this session");
}

}  // namespace
