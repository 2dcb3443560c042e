// Opening the settings file: proving it is ours (or making it), reading every row, and what is
// done when it cannot be used: a damaged file kept aside for a fresh one, a spoiled WAL copied,
// a place that cannot be written read as far as it can be and tried again later.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/storage/settings_files.h"
#include "engine/storage/settings_store.h"
#include "engine/storage/settings_store_internal.h"

namespace eng {

using namespace settings_files;
using namespace settings_detail;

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

// quick_check reports can span lines and run long, and messages may quote bytes from a damaged
// file: the report gets one short, printable line.
std::string oneLine(std::string text) {
  const std::string banner = "*** in database main ***";
  if (text.rfind(banner, 0) == 0) text.erase(0, banner.size());
  text = printable(std::move(text));
  size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
  if (text.size() > 160) text = text.substr(0, 157) + "...";
  return text;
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

}  // namespace

struct SettingsStore::Attempt {
  enum Kind { Ok, Damaged, Unusable } kind = Ok;
  std::string why;
};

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

bool SettingsStore::open(const std::string& path, std::string* problem) {
  close();
  values_.clear();
  changed();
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
  changed();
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

}  // namespace eng
