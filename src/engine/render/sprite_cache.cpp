#include "engine/render/sprite_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <unordered_set>
#include <utility>
#include <vector>

namespace eng {
namespace {

constexpr char kMagic[8] = {'H', 'R', 'S', 'P', 'R', 'T', '0', '2'};
constexpr size_t kHeader = 24;  // magic, width, height, format, checksum (little-endian uint32)
// Applies only when map() is called with bytes == 0 and so takes the length from the file itself.
constexpr size_t kMaxAnySize = size_t{1} << 28;  // a file of any size is still no bigger than this

// Sprite names are plain words; anything else is spelled out so every name maps to one file.
std::string fileSafe(const std::string& name) {
  std::string out;
  for (unsigned char ch : name) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
        ch == '_' || ch == '-') {
      out += static_cast<char>(ch);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02x", ch);
      out += hex;
    }
  }
  return out;
}

// read() may return fewer bytes than asked, so it loops until n are in. End of file before that
// counts as failure, and by then part of p has been overwritten.
bool readAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, p, n);
    // A signal before any byte was written is no error: the same span is tried again.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// Byte order is fixed by the shifts, not by the machine: 0x01020304 is written as 04 03 02 01.
void putU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getU32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

// A file can be spoiled after it was written (a full disk, a bad sector, a stray editor) and
// would then show a wrong picture in every run: the pixels carry a cheap sum, checked on load.
// Four running Fletcher-style lanes over 64-bit words, so a whole set of art costs a few ms.
uint32_t pixelSum(const uint8_t* p, size_t n) {
  uint64_t a[4] = {1, 2, 3, 4}, b[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    // Each 32-byte block feeds one word to each lane. b adds up the running a, which makes order
    // count: words 5 then 7 in lane 0 end with a = 13, b = 19, but 7 then 5 with a = 13, b = 21.
    for (int k = 0; k < 4; ++k) {
      uint64_t w;
      std::memcpy(&w, p + i + 8 * k, 8);
      a[k] += w;
      b[k] += a[k];
    }
  }
  // The up to 31 bytes after the last full block go in one by one. Mixing in n separates inputs
  // whose tails are equal, such as one zero byte and two.
  uint64_t tail = 0;
  for (; i < n; ++i) tail = tail * 131 + p[i];
  uint64_t h = tail ^ n;
  for (int k = 0; k < 4; ++k) h = (h ^ a[k] ^ (b[k] << 1 | b[k] >> 63)) * 0x9e3779b97f4a7c15ull;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// A folder that is already there counts as success, so several processes can build the same path
// at once.
bool makeDir(const std::string& d) {
  return ::mkdir(d.c_str(), 0755) == 0 || errno == EEXIST;
}

// Folders left by earlier builds, untouched for a day, go: every rebuild would otherwise leave
// a full set of pictures behind.
void pruneOldBuilds(const std::string& root, const std::string& keep) {
  DIR* d = ::opendir(root.c_str());
  if (!d) return;
  const time_t now = std::time(nullptr);
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == ".." || n == keep) continue;
    const std::string sub = root + "/" + n;
    struct stat st {};
    // lstat() does not follow symbolic links, so a link in the root is skipped instead of having
    // its target emptied. The age is the folder's own modification time, which moves when a file
    // in it is added, renamed or removed, not when one is read.
    if (::lstat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || now - st.st_mtime < 86400)
      continue;
    if (DIR* s = ::opendir(sub.c_str())) {
      while (dirent* f = ::readdir(s)) {
        const std::string fn = f->d_name;
        if (fn != "." && fn != "..") ::unlink((sub + "/" + fn).c_str());
      }
      ::closedir(s);
    }
    ::rmdir(sub.c_str());
  }
  ::closedir(d);
}

}  // namespace

uint32_t SpriteCache::checksum(const uint8_t* p, size_t n) {
  return pixelSum(p, n);
}

SpriteCache::SpriteCache(std::string dir, const std::string& build,
                         std::shared_ptr<const ArtPack> pack) {
  if (pack && pack->usable()) pack_ = std::move(pack);
  if (dir.empty() || build.empty()) return;
  root_ = std::move(dir);
  dir_ = root_ + "/" + fileSafe(build);
}

SpriteCache& SpriteCache::shared() {
  static SpriteCache cache = [] {
    const char* off = std::getenv("HERORUN_SPRITE_CACHE");
    if (off && std::strcmp(off, "0") == 0) return SpriteCache("", "");
    SpriteCache c(defaultDir(), executableBuild());
    c.packLater_ = true;  // only a process that draws from the cache looks for the pack
    return c;
  }();
  return cache;
}

std::string SpriteCache::defaultDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // Relative values are passed over, since the cache would otherwise move with the working
  // directory.
  if (xdg && *xdg == '/') return std::string(xdg) + "/herorun";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.cache/herorun";
  return "";
}

