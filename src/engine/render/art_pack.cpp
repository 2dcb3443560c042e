/*
 * Packs named byte blobs into one file and later hands them out from a read-only mapping. write()
 * builds the whole image in memory, sums its header and index, and renames it into place. open()
 * maps a file and runs check(), setting base_ only if every test passes; find(), name() and
 * usable() depend on base_, so a refused pack acts as an empty one that still carries problem_.
 * shipped() picks the path, matches the pack against the id from ownBuild(), and returns null for
 * an unusable one.
 */
#include "engine/render/art_pack.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <link.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/render/sprite_cache.h"

namespace eng {
namespace {

constexpr char kMagic[8] = {'H', 'R', 'A', 'R', 'T', 'P', 'K', '\0'};
constexpr size_t kHead = 96;   // fixed header, build id included
// The id starts at offset 32, so 64 bytes end exactly at kHead. As hex text that is room for a
// 32-byte id.
constexpr size_t kIdMax = 64;  // longest build id kept
constexpr size_t kEntry = 24;  // one index entry
constexpr size_t kAlign = 64;  // each entry's bytes start at a multiple of this
// write() and check() both enforce this; 65536 entries of 24 bytes cap the index at 1.5 MiB.
constexpr uint32_t kMaxCount = 1u << 16;
constexpr size_t kSumAt = 28;

// Stores the low byte first whatever the host's byte order or the pointer's alignment: 0x01020304
// becomes 04 03 02 01.
void putU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t getU32(const uint8_t* p) {
  uint32_t v = 0;
  // The cast comes before the shift because a bare byte promotes to int, and a top byte of 0x80 or
  // more would then land in the sign bit.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}
uint64_t getU64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

// The sum of the header (its own sum field read as zero) and the index.
uint32_t headSum(const uint8_t* p, size_t indexEnd) {
  // Works on a copy because check() passes read-only mapped memory. Writer and reader must arrive
  // at the same indexEnd, or the sums differ.
  std::vector<uint8_t> copy(p, p + std::max(indexEnd, kHead));
  std::memset(copy.data() + kSumAt, 0, 4);
  return SpriteCache::checksum(copy.data(), copy.size());
}

std::string hex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// The GNU build id among ELF notes in [p, p + n).
std::string buildIdIn(const uint8_t* p, size_t n) {
  size_t at = 0;
  while (at + 12 <= n) {
    // A note is three 4-byte words, then name and descriptor, each padded to 4 bytes. With "GNU"
    // plus its zero and a 20-byte id at offset 0, name is 12, desc 16 and end 36.
    const uint32_t nameSize = getU32(p + at), descSize = getU32(p + at + 4),
                   type = getU32(p + at + 8);
    const size_t name = at + 12, desc = name + (nameSize + 3) / 4 * 4,
                 end = desc + (static_cast<size_t>(descSize) + 3) / 4 * 4;
    // A note running past the range ends the search, since its sizes cannot be used to find the
    // next one.
    if (desc > n || end > n || desc + descSize > n) return "";
    if (type == NT_GNU_BUILD_ID && nameSize == 4 && std::memcmp(p + name, "GNU", 4) == 0)
      return hex(p + desc, descSize);
    at = end;
  }
  return "";
}

const char* kInstead = "; the art is painted at start instead";

}  // namespace

ArtPack::~ArtPack() {
  // Only open() sets base_, and only after check() passed; a mapping it refuses is unmapped there.
  if (base_) ::munmap(base_, length_);
}

std::string ArtPack::ownBuild() {
#ifdef __EMSCRIPTEN__
  return "";
#else
  std::string id;
  // The first object listed is the executable itself.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        auto* s = static_cast<std::string*>(out);
        for (int i = 0; i < info->dlpi_phnum && s->empty(); ++i) {
          const auto& ph = info->dlpi_phdr[i];
          // These notes are read from the running process's memory, hence load address plus
          // p_vaddr and the in-memory size; fileBuild() uses file offsets instead.
          if (ph.p_type == PT_NOTE)
            *s = buildIdIn(reinterpret_cast<const uint8_t*>(info->dlpi_addr + ph.p_vaddr),
                           ph.p_memsz);
        }
        // A nonzero return stops the walk after the first object, so a shared library's id is
        // never taken for the executable's.
        return 1;
      },
      &id);
  return id;
#endif
}

