/*
 * Sends finished runs to a boards server and reads its rankings back for the game's panel.
 * startOnline hooks the client into the harness: a run's end queues its replay, and every frame
 * calls update, which polls the HTTP client, sends the front of the queue and asks after earlier
 * submissions. Sending goes one request at a time, held back by busy_ and retryAt_, and registers
 * a player first when there is no token. Board reads run beside that queue but share its outage
 * state through reached and unreachable. Callbacks that touch the client first check a weak copy
 * of alive_.
 */
#include "app/online.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/cli.h"
#include "app/harness.h"
#include "app/replay.h"
#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#ifndef __EMSCRIPTEN__
#include "platform/net/curl_http.h"
#endif
#include "screens/replay_save.h"
#include "state/daily.h"
#include "state/world.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlayerFile = "online.json";
constexpr const char* kOutbox = "outbox";
// In seconds. The wait doubles from the first to the most, so a long outage is retried after 2, 4,
// 8, 16, 32, 64 and then every 120 seconds.
constexpr double kFirstBackoff = 2, kMostBackoff = 120;
constexpr double kPollEvery = 3;
constexpr int kMostPolls = 100;  // about five minutes of asking after one submission
// The server refuses a replay over its limit whole; one that big is not kept to send again.
constexpr size_t kMostReplay = 4u << 20;

bool readFile(const fs::path& p, std::string* out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  // An empty file counts as read: inserting nothing marks s as failed, not in, so the caller gets
  // true with an empty text and its JSON parse has to reject it.
  return !in.bad();
}

// The server's one-line reason, or the status when its body has none.
std::string reason(const plat::HttpResponse& r) {
  // Status 0 means that no HTTP answer came, so there is no body to look at and the client's own
  // error text is used.
  if (r.status == 0) return r.error;
  // With exceptions turned off, a body that is not JSON gives a discarded value, which fails
  // is_object and falls through to the status.
  const auto j = nlohmann::json::parse(r.body, nullptr, false);
  if (j.is_object() && j.contains("error") && j["error"].is_string()) {
    std::string e = j["error"].get<std::string>();
    // The text ends up in a one-line log entry and the status line, so it is cut to 200 bytes and
    // its line breaks become spaces.
    if (e.size() > 200) e.resize(200);
    std::replace_if(
        e.begin(), e.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return e;
  }
  return "status " + std::to_string(r.status);
}

// Fields of an answer, read without trusting its shape: a missing or mistyped field reads as
// nothing.
long whole(const nlohmann::json& j, const char* key) {
  // Zero stands for missing as well as for a real 0. A fraction is cut toward zero, so 7.9 reads
  // as 7, while a number sent as the string "7" reads as 0.
  if (!j.is_object() || !j.contains(key)) return 0;
  const auto& v = j[key];
  if (v.is_number_integer()) return v.get<long>();
  if (v.is_number_float() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) < 1e15)
    return static_cast<long>(v.get<double>());
  return 0;
}
double real(const nlohmann::json& j, const char* key) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_number()) return 0;
  const double v = j[key].get<double>();
  return std::isfinite(v) ? v : 0;
}
// Text from the server is bounded and flattened as in reason(), because callers put it in status
// lines, in the panel or, for the day, in a request path.
std::string field(const nlohmann::json& j, const char* key) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return "";
  std::string t = j[key].get<std::string>();
  if (t.size() > 200) t.resize(200);
  std::replace_if(
      t.begin(), t.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return t;
}

const char* boardName(const std::string& board) {
  return board == "daily" ? "the daily board" : "the all-time board";
}

}  // namespace

std::string Online::addressProblem(const std::string& url) {
  const bool http = url.rfind("http://", 0) == 0, https = url.rfind("https://", 0) == 0;
  if (!http && !https) return "the server's address must start with http:// or https://";
  const std::string rest = url.substr(http ? 7 : 8);
  if (rest.empty() || rest[0] == '/' || rest[0] == ':') return "the server's address has no host";
  // Only printable ASCII from 0x21 to 0x7e passes, so a host with accented letters has to be given
  // in an ASCII form.
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f) return "the server's address has a space or a strange character";
  if (url.size() > 400) return "the server's address is too long";
  return "";
}

