#pragma once
// What the built-in players (app/autoplay.*, app/novice.*) read of the field the same way.
#include "engine/objects/math.h"

namespace eng {
class GameObject;
}

namespace app {

// Half the width and height of an object's area: its circle or box collider at its scale,
// 0.4 by 0.4 with neither.
eng::Vec2 halfExtents(const eng::GameObject& o);

}  // namespace app
