// Load test of the boards, on 127.0.0.1 only, bounded in time and count (server/bench/README.md):
//   1. records distinct five-minute autoplay sessions with the real game (kept in a cache folder);
//   2. starts PostgreSQL (server/pg_local.sh), `herorun-server serve` and `verify --workers W` as
//      processes of their own;
//   3. submits the sessions over HTTP at a steady rate for at most --seconds or --max submissions,
//      then waits (bounded) for the queue to empty;
//   4. reads from the database when each submission was received and decided, and from /proc how
//      much CPU the verifier (with its game children), the front and PostgreSQL used;
//   5. fills the all-time board to --entries and times board reads over HTTP, beside the same
//      ranks counted straight from the entries index (the baseline the score bands replace);
//   6. times the bare game replaying the same sessions, without the server (the baseline of the
//      verifications per core-second).
// Prints one JSON object of figures.
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A file that is missing or unreadable gives an empty string, not an error. The callers lean on
// that: cpuOf and pgCpu count a process that has just ended as 0, and a missing report parses to
// something that is not an object.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs cmd through the shell and returns its standard output without trailing newlines, so a
// printed value such as the database string or the version can be used as it is. pclose waits for
// the child, which also puts its CPU into RUSAGE_CHILDREN. *status is the exit code, or -1 when
// the pipe did not open or a signal ended the command.
std::string sh(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = p ? pclose(p) : -1;
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Starts a process without waiting for it; the caller keeps the pid and must reap it, as stopAll
// does. args[0] has to be a path, because posix_spawn does not search PATH. The argv pointers
// borrow from args, which outlives the call.
pid_t spawn(const std::vector<std::string>& args, const std::string& log) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the open of descriptor 1: it copies that descriptor, so both output streams land
  // in the one log.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// CPU seconds (user + system) of a process, with its waited-for children when asked.
double cpuOf(pid_t pid, bool children) {
  std::string s = slurp("/proc/" + std::to_string(pid) + "/stat");
  // The process name sits in parentheses and may itself hold spaces or ')', so the fields are
  // counted from the last ')'. The + 2 below skips it and the space after it.
  const size_t close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream in(s.substr(close + 2));
  std::vector<std::string> f;
  std::string w;
  while (in >> w) f.push_back(w);
  // Fields after the name: state is f[0]; utime f[11], stime f[12], cutime f[13], cstime f[14].
  if (f.size() < 15) return 0;
  // The kernel gives these times in clock ticks: at 100 ticks a second, 250 ticks are 2.5 seconds.
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  double t = std::stod(f[11]) + std::stod(f[12]);
  // These two fields grow only when a child has ended and been waited for, so a game still running
  // is not in the figure yet.
  if (children) t += std::stod(f[13]) + std::stod(f[14]);
  return t / tick;
}

// CPU of PostgreSQL: the postmaster with its waited children, and its live children.
double pgCpu(const std::string& pgDir) {
  const std::string pidText = slurp(pgDir + "/data/postmaster.pid");
  // The first line of postmaster.pid is the process id and atol stops at its end. A missing file
  // gives 0, and the CPU is then reported as 0.
  const pid_t master = static_cast<pid_t>(std::atol(pidText.c_str()));
  if (master <= 0) return 0;
  // Backends that have ended are in the postmaster's waited-for time and live ones are added one
  // by one below, so neither group is counted twice.
  double t = cpuOf(master, true);
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    // Only the numbered folders of /proc are processes.
    if (name.empty() || !isdigit(static_cast<unsigned char>(name[0]))) continue;
    const std::string st = slurp(e.path().string() + "/stat");
    const size_t close = st.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream in(st.substr(close + 2));
    std::string state;
    long ppid = 0;
    in >> state >> ppid;
    if (ppid == master) t += cpuOf(static_cast<pid_t>(std::stol(name)), false);
  }
  return t;
}

// Takes its own copy to sort. The index is p percent of the size, rounded down and held to the
// last element: for 4 values p50 reads index 2, and p100 would be index 4 and becomes 3. No values
// give 0.
double pct(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * v.size()));
  return v[i];
}

