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
  const std::string head = "=== " + utcNow() + " " + session + "\n";
  if (!makeRoom(static_cast<long>(head.size()))) return false;
  // A place that takes no bytes (a full disk, /dev/full) is found out now, not in silence.
  if (std::fputs(head.c_str(), file_) < 0 || std::fflush(file_) != 0) {
    close();
    return false;
  }
  written_ += static_cast<long>(head.size());
  return true;
}

// The file never passes the cap: when the next bytes would take it past, the previous
// megabyte is kept once as NAME.1 (older lines go) and a new file begins.
bool LogFile::makeRoom(long bytes) {
  if (written_ == 0 || written_ + bytes <= kMaxBytes) return true;
  std::fclose(file_);
  std::rename(path_.c_str(), (path_ + ".1").c_str());
  file_ = std::fopen(path_.c_str(), "a");
  written_ = 0;
  return file_ != nullptr;
}

void LogFile::write(const std::string& line, double gameTime) {
  if (!file_) return;
  if (file_ == stderr) {
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    return;
  }
  char stamp[32];
  const int n = std::snprintf(stamp, sizeof stamp, "[%9.3f] ", gameTime);
  // A session that logs more than the cap starts the next file itself.
  if (!makeRoom(n + static_cast<long>(line.size()) + 1)) return;
  std::fputs(stamp, file_);
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
  written_ += n + static_cast<long>(line.size()) + 1;
}

void LogFile::close() {
  if (file_ && file_ != stderr) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace eng
