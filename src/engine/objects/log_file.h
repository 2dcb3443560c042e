#pragma once
// The diagnostic log on disk (or stderr). A file starts each session with one line saying which
// build, when, and with what seed and options; its lines carry the game time; and it never grows
// past about a megabyte: a larger file is kept once as NAME.1 and a new one started.
// Uses only the C library.
#include <cstdio>
#include <string>

namespace eng {

class LogFile {
 public:
  static constexpr long kMaxBytes = 1L << 20;

  LogFile() = default;
  ~LogFile() { close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // "-" is stderr, unstamped (a terminal reader wants the lines as they are). Returns false and
  // leaves the log closed when the file cannot be written.
  bool open(const std::string& path, const std::string& session);
  void write(const std::string& line, double gameTime);
  void close();
  bool isOpen() const { return file_ != nullptr; }
  bool toStderr() const { return file_ == stderr; }

 private:
  bool makeRoom(long bytes);
  FILE* file_ = nullptr;
  std::string path_;
  long written_ = 0;
};

}  // namespace eng
