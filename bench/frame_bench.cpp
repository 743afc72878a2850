// One frame of a demo scene (100 sprites, 20 UI elements with text, some of
// it Japanese): the world step plus the draw-list build (everything but
// pixels), and the same frame drawn by the software renderer at 1080 x 1920.
// With PONDRA_FRAME_PNG=FILE set, the drawn frame is also written as a PNG.
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/render/ImageEffects.h"
#include "engine/ui/Button.h"
#include "engine/world2d/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RenderSystem.h"
#include "engine/world2d/SortingGroup.h"
#include "engine/world2d/SpriteRenderer.h"
#include "engine/ui/Text.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {
using namespace engine;

// A toy vehicle: body, cabin and two wheels, 160 x 100 pixels.
std::shared_ptr<Texture> VehicleFigure(Rgba8 body) {
  auto t = Texture::Create(160, 100, "vehicle");
  // Each disc scans the whole 160 x 100 picture and tests every pixel, so no centre or radius can
  // make SetPixel write outside it. Pixels exactly r from the centre are included.
  auto disc = [&](float cx, float cy, float r, Rgba8 c) {
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 160; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) t->SetPixel(x, y, c);
  };
  for (int y = 40; y < 80; ++y)
    for (int x = 8; x < 152; ++x) t->SetPixel(x, y, body);
  // The cabin narrows upwards by half a pixel per row on each side: row 12 is inset by 15 and
  // covers x 55..94, row 41 by 0 and covers x 40..109. Rows 40 and 41 overlap the body and paint
  // over it.
  for (int y = 12; y < 42; ++y)
    for (int x = 40 + (42 - y) / 2; x < 110 - (42 - y) / 2; ++x) t->SetPixel(x, y, {200, 230, 255, 255});
  // Later pixels replace earlier ones, so the order matters: the wheels cover the lower edge of
  // the body, and the lighter hubs must follow the dark discs they sit in.
  disc(40, 80, 16, {40, 40, 40, 255});
  disc(120, 80, 16, {40, 40, 40, 255});
  disc(40, 80, 7, {180, 180, 180, 255});
  disc(120, 80, 7, {180, 180, 180, 255});
  return t;
}

std::shared_ptr<Texture> Solid(int w, int h, Rgba8 c) {
  auto t = Texture::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, c);
  return t;
}

// Adds a child whose two anchors are the same point, so it keeps the given size instead of
// stretching with its parent, and pos is its offset from that point. Callers reach the new object
// through gameObject() to add an Image, Text or Button.
RectTransform* Rect(GameObject& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
  GameObject* o = parent.CreateChild(name);
  auto* rt = o->AddComponent<RectTransform>();
  rt->SetAnchors(anchor, anchor);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(pos);
  return rt;
}

Text* Label(GameObject& parent, const char* name, const char* text, int size, Color color, Vec2 anchor, Vec2 pos,
            Vec2 box) {
  auto* t = Rect(parent, name, anchor, pos, box)->gameObject()->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = TextAnchor::MiddleCenter;
  // Captions stay out of raycasts, so a pointer over a button's label is left to the button's own
  // image.
  t->raycastTarget = false;
  return t;
}