std::string ArtPack::fileBuild(const std::string& elfPath) {
  const int fd = ::open(elfPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  struct stat st {};
  std::string id;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<size_t>(st.st_size) >= sizeof(Elf64_Ehdr)) {
    const size_t size = static_cast<size_t>(st.st_size);
    void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m != MAP_FAILED) {
      const auto* p = static_cast<const uint8_t*>(m);
      Elf64_Ehdr eh;
      std::memcpy(&eh, p, sizeof eh);
      // e_phoff < size is tested before the subtraction, so size - e_phoff cannot wrap, and the
      // division then proves that the whole program header table lies inside the file.
      if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 && eh.e_ident[EI_CLASS] == ELFCLASS64 &&
          eh.e_phentsize == sizeof(Elf64_Phdr) && eh.e_phoff < size &&
          eh.e_phnum <= (size - eh.e_phoff) / sizeof(Elf64_Phdr)) {
        for (int i = 0; i < eh.e_phnum && id.empty(); ++i) {
          Elf64_Phdr ph;
          // Copied out because e_phoff comes from the file and need not be aligned for Elf64_Phdr.
          std::memcpy(&ph, p + eh.e_phoff + i * sizeof(Elf64_Phdr), sizeof ph);
          if (ph.p_type == PT_NOTE && ph.p_offset <= size && ph.p_filesz <= size - ph.p_offset)
            id = buildIdIn(p + ph.p_offset, ph.p_filesz);
        }
      }
      ::munmap(m, size);
    }
  }
  ::close(fd);
  return id;
}

std::shared_ptr<const ArtPack> ArtPack::open(const std::string& path, const std::string& build) {
  std::shared_ptr<ArtPack> pack(new ArtPack());
  pack->path_ = path;
  const std::string where = "art pack " + path + ": ";
  // Only a plain file is opened (a pipe planted under the name would hold the start).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    pack->problem_ = where + (errno == ENOENT ? "missing" : std::strerror(errno)) + kInstead;
    return pack;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    pack->problem_ = where + "not a plain file" + kInstead;
    return pack;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  // A file shorter than the header is never mapped, which lets check() read all header fields
  // without a bounds test. The mapping outlives the descriptor, so that is closed either way.
  void* m = size >= kHead ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (m == MAP_FAILED) {
    pack->problem_ =
        where +
        (size < kHead ? "cut short (" + std::to_string(size) + " bytes)" : "cannot be mapped") +
        kInstead;
    return pack;
  }
  if (!pack->check(static_cast<const uint8_t*>(m), size, build)) {
    ::munmap(m, size);
    // check() leaves only the bare reason in problem_; the file name and the closing words are
    // added here.
    pack->problem_ = where + pack->problem_ + kInstead;
    return pack;
  }
  pack->base_ = m;
  pack->length_ = size;
  return pack;
}

