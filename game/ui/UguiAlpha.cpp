/*
 * Reads alpha from the object's own image but writes it to the graphics below as well, so
 * differing alphas among them are levelled by a write.
 */
#include "game/ui/UguiAlpha.h"

#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace Kavuri::Pondra {

float ImageAlpha(const engine::GameObject& object) {
  auto* image = object.GetComponent<engine::Image>();
  return image ? image->color.a : 0;
}

void SetImageAlpha(engine::GameObject& object, float alpha) {
  for (auto* graphic : object.GetComponentsInChildren<engine::Graphic>(true)) graphic->color.a = alpha;
}

}  // namespace Kavuri::Pondra
