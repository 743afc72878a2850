// Triangles drawn on 32-bit pixels exactly as SDL 2's software renderer
// draws them (SDL_RenderGeometry), pixel for pixel, but a row's run of
// pixels at a time: SDL tests every pixel of a triangle's bounding box,
// which for the long thin faces of a scene in perspective is mostly empty.
//
// The rules are SDL's: corners cut to whole pixels and doubled (one bit of
// sub-pixel precision), the bounding box cut the same way, pixel centres
// tested against the three edges with the top-left rule, texture
// coordinates cut to whole texels and interpolated with integer division,
// the texel tinted, its alpha multiplied in and blended with divisions by
// 255. Quads that SDL would take for rectangles (and draw as rectangles)
// are not drawn here: `SdlTakesForRectangle` tells them.
#pragma once
#include <cstdint>

namespace engine::soft {

// Where each 8-bit channel of a 32-bit pixel lies; alpha -1 for none.
struct Layout {
  int r = 16, g = 8, b = 0, a = 24;
};

struct Pixels {
  uint8_t* pixels = nullptr;
  int pitch = 0;  // bytes
  int width = 0, height = 0;
  Layout layout;
};

struct Texels {
  const uint8_t* pixels = nullptr;
  int pitch = 0;
  int width = 0, height = 0;
  Layout layout;  // must have alpha
};

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Point {
  int x = 0, y = 0;
};

// A corner in SDL's fixed point: cut towards zero to a whole pixel, doubled.
// False for what SDL's integers could not hold.
bool ToFixed(float x, float y, Point& out);

// Whether SDL's software renderer, handed the quad a-b-c-d as the
// triangles a-b-c and a-c-d, would draw it as one rectangle.
bool SdlTakesForRectangle(const float x[4], const float y[4]);

// An opaque triangle of one colour (the pixel value in the target's
// layout), written over what is there, within `clip`.
void FillTriangle(const Pixels& dst, Box clip, Point d0, Point d1, Point d2, uint32_t pixel);

// A see-through triangle of one colour: SDL fills the triangle's scanned
// box on a clear picture of its own and blends that picture in.
// ScannedBox is that box on `dst` (empty when nothing is drawn);
// FillTriangleOnBox fills the triangle's pixels on `box`, a picture of that
// box's size.
Box ScannedBox(const Pixels& dst, Box clip, Point d0, Point d1, Point d2);
void FillTriangleOnBox(const Pixels& dst, Box clip, Point d0, Point d1, Point d2, const Pixels& box, uint32_t pixel);

// A textured triangle tinted by `tint` (r, g, b, a) and blended over what is
// there. s0..s2 are the texel coordinates of the corners (texture
// coordinate times the texture's size, cut towards zero). False, with
// nothing drawn, where the texels would fall outside the texture.
bool BlendTriangle(const Pixels& dst, Box clip, const Texels& src, Point s0, Point s1, Point s2, Point d0, Point d1,
                   Point d2, const uint8_t tint[4]);

}  // namespace engine::soft
