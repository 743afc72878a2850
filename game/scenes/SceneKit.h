// Small builders for the scene files: canvases, rectangles, images, labels
// and buttons in canvas units (the canvas is 750 units wide), and pictures
// rasterised for the device's screen.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "game/platform/Pictures.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Button;
class Font;
class Camera;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace Kavuri::Pondra::kit {

using Kavuri::Pondra::kCanvasWidth;

// A root canvas object with Canvas, CanvasGroup and GraphicRaycaster, drawn
// by `camera` (null: as an overlay).
engine::GameObject* Canvas(engine::World& world, const std::string& name, int sortingOrder, engine::Camera* camera,
                           engine::Transform* parent = nullptr);

// A rectangle child: anchors (min = max for a point anchor), position, size.
engine::RectTransform* Rect(engine::GameObject* object, engine::Vec2 anchorMin, engine::Vec2 anchorMax,
                            engine::Vec2 position, engine::Vec2 size, engine::Vec2 pivot = {0.5f, 0.5f});
engine::GameObject* Stretched(engine::GameObject* parent, const std::string& name);

engine::Image* Image(engine::GameObject* parent, const std::string& name, engine::SpritePtr sprite,
                     engine::Vec2 position, engine::Vec2 size, engine::Vec2 anchor = {0.5f, 0.5f});
engine::Image* FullScreenImage(engine::GameObject* parent, const std::string& name, engine::SpritePtr sprite,
                               engine::Color color = engine::Color::White());
engine::Text* Label(engine::GameObject* parent, const std::string& name, const std::string& text, int fontSize,
                    engine::Color color, engine::Vec2 position, engine::Vec2 size,
                    engine::Vec2 anchor = {0.5f, 0.5f});
engine::Button* Button(engine::GameObject* parent, const std::string& name, engine::SpritePtr sprite,
                       engine::Vec2 position, engine::Vec2 size, engine::Vec2 anchor = {0.5f, 0.5f});

// The rounded sans-serif font of the English texts, from the first of a few
// system fonts that is installed; null (the default font) when none is.
std::shared_ptr<engine::Font> EnglishFont();

// A world camera object.
engine::Camera* WorldCamera(engine::World& world, const std::string& name, float orthographicSize,
                            engine::Color background, bool isMain);

}  // namespace Kavuri::Pondra::kit
