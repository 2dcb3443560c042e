// Writing the settings: each change committed and synced as it is made (or a frame's changes
// together), held in memory and tried again while the file refuses them, and the WAL folded
// back into the file at quiet moments.
#include <sqlite3.h>

#include <cmath>
#include <string>

#include "engine/storage/settings_store.h"
#include "engine/storage/settings_store_internal.h"

namespace eng {

using namespace settings_detail;

namespace {
SettingsStore::CommitHook commitHook = nullptr;
}  // namespace

void settings_detail::committed(const std::string& path) {
  if (commitHook) commitHook(path);
}

void SettingsStore::setCommitHook(CommitHook hook) {
  commitHook = hook;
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

}  // namespace eng
