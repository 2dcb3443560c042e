#include "engine/storage/settings_files.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

namespace eng::settings_files {

namespace fs = std::filesystem;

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

// Copies the main file and its WAL under a fresh name beside them: the WAL is damaged, and
// what it still held must stay rescuable by hand after the game writes on.
bool copyAside(const std::string& path, std::string* copied, std::string* why) {
  std::string base = path + ".damaged-" + stampNow();
  std::string target = base;
  for (int n = 2; pathTaken(target) || pathTaken(target + "-wal"); ++n)
    target = base + "-" + std::to_string(n);
  std::error_code ec;
  for (const char* side : {"", "-wal"}) {
    if (!pathTaken(path + side)) continue;
    fs::copy_file(path + side, target + side, ec);
    if (ec) {
      *why = ec.message();
      return false;
    }
  }
  *copied = target;
  return true;
}

uint32_t bigEndian32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The running checksum of a WAL: pairs of 32-bit words, in the byte order the magic names.
void walChecksum(bool big, const unsigned char* d, size_t n, uint32_t& s0, uint32_t& s1) {
  for (size_t i = 0; i + 8 <= n; i += 8) {
    uint32_t x0, x1;
    if (big) {
      x0 = bigEndian32(d + i);
      x1 = bigEndian32(d + i + 4);
    } else {
      std::memcpy(&x0, d + i, 4);
      std::memcpy(&x1, d + i + 4, 4);
      if constexpr (std::endian::native == std::endian::big) {
        x0 = __builtin_bswap32(x0);
        x1 = __builtin_bswap32(x1);
      }
    }
    s0 += x0 + s1;
    s1 += x1 + s0;
  }
}

// SQLite drops every WAL frame from the first one whose checksum fails, without a word. That is
// right for the tail of a save cut off by a crash (never acknowledged), wrong for saved frames
// spoiled later. Saved frames are told apart by what follows the break: a crash leaves nothing
// of the current WAL generation after it (frames from before the last reset carry other salts).
// Returns "" for a sound WAL (or none), else what is wrong with it.
std::string walDamage(const std::string& path) {
  std::ifstream in(path + "-wal", std::ios::binary);
  if (!in) return "";
  unsigned char hdr[32];
  in.read(reinterpret_cast<char*>(hdr), sizeof hdr);
  const auto got = in.gcount();
  if (got == 0) return "";
  if (got < 32) return "it is shorter than its header";
  const uint32_t magic = bigEndian32(hdr);
  const uint32_t rawPage = bigEndian32(hdr + 8);
  const uint32_t page = (rawPage & 0xfe00) + ((rawPage & 1) << 16);
  if ((magic & 0xfffffffe) != 0x377f0682 || bigEndian32(hdr + 4) != 3007000 || page < 512 ||
      page > 65536 || (page & (page - 1)) != 0)
    return "its header is not a WAL header";
  const bool big = magic & 1;
  uint32_t s0 = 0, s1 = 0;
  walChecksum(big, hdr, 24, s0, s1);
  if (s0 != bigEndian32(hdr + 24) || s1 != bigEndian32(hdr + 28))
    return "its header checksum is wrong";
  std::vector<unsigned char> frame(24 + page);
  long broken = 0;  // the first frame that does not check out
  for (long n = 1;; ++n) {
    in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    if (in.gcount() != static_cast<std::streamsize>(frame.size())) return "";
    const bool current = std::memcmp(frame.data() + 8, hdr + 16, 8) == 0;
    if (broken) {
      if (current)
        return "frame " + std::to_string(broken) +
               " does not match its checksum, yet saves follow it";
      continue;
    }
    uint32_t c0 = s0, c1 = s1;
    walChecksum(big, frame.data(), 8, c0, c1);
    walChecksum(big, frame.data() + 24, page, c0, c1);
    if (!current || bigEndian32(frame.data()) == 0 || c0 != bigEndian32(frame.data() + 16) ||
        c1 != bigEndian32(frame.data() + 20)) {
      broken = n;
      continue;
    }
    s0 = c0;
    s1 = c1;
  }
}

// Why nothing can be written at `path`, in the system's words, looked up the way the game's own
// user sees the place. SQLite's own message after a failed open names its last, read-only try.
std::string writeBlocker(const std::string& path) {
  fs::path p(path);
  std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
  struct statvfs vfs {};
  if (statvfs(dir.c_str(), &vfs) == 0) {
    if (vfs.f_flag & ST_RDONLY) return "the file system is read-only";
    if (vfs.f_bavail == 0) return "the disk is full";
  }
  if (pathTaken(path) && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    return std::string("the file cannot be written: ") + std::strerror(errno);
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) != 0)
    return std::string("the folder cannot be written: ") + std::strerror(errno);
  return "";
}

// A file name as an SQLite URI, so query words can be added to it.
std::string fileUri(const std::string& path) {
  std::string out = path.rfind('/', 0) == 0 ? "file://" : "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace eng::settings_files
