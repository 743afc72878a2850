/*
 * Holds the tables of vehicle sets and start layouts, and turns a vehicle's number into the
 * pictures and touch area of a board piece. BuildPiece makes the object tree with empty sprites;
 * ApplyFigureArt later fills that same tree, so the child names of the two must agree. In between,
 * LoadFigureArt gets four textures from a cache and MakeArt wraps them as sprites with bounds in
 * world units. The world keeps the cache across scenes: PurgeFigurePixels drops pixels only, while
 * sizes and bounds stay and the pixels are made again on demand.
 */
#include "game/scenes/MatchingSets.h"

#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/render/ImageEffects.h"
#include "engine/render/PictureBoxes.h"
#include "engine/render/TextureCache.h"
#include "engine/world2d/Collider2D.h"
#include "engine/world2d/SortingGroup.h"
#include "engine/world2d/SpriteRenderer.h"
#include "game/matching/Draggable.h"
#include "game/matching/MatchingItem.h"
#include "game/matching/ShapeSnapTarget.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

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

// Six points in each layout, as many as the largest set above has vehicles. Their y values are all
// negative and those of the sets all positive, so figures start below the silhouettes.
const std::vector<std::vector<Vec2>> kLayouts = {
    // two rows
    {{-1.72f, -1.50f}, {1.72f, -1.60f}, {0.00f, -3.70f}, {0.00f, -1.45f}, {-1.72f, -3.75f}, {1.72f, -3.65f}},
    // zig-zag down two columns
    {{-1.35f, -1.25f}, {1.35f, -2.60f}, {-1.35f, -3.95f}, {1.35f, -1.25f}, {-1.35f, -2.60f}, {1.35f, -3.95f}},
    // scattered
    {{0.00f, -1.35f}, {-1.55f, -3.00f}, {1.60f, -3.30f}, {1.75f, -1.60f}, {-1.75f, -1.60f}, {0.00f, -4.25f}},
};

// Reverses each row in place. Rows keep their order, which is why Make flips only the x range of
// the drawn part.
void MirrorHorizontally(engine::Texture& texture) {
  for (int y = 0; y < texture.height(); ++y) std::reverse(texture.Row(y), texture.Row(y) + texture.width());
  texture.MarkModified();
}

// The sprite may be null: BuildPiece sets up its renderers this way and ApplyFigureArt hands them
// their pictures later.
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

// The path is relative to the piece. If the child or its renderer is missing nothing happens, so a
// renamed child shows up as a missing picture, not as an error.
void SetSprite(engine::GameObject& piece, const char* path, engine::SpritePtr sprite) {
  if (engine::GameObject* o = piece.Find(path))
    if (auto* renderer = o->GetComponent<engine::SpriteRenderer>()) renderer->sprite = std::move(sprite);
}
}  // namespace

const std::vector<PuzzleSet>& PuzzleSets() { return kSets; }
const std::vector<std::vector<Vec2>>& StartLayouts() { return kLayouts; }

// Keeps the board's width in view on screens taller than 9 : 16. At 1080 x 2400 the factor is 150
// * 9 / 1080 = 1.25, so the camera shows a quarter more height; at 1080 x 1920 it is 1, and wider
// screens are held at 1.
float FittedOrthographicSize(const engine::DeviceProfile& device) {
  float factor = (float(device.height) / 16.0f) * (9.0f / float(device.width));
  return kBaseOrthographicSize * std::max(1.0f, factor);
}

// The camera shows twice its orthographic size from bottom to top. On tall screens the result
// depends on the width alone: 1080 x 1920 and 1080 x 2400 give the same value.
float PixelsPerUnit(const engine::DeviceProfile& device) {
  return float(device.height) / (2 * FittedOrthographicSize(device));
}

namespace {
// A figure's pictures at one pixel size, kept by the world across scenes.
struct FigureTextures {
  std::shared_ptr<engine::Texture> plain, figure, silhouette, emboss;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // drawn part, pixels (empty when x1 < x0)
};

// One entry per car and pixel size. Get returns pointers into the map, which stay valid as entries
// are added because a std::map does not move its nodes.
class FigureArtCache {
public:
  const FigureTextures* Get(const engine::Assets& assets, int carId, int pixels) {
    auto key = std::make_pair(carId, pixels);
    if (auto it = entries_.find(key); it != entries_.end()) return it->second ? &*it->second : nullptr;
    // A failure is stored too, as an empty slot, so a figure that cannot be loaded is tried and
    // logged once per size, not on every request.
    std::optional<FigureTextures> made = Make(assets, carId, pixels);
    auto& slot = entries_[key];
    slot = std::move(made);
    return slot ? &*slot : nullptr;
  }

private:
  static std::shared_ptr<engine::Texture> Rasterise(const std::filesystem::path& path, int pixels,
                                                    std::string* error) {
    auto plain = engine::LoadTexture(path, pixels, pixels, error);
    if (plain) MirrorHorizontally(*plain);
    return plain;
  }

