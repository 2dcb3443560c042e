// The ghost of the best run: its faint marker under the run's distance in "play", and its
// switch on the menu's records panel, where the best run is shown. Both are set aside from the
// game's objects (no id of the game's moves, no digest sees them).
#include "engine/objects/scene.h"
#include "engine/ui/ui.h"
#include "scenes/parts.h"
#include "screens/ghost_run.h"
#include "screens/screen_build.h"

namespace game {

namespace {
using namespace screens;

constexpr eng::Color kGhostInk{0.85f, 0.9f, 1, 0.55f};
constexpr eng::Vec2 kGhostAt{640, 645};  // under the distance label
constexpr eng::Vec2 kSwitchAt{232, -262};
constexpr eng::Vec2 kSwitchSize{210, 60};
}  // namespace

void buildGhostMarker(eng::Scene& s) {
  auto* records = s.findAny("RunRecords");
  auto* play = s.findAny("PanelPlay");
  if (!records || !play) return;
  eng::Scene::Aside aside(s);
  auto* marker = place(s, "Ghost", play, {0, 0});
  sprite(s, "GhostFlag", marker, {kGhostAt.x - 70, kGhostAt.y}, "iconleader", {26, 26}, kGhostInk);
  auto* text =
      label(s, "GhostDistance", marker, kGhostAt, "", 26, kGhostInk, eng::Align::Center, {200, 32});
  marker->setActive(false);
  auto* g = records->addComponent<GhostRun>();
  g->marker = marker;
  g->markerLabel = text;
}

void buildGhostSwitch(eng::Scene& s) {
  auto* records = s.findAny("RecordsPanel");
  if (!records) return;
  eng::Scene::Aside aside(s);
  auto* b = sprite(s, "GhostSwitch", records, kSwitchAt, "button", kSwitchSize, kWhite, true);
  auto* button = b->addComponent<eng::Button>();
  button->clickSound = kClickSound;
  auto* sw = b->addComponent<GhostSwitch>();
  sw->text = label(s, "GhostSwitchText", b, {0, 0}, sw->caption(), 28, kWhite, eng::Align::Center,
                   {200, 50});
  button->bind(b, "Toggle");
}

}  // namespace game
