// Every way of bending a real replay that the boards must refuse: not one of them may be
// accepted, while the untouched replay is. The cases that keep the run played alike use the run
// not yet on the board, so that only the check they are about can refuse them.
#include <optional>
#include <regex>

#include "server_fixture.h"

namespace {

using srvtest::json;

// Replaces the first line that starts with `prefix` by `line`.
std::string withLine(std::string text, const std::string& prefix, const std::string& line) {
  // The newline in the search ties the prefix to the start of a line, so the text's very first
  // line is never matched. Without a match the text comes back unchanged.
  const size_t at = text.find("\n" + prefix);
  if (at == std::string::npos) return text;
  const size_t end = text.find('\n', at + 1);
  // Both newlines around the old line stay. The new line may itself hold a newline, which turns
  // one line into two.
  return text.replace(at + 1, end - at - 1, line);
}

// The text with every record line `FRAME KIND ...` for which keep() is false removed, and each
// record passed through edit().
std::string mapRecords(const std::string& text,
                       const std::function<std::string(long, const std::string&)>& edit) {
  // Only lines after "start" that begin with a digit count as records and reach edit(); the header
  // and the end line are copied as they are. Every line written gets a newline, even if the text's
  // last one had none.
  std::string out;
  bool body = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // The cast keeps isdigit defined for bytes above 127, which may be negative as plain char.
    // stol then reads the frame number and stops at the space behind it.
    if (body && !line.empty() && isdigit(static_cast<unsigned char>(line[0]))) {
      line = edit(std::stol(line), line);
      // An empty result is how edit() drops a record.
      if (line.empty()) continue;
    }
    if (line == "start") body = true;
    out += line + "\n";
  }
  return out;
}

// Cut after the records of frame `last`, with an end line saying `frames` ran.
std::string cutAt(const std::string& text, long last, long frames) {
  std::string t =
      mapRecords(text, [&](long f, const std::string& l) { return f <= last ? l : std::string(); });
  // The old end line goes but the newline before it stays, so the new one starts a line. cutAt(t,
  // 6000, 21000) keeps the records up to frame 6000 and still claims 21000 frames.
  const size_t endLine = t.rfind("\nend ");
  if (endLine != std::string::npos) t.resize(endLine + 1);
  return t + "end " + std::to_string(frames) + " frames\n";
}

// One row of the table below. A null edit sends the real replay, so that only the board, run,
// score or player is wrong. An empty reason is found in any text, so such a row checks the status
// alone.
struct Case {
  const char* name;
  std::function<std::string(const std::string&)> edit;
  std::string board = "all";
  int run = 0;
  std::optional<double> score;  // claimed; unset: the run's own
  bool otherPlayer = false;     // submitted by the second player
  int httpStatus = 202;         // what the front answers at once
  const char* reason = "";      // part of the refusal (queued cases: of the note)
};

