/*
 * Answers the server's HTTP API, apart from the socket layer: a parsed Request goes in and a
 * Response comes out, nearly always JSON. A request enters through handle, which turns exceptions
 * into error responses, then route picks a handler from the path's segments and the method.
 * Handlers check rate limits, token and fields before they touch the store, so a refused request
 * leaves no record there. Submitted replays are only screened as text here and stored as queued;
 * nothing in this code replays them. The handlers share the store, the limits, the rate counters
 * and two clocks, one for the calendar day and one for rate limiting.
 */
#include "api.h"

#include <sodium.h>

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "state/daily.h"

namespace srv {
namespace {

using nlohmann::json;

// Empty segments vanish, so "/v1//daily/" gives "v1" and "daily", the same as "/v1/daily". The
// parts are views into the caller's path, which must outlive them.
std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  while (at < path.size()) {
    if (path[at] == '/') {
      ++at;
      continue;
    }
    const size_t end = path.find('/', at);
    parts.push_back(path.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return parts;
}

// A positive id of at most 18 digits (fits in a bigint).
std::optional<long long> parseId(std::string_view s) {
  // Eighteen digits stay below the 19-digit maximum of long long, so the multiplication below
  // cannot overflow. Signs and spaces are refused, leading zeros are not: "007" is 7.
  if (s.empty() || s.size() > 18) return std::nullopt;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v <= 0) return std::nullopt;
  return v;
}

// A query number within [lo, hi], or the default when absent; nullopt when malformed.
std::optional<int> queryInt(const Request& r, const std::string& name, int lo, int hi, int def) {
  // The default is returned as it is, without a check against lo and hi.
  auto it = r.query.find(name);
  if (it == r.query.end()) return def;
  const std::string& s = it->second;
  // Six digits give at most 999999, which fits an int, so the range can be checked after the loop.
  // A minus sign is refused as a non-digit.
  if (s.empty() || s.size() > 6) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

Response jsonResponse(int status, const json& j) {
  Response r;
  r.status = status;
  // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler would
  // throw here and turn the answer into a 500.
  r.body = j.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

json entryJson(const Entry& e) {
  return {{"rank", e.rank},   {"entry", e.entry}, {"player", e.player},
          {"score", e.score}, {"frame", e.frame}, {"at", e.at}};
}

bool versionChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '-' || c == '+' || c == '_';
}

}  // namespace

Response errorResponse(int status, const std::string& message) {
  return jsonResponse(status, {{"error", message}});
}

// The store's name for a board: "daily" with day 2027-01-02 gives "daily:2027-01-02". Any other
// board name gives "all" and the day is ignored.
std::string boardKey(const std::string& board, const std::string& day) {
  return board == "daily" ? "daily:" + day : "all";
}

// Returns an empty string when the text passes, otherwise the reason shown to the player. The
// version is written only on success, and the pointer may be null. Size comes first, so the
// byte-by-byte scan is bounded.
std::string checkReplayText(std::string_view text, const Limits& limits, std::string* version) {
  if (text.size() > limits.maxReplay)
    return "the replay is over " + std::to_string(limits.maxReplay >> 20) + " MiB";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Carriage returns are refused too, so lines end in a bare newline and the exact comparisons
    // with "start" and "dev 1" below hold.
    if (!(u == '\n' || u == '\t' || (u >= 0x20 && u < 0x7f)))
      return "the replay is not text (a replay is printable ASCII, one record a line)";
  }
  if (text.rfind("herorun-replay ", 0) != 0) return "not a replay: no herorun-replay first line";
  // The header, up to `start`: the build, and whether it was a development session.
  size_t at = 0;
  bool started = false;
  std::string v;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // When the line has no newline, this lands one past the end of the text. The loop then stops,
    // and the later substr clamps the position because it would throw beyond the size.
    at = end + 1;
    if (line == "start") {
      started = true;
      break;
    }
    // Header lines of other kinds are passed over. If several version lines appear, the last one
    // counts.
    if (line.rfind("version ", 0) == 0) {
      v = std::string(line.substr(8));
      if (v.empty() || v.size() > 32) return "the replay's version line is not a version";
      for (char c : v)
        if (!versionChar(c)) return "the replay's version line is not a version";
    } else if (line == "dev 1") {
      return "a development session (--dev) cannot go on a board";
    }
  }
  if (!started) return "the replay is cut short: its header has no start line";
  if (v.empty()) return "the replay names no version";
  // The last line says how many frames ran: "end FRAMES EXIT".
  std::string_view rest = text.substr(std::min(at, text.size()));
  while (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  // Only what follows the start line is searched, so a header line cannot pass for the end line.
  // With a single line left there is no newline to find, and that whole line is taken.
  const size_t lastStart = rest.rfind('\n');
  const std::string_view last =
      lastStart == std::string_view::npos ? rest : rest.substr(lastStart + 1);
  if (last.rfind("end ", 0) != 0) return "the replay is cut short: it has no end line";
  long frames = 0;
  size_t i = 4;
  for (; i < last.size() && last[i] >= '0' && last[i] <= '9'; ++i) {
    frames = frames * 10 + (last[i] - '0');
    // Stopping at the first excess keeps a long run of digits from overflowing. With a limit of
    // 1000, "50000" stops at 5000 with one digit unread, and the check below refuses it.
    if (frames > limits.maxFrames) break;
  }
  // The digits start at index 4, after "end ", so an unmoved index means none were read.
  if (i == 4) return "the replay's end line has no frame count";
  if (frames > limits.maxFrames)
    return "the replay is longer than " + std::to_string(limits.maxFrames) + " frames";
  if (version) *version = v;
  return "";
}

// A token is the player's id, a dot and 64 lowercase hex digits, as registerPlayer builds it.
// Uppercase is refused, since the secret is hashed as text and another case would give another
// hash. The outputs are written only when every check has passed.
bool parseToken(std::string_view token, long long* player, std::string* secret) {
  const size_t dot = token.find('.');
  if (dot == std::string_view::npos) return false;
  auto id = parseId(token.substr(0, dot));
  const std::string_view s = token.substr(dot + 1);
  if (!id || s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  *player = *id;
  *secret = std::string(s);
  return true;
}

// 32 random bytes become 64 hex digits plus the terminating zero, hence 65. The raw bytes are
// wiped with sodium_memzero because a plain memset on a dying buffer may be optimized away.
std::string newSecret() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  return hex;
}

std::string hashSecret(std::string_view secret) {
  // The secret is 256 random bits, so a fast hash is as safe as a slow one (nothing to guess),
  // and costs nothing per request.
  unsigned char h[crypto_generichash_BYTES];
  // The hex text is hashed, not the bytes it stands for, and without a key. Changing the input
  // form or the hash length would stop tokens already given out from matching their stored hashes.
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(secret.data()),
                     secret.size(), nullptr, 0);
  char hex[2 * crypto_generichash_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, h, sizeof h);
  return hex;
}

