// Alpha of a UI picture together with the labels and pictures laid on it, so
// that a speech balloon and its text or a ribbon and its caption fade as one.
#pragma once

namespace engine {
class GameObject;
class Image;
}  // namespace engine

namespace Kavuri::Pondra {

// The alpha of the object's image (0 when it has none).
float ImageAlpha(const engine::GameObject& object);
// Sets the alpha of every graphic on the object and below it, keeping their colours.
void SetImageAlpha(engine::GameObject& object, float alpha);

}  // namespace Kavuri::Pondra
