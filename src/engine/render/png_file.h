#pragma once
// Image files: screenshots as PNG, 8-bit truecolour RGB without alpha, written with libpng.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// PNG of top-row-first RGB bytes (w*h*3 of them); empty if the sizes do not match or libpng
// fails.
std::vector<uint8_t> encodePNG(const std::vector<uint8_t>& rgb, int w, int h);

// Writes encodePNG(rgb, w, h) to path. False with a one-line *problem when it cannot.
bool writePNG(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h,
              std::string* problem);

}  // namespace eng