TEST(Tampered, NoTamperedSubmissionIsAccepted) {
  const auto& rec = srvtest::autoplay(6, 18000);
  const json ends = rec.report["runEnds"];
  // The control puts run 0 on the board; run 1 stays off it for the cases that need a run not yet
  // there.
  ASSERT_EQ(ends.size(), 2u) << "the fixture session needs two runs";
  const double score0 = ends[0]["score"], score1 = ends[1]["score"];
  const long end0 = ends[0]["frame"];
  srv::Limits limits;
  limits.submitPerPlayer = limits.submitPerAddress = 0;  // this test sends more than a minute's
  srvtest::Server s(limits);
  const std::string a = s.registerPlayer(), b = s.registerPlayer();
  // The untouched replay of player A, run 0: accepted (the control).
  auto res = s.submit(a, {{"board", "all"}, {"run", 0}, {"score", score0}, {"replay", rec.replay}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 202) << res->body;
  ASSERT_EQ(s.drain(), 1);
  json first = s.get("/v1/submissions/1", a);
  ASSERT_EQ(first["status"], "accepted") << first.dump();

  const std::string& r = rec.replay;
  // Two rows cut the replay 30 and 60 frames after the end of run 0: the text then differs from
  // the accepted one while the run in it is the same.
  const std::vector<Case> cases = {
      {"touch moved",
       [](const std::string& t) {
         // From frame 3000 on, the first coordinate of each touch moves by 300 and wraps at 1280:
         // 1100 becomes 120. A record that does not match the whole pattern is left alone.
         return mapRecords(t, [](long f, const std::string& l) {
           if (f < 3000 || l.find(" f ") == std::string::npos) return l;
           std::smatch m;
           static const std::regex xy(R"((\d+ f [dmut] \d+ )(\d+)( \d+))");
           if (!std::regex_match(l, m, xy)) return l;
           return m[1].str() + std::to_string((std::stol(m[2]) + 300) % 1280) + m[3].str();
         });
       },
       "all", 0, std::nullopt, false, 202, "parted"},
      {"touches dropped",
       [](const std::string& t) {
         return mapRecords(t, [](long f, const std::string& l) {
           return f > 2000 && l.find(" f ") != std::string::npos ? std::string() : l;
         });
       },
       "all", 0, std::nullopt, false, 202, "parted"},
      {"seed", [](const std::string& t) { return withLine(t, "seed ", "seed 5"); }, "all", 0,
       std::nullopt, false, 202, "parted"},
      {"setting added",
       [](const std::string& t) {
         // The digests line is written back with a setting line after it, so the header gains a
         // line and loses none.
         return withLine(t, "digests ", "digests 60\nsetting gold float 99999");
       },
       "all", 0, std::nullopt, false, 202, "parted"},
      {"frames per second", [](const std::string& t) { return withLine(t, "fps ", "fps 30"); },
       "all", 0, std::nullopt, false, 202, ""},
      {"a digest edited",
       [](const std::string& t) {
         // Captured by reference, so that only the first digest record at or after frame 1200
         // changes. Its last character becomes 0, or 1 if it was 0, so it always differs from the
         // recorded one.
         bool done = false;
         return mapRecords(t, [&](long f, const std::string& l) {
           if (done || f < 1200 || l.find(" h ") == std::string::npos) return l;
           done = true;
           std::string e = l;
           e.back() = e.back() == '0' ? '1' : '0';
           return e;
         });
       },
       "all", 1, std::nullopt, false, 202, "parted"},
      {"digests removed",
       [](const std::string& t) {
         return mapRecords(t, [](long, const std::string& l) {
           return l.find(" h ") != std::string::npos ? std::string() : l;
         });
       },
       "all", 1, std::nullopt, false, 202, "every digest"},
      {"score raised", nullptr, "all", 1, score1 + 1, false, 202, "not the claimed"},
      {"score of the other run", nullptr, "all", 0, score1, false, 202, "not the claimed"},
      {"no such run", nullptr, "all", 2, std::nullopt, false, 202, "there is no run 2"},
      {"another player's run", nullptr, "all", 0, std::nullopt, true, 202, "another player"},
      {"another player's other run", nullptr, "all", 1, std::nullopt, true, 202, "another player"},
      {"another player's run, cut to it",
       [end0](const std::string& t) { return cutAt(t, end0 + 30, end0 + 30); }, "all", 0,
       std::nullopt, true, 202, "another player"},
      {"the same run again",
       [end0](const std::string& t) { return cutAt(t, end0 + 60, end0 + 60); }, "all", 0,
       std::nullopt, false, 202, "already on the board"},
      {"an ordinary run on the daily board", nullptr, "daily", 1, std::nullopt, false, 202,
       "not a daily"},
      {"cut short", [](const std::string& t) { return t.substr(0, t.size() / 2); }, "all", 0,
       std::nullopt, false, 422, "cut short"},
      {"cut short, end line kept", [](const std::string& t) { return cutAt(t, 6000, 21000); },
       "all", 0, std::nullopt, false, 202, "every digest"},
      {"header cut", [](const std::string& t) { return t.substr(0, 40); }, "all", 0, std::nullopt,
       false, 422, "cut short"},
      {"oversized",
       [](const std::string& t) {
         // Takes off the end line, pads with records up to 5 MiB (5242880 bytes) and puts an end
         // line back, so the text is still closed properly and its size is what the front objects
         // to.
         std::string big = t.substr(0, t.rfind("\nend ") + 1);
         while (big.size() < (5u << 20)) big += "20999 s wait\n";
         return big + "end 21000 frames\n";
       },
       "all", 0, std::nullopt, false, 413, "over"},
      {"not text", [](const std::string& t) { return withLine(t, "scene ", "scene M\xc3\xa9nu"); },
       "all", 0, std::nullopt, false, 422, "not text"},
      {"development session", [](const std::string& t) { return withLine(t, "dev ", "dev 1"); },
       "all", 0, std::nullopt, false, 422, "development"},
      {"not a replay", [](const std::string&) { return std::string("hello\n"); }, "all", 0,
       std::nullopt, false, 422, "not a replay"},
      {"a build no verifier has",
       [](const std::string& t) { return withLine(t, "version ", "version 9.9.9"); }, "all", 0,
       std::nullopt, false, 202, "no verifier has build 9.9.9"},
  };
  // The pointers lead into cases, which is const and outlives this list.
  std::vector<std::pair<long long, const Case*>> queued;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.edit ? c.edit(r) : r;
    // The row's own score if it has one, else that of the run it names. The row for run 2 claims
    // the score of run 0, which does no harm: judge looks for the run before it compares scores.
    const double score = c.score ? *c.score : c.run == 1 ? score1 : score0;
    auto sub = s.submit(c.otherPlayer ? b : a,
                        {{"board", c.board}, {"run", c.run}, {"score", score}, {"replay", text}});
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->status, c.httpStatus) << sub->body;
    const json j = json::parse(sub->body, nullptr, false);
    // Only a 202 carries a submission number to follow up. Any other answer is final, and its
    // error must hold the row's reason at once.
    if (sub->status == 202) {
      queued.emplace_back(j["submission"].get<long long>(), &c);
      if (std::string(c.reason).find("no verifier") != std::string::npos) {
        EXPECT_NE(j.value("note", "").find(c.reason), std::string::npos) << sub->body;
      }
    } else {
      EXPECT_NE(j.value("error", "").find(c.reason), std::string::npos) << sub->body;
    }
  }
  // One pass after all rows are sent. It takes only submissions of the game's own build, so the
  // one of build 9.9.9 is still queued when the loop below looks at it.
  s.drain();
  int accepted = 0;
  for (const auto& [id, c] : queued) {
    SCOPED_TRACE(c->name);
    // Asked for with the token of the player who sent it.
    const json v = s.get("/v1/submissions/" + std::to_string(id), c->otherPlayer ? b : a);
    if (v["status"] == "accepted") ++accepted;
    if (std::string(c->reason).find("no verifier") != std::string::npos) {
      EXPECT_EQ(v["status"], "queued") << v.dump();
    } else {
      EXPECT_EQ(v["status"], "refused") << v.dump();
      EXPECT_NE(v.value("reason", "").find(c->reason), std::string::npos) << v.dump();
    }
  }
  EXPECT_EQ(accepted, 0);
  // The board holds the one honest run.
  const json board = s.get("/v1/boards/all");
  // Compared with the control's score, so a refused row can neither add an entry nor replace the
  // honest one.
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
  EXPECT_EQ(board["entries"][0]["score"], score0);
  EXPECT_EQ(s.get("/v1/boards/daily")["entries"].size(), 0u);
}

// The replay served for an entry is the one verified, and submitting it again under another
// player is refused like any copy.
TEST(Tampered, ADownloadedEntryCannotBeResubmitted) {
  const auto& rec = srvtest::autoplay(6, 18000);
  const double score = rec.report["runEnds"][0]["score"];
  srvtest::Server s;
  const std::string a = s.registerPlayer(), b = s.registerPlayer();
  ASSERT_EQ(
      s.submit(a, {{"board", "all"}, {"run", 0}, {"score", score}, {"replay", rec.replay}})->status,
      202);
  s.drain();
  // The database is fresh, so the first accepted run is entry 1, and the copy sent below is
  // submission 2.
  auto got = s.client->Get("/v1/entries/1/replay");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->status, 200);
  EXPECT_EQ(got->body, rec.replay);
  ASSERT_EQ(
      s.submit(b, {{"board", "all"}, {"run", 0}, {"score", score}, {"replay", got->body}})->status,
      202);
  s.drain();
  const json v = s.get("/v1/submissions/2", b);
  EXPECT_EQ(v["status"], "refused");
  EXPECT_EQ(v["reason"], "this run was submitted by another player");
}

}  // namespace
