#include "engine/storage/settings_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/storage/settings_files.h"

namespace eng {

using namespace settings_files;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCreateSql =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS settings("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type TEXT NOT NULL CHECK (type IN ('int', 'float', 'text')),"
    "  value"  // no declared type: SQLite keeps whatever storage class we bind
    ") WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
constexpr const char* kUpsertSql =
    "INSERT INTO settings(key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kUpdateSql = "UPDATE settings SET type = ?2, value = ?3 WHERE key = ?1";
constexpr const char* kSelectSql = "SELECT key, type, value FROM settings";

bool isDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// SQLite's words, plus the system's reason when the file system said no.
std::string errorText(sqlite3* db) {
  if (!db) return "out of memory";
  std::string why = sqlite3_errmsg(db);
  int primary = sqlite3_errcode(db) & 0xff;
  int sys = sqlite3_system_errno(db);
  if (sys != 0 && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR))
    why += std::string(": ") + std::strerror(sys);
  return why;
}

// Lines go to a log, stderr and a report: no line breaks or terminal controls in them.
std::string printable(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t')
      c = ' ';
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  return text;
}

// quick_check reports can span lines and run long, and messages may quote bytes from a damaged
// file: the report gets one short, printable line.
std::string oneLine(std::string text) {
  const std::string banner = "*** in database main ***";
  if (text.rfind(banner, 0) == 0) text.erase(0, banner.size());
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t')
      c = ' ';
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
  if (text.size() > 160) text = text.substr(0, 157) + "...";
  return text;
}

// A key or type read from a damaged file, cut so the message still says what was wrong with it
// (open() makes the whole message one printable line).
std::string shown(const std::string& text) {
  return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}

std::string columnText(sqlite3_stmt* st, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

// Runs a query, gives back the first column of the first row. Returns the SQLite code.
int firstText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      *out = columnText(st, 0);
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      out->clear();
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  return rc;
}

// A newer build may keep values of a type this one does not know; its type is a short word like
// ours. Anything else in the type column is damage.
bool newerType(const std::string& t) {
  if (t.empty() || t.size() > 16) return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Reads every row into `out`, the keys of rows of a newer build's type into `foreign`. Returns
// "" when all rows made sense, else what was wrong.
std::string loadRows(sqlite3* db, std::map<std::string, SettingsStore::Value>* out, int* rc,
                     std::set<std::string>* foreign) {
  using Type = SettingsStore::Type;
  out->clear();
  foreign->clear();
  sqlite3_stmt* st = nullptr;
  *rc = sqlite3_prepare_v2(db, kSelectSql, -1, &st, nullptr);
  if (*rc != SQLITE_OK) {
    std::string why = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return why;
  }
  std::string bad;
  while ((*rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (sqlite3_column_type(st, 0) != SQLITE_TEXT) {
      bad = "a key that is not text";
      break;
    }
    std::string key = columnText(st, 0);
    std::string type = columnText(st, 1);
    int vt = sqlite3_column_type(st, 2);
    SettingsStore::Value v;
    if (type == "int" && vt == SQLITE_INTEGER) {
      sqlite3_int64 n = sqlite3_column_int64(st, 2);
      if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        bad = "key '" + shown(key) + "' holds an int out of range";
        break;
      }
      v.type = Type::Int;
      v.i = static_cast<int>(n);
    } else if (type == "float" && (vt == SQLITE_FLOAT || vt == SQLITE_INTEGER)) {
      // Stored as the double of the float, so narrowing back gives the very same bits.
      v.type = Type::Float;
      v.f = static_cast<float>(sqlite3_column_double(st, 2));
    } else if (type == "float" && vt == SQLITE_NULL) {
      v.type = Type::Float;  // SQLite keeps NaN as NULL
      v.f = std::numeric_limits<float>::quiet_NaN();
    } else if (type == "text" && vt == SQLITE_TEXT) {
      v.type = Type::Text;
      v.s = columnText(st, 2);
    } else if (type != "int" && type != "float" && type != "text" && newerType(type)) {
      foreign->insert(std::move(key));
      continue;
    } else {
      bad = "key '" + shown(key) + "' holds a value of unknown type '" + shown(type) + "'";
      break;
    }
    (*out)[std::move(key)] = std::move(v);
  }
  if (bad.empty() && *rc != SQLITE_DONE) bad = sqlite3_errmsg(db);
  if (bad.empty()) *rc = SQLITE_OK;
  sqlite3_finalize(st);
  return bad;
}

// Closes the connection on every early return while a file is being checked.
struct DbGuard {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_stmt* update = nullptr;
  ~DbGuard() {
    sqlite3_finalize(stmt);
    sqlite3_finalize(update);
    sqlite3_close_v2(db);
  }
};

long long nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Keys named in a message: the first few, cut short.
std::string someKeys(const std::set<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) {
    if (out.size() > 80) return out + ", ...";
    out += (out.empty() ? "" : ", ") + shown(k);
  }
  return out;
}

}  // namespace

