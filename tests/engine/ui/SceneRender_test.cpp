// Rendering a world headless: sprites by sorting order and groups, flips,
// overlay and camera canvases, canvas group alpha, text, the PNG.
#include "engine/ui/RenderSystem.h"

#include "engine/render/TextureCache.h"
#include "engine/world2d/ParticleBurst.h"
#include "engine/world2d/SortingGroup.h"
#include "engine/ui/Text.h"
#include "tests/support/UiFixture.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {
using namespace ui_test;

// Builds small scenes, renders them offscreen and reads single pixels back to see what lies on
// top. Square and Box put sprites and UI rectangles into the world, and Draw renders it as it
// stands, so a changed order, alpha or flip shows in the next Draw without a stepped frame. Pixels
// count from the lower-left corner, with the world's origin at (540, 960); one world unit is 192
// px and one canvas unit 1.44 px. Solid colours are compared exactly, blended ones within 2.
constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBackground{0, 0, 0, 255};

class SceneRender : public ::testing::Test {
protected:
  testing_support::TestWorld tw;  // 1080 x 1920; the camera shows 192 px per world unit
  World& w = tw.world();
  Camera* cam = MakeCamera(w);
  RenderSystem& rs = RenderSystem::Of(w);

  // Makes a sprite one world unit wide: 8 pixels at 8 per unit. At the origin it covers x 444 to
  // 636 and y 864 to 1056 on the screen.
  SpriteRenderer* Square(const std::string& name, Vec3 pos, Rgba8 color, int order) {
    GameObject* o = w.CreateObject(name);
    o->transform().localPosition = pos;
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sprite = Sprite::Create(SolidTexture(8, 8, color), 8);
    sr->sortingOrder = order;
    return sr;
  }
  Image* Box(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Color color) {
    RectTransform* rt = MakeRect(parent, name, {}, size);
    // Both anchors on one point make pos an offset from it to the centre of the box, and leave
    // size as the box's full size. With anchor {0, 1}, pos {50, -50} and size {100, 100} the box
    // fills the canvas's upper-left corner.
    rt->SetAnchors(anchor, anchor);
    rt->SetAnchoredPosition(pos);
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->color = color;
    return img;
  }
  Renderer& Draw() {
    Renderer* r = rs.offscreen();
    rs.Render(*r);
    return *r;
  }
};

TEST_F(SceneRender, SpritesDrawByOrderWhereTheCameraPutsThem) {
  Square("Red", {0, 0, 0}, kRed, 0);
  // Blue starts half a unit, 96 px, further right, at x = 540, so the two overlap from 540 to 636.
  Square("Blue", {0.5f, 0, 0}, kBlue, 1);
  Renderer& r = Draw();
  EXPECT_EQ(r.ReadPixel(470, 960), kRed);   // red alone
  EXPECT_EQ(r.ReadPixel(600, 960), kBlue);  // overlap: the higher order on top
  EXPECT_EQ(r.ReadPixel(700, 960), kBlue);
  EXPECT_EQ(r.ReadPixel(540, 1100), kBackground);
  EXPECT_EQ(rs.stats().sprites, 2);
  // Orders swapped: red on top.
  w.Find("Red")->GetComponent<SpriteRenderer>()->sortingOrder = 2;
  EXPECT_EQ(Draw().ReadPixel(600, 960), kRed);
}

TEST_F(SceneRender, SortingGroupDrawsItsSubtreeAsOneLayer) {
  GameObject* piece = w.CreateObject("Piece");
  piece->AddComponent<SortingGroup>()->sortingOrder = 5;
  // Its order of -10 ranks only inside the group; against Loose the group's 5 counts.
  SpriteRenderer* inner = Square("Inner", {0, 0, 0}, kGreen, -10);
  inner->transform().SetParent(&piece->transform());
  SpriteRenderer* over = Square("InnerOver", {0.25f, 0, 0}, kBlue, -9);
  over->transform().SetParent(&piece->transform());
  Square("Loose", {0, 0, 0}, kRed, 3);
  Renderer& r = Draw();
  EXPECT_EQ(r.ReadPixel(470, 960), kGreen);  // the group lies above the loose order-3 sprite
  EXPECT_EQ(r.ReadPixel(600, 960), kBlue);   // inside the group its own orders count
  piece->GetComponent<SortingGroup>()->sortingOrder = 1;
  EXPECT_EQ(Draw().ReadPixel(470, 960), kRed);
}

