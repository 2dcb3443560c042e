#pragma once
// What a run starts with and refills to: the maxima the player bought in the shop, or, in a run
// of the daily challenge, where everyone starts alike, the values of a first start for everyone
// (saved::defaultHp, defaultMana, defaultKaltor) whatever was bought.
namespace eng {
class Engine;
}

namespace game {

// Of that engine's game. `absent`: what a maximum that was never saved reads as.
float maxHeart(eng::Engine& e, float absent = 0);
float maxMana(eng::Engine& e, float absent = 0);
float kaltorSeconds(eng::Engine& e, float absent = 0);  // the powered mode's length

}  // namespace game