// Needs size >= kHead. The order matters: the version is settled before the layout is relied on,
// and bounds are proved before the sum reads up to indexEnd. count_ is set only on success.
bool ArtPack::check(const uint8_t* p, size_t size, const std::string& build) {
  if (std::memcmp(p, kMagic, 8) != 0) {
    problem_ = "not an art pack";
    return false;
  }
  const uint32_t version = getU32(p + 8), count = getU32(p + 12), idLen = getU32(p + 24);
  const uint64_t total = getU64(p + 16);
  if (version != kVersion) {
    problem_ =
        "version " + std::to_string(version) + ", this build reads " + std::to_string(kVersion);
    return false;
  }
  if (total != size) {
    problem_ = (total > size ? "cut short (" : "longer than made (") + std::to_string(size) +
               " of " + std::to_string(total) + " bytes)";
    return false;
  }
  if (count > kMaxCount || idLen > kIdMax || kHead + size_t{count} * kEntry > size) {
    problem_ = "damaged (its header does not add up)";
    return false;
  }
  // The names follow the index; their end is the index's end.
  const uint8_t* index = p + kHead;
  const size_t namesAt = kHead + size_t{count} * kEntry;
  size_t indexEnd = namesAt;
  for (uint32_t i = 0; i < count; ++i) {
    // Widened to 64 bits so that off + len below cannot wrap; off > size is tested first so that
    // size - off cannot either.
    const uint64_t off = getU32(index + i * kEntry), len = getU32(index + i * kEntry + 4);
    if (off < namesAt || off > size || len > size - off) {
      problem_ = "damaged (its index does not add up)";
      return false;
    }
    indexEnd = std::max<size_t>(indexEnd, off + len);
  }
  if (headSum(p, indexEnd) != getU32(p + kSumAt)) {
    problem_ = "damaged (its header and index do not match their sum)";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t off = getU64(index + i * kEntry + 8), len = getU64(index + i * kEntry + 16);
    // Data may not overlap the summed header and index. An empty last entry has off == size and
    // passes.
    if (off < indexEnd || off > size || len > size - off) {
      problem_ = "damaged (an entry lies outside the file)";
      return false;
    }
  }
  // An empty build is refused outright, otherwise it would match a pack whose stored id length is
  // 0.
  if (build.empty() || std::string(reinterpret_cast<const char*>(p + 32), idLen) != build) {
    problem_ = build.empty() ? "this executable carries no build id to match"
                             : "painted by another build of the game";
    return false;
  }
  count_ = count;
  return true;
}

std::string ArtPack::name(size_t i) const {
  // Slots follow the index, so i counts in name order, not in the order the bytes lie.
  if (!base_ || i >= count_) return "";
  const auto* e = static_cast<const uint8_t*>(base_) + kHead + i * kEntry;
  return std::string(static_cast<const char*>(base_) + getU32(e), getU32(e + 4));
}

std::pair<const uint8_t*, size_t> ArtPack::find(const std::string& name) const {
  if (!base_) return {nullptr, 0};
  const auto* p = static_cast<const uint8_t*>(base_);
  // Names are sorted when written (a damaged order only loses pictures, painted instead).
  size_t lo = 0, hi = count_;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const uint8_t* e = p + kHead + mid * kEntry;
    const size_t len = getU32(e + 4);
    // Stored names have no terminator, so the length is passed. compare() orders strings as the
    // operator< in write() does, which the halving depends on.
    const int c =
        name.compare(0, std::string::npos, reinterpret_cast<const char*>(p) + getU32(e), len);
    if (c == 0) return {p + getU64(e + 8), static_cast<size_t>(getU64(e + 16))};
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return {nullptr, 0};
}