  // Works out size and drawn part at once but leaves the four pictures deferred, so asking for a
  // figure costs little until it is drawn.
  static std::optional<FigureTextures> Make(const engine::Assets& assets, int carId, int pixels) {
    const std::string asset = "figures/" + std::to_string(carId) + ".svg";
    auto path = assets.Find(asset);
    std::string error;
    // The drawn part, from the table of boxes where it holds this figure,
    // else from the pixels; the pixels themselves wait until drawn.
    int w = 0, h = 0;
    std::optional<engine::PixelBox> box;
    if (path.empty()) {
    } else if (engine::SvgPixelSize(path, pixels, pixels, &w, &h)) {
      box = engine::OpaqueBoxOf(assets, path, pixels, pixels, kOpaqueAlpha, &error);
    } else if (auto first = engine::LoadTexture(path, pixels, pixels, &error)) {  // only loading tells its size
      w = first->width(), h = first->height();
      box = engine::ScanOpaqueBox(first->bitmap(), kOpaqueAlpha);
    }
    // Reached without a box when the file is not found or cannot be read. A box that is present
    // but empty is no failure: the figure is kept with x1 < x0.
    if (!box) {
      engine::Log::Warning("matching: cannot load " + asset + (error.empty() ? "" : ": " + error));
      return std::nullopt;
    }
    FigureTextures t;
    if (!box->empty()) {  // the figure is drawn mirrored
      // Both ends are inclusive, so mirroring swaps them: with w = 100, columns 10 to 29 become 70
      // to 89.
      t.x0 = w - 1 - box->x1, t.x1 = w - 1 - box->x0;
      t.y0 = box->y0, t.y1 = box->y1;
    }

    engine::DropShadowStyle shadow;
    // Scaled with the picture so the shadow looks alike at every size, but at least 2 pixels: 400
    // pixels give an offset of 7, while 100 would round to 2 and its blur to 1, raised to 2.
    shadow.offsetX = shadow.offsetY = std::max(2, int(std::lround(pixels * kShadowOffset)));
    shadow.blurRadius = std::max(2, int(std::lround(pixels * kShadowBlur)));
    shadow.opacity = kShadowOpacity;
    engine::EmbossStyle emboss;
    emboss.depth = std::max(2, int(std::lround(pixels * kEmbossDepth)));
    emboss.strength = kEmbossStrength;

    // Each picture is made from the plain one when first drawn; the pixels
    // handed over are those of a texture made for the purpose.
    auto take = [](std::shared_ptr<engine::Texture> made) -> engine::Bitmap {
      return made ? made->bitmap() : engine::Bitmap();
    };
    // The lambda runs long after Make has returned, so it captures by value. A load that fails
    // then yields an empty bitmap and no message, since no error string is passed.
    t.plain = engine::Texture::CreateDeferred(
        w, h, [path, pixels, take] { return take(Rasterise(path, pixels, nullptr)); }, asset);
    // The plain pixels read for it go again (they come back when drawn or
    // read once more): a figure of every round would stay otherwise.
    auto from = [plain = t.plain, take](auto derive) {
      return [plain, take, derive]() -> engine::Bitmap {
        // Must be read before derive, which brings the plain pixels in. Pixels that were already
        // there are in use elsewhere and are left alone.
        const bool wasResident = plain->resident();
        engine::Bitmap made = take(derive(*plain));
        if (!wasResident) plain->Purge();
        return made;
      };
    };
    // The shadow spreads beyond the figure, so its picture grows by the margin on every side: 200
    // pixels with a margin of 10 become 220. The size given here has to match what MakeDropShadow
    // returns.
    const int m = engine::DropShadowMargin(shadow);
    t.figure = engine::Texture::CreateDeferred(
        w + 2 * m, h + 2 * m, from([shadow](const engine::Texture& p) { return engine::MakeDropShadow(p, shadow); }),
        asset + "#shadow");
    t.silhouette = engine::Texture::CreateDeferred(
        w, h, from([](const engine::Texture& p) { return engine::MakeSilhouette(p); }), asset + "#silhouette");
    t.emboss = engine::Texture::CreateDeferred(
        w, h, from([emboss](const engine::Texture& p) { return engine::MakeEmboss(p, emboss); }), asset + "#emboss");
    return t;
  }

public:
  size_t PurgePixels() {
    size_t freed = 0;
    for (auto& [key, slot] : entries_) {
      if (!slot) continue;
      for (const auto* texture : {&slot->plain, &slot->figure, &slot->silhouette, &slot->emboss}) {
        // Reading the bitmap of a texture without pixels would make them again, so this test comes
        // first.
        if (!*texture || !(*texture)->resident()) continue;
        // Counted before the purge, as there is nothing left to measure afterwards.
        const size_t bytes = (*texture)->bitmap().pixels.size() * sizeof(engine::Rgba8);
        if ((*texture)->Purge()) freed += bytes;
      }
    }
    return freed;
  }

private:
  std::map<std::pair<int, int>, std::optional<FigureTextures>> entries_;
};
}  // namespace

