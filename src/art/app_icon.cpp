#include "art/art.h"
#include "engine/render/raster.h"
#include "engine/render/render_system.h"

namespace art {

eng::Canvas appIcon(int size) {
  // The transformation button's powered fist on a night-sky tile, as the menu shows it.
  eng::RenderSystem sprites;
  registerSprites(sprites);
  const eng::Canvas fist = sprites.paintSprite("btnkaltor");
  const float s = static_cast<float>(size);
  eng::Canvas icon(size, size);
  icon.fillRoundRect(
      0, 0, s, s, s * 0.18f,
      eng::Paint::radial({s * 0.5f, s * 0.38f}, s * 0.75f, eng::Color{0.25f, 0.45f, 0.95f, 1},
                         eng::Color{0.05f, 0.07f, 0.25f, 1}));
  if (!fist.empty())
    icon.blitTransformed(fist, {s * 0.5f, s * 0.5f}, s * 0.9f / static_cast<float>(fist.width()));
  return icon;
}

}  // namespace art