// Finds the deepest nesting in one pass without building a tree: [[1]] gives 2, and {"a":"[["}
// gives 1 because brackets inside strings don't count. Beyond the limit it stops early and returns
// limit + 1, not the true depth. It does not check that the text is valid JSON.
int jsonDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

// The wall clock decides which day's board is current. Rate limits use the steady clock, which
// does not jump when the system time is set.
Api::Api(Store& store, Limits limits) : store_(store), limits_(limits) {
  utcNow = [] { return static_cast<int64_t>(std::time(nullptr)); };
  steadyNow = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
}

// True means refused, with a 429 filled into err for the caller to return; otherwise err is left
// alone. The key joins who and what, as in "player:7/submit", so reads, registrations and
// submissions are counted apart.
bool Api::limited(const std::string& key, double perMinute, Response* err) {
  int retry = 0;
  if (rates_.take(key, perMinute, steadyNow(), &retry)) return false;
  *err = errorResponse(429, "too many requests; try again in " + std::to_string(retry) + " s");
  err->retryAfter = retry;
  return true;
}

// Handlers are tried in order, so StoreDown must stay ahead of the general one to get its 503. The
// 500 carries a fixed text, and the exception's own message stays out of the answer.
Response Api::handle(const Request& r) {
  try {
    return route(r);
  } catch (const StoreDown&) {
    return errorResponse(503, "the database cannot be reached; nothing was kept, try again later");
  } catch (const std::exception&) {
    return errorResponse(500, "the server could not answer this request");
  }
}