// 100 sprites (25 pieces of figure, shadow, silhouette and emboss, plus
// coloured tiles) and 20 UI elements.
void BuildDemo(World& w) {
  GameObject* camObj = w.CreateObject("Main Camera");
  camObj->transform().localPosition = {0, 0, -10};
  auto* cam = camObj->AddComponent<Camera>();
  cam->isMain = true;
  cam->orthographicSize = 8;
  cam->backgroundColor = {0.55f, 0.80f, 0.95f, 1};

  const Rgba8 bodies[] = {{255, 106, 172, 255}, {0, 146, 69, 255}, {41, 65, 226, 255},
                          {247, 170, 0, 255},   {110, 0, 176, 255}, {202, 0, 0, 255}};
  // The same six colours as in bodies, as fractions of 255: 106 becomes 0.42. Both tables need six
  // entries, because the loops below index by i % 6.
  const Color tints[] = {{1.0f, 0.42f, 0.67f, 1}, {0, 0.57f, 0.27f, 1}, {0.16f, 0.25f, 0.89f, 1},
                         {0.97f, 0.67f, 0, 1},    {0.43f, 0, 0.69f, 1},  {0.79f, 0, 0, 1}};
  // The four lists grow together, so one index means the same body colour in each. Pieces share
  // these sprites, which keeps the scene at 25 textures with the tile's.
  std::vector<std::shared_ptr<Sprite>> figures, shadows, silhouettes, embosses;
  for (auto body : bodies) {
    auto fig = VehicleFigure(body);
    figures.push_back(Sprite::Create(fig, 100));
    shadows.push_back(Sprite::Create(MakeDropShadow(*fig), 100));
    silhouettes.push_back(Sprite::Create(MakeSilhouette(*fig), 100));
    embosses.push_back(Sprite::Create(MakeEmboss(*fig), 100));
  }
  auto tile = Sprite::Create(Solid(32, 32, {255, 255, 255, 255}), 32);
  // 12 silhouettes with emboss in a grid (24 sprites).
  for (int i = 0; i < 12; ++i) {
    GameObject* piece = w.CreateObject("Target" + std::to_string(i));
    // Three columns and four rows, filled row by row: piece 7 is in column 1, row 2, at x 0 and y
    // 4.5 - 2 * 2.4 = -0.3.
    piece->transform().localPosition = {-3.4f + (i % 3) * 3.4f, 4.5f - (i / 3) * 2.4f, 0};
    piece->AddComponent<SortingGroup>()->sortingOrder = 1;
    auto* s = piece->CreateChild("silhouette")->AddComponent<SpriteRenderer>();
    s->sprite = silhouettes[i % 6];
    s->color = tints[i % 6];
    auto* e = s->gameObject()->CreateChild("emboss")->AddComponent<SpriteRenderer>();
    e->sprite = embosses[i % 6];
    // Draws the emboss over its silhouette, whose order stays at the default. Both use the same
    // index, so the relief fits the outline under it.
    e->sortingOrder = 1;
  }
  // 12 figures with shadows, tilted, flying around (24 sprites).
  for (int i = 0; i < 12; ++i) {
    GameObject* piece = w.CreateObject("Figure" + std::to_string(i));
    // Steps of 30 degrees spread the twelve pieces once around an ellipse centred on (0, -5.5):
    // piece 3, at 90 degrees, lands on (0, -3.9).
    float a = i * 30 * kDeg2Rad;
    piece->transform().localPosition = {std::cos(a) * 3.6f, -5.5f + std::sin(a) * 1.6f, 0};
    // A repeatable tilt instead of a random one, so runs draw the same scene: piece 1 gets 37 % 21
    // - 10 = 6 degrees.
    piece->transform().SetLocalEulerAngles({0, 0, float((i * 37) % 21) - 10});
    piece->AddComponent<SortingGroup>()->sortingOrder = 2;
    auto* f = piece->CreateChild("fig")->AddComponent<SpriteRenderer>();
    f->sprite = shadows[i % 6];
    auto* plain = piece->CreateChild("fig_no_shadow")->AddComponent<SpriteRenderer>();
    // Shifted by three, so the small figure has another colour than the one its shadow picture was
    // made from.
    plain->sprite = figures[(i + 3) % 6];
    plain->transform().localPosition = {0.6f, 0.4f, 0};
    plain->transform().localScale = {0.5f, 0.5f, 1};
    plain->flipX = i % 2 == 1;
  }
  // 52 small tiles along the edges (confetti).
  for (int i = 0; i < 52; ++i) {
    auto* t = w.CreateObject("Tile" + std::to_string(i))->AddComponent<SpriteRenderer>();
    t->sprite = tile;
    // 26 columns run from -4.3 to 4.3. Tiles 0..25 form the top row and 26..51 the bottom one, so
    // tile 27 is in column 1 at the bottom.
    float x = -4.3f + (i % 26) * 0.344f;
    t->transform().localPosition = {x, i < 26 ? 7.6f : -7.6f, 0};
    t->transform().SetLocalEulerAngles({0, 0, float(i * 17 % 90)});
    t->transform().localScale = {0.25f, 0.25f, 1};
    t->color = tints[i % 6];
    // Behind the pieces, whose groups have orders 1 and 2.
    t->sortingOrder = -1;
  }

  // UI: 20 elements.
  GameObject* canvasObj = w.CreateObject("Canvas");
  canvasObj->AddComponent<RectTransform>();
  canvasObj->AddComponent<Canvas>()->sortingOrder = 10;
  canvasObj->AddComponent<CanvasGroup>();
  canvasObj->AddComponent<GraphicRaycaster>();
  auto* header = Rect(*canvasObj, "Header", {0.5f, 1}, {0, -70}, {750, 140})->gameObject()->AddComponent<Image>();
  header->color = {1, 1, 1, 0.85f};
  Label(*header->gameObject(), "Title", "どれとどれが おなじかな？", 44, {0.2f, 0.2f, 0.3f, 1}, {0.5f, 0.5f}, {0, 10},
        {720, 70});
  Label(*header->gameObject(), "Subtitle", "Match the shapes - 日本語 OK", 26, {0.3f, 0.3f, 0.5f, 1}, {0.5f, 0.5f},
        {0, -40}, {720, 40});
  const char* names[] = {"Back", "Settings", "Camera", "Horn"};
  const char* captions[] = {"もどる", "せってい", "カメラ", "Horn"};
  for (int i = 0; i < 4; ++i) {
    // A step of 186 leaves a gap of 16 between buttons 170 wide.
    RectTransform* b = Rect(*canvasObj, names[i], {0, 0}, {95 + i * 186.0f, 170}, {170, 110});
    auto* img = b->gameObject()->AddComponent<Image>();
    img->color = tints[i];
    b->gameObject()->AddComponent<Button>();
    Label(*b->gameObject(), "Label", captions[i], 34, Color::White(), {0.5f, 0.5f}, {}, {160, 100});
  }
  auto* banner = Rect(*canvasObj, "Banner", {0.5f, 0}, {0, 50}, {750, 100})->gameObject()->AddComponent<Image>();
  banner->color = {0.1f, 0.1f, 0.1f, 0.9f};
  Label(*banner->gameObject(), "Ad", "Test banner 広告", 30, {1, 1, 1, 1}, {0.5f, 0.5f}, {}, {700, 90});
  GameObject* dialog = Rect(*canvasObj, "Dialog", {0.5f, 0.5f}, {0, 60}, {560, 260})->gameObject();
  // The group's alpha applies to the dialog's children too, so its frame, message and buttons fade
  // together.
  dialog->AddComponent<CanvasGroup>()->alpha = 0.92f;
  auto* frame = dialog->AddComponent<Image>();
  frame->color = {1, 0.98f, 0.9f, 1};
  Label(*dialog, "Message", "ぜんぶ できたね！ Well done!", 36, {0.4f, 0.2f, 0.1f, 1}, {0.5f, 0.5f}, {0, 50},
        {520, 120});
  for (int i = 0; i < 2; ++i) {
    RectTransform* b = Rect(*dialog, i ? "No" : "Yes", {0.5f, 0}, {i ? 120.0f : -120.0f, 60}, {200, 80});
    b->gameObject()->AddComponent<Image>()->color = i ? Color{0.6f, 0.6f, 0.6f, 1} : Color{0.2f, 0.7f, 0.3f, 1};
    b->gameObject()->AddComponent<Button>();
    Label(*b->gameObject(), "Label", i ? "いいえ" : "はい", 32, Color::White(), {0.5f, 0.5f}, {}, {190, 70});
  }
}

