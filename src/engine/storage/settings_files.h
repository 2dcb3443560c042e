#pragma once
// The settings file's neighbours on disk: keeping a damaged file aside, telling a damaged WAL
// from a good one, and naming why a place cannot be written. Used by the settings store only.
#include <string>

namespace eng::settings_files {

// A time stamp for the names of files kept aside, e.g. "20261224-131500".
std::string stampNow();
// Whether anything (a file, a folder, a dangling link) already has this name.
bool pathTaken(const std::string& p);
// Keeps a damaged file (and its side files) under a name nobody uses yet: moved, or copied.
bool moveAside(const std::string& path, std::string* moved, std::string* why);
bool copyAside(const std::string& path, std::string* copied, std::string* why);
// What is wrong with the WAL beside `path` ("" when it is absent or whole).
std::string walDamage(const std::string& path);
// Why nothing can be written at `path`, in the system's words ("" when it can).
std::string writeBlocker(const std::string& path);
// A file name as an SQLite URI, so query words can be added to it.
std::string fileUri(const std::string& path);

}  // namespace eng::settings_files
