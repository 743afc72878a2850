// The quads one UI element draws, given in the element's local canvas units
// and written straight into the frame's draw items through the element's
// local-to-screen map, with the canvas groups' alpha applied.
#pragma once
#include "engine/base/Math.h"
#include "engine/render/DrawList.h"
#include "engine/base/Affine2D.h"

#include <vector>

namespace engine {

class TextCache;

class UiMesh {
public:
  UiMesh(std::vector<DrawItem>& out, const Affine2D& toScreen, Rect rect, float alpha, TextCache* texts)
      : out_(out), toScreen_(toScreen), rect_(rect), alpha_(alpha), texts_(texts), start_(out.size()) {}

  // The element's rectangle (local units, origin at the pivot).
  const Rect& rect() const { return rect_; }
  // Screen pixels per local unit: the resolution to render text at.
  float pixelsPerUnit() const { return toScreen_.UniformScale(); }
  // Null when no text rendering is available.
  TextCache* texts() const { return texts_; }

  // A quad over a local rectangle showing the texture region (u0, v0) to
  // (u1, v1) (v down, so v0 is the top edge). A null texture fills with the colour.
  void AddRect(const Texture* texture, Rect local, float u0, float v0, float u1, float v1, Color color);
  // Everything this element added so far goes.
  void Clear() { out_.resize(start_); }
  int quadCount() const { return int(out_.size() - start_); }

private:
  std::vector<DrawItem>& out_;
  Affine2D toScreen_;
  Rect rect_;
  float alpha_;
  TextCache* texts_;
  size_t start_;
};

}  // namespace engine
