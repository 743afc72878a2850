/*
 * Builds the objects a scene is put together from: a canvas root, the rectangles, pictures, labels
 * and buttons below it, and a world camera. The picture and label builders create a child, place
 * its rectangle and add the visible component; Button goes through Image, so positions, sizes and
 * anchors mean the same for both. Callers mostly get the component back and reach its object
 * through gameObject() to add more.
 */
#include "game/scenes/SceneKit.h"

#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/render/Font.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/world2d/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <filesystem>

namespace Kavuri::Pondra::kit {

using engine::Vec2;

engine::GameObject* Canvas(engine::World& world, const std::string& name, int sortingOrder, engine::Camera* camera,
                           engine::Transform* parent) {
  engine::GameObject* obj = world.CreateObject(name, parent);
  auto* canvas = obj->AddComponent<engine::Canvas>();
  canvas->sortingOrder = sortingOrder;
  // Without a camera both fields keep the defaults of a new Canvas.
  if (camera) {
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
  }
  obj->AddComponent<engine::CanvasGroup>();
  obj->AddComponent<engine::GraphicRaycaster>();
  engine::RectTransform::Of(*obj);
  return obj;
}

// The position runs from the anchor to the pivot. With a point anchor (min = max) the size is the
// rectangle's own size, whatever the parent's.
engine::RectTransform* Rect(engine::GameObject* object, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size,
                            Vec2 pivot) {
  auto* rect = engine::RectTransform::Of(*object);
  rect->SetAnchors(anchorMin, anchorMax);
  rect->SetPivot(pivot);
  rect->SetAnchoredPosition(position);
  rect->SetSizeDelta(size);
  return rect;
}

engine::GameObject* Stretched(engine::GameObject* parent, const std::string& name) {
  engine::GameObject* obj = parent->CreateChild(name);
  engine::RectTransform::Of(*obj)->Stretch();
  return obj;
}

engine::Image* Image(engine::GameObject* parent, const std::string& name, engine::SpritePtr sprite, Vec2 position,
                     Vec2 size, Vec2 anchor) {
  engine::GameObject* obj = parent->CreateChild(name);
  Rect(obj, anchor, anchor, position, size);
  auto* image = obj->AddComponent<engine::Image>();
  image->sprite = std::move(sprite);
  // A picture whose proportions differ from the given size is fitted inside it, not distorted.
  // FullScreenImage leaves this unset, so its picture fills the screen.
  image->preserveAspect = true;
  return image;
}

// A null sprite gives a plain layer in the given colour, as the scenes use it for grounds and
// backdrops.
engine::Image* FullScreenImage(engine::GameObject* parent, const std::string& name, engine::SpritePtr sprite,
                               engine::Color color) {
  engine::GameObject* obj = Stretched(parent, name);
  auto* image = obj->AddComponent<engine::Image>();
  image->sprite = std::move(sprite);
  image->color = color;
  return image;
}

engine::Text* Label(engine::GameObject* parent, const std::string& name, const std::string& text, int fontSize,
                    engine::Color color, Vec2 position, Vec2 size, Vec2 anchor) {
  engine::GameObject* obj = parent->CreateChild(name);
  Rect(obj, anchor, anchor, position, size);
  auto* label = obj->AddComponent<engine::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  label->alignment = engine::TextAnchor::MiddleCenter;
  // Touches pass through the words to what lies below, so a label on a button does not block it.
  label->raycastTarget = false;
  return label;
}

engine::Button* Button(engine::GameObject* parent, const std::string& name, engine::SpritePtr sprite, Vec2 position,
                       Vec2 size, Vec2 anchor) {
  engine::Image* image = Image(parent, name, std::move(sprite), position, size, anchor);
  return image->gameObject()->AddComponent<engine::Button>();
}

engine::Camera* WorldCamera(engine::World& world, const std::string& name, float orthographicSize,
                            engine::Color background, bool isMain) {
  engine::GameObject* obj = world.CreateObject(name);
  // Moved back along z, so that objects at z = 0 lie in front of the camera.
  obj->transform().localPosition = {0, 0, -10};
  auto* cam = obj->AddComponent<engine::Camera>();
  cam->orthographic = true;
  // Half the visible height: 5 shows 10 world units from bottom to top.
  cam->orthographicSize = orthographicSize;
  cam->backgroundColor = background;
  cam->isMain = isMain;
  return cam;
}

std::shared_ptr<engine::Font> EnglishFont() {
  // Opened once: every English label of every scene shares it. One file
  // (fonts-dejavu-core, which scripts/setup.sh installs), never the first of
  // whatever fonts a machine has, so that the labels look and measure the
  // same everywhere, in the browser too (web/CMakeLists.txt bundles it).
  static const std::shared_ptr<engine::Font> font = [] {
    constexpr const char* kFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // The check runs once, on the first call. A null result is kept as well, so a font installed
    // later is not noticed until the next start.
    return engine::Font::Available(kFile) ? engine::Font::Load(kFile) : std::shared_ptr<engine::Font>();
  }();
  return font;
}

}  // namespace Kavuri::Pondra::kit
