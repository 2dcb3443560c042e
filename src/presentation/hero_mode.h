#pragma once
// The HUD only ever asks one thing of the hero: is it in the powered mode right now.
namespace eng {
class Engine;
}

namespace game {
// True while the current hero of that engine's game (world(e).run.Player) is live and in mode
// kaltor.
bool heroInKaltorMode(eng::Engine& e);
}  // namespace game