Online::Online(plat::Http& http, std::string server, std::string dataDir,
               std::function<void(const std::string&)> log, plat::Platform* platform)
    : http_(http),
      server_(std::move(server)),
      dataDir_(std::move(dataDir)),
      log_(std::move(log)),
      platform_(platform) {
  while (!server_.empty() && server_.back() == '/') server_.pop_back();
  loadPlayer();
  loadOutbox();
  setStatus(outbox_.empty() ? "boards: " + server_
                            : "boards: " + std::to_string(outbox_.size()) + " runs to send");
}

Online::~Online() {
  *alive_ = false;
  // Runs while the members are still whole, so the hook may use the client's address. The weak
  // copies of alive_ held by pending answers expire just after, when the members are destroyed.
  if (onGone) onGone();
}

void Online::say(const std::string& line) {
  if (log_) log_(line);
}

void Online::setStatus(const std::string& line) {
  status_ = line;
}

// ---- the player ---------------------------------------------------------------------------

void Online::loadPlayer() {
  // Without a data folder the player lives only as long as this object, and the next start
  // registers a new one if it has a run to send.
  if (dataDir_.empty()) return;
  std::string text;
  if (!readFile(fs::path(dataDir_) / kPlayerFile, &text)) return;
  const auto j = nlohmann::json::parse(text, nullptr, false);
  const nlohmann::json* me = nullptr;
  if (j.is_object() && j.contains("servers") && j["servers"].is_object() &&
      j["servers"].contains(server_))
    me = &j["servers"][server_];
  // Both fields are checked for type before get, which would throw on a mismatch. The pair is
  // taken whole or not at all, so a token is never loaded without its player.
  if (!me || !me->is_object() || !me->contains("player") || !(*me)["player"].is_number_integer() ||
      !me->contains("token") || !(*me)["token"].is_string()) {
    // Only a file that is not a JSON object is worth a message. An object with no entry for this
    // server is what a first visit to that server looks like.
    if (!j.is_object())
      say("boards: " + std::string(kPlayerFile) + " is damaged; registering anew");
    return;
  }
  player_ = (*me)["player"].get<long>();
  token_ = (*me)["token"].get<std::string>();
}

void Online::savePlayer() {
  if (dataDir_.empty()) return;
  const fs::path path = fs::path(dataDir_) / kPlayerFile;
  std::string text;
  nlohmann::json j = nlohmann::json::object();
  // The file is read again and only this server's entry is changed, so players registered at other
  // servers stay. A damaged file is replaced by a new object.
  if (readFile(path, &text)) j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) j = nlohmann::json::object();
  if (!j.contains("servers") || !j["servers"].is_object()) j["servers"] = nlohmann::json::object();
  // A player of 0 means that the server has disowned the old one, as after a 401; its entry is
  // removed so that the next start does not load a dead token.
  if (player_ > 0)
    j["servers"][server_] = {{"player", player_}, {"token", token_}};
  else
    j["servers"].erase(server_);
  std::string why;
  // The token is the player's key to the boards: the file is for the player's eyes only.
  if (!game::writeWhole(path.string(), j.dump(2) + "\n", &why, 0600)) {
    say("boards: " + why);
    return;
  }
  if (platform_) platform_->fileSaved(path.string());
}

// ---- the outbox ---------------------------------------------------------------------------

void Online::loadOutbox() {
  if (dataDir_.empty()) return;
  const fs::path dir = fs::path(dataDir_) / kOutbox;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // Directory order is unspecified. The names are zero-padded numbers, so sorting by name puts
  // 0000000002 before 0000000010 and the runs go out in the order they were queued.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::string text;
    const auto j =
        readFile(f, &text) ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    // Everything read below with get is checked here first, since get throws on a wrong type. A
    // file that could not be read is a null value and fails at is_object.
    const bool good = j.is_object() && !field(j, "server").empty() && j.contains("board") &&
                      j["board"].is_string() && j.contains("run") && j["run"].is_number_integer() &&
                      j.contains("score") && j["score"].is_number() && j.contains("replay") &&
                      j["replay"].is_string();
    if (!good) {
      say("boards: a kept run cannot be read (" + f.filename().string() +
          "); it is put aside as .bad");
      // The new extension takes the file out of the .json filter above, so it is reported once and
      // its content stays on disk. With ec passed in, a rename that fails is ignored rather than
      // thrown.
      fs::rename(f, fs::path(f).replace_extension(".bad"), ec);
      continue;
    }
    if (j["server"].get<std::string>() != server_) continue;  // kept for the server it was for
    outbox_.push_back({j["board"].get<std::string>(), j["run"].get<long>(),
                       j["score"].get<double>(), j["replay"].get<std::string>(), f.string()});
    fileCount_ = std::max<long>(fileCount_, std::atol(f.stem().string().c_str()));
  }
  if (!outbox_.empty())
    say("boards: " + std::to_string(outbox_.size()) + " runs kept from before wait to be sent");
}

