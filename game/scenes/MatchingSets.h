// The matching scene's puzzle content: the puzzle sets (which vehicles, how
// big, where their silhouettes lie on the board), the start-point layouts
// where the figures come to rest, and the building of one piece with its
// pictures (figure with and without drop shadow, silhouette, emboss) made
// from the vehicle's SVG at the size it is shown on this screen.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"

#include <string>
#include <vector>

namespace Kavuri::Pondra::matching_scene {

// The board is laid out for the world camera's base view (orthographic size
// 5: 10 units tall, 5.625 wide on a 9:16 screen).
constexpr float kBaseOrthographicSize = 5;
// What the board must keep in view, in the board's units: every silhouette
// and every figure at any start point, with a little air.
constexpr engine::Vec2 kBoardDesignCenter{0, -0.55f};
constexpr engine::Vec2 kBoardDesignSize{5.8f, 9.0f};

struct PiecePlace {
  int carId;                // "1" to "22"
  engine::Vec2 position;    // world units, where its silhouette lies
};

struct PuzzleSet {
  float pieceUnits;         // world units covered by a figure's 512 x 512 picture
  std::vector<PiecePlace> pieces;
};

// Sets of three to six vehicles; together they hold all 22, each once.
const std::vector<PuzzleSet>& PuzzleSets();
// Each layout has six points; any first n of them suit a set of n pieces.
const std::vector<std::vector<engine::Vec2>>& StartLayouts();

// The orthographic size the round's camera fit gives on this device.
float FittedOrthographicSize(const engine::DeviceProfile& device);
// Screen pixels per world unit with the fitted camera.
float PixelsPerUnit(const engine::DeviceProfile& device);

// The pictures of one vehicle piece, all centred on the same point.
struct FigureArt {
  engine::SpritePtr figure;       // with its drop shadow
  engine::SpritePtr plain;        // without
  engine::SpritePtr silhouette;   // white with the figure's alpha; tinted, and the flash overlay
  engine::SpritePtr emboss;
  engine::Vec2 boundsCenter;      // the drawn part, local units
  engine::Vec2 boundsSize;
};

// Loads assets/figures/<carId>.svg at `pixels` and derives the rest; the
// vehicle faces left, the way it drives off. Null sprites when missing. The
// pictures are made once per world and size (they outlive the scene), and
// each only when it is first drawn; the figure is rasterised once at first
// load to find its drawn part.
FigureArt LoadFigureArt(engine::World& world, int carId, int pixels, float pieceUnits);
// The same without a world's cache: made afresh on every call.
FigureArt LoadFigureArt(const engine::Assets& assets, int carId, int pixels, float pieceUnits);
// Drops the pixels of the world's figure pictures (they are made again
// when next drawn or read); returns the bytes freed.
size_t PurgeFigurePixels(engine::World& world);

// A piece named "car_<id>": MatchingItem, Draggable, ShapeSnapTarget, a box
// collider and a sorting group, with the children fig (and its flash),
// fig_no_shadow (and its flash), silhouette and silhouette/emboss, still
// without pictures.
engine::GameObject* BuildPiece(engine::World& world, engine::Transform* parent, int carId, engine::Vec2 position);
// Puts the pictures into a piece's sprites and fits its collider over the drawn part.
void ApplyFigureArt(engine::GameObject& piece, const FigureArt& art);

}  // namespace Kavuri::Pondra::matching_scene