std::string SpriteCache::executableBuild() {
#ifdef __EMSCRIPTEN__
  // A page has no executable file to look at: it names the build it loaded.
  const char* page = std::getenv("HERORUN_BUILD");
  return page ? page : "";
#endif
  struct stat st {};
  if (::stat("/proc/self/exe", &st) != 0) return "";
  char buf[64];
  // Size and seconds are in hex, nanoseconds in nine decimal digits, so two builds of equal size
  // within one second can still get different folders.
  std::snprintf(buf, sizeof buf, "%llx-%llx-%09ld", static_cast<unsigned long long>(st.st_size),
                static_cast<unsigned long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
  return buf;
}

std::string SpriteCache::fileName(const std::string& name, int w, int h, uint32_t format) {
  std::string p = fileSafe(name) + "-" + std::to_string(w) + "x" + std::to_string(h);
  // Appended piece by piece: g++ 12 warns (-Wrestrict, falsely) on "literal" + temporary.
  if (format != 0) p.append("-").append(std::to_string(format));
  return p + ".px";
}

std::string SpriteCache::path(const std::string& name, int w, int h, uint32_t format) const {
  return dir_ + "/" + fileName(name, w, h, format);
}

namespace {
// A pipe or a device planted under a cache file's name would hold the start on its first read
// (or on the open itself): opened without waiting, and only a plain file is read.
int openRegular(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool headerMatches(const uint8_t* head, int w, int h, uint32_t format) {
  return std::memcmp(head, kMagic, 8) == 0 && getU32(head + 8) == static_cast<uint32_t>(w) &&
         getU32(head + 12) == static_cast<uint32_t>(h) && getU32(head + 16) == format;
}
}  // namespace

bool SpriteCache::load(const std::string& name, Canvas& canvas) const {
  if (dir_.empty() || canvas.empty()) return false;
  const int w = canvas.width(), h = canvas.height();
  const std::string file = path(name, w, h, 0);
  if (absent(file)) return false;
  const int fd = openRegular(file);
  if (fd < 0) return false;
  const size_t bytes = static_cast<size_t>(w) * h * 4;
  struct stat st {};
  uint8_t head[kHeader];
  bool ok = ::fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == kHeader + bytes &&
            readAll(fd, head, kHeader) && headerMatches(head, w, h, 0) &&
            readAll(fd, canvas.data(), bytes) &&
            pixelSum(canvas.data(), bytes) == getU32(head + 20);
  ::close(fd);
  if (!ok) canvas.clear();  // a half-read file must not leave half a picture
  return ok;
}

SpriteCache::Mapped::Mapped(Mapped&& o) noexcept {
  *this = std::move(o);
}

SpriteCache::Mapped& SpriteCache::Mapped::operator=(Mapped&& o) noexcept {
  if (this != &o) {
    if (base_) ::munmap(base_, length_);
    base_ = o.base_;
    length_ = o.length_;
    data_ = o.data_;
    size_ = o.size_;
    pack_ = std::move(o.pack_);
    o.base_ = nullptr;
    o.data_ = nullptr;
    o.length_ = o.size_ = 0;
  }
  return *this;
}

SpriteCache::Mapped::~Mapped() {
  if (base_) ::munmap(base_, length_);
}

const ArtPack* SpriteCache::pack() const {
  if (packLater_) {
    packLater_ = false;
    pack_ = ArtPack::shipped();
  }
  return pack_.get();
}

SpriteCache::Mapped SpriteCache::fromPack(const std::string& name, int w, int h, uint32_t format,
                                          size_t bytes) const {
  Mapped m;
  const std::string key = fileName(name, w, h, format);
  const auto [p, size] = pack_->find(key);
  if (!p || size <= kHeader || (bytes != 0 && size != kHeader + bytes)) return m;
  if (!headerMatches(p, w, h, format) || pixelSum(p + kHeader, size - kHeader) != getU32(p + 20)) {
    pack_->reportDamaged(key);
    return m;
  }
  m.data_ = p + kHeader;
  m.size_ = size - kHeader;
  m.pack_ = pack_;
  return m;
}

SpriteCache::Mapped SpriteCache::map(const std::string& name, int w, int h, uint32_t format,
                                     size_t bytes) const {
  Mapped m;
  if (!enabled() || w <= 0 || h <= 0) return m;
  if (pack()) {
    m = fromPack(name, w, h, format, bytes);
    if (m || dir_.empty()) return m;
  }
  const std::string file = path(name, w, h, format);
  if (absent(file)) return m;
  const int fd = openRegular(file);
  if (fd < 0) return m;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && bytes == 0 && st.st_size > static_cast<off_t>(kHeader) &&
      st.st_size <= static_cast<off_t>(kMaxAnySize))
    bytes = static_cast<size_t>(st.st_size) - kHeader;
  if (bytes > 0 && static_cast<size_t>(st.st_size) == kHeader + bytes) {
    void* p = ::mmap(nullptr, kHeader + bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      const auto* head = static_cast<const uint8_t*>(p);
      if (headerMatches(head, w, h, format) &&
          pixelSum(head + kHeader, bytes) == getU32(head + 20)) {
        m.base_ = p;
        m.length_ = kHeader + bytes;
        m.data_ = static_cast<const uint8_t*>(p) + kHeader;
        m.size_ = bytes;
      } else {
        ::munmap(p, kHeader + bytes);
      }
    }
  }
  ::close(fd);
  return m;
}

bool SpriteCache::prepareDir() const {
  // The outcome is remembered both ways: after one failure later stores return at once instead of
  // trying the disk for every sprite.
  if (dirState_ != 0) return dirState_ > 0;
  // mkdir -p of the root, then our build's folder.
  bool ok = true;
  // Starts at 1 to step over a leading slash: "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4.
  for (size_t i = 1; ok && i <= root_.size(); ++i)
    if (i == root_.size() || root_[i] == '/') ok = makeDir(root_.substr(0, i));
  if (ok) {
    // Only the process that really creates the build folder prunes, so the scan of old folders is
    // not repeated at every start.
    const bool fresh = ::mkdir(dir_.c_str(), 0755) == 0;
    ok = fresh || errno == EEXIST;
    if (fresh) pruneOldBuilds(root_, dir_.substr(root_.size() + 1));
  }
  dirState_ = ok ? 1 : -1;
  return ok;
}

namespace {
SpriteCache::StoreHook storeHook = nullptr;
}  // namespace

void SpriteCache::setStoreHook(StoreHook hook) {
  storeHook = hook;
}

void SpriteCache::store(const std::string& name, const Canvas& canvas) const {
  store(name, canvas.width(), canvas.height(), 0, canvas.data(),
        static_cast<size_t>(canvas.width()) * canvas.height() * 4);
}

namespace {
bool holding = false;
// While writes are held the process is the folder's only writer (the browser's page), so the
// folder's listing, read once, says what is there: a miss costs no file lookup (in the browser
// a failed open is a thrown and caught JavaScript error, a run's first frame had seventy).
struct Listing {
  std::string dir;
  std::unordered_set<std::string> files;
};
Listing& listing() {
  static Listing l;
  return l;
}
const Listing& listed(const std::string& dir) {
  Listing& l = listing();
  if (l.dir == dir) return l;
  l.dir = dir;
  l.files.clear();
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) l.files.insert(dir + "/" + e->d_name);
    ::closedir(d);
  }
  return l;
}
}  // namespace

