#pragma once
// SpriteCache: painted sprites kept on disk between runs, so a start-up shows the art without
// painting it again. Pixels are the Canvas's own (RGBA8, straight alpha, rows top first).
//
// Files live in <dir>/<build>/<name>-<w>x<h>.rgba, where <dir> is $XDG_CACHE_HOME/herorun (or
// ~/.cache/herorun) and <build> names the running executable by its size and modification time:
// a rebuilt game never sees pictures painted by older art code. Writes go to a temporary file
// that is renamed into place, so processes running at once only ever read whole files. Anything
// missing, unreadable, of the wrong size or whose pixels no longer match the sum stored with
// them is a miss (paint as usual, and the fresh picture replaces the file); a cache that cannot
// be written is simply not used. HERORUN_SPRITE_CACHE=0 turns it off (and the art pack with it).
//
// The shared cache looks in the art pack shipped with the game (art_pack.h) before its files:
// the pictures a start shows first were painted when the game was built.
//
// Only art that depends on nothing but its name and size belongs here (the game's catalogue),
// not pictures a test or a scene re-registers with different code under the same name.
//
//   eng::SpriteCache& cache = eng::SpriteCache::shared();
//   Canvas canvas(w, h);
//   if (!cache.load(name, canvas)) {
//     draw(canvas);
//     cache.store(name, canvas);
//   }
//
// Any other layout of pixels (say, the texture's own format, so nothing needs converting or
// copying on the next start) is stored and mapped as plain bytes under a format tag:
//   if (auto m = cache.map(name, w, h, SDL_PIXELFORMAT_ARGB8888)) SDL_UpdateTexture(t, 0, m.data(),
//   w * 4); else { ...paint, convert...; cache.store(name, w, h, SDL_PIXELFORMAT_ARGB8888, bytes, w
//   * h * 4); }
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/render/art_pack.h"
#include "engine/render/raster.h"

namespace eng {

class SpriteCache {
 public:
  // The cache for this executable in the default place (disabled when that cannot be found).
  static SpriteCache& shared();
  // Points the shared cache somewhere else from now on (tests and tools use their own folder).
  static void replaceShared(SpriteCache cache) { shared() = std::move(cache); }
  // A cache in `dir` for build `build` (tests use a temporary dir); empty dir = disabled. A
  // usable `pack` is looked in first.
  SpriteCache(std::string dir, const std::string& build,
              std::shared_ptr<const ArtPack> pack = nullptr);

  bool enabled() const { return !dir_.empty() || pack_ || packLater_; }
  // The art pack looked in first (the shipped one is opened at the first look), or null.
  const ArtPack* pack() const;
  // Fills `canvas` (its size is the sprite's) with the stored pixels. False on any miss.
  bool load(const std::string& name, Canvas& canvas) const;
  // Stores the canvas under `name`; failures are ignored (the next run paints again).
  void store(const std::string& name, const Canvas& canvas) const;

  // A stored picture mapped read-only straight from its file; false/empty on a miss.
  class Mapped {
   public:
    Mapped() = default;
    Mapped(Mapped&& o) noexcept;
    Mapped& operator=(Mapped&& o) noexcept;
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
    ~Mapped();
    explicit operator bool() const { return data_ != nullptr; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

   private:
    friend class SpriteCache;
    void* base_ = nullptr;
    size_t length_ = 0;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    std::shared_ptr<const ArtPack> pack_;  // keeps the pack mapped while its bytes are in use
  };
  // Bytes of any pixel layout, told apart by `format` (0 is the Canvas's RGBA). map() hits only
  // when the stored name, size and format match and the file holds exactly `bytes` (any number
  // of bytes, if `bytes` is 0: the caller checks what they hold).
  Mapped map(const std::string& name, int w, int h, uint32_t format, size_t bytes) const;
  void store(const std::string& name, int w, int h, uint32_t format, const uint8_t* data,
             size_t bytes) const;

  // Called after each picture that reached its file (the browser copies the cache folder to
  // lasting storage then); nullptr: none.
  using StoreHook = void (*)();
  static void setStoreHook(StoreHook hook);

  // Held writes: store() keeps the picture in memory and writeHeld() writes it later, so a frame
  // that paints much for the first time does not also wait for the files. Off by default (the
  // browser holds them for its quiet frames). A picture still held is a miss for map() and load().
  // The process is then taken to be the folder's only writer: its listing is read once, and a
  // name not in it is a miss without a look at the disk.
  static void holdWrites(bool on);
  // Writes held pictures, oldest first, until `seconds` have gone (at least one). True once none
  // is left.
  static bool writeHeld(double seconds);
  static size_t heldCount();

  // $XDG_CACHE_HOME/herorun or $HOME/.cache/herorun ("" if neither is set).
  static std::string defaultDir();
  // "<size>-<mtime>" of the running executable ("" if it cannot be told).
  static std::string executableBuild();
  // The sum kept with each picture (cheap, for spoiled files, not for tampering).
  static uint32_t checksum(const uint8_t* p, size_t n);
  // The name of the file (and of the art pack's entry) a picture is kept under.
  static std::string fileName(const std::string& name, int w, int h, uint32_t format);

 private:
  std::string path(const std::string& name, int w, int h, uint32_t format) const;
  Mapped fromPack(const std::string& name, int w, int h, uint32_t format, size_t bytes) const;
  bool prepareDir() const;
  // True when the file is known not to be there without looking (writes held: see above).
  bool absent(const std::string& file) const;
  void write(const std::string& final, int w, int h, uint32_t format, const uint8_t* data,
             size_t bytes) const;
  std::string dir_;  // <root>/<build>
  std::string root_;
  mutable std::shared_ptr<const ArtPack> pack_;
  mutable bool packLater_ = false;  // open the shipped pack when first needed
  mutable int dirState_ = 0;        // 0 unknown, 1 ready, -1 cannot be written
};

}  // namespace eng
