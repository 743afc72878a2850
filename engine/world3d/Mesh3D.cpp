/*
 * Builds a model's face list, one primitive at a time. The triangle, quad, box and disc calls all
 * end in one helper that fills a face, and each new face goes to the end of the list, so call
 * order is mesh order. Corner order decides which side is the front, and the two "facing" variants
 * work that order out from a direction.
 */
#include "engine/world3d/Mesh3D.h"

#include <cmath>

namespace engine {

namespace {
// Faces are made here in place: a face handed on by value as a call's last
// act can be lost where the compiler turns that call into a tail call
// (Emscripten's with -mtail-call).
MeshFace Face(Vec3 a, Vec3 b, Vec3 c, Vec3 d, int count, Color color) {
  // Triangles arrive with a corner repeated in the fourth slot, so that slot always holds a real
  // point. They keep the default texture corners.
  MeshFace f;
  f.v[0] = a, f.v[1] = b, f.v[2] = c, f.v[3] = d;
  if (count == 4) f.uv[0] = {0, 1}, f.uv[1] = {1, 1}, f.uv[2] = {1, 0}, f.uv[3] = {0, 0};
  f.count = count;
  f.color = color;
  return f;
}
}  // namespace

void Mesh3D::AddTriangle(Vec3 a, Vec3 b, Vec3 c, Color color) { faces.push_back(Face(a, b, c, c, 3, color)); }

void Mesh3D::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color) { faces.push_back(Face(a, b, c, d, 4, color)); }

void Mesh3D::AddQuadFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward, Color color) {
  const bool turn = Vec3::Dot(FrontOf(a, b, c), outward) < 0;
  // Swapping b and d reverses the winding but keeps a first and the outline unbroken. Texture
  // corners go by slot, so b and d trade theirs too.
  faces.push_back(turn ? Face(a, d, c, b, 4, color) : Face(a, b, c, d, 4, color));
}

void Mesh3D::AddTriangleFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 outward, Color color) {
  const bool turn = Vec3::Dot(FrontOf(a, b, c), outward) < 0;
  faces.push_back(turn ? Face(a, c, b, b, 3, color) : Face(a, b, c, c, 3, color));
}

void Mesh3D::AddBox(Vec3 c, Vec3 s, Color top, Color sides) {
  const Vec3 h = s * 0.5f;
  auto P = [&](float x, float y, float z) { return Vec3{c.x + x * h.x, c.y + y * h.y, c.z + z * h.z}; };
  // A box gets five faces, each wound to look outwards; there is none underneath.
  AddQuad(P(-1, 1, -1), P(1, 1, -1), P(1, 1, 1), P(-1, 1, 1), top);
  AddQuad(P(-1, -1, -1), P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1), sides);   // -z
  AddQuad(P(1, -1, 1), P(-1, -1, 1), P(-1, 1, 1), P(1, 1, 1), sides);       // +z
  AddQuad(P(-1, -1, 1), P(-1, -1, -1), P(-1, 1, -1), P(-1, 1, 1), sides);   // -x
  AddQuad(P(1, -1, -1), P(1, -1, 1), P(1, 1, 1), P(1, 1, -1), sides);       // +x
}

void Mesh3D::AddDisc(Vec3 center, float rx, float rz, int corners, Color color) {
  corners = corners < 3 ? 3 : corners;
  for (int i = 0; i < corners; ++i) {
    // With 4 corners the first triangle runs from 0 to 90 degrees, +x to +z, which turns its front
    // upwards.
    float a0 = float(i) / float(corners) * 2 * kPi, a1 = float(i + 1) / float(corners) * 2 * kPi;
    AddTriangle(center, center + Vec3{std::cos(a0) * rx, 0, std::sin(a0) * rz},
                center + Vec3{std::cos(a1) * rx, 0, std::sin(a1) * rz}, color);
  }
}

}  // namespace engine