TEST_F(SceneRender, FlipsMirrorTheSpriteAndTintMultiplies) {
  auto tex = Texture::Create(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) tex->SetPixel(x, y, x < 8 ? kRed : kGreen);
  GameObject* o = w.CreateObject("Car");
  auto* sr = o->AddComponent<SpriteRenderer>();
  sr->sprite = Sprite::Create(tex, 8);  // 2 x 1 world units
  Renderer& r = Draw();
  EXPECT_EQ(r.ReadPixel(540 - 100, 960), kRed);
  EXPECT_EQ(r.ReadPixel(540 + 100, 960), kGreen);
  sr->flipX = true;
  sr->color = {1, 1, 1, 1};
  EXPECT_EQ(Draw().ReadPixel(540 - 100, 960), kGreen);
  sr->color = {0.5f, 0.5f, 0.5f, 1};
  // The flip has brought the red half to the right. Half of 255 is 127.5, so either rounding
  // passes.
  Rgba8 tinted = Draw().ReadPixel(540 + 100, 960);
  EXPECT_NEAR(tinted.r, 128, 2);
  EXPECT_EQ(tinted.g, 0);
  o->transform().SetLocalEulerAngles({0, 0, 90});  // now 1 wide, 2 tall
  Renderer& turned = Draw();
  // It now reaches 192 px up and down but only 96 px to the sides.
  EXPECT_NE(turned.ReadPixel(540, 960 + 150), kBackground);
  EXPECT_EQ(turned.ReadPixel(540 + 150, 960), kBackground);
}

TEST_F(SceneRender, OverlayCanvasDrawsOnTopWithGroupAlpha) {
  Square("Red", {0, 0, 0}, kRed, 100);
  Canvas* canvas = MakeCanvas(w, "Hud");
  // Canvas units are 1.44 px; the canvas is 750 x 1333.3 with its origin at the screen centre.
  Box(*canvas->gameObject(), "TopLeft", {0, 1}, {50, -50}, {100, 100}, {0, 1, 0, 1});
  Box(*canvas->gameObject(), "Middle", {0.5f, 0.5f}, {0, 0}, {50, 50}, {0, 0, 1, 1});
  GameObject* faded = MakeRect(*canvas->gameObject(), "Faded", {0, -300}, {200, 200})->gameObject();
  auto* group = faded->AddComponent<CanvasGroup>();
  group->alpha = 0.5f;
  // White at half alpha over the black background gives about 128. The box gets no group of its
  // own, so the alpha comes from its parent.
  Box(*faded, "Grey", {0.5f, 0.5f}, {}, {200, 200}, Color::White());
  Renderer& r = Draw();
  EXPECT_EQ(r.ReadPixel(72, 1920 - 72), kGreen);
  EXPECT_EQ(r.ReadPixel(540, 960), kBlue) << "overlay UI lies above every sprite";
  EXPECT_EQ(r.ReadPixel(540 + 60, 960), kRed);
  Rgba8 half = r.ReadPixel(540, 960 - 432);
  EXPECT_NEAR(half.r, 128, 2);
  group->alpha = 0;
  EXPECT_EQ(Draw().ReadPixel(540, 960 - 432), kBackground);
  // The canvas's own group reaches the boxes below it as well.
  canvas->GetComponent<CanvasGroup>()->alpha = 0;
  EXPECT_EQ(Draw().ReadPixel(72, 1920 - 72), kBackground);
}

TEST_F(SceneRender, CameraCanvasSortsAmongTheCamerasSprites) {
  Square("Red", {0, 0, 0}, kRed, 1);
  Canvas* canvas = MakeCanvas(w, "Game");
  canvas->renderMode = RenderMode::ScreenSpaceCamera;
  canvas->worldCamera = cam;
  Box(*canvas->gameObject(), "Panel", {0.5f, 0.5f}, {}, {400, 400}, {0, 0, 1, 1});
  // The canvas order has not been set yet and ranks below the sprite's 1.
  EXPECT_EQ(Draw().ReadPixel(540, 960), kRed);
  canvas->sortingOrder = 2;
  EXPECT_EQ(Draw().ReadPixel(540, 960), kBlue);
  cam->SetEnabled(false);  // a camera canvas goes with its camera
  // The sprite goes with the only camera as well, so the bare background is left.
  EXPECT_EQ(Draw().ReadPixel(540, 960), kBackground);
}

TEST_F(SceneRender, TextIsDrawnInItsRectangleIncludingJapanese) {
  Canvas* canvas = MakeCanvas(w, "Hud");
  RectTransform* rt = MakeRect(*canvas->gameObject(), "Caption", {0, 0}, {600, 100});
  auto* text = rt->gameObject()->AddComponent<Text>();
  text->text = "日本語のテキスト";
  text->fontSize = 60;
  text->alignment = TextAnchor::MiddleCenter;
  text->color = {1, 1, 0, 1};
  Renderer& r = Draw();
  // The rectangle spans 864 x 144 px around the centre; count the yellow pixels.
  int yellow = 0, outside = 0;
  for (int y = 960 - 72; y < 960 + 72; y += 2)
    for (int x = 540 - 432; x < 540 + 432; x += 2) {
      Rgba8 p = r.ReadPixel(x, y);
      // A true comparison adds 1. The limits leave out edge pixels blended towards black.
      yellow += p.r > 200 && p.g > 200 && p.b < 60;
    }
  // This row runs 128 px above the rectangle's upper edge, so text spilling that far would show.
  for (int x = 0; x < 1080; x += 4) outside += r.ReadPixel(x, 960 + 200) != kBackground;
  EXPECT_GT(yellow, 1000);
  EXPECT_EQ(outside, 0);
  ASSERT_TRUE(text->renderedTexture());
  EXPECT_NEAR(text->renderedTexture()->height(), 60 * 1.44f, 30) << "rendered at the screen's resolution";
}