void Online::submit(const std::string& board, long run, double score, const std::string& replay) {
  if (replay.size() > kMostReplay) {
    say("boards: the session's replay is over the server's limit of " +
        std::to_string(kMostReplay >> 20) + " MiB; run " + std::to_string(run) + " is not sent");
    return;
  }
  // The empty file name means "in memory only". It is filled in only after a successful write, and
  // drop() uses it to tell whether there is a file to remove.
  Kept k{board, run, score, replay, ""};
  if (!dataDir_.empty()) {
    const fs::path dir = fs::path(dataDir_) / kOutbox;
    std::error_code ec;
    fs::create_directories(dir, ec);
    char name[32];
    // Ten padded digits keep name order equal to number order, as loadOutbox needs. Even a 64-bit
    // number fits: at most 20 characters, 5 for ".json" and the terminator make 26 of the 32.
    std::snprintf(name, sizeof name, "%010ld.json", ++fileCount_);
    const fs::path path = dir / name;
    const nlohmann::json j = {
        {"server", server_}, {"board", board}, {"run", run}, {"score", score}, {"replay", replay}};
    std::string why;
    if (game::writeWhole(path.string(), j.dump() + "\n", &why)) {
      k.file = path.string();
      if (platform_) platform_->fileSaved(path.string());
    } else {
      say("boards: " + why + "; the run waits in memory only");
    }
  }
  outbox_.push_back(std::move(k));
  say("boards: run " + std::to_string(run) + " (" + eng::numText(static_cast<float>(score)) +
      " m) waits to go to " + boardName(board));
}

// Takes the run out of memory and off the disk together. A file left behind would be queued and
// sent again at the next start.
void Online::drop(size_t index) {
  if (index >= outbox_.size()) return;
  if (!outbox_[index].file.empty()) {
    std::error_code ec;
    fs::remove(outbox_[index].file, ec);
    if (platform_) platform_->fileSaved(outbox_[index].file);
  }
  outbox_.erase(outbox_.begin() + static_cast<long>(index));
}

// ---- talking to the server ----------------------------------------------------------------

plat::HttpRequest Online::request(const std::string& method, const std::string& path) const {
  plat::HttpRequest r;
  r.method = method;
  r.url = server_ + path;
  r.headers.push_back({"Content-Type", "application/json"});
  // The header is left out while there is no token, which is the case for the registration request
  // itself.
  if (!token_.empty()) r.headers.push_back({"Authorization", "Bearer " + token_});
  return r;
}

// Records a failed try and sets when the next send may happen. Board reads end here too, so a
// failed read also holds back the outbox.
void Online::unreachable(const std::string& why, double retryAfter) {
  backoff_ = backoff_ <= 0 ? kFirstBackoff : std::min(kMostBackoff, backoff_ * 2);
  // The server may ask for a longer wait than the backoff, never a shorter one: a backoff of 4
  // with a retryAfter of 30 waits 30 seconds, and the next failure still doubles from 4 to 8.
  const double wait = std::max(backoff_, retryAfter);
  retryAt_ = Clock::now() + std::chrono::milliseconds(static_cast<long>(wait * 1000));
  const std::string line = "boards: cannot reach the server at " + server_ + " (" + why + "); " +
                           std::to_string(outbox_.size()) + " runs kept to send later";
  if (!offline_) say(line);  // once an outage, not at every try
  offline_ = true;
  setStatus(line);
}

// Any answer from the server ends the outage, and the next failure starts again from the shortest
// wait. retryAt_ is left alone, so a wait already set still runs out before the next send.
void Online::reached() {
  if (offline_) say("boards: the server at " + server_ + " answers again");
  offline_ = false;
  backoff_ = 0;
}

