#pragma once
// The game's side of the boards' server (docs/ONLINE.md): registration, the runs it submits, the
// boards it reads and the replays of their entries. Everything goes through the platform's
// non-blocking HTTP client and is answered in update(), once a frame, so no frame waits on the
// network.
//
// A run waits in the outbox (the data folder's "outbox", one file a run) until the server has
// taken it, so a run played offline, or before a crash or a restart, is sent later. The player's
// id and token live beside the settings ("online.json", readable by the player alone), one pair
// per server; the token is never logged, drawn or written into a replay or a report.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screens/boards.h"

namespace app {

class Online : public game::BoardsService {
 public:
  // server: the base address, "http://host:port" (a trailing slash is dropped); dataDir: ""
  // keeps the outbox and the player in memory. `log` gets every line the boards say.
  Online(plat::Http& http, std::string server, std::string dataDir,
         std::function<void(const std::string&)> log, plat::Platform* platform = nullptr);
  ~Online() override;
  Online(const Online&) = delete;
  Online& operator=(const Online&) = delete;

  // Why an address cannot be a server ("" when it can): http:// or https://, a host, no spaces.
  static std::string addressProblem(const std::string& url);

  // Queues run `run` of the session `replay` for `board` ("all" or "daily"), kept in the outbox
  // until the server has it.
  void submit(const std::string& board, long run, double score, const std::string& replay);
  // Once a frame: hands on the answers that came, sends what is due.
  void update();
  // At the end of a session: sends what it can for up to `seconds`, then leaves the rest in the
  // outbox for the next start. Returns how many runs are left.
  size_t drain(double seconds);

  // The boards. `done` gets the server's answer (docs/ONLINE.md) or nullptr with one line.
  using Answer = std::function<void(const nlohmann::json* answer, const std::string& error)>;
  // "all" or "daily" (today's, as the server counts days), top `limit` entries.
  void board(const std::string& board, int limit, const Answer& done);
  // The player's best entry on that board and `span` on each side; an error when the player has
  // none there (or has never registered).
  void around(const std::string& board, int span, const Answer& done);
  // The replay text of an entry.
  void entryReplay(
      long entry,
      const std::function<void(const std::string* text, const std::string& error)>& done);

  // What the boards' panel shows (game::BoardsService).
  void refresh(const std::string& board) override;
  const Board& board(const std::string& board) const override;
  void watch(long entry) override;
  long player() const override { return player_; }
  std::string status() const override { return status_; }
  // Told when the client goes (the session's world lets go of it).
  std::function<void()> onGone;

  const std::string& server() const { return server_; }
  size_t queued() const { return outbox_.size(); }
  bool reachable() const { return !offline_; }

 private:
  struct Kept {
    std::string board;
    long run = 0;
    double score = 0;
    std::string replay;
    std::string file;  // in the outbox; "" in memory only
  };
  struct Watch {
    long submission;
    std::string board;
    long run;
    int polls = 0;
  };
  using Clock = std::chrono::steady_clock;

  void loadPlayer();
  void savePlayer();
  void loadOutbox();
  void drop(size_t index);
  void sendNext();
  void registerPlayer();
  void sent(const plat::HttpResponse& r);
  void pollWatches();
  void unreachable(const std::string& why, double retryAfter = 0);
  void reached();
  void say(const std::string& line);
  void setStatus(const std::string& line);
  plat::HttpRequest request(const std::string& method, const std::string& path) const;
  using Reply = std::function<void(const plat::HttpResponse* res, const std::string& error)>;
  void fetch(plat::HttpRequest r, const Reply& done);
  void get(const std::string& path, const Answer& done);

  plat::Http& http_;
  std::string server_, dataDir_;
  std::function<void(const std::string&)> log_;
  plat::Platform* platform_;
  long player_ = 0;
  std::string token_;
  std::deque<Kept> outbox_;
  std::vector<Watch> watches_;
  bool busy_ = false;         // a registration or a submission is under way
  bool registering_ = false;  // that one is the registration
  bool offline_ = false;      // the latest try did not reach the server
  double backoff_ = 0;        // seconds before the next try, after a failure
  Clock::time_point retryAt_{};
  Clock::time_point nextPoll_{};
  std::string status_;
  long fileCount_ = 0;
  std::map<std::string, Board> boards_;
  // Every callback checks this: an answer that comes after the client has gone does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class Harness;
class ReplayRecorder;
struct Options;

// The boards' client of a session started with these options, or nullptr without --server (or
// in a replay). It submits every run that ends in the harness, with the session's replay up to
// that run's end, and collects its answers after every frame.
std::unique_ptr<Online> startOnline(const Options& opt, Harness& h, ReplayRecorder& recorder);

}  // namespace app
