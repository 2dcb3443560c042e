#pragma once
// Everything the player sees and hears is drawn or synthesised here, in code, by name.
#include <memory>

namespace eng {
class RenderSystem;
class Audio;
class SkeletonData;
}  // namespace eng

namespace art {

// Every named sprite of the game (see the catalogue in sprites.cpp).
void registerSprites(eng::RenderSystem& r);
// Every named sound effect.
void registerSounds(eng::Audio& a);
// The hero: bones drawn as shapes, with "norrun", "norskill1", "norskill2", "norskill3",
// "kaltorrun", "kaltorskill1", "kaltorskill2", "kaltorskill3".
std::shared_ptr<const eng::SkeletonData> heroSkeleton();

}  // namespace art
