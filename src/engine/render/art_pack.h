#pragma once
// ArtPack: the art a start shows first, painted when the game is built and shipped beside it as
// one file, so even a player's very first start draws its menu without painting.
//
// The pack holds sprite cache files (sprite_cache.h: header, pixels or runs, and their sum)
// under their file names, and is mapped read-only once: a picture is used straight from the
// mapping, and pages never shown are never read. It is checked before use: its header names the
// layout's version, the file's full size and the build that painted it (the executable's GNU
// build id: art code changes with every rebuild), and a sum covers the header and the index.
// Each picture keeps its own sum, checked by the sprite cache when it is first used. A pack
// that is missing, cut short, damaged or from another build is not used: one line says so and
// the art is painted as it always was.
//
// Layout (little-endian):
//   0  "HRARTPK\0", u32 version, u32 count, u64 file size, u32 build id length, u32 sum
//  32  build id (64 bytes, zero padded)
//  96  index: count x {u32 name offset, u32 name length, u64 data offset, u64 data length},
//      names sorted; the names; then each entry's bytes at a multiple of 64
//
//   auto pack = ArtPack::open("build/herorun.art", ArtPack::ownBuild());
//   if (pack->usable()) auto [data, size] = pack->find("logo-560x176-372645892.px");
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class ArtPack {
 public:
  static constexpr uint32_t kVersion = 1;

  // Maps the pack at `path` for build `build`. Never null; check usable() and problem().
  static std::shared_ptr<const ArtPack> open(const std::string& path, const std::string& build);
  // The pack shipped with the running executable: $HERORUN_ART_PACK if set ("0": none, quietly),
  // else herorun.art beside the executable, else ../share/herorun/herorun.art from it. Null
  // when none is used; a problem is printed to stderr as one line.
  static std::shared_ptr<const ArtPack> shipped();

  ArtPack(const ArtPack&) = delete;
  ArtPack& operator=(const ArtPack&) = delete;
  ~ArtPack();

  bool usable() const { return base_ != nullptr; }
  // Why the pack is not used ("" when it is): one line naming the file.
  const std::string& problem() const { return problem_; }
  const std::string& path() const { return path_; }

  // The bytes stored under `name`, valid as long as the pack; {nullptr, 0} when absent.
  std::pair<const uint8_t*, size_t> find(const std::string& name) const;
  size_t count() const { return count_; }
  std::string name(size_t i) const;

  // Tells, once per pack, that a picture in it is damaged (the sprite cache found its sum
  // wrong): stderr, one line. Returns the line.
  std::string reportDamaged(const std::string& name) const;

  // Writes a pack of (name, bytes) entries for `build` (a temporary file renamed into place): the
  // index sorted by name, the bytes in the order given.
  static bool write(const std::string& path, const std::string& build,
                    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries,
                    std::string* why);

  // The GNU build id (hex) of the running executable, or of an ELF file; "" if it has none.
  static std::string ownBuild();
  static std::string fileBuild(const std::string& elfPath);

 private:
  ArtPack() = default;
  bool check(const uint8_t* p, size_t size, const std::string& build);

  std::string path_, problem_;
  void* base_ = nullptr;
  size_t length_ = 0;
  size_t count_ = 0;
  mutable bool damagedTold_ = false;
};

}  // namespace eng
