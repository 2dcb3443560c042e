#pragma once
// White icon shapes on a 64x64 canvas, shared by the icon sprites and the skill buttons.
#include "art/style.h"

namespace art {

using IconFn = void (*)(Canvas&);

void iconBolt(Canvas& c);
void iconTripleBolt(Canvas& c);
void iconBeam(Canvas& c);
void iconDragon(Canvas& c);
void iconKal(Canvas& c);
void iconShield(Canvas& c);
void iconHeartShape(Canvas& c, const Paint& p);
void iconDropShape(Canvas& c, const Paint& p);

}  // namespace art