TEST_F(SceneRender, SlicedImagesKeepTheirBordersAndAspectFitsInside) {
  // 12 x 12 picture: a 4-pixel red border around a green middle.
  auto tex = SolidTexture(12, 12, kGreen);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (x < 4 || y < 4 || x >= 8 || y >= 8) tex->SetPixel(x, y, kRed);
  Canvas* canvas = MakeCanvas(w, "Hud");
  canvas->referencePixelsPerUnit = 100;
  RectTransform* rt = MakeRect(*canvas->gameObject(), "Frame", {}, {500, 300});  // 720 x 432 px
  auto* frame = rt->gameObject()->AddComponent<Image>();
  // At 100 pixels per unit for sprite and canvas alike, one texture pixel is one canvas unit, so
  // the 4-pixel borders come out 4 units wide while the middle stretches.
  frame->sprite = Sprite::Create(tex, 100, {0.5f, 0.5f}, {4, 4, 4, 4});
  frame->type = Image::Type::Sliced;
  Renderer& r = Draw();
  EXPECT_EQ(r.ReadPixel(540 - 360 + 3, 960), kRed) << "left border stays 4 units (5.76 px) wide";
  EXPECT_EQ(r.ReadPixel(540 - 360 + 10, 960), kGreen);
  EXPECT_EQ(r.ReadPixel(540, 960 + 216 - 3), kRed);
  EXPECT_EQ(r.ReadPixel(540, 960 + 200), kGreen);
  // Simple and aspect-preserving: a square sprite in a wide rectangle is centred.
  frame->type = Image::Type::Simple;
  frame->sprite = Sprite::Create(SolidTexture(4, 4, kBlue), 100);
  // The largest square in 720 x 432 px is 432 wide and reaches 216 px from the centre: 200 is
  // inside, 230 outside.
  frame->preserveAspect = true;
  Renderer& fitted = Draw();
  EXPECT_EQ(fitted.ReadPixel(540 + 200, 960), kBlue);
  EXPECT_EQ(fitted.ReadPixel(540 + 230, 960), kBackground);
}

TEST_F(SceneRender, ScreenshotWritesThePngOfTheFrame) {
  Square("Red", {0, 0, 0}, kRed, 0);
  cam->backgroundColor = {0, 0, 1, 1};
  testing_support::TempDir dir;
  ASSERT_TRUE(rs.SaveScreenshot(dir.path() / "frame.png"));
  auto png = LoadTexture(dir.path() / "frame.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width(), 1080);
  EXPECT_EQ(png->height(), 1920);
  // PNG is lossless, so the colours must come back exactly.
  EXPECT_EQ(png->GetPixel(540, 960), kRed);
  EXPECT_EQ(png->GetPixel(10, 10), kBlue);
}

TEST_F(SceneRender, ParticlesFlyFallAndFade) {
  GameObject* o = w.CreateObject("Sparkle");
  o->transform().localPosition = {1, 2, 0};
  auto* burst = o->AddComponent<ParticleBurst>();
  burst->count = 12;
  burst->lifetime = 0.5f;
  // With no jitter and a single speed the particles share age and starting speed, so their
  // distance can be predicted.
  burst->lifetimeJitter = 0;
  burst->speedMin = burst->speedMax = 2;
  burst->startColor = {1, 1, 0, 1};
  EXPECT_FALSE(burst->isPlaying());
  burst->Play();
  ASSERT_EQ(burst->particles().size(), 12u);
  EXPECT_EQ(burst->particles()[0].position, (Vec3{1, 2, 0}));
  tw.StepFrames(6);  // 0.1 s
  float meanY = 0;
  for (auto& p : burst->particles()) {
    // 2 units per second for 0.1 s is 0.2; the tolerance leaves room for gravity.
    EXPECT_NEAR(Vec2::Distance(p.position.xy(), {1, 2}), 0.2f, 0.1f);
    meanY += p.position.y / 12;
  }
  EXPECT_LT(meanY, 2.0f) << "gravity pulls the burst down";
  EXPECT_LT(burst->ColorOf(burst->particles()[0]).a, 1.0f);
  Draw();
  EXPECT_EQ(rs.stats().particles, 12);
  tw.StepFrames(24);  // past the lifetime
  EXPECT_FALSE(burst->isPlaying());
  burst->Play();
  // Stop empties the burst at once, with no frame stepped.
  burst->Stop();
  EXPECT_TRUE(burst->particles().empty());
}

}  // namespace
