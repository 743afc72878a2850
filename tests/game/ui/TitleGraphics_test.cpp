// The title screen's two drawn shapes: the shine that stays on the round
// button's face and the frame drawn as small tiles that cover it exactly.
#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiMesh.h"
#include "game/ui/UguiPanelImage.h"
#include "game/ui/UguiShineImage.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using Kavuri::Pondra::UguiPanelImage;
using Kavuri::Pondra::UguiShineImage;

namespace {

float Area(const std::vector<DrawItem>& items) {
  float area = 0;
  for (auto& d : items) area += (d.v[1].x - d.v[0].x) * (d.v[2].y - d.v[1].y);
  return area;
}

TEST(TitleGraphics, TheShineDrawsOnlyInsideItsCircle) {
  testing_support::TestWorld tw({.useDataDir = false});
  GameObject* object = tw->CreateObject("Shine");
  object->transform().localPosition = {-30, 0, 0};  // left of the circle's centre
  auto* shine = object->AddComponent<UguiShineImage>();
  shine->sprite = Sprite::Create(Texture::Create(8, 32), 100);
  shine->maskCenter = {0, 0};
  shine->maskRadius = 100;
  std::vector<DrawItem> items;
  UiMesh mesh(items, Affine2D::Translate({0, 0}), Rect{-40, -160, 80, 320}, 1, nullptr);
  shine->OnPopulateMesh(mesh);
  ASSERT_FALSE(items.empty());
  for (auto& d : items)
    for (auto& v : d.v) {
      const float x = v.x - 30, y = v.y;  // back in the circle's frame
      // Each band is cut at its middle height: its corners lie within half a band (1 unit) of the circle.
      EXPECT_LE(std::hypot(x, std::max(0.0f, std::abs(y) - 1.0f)), 100.01f) << x << ", " << y;
    }
  // The strip spans x -70..10 in the circle's frame: about the chord area of that band.
  float expected = 0;
  for (float x = -70; x < 10; x += 0.01f) expected += 2 * std::sqrt(100 * 100 - x * x) * 0.01f;
  EXPECT_NEAR(Area(items), expected, expected * 0.02f);
}

TEST(TitleGraphics, TheFrameIsTiledSmallAndCoversItsRectangleWithoutGapsOrOverlaps) {
  testing_support::TestWorld tw({.useDataDir = false});
  GameObject* object = tw->CreateObject("Frame");
  auto* panel = object->AddComponent<UguiPanelImage>();
  panel->sprite = Sprite::Create(Texture::Create(240, 240), 100, {0.5f, 0.5f}, {56, 56, 56, 56});
  panel->type = Image::Type::Sliced;
  std::vector<DrawItem> items;
  const Rect r{-320, -300, 640, 600};
  UiMesh mesh(items, Affine2D::Translate({0, 0}), r, 1, nullptr);
  panel->OnPopulateMesh(mesh);
  for (auto& d : items) {
    EXPECT_LE(d.v[1].x - d.v[0].x, UguiPanelImage::kTileUnits + 0.01f);
    EXPECT_LE(d.v[2].y - d.v[1].y, UguiPanelImage::kTileUnits + 0.01f);
  }
  EXPECT_NEAR(Area(items), r.width * r.height, 1.0f);
}

}  // namespace
