/*
 * Builds the objects of the screen scenes in layers: place() creates an object at a position,
 * sprite() and label() add what is drawn, and button() makes a sprite tappable and binds its
 * click. Each builder returns the object so the caller can go on adjusting it. Anchoring is a
 * separate step, done for one object with anchored() or for a canvas's remaining children with
 * anchorRest().
 */
#include "screens/screen_build.h"

#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "state/thumbs.h"

namespace game::screens {

eng::GameObject* place(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                       eng::Vec2 pos) {
  auto* o = s.create(name, parent);
  o->localPosition = {pos.x, pos.y, 0};
  return o;
}

eng::GameObject* anchored(eng::GameObject* o, eng::Vec2 side, bool cover) {
  // A null object is let through and returned, so a builder's result can be passed straight in.
  if (o) o->addComponent<eng::ScreenAnchor>(side, cover);
  return o;
}

float bigButtonStep(const eng::Engine& e) {
  const Thumbs t = thumbs(e);
  const float h = t.size(kBigButton).y;
  return t.step(104, h, h);
}

// Call this after the canvas is filled and the special cases are anchored: children added later
// are missed, and those with an anchor keep it. Only direct children are looked at, not what hangs
// below them.
void anchorRest(eng::GameObject* canvas, eng::Vec2 side) {
  if (!canvas) return;
  for (eng::GameObject* o : canvas->children())
    if (!o->getComponent<eng::ScreenAnchor>()) anchored(o, side);
}

eng::GameObject* sprite(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                        eng::Vec2 pos, const std::string& art, eng::Vec2 size, eng::Color tint,
                        bool hit) {
  auto* o = place(s, name, parent, pos);
  auto* img = o->addComponent<eng::Image>(art, size, tint);
  img->raycastTarget = hit;
  return o;
}

eng::GameObject* label(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                       eng::Vec2 pos, const std::string& text, float fontSize, eng::Color c,
                       eng::Align align, eng::Vec2 box, bool bold) {
  // Left-aligned text starts at pos, right-aligned text ends there.
  if (align == eng::Align::Left) pos.x += box.x / 2;
  // The object's position is the middle of its box, hence the half-width shift. With a box 400
  // wide and pos.x 100, left-aligned text gets its centre at 300 and spans 100 to 500;
  // right-aligned text gets -100 and spans -300 to 100.
  if (align == eng::Align::Right) pos.x -= box.x / 2;
  auto* o = place(s, name, parent, pos);
  auto* lb = o->addComponent<eng::Label>(text, fontSize, c, align);
  lb->size = box;
  lb->bold = bold;
  return o;
}

eng::GameObject* button(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                        eng::Vec2 pos, const std::string& art, eng::Vec2 size,
                        eng::GameObject* target, const std::string& operation) {
  // The last argument makes the image a tap target; sprite() leaves that off by default.
  auto* o = sprite(s, name, parent, pos, art, size, kWhite, true);
  auto* b = o->addComponent<eng::Button>();
  b->bind(target, operation);
  b->clickSound = kClickSound;
  return o;
}

eng::GameObject* button(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                        eng::Vec2 pos, const std::string& art, eng::Vec2 size,
                        std::function<void()> fn) {
  auto* o = sprite(s, name, parent, pos, art, size, kWhite, true);
  auto* b = o->addComponent<eng::Button>();
  b->bind(std::move(fn));
  b->clickSound = kClickSound;
  return o;
}

eng::GameObject* sideFill(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                          eng::Vec2 pos, const std::string& uprightArt, const std::string& lyingArt,
                          eng::Vec2 lyingSize) {
  bool upright = s.engine().rendering().hasSprite(uprightArt);
  // Width and height are swapped because the object is turned below: a lying size of 300x20 is
  // created as 20x300 and appears as 300x20 again after the quarter turn. The swap holds for both
  // kinds of art.
  auto* o =
      sprite(s, name, parent, pos, upright ? uprightArt : lyingArt, {lyingSize.y, lyingSize.x});
  o->localRotation = -90;  // a quarter turn clockwise puts the sprite's bottom at the left
  o->getComponent<eng::Image>()->fillMethod = eng::FillMethod::Vertical;
  return o;
}

}  // namespace game::screens
