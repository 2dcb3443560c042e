#include "engine/storage/settings_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

namespace eng {

namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMs = 1000;  // another copy of the game may be writing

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

std::string stampNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool pathTaken(const std::string& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Keeps a damaged file (and its side files) under a name nobody uses yet, so the player's
// old settings can still be rescued by hand.
bool moveAside(const std::string& path, std::string* moved, std::string* why) {
  std::string base = path + ".damaged-" + stampNow();
  std::string target = base;
  for (int n = 2; pathTaken(target) || pathTaken(target + "-wal"); ++n)
    target = base + "-" + std::to_string(n);
  if (std::rename(path.c_str(), target.c_str()) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  // A stale WAL or journal left beside the fresh file would be replayed into it: they travel
  // with the damaged copy instead. The shared-memory index is rebuilt from the WAL anyway.
  for (const char* side : {"-wal", "-journal"}) {
    std::string from = path + side;
    std::error_code ec;
    if (!pathTaken(from)) continue;
    if (fs::file_size(from, ec) == 0 || std::rename(from.c_str(), (target + side).c_str()) != 0)
      std::remove(from.c_str());  // an empty one holds nothing worth keeping
  }
  std::remove((path + "-shm").c_str());
  *moved = target;
  return true;
}

// Reads every row into `out`. Returns "" when all rows made sense, else what was wrong.
std::string loadRows(sqlite3* db, std::map<std::string, SettingsStore::Value>* out, int* rc) {
  using Type = SettingsStore::Type;
  out->clear();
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
  ~DbGuard() {
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
  }
};

}  // namespace

struct SettingsStore::Attempt {
  enum Kind { Ok, Damaged, Unusable } kind = Ok;
  std::string why;
};

SettingsStore::~SettingsStore() {
  close();
}

void SettingsStore::close() {
  sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  pending_.clear();
  failing_ = false;
}

SettingsStore::Attempt SettingsStore::attach(const std::string& path) {
  DbGuard g;
  int rc =
      sqlite3_open_v2(path.c_str(), &g.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return {Attempt::Unusable, errorText(g.db)};
  sqlite3_extended_result_codes(g.db, 1);
  sqlite3_busy_timeout(g.db, kBusyTimeoutMs);

  auto fail = [&](int code) {
    return Attempt{isDamage(code) ? Attempt::Damaged : Attempt::Unusable,
                   isDamage(code) ? std::string(sqlite3_errmsg(g.db)) : errorText(g.db)};
  };
  // Until the file has proved to be ours nothing may change it, and closing a connection that
  // found a WAL would checkpoint and delete that WAL, so keep the checkpoint for later.
  sqlite3_db_config(g.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  if (sqlite3_db_readonly(g.db, "main") == 1) {
    // Still worth starting from what the player had; nothing can be saved though.
    int ignored = 0;
    std::map<std::string, Value> rows;
    if (loadRows(g.db, &rows, &ignored).empty()) values_ = std::move(rows);
    return {Attempt::Unusable, "the file is read-only"};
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

  // Preparing the upsert also proves the table has our columns and a unique key.
  rc = sqlite3_prepare_v3(g.db, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &g.stmt, nullptr);
  if (rc != SQLITE_OK) {
    if ((rc & 0xff) == SQLITE_ERROR)
      return {Attempt::Damaged, std::string("wrong table layout: ") + sqlite3_errmsg(g.db)};
    return fail(rc);
  }
  std::map<std::string, Value> rows;
  std::string bad = loadRows(g.db, &rows, &rc);
  if (!bad.empty()) {
    // A row we could not make sense of (rc is still ROW) counts as damage, a busy or failing
    // disk does not.
    if (rc == SQLITE_ROW || (rc & 0xff) == SQLITE_ERROR || isDamage(rc))
      return {Attempt::Damaged, bad};
    return fail(rc);
  }

  // Ours: from here on each commit goes to the WAL, synced only at checkpoints.
  if ((rc = firstText(g.db, "PRAGMA journal_mode = WAL", &text)) != SQLITE_OK) return fail(rc);
  if ((rc = sqlite3_exec(g.db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr)) !=
      SQLITE_OK)
    return fail(rc);
  sqlite3_db_config(g.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  values_ = std::move(rows);
  db_ = g.db;
  upsert_ = g.stmt;
  g.db = nullptr;
  g.stmt = nullptr;
  return {};
}

bool SettingsStore::open(const std::string& path, std::string* problem) {
  close();
  values_.clear();
  path_ = path;
  std::string line;
  const std::string memoryOnly = "; settings will last only until the game closes";

  Attempt a = path.empty() ? Attempt{} : attach(path);
  a.why = oneLine(a.why);  // SQLite's messages may quote names found in the damaged file
  if (a.kind == Attempt::Damaged) {
    values_.clear();
    std::string moved, why;
    line = "settings: " + path + " could not be read (" + a.why + ")";
    if (!moveAside(path, &moved, &why)) {
      line += " and could not be moved aside (" + why + ")" + memoryOnly;
    } else {
      Attempt fresh = attach(path);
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
    line = "settings: cannot save to " + path + " (" + a.why + ")" + memoryOnly;
  }

  if (!line.empty()) problems_.push_back(line);
  if (problem) *problem = line;
  return db_ != nullptr;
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
    // Menus tend to set the same value every frame: no need to touch the disk for that.
    bool same = v.type == Type::Int     ? cur.i == v.i
                : v.type == Type::Float ? std::memcmp(&cur.f, &v.f, sizeof v.f) == 0
                                        : cur.s == v.s;
    if (same) return;
  }
  cur = std::move(v);
  if (!db_) return;

  bool ok;
  if (pending_.empty()) {
    ok = writeRow(it->first, cur);
  } else {
    pending_.insert(key);
    ok = flushPending();
  }
  if (ok) {
    pending_.clear();
    failing_ = false;
    return;
  }
  pending_.insert(key);
  if (!failing_) {
    failing_ = true;
    problems_.push_back("settings: saving to " + path_ + " failed (" + lastError_ +
                        "); changes are kept in memory and saved once writing works again");
  }
}

bool SettingsStore::writeRow(const std::string& key, const Value& v) {
  sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_text(upsert_, 2, typeName(v.type), -1, SQLITE_STATIC);
  switch (v.type) {
    case Type::Int:
      sqlite3_bind_int(upsert_, 3, v.i);
      break;
    case Type::Float:
      if (std::isnan(v.f))
        sqlite3_bind_null(upsert_, 3);
      else
        sqlite3_bind_double(upsert_, 3, static_cast<double>(v.f));
      break;
    case Type::Text:
      sqlite3_bind_text64(upsert_, 3, v.s.data(), v.s.size(), SQLITE_STATIC, SQLITE_UTF8);
      break;
  }
  int rc = sqlite3_step(upsert_);
  if (rc != SQLITE_DONE) lastError_ = errorText(db_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  return rc == SQLITE_DONE;
}

bool SettingsStore::flushPending() {
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    lastError_ = errorText(db_);
    return false;
  }
  bool ok = true;
  for (const std::string& k : pending_) {
    auto it = values_.find(k);
    if (it != values_.end() && !(ok = writeRow(k, it->second))) break;
  }
  if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    lastError_ = errorText(db_);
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
