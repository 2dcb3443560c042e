/*
 * Plays a submitted replay with the game binary in a limited child process and turns the outcome
 * into a verdict. playReplay writes the replay to the work folder, forks and starts the game, and
 * gathers its JSON report from stdout and its messages from stderr into a ChildResult. judge
 * starts no process and reads no file: it compares that result with what the job claims. Its
 * checks run in a fixed order and the first that fails gives the reason, so later checks may rely
 * on what earlier ones proved.
 */
#include "verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "state/daily.h"

namespace srv {
namespace {

using nlohmann::json;

// Capital letters are refused too, so a digest has only one spelling and can be compared as text.
bool isHex16(const std::string& s) {
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

Verdict refuse(std::string why) {
  Verdict v;
  v.reason = std::move(why);
  return v;
}

}  // namespace

// workDir must exist already: the replay is written there and the child changes into it. If ran is
// false in the result, why says what failed.
ChildResult playReplay(const std::string& binary, const std::string& replayText,
                       const std::string& workDir, const std::string& cacheDir,
                       const VerifyLimits& limits) {
  ChildResult res;
  const std::string file = workDir + "/run.hrr";
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(replayText.data(), static_cast<std::streamsize>(replayText.size()));
    if (!f) {
      res.why = "cannot write the replay to " + file;
      return res;
    }
  }
  // Everything the child needs is made before fork: after it, only calls that are safe in a
  // child of a threaded process.
  std::vector<std::string> args = {binary, "--headless", "--replay", file, "--report", "-"};
  // This is the child's whole environment; nothing of the worker's is passed on. The cache has its
  // own folder, so a caller can empty workDir between jobs and keep the cache.
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy",
                                  "SDL_AUDIODRIVER=dummy",
                                  "HOME=" + workDir,
                                  "XDG_CACHE_HOME=" + cacheDir,
                                  "XDG_DATA_HOME=" + workDir,
                                  "XDG_CONFIG_HOME=" + workDir,
                                  "LC_ALL=C"};
  // These pointers lead into the strings of args and env, so neither vector may change before
  // execve. Both lists end with a null pointer, as execve needs.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int outPipe[2], errPipe[2];
  // With O_CLOEXEC the pipe ends vanish at execve, while the copies dup2 makes below stay open. A
  // write end that leaked into another child would hold back the end of file the read loop waits
  // for.
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    res.why = std::string("pipe: ") + std::strerror(errno);
    return res;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    res.why = std::string("pipe: ") + std::strerror(errno);
    return res;
  }
  const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const rlim_t cpu = static_cast<rlim_t>(limits.cpuSeconds);
  const rlim_t mem = static_cast<rlim_t>(limits.memoryBytes);
  const rlim_t fsize = 16u << 20;
  const pid_t pid = fork();
  if (pid == 0) {
    // A process group of its own, so that the parent can also kill whatever the game starts.
    setpgid(0, 0);
    // The worker's blocked and ignored signals are its own, not the game's.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    // The soft limit sends SIGXCPU and the hard one, a second later, SIGKILL: with 20 seconds, at
    // 20 and 21. judge reads either signal as the CPU limit.
    rlimit r{cpu, cpu + 1};
    setrlimit(RLIMIT_CPU, &r);
    // 0 means no memory limit.
    if (mem > 0) {
      r = {mem, mem};
      setrlimit(RLIMIT_AS, &r);
    }
    r = {fsize, fsize};
    setrlimit(RLIMIT_FSIZE, &r);
    r = {0, 0};
    setrlimit(RLIMIT_CORE, &r);
    if (devNull >= 0) dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (chdir(workDir.c_str()) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    // _exit, not exit: the child must not run the worker's exit handlers or flush its copied
    // buffers.
    _exit(127);
  }
  if (devNull >= 0) close(devNull);
  // The parent has to drop its write ends, or the pipes would never report end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    res.why = std::string("fork: ") + std::strerror(errno);
    return res;
  }
  res.ran = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      res.timedOut = true;
      break;
    }
    // Waits at most a second at a time, and never past the deadline. A poll error other than EINTR
    // leaves the loop with pipes still open, so the child is killed below.
    const int n = poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe stays in the array without being
        // watched.
        fds[i].fd = -1;
        --open;
        continue;
      }
      std::string& into = i == 0 ? res.out : res.err;
      // Stderr past 4096 bytes is read and dropped, so the game does not block on a full pipe:
      // with 4000 held, a read of 200 adds 96. Stdout that reaches its limit ends the run instead.
      const size_t cap = i == 0 ? limits.outputBytes : 4096;
      if (into.size() < cap)
        into.append(buf, std::min(static_cast<size_t>(got), cap - into.size()));
      if (i == 0 && res.out.size() >= limits.outputBytes) res.tooMuchOutput = true;
    }
    if (res.tooMuchOutput) break;
  }
  // Pipes still open mean the loop was left early. The second kill covers a child that has not yet
  // made its group.
  if (open > 0) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The game names the file; the worker's folder is nothing a player needs to read.
  for (size_t at; (at = res.err.find(file)) != std::string::npos;)
    res.err.replace(at, file.size(), "the replay");
  if (WIFEXITED(status)) res.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) res.signal = WTERMSIG(status);
  return res;
}

