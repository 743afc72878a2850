#include "game/scenes/MatchingSets.h"

#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/render/ImageEffects.h"
#include "engine/render/TextureCache.h"
#include "engine/world2d/Collider2D.h"
#include "engine/world2d/SortingGroup.h"
#include "engine/world2d/SpriteRenderer.h"
#include "game/matching/Draggable.h"
#include "game/matching/MatchingItem.h"
#include "game/matching/ShapeSnapTarget.h"

#include <algorithm>
#include <cmath>

namespace Kavuri::Pondra::matching_scene {

using engine::Vec2;

namespace {
constexpr uint8_t kOpaqueAlpha = 16;      // alpha above this counts as drawn
constexpr float kTouchMargin = 1.08f;     // the collider is a little larger than the picture
constexpr float kShadowOffset = 0.018f;   // fractions of the picture's size
constexpr float kShadowBlur = 0.014f;
constexpr float kShadowOpacity = 0.38f;
constexpr float kEmbossDepth = 0.009f;
constexpr float kEmbossStrength = 0.8f;

// Silhouettes of one set should not be confused: every set mixes a boxy
// van or bus, a car, a truck and a working machine.
const std::vector<PuzzleSet> kSets = {
    {2.05f, {{1, {-1.30f, 2.80f}}, {8, {1.30f, 2.55f}}, {5, {0.00f, 0.90f}}}},
    {1.85f, {{3, {-1.35f, 2.85f}}, {4, {1.35f, 2.80f}}, {12, {-1.30f, 1.00f}}, {9, {1.35f, 1.00f}}}},
    {1.85f, {{2, {-1.35f, 2.90f}}, {14, {1.30f, 2.70f}}, {6, {-1.30f, 1.00f}}, {15, {1.35f, 0.95f}}}},
    {1.62f,
     {{21, {-1.75f, 2.95f}}, {7, {0.00f, 2.85f}}, {10, {1.75f, 2.85f}}, {19, {-0.90f, 1.10f}}, {13, {0.90f, 1.05f}}}},
    {1.48f,
     {{17, {-1.75f, 2.90f}},
      {20, {0.00f, 2.80f}},
      {11, {1.75f, 2.85f}},
      {22, {-1.75f, 1.05f}},
      {16, {0.00f, 1.00f}},
      {18, {1.75f, 1.05f}}}},
};

const std::vector<std::vector<Vec2>> kLayouts = {
    // two rows
    {{-1.72f, -1.50f}, {1.72f, -1.60f}, {0.00f, -3.70f}, {0.00f, -1.45f}, {-1.72f, -3.75f}, {1.72f, -3.65f}},
    // zig-zag down two columns
    {{-1.35f, -1.25f}, {1.35f, -2.60f}, {-1.35f, -3.95f}, {1.35f, -1.25f}, {-1.35f, -2.60f}, {1.35f, -3.95f}},
    // scattered
    {{0.00f, -1.35f}, {-1.55f, -3.00f}, {1.60f, -3.30f}, {1.75f, -1.60f}, {-1.75f, -1.60f}, {0.00f, -4.25f}},
};

void MirrorHorizontally(engine::Texture& texture) {
  for (int y = 0; y < texture.height(); ++y) std::reverse(texture.Row(y), texture.Row(y) + texture.width());
  texture.MarkModified();
}

engine::SpriteRenderer* AddSprite(engine::GameObject* object, engine::SpritePtr sprite, int order,
                                  engine::Color color = engine::Color::White()) {
  auto* renderer = object->AddComponent<engine::SpriteRenderer>();
  renderer->sprite = std::move(sprite);
  renderer->sortingOrder = order;
  renderer->color = color;
  return renderer;
}

// A figure child with its flash overlay: the figure's white shape, clear until it flashes.
void AddFigure(engine::GameObject* piece, const char* name) {
  engine::GameObject* figure = piece->CreateChild(name);
  AddSprite(figure, nullptr, 0);
  AddSprite(figure->CreateChild(MatchingItem::kFlashChild), nullptr, 1, engine::Color(1, 1, 1, 0));
}

void SetSprite(engine::GameObject& piece, const char* path, engine::SpritePtr sprite) {
  if (engine::GameObject* o = piece.Find(path))
    if (auto* renderer = o->GetComponent<engine::SpriteRenderer>()) renderer->sprite = std::move(sprite);
}
}  // namespace

const std::vector<PuzzleSet>& PuzzleSets() { return kSets; }
const std::vector<std::vector<Vec2>>& StartLayouts() { return kLayouts; }

float FittedOrthographicSize(const engine::DeviceProfile& device) {
  float factor = (float(device.height) / 16.0f) * (9.0f / float(device.width));
  return kBaseOrthographicSize * std::max(1.0f, factor);
}

float PixelsPerUnit(const engine::DeviceProfile& device) {
  return float(device.height) / (2 * FittedOrthographicSize(device));
}

FigureArt LoadFigureArt(int carId, int pixels, float pieceUnits) {
  FigureArt art;
  const std::string asset = "figures/" + std::to_string(carId) + ".svg";
  auto path = engine::FindAsset(asset);
  std::string error;
  auto plain = path.empty() ? nullptr : engine::LoadTexture(path, pixels, pixels, &error);
  if (!plain) {
    engine::Log::Warning("matching: cannot load " + asset + (error.empty() ? "" : ": " + error));
    return art;
  }
  MirrorHorizontally(*plain);
  const float ppu = float(plain->width()) / pieceUnits;

  engine::DropShadowStyle shadow;
  shadow.offsetX = shadow.offsetY = std::max(2, int(std::lround(pixels * kShadowOffset)));
  shadow.blurRadius = std::max(2, int(std::lround(pixels * kShadowBlur)));
  shadow.opacity = kShadowOpacity;
  engine::EmbossStyle emboss;
  emboss.depth = std::max(2, int(std::lround(pixels * kEmbossDepth)));
  emboss.strength = kEmbossStrength;

  art.plain = engine::Sprite::Create(plain, ppu);
  art.figure = engine::Sprite::Create(engine::MakeDropShadow(*plain, shadow), ppu);
  art.silhouette = engine::Sprite::Create(engine::MakeSilhouette(*plain), ppu);
  art.emboss = engine::Sprite::Create(engine::MakeEmboss(*plain, emboss), ppu);

  int x0 = plain->width(), y0 = plain->height(), x1 = -1, y1 = -1;
  for (int y = 0; y < plain->height(); ++y) {
    const engine::Rgba8* row = plain->Row(y);
    for (int x = 0; x < plain->width(); ++x)
      if (row[x].a > kOpaqueAlpha) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  }
  if (x1 >= x0) {
    const float half = plain->width() / 2.0f;
    art.boundsCenter = {((x0 + x1 + 1) / 2.0f - half) / ppu, (half - (y0 + y1 + 1) / 2.0f) / ppu};
    art.boundsSize = {(x1 - x0 + 1) / ppu, (y1 - y0 + 1) / ppu};
  }
  return art;
}

engine::GameObject* BuildPiece(engine::World& world, engine::Transform* parent, int carId, Vec2 position) {
  engine::GameObject* piece = world.CreateObject("car_" + std::to_string(carId), parent);
  piece->transform().localPosition = {position.x, position.y, 0};
  AddFigure(piece, MatchingItem::kFigPath);
  AddFigure(piece, MatchingItem::kFigNoShadowPath);
  engine::GameObject* silhouette = piece->CreateChild(MatchingItem::kSilhouettePath);
  AddSprite(silhouette, nullptr, 0);
  AddSprite(silhouette->CreateChild("emboss"), nullptr, 1);
  piece->AddComponent<engine::BoxCollider2D>();
  piece->AddComponent<engine::SortingGroup>();
  piece->AddComponent<Draggable>();
  piece->AddComponent<ShapeSnapTarget>();
  piece->AddComponent<MatchingItem>()->type = std::to_string(carId);
  return piece;
}

void ApplyFigureArt(engine::GameObject& piece, const FigureArt& art) {
  SetSprite(piece, MatchingItem::kFigPath, art.figure);
  SetSprite(piece, "fig/flash", art.silhouette);
  SetSprite(piece, MatchingItem::kFigNoShadowPath, art.plain);
  SetSprite(piece, "fig_no_shadow/flash", art.silhouette);
  SetSprite(piece, MatchingItem::kSilhouettePath, art.silhouette);
  SetSprite(piece, MatchingItem::kEmbossPath, art.emboss);
  if (auto* collider = piece.GetComponent<engine::BoxCollider2D>()) {
    collider->offset = art.boundsCenter;
    collider->size = art.boundsSize * kTouchMargin;
  }
}

}  // namespace Kavuri::Pondra::matching_scene
