// The front over real HTTP: what a bad request gets, the token's life, the rate limits, and the
// boards' order and ranks against a brute-force ranking.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "server_fixture.h"

namespace {

using srvtest::json;

// One row of the table below, filled in by position, so a new field goes at the end or every row
// shifts. Rows that leave out the last two members get the registered player's token and no extra
// headers. An empty token means the player's own, while withToken = false sends no Authorization
// header at all.
struct Bad {
  const char* name;
  const char* method;
  std::string path;
  std::string body;
  std::string contentType = "application/json";
  bool withToken = true;
  int status;
  const char* says;        // part of the error line
  std::string token = "";  // overrides the player's
  httplib::Headers extra = {};
};

// Runs the rows in order against one server and one registered player. Every POST in the table is
// refused, and the later rows depend on that: submission 5 and entry 5 must not exist, and player
// 1 must have no entry. A row that is accepted would need a server of its own.
TEST(Api, BadRequestsGetAClearStatusAndLine) {
  srvtest::Server s;
  const std::string token = s.registerPlayer();
  // A token is the player's id, a dot and the secret. This keeps everything up to and including
  // the dot and swaps in 64 letters, so the form and the player are right and only the secret is
  // wrong. It therefore fails on the secret, not on parsing as "17.xyz" does.
  const std::string otherSecret =
      std::string(token.substr(0, token.find('.') + 1)) + std::string(64, 'a');
  const std::string replay = srvtest::autoplay(6, 18000).replay;
  // A well-formed submission with a real replay. Each body row below spoils one thing in it, so
  // the error can only be about that field.
  const json good = {{"board", "all"}, {"run", 0}, {"score", 845.0}, {"replay", replay}};
  // Works on a copy, so one row's change does not leak into the next. A value of the wrong type
  // and a missing key are separate cases, hence the second helper.
  auto with = [&](const char* key, const json& v) {
    json j = good;
    j[key] = v;
    return j.dump();
  };
  auto without = [&](const char* key) {
    json j = good;
    j.erase(key);
    return j.dump();
  };
  // Numeric limits are probed one step outside: 0 and 101 for a limit of 1 to 100, 51 for a span
  // of up to 50. The oversized body is 7 << 20 = 7,340,032 spaces. A wrong secret and an unknown
  // player must get the same words, so an answer does not tell which ids exist. GET and DELETE
  // rows have a body and content type only to fill the positions; the loop does not send them.
  const std::vector<Bad> cases = {
      {"not JSON", "POST", "/v1/submissions", "{board:", "application/json", true, 400, "not JSON"},
      {"a JSON array", "POST", "/v1/submissions", "[1,2]", "application/json", true, 400,
       "not JSON"},
      {"nested deep", "POST", "/v1/submissions", std::string(5000, '[') + std::string(5000, ']'),
       "application/json", true, 400, "flat"},
      {"no board", "POST", "/v1/submissions", without("board"), "application/json", true, 400,
       "board"},
      {"an unknown board", "POST", "/v1/submissions", with("board", "weekly"), "application/json",
       true, 400, "board"},
      {"run as text", "POST", "/v1/submissions", with("run", "0"), "application/json", true, 400,
       "run"},
      {"a negative run", "POST", "/v1/submissions", with("run", -1), "application/json", true, 400,
       "run"},
      {"a fractional run", "POST", "/v1/submissions", with("run", 0.5), "application/json", true,
       400, "run"},
      {"score as text", "POST", "/v1/submissions", with("score", "845"), "application/json", true,
       400, "score"},
      {"no replay", "POST", "/v1/submissions", without("replay"), "application/json", true, 400,
       "replay"},
      {"replay as a number", "POST", "/v1/submissions", with("replay", 7), "application/json", true,
       400, "replay"},
      {"no token", "POST", "/v1/submissions", good.dump(), "application/json", false, 401, "token"},
      {"a wrong secret", "POST", "/v1/submissions", good.dump(), "application/json", true, 401,
       "does not know", otherSecret},
      {"an unknown player", "POST", "/v1/submissions", good.dump(), "application/json", true, 401,
       "does not know", "999." + std::string(64, 'b')},
      {"a malformed token", "POST", "/v1/submissions", good.dump(), "application/json", true, 401,
       "token", "17.xyz"},
      {"form data", "POST", "/v1/submissions", "board=all", "application/x-www-form-urlencoded",
       true, 415, "JSON"},
      {"compressed",
       "POST",
       "/v1/submissions",
       good.dump(),
       "application/json",
       true,
       415,
       "uncompressed",
       "",
       {{"Content-Encoding", "gzip"}}},
      {"a body over the limit", "POST", "/v1/submissions", std::string(7u << 20, ' '),
       "application/json", true, 413, "over"},
      {"registration with a body that is not JSON", "POST", "/v1/players", "hello",
       "application/json", false, 400, "no body"},
      {"an unknown path", "GET", "/v1/nothing", "", "", false, 404, "no such path"},
      {"outside the API", "GET", "/", "", "", false, 404, "/v1"},
      {"a POST elsewhere", "POST", "/v1/boards/all", "{}", "application/json", false, 405, "GET"},
      {"a GET of submissions", "GET", "/v1/submissions", "", "", false, 405, "POST"},
      {"a DELETE", "DELETE", "/v1/players", "", "", false, 405, "POST"},
      {"an unknown board to read", "GET", "/v1/boards/weekly", "", "", false, 404, "no such board"},
      {"a day that is no date", "GET", "/v1/boards/daily/2027-02-30", "", "", false, 404,
       "no such day"},
      {"a day in another form", "GET", "/v1/boards/daily/20270101", "", "", false, 404,
       "no such day"},
      {"a limit past 100", "GET", "/v1/boards/all?limit=101", "", "", false, 400, "limit"},
      {"a limit of 0", "GET", "/v1/boards/all?limit=0", "", "", false, 400, "limit"},
      {"a limit as text", "GET", "/v1/boards/all?limit=ten", "", "", false, 400, "limit"},
      {"a span past 50", "GET", "/v1/boards/all/around/1?span=51", "", "", false, 400, "span"},
      {"around no player", "GET", "/v1/boards/all/around/x", "", "", false, 404, "no such player"},
      {"around a player with no entry", "GET", "/v1/boards/all/around/1", "", "", false, 404,
       "no entry"},
      {"a path past around", "GET", "/v1/boards/all/around/1/more", "", "", false, 404,
       "no such path"},
      {"an entry id too long", "GET", "/v1/entries/99999999999999999999/replay", "", "", false, 404,
       "no such entry"},
      {"an entry that is none", "GET", "/v1/entries/5/replay", "", "", false, 404, "no such entry"},
      {"a submission of nobody", "GET", "/v1/submissions/5", "", "", true, 404, "no such"},
      {"a long path", "GET", "/v1/" + std::string(6000, 'a'), "", "", false, 404, "no such path"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Headers h = c.extra;
    // The headers start from the row's extras, and the token is added unless the row is about
    // having none.
    if (c.withToken) h.emplace("Authorization", "Bearer " + (c.token.empty() ? token : c.token));
    const std::string m = c.method;
    // Only POST and DELETE are told apart; any other method name is sent as a GET, so a row for
    // another method needs a branch here.
    httplib::Result res = m == "POST"
                              ? s.client->Post(c.path.c_str(), h, c.body, c.contentType.c_str())
                          : m == "DELETE" ? s.client->Delete(c.path.c_str(), h)
                                          : s.client->Get(c.path.c_str(), h);
    // The result is false when no HTTP answer came at all. ASSERT leaves the whole test, so the
    // rows after this one do not run.
    ASSERT_TRUE(res) << "no answer";
    EXPECT_EQ(res->status, c.status) << res->body;
    // With exceptions off, a body that is not JSON gives a discarded value, which fails
    // is_object() and is printed, instead of throwing out of the test.
    const json j = json::parse(res->body, nullptr, false);
    ASSERT_TRUE(j.is_object()) << res->body;
    // A missing "error" key reads as empty text and so fails the search. Only a part is compared,
    // which leaves the rest of the wording free to change.
    EXPECT_NE(j.value("error", "").find(c.says), std::string::npos) << res->body;
  }
  // Still serving.
  int st = 0;
  EXPECT_EQ(s.get("/v1/health", "", &st)["ok"], true);
  EXPECT_EQ(st, 200);
}

// Bytes that are not HTTP at all, straight on the socket: the front answers or hangs up, and goes
// on serving.
TEST(Api, GarbageOnTheSocketLeavesTheFrontServing) {
  srvtest::Server s;
  // Several of these lie about the length of the body: a negative one, one above the largest
  // 64-bit number (about 1.8e19) and a chunk size that is not hexadecimal. Others are an unknown
  // HTTP version, a header name of 100,000 bytes and a path of 20,001.
  const std::vector<std::string> sends = {
      "\x00\x01\x02\xff\r\n\r\n",
      "GET\r\n\r\n",
      "GET /v1/health HTTP/9.9\r\n\r\n",
      "POST /v1/submissions HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
      "POST /v1/submissions HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
      "POST /v1/submissions HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
      "GET /v1/health HTTP/1.1\r\n" + std::string(100000, 'X') + ": y\r\n\r\n",
      "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n",
  };
  for (const std::string& bytes : sends) {
    // A plain socket is used because an HTTP client builds well-formed requests itself and could
    // not send these.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(s.front.bound()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // A read that gets nothing for 2 seconds returns -1, which ends the loop below, so a silent
    // front cannot hang the test.
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    (void)!write(fd, bytes.data(), bytes.size());
    // Closes only the sending half. The front sees the end of the input instead of waiting for a
    // body that never comes, and its answer can still be read.
    shutdown(fd, SHUT_WR);
    char buf[4096];
    std::string got;
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    close(fd);
    // No bytes back counts as a hang-up and is allowed. rfind with position 0 is a starts-with
    // test, so "HTTP/1.1 400 ..." passes while a 200 or a 500 fails.
    if (!got.empty()) {
      EXPECT_EQ(got.rfind("HTTP/1.1 4", 0), 0u) << got.substr(0, 200);
    }
  }
  int st = 0;
  EXPECT_EQ(s.get("/v1/health", "", &st)["ok"], true);
  EXPECT_EQ(st, 200);
}

TEST(Api, TheTokenIsGivenOnceAndKeptOnlyAsItsHash) {
  srvtest::Server s;
  auto res = s.client->Post("/v1/players", "", "application/json");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 201) << res->body;
  const json j = json::parse(res->body);
  const std::string token = j["token"];
  const long long player = j["player"];
  long long id = 0;
  std::string secret;
  // The id inside the token must be the one the answer names, since later requests send only the
  // token.
  ASSERT_TRUE(srv::parseToken(token, &id, &secret));
  EXPECT_EQ(id, player);
  // Reads the table on a connection of its own, to see what is really stored and not what the API
  // says.
  pqxx::connection c(s.db);
  pqxx::read_transaction w(c);
  const auto row = w.exec_params("SELECT token_hash FROM players WHERE id = $1", player);
  ASSERT_EQ(row.size(), 1u);
  const std::string stored = row[0][0].c_str();
  EXPECT_EQ(stored, srv::hashSecret(secret));
  // The comparison above would also hold if hashSecret returned its input or carried it along;
  // this one rules that out.
  EXPECT_EQ(stored.find(secret), std::string::npos);
  // Nothing else the server answers carries it.
  for (const char* path : {"/v1/health", "/v1/boards/all", "/v1/daily"}) {
    // The token goes along with the request, so an answer that echoed its headers would be caught.
    auto r = s.client->Get(path, {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body.find(secret), std::string::npos) << path;
  }
  // Two registrations never share a secret.
  EXPECT_NE(s.registerPlayer(), token);
}

TEST(Api, RateLimitsPerAddressAndPlayerSayWhenToComeBack) {
  srv::Limits limits;
  limits.registerPerAddress = 3;
  limits.submitPerPlayer = 2;
  limits.readPerAddress = 5;
  srvtest::Server s(limits);
  // Uses up the address's three registrations, so the next one must get 429.
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(s.registerPlayer().empty());
  auto res = s.client->Post("/v1/players", "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 429);
  EXPECT_GE(std::stoi(res->get_header_value("Retry-After")), 1);
  // Per player: a third submission within the minute is refused, whoever's address.
  pqxx::connection c(s.db);
  // Registration is exhausted for this address by now, so the player is put into the table
  // directly, with the hash of a secret the test knows. It must be committed before the front's
  // own connection can see it.
  pqxx::work w(c);
  w.exec("INSERT INTO players (id, token_hash) VALUES (100, '" +
         srv::hashSecret(std::string(64, 'c')) + "')");
  w.commit();
  const std::string t = "100." + std::string(64, 'c');
  const json body = {{"board", "all"}, {"run", 0}, {"score", 1.0}, {"replay", "nonsense"}};
  // The replay is nonsense, so the first two get 422, yet they still count: with a limit of 2 the
  // third is stopped before its content matters.
  EXPECT_EQ(s.submit(t, body)->status, 422);
  EXPECT_EQ(s.submit(t, body)->status, 422);
  EXPECT_EQ(s.submit(t, body)->status, 429);
  int st = 0;
  // st keeps only the last status, so this checks that the fifth read, the last one allowed, still
  // passes. The seven POSTs above did not use up the reads.
  for (int i = 0; i < 5; ++i) s.get("/v1/daily", "", &st);
  EXPECT_EQ(st, 200);
  s.get("/v1/daily", "", &st);
  EXPECT_EQ(st, 429);
}

TEST(Api, PreflightsAnswerTheBrowsersQuestions) {
  srvtest::Server s;
  // A browser sends this by itself before a cross-origin POST with these headers, and without the
  // token, so it has to be answered without one.
  auto res = s.client->Options("/v1/submissions",
                               {{"Origin", "http://127.0.0.1:9000"},
                                {"Access-Control-Request-Method", "POST"},
                                {"Access-Control-Request-Headers", "authorization,content-type"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 204);
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
  // Authorization has to be named: browsers do not let a "*" in this header cover it.
  EXPECT_NE(res->get_header_value("Access-Control-Allow-Headers").find("Authorization"),
            std::string::npos);
  EXPECT_NE(res->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
}

// Entries put straight into the tables (as a verifier would), with ties, then read back through
// the API: the order, every rank and the neighbours agree with sorting them by hand.
TEST(Boards, RanksAndNeighboursMatchASortedList) {
  srvtest::Server s;
  struct Row {
    long long id, player;
    double score;
  };
  std::vector<Row> rows;
  std::mt19937 rng(7);
  // 61 possible scores for 300 entries make ties certain. Multiples of 2.5 are exact in binary, so
  // equal scores stay equal through the database.
  std::uniform_int_distribution<int> pick(0, 60), who(1, 40);
  {
    pqxx::connection c(s.db);
    pqxx::work w(c);
    w.exec("INSERT INTO players (id, token_hash) SELECT g, 'x' FROM generate_series(1, 40) g");
    for (long long id = 1; id <= 300; ++id) {
      // Few distinct scores, so many ties, across bands of 10 and inside them.
      const double score = pick(rng) * 2.5;
      const long long player = who(rng);
      rows.push_back({id, player, score});
      w.exec_params(
          "INSERT INTO submissions (id, player, board, run, claimed, version, replay_hash, replay,"
          " state) VALUES ($1, $2, 'all', 0, $3, '1.0.0', $4, 'r', 'accepted')",
          id, player, score, std::to_string(id));
      w.exec_params(
          "INSERT INTO entries (id, board, player, score, bucket, frame, digest)"
          " VALUES ($1, 'all', $2, $3, $4, $1, $5)",
          id, player, score, srv::scoreBucket(score), std::to_string(id));
      // The first entry in a band inserts a count of 1 and later ones add to it. Ranks are summed
      // from these counts, so an entry left out here would shift the rank of those in lower bands.
      w.exec_params(
          "INSERT INTO board_buckets VALUES ('all', $1, 1)"
          " ON CONFLICT (board, bucket) DO UPDATE SET n = board_buckets.n + 1",
          srv::scoreBucket(score));
    }
    w.commit();
  }
  // Higher scores come first and ties go to the lower id: entries 4 and 9 with 50 each rank in
  // that order. Ids are unique, so the order is total and an unstable sort gives one result.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.score != b.score ? a.score > b.score : a.id < b.id;
  });
  // Without a limit the page holds 100 entries, while total still counts the whole board.
  const json top = s.get("/v1/boards/all");
  EXPECT_EQ(top["total"], 300);
  ASSERT_EQ(top["entries"].size(), 100u);
  for (size_t i = 0; i < 100; ++i) {
    EXPECT_EQ(top["entries"][i]["entry"], rows[i].id) << i;
    // Tied entries get ranks of their own, one after another, and do not share one.
    EXPECT_EQ(top["entries"][i]["rank"], i + 1) << i;
  }
  EXPECT_EQ(s.get("/v1/boards/all?limit=3")["entries"].size(), 3u);
  for (long long player = 1; player <= 40; ++player) {
    SCOPED_TRACE(player);
    auto best =
        std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.player == player; });
    int st = 0;
    const json a = s.get("/v1/boards/all/around/" + std::to_string(player) + "?span=3", "", &st);
    // A player the generator never drew has no entry, and the API must say so with 404.
    if (best == rows.end()) {
      EXPECT_EQ(st, 404);
      continue;
    }
    const long long rank = best - rows.begin() + 1;
    EXPECT_EQ(a["rank"], rank);
    // The window is cut at the ends of the board, not moved: with a span of 3, rank 2 gives 1 to 5
    // and rank 299 gives 296 to 300, five entries each.
    const long long from = std::max(1LL, rank - 3), to = std::min(300LL, rank + 3);
    ASSERT_EQ(a["entries"].size(), static_cast<size_t>(to - from + 1)) << a.dump();
    for (long long r = from; r <= to; ++r) {
      const json& e = a["entries"][static_cast<size_t>(r - from)];
      EXPECT_EQ(e["rank"], r);
      EXPECT_EQ(e["entry"], rows[static_cast<size_t>(r - 1)].id);
    }
  }
}

}  // namespace
