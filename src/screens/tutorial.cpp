/*
 * Enabling hides the other panel and springs this one open; tab1 swaps them back and restarts game
 * time.
 */
#include "screens/tutorial.h"

#include "engine/animation/easing.h"
#include "engine/animation/tween.h"
#include "engine/loop/engine.h"

namespace game {

tutorial::tutorial() {
  expose("tab1", [this] { tab1(); });
}

void tutorial::onEnable() {
  panelplay->setActive(false);
  // Starts flat, so the tween has something to grow from.
  gameObject()->localScale = {0, 0, 1};
  eng::scaleTo(gameObject(), {1, 1, 1}, 0.3f, eng::Ease::ElasticOut, true);
}

void tutorial::tab1() {
  gameObject()->setActive(false);
  panelplay->setActive(true);
  engine().time.timeScale = 1;
}

}  // namespace game