Response Api::route(const Request& r) {
  const auto p = splitPath(r.path);
  if (p.empty() || p[0] != "v1") return errorResponse(404, "no such path (the API is under /v1)");
  // Answered before the rate limit and for any path under v1. A 204 has no body, so the content
  // type is cleared.
  if (r.method == "OPTIONS") {
    Response ok;
    ok.status = 204;
    ok.contentType.clear();
    return ok;
  }
  const bool get = r.method == "GET" || r.method == "HEAD", post = r.method == "POST";
  auto wrongMethod = [&](const char* allowed) {
    return errorResponse(405, std::string("this path takes ") + allowed);
  };
  Response err;
  // Reads are limited here in one place; the POST handlers apply their own limits under separate
  // keys.
  if (!post && limited("addr:" + r.address + "/read", limits_.readPerAddress, &err)) return err;
  const size_t n = p.size();
  if (n == 2 && p[1] == "players") return post ? registerPlayer(r) : wrongMethod("POST");
  if (n == 2 && p[1] == "submissions") return post ? submit(r) : wrongMethod("POST");
  if (n == 3 && p[1] == "submissions") {
    if (!get) return wrongMethod("GET");
    // A malformed id gets a 404, like an id that does not exist.
    auto id = parseId(p[2]);
    if (!id) return errorResponse(404, "no such submission");
    return submissionStatus(r, *id);
  }
  if (n == 2 && p[1] == "daily") return get ? daily() : wrongMethod("GET");
  if (n == 2 && p[1] == "health") return get ? health() : wrongMethod("GET");
  if (n == 4 && p[1] == "entries" && p[3] == "replay") {
    if (!get) return wrongMethod("GET");
    auto id = parseId(p[2]);
    if (!id) return errorResponse(404, "no such entry");
    return replay(*id);
  }
  if (n >= 3 && p[1] == "boards") {
    if (!get) return wrongMethod("GET");
    std::string boardName(p[2]), day;
    size_t at = 3;
    if (boardName == "daily") {
      // Today is the default. In /v1/boards/daily/2027-01-02/around/7 the day sits at index 3 and
      // moves the position to 4; without a day, "around" itself is at 3.
      day = game::dailyDay(utcNow());
      if (at < n && p[at] != "around") {
        day = std::string(p[at]);
        if (!game::isDailyDay(day)) return errorResponse(404, "no such day (days are YYYY-MM-DD)");
        ++at;
      }
    } else if (boardName != "all") {
      return errorResponse(404, "no such board (boards are all and daily)");
    }
    std::optional<long long> around;
    if (at < n) {
      // "around" must be followed by exactly one segment, the player's id, and end the path.
      if (p[at] != "around" || at + 2 != n) return errorResponse(404, "no such path");
      around = parseId(p[at + 1]);
      if (!around) return errorResponse(404, "no such player");
    }
    return board(r, boardName, day, around);
  }
  return errorResponse(404, "no such path");
}

Response Api::registerPlayer(const Request& r) {
  Response err;
  if (limited("addr:" + r.address + "/register", limits_.registerPerAddress, &err)) return err;
  if (!r.body.empty()) {
    const json j = json::parse(r.body, nullptr, false);
    if (j.is_discarded() || !j.is_object())
      return errorResponse(400, "registration takes no body, or {}");
  }
  // The secret leaves the server in this response alone. The store receives its hash, so a lost
  // token cannot be read back.
  const std::string secret = newSecret();
  const long long id = store_.addPlayer(hashSecret(secret));
  return jsonResponse(201, {{"player", id}, {"token", std::to_string(id) + "." + secret}});
}

