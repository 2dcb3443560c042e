#include "presentation/controls_make_way.h"

#include <algorithm>
#include <cmath>

#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"

namespace game {

namespace {

// The screen box around every picture of a group, with a little margin. The walk down carries
// what each picture would otherwise find walking up: that its parents are active, and its root
// canvas (the topmost one above it).
bool groupBox(const eng::GameObject& root, eng::Rect& out) {
  if (!root.activeInHierarchy()) return false;
  const eng::UICanvas* rootCanvas = nullptr;
  for (const eng::GameObject* o = &root; o; o = o->parent())
    if (auto* c = o->getComponent<eng::UICanvas>()) rootCanvas = c;
  bool any = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // So does each picture's world pose, from its parent's.
  struct Visit {
    const eng::GameObject* o;
    const eng::UICanvas* canvas;
    eng::GameObject::WorldPose pose;
  };
  std::vector<Visit> stack{{&root, rootCanvas, root.worldPose()}};
  while (!stack.empty()) {
    const Visit v = stack.back();
    stack.pop_back();
    for (const eng::GameObject* k : v.o->children()) {
      if (!k->activeSelf()) continue;
      stack.push_back({k, v.canvas ? v.canvas : k->getComponent<eng::UICanvas>(),
                       eng::GameObject::childPose(v.pose, *k)});
    }
    const auto* img = v.o->getComponent<eng::Image>();
    if (!img) continue;
    const eng::Rect r = img->screenRectOn(v.canvas, v.pose);
    if (!any) {
      x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
      any = true;
    } else {
      x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
      x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
    }
  }
  out = {x0, y0, x1 - x0, y1 - y0};
  return any;
}

bool overlaps(const eng::Rect& a, const eng::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

void ControlsMakeWay::threatBoxes(std::vector<eng::Rect>& out) const {
  out.clear();
  eng::Camera* cam = eng::Camera::main(engine());
  if (!cam) return;
  const float ppu = cam->pixelsPerUnit();
  for (auto* t : scene().findAllWithTag("enemy")) {
    if (!t->activeInHierarchy() || t->pendingRemoval()) continue;
    const auto* spr = t->getComponent<eng::SpriteRenderer>();
    if (!spr) continue;
    const eng::Vec3 c = cam->worldToScreenPoint(t->position());
    const eng::Vec3 s = t->lossyScale();
    const float w = spr->size.x * std::fabs(s.x) * ppu, h = spr->size.y * std::fabs(s.y) * ppu;
    out.push_back({c.x - w / 2, c.y - h / 2, w, h});
  }
}

bool ControlsMakeWay::coveredBy(const eng::GameObject& root,
                                const std::vector<eng::Rect>& threats) {
  // The group's box walks all its pictures: not worth it over an empty field.
  eng::Rect box;
  if (threats.empty() || !groupBox(root, box)) return false;
  for (const eng::Rect& r : threats)
    if (overlaps(box, r)) return true;
  return false;
}

bool ControlsMakeWay::covered(const eng::GameObject& root) const {
  std::vector<eng::Rect> threats;
  threatBoxes(threats);
  return coveredBy(root, threats);
}

void ControlsMakeWay::update() {
  // On unscaled time: the boss announcement holds the game, not the controls.
  const float step = perSecond * engine().time.unscaledDeltaTime;
  // The field is the same for every group: looked at once.
  threatBoxes(threats_);
  for (Group& g : groups) {
    eng::GameObject* root = g.root.get();
    if (!root) continue;
    auto* cg = root->getComponent<eng::CanvasGroup>();
    if (!cg) continue;
    const float target = coveredBy(*root, threats_) ? fadedAlpha : g.alpha;
    if (cg->alpha < target)
      cg->alpha = std::min(target, cg->alpha + step);
    else
      cg->alpha = std::max(target, cg->alpha - step);
  }
}

}  // namespace game
