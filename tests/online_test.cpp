// The boards' client against a small HTTP server of the test's own on 127.0.0.1, speaking the
// part of the boards' API the client uses: what it sends, what it keeps while the server is away
// or refuses, that a restart sends what was kept, and that no frame waits on the network.
#include "app/online.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "game_process.h"
#include "platform/net/curl_http.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// What the fixture answers a submission with, and how it treats everything else.
struct FakeBoards {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex mu;
  std::vector<json> submissions;  // bodies taken, with the token they came with as "token"
  std::vector<std::string> tokens;
  int registered = 0;
  int answer = 202;           // status for the next submissions
  int answerTimes = -1;       // how many submissions get `answer` (-1: all), then 202
  bool forgetTokens = false;  // the next submission is 401, as after a fresh database
  // A submission waits for release() (at most 10 s) before it is answered.
  bool hold = false;
  bool released = false;
  bool heldTooLong = false;
  std::condition_variable cv;

  explicit FakeBoards(int atPort = 0) {
    server.Post("/v1/players", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mu);
      ++registered;
      const std::string token = std::to_string(registered) + ".secret" + std::to_string(registered);
      tokens.push_back(token);
      res.status = 201;
      res.set_content(json{{"player", registered}, {"token", token}}.dump(), "application/json");
    });
    server.Post("/v1/submissions", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mu);
      if (hold && !cv.wait_for(lock, std::chrono::seconds(10), [this] { return released; }))
        heldTooLong = true;
      const std::string auth = req.get_header_value("Authorization");
      const std::string token = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : "";
      if (forgetTokens || std::find(tokens.begin(), tokens.end(), token) == tokens.end()) {
        forgetTokens = false;
        tokens.clear();
        res.status = 401;
        res.set_content(R"({"error": "unknown token"})", "application/json");
        return;
      }
      int status = answer;
      if (answerTimes == 0) status = 202;
      if (answerTimes > 0) --answerTimes;
      res.status = status;
      if (status == 429) res.set_header("Retry-After", "1");
      if (status == 202) {
        json body = json::parse(req.body);
        body["token"] = token;
        submissions.push_back(body);
        res.set_content(json{{"submission", submissions.size()}, {"status", "queued"}}.dump(),
                        "application/json");
      } else {
        res.set_content(json{{"error", "no good: status " + std::to_string(status)}}.dump(),
                        "application/json");
      }
    });
    server.Get(R"(/v1/submissions/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(
          json{{"submission", std::stol(req.matches[1])}, {"status", "accepted"}, {"rank", 3}}
              .dump(),
          "application/json");
    });
    // Boards whose answers are of every wrong shape a broken or hostile server could give.
    server.Get("/v1/boards/all", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"total": "many", "day": 7, "entries": [5, null, {"rank": "one",
          "entry": [1], "player": {"x": 1}, "score": "far"}, {"rank": 1e300, "score": 12.5}]})",
                      "application/json");
    });
    server.Get("/v1/daily", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"day": "../../v1/players"})", "application/json");
    });
    server.Get("/v1/boards/daily", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("[1, 2, 3]", "application/json");
    });
    if (atPort > 0) {
      port = atPort;
      server.bind_to_port("127.0.0.1", atPort);
    } else {
      port = server.bind_to_any_port("127.0.0.1");
    }
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeBoards() {
    {
      std::lock_guard<std::mutex> lock(mu);
      released = true;
    }
    cv.notify_all();
    server.stop();
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
  void release() {
    std::lock_guard<std::mutex> lock(mu);
    released = true;
    cv.notify_all();
  }
  size_t taken() {
    std::lock_guard<std::mutex> lock(mu);
    return submissions.size();
  }
};

// A port nobody listens on: bound, then let go.
int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

