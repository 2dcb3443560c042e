#pragma once
// Image operations on straight-alpha ARGB pixels (0xAARRGGBB), independent of SDL: resampling
// to another size (mirrored if asked) and turning about the centre. The renderer uses them to
// build its cached copies; anything else that needs a resized picture may use them too.
#include <cstdint>
#include <vector>

namespace eng {

// Degrees between the turns a cached copy is made for, and how many there are.
constexpr int kTurnStep = 2;
constexpr int kTurns = 360 / kTurnStep;

// deg (any value) as the nearest of the kTurns steps, 0..kTurns-1.
int turnIndex(float deg);

// src (pitch in pixels) resized to w x h, mirrored as asked; orMask is or-ed into every source
// pixel first (0xFF000000 treats the source as opaque). Shrinking averages what a pixel covers.
std::vector<uint32_t> resizeArgb(const uint32_t* src, int pitch, int sw, int sh, int w, int h,
                                 bool fx, bool fy, uint32_t orMask);

// Rows [y0, y1) of what resizeArgb makes when only the width changes (h == sh), written into
// out (w x h): each row of such a copy comes from the same row of the source alone, so a large
// one can be made a band at a time.
void stretchRowsArgb(const uint32_t* src, int pitch, int sw, int w, int h, bool fx, bool fy,
                     uint32_t orMask, int y0, int y1, uint32_t* out);

// The bounding box of a w x h image turned by deg.
void turnedSize(int w, int h, float deg, int* tw, int* th);

// src (w x h) turned counter-clockwise (as seen) about its centre into tw x th, bilinear, clear
// outside the image so the edges come out smooth.
std::vector<uint32_t> turnArgb(const std::vector<uint32_t>& src, int w, int h, float deg, int tw,
                               int th);

}  // namespace eng
