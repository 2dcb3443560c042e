#pragma once
// What the server's tests share: one PostgreSQL for the whole test program (server/pg_local.sh
// in a temporary folder), a fresh database for each test, the real HTTP front on a free port of
// 127.0.0.1, verifiers run in the test's own thread on the real game binary, and autoplay
// replays recorded by that binary.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <string>
#include <thread>

#include "../../tests/temp_dir.h"
#include "http_front.h"
#include "store.h"
#include "verifier.h"

namespace srvtest {

using nlohmann::json;

// The verifiers' limits in tests: the defaults, but no memory limit for a sanitizer's game.
inline srv::VerifyLimits verifyLimits() {
  srv::VerifyLimits l;
#ifdef HERORUN_SANITIZED
  l.memoryBytes = 0;
#endif
  return l;
}

// Runs a command through the shell (test code only) and gives its stdout.
inline std::string run(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

class Cluster : public ::testing::Environment {
 public:
  void SetUp() override {
    int st = 0;
    std::string info =
        run(std::string(HERORUN_SOURCE_DIR) + "/server/pg_local.sh start " + dir.path + "/pg", &st);
    while (!info.empty() && info.back() == '\n') info.pop_back();
    ASSERT_EQ(st, 0) << "PostgreSQL did not start (server/pg_local.sh)";
    base = info;
    // The socket's folder is the one the conninfo names: not always DIR (pg_local.sh).
    const size_t at = info.find("host="), end = info.find(' ', at);
    ASSERT_TRUE(at != std::string::npos && end != std::string::npos) << info;
    socketDir = info.substr(at + 5, end - at - 5);
  }
  void TearDown() override {
    run(std::string(HERORUN_SOURCE_DIR) + "/server/pg_local.sh drop " + dir.path + "/pg");
  }
  // A database of its own, with the server's tables.
  std::string freshDatabase() {
    const std::string name = "t" + std::to_string(++count);
    {
      pqxx::connection c(base);
      pqxx::nontransaction n(c);
      n.exec("DROP DATABASE IF EXISTS " + name);
      n.exec("CREATE DATABASE " + name);
    }
    const std::string info = "host=" + socketDir + " user=herorun dbname=" + name;
    srv::migrate(info);
    return info;
  }
  TempDir dir;
  std::string base, socketDir;
  std::atomic<int> count{0};
};

inline Cluster* cluster = nullptr;

// A replay the real game recorded with its built-in player, and the report of that session.
struct Recording {
  std::string replay;
  json report;
};

inline const Recording& autoplay(int seed, int frames) {
  static std::map<std::pair<int, int>, Recording> made;
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  auto key = std::make_pair(seed, frames);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  TempDir d;
  const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") +
                          HERORUN_BINARY + " --headless --autoplay --frames " +
                          std::to_string(frames) + " --seed " + std::to_string(seed) +
                          " --record " + d.path + "/r.hrr --report " + d.path + "/r.json";
  int st = 0;
  run(cmd, &st);
  Recording r;
  r.replay = readFile(d.path + "/r.hrr");
  r.report = json::parse(readFile(d.path + "/r.json"), nullptr, false);
  return made.emplace(key, std::move(r)).first->second;
}

// The real front on 127.0.0.1, a fresh database behind it, and verifiers on demand.
class Server {
 public:
  explicit Server(srv::Limits limits = {})
      : db(cluster->freshDatabase()), store(db), api(store, limits), front(api, limits, [] {
          srv::FrontOptions o;
          o.port = 0;
          o.threads = 4;
          return o;
        }()) {
    std::string why;
    if (!front.bind(&why)) ADD_FAILURE() << why;
    thread = std::thread([this] { front.run(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", front.bound());
    client->set_read_timeout(30);
    srv::JobQueue(db).announce({HERORUN_GAME_VERSION});
  }
  ~Server() {
    front.stop();
    thread.join();
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Registers a player: its token.
  std::string registerPlayer() {
    auto res = client->Post("/v1/players", "{}", "application/json");
    if (!res || res->status != 201) {
      ADD_FAILURE() << "registration failed";
      return "";
    }
    return json::parse(res->body)["token"].get<std::string>();
  }

  httplib::Result submit(const std::string& token, const json& body) {
    return client->Post("/v1/submissions", {{"Authorization", "Bearer " + token}}, body.dump(),
                        "application/json");
  }

  json get(const std::string& path, const std::string& token = "", int* status = nullptr) {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    auto res = client->Get(path.c_str(), h);
    if (status) *status = res ? res->status : -1;
    if (!res) return json();
    return json::parse(res->body, nullptr, false);
  }

  // Verifies every queued submission of a build the test's verifier has, in this thread.
  int drain(int64_t grace = 3600, std::vector<std::string> versions = {HERORUN_GAME_VERSION}) {
    srv::JobQueue q(db);
    int n = 0;
    TempDir work;
    std::filesystem::create_directories(work.path + "/cache");
    auto verify = [&](const srv::Job& job, const std::string& replay) {
      std::error_code ec;
      std::filesystem::remove_all(work.path + "/w", ec);
      std::filesystem::create_directories(work.path + "/w");
      const auto c = srv::playReplay(HERORUN_BINARY, replay, work.path + "/w", work.path + "/cache",
                                     verifyLimits());
      return srv::judge(job, c, grace);
    };
    while (q.takeOne(versions, verify)) ++n;
    return n;
  }

  std::string db;
  srv::PgStore store;
  srv::Api api;
  srv::Front front;
  std::thread thread;
  std::unique_ptr<httplib::Client> client;
};

}  // namespace srvtest
