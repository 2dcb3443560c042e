#pragma once
// What the hero reaches in other parts of the game, in one place: the drag permission of the
// drag helpers, the ad manager, and the number of bosses that have appeared in this run.
#include <string>

namespace game::outside {

// `canMove` of the drag helpers (the beam clears it for 3 s).
bool dragCanMove();
void setDragCanMove(bool on);
// `draggingMode` of the drag helper, for a log line.
bool draggingMode();

// The ad manager's banner and interstitial.
void showBanner(const std::string& position);
void showInterstitial();

// Bosses that have appeared in this run (`countboss` of the boss spawner).
int bossCount();
void setBossCount(int n);  // scripts that start a run at a later boss

}  // namespace game::outside
