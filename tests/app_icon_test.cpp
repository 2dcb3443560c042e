#include <gtest/gtest.h>

#include "art/art.h"
#include "engine/render/raster.h"

namespace {

// The icon is the game's own art on a rounded tile: clear outside the rounded corners, opaque
// over the tile, and the fist's warm colours at the centre at every size the desktop asks for.
TEST(AppIcon, IsARoundedTileWithThePoweredFistAtEverySize) {
  for (int size : {48, 128, 256}) {
    SCOPED_TRACE(size);
    const eng::Canvas icon = art::appIcon(size);
    ASSERT_EQ(icon.width(), size);
    ASSERT_EQ(icon.height(), size);
    EXPECT_LT(icon.pixel(0, 0).a, 0.05f);
    EXPECT_LT(icon.pixel(size - 1, size - 1).a, 0.05f);
    EXPECT_GT(icon.pixel(size / 10, size / 2).a, 0.99f);
    const eng::Color ring = icon.pixel(size / 2, size / 8);
    EXPECT_GT(ring.r, ring.b) << "the button's gold, not the tile's blue";
  }
}

}  // namespace
