// The store's values in memory: read at once, each change handed on to be committed
// (settings_commit.cpp); the file itself is opened and checked in settings_open.cpp.
#include "engine/storage/settings_store.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/storage/settings_store_internal.h"

namespace eng {

using namespace settings_detail;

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

void SettingsStore::changed() {
  // One count for every store, so two stores never show the same revision.
  static std::atomic<uint64_t> counter{0};
  revision_ = ++counter;
}

void SettingsStore::say(const std::string& line) {
  problems_.push_back(line);
  if (onProblem) onProblem(line);
}

void SettingsStore::openInMemory() {
  close();
  values_.clear();
  changed();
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
  changed();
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

// ---- what the store's files share ---------------------------------------------------------

namespace settings_detail {

std::string errorText(sqlite3* db) {
  if (!db) return "out of memory";
  std::string why = sqlite3_errmsg(db);
  int primary = sqlite3_errcode(db) & 0xff;
  int sys = sqlite3_system_errno(db);
  if (sys != 0 && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR))
    why += std::string(": ") + std::strerror(sys);
  return why;
}

std::string printable(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t')
      c = ' ';
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  return text;
}

std::string shown(const std::string& text) {
  return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}

std::string someKeys(const std::set<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) {
    if (out.size() > 80) return out + ", ...";
    out += (out.empty() ? "" : ", ") + shown(k);
  }
  return out;
}

}  // namespace settings_detail

}  // namespace eng
