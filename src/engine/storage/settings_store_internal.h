#pragma once
// What the settings store's files share: SQLite's reason for a failure, the shape of the lines
// the store says, and the hook told of every commit. For src/engine/storage/settings_*.cpp only.
#include <set>
#include <string>

struct sqlite3;

namespace eng::settings_detail {

// SQLite's words, plus the system's reason when the file system said no.
std::string errorText(sqlite3* db);
// Lines go to a log, stderr and a report: no line breaks or terminal controls in them.
std::string printable(std::string text);
// A key or type read from a damaged file, cut so the message still says what was wrong with it
// (open() makes the whole message one printable line).
std::string shown(const std::string& text);
// Keys named in a message: the first few, cut short.
std::string someKeys(const std::set<std::string>& keys);
// Tells the hook (the browser's copy to lasting storage) that the file at `path` changed.
void committed(const std::string& path);

}  // namespace eng::settings_detail
