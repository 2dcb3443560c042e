// Writes the game's icon as a PNG with alpha, for the desktop's icon theme and the browser's
// home screen.
//   herorun_icon OUT.png SIZE
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "art/art.h"
#include "engine/render/png_file.h"
#include "engine/render/raster.h"

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[2]) : 0;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "usage: herorun_icon OUT.png SIZE (16..1024)\n");
    return 2;
  }
  const eng::Canvas icon = art::appIcon(size);
  std::vector<uint8_t> rgba(icon.data(), icon.data() + static_cast<size_t>(size) * size * 4);
  std::string why;
  if (!eng::writePNG(argv[1], rgba, size, size, &why, 4)) {
    std::fprintf(stderr, "herorun_icon: %s\n", why.c_str());
    return 2;
  }
  return 0;
}
