// A 2D affine map (2 x 3 matrix): how UI elements and sprites reach screen
// pixels. p' = (a x + c y + tx, b x + d y + ty).
#pragma once
#include "engine/base/Math.h"

#include <cmath>

namespace engine {

struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine2D Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine2D Scale(float s) { return {s, 0, 0, s, 0, 0}; }
  // The x/y part of translate * rotate * scale: a rotation out of the screen
  // plane shows as the foreshortening of an orthographic view.
  static Affine2D TRS(Vec3 t, Quat r, Vec3 s) {
    if (r.x == 0 && r.y == 0 && r.z == 0) return {s.x, 0, 0, s.y, t.x, t.y};
    Vec3 ax = r * Vec3{s.x, 0, 0};
    Vec3 ay = r * Vec3{0, s.y, 0};
    return {ax.x, ax.y, ay.x, ay.y, t.x, t.y};
  }
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine2D operator*(const Affine2D& o) const {  // this after o
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  float Determinant() const { return a * d - b * c; }
  // Length scale (square root of the area scale).
  float UniformScale() const { return std::sqrt(std::fabs(Determinant())); }
  // False when the map is degenerate (an element scaled to zero).
  bool Invert(Affine2D& out) const {
    float det = Determinant();
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    out.a = d * inv;
    out.b = -b * inv;
    out.c = -c * inv;
    out.d = a * inv;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
  }
};

}  // namespace engine
