// Saves survive the game being killed at any moment: a child process plays the shop (buying
// upgrades), collects coins and earns video rewards with settings on disk, telling its parent
// after every frame what the store holds, and before each write what it is about to write; the
// parent kills it with SIGKILL at a random moment, reopens the file and checks every key: it
// holds what was acknowledged last, or a value whose write had begun after that.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "app/harness.h"
#include "engine/services/ad_sdk.h"
#include "engine/storage/settings_store.h"
#include "screens/records.h"

namespace {

std::string valueText(const eng::SettingsStore::Value& v) {
  return eng::SettingsStore::describe(v);
}

// The child: real game, real writes. Before each write a line "?\tkey\tvalue"; after each frame
// an acknowledgement ("key\tvalue" lines then an empty line), once the frame's writes returned.
[[noreturn]] void playAndReport(const std::string& dir, int fd, unsigned seed) {
  auto cfg = app::Harness::testConfig();
  cfg.dataDir = dir;
  cfg.seed = seed;
  cfg.adLatency = 0.05f;
  app::Harness h(cfg);
  h.engine().ads().setAutoCloseSeconds(0.1);
  h.engine().ads().setVideoSeconds(0.1);
  h.engine().settings().beforeWrite = [fd](const std::string& key,
                                           const eng::SettingsStore::Value& v) {
    const std::string line = "?\t" + key + "\t" + valueText(v) + "\n";
    if (write(fd, line.data(), line.size()) < 0) _exit(2);
  };
  h.load("shop");
  long frame = 0;
  auto ack = [&] {
    std::string out;
    for (const auto& [k, v] : h.engine().settings().all()) out += k + "\t" + valueText(v) + "\n";
    out += "\n";
    if (write(fd, out.data(), out.size()) < 0) _exit(2);
  };
  for (;;) {
    ++frame;
    // Coins come in every frame; every few frames an upgrade is bought or a video watched.
    // Each frame adds more than the dearest upgrade costs, so gold only grows from frame to frame.
    h.command("set gold float " + std::to_string(1000000 + frame * 1000));
    const char* taps[] = {"BuyHp", "BuyMana", "BuyKaltor", "VideoButton"};
    // Nobody taps the shop through a full screen ad: a tap there would go to the advertiser.
    if (frame % 3 == 0 && !h.engine().ads().overlayOpen())
      h.command(std::string("tap ") + taps[(frame / 3) % 4]);
    // Now and then a run ends: its records and achievements are saved by the game's own code.
    // Totals and the run count only grow.
    if (frame % 4 == 0) {
      const game::records::Run run{static_cast<float>(frame % 700), static_cast<int>(frame % 60),
                                   static_cast<int>(frame % 3),     static_cast<int>(frame % 2),
                                   static_cast<int>(frame % 4),     false};
      auto& p = h.engine().settings();
      game::records::saveRun(p, run);
      game::records::unlockReached(p, game::records::withRun(game::records::saved(p), run, false),
                                   nullptr);
    }
    if (frame % 40 == 0) {  // levels top out at 5: start the ladder again
      for (const char* k : {"countShophp", "countShopmana", "countShopkaltor"})
        h.command(std::string("set ") + k + " int 0");
    }
    h.runFrames(1);
    ack();
  }
}

TEST(CrashSafety, KilledAtRandomMomentsNothingAcknowledgedIsLost) {
  const std::string dir = ::testing::TempDir() + "/herorun-crash-" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::mt19937 rng(20261223);
  const int kills = 200;
  int losses = 0, checkedKeys = 0;
  bool sawPurchase = false, sawReward = false, sawRecords = false;
  std::map<std::string, std::string> before;  // what the file held when the round began
  for (int round = 0; round < kills; ++round) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipefd[0]);
      playAndReport(dir, pipefd[1], static_cast<unsigned>(round + 1));
    }
    close(pipefd[1]);
    // Let it play for a random while, then kill it mid-whatever.
    usleep(20000 + rng() % 120000);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself in round " << round;

    // The last complete acknowledgement, and every value whose write began after it.
    std::string all;
    char buf[65536];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;)
      all.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    std::map<std::string, std::string> last, frame;
    std::map<std::string, std::set<std::string>> begun;
    {
      const size_t end = all.rfind('\n');
      std::istringstream in(end == std::string::npos ? "" : all.substr(0, end + 1));
      for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
          last = frame;
          frame.clear();
          begun.clear();
        } else if (line.rfind("?\t", 0) == 0) {
          auto tab = line.find('\t', 2);
          begun[line.substr(2, tab - 2)].insert(line.substr(tab + 1));
        } else {
          auto tab = line.find('\t');
          frame[line.substr(0, tab)] = line.substr(tab + 1);
        }
      }
    }

    eng::SettingsStore store;
    std::string problem;
    ASSERT_TRUE(store.open(dir + "/settings.db", &problem));
    EXPECT_TRUE(problem.empty()) << "round " << round << ": " << problem;
    const auto& stored = store.all();
    for (const auto& [key, value] : last) {
      ++checkedKeys;
      if (key.rfind("countShop", 0) == 0 && value != "int 0") sawPurchase = true;
      if (key.rfind("CooldownTime", 0) == 0) sawReward = true;
      if (key == "runs" || key.rfind("ach", 0) == 0) sawRecords = true;
      auto it = stored.find(key);
      if (it == stored.end()) {
        ++losses;
        ADD_FAILURE() << "round " << round << ": " << key << " is gone";
        continue;
      }
      const std::string now = valueText(it->second);
      if (now == value || begun[key].count(now)) continue;
      ++losses;
      ADD_FAILURE() << "round " << round << ": " << key << " holds " << now << ", acknowledged was "
                    << value;
    }
    // Nothing on disk that the game never wrote (a child killed before its first
    // acknowledgement still finds what the rounds before it left).
    for (const auto& [key, v] : stored)
      if (!last.count(key) && !begun[key].count(valueText(v)) &&
          !(before.count(key) && before[key] == valueText(v))) {
        ++losses;
        ADD_FAILURE() << "round " << round << ": " << key << " appeared from nowhere";
      }
    before.clear();
    for (const auto& [key, v] : stored) before[key] = valueText(v);
  }
  EXPECT_EQ(losses, 0);
  EXPECT_GT(checkedKeys, kills * 3);
  EXPECT_TRUE(sawPurchase);  // the kills did land among real purchases and rewards
  EXPECT_TRUE(sawReward);
  EXPECT_TRUE(sawRecords);
  std::filesystem::remove_all(dir);
}

}  // namespace
