#pragma once
// PostgreSQL behind the API and the workers. Every statement is bound (exec_params); nothing a
// client sends is ever part of a statement's text.
//
// Tables: players (the token's hash), submissions (the queue: a worker takes the oldest queued
// row of a build it has with FOR UPDATE SKIP LOCKED and holds it while it verifies, so a worker
// that dies gives its row back), entries (the boards, by board key and score), board_buckets
// (how many entries a board has in each band of scores, so a rank is a sum over a few bands and
// a count inside one, never a scan of the board) and run_claims (which player each run belongs
// to).
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api.h"
#include "verifier.h"

namespace srv {

// Creates the tables and indexes when missing (under an advisory lock, so copies starting at
// once do not race). Throws StoreDown when the database cannot be reached.
void migrate(const std::string& conninfo);

// The API's store: one connection per thread that uses it, made on first use and again after
// the database went away.
class PgStore : public Store {
 public:
  explicit PgStore(std::string conninfo) : conninfo_(std::move(conninfo)) {}
  long long addPlayer(const std::string& tokenHash) override;
  std::optional<std::string> tokenHash(long long player) override;
  long long submit(const NewSubmission& s, bool* repeat) override;
  std::optional<SubmissionView> submission(long long id) override;
  bool hasBuild(const std::string& version) override;
  std::vector<std::string> builds() override;
  long long queued() override;
  BoardPage top(const std::string& key, int limit) override;
  std::optional<BoardPage> around(const std::string& key, long long player, int span) override;
  std::optional<std::string> entryReplay(long long entry) override;

  const std::string& conninfo() const { return conninfo_; }

 private:
  std::string conninfo_;
};

// One verification worker's side of the queue, on a connection of its own.
class JobQueue {
 public:
  explicit JobQueue(const std::string& conninfo);
  ~JobQueue();
  // Says which builds this worker has (the API tells a submission whether one does).
  void announce(const std::vector<std::string>& versions);
  // Takes the oldest queued submission of one of these builds and verifies it with `verify`,
  // holding its row locked meanwhile, then records the verdict: an entry and the session's run
  // claims when accepted, the reason when refused. False when nothing was queued.
  bool takeOne(const std::vector<std::string>& versions,
               const std::function<Verdict(const Job&, const std::string& replay)>& verify,
               Verdict* out = nullptr);
  // Refuses a submission outright (a verification that failed in the worker itself, so that it
  // is not taken again and again).
  void refuse(long long id, const std::string& reason);
  // Waits up to `ms` for a submission to be queued (PostgreSQL's LISTEN/NOTIFY).
  void wait(int ms);

 private:
  struct Conn;
  std::unique_ptr<Conn> c_;
};

// The score band an entry counts in (board_buckets).
long long scoreBucket(double score);

}  // namespace srv