Verdict judge(const Job& job, const ChildResult& child, int64_t dailyGraceSeconds) {
  if (!child.ran) return refuse("the verifier could not start the game: " + child.why);
  // Comes before the signals, because playReplay's own kill also shows up as SIGKILL.
  if (child.timedOut) return refuse("the replay ran past the verifier's time limit");
  if (child.tooMuchOutput) return refuse("the replay's report is over the verifier's limit");
  if (child.signal == SIGXCPU || child.signal == SIGKILL)
    return refuse("the replay ran past the verifier's CPU limit");
  if (child.signal != 0)
    return refuse("the game stopped on signal " + std::to_string(child.signal) +
                  " playing the replay");
  // The game's own line says why it refused or where it parted (status 2 or 4).
  std::string line = child.err.substr(0, child.err.find('\n'));
  if (line.size() > 300) line.resize(300);
  if (child.status == 4)
    return refuse("the replay parted from its recording" + (line.empty() ? "" : ": " + line));
  if (child.status != 0)
    return refuse("the game refused the replay" + (line.empty() ? "" : ": " + line));
  // The false makes a parse error give a discarded value instead of an exception.
  const json r = json::parse(child.out, nullptr, false);
  if (r.is_discarded() || !r.is_object()) return refuse("the game's report cannot be read");
  if (r.value("version", std::string()) != job.version)
    return refuse("the report is of build " + r.value("version", std::string("?")) +
                  ", not the replay's " + job.version);
  const json rep = r.value("replay", json::object());
  const json digests = r.value("digests", json::array());
  if (!rep.is_object() || rep.value("reproduced", false) != true ||
      !rep.contains("firstDifference") || !rep["firstDifference"].is_null()) {
    std::string at =
        rep.is_object() && rep.contains("firstDifference") ? rep["firstDifference"].dump() : "?";
    return refuse("the replay parted from its recording at frame " + at);
  }
  const long long checked = rep.value("digestsChecked", -1LL);
  const long long recorded = rep.value("digestsRecorded", -1LL);
  // A missing count reads as -1 and fails here, as does a replay without digests. The three
  // numbers must agree: 349 checked of 350 recorded is refused.
  if (!digests.is_array() || checked <= 0 || checked != recorded ||
      checked != static_cast<long long>(digests.size()))
    return refuse("the replay does not carry every digest of its frames (" +
                  std::to_string(checked) + " checked of " + std::to_string(digests.size()) + ")");
  const json ends = r.value("runEnds", json::array());
  if (!ends.is_array() || job.run < 0 || static_cast<size_t>(job.run) >= ends.size())
    return refuse("the session has " + std::to_string(ends.is_array() ? ends.size() : 0) +
                  " run(s); there is no run " + std::to_string(job.run));
  Verdict v;
  // Every run of the session goes into the verdict, not just the claimed one. As each one's digest
  // and frame are checked here, those of the claimed run are read below without another test.
  for (const json& e : ends) {
    if (!e.is_object() || !e.contains("digest") || !e["digest"].is_string() ||
        !e.contains("frame") || !e["frame"].is_number_integer())
      return refuse("the report's runs cannot be read");
    const std::string d = e["digest"].get<std::string>();
    if (!isHex16(d)) return refuse("the report's runs cannot be read");
    v.runs.emplace_back(d, e["frame"].get<long long>());
  }
  const json& end = ends[job.run];
  if (!end.contains("score") || !end["score"].is_number())
    return refuse("the report's run has no score");
  v.score = end["score"].get<double>();
  v.frame = end["frame"].get<long long>();
  v.digest = end["digest"].get<std::string>();
  // Exact, with no tolerance: a claim one point too high is refused.
  if (v.score != job.claimed) {
    return refuse("the run ended with score " + end["score"].dump() + ", not the claimed " +
                  json(job.claimed).dump());
  }
  const bool isDaily = end.contains("daily");
  if (job.board == "daily") {
    if (!isDaily || !end["daily"].is_string())
      return refuse("this run is not a daily challenge run");
    const std::string day = end["daily"].get<std::string>();
    if (!game::isDailyDay(day)) return refuse("the run's day is not a date");
    // The seed is worked out again from the day, so the report's word for the day is not enough.
    if (!end.contains("seed") || !end["seed"].is_number_unsigned() ||
        end["seed"].get<uint64_t>() != game::dailySeed(day))
      return refuse("the run was not played with the seed of " + day);
    // With a grace of 3600, a run that comes 1800 seconds after the day changed still has the day
    // before as graceDay; after 5400 seconds both are the new day.
    const std::string today = game::dailyDay(job.receivedAt);
    const std::string graceDay = game::dailyDay(job.receivedAt - dailyGraceSeconds);
    if (day != today && day != graceDay)
      return refuse("the run is of " + day + "; the daily board open when it came is " + today);
    v.day = day;
  } else if (isDaily) {
    return refuse("a daily challenge run goes on its day's board, not the all-time one");
  }
  v.accepted = true;
  return v;
}

}  // namespace srv