namespace {
// Null, for a figure that failed to load, gives art without sprites.
FigureArt MakeArt(const FigureTextures* t, float pieceUnits) {
  FigureArt art;
  if (!t) return art;
  // Taken from the plain picture and used for all four, so the wider shadow picture shows the
  // vehicle at the same scale as its silhouette.
  const float ppu = float(t->plain->width()) / pieceUnits;
  art.plain = engine::Sprite::Create(t->plain, ppu);
  art.figure = engine::Sprite::Create(t->figure, ppu);
  art.silhouette = engine::Sprite::Create(t->silhouette, ppu);
  art.emboss = engine::Sprite::Create(t->emboss, ppu);
  if (t->x1 >= t->x0) {
    const float half = t->plain->width() / 2.0f;
    // Bounds relative to the picture's centre. The + 1 is there because x1 and y1 are inclusive,
    // and y is turned round because pixel rows count downwards. For a 200 pixel square at 100 per
    // unit, columns 20 to 139 give a centre of (80 - 100) / 100 = -0.2 and a width of 1.2.
    art.boundsCenter = {((t->x0 + t->x1 + 1) / 2.0f - half) / ppu, (half - (t->y0 + t->y1 + 1) / 2.0f) / ppu};
    art.boundsSize = {(t->x1 - t->x0 + 1) / ppu, (t->y1 - t->y0 + 1) / ppu};
  }
  return art;
}
}  // namespace

// Returns the bytes freed, 0 if no figure has been asked for yet; it does not create the cache.
size_t PurgeFigurePixels(engine::World& world) {
  auto* cache = world.Get<FigureArtCache>();
  return cache ? cache->PurgePixels() : 0;
}

// pieceUnits is not part of the cache's key: it only sets the scale of the sprites, so pieces of
// different world size can share textures of one pixel size.
FigureArt LoadFigureArt(engine::World& world, int carId, int pixels, float pieceUnits) {
  auto* cache = world.Get<FigureArtCache>();
  if (!cache) cache = &world.Emplace<FigureArtCache>();
  return MakeArt(cache->Get(world.assets(), carId, pixels), pieceUnits);
}

// For callers without a world. Its cache ends with the call, so nothing is reused and
// PurgeFigurePixels does not reach these pictures.
FigureArt LoadFigureArt(const engine::Assets& assets, int carId, int pixels, float pieceUnits) {
  FigureArtCache once;
  return MakeArt(once.Get(assets, carId, pixels), pieceUnits);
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
  // The car's number as text, the same number that names the object and picks the figure's file.
  piece->AddComponent<MatchingItem>()->type = std::to_string(carId);
  return piece;
}

// Both flash overlays share the silhouette sprite. Their paths are spelt out here and must follow
// kFigPath, kFigNoShadowPath and kFlashChild if those change.
void ApplyFigureArt(engine::GameObject& piece, const FigureArt& art) {
  SetSprite(piece, MatchingItem::kFigPath, art.figure);
  SetSprite(piece, "fig/flash", art.silhouette);
  SetSprite(piece, MatchingItem::kFigNoShadowPath, art.plain);
  SetSprite(piece, "fig_no_shadow/flash", art.silhouette);
  SetSprite(piece, MatchingItem::kSilhouettePath, art.silhouette);
  SetSprite(piece, MatchingItem::kEmbossPath, art.emboss);
  if (auto* collider = piece.GetComponent<engine::BoxCollider2D>()) {
    // The collider follows the drawn part, not the whole picture, so empty margins do not catch
    // touches; the size grows about the same centre, 1.2 units becoming 1.296.
    collider->offset = art.boundsCenter;
    collider->size = art.boundsSize * kTouchMargin;
  }
}

}  // namespace Kavuri::Pondra::matching_scene