std::optional<long long> Api::authenticate(const Request& r, Response* err) {
  const std::string& a = r.authorization;
  long long player = 0;
  std::string secret;
  // The longest valid header is 90 characters: 7 for the prefix, 18 for the id, the dot and 64 for
  // the secret. The substr is a temporary, which works because parseToken copies the secret out
  // before it goes.
  if (a.rfind("Bearer ", 0) != 0 || a.size() > 220 || !parseToken(a.substr(7), &player, &secret)) {
    *err = errorResponse(401, "this needs a player's token: Authorization: Bearer TOKEN");
    return std::nullopt;
  }
  const auto stored = store_.tokenHash(player);
  const std::string given = hashSecret(secret);
  // Sizes are compared first because sodium_memcmp reads the same length from both. It takes
  // constant time, so the delay does not tell how much of a hash matched. An unknown player and a
  // wrong secret get the same answer.
  if (!stored || stored->size() != given.size() ||
      sodium_memcmp(stored->data(), given.data(), given.size()) != 0) {
    *err = errorResponse(401, "the server does not know this token");
    return std::nullopt;
  }
  return player;
}

Response Api::submit(const Request& r) {
  Response err;
  // The address limit comes before authentication, so attempts with bad tokens count as well. The
  // player's limit has to wait until the token has named the player.
  if (limited("addr:" + r.address + "/submit", limits_.submitPerAddress, &err)) return err;
  auto player = authenticate(r, &err);
  if (!player) return err;
  if (limited("player:" + std::to_string(*player) + "/submit", limits_.submitPerPlayer, &err))
    return err;
  if (!r.contentEncoding.empty() && r.contentEncoding != "identity")
    return errorResponse(415, "send the body uncompressed");
  // Only the start is compared, so "application/json; charset=utf-8" is accepted.
  if (r.contentType.rfind("application/json", 0) != 0)
    return errorResponse(415, "the body is JSON: Content-Type: application/json");
  if (r.body.size() > limits_.maxBody)
    return errorResponse(413, "the body is over " + std::to_string(limits_.maxBody >> 20) + " MiB");
  // Measured before parsing, so a deeply nested body costs one short scan and no tree. A flat
  // object has depth 1.
  if (jsonDepth(r.body, 4) > 2) return errorResponse(400, "the body is one flat JSON object");
  const json j = json::parse(r.body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return errorResponse(400, "the body is not JSON");
  NewSubmission s;
  s.player = *player;
  // Points into j, so j must stay unchanged while the fields are read. Null means the key is
  // absent; a JSON null gives a real pointer and then fails the type check.
  auto field = [&](const char* name) -> const json* {
    auto it = j.find(name);
    return it == j.end() ? nullptr : &*it;
  };
  const json* board = field("board");
  if (!board || !board->is_string() || (*board != "all" && *board != "daily"))
    return errorResponse(400, "board must be \"all\" or \"daily\"");
  s.board = board->get<std::string>();
  const json* run = field("run");
  // The type is checked before the value is read, so 3.0 is refused as a float. The range makes
  // the later cast to int lossless.
  if (!run || !run->is_number_integer() || run->get<long long>() < 0 ||
      run->get<long long>() > 100000)
    return errorResponse(400, "run must be the run's index in the session, from 0");
  s.run = static_cast<int>(run->get<long long>());
  const json* score = field("score");
  if (!score || !score->is_number() || !std::isfinite(score->get<double>()))
    return errorResponse(400, "score must be a number");
  s.claimed = score->get<double>();
  const json* rep = field("replay");
  if (!rep || !rep->is_string()) return errorResponse(400, "replay must be the replay's text");
  s.replay = rep->get<std::string>();
  // Measures the decoded text, which is shorter than in the body, where each newline is written as
  // two characters. Checked here to answer 413; checkReplayText would give the same reason as a
  // 422.
  if (s.replay.size() > limits_.maxReplay)
    return errorResponse(413,
                         "the replay is over " + std::to_string(limits_.maxReplay >> 20) + " MiB");
  if (std::string why = checkReplayText(s.replay, limits_, &s.version); !why.empty())
    return errorResponse(422, why);
  // The hash covers the exact replay text: 32 bytes, written as 64 hex digits and a terminating
  // zero.
  unsigned char h[32];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(s.replay.data()),
                     s.replay.size(), nullptr, 0);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, h, sizeof h);
  s.replayHash = hex;
  bool repeat = false;
  const long long id = store_.submit(s, &repeat);
  // For a repeat the id is looked up for its present state, which may already be decided, and the
  // answer is 200 instead of 202.
  if (repeat) {
    auto view = store_.submission(id);
    json out = {{"submission", id}, {"status", view ? view->status : "queued"}};
    if (view && !view->reason.empty()) out["reason"] = view->reason;
    return jsonResponse(200, out);
  }
  json out = {{"submission", id}, {"status", "queued"}};
  // An unknown build does not refuse the submission, which is already stored; it only adds a note.
  if (!store_.hasBuild(s.version))
    out["note"] = "no verifier has build " + s.version + " yet; kept until one does";
  return jsonResponse(202, out);
}

