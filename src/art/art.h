#pragma once
// Everything the player sees and hears is drawn or synthesised here, in code, by name.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/math.h"

namespace eng {
class RenderSystem;
class Audio;
class SkeletonData;
class Canvas;
}  // namespace eng

namespace art {

// Every named sprite of the game (the sprite catalogue), plus the hero's part pictures.
void registerSprites(eng::RenderSystem& r);
// The game's icon (window, desktop, home screen), size x size with alpha.
eng::Canvas appIcon(int size);
// Every named sound effect.
void registerSounds(eng::Audio& a);
// The synthesised effects themselves, by name: mono 44.1 kHz 16-bit samples.
std::vector<std::pair<std::string, std::vector<int16_t>>> soundBank();
// The hero: bones drawn as shapes, with "norrun", "norskill1", "norskill2", "norskill3",
// "kaltorrun", "kaltorskill1", "kaltorskill2", "kaltorskill3". Skeleton units are world units
// (unitScale 1): about 1.7 tall, root at the middle of the body, facing +x. The kaltor* ones
// show the powered look (golden aura, spiky golden hair, fierce eyes).
std::shared_ptr<const eng::SkeletonData> heroSkeleton();

// Lengths of the hero animations, in seconds at time scale 1. The attack poses hold their last
// frame, so a one-shot that completes keeps the arm out while its projectile leaves.
constexpr float kRunLength = 0.5f;        // norrun loop (one full stride)
constexpr float kKaltorRunLength = 0.4f;  // kaltorrun loop; as a one-shot it is the shield pose
// The single shot and the burst release when their animation completes, so these lengths are
// the time from the press to the first bolt: kept under a tenth of a second, as an attack
// button must answer at once.
constexpr float kSkill1Length = 0.08f;     // punch forward
constexpr float kSkill2Length = 0.09f;     // wind up, both hands forward
constexpr float kSkill3Length = 0.6f;      // charge at the hip, thrust both palms
constexpr float kSkill3ChargeTime = 0.2f;  // the beam's charge pose is reached exactly here

// The front fist at the end of the single shot, in skeleton units from the root: where the hand
// marker (projectiles, beam, dragon) belongs.
eng::Vec2 heroHandPoint();

}  // namespace art