struct Client {
  plat::CurlHttp http;
  std::vector<std::string> lines;
  std::unique_ptr<app::Online> online;
  Client(const std::string& server, const std::string& dir) {
    online = std::make_unique<app::Online>(http, server, dir,
                                           [this](const std::string& l) { lines.push_back(l); });
  }
  // Frames until `done` holds, at most 10 s of them.
  template <class F>
  bool until(F done) {
    for (int i = 0; i < 1000; ++i) {
      online->update();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  int linesWith(const std::string& part) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

const std::string kReplay = "herorun-replay 2\nversion 1.0.0\nstart\nend 10 frames\n";

size_t outboxFiles(const std::string& dir) {
  std::error_code ec;
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(fs::path(dir) / "outbox", ec))
    n += e.path().extension() == ".json";
  return n;
}

TEST(Online, RunsKeptWhileTheServerIsAwayAreSentAfterARestart) {
  const TempDir dir;
  const int port = freePort();
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  {
    Client c(url, dir);
    c.online->submit("all", 0, 845, kReplay);
    c.online->submit("daily", 1, 12.5, kReplay + "x");
    ASSERT_TRUE(c.until([&] { return !c.online->reachable(); }));
    // A few more tries while away: still one line for the whole outage.
    for (int i = 0; i < 30; ++i) {
      c.online->update();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(c.linesWith("cannot reach the server at " + url), 1);
    EXPECT_EQ(c.online->queued(), 2u);
    EXPECT_NE(c.online->status().find("2 runs kept to send later"), std::string::npos);
    EXPECT_EQ(c.online->drain(0.2), 2u);
  }
  ASSERT_EQ(outboxFiles(dir), 2u);
  FakeBoards boards(port);
  Client c(url, dir);
  EXPECT_EQ(c.online->queued(), 2u);
  ASSERT_TRUE(c.until([&] { return c.online->queued() == 0; }));
  ASSERT_EQ(boards.taken(), 2u);
  EXPECT_EQ(boards.submissions[0]["board"], "all");
  EXPECT_EQ(boards.submissions[0]["run"], 0);
  EXPECT_EQ(boards.submissions[0]["score"], 845.0);
  EXPECT_EQ(boards.submissions[0]["replay"], kReplay);
  EXPECT_EQ(boards.submissions[1]["board"], "daily");
  EXPECT_EQ(boards.submissions[1]["score"], 12.5);
  EXPECT_EQ(boards.submissions[1]["token"], boards.tokens.at(0));
  EXPECT_EQ(outboxFiles(dir), 0u);
  // The answer that the run is on the board comes by asking after it.
  ASSERT_TRUE(c.until([&] { return c.linesWith("is on the daily board, rank 3") == 1; }));

  // The player is kept for the next start, readable by its owner alone, and the token is in no
  // line the game said.
  struct stat st {};
  ASSERT_EQ(stat((dir.path + "/online.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(readFile(dir.path + "/online.json").find(boards.tokens.at(0)), std::string::npos);
  for (const auto& l : c.lines) EXPECT_EQ(l.find("secret"), std::string::npos) << l;
  Client again(url, dir);
  EXPECT_EQ(again.online->player(), 1);
}

// Each answer to a submission: what the client keeps, and whether it says so.
struct AnswerCase {
  const char* name;
  int status;
  bool kept;         // the run is still waiting after the answer
  const char* line;  // a part of what the client says
};

class OnlineAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(OnlineAnswers, KeepOnlyWhatIsWorthSendingAgain) {
  const AnswerCase& k = GetParam();
  FakeBoards boards;
  boards.answer = k.status;
  boards.answerTimes = 1;
  const TempDir dir;
  Client c(boards.url(), dir);
  c.online->submit("all", 2, 30, kReplay);
  ASSERT_TRUE(c.until([&] { return c.linesWith(k.line) > 0; })) << k.name;
  EXPECT_EQ(c.online->queued(), k.kept ? 1u : 0u) << k.name;
  EXPECT_EQ(outboxFiles(dir), k.kept ? 1u : 0u) << k.name;
  if (k.kept) {
    // The same run goes again once the server takes it.
    ASSERT_TRUE(c.until([&] { return c.online->queued() == 0; })) << k.name;
    EXPECT_EQ(boards.taken(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnlineAnswers,
    testing::Values(AnswerCase{"Taken", 202, false, "sent to the all-time board (submission 1)"},
                    AnswerCase{"NotAReplay", 422, false, "refused run 2: no good: status 422"},
                    AnswerCase{"TooBig", 413, false, "refused run 2: no good: status 413"},
                    AnswerCase{"BadRequest", 400, false, "refused run 2"},
                    AnswerCase{"RateLimited", 429, true, "asks to wait"},
                    AnswerCase{"DatabaseDown", 503, true, "cannot reach the server"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Online, APlayerTheServerForgotRegistersAgainAndTheRunStillGoes) {
  FakeBoards boards;
  const TempDir dir;
  Client c(boards.url(), dir);
  c.online->submit("all", 0, 1, kReplay);
  ASSERT_TRUE(c.until([&] { return c.online->queued() == 0; }));
  boards.forgetTokens = true;
  c.online->submit("all", 1, 2, kReplay);
  ASSERT_TRUE(c.until([&] { return c.online->queued() == 0; }));
  EXPECT_EQ(boards.registered, 2);
  ASSERT_EQ(boards.taken(), 2u);
  EXPECT_EQ(boards.submissions[1]["token"], boards.tokens.back());
  EXPECT_EQ(c.online->player(), 2);
}

TEST(Online, AFrameNeverWaitsForTheServer) {
  FakeBoards boards;
  boards.hold = true;
  const TempDir dir;
  Client c(boards.url(), dir);
  c.online->submit("all", 0, 1, kReplay);
  // Registration answers at once; the submission is held by the server until released. Frames
  // go on meanwhile: had one waited for the answer, the server would have given up holding.
  for (int i = 0; i < 50; ++i) {
    c.online->update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(c.online->queued(), 1u);
  boards.release();
  ASSERT_TRUE(c.until([&] { return c.online->queued() == 0; }));
  EXPECT_FALSE(boards.heldTooLong);
}

TEST(Online, BoardsOfTheWrongShapeReadAsNothingRatherThanEndTheGame) {
  FakeBoards boards;
  const TempDir dir;
  Client c(boards.url(), dir);
  c.online->submit("all", 0, 1, kReplay);  // registers, so "around" asks too
  ASSERT_TRUE(c.until([&] { return c.online->queued() == 0; }));
  c.online->refresh("all");
  c.online->refresh("daily");
  ASSERT_TRUE(c.until(
      [&] { return !c.online->board("all").loading && !c.online->board("daily").loading; }));
  const auto& all = c.online->board("all");
  EXPECT_EQ(all.total, 0);
  EXPECT_EQ(all.day, "");
  ASSERT_EQ(all.top.size(), 2u);  // the two objects among the entries
  EXPECT_EQ(all.top[0].rank, 0);
  EXPECT_EQ(all.top[0].score, 0);
  EXPECT_EQ(all.top[1].score, 12.5);
  EXPECT_NE(c.online->board("daily").error, "");
  // A day that is not a date never goes into an address.
  std::string error;
  c.online->around("daily", 1, [&](const json* j, const std::string& e) {
    EXPECT_EQ(j, nullptr);
    error = e;
  });
  ASSERT_TRUE(c.until([&] { return !error.empty(); }));
  EXPECT_EQ(error, "the server named no day");
  EXPECT_EQ(boards.registered, 1);
}

TEST(Online, AddressesThatCannotBeAServer) {
  EXPECT_EQ(app::Online::addressProblem("http://127.0.0.1:8080"), "");
  EXPECT_EQ(app::Online::addressProblem("https://boards.example/"), "");
  EXPECT_NE(app::Online::addressProblem("ftp://127.0.0.1"), "");
  EXPECT_NE(app::Online::addressProblem("127.0.0.1:8080"), "");
  EXPECT_NE(app::Online::addressProblem("http://"), "");
  EXPECT_NE(app::Online::addressProblem("http://a b"), "");
  const GameRun r = runGame("--headless --frames 1 --server file:///etc/passwd");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--server file:///etc/passwd: the server's address must start with"),
            std::string::npos)
      << r.err;
}

// The game itself, as a player runs it: each run that ends goes to the server with the
// session's replay up to its end, and that replay played back proves the claimed score.
TEST(Online, EveryRunOfASessionIsSubmittedWithAReplayThatProvesIt) {
  FakeBoards boards;
  const TempDir dir;
  const GameRun r = runGame("--headless --autoplay --frames 36000 --seed 2 --data-dir " + dir.path +
                            " --server " + boards.url() + " --report " + dir.path + "/report.json");
  ASSERT_EQ(r.status, 0) << r.err;
  const json report = json::parse(readFile(dir.path + "/report.json"));
  const json& ends = report["runEnds"];
  ASSERT_GE(ends.size(), 1u);
  ASSERT_EQ(boards.taken(), ends.size()) << r.err;
  for (size_t i = 0; i < ends.size(); ++i) {
    const json& s = boards.submissions[i];
    EXPECT_EQ(s["board"], "all");
    EXPECT_EQ(s["run"], i);
    EXPECT_EQ(s["score"], ends[i]["score"]);
    writeFile(dir.path + "/sub.hrr", s["replay"].get<std::string>());
    const GameRun back = runGame("--headless --replay " + dir.path + "/sub.hrr --report -");
    ASSERT_EQ(back.status, 0) << back.err;
    const json played = json::parse(back.out);
    EXPECT_TRUE(played["replay"]["reproduced"].get<bool>());
    EXPECT_EQ(played["replay"]["digestsChecked"], played["replay"]["digestsRecorded"]);
    EXPECT_EQ(played["replay"]["digestsChecked"], played["digests"].size());
    ASSERT_GT(played["runEnds"].size(), i);
    EXPECT_EQ(played["runEnds"][i], ends[i]);
  }
  EXPECT_EQ(outboxFiles(dir), 0u);
}

}  // namespace
