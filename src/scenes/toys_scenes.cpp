#include "engine/loop/engine.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "presentation/drag.h"
#include "presentation/drag_drop.h"
#include "presentation/drag_script.h"
#include "presentation/dragging_script.h"
#include "presentation/touch_drag.h"
#include "scenes/parts.h"

namespace game {

namespace {
// Menu toys, in world units (the view spans -6.4..6.4 by -3.6..3.6), on the left, clear of the
// logo and the buttons on the right, and below the gold and the best distance in the corner.
constexpr eng::Vec3 kStarToyPos{-5.2f, 1.3f, 0};
constexpr eng::Vec3 kFingerToyPos{-5.2f, 0.2f, 0};
constexpr eng::Vec3 kBallPos{-4.6f, -2.2f, 0};
constexpr eng::Vec3 kBall2Pos{4.6f, -2.2f, 0};
constexpr eng::Vec2 kBallDrift{2.2f, 1.6f};  // fast enough to bounce, not only to touch
constexpr eng::Vec2 kBall2Drift{-1.9f, 1.8f};
constexpr float kBallRadius = 0.5f;
constexpr eng::Vec2 kToySize{1, 1};
constexpr eng::Color kFingerToyTint{0.55f, 0.8f, 1, 1};
// Screen edges the balls bounce off: walls just outside the view.
constexpr float kViewHalfW = 6.4f, kViewHalfH = 3.6f, kWallThickness = 1;

// Play: a star the player may move with one finger; the beam holds it still.
constexpr eng::Vec3 kPlayToyPos{-5.6f, 1.6f, 0};  // clear of the gauges, labels and banner
constexpr eng::Vec2 kPlayToySize{0.7f, 0.7f};

eng::GameObject* starToy(eng::Scene& s, eng::Vec3 pos, eng::Vec2 size) {
  auto* t = s.create("TouchController");
  t->tag = "TouchController";
  t->localPosition = pos;
  t->addComponent<eng::SpriteRenderer>("toy", size, "Default", 5);
  t->addComponent<eng::BoxCollider3D>()->size = {size.x, size.y, 1};
  return t;
}

void wall(eng::Scene& s, const std::string& name, eng::Vec3 pos, eng::Vec2 size) {
  auto* w = s.create(name);
  w->localPosition = pos;
  w->addComponent<eng::BoxCollider2D>(size, false);
}

void ball(eng::Scene& s, const std::string& name, eng::Vec3 pos, eng::Vec2 drift) {
  auto* b = s.create(name);
  b->localPosition = pos;
  b->addComponent<eng::SpriteRenderer>("ball", eng::Vec2{kBallRadius * 2, kBallRadius * 2},
                                       "Default", 4);
  auto* rb = b->addComponent<eng::Rigidbody2D>();
  rb->gravityScale = 0;
  rb->setVelocity(drift);
  b->addComponent<eng::CircleCollider2D>(kBallRadius, false);
  b->addComponent<DragScript>();
}
}  // namespace

void registerToyTemplates(eng::Engine&) {}

void buildMenuToys(eng::Scene& s) {
  auto* star = starToy(s, kStarToyPos, kToySize);

  // Escape already quits the menu, so DragDrop's quit-on-Escape is at home here.
  auto* ctl = s.create("DragControl");
  ctl->addComponent<Drag>();
  ctl->addComponent<DragDrop>()->target = eng::Ref<eng::GameObject>(star);
  ctl->addComponent<DraggingScript>();

  auto* finger = s.create("FingerToy");
  finger->localPosition = kFingerToyPos;
  finger->addComponent<eng::SpriteRenderer>("toy", kToySize, "Default", 5)->color = kFingerToyTint;
  finger->addComponent<eng::BoxCollider2D>(kToySize, true);
  finger->addComponent<TouchDrag>();

  const float w = kViewHalfW * 2 + kWallThickness * 2, h = kViewHalfH * 2 + kWallThickness * 2;
  const float ox = kViewHalfW + kWallThickness / 2, oy = kViewHalfH + kWallThickness / 2;
  wall(s, "EdgeTop", {0, oy, 0}, {w, kWallThickness});
  wall(s, "EdgeBottom", {0, -oy, 0}, {w, kWallThickness});
  wall(s, "EdgeLeft", {-ox, 0, 0}, {kWallThickness, h});
  wall(s, "EdgeRight", {ox, 0, 0}, {kWallThickness, h});
  ball(s, "Ball", kBallPos, kBallDrift);
  ball(s, "Ball2", kBall2Pos, kBall2Drift);
}

void buildPlayDragging(eng::Scene& s) {
  starToy(s, kPlayToyPos, kPlayToySize);
  s.create("Dragging")->addComponent<DraggingScript>();
}

}  // namespace game
