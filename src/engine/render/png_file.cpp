/*
 * Encodes a packed 8-bit pixel buffer as PNG bytes in memory and can store them in a file.
 * encodePNG checks the sizes and builds row pointers into the caller's buffer; encodeInto runs
 * libpng over them, and libpng hands its output to appendBytes piece by piece. An empty vector
 * signals failure to writePNG, which opens the file only after encoding, so bad sizes leave an
 * existing file untouched.
 */
#include "engine/render/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <fstream>

namespace eng {
namespace {

constexpr int kMaxSide = 16384;

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

void noFlush(png_structp) {}

// libpng reports through longjmp; its warnings (none expected for plain RGB) stay quiet.
void quietWarning(png_structp, png_const_charp) {}

// Everything libpng touches lives in the caller's frame, set up before setjmp, so the jump back
// skips no destructor.
bool encodeInto(std::vector<uint8_t>* out, const std::vector<png_bytep>& rows, int w, int h,
                bool alpha) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A libpng error in any later call jumps back here with a nonzero value, so both structs must
  // already exist to be freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, appendBytes, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<uint8_t> encodePNG(const std::vector<uint8_t>& rgb, int w, int h, int channels) {
  // Signs are checked before the cast to size_t, where a negative would wrap. At the cap the
  // product is 16384 * 16384 * 4 = 2^30, which fits even a 32-bit size_t.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || (channels != 3 && channels != 4) ||
      rgb.size() != static_cast<size_t>(w) * h * channels)
    return {};
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    rows[y] = const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * w * channels);
  std::vector<uint8_t> out;
  out.reserve(rgb.size() / 4);
  if (!encodeInto(&out, rows, w, h, channels == 4)) return {};
  return out;
}

bool writePNG(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h,
              std::string* problem, int channels) {
  const std::vector<uint8_t> png = encodePNG(rgb, w, h, channels);
  if (png.empty()) {
    if (problem)
      *problem = "cannot encode screenshot '" + path + "' (" + std::to_string(w) + "x" +
                 std::to_string(h) + ")";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // close() flushes what the stream still buffers, so a late write error shows up in the check
  // below.
  if (out) out.close();
  if (!out) {
    if (problem) *problem = "cannot write screenshot '" + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace eng