Response Api::submissionStatus(const Request& r, long long id) {
  Response err;
  auto player = authenticate(r, &err);
  if (!player) return err;
  auto s = store_.submission(id);
  // Someone else's submission gets the same 404 as one that does not exist, so ids reveal nothing
  // about other players.
  if (!s || s->player != *player) return errorResponse(404, "no such submission of this player");
  json out = {{"submission", s->id}, {"status", s->status}};
  if (!s->reason.empty()) out["reason"] = s->reason;
  if (s->status == "accepted") {
    out["board"] = s->board;
    if (!s->day.empty()) out["day"] = s->day;
    out["entry"] = s->entry;
    out["rank"] = s->rank;
    out["score"] = s->score;
  }
  return jsonResponse(200, out);
}

// With a player given, the page is the entries around that player and "span" is read; otherwise it
// is the top and "limit" is read. Values out of range get a 400 instead of being clamped.
Response Api::board(const Request& r, const std::string& board, const std::string& day,
                    std::optional<long long> around) {
  const std::string key = boardKey(board, day);
  json out = {{"board", board}};
  if (board == "daily") out["day"] = day;
  BoardPage page;
  if (around) {
    auto span = queryInt(r, "span", 0, limits_.maxSpan, limits_.defaultSpan);
    if (!span)
      return errorResponse(400, "span is a number from 0 to " + std::to_string(limits_.maxSpan));
    auto found = store_.around(key, *around, *span);
    if (!found) return errorResponse(404, "this player has no entry on this board");
    page = *found;
    out["player"] = *around;
    out["rank"] = page.playerRank;
  } else {
    auto limit = queryInt(r, "limit", 1, limits_.topLimit, limits_.topLimit);
    if (!limit)
      return errorResponse(400, "limit is a number from 1 to " + std::to_string(limits_.topLimit));
    page = store_.top(key, *limit);
  }
  out["total"] = page.total;
  // Set before the loop so that an empty board still answers with an empty array; without it the
  // key would be absent.
  out["entries"] = json::array();
  for (const Entry& e : page.entries) out["entries"].push_back(entryJson(e));
  return jsonResponse(200, out);
}

Response Api::daily() {
  // The clock is read once and the seed comes from that same day, so the two agree even at
  // midnight.
  const std::string day = game::dailyDay(utcNow());
  return jsonResponse(
      200,
      {{"day", day}, {"seed", game::dailySeed(day)}, {"graceSeconds", limits_.dailyGraceSeconds}});
}

Response Api::health() {
  // Both store calls must return before "ok" is sent; a StoreDown from either becomes a 503 in
  // handle.
  return jsonResponse(200,
                      {{"ok", true}, {"builds", store_.builds()}, {"queued", store_.queued()}});
}

// Takes no token, so anyone can fetch an entry's replay. The ASCII charset matches what
// checkReplayText lets in.
Response Api::replay(long long entry) {
  auto text = store_.entryReplay(entry);
  if (!text) return errorResponse(404, "no such entry");
  Response r;
  r.body = *text;
  r.contentType = "text/plain; charset=us-ascii";
  return r;
}

}  // namespace srv
