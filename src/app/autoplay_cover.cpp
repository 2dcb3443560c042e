// How much of the threats the player must see is drawn under the play scene's controls,
// sampled while the built-in player plays: the figure the controls' layout is judged by.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/autoplay.h"
#include "app/harness.h"
#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"

namespace app {

using eng::Vec2;

void AutoPlayer::measureCover(Harness& h) {
  auto& sc = h.engine().scene();
  eng::Camera* cam = eng::Camera::main(h.engine());
  eng::GameObject* panel = sc.find("PanelPlay");
  if (!cam || !panel) return;
  struct Area {
    eng::Rect r;
    bool round, opaque;
  };
  std::vector<Area> controls;
  // The walk down carries what each picture would find walking up: that its parents are active,
  // and its root canvas (the topmost one above it).
  const eng::UICanvas* panelCanvas = nullptr;
  for (const eng::GameObject* o = panel; o; o = o->parent())
    if (auto* c = o->getComponent<eng::UICanvas>()) panelCanvas = c;
  // So does each picture's world pose, from its parent's.
  struct Visit {
    eng::GameObject* o;
    const eng::UICanvas* canvas;
    eng::GameObject::WorldPose pose;
  };
  std::vector<Visit> stack;
  if (panel->activeInHierarchy()) stack.push_back({panel, panelCanvas, panel->worldPose()});
  while (!stack.empty()) {
    const Visit v = stack.back();
    stack.pop_back();
    for (eng::GameObject* k : v.o->children())
      if (k->activeSelf())  // under an active parent: active in the hierarchy
        stack.push_back({k, v.canvas ? v.canvas : k->getComponent<eng::UICanvas>(),
                         eng::GameObject::childPose(v.pose, *k)});
    auto* img = v.o->getComponent<eng::Image>();
    if (!img) continue;
    const float alpha = img->color.a * img->groupAlpha();
    if (alpha <= 0.05f) continue;
    if (img->fillMethod != eng::FillMethod::None && img->fillAmount() <= 0) continue;
    const bool round = img->sprite.rfind("btn", 0) == 0 || img->sprite.rfind("joy", 0) == 0;
    controls.push_back({img->screenRectOn(v.canvas, v.pose), round, alpha >= kOpaque});
  }
  // The box around all of them: a point outside it is under none.
  float x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  for (size_t i = 0; i < controls.size(); ++i) {
    const eng::Rect& r = controls[i].r;
    x0 = i ? std::min(x0, r.x) : r.x, x1 = i ? std::max(x1, r.x + r.w) : r.x + r.w;
    y0 = i ? std::min(y0, r.y) : r.y, y1 = i ? std::max(y1, r.y + r.h) : r.y + r.h;
  }
  const float ppu = cam->pixelsPerUnit();
  std::vector<const Area*> near;
  for (auto* t : sc.findAllWithTag("enemy")) {
    if (!t->activeInHierarchy()) continue;
    auto* spr = t->getComponent<eng::SpriteRenderer>();
    if (!spr) continue;
    const eng::Vec3 c = cam->worldToScreenPoint(t->position());
    const eng::Vec3 ls = t->lossyScale();
    const float w = spr->size.x * std::fabs(ls.x) * ppu, hh = spr->size.y * std::fabs(ls.y) * ppu;
    // A grid of points over the drawn area; a point counts under a control inside its shape.
    constexpr int kGrid = 6;
    float px[kGrid], py[kGrid];
    for (int i = 0; i < kGrid; ++i) {
      px[i] = c.x - w / 2 + w * (i + 0.5f) / kGrid;
      py[i] = c.y - hh / 2 + hh * (i + 0.5f) / kGrid;
    }
    // Only a control that reaches into the grid's bounds can hold one of its points.
    const auto [gx0, gx1] = std::minmax_element(px, px + kGrid);
    const auto [gy0, gy1] = std::minmax_element(py, py + kGrid);
    const bool bounded = std::all_of(px, px + kGrid, [](float v) { return std::isfinite(v); }) &&
                         std::all_of(py, py + kGrid, [](float v) { return std::isfinite(v); });
    near.clear();
    for (const Area& a : controls)
      if (!bounded ||
          (a.r.x <= *gx1 && a.r.x + a.r.w >= *gx0 && a.r.y <= *gy1 && a.r.y + a.r.h >= *gy0))
        near.push_back(&a);
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j) {
        const Vec2 p{px[i], py[j]};
        if (p.x < 0 || p.y < 0 || p.x > h.engine().config().width ||
            p.y > h.engine().config().height)
          continue;  // not on screen: not hidden by anything
        ++coverSamples_;
        if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) continue;
        bool any = false, opaque = false;
        for (const Area* ap : near) {
          const Area& a = *ap;
          bool in = a.r.contains(p);
          if (in && a.round) {
            const float dx = (p.x - (a.r.x + a.r.w / 2)) / (a.r.w / 2);
            const float dy = (p.y - (a.r.y + a.r.h / 2)) / (a.r.h / 2);
            in = dx * dx + dy * dy <= 1;
          }
          if (!in) continue;
          any = true;
          opaque = opaque || a.opaque;
        }
        coverUnder_ += any ? 1 : 0;
        coverUnderOpaque_ += opaque ? 1 : 0;
      }
  }
}

nlohmann::json AutoPlayer::coverJson() const {
  nlohmann::json j;
  j["samples"] = coverSamples_;
  j["underControls"] = coverUnder_;
  j["underOpaqueControls"] = coverUnderOpaque_;
  // With no samples the divisor is 1, so both shares come out as 0 instead of NaN.
  const double n = coverSamples_ > 0 ? static_cast<double>(coverSamples_) : 1.0;
  j["share"] = coverUnder_ / n;
  j["opaqueShare"] = coverUnderOpaque_ / n;
  return j;
}

}  // namespace app