// Owns the world for one benchmark run, so references taken from it, such as the RenderSystem,
// must not outlive it. The two frames stepped here keep start-up work out of the timed loops.
struct Demo {
  World world;
  Demo() {
    Log::SetEcho(false);
    BuildDemo(world);
    world.StepFrames(2);
  }
};

void BM_FrameWithoutPixels(benchmark::State& state) {
  Demo demo;
  RenderSystem& rs = RenderSystem::Of(demo.world);
  // One untimed build first, so work done only once is not counted. The counters after the loop
  // describe the last build.
  rs.Build();
  for (auto _ : state) {
    demo.world.Step(1.0 / 60);
    benchmark::DoNotOptimize(rs.Build().size());
  }
  state.counters["sprites"] = rs.stats().sprites;
  state.counters["ui"] = rs.stats().uiElements;
  state.counters["quads"] = rs.stats().quads;
}
BENCHMARK(BM_FrameWithoutPixels);

// The world is never stepped here, so each pass builds the list from the same state. Set against
// BM_FrameWithoutPixels, it shows the share of the world step.
void BM_DrawListBuildOnly(benchmark::State& state) {
  Demo demo;
  RenderSystem& rs = RenderSystem::Of(demo.world);
  for (auto _ : state) benchmark::DoNotOptimize(rs.Build().size());
}
BENCHMARK(BM_DrawListBuildOnly);

void BM_FrameSoftware1080x1920(benchmark::State& state) {
  Demo demo;
  RenderSystem& rs = RenderSystem::Of(demo.world);
  Renderer* r = rs.offscreen();
  // The first frame is drawn before timing starts, so the loop measures repeated frames.
  rs.Render(*r);
  for (auto _ : state) {
    demo.world.Step(1.0 / 60);
    rs.Render(*r);
  }
  state.counters["drawCalls"] = r->lastDrawCalls();
  // Saved after the loop, so writing the file is not timed. The library may call this function
  // several times while choosing an iteration count, and each call writes the picture again.
  if (const char* png = std::getenv("PONDRA_FRAME_PNG")) r->SaveScreenshot(png);
}
BENCHMARK(BM_FrameSoftware1080x1920)->Unit(benchmark::kMillisecond);

}  // namespace
