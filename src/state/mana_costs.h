#pragma once
// Mana each of the hero's attacks asks in the normal mode, and what the transformation takes:
// the hero spends it (core/), the HUD writes it under each button and dims a button below it
// (scenes/play_hud.cpp). Change one here and both follow.
namespace game::mana {

constexpr float kShotNeed = 8, kShotCost = 3;  // the shot needs more mana than it takes
constexpr float kBurstCost = 35;
constexpr float kBeamCost = 60;
constexpr float kDragonCost = 100;
constexpr float kKaltorCost = 90;

}  // namespace game::mana
