// The queue on PostgreSQL: a submission being verified is skipped by every other worker, a worker
// that dies gives it back, and a build nobody verifies waits for its worker.
#include "server_fixture.h"

namespace {

using srvtest::json;

TEST(Queue, ATakenSubmissionIsSkippedAndADeadWorkersIsTakenAgain) {
  const auto& rec = srvtest::autoplay(6, 18000);
  const double score = rec.report["runEnds"][0]["score"];
  srvtest::Server s;
  const std::string t = s.registerPlayer();
  ASSERT_EQ(
      s.submit(t, {{"board", "all"}, {"run", 0}, {"score", score}, {"replay", rec.replay}})->status,
      202);
  srv::JobQueue a(s.db), b(s.db);
  bool otherTook = true;
  // Worker a takes it and, while it holds it, worker b finds nothing to do; then a dies.
  EXPECT_THROW(a.takeOne({HERORUN_GAME_VERSION},
                         [&](const srv::Job& job, const std::string&) -> srv::Verdict {
                           EXPECT_EQ(job.id, 1);
                           otherTook = b.takeOne(
                               {HERORUN_GAME_VERSION},
                               [](const srv::Job&, const std::string&) { return srv::Verdict{}; });
                           throw std::runtime_error("the worker died");
                         }),
               std::runtime_error);
  EXPECT_FALSE(otherTook);
  EXPECT_EQ(s.get("/v1/submissions/1", t)["status"], "queued");
  // The next worker verifies it for real.
  EXPECT_EQ(s.drain(), 1);
  EXPECT_EQ(s.get("/v1/submissions/1", t)["status"], "accepted");
}

TEST(Queue, ABuildWithoutAVerifierWaitsForOne) {
  const auto& rec = srvtest::autoplay(6, 18000);
  const double score = rec.report["runEnds"][0]["score"];
  srvtest::Server s;
  const std::string t = s.registerPlayer();
  std::string later = rec.replay;
  const std::string own = std::string("version ") + HERORUN_GAME_VERSION + "\n";
  ASSERT_NE(later.find(own), std::string::npos);
  later.replace(later.find(own), own.size(), "version 1.0.1\n");
  auto res = s.submit(t, {{"board", "all"}, {"run", 0}, {"score", score}, {"replay", later}});
  ASSERT_EQ(res->status, 202);
  EXPECT_NE(res->body.find("no verifier has build 1.0.1"), std::string::npos) << res->body;
  EXPECT_EQ(s.drain(), 0);  // the verifier of the game's own build leaves it alone
  EXPECT_EQ(s.get("/v1/submissions/1", t)["status"], "queued");
  // A verifier of 1.0.1 comes (here the same binary under that name: it refuses the replay, as
  // its own version differs, which shows the submission reached it).
  EXPECT_EQ(s.drain(3600, {"1.0.1"}), 1);
  const json v = s.get("/v1/submissions/1", t);
  EXPECT_EQ(v["status"], "refused");
  EXPECT_NE(v.value("reason", "").find("cannot play the replay: it was recorded by Hero Run 1.0.1"),
            std::string::npos)
      << v.dump();
}

}  // namespace
