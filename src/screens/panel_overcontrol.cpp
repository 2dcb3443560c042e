/*
 * Puts the game-over panel on screen and fills its labels, with all the reading done at the moment
 * each object is enabled. The panel is set at its start point and tweened to its end point, both
 * first converted to the units of the canvas it hangs under. The labels take their numbers from
 * the run state or the settings store, and the buttons only load another scene.
 */
#include "screens/panel_overcontrol.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/easing.h"
#include "engine/animation/tween.h"
#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "state/run_state.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

panelOvercontrol::panelOvercontrol() {
  expose("Shop", [this] { Shop(); });
  expose("home", [this] { home(); });
  expose("rePlay", [this] { rePlay(); });
}

eng::Vec3 panelOvercontrol::placeFor(eng::Vec3 world) const {
  // Climbs to the topmost object, since only a canvas without a parent decides the units; a nested
  // canvas is passed over. Without a root canvas or a main camera the point comes back unchanged.
  for (eng::GameObject* o = gameObject(); o; o = o->parent())
    if (auto* c = o->getComponent<eng::UICanvas>(); c && !o->parent()) {
      if (c->space == eng::CanvasSpace::World) return world;
      if (eng::Camera* cam = eng::Camera::main(engine())) {
        eng::Vec3 s = cam->worldToScreenPoint(world);
        return {s.x, s.y, 0};
      }
    }
  return world;
}

void panelOvercontrol::onEnable() {
  // Set before the tween, so each enabling drops the panel from startPos again.
  gameObject()->setPosition(placeFor(startPos));
  eng::moveTo(gameObject(), placeFor(endPos), dropTime, eng::Ease::ElasticOut);
}

void panelOvercontrol::Shop() {
  engine().loadScene("shop");
}
void panelOvercontrol::home() {
  engine().loadScene("Menu");
}
void panelOvercontrol::rePlay() {
  engine().loadScene("play");
}

void textOverControl::onEnable() {
  getComponent<eng::Label>()->text = eng::numText(world(engine()).run.score);
}

void goldOvercontrol::onEnable() {
  getComponent<eng::Label>()->text = eng::numText(engine().settings().getFloat(saved::gold));
}

void BestOverText::onEnable() {
  getComponent<eng::Label>()->text =
      eng::numText(saved::applyBestScore(engine().settings(), world(engine()).run.score));
}

}  // namespace game