void Online::registerPlayer() {
  // busy_ keeps sendNext from starting a second registration or a submission while this one is
  // under way. No run is sent from the answer: once the token is set, a later sendNext takes up
  // the queue.
  busy_ = registering_ = true;
  plat::HttpRequest r = request("POST", "/v1/players");
  r.body = "{}";
  std::weak_ptr<bool> alive = alive_;
  http_.send(std::move(r), [this, alive](const plat::HttpResponse& res) {
    // This test has to come before any use of this, which may be gone by the time the answer
    // arrives.
    if (alive.expired()) return;
    busy_ = registering_ = false;
    if (res.status == 0 || res.status >= 500 || res.status == 429) {
      unreachable(reason(res), res.retryAfter);
      return;
    }
    reached();
    const auto j = nlohmann::json::parse(res.body, nullptr, false);
    if (res.status != 201 || !j.is_object() || !j.contains("player") ||
        !j["player"].is_number_integer() || !j.contains("token") || !j["token"].is_string() ||
        j["token"].get<std::string>().size() > 200) {
      // Not a server of ours, or one that cannot register now: try again later.
      unreachable("registration: " + reason(res));
      return;
    }
    player_ = j["player"].get<long>();
    token_ = j["token"].get<std::string>();
    savePlayer();
    say("boards: registered as player " + std::to_string(player_));
  });
}

void Online::sendNext() {
  // Called every frame, so it must be cheap when nothing is due. One request at a time also keeps
  // the front of the outbox the run that is in flight.
  if (busy_ || outbox_.empty() || Clock::now() < retryAt_) return;
  if (token_.empty()) {
    registerPlayer();
    return;
  }
  const Kept& k = outbox_.front();
  plat::HttpRequest r = request("POST", "/v1/submissions");
  r.body =
      nlohmann::json{{"board", k.board}, {"run", k.run}, {"score", k.score}, {"replay", k.replay}}
          .dump();
  // The body carries a whole replay, which submit() allows to reach 4 MiB, so the request gets a
  // longer time than a small one needs.
  r.timeoutSeconds = 60;
  busy_ = true;
  std::weak_ptr<bool> alive = alive_;
  http_.send(std::move(r), [this, alive](const plat::HttpResponse& res) {
    if (alive.expired()) return;
    busy_ = false;
    sent(res);
  });
}

// Settles the submission at the front of the outbox. The answer does not name its run: busy_
// allows one at a time and submit() only adds at the back, so the front is still the run that was
// sent. Every path either keeps it there for another try or drops it.
void Online::sent(const plat::HttpResponse& res) {
  if (outbox_.empty()) return;
  const Kept k = outbox_.front();
  const std::string what = "run " + std::to_string(k.run);
  if (res.status == 0 || res.status >= 500) {
    unreachable(reason(res));
    return;
  }
  // From here on the server has answered, even if with a refusal, so none of the cases below count
  // as an outage.
  reached();
  if (res.status == 429) {
    // Too many at once: the same run again after the wait the server names.
    const double wait = res.retryAfter > 0 ? res.retryAfter : 10;
    retryAt_ = Clock::now() + std::chrono::milliseconds(static_cast<long>(wait * 1000));
    const std::string line = "boards: the server asks to wait " +
                             eng::numText(static_cast<float>(wait)) + " s before run " +
                             std::to_string(k.run);
    say(line);
    setStatus(line);
    return;
  }
  if (res.status == 401) {
    // The server does not know this player (its database was started afresh): register again
    // and send the same run.
    say("boards: the server does not know player " + std::to_string(player_) +
        "; registering anew");
    player_ = 0;
    token_.clear();
    savePlayer();
    // With the token empty, the next sendNext registers first. The pause keeps a server that goes
    // on answering 401 from being asked again at every frame.
    retryAt_ = Clock::now() + std::chrono::seconds(2);
    return;
  }
  if (res.status == 200 || res.status == 202) {
    const auto j = nlohmann::json::parse(res.body, nullptr, false);
    const long id = j.is_object() && j.contains("submission") && j["submission"].is_number_integer()
                        ? j["submission"].get<long>()
                        : 0;
    std::string line = "boards: " + what + " sent to " + boardName(k.board);
    if (id > 0) line += " (submission " + std::to_string(id) + ")";
    if (!field(j, "note").empty()) line += ": " + field(j, "note");
    say(line);
    setStatus(line);
    // Taken is not yet accepted, so the submission is watched for its verdict. Without an id there
    // is nothing to ask about, and the run is finished here.
    if (id > 0) watches_.push_back({id, k.board, k.run});
    drop(0);
    return;
  }
  // Anything else is a refusal the same run would get again: it is not kept.
  const std::string line = "boards: the server refused " + what + ": " + reason(res);
  say(line);
  setStatus(line);
  drop(0);
}

