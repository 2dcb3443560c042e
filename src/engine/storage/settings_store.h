#pragma once
// The player's settings (volumes, controls, unlocked things...) in one small SQLite file.
// Reads come from a copy in memory, so the game can ask every frame. Each write is on disk
// before the setter returns, so a crash or a killed app never loses a change. When the file
// cannot be used the game keeps going on the values in memory and says why in one line.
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
  // Every one-line message produced so far, oldest first.
  const std::vector<std::string>& problems() const { return problems_; }

  // "int 3", "float 0.1", "text \"hello\"": for logs.
  static std::string describe(const Value& v);
  static const char* typeName(Type t);

 private:
  struct Attempt;
  Attempt attach(const std::string& path);
  void close();
  void store(const std::string& key, Value v);
  bool writeRow(const std::string& key, const Value& v);
  bool flushPending();

  std::map<std::string, Value> values_;
  std::vector<std::string> problems_;
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;  // prepared once, kept for the life of the connection
  std::set<std::string> pending_;   // keys whose latest value is not on disk yet
  bool failing_ = false;            // writes are failing; already said so once
  std::string lastError_;
};

}  // namespace eng
