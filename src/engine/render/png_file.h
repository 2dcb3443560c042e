#pragma once
// Image files: screenshots as PNG, 8-bit truecolour RGB without alpha, written with libpng; the
// exported art (icons) keeps its alpha as RGBA.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// PNG of top-row-first RGB bytes (w*h*3 of them; w*h*4 RGBA with channels 4); empty if the
// sizes do not match or libpng fails.
std::vector<uint8_t> encodePNG(const std::vector<uint8_t>& rgb, int w, int h, int channels = 3);

// Writes encodePNG(rgb, w, h, channels) to path. False with a one-line *problem when it cannot.
bool writePNG(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h,
              std::string* problem, int channels = 3);

}  // namespace eng