struct SettingsStore::Attempt {
  enum Kind { Ok, Damaged, Unusable } kind = Ok;
  std::string why;
};

SettingsStore::~SettingsStore() {
  flush();
  close();
}

void SettingsStore::close() {
  sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  sqlite3_finalize(update_);
  update_ = nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  pending_.clear();
  failing_ = false;
  readOnly_ = false;
  causesSaid_.clear();
  foreign_.clear();
  unaddable_.clear();
  retry_ = false;
}

void SettingsStore::say(const std::string& line) {
  problems_.push_back(line);
  if (onProblem) onProblem(line);
}

SettingsStore::Attempt SettingsStore::attach(const std::string& path, int waitMs,
                                             std::map<std::string, Value>* out) {
  DbGuard g;
  int rc =
      sqlite3_open_v2(path.c_str(), &g.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string blocker = writeBlocker(path);
    return {Attempt::Unusable, blocker.empty() ? errorText(g.db) : blocker};
  }
  sqlite3_extended_result_codes(g.db, 1);
  sqlite3_busy_timeout(g.db, waitMs);

  auto fail = [&](int code) {
    if (isDamage(code)) return Attempt{Attempt::Damaged, sqlite3_errmsg(g.db)};
    std::string blocker = writeBlocker(path);
    int primary = code & 0xff;
    bool placeSaidNo = primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY ||
                       primary == SQLITE_IOERR || primary == SQLITE_FULL;
    return Attempt{Attempt::Unusable, placeSaidNo && !blocker.empty() ? blocker : errorText(g.db)};
  };
  // Until the file has proved to be ours nothing may change it, and closing a connection that
  // found a WAL would checkpoint and delete that WAL, so keep the checkpoint for later.
  sqlite3_db_config(g.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  if (sqlite3_db_readonly(g.db, "main") == 1) {
    // SQLite fell back to reading: open() reads what it can.
    std::string blocker = writeBlocker(path);
    return {Attempt::Unusable, blocker.empty() ? "the file is read-only" : blocker};
  }

  // quick_check walks every page; the row read below checks every value.
  std::string text;
  if ((rc = firstText(g.db, "PRAGMA quick_check", &text)) != SQLITE_OK) return fail(rc);
  if (text != "ok") return {Attempt::Damaged, "damaged pages: " + oneLine(text)};

  if ((rc = firstText(g.db, "SELECT count(*) FROM sqlite_schema", &text)) != SQLITE_OK)
    return fail(rc);
  bool empty = text == "0";
  if ((rc = firstText(g.db,
                      "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                      "name = 'settings'",
                      &text)) != SQLITE_OK)
    return fail(rc);
  if (text == "0") {
    if (!empty) return {Attempt::Damaged, "it is some other database, with no settings table"};
    if ((rc = firstText(g.db, "PRAGMA journal_mode = WAL", &text)) != SQLITE_OK) return fail(rc);
    if ((rc = sqlite3_exec(g.db, kCreateSql, nullptr, nullptr, nullptr)) != SQLITE_OK) {
      Attempt a = fail(rc);
      sqlite3_exec(g.db, "ROLLBACK", nullptr, nullptr, nullptr);
      return a;
    }
  }

  // Preparing the upsert also proves the table has our columns and a unique key. (A newer
  // build's table may have more columns: a value already there is changed by the update alone,
  // which leaves them be.)
  rc = sqlite3_prepare_v3(g.db, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &g.stmt, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v3(g.db, kUpdateSql, -1, SQLITE_PREPARE_PERSISTENT, &g.update, nullptr);
  if (rc != SQLITE_OK) {
    if ((rc & 0xff) == SQLITE_ERROR)
      return {Attempt::Damaged, std::string("wrong table layout: ") + sqlite3_errmsg(g.db)};
    return fail(rc);
  }
  std::map<std::string, Value> rows;
  std::set<std::string> foreign;
  std::string bad = loadRows(g.db, &rows, &rc, &foreign);
  if (!bad.empty()) {
    // A row we could not make sense of (rc is still ROW) counts as damage, a busy or failing
    // disk does not.
    if (rc == SQLITE_ROW || (rc & 0xff) == SQLITE_ERROR || isDamage(rc))
      return {Attempt::Damaged, bad};
    return fail(rc);
  }

  // Ours: from here on each commit goes to the WAL and is synced before the setter returns
  // (FULL: NORMAL syncs only at checkpoints, so a power cut could take back a purchase).
  if ((rc = firstText(g.db, "PRAGMA journal_mode = WAL", &text)) != SQLITE_OK) return fail(rc);
  if (text != "wal")
    return {Attempt::Unusable, "the file cannot switch to WAL mode (" + text + ")"};
  if ((rc = sqlite3_exec(g.db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) !=
      SQLITE_OK)
    return fail(rc);
  // A short WAL, cut back to its limit whenever it is folded in: a small volume must not be
  // filled by the log of our own changes.
  const std::string bound = "PRAGMA wal_autocheckpoint = " + std::to_string(kWalPages) +
                            "; PRAGMA journal_size_limit = " + std::to_string(kWalPages * 8192);
  if ((rc = sqlite3_exec(g.db, bound.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK)
    return fail(rc);
  sqlite3_db_config(g.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  // A frame must not stall on another program's lock: a failed write is held and tried again.
  sqlite3_busy_timeout(g.db, kFrameWaitMs);

  *out = std::move(rows);
  foreign_ = std::move(foreign);
  db_ = g.db;
  upsert_ = g.stmt;
  update_ = g.update;
  g.db = nullptr;
  g.stmt = nullptr;
  g.update = nullptr;
  return {};
}

namespace {
SettingsStore::CommitHook commitHook = nullptr;

void committed(const std::string& path) {
  if (commitHook) commitHook(path);
}
}  // namespace

void SettingsStore::setCommitHook(CommitHook hook) {
  commitHook = hook;
}

bool SettingsStore::open(const std::string& path, std::string* problem) {
  close();
  values_.clear();
  path_ = path;
  std::string line;
  const std::string memoryOnly = "; settings will last only until the game closes";

  // A spoiled WAL beside a sound file: SQLite would drop its frames in silence and the next
  // write would overwrite them. Keep a copy of the pair, then go on with what still reads.
  // (Opening writes nothing to a file that proves sound, so the copy can wait for that.)
  const std::string walWrong = path.empty() ? "" : walDamage(path);
  Attempt a = path.empty() ? Attempt{} : attach(path, kOpenWaitMs, &values_);
  a.why = oneLine(a.why);  // SQLite's messages may quote names found in the damaged file
  if (a.kind == Attempt::Damaged) {
    values_.clear();
    std::string moved, why;
    line = "settings: " + path + " could not be read (" + a.why + ")";
    if (!moveAside(path, &moved, &why)) {
      line += " and could not be moved aside (" + why + ")" + memoryOnly;
    } else {
      Attempt fresh = attach(path, kOpenWaitMs, &values_);
      fresh.why = oneLine(fresh.why);
      line += "; kept it as " + moved;
      if (fresh.kind == Attempt::Ok)
        line += " and started with fresh settings";
      else
        line += ", but a fresh file could not be made (" + fresh.why + ")" + memoryOnly;
    }
  } else if (path.empty()) {
    line = "settings: cannot save settings (no file name given)" + memoryOnly;
  } else if (a.kind == Attempt::Unusable) {
    std::string note;
    // A lock or a full disk may go away: the file is tried again at quiet moments.
    retry_ = true;
    nextTryMs_ = nowMs() + kRetryMs;
    const std::string later =
        "; it is tried again now and then, and changes are saved once it "
        "can be written";
    if (readWhatCanBeRead(path, &note)) {
      readOnly_ = true;
      line = "settings: cannot save to " + path + " (" + a.why + "); read the saved settings" +
             note + later;
    } else {
      line = "settings: cannot save to " + path + " (" + a.why + ")" + note + later;
    }
  }
  if (db_ && !foreign_.empty())
    line = "settings: " + path + " holds " + std::to_string(foreign_.size()) +
           (foreign_.size() == 1 ? " setting" : " settings") +
           " of a kind this build does not know (a newer build's?), kept as they are: " +
           someKeys(foreign_);

  std::string walLine;
  if (!walWrong.empty() && a.kind != Attempt::Damaged) {
    std::string copied, why;
    walLine = "settings: " + path + "-wal is damaged (" + walWrong +
              "), so the latest changes it held are lost";
    walLine += copyAside(path, &copied, &why) ? "; kept a copy as " + copied
                                              : "; a copy could not be kept (" + why + ")";
  }
  // Frames past the last good save (a spoiled WAL, a save cut off by a crash) would otherwise
  // stay behind the next saves; fold the WAL back and empty it now that a copy is kept.
  std::error_code ec;
  if (db_ && fs::file_size(path + "-wal", ec) > 0 && !ec) checkpoint();
  if (!walLine.empty()) say(printable(walLine));
  if (!line.empty()) say(printable(line));
  if (problem) *problem = walLine.empty() ? line : line.empty() ? walLine : walLine + "; " + line;
  if (!path.empty()) committed(path);
  return db_ != nullptr;
}

// A place that cannot be written may still be read: the player's gold and best score are
// there. Read-only first (it still replays a WAL, given its shared-memory file); `immutable`
// when not even that can be made, which is only safe with no WAL beside the file.
bool SettingsStore::readWhatCanBeRead(const std::string& path, std::string* note) {
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  const bool walHolds = fs::file_size(path + "-wal", ec) > 0 && !ec;
  for (const char* how : {"?mode=ro", "?immutable=1"}) {
    if (walHolds && std::strcmp(how, "?immutable=1") == 0) break;
    DbGuard g;
    const std::string uri = fileUri(path) + how;
    if (sqlite3_open_v2(uri.c_str(), &g.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK)
      continue;
    sqlite3_busy_timeout(g.db, kOpenWaitMs);
    std::map<std::string, Value> rows;
    std::set<std::string> foreign;
    int rc = SQLITE_OK;
    if (!loadRows(g.db, &rows, &rc, &foreign).empty()) continue;
    values_ = std::move(rows);
    return true;
  }
  if (walHolds) *note = " (nor read: its latest changes are in " + path + "-wal)";
  return false;
}

void SettingsStore::openInMemory() {
  close();
  values_.clear();
  path_.clear();
}

int SettingsStore::getInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.type == Type::Int ? it->second.i : def;
}

float SettingsStore::getFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.type == Type::Float ? it->second.f : def;
}

std::string SettingsStore::getString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.type == Type::Text ? it->second.s : def;
}

bool SettingsStore::hasKey(const std::string& key) const {
  return values_.count(key) != 0;
}

void SettingsStore::setInt(const std::string& key, int value) {
  Value v;
  v.type = Type::Int;
  v.i = value;
  store(key, std::move(v));
}

void SettingsStore::setFloat(const std::string& key, float value) {
  Value v;
  v.type = Type::Float;
  v.f = value;
  store(key, std::move(v));
}

void SettingsStore::setString(const std::string& key, const std::string& value) {
  Value v;
  v.type = Type::Text;
  v.s = value;
  store(key, std::move(v));
}

void SettingsStore::store(const std::string& key, Value v) {
  auto [it, added] = values_.try_emplace(key);
  Value& cur = it->second;
  if (!added && cur.type == v.type && !pending_.count(key)) {
    // Menus tend to set the same value every frame: no need to touch the disk for that. Floats
    // compare by their bits (-0 is not 0, a NaN is itself); the browser's C++ library has no
    // std::bit_cast.
    auto bits = [](float f) {
      std::uint32_t u = 0;
      std::memcpy(&u, &f, sizeof u);
      return u;
    };
    bool same = v.type == Type::Int     ? cur.i == v.i
                : v.type == Type::Float ? bits(cur.f) == bits(v.f)
                                        : cur.s == v.s;
    if (same) return;
  }
  cur = std::move(v);
  if (unaddable_.count(key)) return;  // said when the file first refused it
  if (foreign_.count(key)) {
    // The file holds a newer build's value under this name: that one stays.
    if (causesSaid_.insert("kept: " + key).second)
      say(printable("settings: " + shown(key) + " is kept in " + path_ +
                    " in a form this build cannot write; its change lasts until the game closes"));
    return;
  }
  if (!db_ && !retry_) return;
  pending_.insert(it->first);
  if (grouped_ == 0) save();
}

void SettingsStore::endGroup() {
  if (grouped_ == 0 || --grouped_ > 0) return;
  if (!pending_.empty()) save();
}

// Commits everything held in pending_ (one key on its own, several in one transaction).
void SettingsStore::save() {
  if (!db_) {
    tryAgain(false);
    return;
  }
  // While writes fail, a retry must not wait on a lock in every frame that writes.
  if (failing_) sqlite3_busy_timeout(db_, 0);
  const bool ok = commitPending(pending_.size() == 1 && !failing_);
  if (failing_) sqlite3_busy_timeout(db_, kFrameWaitMs);
  if (ok) {
    wrote();
    return;
  }
  failing_ = true;
  if (causesSaid_.insert(lastError_).second)
    say(printable("settings: saving to " + path_ + " failed (" + lastError_ +
                  "); changes are kept in memory and saved once writing works again"));
}

bool SettingsStore::flush(int waitMs) {
  if (!db_) tryAgain(true);
  if (pending_.empty()) return true;
  bool ok = false;
  if (db_) {
    sqlite3_busy_timeout(db_, waitMs);
    ok = commitPending(false);
    sqlite3_busy_timeout(db_, kFrameWaitMs);
  }
  if (ok) {
    wrote();
    return true;
  }
  const std::string keys = someKeys(pending_);
  const size_t n = pending_.size();
  const std::string line = "settings: " + std::to_string(n) + (n == 1 ? " change" : " changes") +
                           " could not be saved to " + path_ + " (" + lastError_ +
                           ") and will be lost when the game closes: " + keys;
  if (causesSaid_.insert("flush: " + line).second) say(printable(line));
  return false;
}

void SettingsStore::checkpoint() {
  if (!db_ && !tryAgain(true)) return;
  // The WAL first: on a full volume the space it gives back is what lets the held-back
  // changes be written.
  truncateWal();
  if (!pending_.empty() && commitPending(false)) {
    wrote();
    truncateWal();
  }
}

// TRUNCATE leaves an empty WAL; with no wait it simply gives up while another program reads.
bool SettingsStore::truncateWal() {
  sqlite3_busy_timeout(db_, 0);
  const int rc =
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db_, kFrameWaitMs);
  return rc == SQLITE_OK;
}

// One key on its own or all of them in one transaction. A write refused for want of space is
// tried once more after the WAL has given its space back.
bool SettingsStore::commitPending(bool single) {
  auto attempt = [&] {
    if (!single) return flushPending();
    const std::string& key = *pending_.begin();
    return writeRow(key, values_.at(key));
  };
  if (attempt()) return true;
  return lastCode_ == SQLITE_FULL && truncateWal() && attempt();
}

void SettingsStore::wrote() {
  pending_.clear();
  failing_ = false;
  committed(path_);
}

// The file could not be written at open: once it can (the lock is gone, there is space
// again), what it holds now is read, the changes made since open go on top of it and are
// saved. Tried at most every kRetryMs unless `now`, never waiting on a lock.
bool SettingsStore::tryAgain(bool now) {
  if (db_ || !retry_) return db_ != nullptr;
  const long long t = nowMs();
  if (!now && t < nextTryMs_) return false;
  nextTryMs_ = t + kRetryMs;
  std::map<std::string, Value> rows;
  const Attempt a = attach(path_, 0, &rows);
  if (a.kind != Attempt::Ok) {
    lastError_ = oneLine(a.why);
    return false;
  }
  retry_ = false;
  readOnly_ = false;
  for (auto& [k, v] : rows)
    if (!pending_.count(k)) values_[k] = std::move(v);
  for (const std::string& k : foreign_) {
    values_.erase(k);
    pending_.erase(k);
  }
  const size_t n = pending_.size();
  say(printable("settings: " + path_ + " can be written again" +
                (n == 0 ? std::string()
                        : "; the " + std::to_string(n) + (n == 1 ? " change" : " changes") +
                              " made meanwhile go to it")));
  if (!pending_.empty()) {
    if (commitPending(false))
      wrote();
    else
      failing_ = true;
  }
  committed(path_);
  return true;
}

bool SettingsStore::writeRow(const std::string& key, const Value& v) {
  if (beforeWrite) beforeWrite(key, v);
  auto step = [&](sqlite3_stmt* st) {
    sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text(st, 2, typeName(v.type), -1, SQLITE_STATIC);
    switch (v.type) {
      case Type::Int:
        sqlite3_bind_int(st, 3, v.i);
        break;
      case Type::Float:
        if (std::isnan(v.f))
          sqlite3_bind_null(st, 3);
        else
          sqlite3_bind_double(st, 3, static_cast<double>(v.f));
        break;
      case Type::Text:
        sqlite3_bind_text64(st, 3, v.s.data(), v.s.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
    }
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
      lastError_ = errorText(db_);
      lastCode_ = sqlite3_errcode(db_) & 0xff;
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc;
  };
  // A value already in the file is changed in place: columns a newer build added keep theirs.
  int rc = step(update_);
  if (rc != SQLITE_DONE || sqlite3_changes(db_) > 0) return rc == SQLITE_DONE;
  rc = step(upsert_);
  if ((rc & 0xff) == SQLITE_CONSTRAINT) {
    // A newer build's table that wants more in a new row than this build knows to give: the
    // key stays in memory, and the other changes are saved as ever.
    unaddable_.insert(key);
    if (causesSaid_.insert("unaddable").second)
      say(printable("settings: " + path_ + " is laid out by a newer build and takes no new " +
                    "settings from this one (" + lastError_ + "); " + shown(key) +
                    " and any other new one last until the game closes"));
    return true;
  }
  return rc == SQLITE_DONE;
}

bool SettingsStore::flushPending() {
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    lastError_ = errorText(db_);
    lastCode_ = sqlite3_errcode(db_) & 0xff;
    return false;
  }
  bool ok = true;
  for (const std::string& k : pending_) {
    auto it = values_.find(k);
    if (it != values_.end() && !(ok = writeRow(k, it->second))) break;
  }
  if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    lastError_ = errorText(db_);
    lastCode_ = sqlite3_errcode(db_) & 0xff;
    ok = false;
  }
  if (!ok && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

const char* SettingsStore::typeName(Type t) {
  switch (t) {
    case Type::Int:
      return "int";
    case Type::Float:
      return "float";
    case Type::Text:
      return "text";
  }
  return "?";
}

std::string SettingsStore::describe(const Value& v) {
  char buf[48];
  switch (v.type) {
    case Type::Int:
      return "int " + std::to_string(v.i);
    case Type::Float:
      std::snprintf(buf, sizeof buf, "float %.9g", static_cast<double>(v.f));
      return buf;
    case Type::Text:
      return "text \"" + v.s + "\"";
  }
  return "?";
}

}  // namespace eng
