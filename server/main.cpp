// herorun-server: the boards' HTTP front (serve) and their verification workers (verify), two
// commands of one program so a machine runs either or both. docs/ONLINE.md is the API,
// server/README.md how to run it.
#include <signal.h>
#include <sodium.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "http_front.h"
#include "store.h"
#include "verifier.h"

namespace {

// SIGINT and SIGTERM are taken by one thread with sigwait, which calls `stop`; every other
// thread has them blocked (the game children get a clean mask back before exec).
void onStopSignal(const std::function<void()>& stop) {
  // A new thread inherits its creator's signal mask, so call this before starting any thread that
  // must not take these signals: one started earlier would leave them open, and the default action
  // could end the process.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // The thread holds its own copies of `set` and `stop`, since this function returns at once. It
  // calls `stop` at most once, and is detached because sigwait may never return.
  std::thread([set, stop] {
    int sig = 0;
    sigwait(&set, &sig);
    stop();
  }).detach();
}

// The tables are made before anything can read them, and the port is taken before the stop thread
// exists, so each failure simply returns 2. `store`, `api` and `front` are built in the order they
// depend on each other and destroyed in reverse, after run() has ended.
int serve(const std::string& db, const srv::Limits& limits, const srv::FrontOptions& opt) {
  try {
    srv::migrate(db);
  } catch (const srv::StoreDown&) {
    std::fprintf(stderr, "herorun-server: cannot reach the database (%s)\n", db.c_str());
    return 2;
  }
  srv::PgStore store(db);
  srv::Api api(store, limits);
  srv::Front front(api, limits, opt);
  std::string why;
  if (!front.bind(&why)) {
    std::fprintf(stderr, "herorun-server: %s\n", why.c_str());
    return 2;
  }
  onStopSignal([&front] { front.stop(); });
  std::fprintf(stderr, "herorun-server: serving on http://%s:%d\n", opt.bind.c_str(),
               front.bound());
  std::fflush(stderr);
  front.run();
  std::fprintf(stderr, "herorun-server: stopped\n");
  return 0;
}

struct VerifyOptions {
  std::map<std::string, std::string> games;  // version -> binary
  int workers = 1;
  std::string workDir;
  srv::VerifyLimits limits;
  int64_t grace = 3600;
  bool drain = false;  // stop when the queue is empty
};

// Each worker thread has its own folder and database connection and loops over takeOne, which
// locks a submission, calls back here to play and judge it, and stores the verdict. Returns 2 when
// the workers cannot be started, 0 once all have been joined.
int verify(const std::string& db, const VerifyOptions& o) {
  std::vector<std::string> versions;
  for (const auto& [v, bin] : o.games) {
    if (!std::filesystem::is_regular_file(bin)) {
      std::fprintf(stderr, "herorun-server: no game binary %s for build %s\n", bin.c_str(),
                   v.c_str());
      return 2;
    }
    versions.push_back(v);
  }
  std::error_code ec;
  std::string base = o.workDir;
  if (base.empty()) {
    char tmpl[] = "/tmp/herorun-verify-XXXXXX";
    if (!mkdtemp(tmpl)) {
      std::fprintf(stderr, "herorun-server: cannot make a work folder in /tmp\n");
      return 2;
    }
    base = tmpl;
  }
  std::filesystem::create_directories(base + "/cache", ec);
  try {
    srv::migrate(db);
    // Fills the table that hasBuild() and builds() read. This temporary queue closes its
    // connection at the end of the statement; the workers open their own.
    srv::JobQueue(db).announce(versions);
  } catch (const srv::StoreDown&) {
    std::fprintf(stderr, "herorun-server: cannot reach the database (%s)\n", db.c_str());
    return 2;
  }
  std::atomic<bool> stopping{false};
  // Only raises a flag, which the workers read between submissions: a replay being played is
  // finished and its verdict stored first.
  onStopSignal([&stopping] { stopping = true; });
  std::fprintf(stderr, "herorun-server: %d verifier(s) for build(s)", o.workers);
  for (const auto& v : versions) std::fprintf(stderr, " %s", v.c_str());
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(o.workers));
  for (int i = 0; i < o.workers; ++i) {
    threads.emplace_back([&, i] {
      const std::string dir = base + "/w" + std::to_string(i);
      auto verifyOne = [&](const srv::Job& job, const std::string& replay) {
        std::error_code e;
        // The folder is emptied before each replay, so files left by the last one cannot affect
        // this one. The cache is kept, and all workers share it.
        std::filesystem::remove_all(dir, e);
        std::filesystem::create_directories(dir, e);
        // at() finds the version because takeOne selects only submissions whose version is a key
        // of `games`.
        const srv::ChildResult c =
            srv::playReplay(o.games.at(job.version), replay, dir, base + "/cache", o.limits);
        return srv::judge(job, c, o.grace);
      };
      std::unique_ptr<srv::JobQueue> q;
      while (!stopping) {
        long long id = 0;
        try {
          if (!q) q = std::make_unique<srv::JobQueue>(db);
          srv::Verdict v;
          // Notes the id before the replay is played, so the messages and the catch block below
          // know which submission was in hand; 0 means none was.
          auto noted = [&](const srv::Job& job, const std::string& replay) {
            id = job.id;
            return verifyOne(job, replay);
          };
          if (q->takeOne(versions, noted, &v)) {
            if (v.accepted)
              std::fprintf(stderr, "herorun-server: submission %lld accepted, score %g\n", id,
                           v.score);
            else
              std::fprintf(stderr, "herorun-server: submission %lld refused: %s\n", id,
                           v.reason.c_str());
            continue;
          }
          // takeOne is also false when other workers hold the last queued rows, so a draining
          // worker may end while others still play.
          if (o.drain) break;
          // A new submission ends the wait early; the half second bounds how long an idle worker
          // takes to see `stopping`.
          q->wait(500);
        } catch (const srv::StoreDown&) {
          // The lost connection takes its open transaction with it, so the submission stays queued
          // for a later round.
          q.reset();
          std::fprintf(stderr, "herorun-server: the database went away; trying again\n");
          std::this_thread::sleep_for(std::chrono::seconds(1));
        } catch (const std::exception& e) {
          // Whatever failed here fails again on the same submission: refuse it rather than
          // take it forever.
          std::fprintf(stderr, "herorun-server: verifier %d, submission %lld: %s\n", i, id,
                       e.what());
          q.reset();
          try {
            // Uses a fresh connection, as the worker's own may be what failed. Unwinding has
            // already ended takeOne's transaction, so its row lock does not hold up this update.
            if (id > 0) srv::JobQueue(db).refuse(id, "the verifier failed on this submission");
          } catch (...) {
          }
          std::this_thread::sleep_for(std::chrono::seconds(1));
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  // Only a folder made here is removed; one given with --work-dir keeps its cache for the next
  // start.
  if (o.workDir.empty()) std::filesystem::remove_all(base, ec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) {
    std::fprintf(stderr, "herorun-server: libsodium cannot start\n");
    return 2;
  }
  // Writing to a socket whose peer has gone then fails with EPIPE instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
  CLI::App cli{"herorun-server: the boards of Hero Run and the verifiers of their replays"};
  cli.require_subcommand(1);
  std::string db;
  srv::Limits limits;
  srv::FrontOptions fo;
  double replayMiB = 4, bodyMiB = 6;
  auto* s = cli.add_subcommand("serve", "The HTTP front (docs/ONLINE.md)");
  s->add_option("--db", db, "PostgreSQL connection (libpq conninfo or URI)")->required();
  s->add_option("--bind", fo.bind, "Address to listen on")->capture_default_str();
  s->add_option("--port", fo.port, "Port (0: any free one)")->capture_default_str();
  s->add_option("--threads", fo.threads, "Request threads")->capture_default_str();
  s->add_option("--allow-origin", fo.allowOrigin, "Access-Control-Allow-Origin")
      ->capture_default_str();
  s->add_flag("--log-requests", fo.logRequests, "One line per request (method, path, status)");
  s->add_option("--max-replay-mib", replayMiB, "Largest replay")->capture_default_str();
  s->add_option("--max-body-mib", bodyMiB, "Largest request body")->capture_default_str();
  s->add_option("--max-frames", limits.maxFrames, "Longest replay")->capture_default_str();
  s->add_option("--register-per-minute", limits.registerPerAddress, "Per address (0: no limit)")
      ->capture_default_str();
  s->add_option("--submit-per-minute", limits.submitPerPlayer, "Per player (0: no limit)")
      ->capture_default_str();
  s->add_option("--submit-per-address", limits.submitPerAddress, "Per address a minute")
      ->capture_default_str();
  s->add_option("--read-per-minute", limits.readPerAddress, "Per address (0: no limit)")
      ->capture_default_str();
  s->add_option("--daily-grace", limits.dailyGraceSeconds, "Seconds after midnight UTC")
      ->capture_default_str();

  VerifyOptions vo;
  std::vector<std::string> games;
  int memMiB = 1024;
  auto* v = cli.add_subcommand("verify", "Verification workers");
  v->add_option("--db", db, "PostgreSQL connection (libpq conninfo or URI)")->required();
  v->add_option("--game", games, "VERSION=BINARY: a build of the game that verifiers run")
      ->required();
  v->add_option("--workers", vo.workers, "Verifiers (one game child each)")->capture_default_str();
  v->add_option("--work-dir", vo.workDir, "Folder for replays and the game's cache");
  v->add_option("--cpu-seconds", vo.limits.cpuSeconds, "CPU limit of one replay")
      ->capture_default_str();
  v->add_option("--wall-seconds", vo.limits.wallSeconds, "Time limit of one replay")
      ->capture_default_str();
  v->add_option("--memory-mib", memMiB, "Memory limit of one replay (0: none)")
      ->capture_default_str();
  v->add_option("--daily-grace", vo.grace, "Seconds after midnight UTC")->capture_default_str();
  v->add_flag("--drain", vo.drain, "Stop once the queue is empty");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help also arrives as a ParseError, with exit code 0; every other code becomes 2.
    return cli.exit(e) == 0 ? 0 : 2;
  }
  if (*s) {
    limits.maxReplay = static_cast<size_t>(replayMiB * (1 << 20));
    limits.maxBody = static_cast<size_t>(bodyMiB * (1 << 20));
    return serve(db, limits, fo);
  }
  for (const std::string& g : games) {
    // Splits at the first '=', so a path may hold more of them: 1.4=/opt/a=b gives version 1.4 and
    // binary /opt/a=b. A version given twice keeps the last binary.
    const size_t eq = g.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == g.size()) {
      std::fprintf(stderr, "herorun-server: --game takes VERSION=BINARY, not %s\n", g.c_str());
      return 2;
    }
    vo.games[g.substr(0, eq)] = g.substr(eq + 1);
  }
  vo.limits.memoryBytes = static_cast<size_t>(memMiB) << 20;
  // Zero or less would start no thread, and a negative count would become a huge size in
  // reserve().
  vo.workers = std::max(1, vo.workers);
  return verify(db, vo);
}
