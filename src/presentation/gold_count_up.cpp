/*
 * Polls the saved gold each frame and compares it with to_, the last balance seen. A rise of more
 * than one starts a count, while smaller rises and falls are written at once; t_ is -1 when idle.
 */
#include "presentation/gold_count_up.h"

#include <cmath>

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

void GoldCountUp::show(float v, bool exact) {
  shown_ = v;
  if (auto* l = getComponent<eng::Label>()) l->text = eng::numText(exact ? v : std::floor(v));
}

void GoldCountUp::start() {
  shown_ = to_ = engine().settings().getFloat(saved::gold);
}

void GoldCountUp::update() {
  const float gold = engine().settings().getFloat(saved::gold);
  if (onlyAfterTheRun && !world(engine()).run.die) {
    // Follows the balance without touching the label, so the count after the run starts from the
    // right figure.
    shown_ = to_ = gold;
    t_ = -1;
    return;
  }
  if (gold != to_) {
    if (gold > shown_ + 1) {
      // Starts from the figure on screen, so a reward landing mid-count does not jump.
      from_ = shown_;
      t_ = 0;
    } else {
      t_ = -1;
      show(gold, true);
    }
    to_ = gold;
  }
  if (t_ < 0) return;
  // On unscaled time: a reward counts up even while something holds the game.
  t_ += engine().time.unscaledDeltaTime;
  const float k = seconds > 0 ? std::min(1.0f, t_ / seconds) : 1.0f;
  // Fast at first, then slowing: halfway through the time, 0.75 of the gain is shown.
  const float eased = 1 - (1 - k) * (1 - k);
  if (k >= 1) {
    t_ = -1;
    show(to_, true);
  } else {
    show(from_ + (to_ - from_) * eased, false);
  }
}

}  // namespace game
