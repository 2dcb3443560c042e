/*
 * Keeps players, submissions and boards in PostgreSQL, and runs the queue between the front and
 * the verifiers. submit() stores a queued row and sends a notification; takeOne() locks such a
 * row, has it verified and writes the verdict and any board entry in the same transaction. Ranks
 * and totals add up the per-band counts in board_buckets, so each new entry must raise its band's
 * count. PgStore uses one connection per thread and database, while a JobQueue owns its own. A
 * lost connection surfaces as StoreDown, and migrate() has to run first, as it makes the tables.
 */
#include "store.h"

#include <cmath>
#include <map>
#include <pqxx/pqxx>

namespace srv {
namespace {

// Each statement does nothing when its object exists, so this can run at every start, but it will
// not change an existing table. entries.id is the submission's id. board_buckets.n counts the
// entries of one board in one band, and run_claims ties each (digest, frame) to one player across
// all boards. The partial index holds just the queued rows, which is what takeOne() searches.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS players (
  id bigserial PRIMARY KEY,
  token_hash text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE IF NOT EXISTS builds (
  version text PRIMARY KEY,
  seen_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE IF NOT EXISTS submissions (
  id bigserial PRIMARY KEY,
  player bigint NOT NULL REFERENCES players(id),
  board text NOT NULL CHECK (board IN ('all', 'daily')),
  run integer NOT NULL CHECK (run >= 0),
  claimed double precision NOT NULL,
  version text NOT NULL,
  replay_hash text NOT NULL,
  replay text NOT NULL,
  state text NOT NULL DEFAULT 'queued' CHECK (state IN ('queued', 'accepted', 'refused')),
  reason text,
  attempts integer NOT NULL DEFAULT 0,
  received_at timestamptz NOT NULL DEFAULT now(),
  decided_at timestamptz,
  UNIQUE (player, replay_hash, run, board, claimed));
CREATE INDEX IF NOT EXISTS submissions_queue ON submissions (version, id) WHERE state = 'queued';
CREATE TABLE IF NOT EXISTS entries (
  id bigint PRIMARY KEY REFERENCES submissions(id),
  board text NOT NULL,
  player bigint NOT NULL,
  score double precision NOT NULL,
  bucket bigint NOT NULL,
  frame bigint NOT NULL,
  digest text NOT NULL,
  at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (board, digest, frame));
CREATE INDEX IF NOT EXISTS entries_rank ON entries (board, score DESC, id);
CREATE INDEX IF NOT EXISTS entries_band ON entries (board, bucket, score DESC, id);
CREATE INDEX IF NOT EXISTS entries_player ON entries (board, player, score DESC, id);
CREATE TABLE IF NOT EXISTS board_buckets (
  board text NOT NULL,
  bucket bigint NOT NULL,
  n bigint NOT NULL,
  PRIMARY KEY (board, bucket));
CREATE TABLE IF NOT EXISTS run_claims (
  digest text NOT NULL,
  frame bigint NOT NULL,
  player bigint NOT NULL,
  PRIMARY KEY (digest, frame));
)SQL";

constexpr const char* kAt = "to_char(e.at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')";

// The rank of the entry (score, id) on a board: the entries in higher bands, plus those ahead
// of it in its own band, plus one.
long long rankOf(pqxx::transaction_base& w, const std::string& key, double score, long long id) {
  // Summing bands saves counting every better entry on a large board. For a score of 57 in band 5,
  // with 3 entries in higher bands and a 59 and an earlier 57 in its own, the rank is 1 + 3 + 2 =
  // 6. Equal scores go by id, lower first, the order in which top() lists them.
  const auto r = w.exec_params(
      "SELECT 1 + coalesce((SELECT sum(n) FROM board_buckets WHERE board = $1 AND bucket > $2), 0)"
      " + (SELECT count(*) FROM entries WHERE board = $1 AND bucket = $2"
      "    AND (score > $3 OR (score = $3 AND id < $4)))",
      key, scoreBucket(score), score, id);
  return r[0][0].as<long long>();
}

long long boardTotal(pqxx::transaction_base& w, const std::string& key) {
  const auto r =
      w.exec_params("SELECT coalesce(sum(n), 0) FROM board_buckets WHERE board = $1", key);
  return r[0][0].as<long long>();
}

// Reads the columns by position: id, player, score, frame, time. The select lists in top() and
// around() must keep that order.
Entry entryOf(const pqxx::row& row, long long rank) {
  Entry e;
  e.rank = rank;
  e.entry = row[0].as<long long>();
  e.player = row[1].as<long long>();
  e.score = row[2].as<double>();
  e.frame = row[3].as<long long>();
  e.at = row[4].c_str();
  return e;
}

std::string textArray(const std::vector<std::string>& items) {
  // Only versions and hex digests go in here, which the API and the judge have already limited
  // to letters, digits and . - + _; the array is still a bound parameter.
  std::string a = "{";
  for (size_t i = 0; i < items.size(); ++i) a += (i ? "," : "") + ("\"" + items[i] + "\"");
  return a + "}";
}

}  // namespace

// Bands are 10 points wide, and floor keeps them in order below zero too: 57 is in band 5, -3 in
// band -1. The clamp comes before the cast because converting a double beyond the range of long
// long is undefined; NaN and the infinities cannot be converted either and get band 0. Entries
// store their band, so a new width would not fit the rows already written.
long long scoreBucket(double score) {
  if (!std::isfinite(score)) return 0;
  const double b = std::floor(score / 10.0);
  return static_cast<long long>(std::clamp(b, -1e15, 1e15));
}

void migrate(const std::string& conninfo) {
  try {
    pqxx::connection c(conninfo);
    pqxx::nontransaction n(c);
    // CREATE ... IF NOT EXISTS can still collide when two processes start together, so the
    // advisory lock makes them take turns. It belongs to the session: if the schema fails, closing
    // the connection releases it.
    n.exec("SELECT pg_advisory_lock(27272727)");
    n.exec(kSchema);
    n.exec("SELECT pg_advisory_unlock(27272727)");
  } catch (const pqxx::broken_connection&) {
    throw StoreDown{};
  }
}

namespace {
// The calling thread's connection to this database.
pqxx::connection& threadConn(const std::string& conninfo) {
  // Thread-local, so no two threads share a connection and no lock is needed. A connection found
  // closed is dropped and replaced; if that fails, the slot stays empty and the next call tries
  // again.
  thread_local std::map<std::string, std::unique_ptr<pqxx::connection>> conns;
  auto& c = conns[conninfo];
  if (!c || !c->is_open()) {
    c.reset();
    try {
      c = std::make_unique<pqxx::connection>(conninfo);
    } catch (const pqxx::broken_connection&) {
      throw StoreDown{};
    }
  }
  return *c;
}
}  // namespace

// Runs f on the thread's connection; a lost connection is StoreDown (and is made again on the
// next call).
template <class F>
auto withConn(const std::string& conninfo, F&& f) {
  try {
    return f(threadConn(conninfo));
  } catch (const pqxx::broken_connection&) {
    throw StoreDown{};
  }
}

long long PgStore::addPlayer(const std::string& tokenHash) {
  return withConn(conninfo_, [&](pqxx::connection& c) {
    pqxx::work w(c);
    const auto r =
        w.exec_params("INSERT INTO players (token_hash) VALUES ($1) RETURNING id", tokenHash);
    w.commit();
    return r[0][0].as<long long>();
  });
}

std::optional<std::string> PgStore::tokenHash(long long player) {
  return withConn(conninfo_, [&](pqxx::connection& c) -> std::optional<std::string> {
    pqxx::read_transaction w(c);
    const auto r = w.exec_params("SELECT token_hash FROM players WHERE id = $1", player);
    if (r.empty()) return std::nullopt;
    return std::string(r[0][0].c_str());
  });
}

long long PgStore::submit(const NewSubmission& s, bool* repeat) {
  return withConn(conninfo_, [&](pqxx::connection& c) {
    pqxx::work w(c);
    // The UNIQUE constraint decides what a repeat is: the same player, replay hash, run, board and
    // claimed score. Sending it again inserts nothing and returns the first row's id, even if two
    // copies arrive at once. `repeat` must not be null.
    auto r = w.exec_params(
        "INSERT INTO submissions (player, board, run, claimed, version, replay_hash, replay)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7)"
        " ON CONFLICT (player, replay_hash, run, board, claimed) DO NOTHING RETURNING id",
        s.player, s.board, s.run, s.claimed, s.version, s.replayHash, s.replay);
    *repeat = r.empty();
    if (r.empty()) {
      r = w.exec_params(
          "SELECT id FROM submissions WHERE player = $1 AND replay_hash = $2 AND run = $3"
          " AND board = $4 AND claimed = $5",
          s.player, s.replayHash, s.run, s.board, s.claimed);
    } else {
      // PostgreSQL delivers this only at commit, so a woken worker finds the row.
      w.exec("NOTIFY herorun_queue");
    }
    w.commit();
    return r[0][0].as<long long>();
  });
}

std::optional<SubmissionView> PgStore::submission(long long id) {
  return withConn(conninfo_, [&](pqxx::connection& c) -> std::optional<SubmissionView> {
    pqxx::read_transaction w(c);
    // The left join keeps submissions without an entry; for them the last column is false, the
    // score is 0, and no entry or rank is set.
    const auto r = w.exec_params(
        "SELECT s.id, s.player, s.state, coalesce(s.reason, ''), s.board, coalesce(e.board, ''),"
        " coalesce(e.score, 0), e.id IS NOT NULL"
        " FROM submissions s LEFT JOIN entries e ON e.id = s.id WHERE s.id = $1",
        id);
    if (r.empty()) return std::nullopt;
    SubmissionView v;
    v.id = r[0][0].as<long long>();
    v.player = r[0][1].as<long long>();
    v.status = r[0][2].c_str();
    v.reason = r[0][3].c_str();
    v.board = r[0][4].c_str();
    const std::string key = r[0][5].c_str();
    if (key.rfind("daily:", 0) == 0) v.day = key.substr(6);
    v.score = r[0][6].as<double>();
    if (r[0][7].as<bool>()) {
      v.entry = v.id;
      v.rank = rankOf(w, key, v.score, v.id);
    }
    return v;
  });
}

bool PgStore::hasBuild(const std::string& version) {
  return withConn(conninfo_, [&](pqxx::connection& c) {
    pqxx::read_transaction w(c);
    return !w.exec_params("SELECT 1 FROM builds WHERE version = $1", version).empty();
  });
}

std::vector<std::string> PgStore::builds() {
  return withConn(conninfo_, [&](pqxx::connection& c) {
    pqxx::read_transaction w(c);
    std::vector<std::string> out;
    for (const auto& row : w.exec("SELECT version FROM builds ORDER BY version"))
      out.emplace_back(row[0].c_str());
    return out;
  });
}

long long PgStore::queued() {
  return withConn(conninfo_, [&](pqxx::connection& c) {
    pqxx::read_transaction w(c);
    return w.exec("SELECT count(*) FROM submissions WHERE state = 'queued'")[0][0].as<long long>();
  });
}

BoardPage PgStore::top(const std::string& key, int limit) {
  return withConn(conninfo_, [&](pqxx::connection& c) {
    pqxx::read_transaction w(c);
    BoardPage page;
    page.total = boardTotal(w, key);
    const auto r = w.exec_params(std::string("SELECT e.id, e.player, e.score, e.frame, ") + kAt +
                                     " FROM entries e WHERE e.board = $1"
                                     " ORDER BY e.score DESC, e.id LIMIT $2",
                                 key, limit);
    // The rows come in rank order from the first, so counting them gives the same ranks as
    // rankOf().
    long long rank = 0;
    for (const auto& row : r) page.entries.push_back(entryOf(row, ++rank));
    return page;
  });
}

std::optional<BoardPage> PgStore::around(const std::string& key, long long player, int span) {
  return withConn(conninfo_, [&](pqxx::connection& c) -> std::optional<BoardPage> {
    pqxx::read_transaction w(c);
    // A player can have several entries on a board; the page is centred on the best one, the lower
    // id among equals. Without an entry there is no page.
    const auto best = w.exec_params(
        "SELECT id, score FROM entries WHERE board = $1 AND player = $2"
        " ORDER BY score DESC, id LIMIT 1",
        key, player);
    if (best.empty()) return std::nullopt;
    const long long id = best[0][0].as<long long>();
    const double score = best[0][1].as<double>();
    BoardPage page;
    page.total = boardTotal(w, key);
    page.playerRank = rankOf(w, key, score, id);
    const std::string cols = std::string("SELECT e.id, e.player, e.score, e.frame, ") + kAt;
    // Those just ahead (read backwards from the player's entry), then the entry and those behind.
    const auto above = w.exec_params(cols +
                                         " FROM entries e WHERE e.board = $1 AND e.score >= $2"
                                         " AND (e.score > $2 OR e.id < $3)"
                                         " ORDER BY e.score ASC, e.id DESC LIMIT $4",
                                     key, score, id, span);
    // One more than `span`, since >= on the id includes the player's own entry.
    const auto below = w.exec_params(cols +
                                         " FROM entries e WHERE e.board = $1 AND e.score <= $2"
                                         " AND (e.score < $2 OR e.id >= $3)"
                                         " ORDER BY e.score DESC, e.id LIMIT $4",
                                     key, score, id, span + 1);
    // With rank 10 and 3 rows above, the page starts at rank 7. Near the top `above` may hold
    // fewer than `span` rows, so its real size is used. Walking it backwards restores descending
    // order.
    long long rank = page.playerRank - static_cast<long long>(above.size());
    for (auto it = above.rbegin(); it != above.rend(); ++it)
      page.entries.push_back(entryOf(*it, rank++));
    for (const auto& row : below) page.entries.push_back(entryOf(row, rank++));
    return page;
  });
}

std::optional<std::string> PgStore::entryReplay(long long entry) {
  return withConn(conninfo_, [&](pqxx::connection& c) -> std::optional<std::string> {
    pqxx::read_transaction w(c);
    const auto r = w.exec_params(
        "SELECT s.replay FROM entries e JOIN submissions s ON s.id = e.id WHERE e.id = $1", entry);
    if (r.empty()) return std::nullopt;
    return std::string(r[0][0].c_str(), r[0][0].size());
  });
}

namespace {
// Wakes a waiting worker when a submission is queued.
class QueueWake : public pqxx::notification_receiver {
 public:
  explicit QueueWake(pqxx::connection_base& c) : pqxx::notification_receiver(c, "herorun_queue") {}
  // Empty because the arrival alone makes await_notification return; takeOne() then looks in the
  // table for the work.
  void operator()(const std::string&, int) override {}
};
}  // namespace

// `wake` listens on `c` from its construction to its destruction, so it must be declared after
// `c`.
struct JobQueue::Conn {
  explicit Conn(const std::string& conninfo) : c(conninfo), wake(c) {}
  pqxx::connection c;
  QueueWake wake;
};

JobQueue::JobQueue(const std::string& conninfo) {
  try {
    c_ = std::make_unique<Conn>(conninfo);
  } catch (const pqxx::broken_connection&) {
    throw StoreDown{};
  }
}

JobQueue::~JobQueue() = default;

void JobQueue::refuse(long long id, const std::string& reason) {
  try {
    pqxx::work w(c_->c);
    // The state check protects a verdict already given: on a decided submission this changes
    // nothing.
    w.exec_params(
        "UPDATE submissions SET state = 'refused', reason = $2, replay = '',"
        " decided_at = clock_timestamp(), attempts = attempts + 1"
        " WHERE id = $1 AND state = 'queued'",
        id, reason);
    w.commit();
  } catch (const pqxx::broken_connection&) {
    throw StoreDown{};
  }
}

void JobQueue::wait(int ms) {
  try {
    // Takes seconds and microseconds: 500 ms is passed as 0 and 500000. It returns on a
    // notification or at the timeout, without saying which.
    c_->c.await_notification(ms / 1000, (ms % 1000) * 1000L);
  } catch (const pqxx::broken_connection&) {
    throw StoreDown{};
  }
}

void JobQueue::announce(const std::vector<std::string>& versions) {
  try {
    pqxx::work w(c_->c);
    for (const std::string& v : versions)
      w.exec_params(
          "INSERT INTO builds (version) VALUES ($1)"
          " ON CONFLICT (version) DO UPDATE SET seen_at = now()",
          v);
    w.commit();
  } catch (const pqxx::broken_connection&) {
    throw StoreDown{};
  }
}

// Takes the queued submission with the lowest id among these versions, calls `verify` on it and
// stores the verdict; false means none was free. The transaction stays open during the
// verification, so the row lock keeps other workers off, and if the process dies or `verify`
// throws, the rollback leaves the submission queued. `out` may be null; when a claim fails it gets
// the refusal, not what `verify` returned.
bool JobQueue::takeOne(const std::vector<std::string>& versions,
                       const std::function<Verdict(const Job&, const std::string&)>& verify,
                       Verdict* out) {
  try {
    pqxx::work w(c_->c);
    const auto r = w.exec_params(
        "SELECT id, player, board, run, claimed, version, replay,"
        " extract(epoch FROM received_at)::bigint"
        " FROM submissions WHERE state = 'queued' AND version = ANY($1::text[])"
        " ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED",
        textArray(versions));
    if (r.empty()) {
      w.commit();
      return false;
    }
    Job job;
    job.id = r[0][0].as<long long>();
    job.player = r[0][1].as<long long>();
    job.board = r[0][2].c_str();
    job.run = r[0][3].as<int>();
    job.claimed = r[0][4].as<double>();
    job.version = r[0][5].c_str();
    job.receivedAt = r[0][7].as<long long>();
    Verdict v = verify(job, std::string(r[0][6].c_str(), r[0][6].size()));
    if (v.accepted) {
      const std::string key = boardKey(job.board, v.day);
      std::vector<std::string> digests, frames;
      for (const auto& [d, f] : v.runs) {
        digests.push_back(d);
        frames.push_back(std::to_string(f));
      }
      // The claims and the entry go in together or not at all.
      pqxx::subtransaction sub(w, "claims");
      // The first claim on a (digest, frame) wins, and claims this player made earlier are left
      // alone. The count that follows finds runs owned by somebody else; even one refuses the
      // whole submission.
      sub.exec_params(
          "INSERT INTO run_claims (digest, frame, player)"
          " SELECT d, f, $3 FROM unnest($1::text[], $2::bigint[]) AS t(d, f)"
          " ON CONFLICT (digest, frame) DO NOTHING",
          textArray(digests), textArray(frames), job.player);
      const auto others = sub.exec_params(
          "SELECT count(*) FROM run_claims c"
          " JOIN unnest($1::text[], $2::bigint[]) AS t(d, f) ON c.digest = t.d AND c.frame = t.f"
          " WHERE c.player <> $3",
          textArray(digests), textArray(frames), job.player);
      if (others[0][0].as<long long>() > 0) {
        // Undoes the claims just inserted but keeps the outer transaction and its row lock, so the
        // refusal can still be written below.
        sub.abort();
        v = Verdict{};
        v.reason = "this run was submitted by another player";
      } else {
        const auto in = sub.exec_params(
            "INSERT INTO entries (id, board, player, score, bucket, frame, digest, at)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, clock_timestamp()) ON CONFLICT (board, digest, "
            "frame) DO NOTHING"
            " RETURNING id",
            job.id, key, job.player, v.score, scoreBucket(v.score), v.frame, v.digest);
        if (in.empty()) {
          sub.abort();
          v = Verdict{};
          v.reason = "this run is already on the board";
        } else {
          // Must stay in one unit with the insert above: rankOf() and boardTotal() rely on these
          // counts matching the entries.
          sub.exec_params(
              "INSERT INTO board_buckets (board, bucket, n) VALUES ($1, $2, 1)"
              " ON CONFLICT (board, bucket) DO UPDATE SET n = board_buckets.n + 1",
              key, scoreBucket(v.score));
          sub.commit();
        }
      }
    }
    if (v.accepted) {
      // clock_timestamp() and not now(), which stands still at the start of the transaction,
      // before the replay was played.
      w.exec_params(
          "UPDATE submissions SET state = 'accepted', decided_at = clock_timestamp(),"
          " attempts = attempts + 1 WHERE id = $1",
          job.id);
    } else {
      // A refused replay is not kept: nobody can watch it, and it is the bulk of the row.
      w.exec_params(
          "UPDATE submissions SET state = 'refused', reason = $2, replay = '',"
          " decided_at = clock_timestamp(), attempts = attempts + 1 WHERE id = $1",
          job.id, v.reason);
    }
    w.commit();
    if (out) *out = v;
    return true;
  } catch (const pqxx::broken_connection&) {
    throw StoreDown{};
  }
}

}  // namespace srv
