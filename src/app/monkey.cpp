#include "app/monkey.h"

#include <string>
#include <vector>

#include "app/harness.h"
#include "engine/ui/ui.h"

namespace app {

uint32_t Monkey::next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<uint32_t>((state_ * 2685821657736338717ULL) >> 32);
}

void Monkey::step(Harness& h) {
  auto& e = h.engine();
  auto& in = e.input;
  const float w = static_cast<float>(e.config().width), ht = static_cast<float>(e.config().height);
  if (!e.pendingScene().empty()) return;
  if (tapLift_ > 0 && --tapLift_ == 0 && in.fingerIsDown(5)) in.fingerUp(5, {tapX_, tapY_});

  // Free fingers 0..2: down, wander, lift; sometimes two at once.
  for (int f = 0; f < 3; ++f) {
    const uint32_t r = next() % 100;
    if (!fingerDown_[f]) {
      if (r < 3 && !in.fingerIsDown(f)) {
        fx_[f] = unit() * w;
        fy_[f] = unit() * ht;
        in.fingerDown(f, {fx_[f], fy_[f]});
        fingerDown_[f] = true;
        ++actions_;
      }
    } else if (r < 8) {
      in.fingerUp(f, {fx_[f], fy_[f]});
      fingerDown_[f] = false;
    } else if (r < 60) {
      fx_[f] += (unit() - 0.5f) * 80;
      fy_[f] += (unit() - 0.5f) * 80;
      in.fingerMove(f, {fx_[f], fy_[f]});  // may leave the screen: fingers do
    }
  }

  // A tap on a random active control.
  if (tapLift_ == 0 && next() % 100 < 4 && !in.fingerIsDown(5)) {
    std::vector<eng::UIElement*> targets;
    for (auto* el : e.events().drawList())
      if (el->raycastTarget) targets.push_back(el);
    if (!targets.empty()) {
      auto c = targets[next() % targets.size()]->screenCenter();
      tapX_ = c.x;
      tapY_ = c.y;
      in.fingerDown(5, c);
      tapLift_ = 1 + static_cast<int>(next() % 20);
      ++actions_;
    }
  }

  // Keys. Escape on the menu quits the game, which would end the run: kept for other scenes.
  static const eng::KeyCode keys[6] = {eng::KeyCode::Space, eng::KeyCode::Escape,
                                       eng::KeyCode::Left,  eng::KeyCode::Up,
                                       eng::KeyCode::J,     eng::KeyCode::Return};
  for (int k = 0; k < 6; ++k) {
    if (keyHeld_[k]) {
      if (next() % 100 < 30) {
        in.keyEvent(keys[k], false);
        keyHeld_[k] = false;
      }
    } else if (next() % 1000 < (k == 1 ? 2u : 10u)) {
      if (keys[k] == eng::KeyCode::Escape && e.scene().name() == "Menu") continue;
      in.keyEvent(keys[k], true);
      keyHeld_[k] = true;
      ++actions_;
    }
  }

  // Now and then a scene load, as a replay or a script would do.
  if (next() % 100000 < 40) {
    static const char* scenes[3] = {"Menu", "play", "shop"};
    e.loadScene(scenes[next() % 3]);
    ++actions_;
  }
}

}  // namespace app
