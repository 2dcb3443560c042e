// The README's command: server/stack.sh brings up PostgreSQL, the front and the verifiers as
// separate processes of the real herorun-server, a run submitted over HTTP reaches the board,
// and stop leaves nothing running.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>

#include "server_fixture.h"

namespace {

using srvtest::json;

// Binds to port 0 so that the kernel picks an unused loopback port, reads the number back with
// getsockname, and closes the socket so that the stack's front can bind the port itself.
int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

TEST(Stack, StartSubmitSeeTheBoardStop) {
  TempDir d;
  const int port = freePort();
  // Shell assignments put before the script's name; stop gets the same ones as start, so both work
  // on the same folder. The memory limit goes from bytes to MiB by the shift: 2147483648 becomes
  // 2048, and 0 stays 0.
  const std::string env = "HERORUN_STACK_DIR=" + d.path +
                          "/stack HERORUN_STACK_PORT=" + std::to_string(port) +
                          " HERORUN_SERVER_BIN=" HERORUN_SERVER_BINARY
                          " HERORUN_GAME_BIN=" HERORUN_BINARY " HERORUN_STACK_MEMORY_MIB=" +
                          std::to_string(srvtest::verifyLimits().memoryBytes >> 20) + " ";
  const std::string script = std::string(HERORUN_SOURCE_DIR) + "/server/stack.sh";
  int st = 0;
  const std::string url = srvtest::run(env + script + " start 2>&1", &st);
  ASSERT_EQ(st, 0) << url;
  EXPECT_NE(url.find("http://127.0.0.1:" + std::to_string(port)), std::string::npos) << url;
  // Read while the stack is up, so that the check after stop does not depend on these files still
  // being there.
  const std::string servePid = readFile(d.path + "/stack/serve.pid");
  const std::string verifyPid = readFile(d.path + "/stack/verify.pid");
  {
    httplib::Client c("127.0.0.1", port);
    auto reg = c.Post("/v1/players", "{}", "application/json");
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg->status, 201);
    const std::string token = json::parse(reg->body)["token"];
    const auto& rec = srvtest::autoplay(6, 18000);
    const json body = {{"board", "all"},
                       {"run", 0},
                       {"score", rec.report["runEnds"][0]["score"]},
                       {"replay", rec.replay}};
    auto sub = c.Post("/v1/submissions", {{"Authorization", "Bearer " + token}}, body.dump(),
                      "application/json");
    ASSERT_TRUE(sub);
    ASSERT_EQ(sub->status, 202) << sub->body;
    const std::string id = std::to_string(json::parse(sub->body)["submission"].get<long long>());
    json v;
    // The verifier is another process, so the verdict is polled for every 50 ms. If 30 seconds
    // pass, v still says queued and the check below fails with it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      auto r = c.Get(("/v1/submissions/" + id).c_str(), {{"Authorization", "Bearer " + token}});
      ASSERT_TRUE(r);
      v = json::parse(r->body);
      if (v["status"] != "queued") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(v["status"], "accepted") << v.dump();
    auto b = c.Get("/v1/boards/all");
    ASSERT_TRUE(b);
    EXPECT_EQ(json::parse(b->body)["entries"].size(), 1u) << b->body;
  }
  const std::string stopped = srvtest::run(env + script + " stop 2>&1", &st);
  EXPECT_EQ(st, 0) << stopped;
  // The stack keeps its database over a stop; the test's goes with it.
  srvtest::run(std::string(HERORUN_SOURCE_DIR) + "/server/pg_local.sh drop " + d.path +
               "/stack/pg");
  // Signal 0 delivers nothing and only asks whether the process exists, so a result other than 0
  // means it is gone.
  for (const std::string& pid : {servePid, verifyPid}) {
    ASSERT_FALSE(pid.empty());
    EXPECT_NE(kill(std::stoi(pid), 0), 0) << "still running: " << pid;
  }
  // PostgreSQL keeps this file in its data folder while it runs.
  EXPECT_FALSE(std::filesystem::exists(d.path + "/stack/pg/data/postmaster.pid"));
}

}  // namespace
