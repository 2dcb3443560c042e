#pragma once
// What the hero's attacks do: the play scene builds its shots and beams from these
// (scenes/play_core.cpp), and the built-in player reckons with them what the shots in flight
// leave of an opponent and how far the beam reaches (app/). Change one here and both follow.
namespace game::attacks {

constexpr float kShotDamage = 10;
constexpr float kKaltorShotDamage = 20;
constexpr float kBeamDamage = 25;  // per enemy entering the beam
constexpr float kKaltorBeamDamage = 50;
constexpr float kDragonDamage = 80;
constexpr float kBeamLength = 9;  // from the hand forward

}  // namespace game::attacks
