// Paints the page's home-screen icons with the game's own art: the far background behind the
// logo, square. Run at build time: web_icons OUTDIR writes icon-192.png and icon-512.png.
#include <cstdio>
#include <string>

#include "art/art.h"
#include "engine/objects/engine.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_icons OUTDIR\n");
    return 2;
  }
  for (int size : {192, 512}) {
    eng::EngineConfig cfg;
    cfg.headless = true;
    cfg.width = size;
    cfg.height = size;
    cfg.audio = false;
    eng::RenderSystem rs;
    if (!rs.init(cfg) || !rs.renderer()) {
      std::fprintf(stderr, "web_icons: no offscreen surface\n");
      return 1;
    }
    art::registerSprites(rs);
    eng::Renderer& r = *rs.renderer();
    const float s = static_cast<float>(size);
    r.beginFrame({0.08f, 0.1f, 0.2f, 1});
    eng::DrawSprite bg;
    bg.sprite = "bgfar";
    bg.center = {s / 2, s / 2};
    bg.size = {s * 16 / 9, s};
    r.draw(bg);
    eng::DrawSprite logo;
    logo.sprite = "logo";
    logo.center = {s / 2, s / 2};
    logo.size = {s * 0.92f, s * 0.92f * 176 / 560};
    r.draw(logo);
    r.present();
    std::string problem;
    const std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".png";
    if (!r.savePNG(path, &problem)) {
      std::fprintf(stderr, "web_icons: %s\n", problem.c_str());
      return 1;
    }
  }
  return 0;
}
