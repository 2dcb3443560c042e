/*
 * Appends stamped lines to a file, or passes them bare to stderr, counting the bytes written so
 * that no write has to ask for the size. Opening and writing both compare that count with the cap
 * and, once it is reached, rename the file to NAME.1 and begin another. A null file_ means closed,
 * and writes are then dropped.
 */
#include "engine/objects/log_file.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace eng {

namespace {

long sizeOf(FILE* f) {
  // The position after fopen in append mode need not be the end, so it is moved there first; a
  // failure counts as an empty file.
  if (std::fseek(f, 0, SEEK_END) != 0) return 0;
  const long n = std::ftell(f);
  return n < 0 ? 0 : n;
}

std::string utcNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

}  // namespace

bool LogFile::open(const std::string& path, const std::string& session) {
  close();
  if (path == "-") {
    file_ = stderr;
    return true;
  }
  path_ = path;
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) return false;
  written_ = sizeOf(file_);
  if (written_ >= kMaxBytes) {
    // Keep the previous megabyte once; older lines go.
    std::fclose(file_);
    std::rename(path.c_str(), (path + ".1").c_str());
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) return false;
    written_ = 0;
  }
  const std::string head = "=== " + utcNow() + " " + session + "\n";
  std::fputs(head.c_str(), file_);
  written_ += static_cast<long>(head.size());
  std::fflush(file_);
  return true;
}

void LogFile::write(const std::string& line, double gameTime) {
  if (!file_) return;
  if (file_ == stderr) {
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    return;
  }
  if (written_ >= kMaxBytes) {
    // A session that logs more than the cap starts the next file itself.
    std::fclose(file_);
    std::rename(path_.c_str(), (path_ + ".1").c_str());
    file_ = std::fopen(path_.c_str(), "a");
    written_ = 0;
    if (!file_) return;
  }
  char stamp[32];
  const int n = std::snprintf(stamp, sizeof stamp, "[%9.3f] ", gameTime);
  std::fputs(stamp, file_);
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
  // A five-letter line at time 1.5 adds 12 for the stamp, 5 for the text and 1 for the newline, 18
  // in all.
  written_ += n + static_cast<long>(line.size()) + 1;
}

void LogFile::close() {
  if (file_ && file_ != stderr) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace eng