// Asks about every watched submission every 3 seconds. It does not use busy_, so these requests
// may overlap a submission and each other.
void Online::pollWatches() {
  if (watches_.empty() || token_.empty() || Clock::now() < nextPoll_) return;
  nextPoll_ = Clock::now() + std::chrono::milliseconds(static_cast<long>(kPollEvery * 1000));
  for (Watch& w : watches_) {
    // Counted when asked, not when answered, so questions that get no answer also use up the
    // limit: 100 of them at 3 seconds each is 300 seconds.
    ++w.polls;
    std::weak_ptr<bool> alive = alive_;
    // The id is copied because w may have moved or been erased by the time the answer comes. The
    // callback finds the watch again by id, and a late answer to one already settled finds
    // nothing.
    const long id = w.submission;
    http_.send(
        request("GET", "/v1/submissions/" + std::to_string(id)),
        [this, alive, id](const plat::HttpResponse& res) {
          if (alive.expired()) return;
          auto it = std::find_if(watches_.begin(), watches_.end(),
                                 [id](const Watch& x) { return x.submission == id; });
          if (it == watches_.end()) return;
          const auto j = nlohmann::json::parse(res.body, nullptr, false);
          const std::string st = res.status == 200 && j.is_object() ? field(j, "status") : "";
          std::string line;
          if (st == "accepted") {
            line = "boards: run " + std::to_string(it->run) + " is on " + boardName(it->board);
            if (j.contains("rank") && j["rank"].is_number_integer())
              line += ", rank " + std::to_string(j["rank"].get<long>());
          } else if (st == "refused") {
            line =
                "boards: run " + std::to_string(it->run) + " was refused: " +
                (j.contains("reason") && j["reason"].is_string() ? j["reason"].get<std::string>()
                                                                 : std::string("no reason given"));
          } else if (res.status == 404 || it->polls >= kMostPolls) {
            line = "boards: no word yet on run " + std::to_string(it->run) +
                   "; it shows on the board once verified";
          }
          // No verdict yet, or an answer that could not be read: the watch stays and is asked
          // about again at the next poll.
          if (line.empty()) return;
          say(line);
          setStatus(line);
          watches_.erase(it);
        });
  }
}

void Online::update() {
  http_.poll();
  sendNext();
  pollWatches();
}

// Blocks the caller, unlike update(), so it belongs after the last frame. Submissions are sent but
// their verdicts are not asked for.
size_t Online::drain(double seconds) {
  const auto until = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  while (Clock::now() < until) {
    http_.poll();
    // A request in flight is waited for until the time is up. Otherwise there is no point in
    // staying once the queue is empty or the server is out of reach; the kept runs need no further
    // step here.
    if (!busy_ && (outbox_.empty() || offline_)) break;
    sendNext();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!outbox_.empty())
    say("boards: " + std::to_string(outbox_.size()) +
        " runs wait in the outbox for the next start");
  return outbox_.size();
}

// ---- reading the boards -------------------------------------------------------------------

// The server's answer goes to `done`; a server out of reach (no answer, or one of its own
// failures) counts as an outage, as for the outbox, and `done` has the error instead.
void Online::fetch(plat::HttpRequest r, const Reply& done) {
  std::weak_ptr<bool> alive = alive_;
  http_.send(std::move(r), [this, alive, done](const plat::HttpResponse& res) {
    if (alive.expired()) return;
    if (res.status == 0 || res.status >= 500) {
      unreachable(reason(res));
      done(nullptr, "cannot reach the server (" + reason(res) + ")");
      return;
    }
    reached();
    done(&res, "");
  });
}

