#pragma once
// What the hero reaches in other parts of the game, in one place: the drag permission of the
// drag helpers, the ad manager, and the number of bosses that have appeared in this run.
#include <string>

namespace eng {
class Engine;
}

// Each is of the game in that engine.
namespace game::outside {

// `canMove` of the drag helpers (the beam clears it for 3 s).
bool dragCanMove(eng::Engine& e);
void setDragCanMove(eng::Engine& e, bool on);
// `draggingMode` of the drag helper, for a log line.
bool draggingMode(eng::Engine& e);

// The ad manager's banner and interstitial.
void showBanner(eng::Engine& e, const std::string& position);
void showInterstitial(eng::Engine& e);

// Bosses that have appeared in this run (`countboss` of the boss spawner).
int bossCount(eng::Engine& e);
void setBossCount(eng::Engine& e, int n);  // scripts that start a run at a later boss

}  // namespace game::outside