// An empty replay marks a session that could not be recorded; those are erased before anything is
// submitted.
struct Session {
  std::string replay;
  double score = 0;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Load test of herorun-server on 127.0.0.1"};
  std::string serverBin, gameBin, source, cache, out;
  int workers = 4, sessions = 200, seconds = 60, maxSubmissions = 2000, readers = 8, reads = 4000;
  double rate = 10;
  long entries = 1000000;
  cli.add_option("--server-bin", serverBin)->required();
  cli.add_option("--game-bin", gameBin)->required();
  cli.add_option("--source", source, "The repository (for server/pg_local.sh)")->required();
  cli.add_option("--cache", cache, "Folder keeping the recorded sessions")->required();
  cli.add_option("--workers", workers)->capture_default_str();
  cli.add_option("--sessions", sessions, "Distinct sessions recorded")->capture_default_str();
  cli.add_option("--rate", rate, "Submissions a second")->capture_default_str();
  cli.add_option("--seconds", seconds, "Longest submitting")->capture_default_str();
  cli.add_option("--max", maxSubmissions, "Most submissions")->capture_default_str();
  cli.add_option("--entries", entries, "Board size for the read test")->capture_default_str();
  cli.add_option("--readers", readers)->capture_default_str();
  cli.add_option("--reads", reads)->capture_default_str();
  cli.add_option("--out", out, "Also write the figures here");
  CLI11_PARSE(cli, argc, argv);
  // Without this, writing to a connection the server has closed would end the load test instead of
  // failing that one request.
  signal(SIGPIPE, SIG_IGN);
  json fig;
  fig["workers"] = workers;
  fig["rate"] = rate;