bool SpriteCache::absent(const std::string& file) const {
  return holding && listed(dir_).files.count(file) == 0;
}

namespace {
struct Held {
  SpriteCache cache;
  std::string final;
  int w, h;
  uint32_t format;
  std::vector<uint8_t> data;
};
std::deque<Held>& held() {
  static std::deque<Held> q;
  return q;
}
}  // namespace

void SpriteCache::holdWrites(bool on) {
  holding = on;
  listing().dir.clear();  // read afresh when next needed
  if (!on) writeHeld(1e9);
}

bool SpriteCache::writeHeld(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  auto& q = held();
  while (!q.empty()) {
    const Held h = std::move(q.front());
    q.pop_front();
    h.cache.write(h.final, h.w, h.h, h.format, h.data.data(), h.data.size());
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
      break;
  }
  return q.empty();
}

size_t SpriteCache::heldCount() {
  return held().size();
}

void SpriteCache::store(const std::string& name, int w, int h, uint32_t format, const uint8_t* data,
                        size_t bytes) const {
  if (dir_.empty() || w <= 0 || h <= 0 || !data || bytes == 0) return;
  const std::string final = path(name, w, h, format);
  if (holding) {
    held().push_back({*this, final, w, h, format, std::vector<uint8_t>(data, data + bytes)});
    return;
  }
  write(final, w, h, format, data, bytes);
}

void SpriteCache::write(const std::string& final, int w, int h, uint32_t format,
                        const uint8_t* data, size_t bytes) const {
  if (!prepareDir()) return;
  static std::atomic<unsigned> counter{0};
  const std::string tmp = final + "." + std::to_string(::getpid()) + "." +
                          std::to_string(counter.fetch_add(1)) + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;
  uint8_t head[kHeader] = {};
  std::memcpy(head, kMagic, 8);
  putU32(head + 8, static_cast<uint32_t>(w));
  putU32(head + 12, static_cast<uint32_t>(h));
  putU32(head + 16, format);
  putU32(head + 20, pixelSum(data, bytes));
  bool ok = writeAll(fd, head, kHeader) && writeAll(fd, data, bytes);
  ok = (::close(fd) == 0) && ok;
  // rename() replaces atomically: a reader sees the old file or the whole new one.
  if (!ok || ::rename(tmp.c_str(), final.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return;
  }
  if (holding) listing().files.insert(final);
  if (storeHook) storeHook();
}

}  // namespace eng