// The answer passed to done is a local of the callback and lives only for that call, so done must
// copy what it wants to keep. An answer other than 200 with a JSON object arrives as an error.
void Online::get(const std::string& path, const Answer& done) {
  fetch(request("GET", path), [done](const plat::HttpResponse* res, const std::string& error) {
    if (!res) {
      done(nullptr, error);
      return;
    }
    const auto j = nlohmann::json::parse(res->body, nullptr, false);
    if (res->status != 200 || !j.is_object()) {
      done(nullptr, reason(*res));
      return;
    }
    done(&j, "");
  });
}

// Asks the server, unlike the overload below that returns what the last refresh stored. A name
// other than "daily" means the all-time board, and a limit of 0 becomes 1, one of 500 becomes 100.
void Online::board(const std::string& board, int limit, const Answer& done) {
  get("/v1/boards/" + std::string(board == "daily" ? "daily" : "all") +
          "?limit=" + std::to_string(std::clamp(limit, 1, 100)),
      done);
}

void Online::around(const std::string& board, int span, const Answer& done) {
  // Nobody is registered yet, so done is called at once, before this returns. Callers must be
  // ready for that.
  if (player_ <= 0) {
    done(nullptr, "no runs sent yet");
    return;
  }
  // The daily board's "around" names its day: today's, as the server counts, first.
  const std::string me =
      "/around/" + std::to_string(player_) + "?span=" + std::to_string(std::clamp(span, 0, 50));
  // The all-time board needs one request. The daily one needs two, the first for the day, and both
  // share this ending: player 42 with a span of 5 gives "/around/42?span=5".
  if (board != "daily") {
    get("/v1/boards/all" + me, done);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  get("/v1/daily", [this, alive, me, done](const nlohmann::json* j, const std::string& error) {
    if (alive.expired()) return;
    const std::string day = j ? field(*j, "day") : "";
    if (!game::isDailyDay(day)) {  // it goes into an address: nothing but a date
      done(nullptr, j ? "the server named no day" : error);
      return;
    }
    get("/v1/boards/daily/" + day + me, done);
  });
}

void Online::entryReplay(
    long entry,
    const std::function<void(const std::string* text, const std::string& error)>& done) {
  plat::HttpRequest r = request("GET", "/v1/entries/" + std::to_string(entry) + "/replay");
  r.timeoutSeconds = 60;
  // Uses fetch rather than get because the body is the replay's own text, not a JSON object. The
  // text is only lent to done for the call.
  fetch(std::move(r), [done](const plat::HttpResponse* res, const std::string& error) {
    if (!res || res->status != 200) {
      done(nullptr, res ? reason(*res) : error);
      return;
    }
    done(&res->body, "");
  });
}

// ---- the boards' panel --------------------------------------------------------------------

void Online::refresh(const std::string& name) {
  const std::string key = name == "daily" ? "daily" : "all";
  Board& b = boards_[key];
  // The panel may ask again while an answer is pending; loading lets one refresh through until the
  // table's answer, good or bad, clears it.
  if (b.loading) return;
  b.loading = true;
  std::weak_ptr<bool> alive = alive_;
  board(key, game::BoardsPanel::kRows,
        [this, alive, key](const nlohmann::json* j, const std::string& error) {
          if (alive.expired()) return;
          Board& b = boards_[key];
          b.loading = false;
          if (!j) {
            // The rows of the last good answer stay in place beside the error.
            b.error = "The board cannot be read: " + error;
            return;
          }
          b.error.clear();
          b.day = field(*j, "day");
          b.total = j->contains("total") && (*j)["total"].is_number_integer()
                        ? (*j)["total"].get<long>()
                        : 0;
          b.top.clear();
          if (j->contains("entries") && (*j)["entries"].is_array())
            for (const auto& e : (*j)["entries"]) {
              if (!e.is_object()) continue;
              Row r;
              r.rank = whole(e, "rank");
              r.entry = whole(e, "entry");
              r.player = whole(e, "player");
              r.score = real(e, "score");
              b.top.push_back(r);
            }
        });
  // A span of 0 asks for the player's own entry without neighbours. A rank of 0 stands for having
  // none.
  around(key, 0, [this, alive, key](const nlohmann::json* j, const std::string&) {
    if (alive.expired()) return;
    Board& b = boards_[key];
    b.myRank = 0;
    if (!j) return;  // no entry there yet
    b.myRank = whole(*j, "rank");
    if (j->contains("entries") && (*j)["entries"].is_array())
      for (const auto& e : (*j)["entries"])
        if (whole(e, "rank") == b.myRank) b.myScore = real(e, "score");
  });
}

const game::BoardsService::Board& Online::board(const std::string& name) const {
  // Static, because the caller gets a reference that must outlive this call. It stands in for a
  // board that was never refreshed.
  static const Board kNone;
  auto it = boards_.find(name == "daily" ? "daily" : "all");
  return it == boards_.end() ? kNone : it->second;
}

void Online::watch(long entry) {
  const std::string what = "entry " + std::to_string(entry);
  setStatus("boards: fetching the replay of " + what);
  std::weak_ptr<bool> alive = alive_;
  entryReplay(entry, [this, alive, what, entry](const std::string* text, const std::string& error) {
    if (alive.expired()) return;
    if (!text) {
      setStatus("boards: the replay of " + what + " cannot be had: " + error);
      say(status_);
      return;
    }
    if (dataDir_.empty()) {
      setStatus("boards: no data folder to keep the replay of " + what + " in");
      say(status_);
      return;
    }
    const fs::path dir = fs::path(dataDir_) / "boards";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string path = (dir / ("entry-" + std::to_string(entry) + ".hrr")).string();
    std::string why;
    // The file has to be complete on disk first, since playReplay is given its path and not the
    // text. The name comes from the entry, so watching the same one again replaces its file.
    if (!game::writeWhole(path, *text, &why)) {
      setStatus("boards: " + why);
      say(status_);
      return;
    }
    if (platform_) platform_->fileSaved(path);
    if (platform_ && platform_->playReplay(path, &why))
      setStatus("boards: playing the replay of " + what + " (" + path + ")");
    else
      setStatus("boards: the replay of " + what + " is saved: " + path +
                (why.empty() ? "" : " (" + why + ")"));
    say(status_);
  });
}

// The hooks below keep a bare pointer to the client and references to the engine, harness and
// recorder. The caller owns the result and must keep it until the harness has run its last frame,
// and the others must outlive it.
std::unique_ptr<Online> startOnline(const Options& opt, Harness& h, ReplayRecorder& recorder) {
  if (opt.server.empty() || !opt.replayPath.empty()) return nullptr;
  eng::Engine& e = h.engine();
  plat::Platform* p = opt.engine.platform;
  auto log = [&e](const std::string& line) {
    e.log(line);
    std::fprintf(stderr, "herorun: %s\n", line.c_str());
  };
  plat::Http* http = p ? p->http() : nullptr;
#ifndef __EMSCRIPTEN__
  if (!http) http = &plat::curlHttp();  // the desktop's and headless runs' own
#endif
  if (!http) {
    log("boards: this build has no HTTP client; no run is sent");
    return nullptr;
  }
  auto online = std::make_unique<Online>(*http, opt.server, opt.engine.dataDir, log, p);
  Online* o = online.get();
  const bool dev = opt.engine.dev;
  h.onRunEnd = [o, &h, &recorder, dev, log](size_t index, const nlohmann::json& end) {
    if (dev) {
      log("boards: a --dev session is not a player's run; run " + std::to_string(index) +
          " is not sent");
      return;
    }
    std::string text, why;
    // The replay is cut at the moment the run ends, so a later run in the same session sends a
    // longer text that includes the earlier ones.
    if (!recorder.textUpTo(h.engine().time.frameCount, h.framesRun(), &text, &why)) {
      log("boards: run " + std::to_string(index) + " is not sent: " + why);
      return;
    }
    o->submit(end.contains("daily") ? "daily" : "all", static_cast<long>(index),
              end.value("score", 0.0), text);
  };
  h.afterFrame = [o] { o->update(); };
  game::World& w = game::world(e);
  w.boards = o;
  o->onGone = [&w, o] {
    // The world's pointer is cleared only if it is still this client's, so one set by a newer
    // client survives the old one's end.
    if (w.boards == o) w.boards = nullptr;
  };
  return online;
}

}  // namespace app
