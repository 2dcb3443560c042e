#pragma once
// The HTTP API of the boards (docs/ONLINE.md is its contract), as a pure function of a request:
// routing, every check of what a client sent, and the JSON answers. The database sits behind
// the Store interface, so this file never sees SQL and the fuzzer drives it without one.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rate_limit.h"

namespace srv {

struct Limits {
  size_t maxBody = 6u << 20;
  size_t maxReplay = 4u << 20;
  long maxFrames = 432000;  // two hours at 60 frames a second
  // Requests a minute.
  double registerPerAddress = 10, submitPerPlayer = 20, submitPerAddress = 60, readPerAddress = 600;
  int64_t dailyGraceSeconds = 3600;
  int topLimit = 100, maxSpan = 50, defaultSpan = 5;
};

struct Request {
  std::string method, path;
  std::map<std::string, std::string> query;
  std::string authorization, contentType, contentEncoding;
  std::string body;
  std::string address;
};

struct Response {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  int retryAfter = 0;  // seconds, for 429
};

// One board: "all", or "daily:YYYY-MM-DD".
std::string boardKey(const std::string& board, const std::string& day);

struct Entry {
  long long rank = 0, entry = 0, player = 0, frame = 0;
  double score = 0;
  std::string at;  // ISO 8601 UTC
};
struct BoardPage {
  long long total = 0;
  long long playerRank = 0;  // around: the player's best entry's rank
  std::vector<Entry> entries;
};
struct NewSubmission {
  long long player = 0;
  std::string board;  // all | daily
  int run = 0;
  double claimed = 0;
  std::string version, replay, replayHash;
};
struct SubmissionView {
  long long id = 0, player = 0, entry = 0, rank = 0;
  std::string status, reason, board, day;
  double score = 0;
};

// What the API needs of the database. Every call may throw StoreDown when it cannot be reached.
struct StoreDown {};
class Store {
 public:
  virtual ~Store() = default;
  virtual long long addPlayer(const std::string& tokenHash) = 0;
  virtual std::optional<std::string> tokenHash(long long player) = 0;
  // Queues a submission; a repeat of the same (player, replay, run, board, score) gives the earlier
  // id with *repeat set.
  virtual long long submit(const NewSubmission& s, bool* repeat) = 0;
  virtual std::optional<SubmissionView> submission(long long id) = 0;
  virtual bool hasBuild(const std::string& version) = 0;
  virtual std::vector<std::string> builds() = 0;
  virtual long long queued() = 0;
  virtual BoardPage top(const std::string& key, int limit) = 0;
  virtual std::optional<BoardPage> around(const std::string& key, long long player, int span) = 0;
  virtual std::optional<std::string> entryReplay(long long entry) = 0;
};

// The first thing wrong with a replay's text as a submission, in one line (empty: nothing the
// front can see). Sets *version to its build. The verifier plays it; this only refuses early
// what cannot be a player's run or is over the limits.
std::string checkReplayText(std::string_view text, const Limits& limits, std::string* version);

// A token is "PLAYER.SECRET": the player's id and 64 hex digits.
bool parseToken(std::string_view token, long long* player, std::string* secret);
std::string newSecret();                          // 64 hex digits from the system's randomness
std::string hashSecret(std::string_view secret);  // BLAKE2b-256, hex

// Depth of nesting of a JSON text, scanning strings properly; stops counting past `limit`.
int jsonDepth(std::string_view text, int limit);

class Api {
 public:
  Api(Store& store, Limits limits = {});
  Response handle(const Request& r);
  // Seconds since 1970 (UTC) and a monotonic clock for the rate limits; tests set their own.
  std::function<int64_t()> utcNow;
  std::function<double()> steadyNow;

 private:
  Response route(const Request& r);
  Response registerPlayer(const Request& r);
  Response submit(const Request& r);
  Response submissionStatus(const Request& r, long long id);
  Response board(const Request& r, const std::string& board, const std::string& day,
                 std::optional<long long> around);
  Response daily();
  Response health();
  Response replay(long long entry);
  // The player a request's token names, or an error response.
  std::optional<long long> authenticate(const Request& r, Response* err);
  bool limited(const std::string& key, double perMinute, Response* err);
  Store& store_;
  Limits limits_;
  RateLimiter rates_;
};

Response errorResponse(int status, const std::string& message);

}  // namespace srv
