#pragma once
// A chunky stroke alphabet for the few words painted into pictures (the logo, the boss card):
// Canvas has no text, and these words must look drawn, not typed.
#include <string>
#include <vector>

#include "art/style.h"

namespace art {

// Strokes of one capital letter in a 0..1 box (x right, y down). Unknown letters give nothing.
std::vector<std::vector<Vec2>> glyphStrokes(char ch);

// Paints `text` with its top-left at (x, y), letters `h` tall, laid out for strokes `weight`
// thick. `thickness` (0: weight) paints thinner or fatter strokes on the same skeleton, so
// outline, fill and highlight passes line up. Returns the width used.
float strokeText(Canvas& c, const std::string& text, float x, float y, float h, float weight,
                 const Paint& paint, float thickness = 0);
// Width strokeText would use.
float strokeTextWidth(const std::string& text, float h, float weight);

}  // namespace art
