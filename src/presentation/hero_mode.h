#pragma once
// The HUD only ever asks one thing of the hero: is it in the powered mode right now.
namespace game {
// True while the current hero (world().run.Player) is live and in mode kaltor.
bool heroInKaltorMode();
}  // namespace game
