// The box round a picture's drawn pixels (alpha above a threshold), which
// the game sizes figures, colliders and bodies by. Finding it means
// rasterising the picture whole, so a headless run that never draws the
// picture would make its pixels for nothing: the boxes of the pictures the
// game uses are kept in a table beside them (opaque_boxes.json in an asset
// folder), each under the rasteriser that made it, the picture file's bytes
// (a 64-bit FNV-1a hash), its size and the threshold. A box the table does
// not hold, or holds for other bytes or another rasteriser, is found by
// rasterising, as before, and remembered for the process.
//
// scripts/opaque-boxes.sh makes the table again (after a picture changed);
// a test checks every entry against the rasteriser.
#pragma once
#include "engine/base/Assets.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// Pixels x0..x1, y0..y1 inclusive, from the picture's top left; empty when
// no pixel is drawn.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0 || y1 < y0; }
  constexpr bool operator==(const PixelBox&) const = default;
};

// The box of the pixels whose alpha is above `threshold`.
PixelBox ScanOpaqueBox(const Bitmap& image, uint8_t threshold);

// The box of `file` as LoadTexture(file, width, height) makes it, from the
// table when it holds it, else by loading it. nullopt when the picture cannot
// be loaded (the reason in *error).
std::optional<PixelBox> OpaqueBoxOf(const Assets& assets, const std::filesystem::path& file, int width, int height,
                                    uint8_t threshold, std::string* error = nullptr);

// The table's key of `file` at that size and threshold under this build's
// rasteriser; empty when the file cannot be read or this build has no table
// (the browser draws with its own SVG renderer).
std::string OpaqueBoxKey(const std::filesystem::path& file, int width, int height, uint8_t threshold);

// The rasteriser whose pixels the table's boxes are of ("SDL2_image 2.6.3");
// empty where no table is used.
std::string PictureRasteriser();

}  // namespace engine
