#include "presentation/view_fit.h"

#include "engine/loop/engine.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "presentation/bg_move.h"

namespace game {

eng::Vec2 ViewFit::viewExtra(const eng::Engine& e) {
  // One reference pixel of the screen is a hundredth of a unit of the view.
  const eng::EngineConfig& cfg = e.config();
  const eng::Vec2 ref = cfg.referenceSize();
  return {(ref.x - eng::EngineConfig::kReferenceWidth) / 100,
          (ref.y - eng::EngineConfig::kReferenceHeight) / 100};
}

void ViewFit::awake() {
  if (auto* area = getComponent<eng::BoxCollider2D>()) laidOut_ = area->size;
  if (auto* sr = getComponent<eng::SpriteRenderer>()) laidOut_ = sr->size;
  if (auto* tile = getComponent<bgMove>()) laidOutTile_ = tile->size;
  fit();
}

void ViewFit::fit() {
  const eng::Vec2 extra = viewExtra(engine());
  switch (kind) {
    case Kind::RightEdge: {
      // The view is centred on the camera: its right edge moves by half of what it gains.
      const float shift = extra.x * 0.5f;
      if (shift == shifted_) return;
      obj().localPosition.x += shift - shifted_;
      shifted_ = shift;
      return;
    }
    case Kind::Area: {
      auto* area = getComponent<eng::BoxCollider2D>();
      if (!area) return;
      const eng::Vec2 size{laidOut_.x + extra.x, laidOut_.y + extra.y};
      if (size.x == area->size.x && size.y == area->size.y) return;
      area->size = size;
      area->reshape();
      return;
    }
    case Kind::Backdrop: {
      const float sx = (12.8f + extra.x) / 12.8f, sy = (7.2f + extra.y) / 7.2f;
      if (auto* sr = getComponent<eng::SpriteRenderer>()) {
        const eng::Vec2 size{laidOut_.x * sx, laidOut_.y * sy};
        if (size.x != sr->size.x || size.y != sr->size.y) sr->size = size;
      }
      if (auto* tile = getComponent<bgMove>(); tile && sx != stretched_) {
        // Same place in the scroll, on tiles of the new width.
        tile->size = laidOutTile_ * sx;
        obj().localPosition.x *= sx / stretched_;
      }
      stretched_ = sx;
      return;
    }
  }
}

}  // namespace game
