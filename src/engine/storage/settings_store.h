#pragma once
// The player's settings (volumes, controls, unlocked things...) in one small SQLite file.
// Reads come from a copy in memory, so the game can ask every frame. A write outside a group
// that returns without a problem line has been committed and synced to the file (WAL,
// synchronous FULL); inside a frame the engine groups the writes, and they are committed
// together at the frame's end, before its picture is shown. Either way a killed app or a power
// cut does not take back a write once it is committed. A write that fails is held in memory,
// said once per cause, and tried again with every later write, at checkpoints and by flush().
// When the file cannot be used the game keeps going on the values in memory and says why in
// one line; a file that could not be written at the start (locked, a full disk) is tried again
// at quiet moments, and once it can be written the changes made meanwhile go to it.
// A file of a newer build is read as far as this build understands it: rows of a type it does
// not know, and columns it does not know, stay in the file as they are.
//
// Module storage: may use no other engine module; SQLite and the C++ library only.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SettingsStore {
 public:
  enum class Type { Int, Float, Text };
  struct Value {
    Type type = Type::Int;
    int i = 0;
    float f = 0;
    std::string s;
  };

  SettingsStore() = default;
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Opens or creates the file and loads every value. A damaged file is kept aside under a new
  // name and a fresh one is started (still returns true). Returns false only when the store
  // has to run on memory alone. `problem` gets the line this call produced, or "" if none.
  bool open(const std::string& path, std::string* problem = nullptr);
  // Memory only, starts empty; nothing is ever written.
  void openInMemory();

  bool persistent() const { return db_ != nullptr; }
  // Opened for reading only (read-only folder, file or file system, or a full disk at start):
  // the saved values were loaded but changes last only until the game closes.
  bool readOnly() const { return readOnly_; }
  const std::string& path() const { return path_; }

  // Absent keys, and keys that hold another type, read as the default.
  int getInt(const std::string& key, int def = 0) const;
  float getFloat(const std::string& key, float def = 0) const;
  std::string getString(const std::string& key, const std::string& def = "") const;
  bool hasKey(const std::string& key) const;

  // A key holds one type: writing another type replaces the old value. Never throws; a write
  // that fails on disk is kept in memory and saved again with the next write that succeeds.
  void setInt(const std::string& key, int value);
  void setFloat(const std::string& key, float value);
  void setString(const std::string& key, const std::string& value);

  const std::map<std::string, Value>& all() const { return values_; }
  // Changes whenever any value read from this store may have changed (a write, an open, a file
  // read again), and differs between stores: a reader that asks every frame can keep what it
  // worked out for as long as the revision stays the same.
  uint64_t revision() const { return revision_; }
  // Every one-line message produced so far, oldest first; each also goes to onProblem.
  const std::vector<std::string>& problems() const { return problems_; }
  std::function<void(const std::string&)> onProblem;
  // Told of each value just before it goes to the file (first try or retry): a watcher that
  // is killed with the game can tell which values may have reached the disk unacknowledged.
  std::function<void(const std::string& key, const Value& value)> beforeWrite;

  // Writes whatever failed to save before, waiting up to waitMs for a lock another program
  // holds. Returns true when nothing is held back any more. A failure at this point is said in
  // one line naming how many changes are lost (flush() is what the game calls before exit).
  bool flush(int waitMs = kExitWaitMs);
  // Keys whose latest value is not on disk yet.
  size_t pendingCount() const { return pending_.size(); }
  // Folds the WAL back into the main file if nobody is in the way (never waits), after writing
  // what is held back. Called at quiet moments: scene changes, pauses, exit.
  void checkpoint();

  // Writes made between beginGroup() and the matching endGroup() (nested pairs count as one)
  // go to the file together, in one transaction committed and synced at the outer endGroup():
  // what happens at one moment of play (a run ending, a purchase) costs one sync, not one a
  // key. Such a write is acknowledged at endGroup(), not when its setter returns; reads see
  // it at once. The engine groups each frame's writes and ends the group before the frame is
  // shown.
  void beginGroup() { ++grouped_; }
  void endGroup();
  class Group {
   public:
    explicit Group(SettingsStore& s) : s_(&s) { s.beginGroup(); }
    ~Group() { end(); }
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    void end() {
      if (s_) s_->endGroup();
      s_ = nullptr;
    }

   private:
    SettingsStore* s_;
  };

  // Waits on a file another program has locked: long once at start and exit, short in a frame.
  // A file that could not be written at the start is tried again at most this often.
  static constexpr int kOpenWaitMs = 1000;
  static constexpr int kFrameWaitMs = 20;
  static constexpr int kExitWaitMs = 2000;
  static constexpr int kRetryMs = 1000;
  // The WAL is folded back into the file every this many pages, so a small volume is not
  // filled by the game's own log of changes.
  static constexpr int kWalPages = 32;

  // Called with the file's path after each change that reached the file (a write, a fresh or
  // replaced file): a platform whose files live in memory copies them to lasting storage then.
  using CommitHook = void (*)(const std::string& path);
  static void setCommitHook(CommitHook hook);

  // "int 3", "float 0.1", "text \"hello\"": for logs.
  static std::string describe(const Value& v);
  static const char* typeName(Type t);

 private:
  struct Attempt;
  Attempt attach(const std::string& path, int waitMs, std::map<std::string, Value>* rows);
  bool tryAgain(bool now);
  bool readWhatCanBeRead(const std::string& path, std::string* note);
  void say(const std::string& line);
  void close();
  void store(const std::string& key, Value v);
  void save();
  bool writeRow(const std::string& key, const Value& v);
  bool flushPending();
  bool commitPending(bool single);
  bool truncateWal();
  void wrote();

  void changed();

  std::map<std::string, Value> values_;
  uint64_t revision_ = 0;
  std::vector<std::string> problems_;
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;  // prepared once, kept for the life of the connection
  sqlite3_stmt* update_ = nullptr;
  std::set<std::string> pending_;  // keys whose latest value is not on disk yet
  bool failing_ = false;           // the latest attempt to write failed
  bool readOnly_ = false;
  int grouped_ = 0;                   // depth of beginGroup() calls not yet ended
  std::set<std::string> causesSaid_;  // one line per distinct reason writes fail
  std::string lastError_;
  int lastCode_ = 0;                 // SQLite's primary code of the latest failure
  std::set<std::string> foreign_;    // rows of a newer build's type: left as they are
  std::set<std::string> unaddable_;  // keys a newer build's table takes no new row for
  bool retry_ = false;               // could not be written at open: tried again later
  long long nextTryMs_ = 0;
};

}  // namespace eng
