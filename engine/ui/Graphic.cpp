// Graphic base: the plain coloured rectangle and the link to the rectangle.
#include "engine/ui/Graphic.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiMesh.h"

namespace engine {

// Ties an enabled graphic to the rectangle on its object and supplies the default mesh, one
// untextured quad in the tinted colour.
RectTransform* Graphic::rectTransform() const { return RectTransform::Of(*gameObject()); }

Canvas* Graphic::canvas() const {
  auto* rt = gameObject()->GetComponent<RectTransform>();
  return rt ? rt->canvas() : nullptr;
}

void Graphic::OnPopulateMesh(UiMesh& mesh) {
  const Rect& r = mesh.rect();
  mesh.AddRect(nullptr, r, 0, 0, 1, 1, drawColor());
}

void Graphic::OnEnable() {
  if (auto* rt = GetComponent<RectTransform>()) rt->graphic_ = this;
}

// If another graphic has taken over the rectangle's link, disabling this one leaves it in place.
void Graphic::OnDisable() {
  if (auto* rt = GetComponent<RectTransform>(); rt && rt->graphic_ == this) rt->graphic_ = nullptr;
}

}  // namespace engine