  // 1. Sessions: five minutes (18000 frames) each, one seed each, recorded in parallel.
  std::filesystem::create_directories(cache);
  // Sized before the threads start: each thread writes only the elements whose index it drew, so
  // no lock is needed and the vector must not grow meanwhile.
  std::vector<Session> all(static_cast<size_t>(sessions));
  {
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, workers); ++t)
      pool.emplace_back([&] {
        // The atomic counter hands each index to one thread, so a slow recording holds up only the
        // thread that drew it.
        for (int i; (i = next++) < sessions;) {
          const std::string base = cache + "/s" + std::to_string(1000 + i);
          // The report is written as .tmp and renamed to .json only after the game succeeds. A
          // .json in the cache therefore means a finished recording, and an interrupted one is
          // made again.
          if (!std::filesystem::exists(base + ".json"))
            sh("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + gameBin +
               " --headless --autoplay --frames 18000 --seed " + std::to_string(1000 + i) +
               " --record " + base + ".hrr --report " + base + ".tmp && mv " + base + ".tmp " +
               base + ".json");
          // With exceptions off, a broken report becomes a discarded value, which fails is_object
          // and leaves the session empty.
          const json r = json::parse(slurp(base + ".json"), nullptr, false);
          if (r.is_object() && !r["runEnds"].empty()) {
            all[static_cast<size_t>(i)].replay = slurp(base + ".hrr");
            // The first run's score, to go with the "run": 0 that is submitted below.
            all[static_cast<size_t>(i)].score = r["runEnds"][0]["score"];
          }
        }
      });
    for (auto& t : pool) t.join();
    all.erase(
        std::remove_if(all.begin(), all.end(), [](const Session& s) { return s.replay.empty(); }),
        all.end());
  }
  fig["sessions"] = all.size();

  // 6 first (nothing else running): the bare game replaying sessions, CPU per replay.
  {
    const int n = std::min<int>(40, static_cast<int>(all.size()));
    rusage before{}, after{};
    // RUSAGE_CHILDREN covers every child waited for so far, including the recordings above, so
    // only the difference between the two readings belongs to the replays. With 40 replays and 20
    // CPU seconds the figure is 2.
    getrusage(RUSAGE_CHILDREN, &before);
    for (int i = 0; i < n; ++i)
      sh("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + gameBin + " --headless --replay " +
         cache + "/s" + std::to_string(1000 + i) + ".hrr --report /dev/null");
    getrusage(RUSAGE_CHILDREN, &after);
    auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    const double cpu =
        secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
    fig["baselineBareReplaysPerCoreSecond"] = n / cpu;
  }

  // 2. The stack.
  char tmpl[] = "/tmp/herorun-load-XXXXXX";
  // Holds the database, both logs and the verifier's work folder; stopAll removes it whole.
  const std::string dir = mkdtemp(tmpl);
  int st = 0;
  // What the script prints is used as the connection string, by both server processes and by the
  // queries here.
  const std::string db = sh(source + "/server/pg_local.sh start " + dir + "/pg", &st);
  if (st != 0) {
    std::fprintf(stderr, "load: PostgreSQL did not start\n");
    return 1;
  }
  // Between 18000 and 27999, taken from the process id: pid 12345 gives 20345. Two load tests at
  // once get different ports unless their ids agree in the last four digits.
  const int port = 18000 + static_cast<int>(getpid() % 10000);
  const std::string version = sh(gameBin + " --version | awk '{print $NF}'");
  // All requests here come from one address, and the default of 10 registrations a minute in
  // Limits would stop the run while it registers its players, so the four rates are given as 0.
  const pid_t serve = spawn({serverBin, "serve", "--db", db, "--port", std::to_string(port),
                             "--threads", "16", "--register-per-minute", "0", "--submit-per-minute",
                             "0", "--submit-per-address", "0", "--read-per-minute", "0"},
                            dir + "/serve.log");
  const pid_t verify = spawn({serverBin, "verify", "--db", db, "--game", version + "=" + gameBin,
                              "--workers", std::to_string(workers), "--work-dir", dir + "/verify"},
                             dir + "/verify.log");
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(30);
  // Any answer ends the wait, whatever its status. If none comes in 100 tries the code goes on,
  // and the first registration then fails and ends the run.
  for (int i = 0; i < 100 && !c.Get("/v1/health"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Has to run on each way out once the two processes are started. They are stopped and reaped
  // before PostgreSQL, which they use, and the folder goes last because all of them write in it.
  auto stopAll = [&] {
    kill(serve, SIGTERM);
    kill(verify, SIGTERM);
    waitpid(serve, nullptr, 0);
    waitpid(verify, nullptr, 0);
    sh(source + "/server/pg_local.sh stop " + dir + "/pg");
    std::filesystem::remove_all(dir);
  };

  // 3. One player per session (a session belongs to its player), submitted at the rate.
  std::vector<std::string> tokens;
  for (size_t i = 0; i < all.size(); ++i) {
    auto r = c.Post("/v1/players", "{}", "application/json");
    if (!r || r->status != 201) {
      std::fprintf(stderr, "load: registration failed\n");
      stopAll();
      return 1;
    }
    tokens.push_back(json::parse(r->body)["token"]);
  }
  // Read after the registrations, so that their cost stays out of the figures. The verifier is
  // read with its children because the games it starts do the replaying.
  const double cpuVerify0 = cpuOf(verify, true), cpuServe0 = cpuOf(serve, false),
               cpuPg0 = pgCpu(dir + "/pg");
  const auto t0 = Clock::now();
  // Each session is sent at most once, since the store answers a repeat with the earlier id and
  // queues nothing new. With 200 sessions and --max 2000, 200 are sent, which takes about 20
  // seconds at 10 a second.
  const int total = std::min<int>(maxSubmissions, static_cast<int>(all.size()));
  int sent = 0, refusedAtOnce = 0;
  for (; sent < total; ++sent) {
    // Counted from t0, not from the previous send, so a slow answer does not shift the later ones:
    // at 10 a second, number 25 is due at 2.5 seconds. Requests go one after another, so a late
    // one is sent at once.
    const auto due = t0 + std::chrono::duration<double>(sent / rate);
    std::this_thread::sleep_until(due);
    // Checked after the sleep and before the request, so sent counts only submissions that were
    // tried.
    if (Clock::now() - t0 > std::chrono::seconds(seconds)) break;
    const Session& s = all[static_cast<size_t>(sent)];
    const json body = {{"board", "all"}, {"run", 0}, {"score", s.score}, {"replay", s.replay}};
    auto r = c.Post("/v1/submissions",
                    {{"Authorization", "Bearer " + tokens[static_cast<size_t>(sent)]}}, body.dump(),
                    "application/json");
    if (!r || r->status != 202) ++refusedAtOnce;
  }
  const double submitSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  // Wait for the queue to empty, at most a minute past the last submission.
  pqxx::connection pc(db);
  // Starts at 1 so that the loop runs at least once. Whatever remains after 600 looks is reported
  // as leftQueued.
  long long queued = 1;
  for (int i = 0; i < 600 && queued > 0; ++i) {
    pqxx::read_transaction w(pc);
    queued =
        w.exec("SELECT count(*) FROM submissions WHERE state = 'queued'")[0][0].as<long long>();
    if (queued > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Read once the wait is over and before the large board is filled, so filling it costs nothing
  // here. The polling queries above are part of the PostgreSQL figure.
  const double cpuVerify = cpuOf(verify, true) - cpuVerify0,
               cpuServe = cpuOf(serve, false) - cpuServe0, cpuPg = pgCpu(dir + "/pg") - cpuPg0;
  std::vector<double> latency;
  long long accepted = 0, refused = 0;
  {
    pqxx::read_transaction w(pc);
    for (const auto& row :
         w.exec("SELECT state, extract(epoch FROM decided_at - received_at) FROM submissions"
                " WHERE decided_at IS NOT NULL")) {
      const std::string state = row[0].c_str();
      if (state == "accepted") {
        ++accepted;
        // The query gives seconds: 1.25 becomes 1250 ms. Only accepted runs reach the board, so
        // only they count towards its latency.
        latency.push_back(row[1].as<double>() * 1000);
      } else {
        ++refused;
      }
    }
  }
  fig["submitted"] = sent;
  fig["submitSeconds"] = submitSeconds;
  fig["refusedAtOnce"] = refusedAtOnce;
  fig["accepted"] = accepted;
  fig["refused"] = refused;
  fig["leftQueued"] = queued;
  fig["verifierCpuSeconds"] = cpuVerify;
  fig["frontCpuSeconds"] = cpuServe;
  fig["postgresCpuSeconds"] = cpuPg;
  // Refused submissions add CPU but not count: 200 accepted in 400 CPU seconds give 0.5.
  fig["verificationsPerCoreSecond"] = cpuVerify > 0 ? accepted / cpuVerify : 0;
  fig["verificationsPerCoreSecondWholeStack"] =
      cpuVerify + cpuServe + cpuPg > 0 ? accepted / (cpuVerify + cpuServe + cpuPg) : 0;
  fig["submissionToBoardMs"] = {
      {"p50", pct(latency, 50)}, {"p99", pct(latency, 99)}, {"max", pct(latency, 100)}};

  // 5. A board of `entries`, made in SQL (as accepted runs would leave it), then read.
  {
    // One transaction, so the running server sees either none of the filled board or all of it.
    // The players get ids 1000001 to 1100000, the range the readers draw from below.
    pqxx::work w(pc);
    w.exec(
        "INSERT INTO players (id, token_hash) SELECT 1000000 + g, 'x' FROM generate_series(1, "
        "100000) g");
    // g % 100000 deals the entries out evenly, ten a player at a million. The scores inserted next
    // are exponential with a mean of 400; the factor 0.999999 keeps the logarithm finite and the
    // score under about 5530. A bucket is ten points wide: score 277 falls in bucket 27.
    w.exec_params(
        "INSERT INTO submissions (id, player, board, run, claimed, version, replay_hash, replay, "
        "state)"
        " SELECT 10000000 + g, 1000000 + 1 + (g % 100000), 'all', 0, 0, 'bench', g::text, '', "
        "'accepted'"
        " FROM generate_series(1, $1) g",
        entries);
    // Distances like the runs': most of a few hundred metres, a long tail.
    w.exec_params(
        "INSERT INTO entries (id, board, player, score, bucket, frame, digest)"
        " SELECT 10000000 + g, 'all', 1000000 + 1 + (g % 100000), s, floor(s / 10)::bigint, g, "
        "g::text"
        " FROM (SELECT g, round((-ln(1 - random() * 0.999999) * 400)::numeric, 0)::float8 AS s"
        "       FROM generate_series(1, $1) g) t",
        entries);
    // The bands must agree with the entries. Rows left by the runs accepted above are deleted
    // first, since the recount covers those entries too.
    w.exec("DELETE FROM board_buckets WHERE board = 'all'");
    w.exec(
        "INSERT INTO board_buckets SELECT board, bucket, count(*) FROM entries GROUP BY board, "
        "bucket");
    w.commit();
    // VACUUM cannot run inside a transaction block, hence the commit above and this
    // nontransaction. ANALYZE gives the planner statistics for the tables just filled.
    pqxx::nontransaction n(pc);
    n.exec("VACUUM ANALYZE entries");
    n.exec("VACUUM ANALYZE board_buckets");
  }
  {
    std::atomic<int> next{0};
    // One list per thread, so timings are stored without a lock and merged after the join.
    std::vector<std::vector<double>> tops(static_cast<size_t>(readers)),
        arounds(static_cast<size_t>(readers));
    std::vector<std::thread> pool;
    for (int t = 0; t < readers; ++t)
      pool.emplace_back([&, t] {
        httplib::Client rc("127.0.0.1", port);
        // Seeded with the thread's number, so each thread draws the same series of players in
        // every run.
        std::mt19937 rng(static_cast<unsigned>(t));
        std::uniform_int_distribution<int> who(1000001, 1100000);
        for (int i; (i = next++) < reads;) {
          // Even numbers read the top and odd ones a player's surroundings: 4000 reads are 2000 of
          // each.
          const bool top = i % 2 == 0;
          const std::string path =
              top ? "/v1/boards/all" : "/v1/boards/all/around/" + std::to_string(who(rng));
          const auto a = Clock::now();
          auto r = rc.Get(path.c_str());
          const double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
          // Failed reads are left out of the timings; the "n" in the figures tells how many
          // succeeded.
          if (r && r->status == 200) (top ? tops : arounds)[static_cast<size_t>(t)].push_back(ms);
        }
      });
    for (auto& t : pool) t.join();
    std::vector<double> topAll, aroundAll;
    for (auto& v : tops) topAll.insert(topAll.end(), v.begin(), v.end());
    for (auto& v : arounds) aroundAll.insert(aroundAll.end(), v.begin(), v.end());
    fig["boardEntries"] = entries;
    fig["boardTop100Ms"] = {
        {"n", topAll.size()}, {"p50", pct(topAll, 50)}, {"p99", pct(topAll, 99)}};
    fig["boardAroundMs"] = {
        {"n", aroundAll.size()}, {"p50", pct(aroundAll, 50)}, {"p99", pct(aroundAll, 99)}};
  }
  // The baseline of a rank: counting the entries ahead in the index, as without the bands.
  {
    std::vector<double> banded, counted;
    std::mt19937 rng(1);
    // Up to 1200 is three times the mean of the filled scores, so about 95 in 100 of them lie in
    // this range.
    std::uniform_real_distribution<double> sc(0, 1200);
    pqxx::connection bc(db);
    for (int i = 0; i < 200; ++i) {
      const double s = std::round(sc(rng));
      pqxx::read_transaction w(bc);
      auto a = Clock::now();
      // The rank is one, plus all entries in higher bands, plus the better ones in the same band.
      // For score 457 the bands from 46 up are summed and only band 45 is searched, for scores
      // above 457. coalesce covers a score with no band above it, where the sum is null.
      w.exec_params(
          "SELECT 1 + coalesce((SELECT sum(n) FROM board_buckets WHERE board = 'all' AND bucket > "
          "$1), 0)"
          " + (SELECT count(*) FROM entries WHERE board = 'all' AND bucket = $1 AND score > $2)",
          static_cast<long long>(std::floor(s / 10)), s);
      banded.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
      a = Clock::now();
      // Gives the same rank by walking every better entry, so its time grows with the number of
      // entries ahead.
      w.exec_params("SELECT 1 + count(*) FROM entries WHERE board = 'all' AND score > $1", s);
      counted.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    fig["rankBandsMs"] = {{"p50", pct(banded, 50)}, {"p99", pct(banded, 99)}};
    fig["rankCountBaselineMs"] = {{"p50", pct(counted, 50)}, {"p99", pct(counted, 99)}};
  }
  // The figures are complete by now, so the processes and the folder can go before anything is
  // printed.
  stopAll();
  const std::string text = fig.dump(2);
  std::printf("%s\n", text.c_str());
  if (!out.empty()) std::ofstream(out) << text << "\n";
  return 0;
}