std::string ArtPack::reportDamaged(const std::string& name) const {
  std::string line = "art pack " + path_ + ": picture " + name +
                     " is damaged; it and any other damaged one are painted instead";
  // The line is printed for the first damaged picture only, but returned every time; the flag is
  // mutable because packs are handed out as const.
  if (!damagedTold_) {
    damagedTold_ = true;
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return line;
}

bool ArtPack::write(const std::string& path, const std::string& build,
                    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries,
                    std::string* why) {
  // The index is sorted by name (find() halves it); the bytes lie in the order given, so the
  // pictures a start draws first can lie together and pages of the others are not brought in
  // beside them.
  std::vector<size_t> byName(entries.size());
  // Sorts positions rather than entries, so the caller's order survives for laying out the bytes.
  for (size_t i = 0; i < byName.size(); ++i) byName[i] = i;
  std::sort(byName.begin(), byName.end(),
            [&entries](size_t a, size_t b) { return entries[a].first < entries[b].first; });
  // After sorting, equal names are neighbours, so one pass finds every duplicate.
  for (size_t i = 1; i < byName.size(); ++i)
    if (entries[byName[i]].first == entries[byName[i - 1]].first) {
      *why = "two pictures named " + entries[byName[i]].first;
      return false;
    }
  if (build.empty() || build.size() > kIdMax || entries.size() > kMaxCount) {
    *why = build.empty() ? "no build id" : "too many pictures or too long a build id";
    return false;
  }
  const size_t count = entries.size();
  size_t names = 0;
  for (const auto& e : entries) names += e.first.size();
  const size_t indexEnd = kHead + count * kEntry + names;
  auto align = [](size_t n) { return (n + kAlign - 1) / kAlign * kAlign; };
  size_t total = align(indexEnd);
  std::vector<size_t> at(count);
  for (size_t i = 0; i < count; ++i) {
    at[i] = total;
    // With one 10-byte name and 100 bytes of data, indexEnd is 130, the data starts at 192 and the
    // total is 320. The tail padding is part of the file size that check() compares.
    total = align(total + entries[i].second.size());
  }
  std::vector<uint8_t> out(total, 0);
  std::memcpy(out.data(), kMagic, 8);
  putU32(out.data() + 8, kVersion);
  putU32(out.data() + 12, static_cast<uint32_t>(count));
  putU64(out.data() + 16, total);
  putU32(out.data() + 24, static_cast<uint32_t>(build.size()));
  std::memcpy(out.data() + 32, build.data(), build.size());
  size_t nameAt = kHead + count * kEntry;
  for (size_t k = 0; k < count; ++k) {
    // k is the slot in the sorted index, i the entry's place in the caller's list; at[] goes by i.
    const size_t i = byName[k];
    uint8_t* e = out.data() + kHead + k * kEntry;
    putU32(e, static_cast<uint32_t>(nameAt));
    putU32(e + 4, static_cast<uint32_t>(entries[i].first.size()));
    putU64(e + 8, at[i]);
    putU64(e + 16, entries[i].second.size());
    std::memcpy(out.data() + nameAt, entries[i].first.data(), entries[i].first.size());
    nameAt += entries[i].first.size();
    // An empty vector's data() may be null, which memcpy must not be given.
    if (!entries[i].second.empty())
      std::memcpy(out.data() + at[i], entries[i].second.data(), entries[i].second.size());
  }
  // Comes last, once every header field, index entry and name is in place.
  putU32(out.data() + kSumAt, headSum(out.data(), indexEnd));
  // The temporary file sits beside the target, so the rename stays on one filesystem and replaces
  // the old pack in a single step; the process id keeps concurrent writers apart.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose() flushes and can fail itself, so it is called first and its result counts.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    *why = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

std::shared_ptr<const ArtPack> ArtPack::shipped() {
#ifdef __EMSCRIPTEN__
  return nullptr;  // the page loads its files itself
#else
  std::string path;
  if (const char* env = std::getenv("HERORUN_ART_PACK")) {
    if (std::strcmp(env, "0") == 0) return nullptr;
    path = env;
  } else {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return nullptr;
    // readlink() adds no terminator, so the string is built from the returned length.
    std::string dir(exe, static_cast<size_t>(n));
    dir.erase(dir.find_last_of('/') + 1);
    path = dir + "herorun.art";
    const std::string installed = dir + "../share/herorun/herorun.art";
    // The installed path is taken only if it exists and the near one does not. With neither
    // present, the problem names the file beside the executable.
    if (::access(path.c_str(), F_OK) != 0 && ::access(installed.c_str(), F_OK) == 0)
      path = installed;
  }
  auto pack = open(path, ownBuild());
  if (!pack->usable()) {
    std::fprintf(stderr, "%s\n", pack->problem().c_str());
    return nullptr;
  }
  return pack;
#endif
}

}  // namespace eng
