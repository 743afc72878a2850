// The render check: each step draws a list of its own with the page's
// renderer and reads the pixels back in the same turn of the event loop
// (the frame the world then presents draws over them). The steps run on
// timeouts of their own, between the world's frames, so that the page's
// step time stays the world's.
#include "web/check/RenderCheck.h"

#include "engine/core/World.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/web/WebGlRenderer.h"
#include "engine/ui/RenderSystem.h"
#include "engine/world2d/Camera.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace web_check {
namespace {

using engine::Bitmap;
using engine::DrawList;
using engine::Rgba8;
using engine::Texture;
using engine::WebGlRenderer;

// clang-format off
// Takes the page's WebGL context away as a browser does under memory
// pressure; 0 when the context cannot be lost on purpose.
EM_JS(int, pondra_lose_context, (), {
  var gl = GL.currentContext && GL.currentContext.GLctx;
  var ext = gl && gl.getExtension("WEBGL_lose_context");
  if (!ext) return 0;
  Module.pondraLoseContext = ext;
  ext.loseContext();
  return 1;
});

EM_JS(void, pondra_restore_context, (), {
  if (Module.pondraLoseContext) Module.pondraLoseContext.restoreContext();
});
// clang-format on

nlohmann::json Json(Rgba8 c) { return {c.r, c.g, c.b, c.a}; }

// An upright rectangle in device pixels, the whole texture on it.
void AddRect(DrawList& list, const Texture* texture, Rgba8 color, float x0, float y0, float x1, float y1) {
  engine::DrawItem& q = list.AddQuad(texture, color);
  q.v[0] = {x0, y0, 0, 1};
  q.v[1] = {x1, y0, 1, 1};
  q.v[2] = {x1, y1, 1, 0};
  q.v[3] = {x0, y1, 0, 0};
}

// A square of side 2 * half about (cx, cy), turned by `degrees`.
void AddTurned(DrawList& list, const Texture* texture, Rgba8 color, float cx, float cy, float half, float degrees) {
  engine::DrawItem& q = list.AddQuad(texture, color);
  const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
  const float corner[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    const float x = corner[i][0] * half, y = corner[i][1] * half;
    q.v[i] = {cx + c * x - s * y, cy + s * x + c * y, corner[i][2], corner[i][3]};
  }
}

std::shared_ptr<Texture> Filled(int width, int height, Rgba8 color, const char* name) {
  Bitmap image(width, height);
  for (Rgba8& p : image.pixels) p = color;
  return Texture::FromBitmap(std::move(image), name);
}

// Left half opaque yellow, right half fully transparent.
std::shared_ptr<Texture> HalfYellow() {
  Bitmap image(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) image.Row(y)[x] = {255, 255, 0, 255};
  return Texture::FromBitmap(std::move(image), "half-yellow");
}

struct Known {
  std::shared_ptr<Texture> yellow = HalfYellow();
  DrawList list;
};

// Two viewports' clears; an opaque green quad and a half-transparent white
// one over it (one batch: both untextured); the half-yellow picture plain
// and tinted magenta (a second); a magenta square turned 45 degrees (a third).
void MakeKnown(Known& k, int width, int height) {
  const float w = float(width), h = float(height);
  k.list.Reset();
  k.list.AddClear(engine::Color(20 / 255.0f, 40 / 255.0f, 200 / 255.0f), engine::Rect(0, 0, w, h / 2));
  k.list.AddClear(engine::Color(200 / 255.0f, 30 / 255.0f, 30 / 255.0f), engine::Rect(0, h / 2, w, h / 2));
  AddRect(k.list, nullptr, {0, 255, 0, 255}, 100, 100, 300, 300);
  AddRect(k.list, nullptr, {255, 255, 255, 128}, 200, 200, 400, 400);
  AddRect(k.list, k.yellow.get(), {255, 255, 255, 255}, 500, 100, 700, 300);
  AddRect(k.list, k.yellow.get(), {255, 0, 255, 255}, 500, 400, 700, 600);
  AddTurned(k.list, nullptr, {255, 0, 255, 255}, 900, 200, 100, 45);
}

nlohmann::json ReadKnown(const WebGlRenderer& r) {
  auto at = [&](int x, int y) { return Json(r.ReadPixel(x, y)); };
  return {{"blue", at(50, 50)},
          {"red", at(50, r.height() - 50)},
          {"green", at(150, 150)},
          {"half_over_green", at(250, 250)},
          {"half_over_blue", at(350, 350)},
          {"yellow", at(520, 200)},
          {"yellow_clear_part", at(680, 200)},
          {"yellow_tinted", at(520, 500)},
          {"turned_centre", at(900, 200)},
          {"turned_inside_edge", at(960, 200)},
          {"turned_outside_corner", at(990, 290)}};
}


// A picture like a round of the matching game, drawn by the world's render
// pass every frame once the check is done (for the page's screenshots):
// a sky, a meadow, a tray with three silhouettes and three vehicles with
// their shadows floating above it.
struct Vehicle {
  Rgba8 body, cabin;
  float length;  // body length against the cabin's
};

float RoundedBox(float px, float py, float x0, float y0, float x1, float y1, float radius) {
  const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
  const float hx = 0.5f * (x1 - x0) - radius, hy = 0.5f * (y1 - y0) - radius;
  const float dx = std::max(std::fabs(px - cx) - hx, 0.0f), dy = std::max(std::fabs(py - cy) - hy, 0.0f);
  return std::sqrt(dx * dx + dy * dy) - radius;
}

float Circle(float px, float py, float cx, float cy, float radius) {
  return std::hypot(px - cx, py - cy) - radius;
}

void Over(Rgba8& dst, Rgba8 src, float coverage) {
  const float a = std::clamp(coverage, 0.0f, 1.0f) * float(src.a) / 255.0f;
  if (a <= 0) return;
  const float da = float(dst.a) / 255.0f, out = a + da * (1 - a);
  auto mix = [&](uint8_t s, uint8_t d) { return uint8_t(std::lround((float(s) * a + float(d) * da * (1 - a)) / out)); };
  dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), uint8_t(std::lround(out * 255))};
}

// A vehicle side on, rows from the top, edges smoothed over a pixel.
Bitmap PaintVehicle(const Vehicle& v, int width, int height) {
  Bitmap image(width, height);
  const float w = float(width), h = float(height);
  const float bodyLeft = 0.04f * w, bodyRight = 0.96f * w;
  const float cabinLeft = 0.5f * w - 0.5f * w * 0.9f / v.length, cabinRight = cabinLeft + 0.45f * w;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      Rgba8& p = image.Row(y)[x];
      Over(p, v.cabin, 0.5f - RoundedBox(px, py, cabinLeft, 0.1f * h, cabinRight, 0.5f * h, 0.1f * h));
      Over(p, {200, 235, 255, 255}, 0.5f - RoundedBox(px, py, cabinLeft + 0.05f * w, 0.17f * h, cabinRight - 0.05f * w, 0.4f * h, 0.05f * h));
      Over(p, v.body, 0.5f - RoundedBox(px, py, bodyLeft, 0.38f * h, bodyRight, 0.76f * h, 0.12f * h));
      Over(p, {255, 250, 200, 255}, 0.5f - Circle(px, py, 0.91f * w, 0.5f * h, 0.045f * h));
      for (float cx : {0.26f * w, 0.74f * w}) {
        Over(p, {50, 50, 60, 255}, 0.5f - Circle(px, py, cx, 0.78f * h, 0.17f * h));
        Over(p, {200, 200, 210, 255}, 0.5f - Circle(px, py, cx, 0.78f * h, 0.07f * h));
      }
    }
  return image;
}

// The figure's outline in one colour.
Bitmap Flat(const Bitmap& figure, Rgba8 color) {
  Bitmap out(figure.width, figure.height);
  for (size_t i = 0; i < figure.pixels.size(); ++i)
    out.pixels[i] = {color.r, color.g, color.b, uint8_t(figure.pixels[i].a * color.a / 255)};
  return out;
}

class ScenePass final : public engine::WorldPass {
public:
  explicit ScenePass(engine::World& world) : world_(world) {
    const int side = std::max(64, world.device().width / 4);
    const Vehicle vehicles[3] = {{{235, 70, 60, 255}, {250, 120, 100, 255}, 1.0f},
                                 {{60, 140, 230, 255}, {110, 180, 245, 255}, 1.3f},
                                 {{250, 190, 40, 255}, {255, 215, 110, 255}, 1.6f}};
    for (const Vehicle& v : vehicles) {
      Bitmap figure = PaintVehicle(v, side, side * 2 / 3);
      silhouettes_.push_back(Texture::FromBitmap(Flat(figure, {70, 60, 110, 150}), "silhouette"));
      shadows_.push_back(Texture::FromBitmap(Flat(figure, {0, 0, 0, 70}), "shadow"));
      figures_.push_back(Texture::FromBitmap(std::move(figure), "figure"));
    }
  }

  void Collect(engine::Camera&, const engine::CameraView& view, std::vector<engine::DrawItem>& out) override {
    DrawList list;
    const float w = view.pixelRect.width, h = view.pixelRect.height;
    const float t = float(world_.time().time);
    AddRect(list, nullptr, {130, 205, 95, 255}, 0, 0, w, 0.36f * h);
    AddRect(list, nullptr, {225, 180, 120, 255}, 0.04f * w, 0.05f * h, 0.96f * w, 0.3f * h);
    AddRect(list, nullptr, {240, 205, 150, 255}, 0.06f * w, 0.065f * h, 0.94f * w, 0.285f * h);
    const float fw = float(figures_[0]->width()), fh = float(figures_[0]->height());
    for (size_t i = 0; i < figures_.size(); ++i) {
      const float x = (0.08f + 0.3f * float(i)) * w;
      AddRect(list, silhouettes_[i].get(), {255, 255, 255, 255}, x, 0.1f * h, x + fw, 0.1f * h + fh);
    }
    for (size_t i = 0; i < figures_.size(); ++i) {
      const float cx = (0.2f + 0.3f * float(i)) * w, cy = (0.55f + 0.1f * float(i % 2)) * h + 0.01f * h * std::sin(2 * t + float(i));
      const float turn = 8.0f * std::sin(1.3f * t + 2.0f * float(i));
      AddTurnedBox(list, shadows_[i].get(), cx + 0.02f * w, cy - 0.02f * w, fw, fh, turn);
      AddTurnedBox(list, figures_[i].get(), cx, cy, fw, fh, turn);
    }
    out.insert(out.end(), list.items().begin(), list.items().end());
  }

private:
  static void AddTurnedBox(DrawList& list, const Texture* texture, float cx, float cy, float w, float h, float degrees) {
    engine::DrawItem& q = list.AddQuad(texture, {255, 255, 255, 255});
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    const float corner[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
    for (int i = 0; i < 4; ++i) {
      const float x = corner[i][0] * w / 2, y = corner[i][1] * h / 2;
      q.v[i] = {cx + c * x - s * y, cy + s * x + c * y, corner[i][2], corner[i][3]};
    }
  }

  engine::World& world_;
  std::vector<std::shared_ptr<Texture>> figures_, silhouettes_, shadows_;
};

struct Check {
  engine::World& w;
  WebGlRenderer& r;
  Known known;
  int waits = 0;
  int sceneWaits = 0;
};
void Later(Check* c, bool (*step)(Check&));
bool SceneFrames(Check& c);

void ShowScene(Check& c, engine::World& w) {
  static std::unique_ptr<ScenePass> pass;
  pass = std::make_unique<ScenePass>(w);
  c.r.SetDrawOnlyChanges(true);  // as the game's frames are drawn
  auto* camera = w.CreateObject("scene_camera")->AddComponent<engine::Camera>();
  camera->backgroundColor = engine::Color(0.62f, 0.85f, 0.98f);
  engine::RenderSystem::Of(w).AddWorldPass(pass.get());
  w.Trace("web_render", {{"event", "scene"}});
  Later(&c, &SceneFrames);
}


// Runs `step` again after a frame's time until it returns true, giving up
// after ten seconds.
void Later(Check* c, bool (*step)(Check&)) {
  struct Call {
    Check* check;
    bool (*step)(Check&);
  };
  emscripten_async_call(
      [](void* p) {
        std::unique_ptr<Call> call(static_cast<Call*>(p));
        if (!call->step(*call->check) && ++call->check->waits < 600) Later(call->check, call->step);
      },
      new Call{c, step}, 16);
}

// The frames the world presents: its render pass's list drawn by the
// backend, the figures that move drawn again.
bool SceneFrames(Check& c) {
  if (++c.sceneWaits < 10) return false;
  const auto& stats = engine::RenderSystem::Of(c.w).stats();
  c.w.Trace("web_render", {{"event", "scene_frame"},
                           {"quads", stats.quads},
                           {"draw_calls", c.r.lastFrameDrawCalls()},
                           {"drawn_pixels", c.r.lastDrawnPixels()},
                           {"canvas_pixels", int64_t(c.r.canvasWidth()) * c.r.canvasHeight()},
                           {"textures", c.r.gpuTextureCount()}});
  return true;
}

bool Restored(Check& c) {
  WebGlRenderer& r = c.r;
  if (r.contextLost()) return false;
  r.Clear(engine::Color::Black());
  r.Draw(c.known.list);
  c.w.Trace("web_render", {{"event", "restored"},
                           {"lost", r.contextLost()},
                           {"restores", r.contextRestores()},
                           {"draw_calls", r.lastDrawCalls()},
                           {"textures", r.gpuTextureCount()},
                           {"pixels", ReadKnown(r)}});
  ShowScene(c, c.w);
  return true;
}

bool Lost(Check& c) {
  WebGlRenderer& r = c.r;
  if (!r.contextLost()) return false;
  r.Draw(c.known.list);
  c.w.Trace("web_render", {{"event", "lost"},
                           {"supported", true},
                           {"lost", r.contextLost()},
                           {"draw_calls", r.lastDrawCalls()},
                           {"textures", r.gpuTextureCount()}});
  pondra_restore_context();
  c.waits = 0;
  Later(&c, &Restored);
  return true;
}

bool Run(Check& c) {
  engine::World& w = c.w;
  WebGlRenderer& r = c.r;
  Known& known = c.known;
  // Every step draws its list whole (the world's frames in between too)
  // until the scene is shown.
  r.SetDrawOnlyChanges(false);
  MakeKnown(known, r.width(), r.height());
  r.Clear(engine::Color::Black());
  r.Draw(known.list);
  const int knownCalls = r.lastDrawCalls();
  w.Trace("web_render", {{"event", "known"},
                         {"pixels", ReadKnown(r)},
                         {"draw_calls", knownCalls},
                         {"screen", {r.width(), r.height()}},
                         {"canvas", {r.canvasWidth(), r.canvasHeight()}},
                         {"scale", r.outputScale()},
                         {"canvas_left", Json(r.ReadCanvasPixel(2, r.canvasHeight() / 2))},
                         {"canvas_right", Json(r.ReadCanvasPixel(r.canvasWidth() - 3, r.canvasHeight() / 2))},
                         {"max_texture", r.maxTextureSize()}});

  // Batching: runs of one texture are one call each; a change of texture
  // starts a new one; more quads than 16-bit indices reach take two.
  auto a = Filled(8, 8, {255, 0, 0, 255}, "a"), b = Filled(8, 8, {0, 0, 255, 255}, "b");
  DrawList runs, alternating, many;
  for (int i = 0; i < 100; ++i) AddRect(runs, i < 50 ? a.get() : b.get(), {255, 255, 255, 255}, 10, 10, 20, 20);
  for (int i = 0; i < 10; ++i) AddRect(alternating, i % 2 ? a.get() : b.get(), {255, 255, 255, 255}, 10, 10, 20, 20);
  for (int i = 0; i < 20000; ++i) AddRect(many, a.get(), {255, 255, 255, 255}, float(i % 100), 10, float(i % 100) + 1, 11);
  r.Draw(runs);
  const int runCalls = r.lastDrawCalls();
  r.Draw(alternating);
  const int alternatingCalls = r.lastDrawCalls();
  r.Draw(many);
  const int manyCalls = r.lastDrawCalls();
  const Rgba8 manyPixel = r.ReadPixel(50, 10);
  w.Trace("web_render", {{"event", "batches"},
                         {"runs", runCalls},
                         {"alternating", alternatingCalls},
                         {"many", manyCalls},
                         {"many_pixel", Json(manyPixel)}});

  // A picture wider than the context takes is drawn smaller, with a warning.
  auto wide = Filled(int(float(r.maxTextureSize() + 1) / std::min(1.0f, r.outputScale())) + 1, 4, {0, 128, 255, 255},
                     "too-wide");
  DrawList big;
  AddRect(big, wide.get(), {255, 255, 255, 255}, 100, 700, 300, 800);
  r.Draw(big);
  w.Trace("web_render", {{"event", "too_large"},
                         {"draw_calls", r.lastDrawCalls()},
                         {"pixel", Json(r.ReadPixel(200, 750))}});

  // GPU copies: one not drawn for longer than the renderer keeps them goes,
  // one drawn every frame stays; drawn again, the dropped one is uploaded anew.
  DrawList both, onlyA, onlyB;
  AddRect(both, a.get(), {255, 255, 255, 255}, 10, 10, 20, 20);
  AddRect(both, b.get(), {255, 255, 255, 255}, 30, 10, 40, 20);
  AddRect(onlyA, a.get(), {255, 255, 255, 255}, 10, 10, 20, 20);
  AddRect(onlyB, b.get(), {255, 255, 255, 255}, 30, 10, 40, 20);
  r.Draw(both);
  const size_t before = r.gpuTextureCount();
  for (long f = 0; f < engine::Renderer::kKeepFrames + 120; ++f) {
    r.Draw(onlyA);
    r.EndFrame();
  }
  const size_t after = r.gpuTextureCount();
  r.Draw(onlyB);
  w.Trace("web_render", {{"event", "sweep"},
                         {"before", before},
                         {"after", after},
                         {"after_redraw", r.gpuTextureCount()},
                         {"redrawn", Json(r.ReadPixel(35, 15))}});

  // A canvas smaller than the screen (a page scaled down): pictures are
  // uploaded at the drawn size, a deferred one made at that size directly,
  // a resident one shrunk (transparent pixels lending it no colour) and its
  // own pixels dropped; such copies stay while their pictures live.
  {
    const int cw = r.canvasWidth(), ch = r.canvasHeight();
    const float scale = r.outputScale(), ox = r.offsetX(), oy = r.offsetY();
    const float half = 0.5f;
    r.SetPlacement(cw, ch, half, 0.5f * (float(cw) - half * float(r.width())), 0.5f * (float(ch) - half * float(r.height())));
    static int made = 0;
    static std::vector<int> madeScaled;
    made = 0;
    madeScaled.clear();
    auto green = [] {
      Bitmap image(64, 64);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) image.Row(y)[x] = x % 2 ? Rgba8{255, 0, 0, 0} : Rgba8{0, 255, 0, 255};
      return image;
    };
    auto deferred = Texture::CreateDeferred(
        64, 64, [] { ++made; return Bitmap(64, 64); }, "deferred",
        [](int w, int h) {
          madeScaled.insert(madeScaled.end(), {w, h});
          Bitmap image(w, h);
          for (Rgba8& p : image.pixels) p = {255, 128, 0, 255};
          return image;
        });
    auto striped = Texture::CreateDeferred(64, 64, green, "striped");
    striped->bitmap();  // read: resident
    DrawList shown;
    AddRect(shown, deferred.get(), {255, 255, 255, 255}, 100, 100, 228, 228);
    AddRect(shown, striped.get(), {255, 255, 255, 255}, 300, 100, 428, 228);
    r.Clear(engine::Color::Black());
    r.Draw(shown);
    const nlohmann::json pixels = {Json(r.ReadPixel(164, 164)), Json(r.ReadPixel(364, 164))};
    const bool stripedResident = striped->resident();
    const size_t drawn = r.gpuTextureCount();
    DrawList nothing;
    for (long f = 0; f < engine::Renderer::kKeepFrames + 120; ++f) {
      r.Draw(nothing);
      r.EndFrame();
    }
    const size_t kept = r.gpuTextureCount();
    striped.reset();
    for (long f = 0; f < 60; ++f) r.EndFrame();
    w.Trace("web_render", {{"event", "scaled"},
                           {"full_makes", made},
                           {"made_at", madeScaled},
                           {"deferred_resident", deferred->resident()},
                           {"striped_resident", stripedResident},
                           {"pixels", pixels},
                           {"drawn", drawn},
                           {"kept", kept},
                           {"after_release", r.gpuTextureCount()}});
    r.SetPlacement(cw, ch, scale, ox, oy);
  }

  // A list like the matching scene's: 200 quads of 30 pictures, runs of
  // three, sizes of figures and their shadows.
  std::vector<std::shared_ptr<Texture>> pictures;
  for (int t = 0; t < 30; ++t) {
    Bitmap image(256, 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        image.Row(y)[x] = {uint8_t(x + t * 8), uint8_t(y + t * 5), uint8_t(t * 8), uint8_t((x + y) % 256 > 32 ? 255 : 0)};
    pictures.push_back(Texture::FromBitmap(std::move(image), "picture"));
  }
  DrawList scene;
  scene.AddClear(engine::Color(0.55f, 0.8f, 0.95f), engine::Rect(0, 0, float(r.width()), float(r.height())));
  for (int i = 0; i < 200; ++i) {
    const float x = float((i * 137) % std::max(1, r.width() - 300)), y = float((i * 251) % std::max(1, r.height() - 300));
    const float side = 80.0f + float((i * 53) % 220);
    if (i % 5 == 4) AddTurned(scene, pictures[size_t((i / 3) % 30)].get(), {255, 255, 255, 230}, x + side, y + side, side / 2, float(i * 7 % 90));
    else AddRect(scene, pictures[size_t((i / 3) % 30)].get(), {255, 255, 255, 255}, x, y, x + side, y + side);
  }
  double covered = 0;  // pixels the quads cover, overlaps counted
  for (const engine::DrawItem& item : scene.items())
    if (item.kind == engine::DrawItem::Kind::Quad)
      covered += std::fabs((item.v[1].x - item.v[0].x) * (item.v[3].y - item.v[0].y) -
                           (item.v[3].x - item.v[0].x) * (item.v[1].y - item.v[0].y));
  double start = emscripten_get_now();
  r.Draw(scene);
  r.ReadPixel(0, 0);  // waits for the GPU
  const double firstMs = emscripten_get_now() - start;
  constexpr int kFrames = 200;
  start = emscripten_get_now();
  for (int i = 0; i < kFrames; ++i) r.Draw(scene);
  const double drawMs = (emscripten_get_now() - start) / kFrames;
  start = emscripten_get_now();
  for (int i = 0; i < kFrames; ++i) {
    r.Draw(scene);
    r.ReadPixel(0, 0);
  }
  const double finishedMs = (emscripten_get_now() - start) / kFrames;
  const int sceneCalls = r.lastDrawCalls();
  // The same calls and pictures on 8 x 8 pixel quads: the cost of the calls
  // without the filling.
  DrawList small = scene;
  for (engine::DrawItem& item : small.items())
    if (item.kind == engine::DrawItem::Kind::Quad)
      for (int k = 0; k < 4; ++k) {
        item.v[k].x = item.v[0].x + (k == 1 || k == 2 ? 8.0f : 0.0f);
        item.v[k].y = item.v[0].y + (k >= 2 ? 8.0f : 0.0f);
      }
  start = emscripten_get_now();
  for (int i = 0; i < kFrames; ++i) {
    r.Draw(small);
    r.ReadPixel(0, 0);
  }
  const double smallMs = (emscripten_get_now() - start) / kFrames;
  start = emscripten_get_now();
  for (int i = 0; i < kFrames; ++i) r.ReadPixel(0, 0);
  const double readbackMs = (emscripten_get_now() - start) / kFrames;
  DrawList one;
  one.AddClear(engine::Color(0.55f, 0.8f, 0.95f), engine::Rect(0, 0, float(r.width()), float(r.height())));
  start = emscripten_get_now();
  for (int i = 0; i < kFrames; ++i) {
    r.Draw(one);
    r.ReadPixel(0, 0);
  }
  const double clearMs = (emscripten_get_now() - start) / kFrames;
  w.Trace("web_render", {{"event", "bench"},
                         {"quads", 200},
                         {"textures", 30},
                         {"draw_calls", sceneCalls},
                         {"covered_pixels", covered},
                         {"first_draw_ms", firstMs},
                         {"draw_ms", drawMs},
                         {"draw_and_finish_ms", finishedMs},
                         {"readback_ms", readbackMs},
                         {"small_quads_and_finish_ms", smallMs},
                         {"clear_and_finish_ms", clearMs}});

  // Drawing only changes, on the same list: drawn again, nothing is drawn;
  // with one picture moved, the rectangles about its two places, in fewer
  // calls and the pixels of a whole frame; two pictures that overlap in
  // the other order, the rectangles about them.
  {
    auto differing = [](const std::shared_ptr<Texture>& a, const std::shared_ptr<Texture>& b) {
      if (!a || !b || a->width() != b->width() || a->height() != b->height()) return int64_t(-1);
      const auto& pa = a->bitmap().pixels;
      const auto& pb = b->bitmap().pixels;
      int64_t n = 0;
      for (size_t i = 0; i < pa.size(); ++i) n += pa[i] == pb[i] ? 0 : 1;
      return n;
    };
    auto drawn = [&](const DrawList& list) {
      const long skipped = r.skippedFrames();
      r.Clear(engine::Color::Black());
      r.Draw(list);
      return nlohmann::json{{"draw_calls", r.lastDrawCalls()},
                            {"pixels", r.skippedFrames() > skipped ? 0 : r.lastDrawnPixels()}};
    };
    auto whole = [&](const DrawList& list) {
      r.SetDrawOnlyChanges(false);
      r.Clear(engine::Color::Black());
      r.Draw(list);
      auto pixels = r.ReadPixels();
      r.SetDrawOnlyChanges(true);
      return pixels;
    };
    DrawList moved = scene, swapped = scene;
    for (engine::DrawVertex& v : moved.items()[100].v) v.x += 40, v.y += 25;
    DrawList layered = scene;  // two pictures that overlap, then put the other way round
    AddRect(layered, pictures[0].get(), {255, 255, 255, 255}, 50, 50, 250, 250);
    AddRect(layered, pictures[1].get(), {255, 255, 255, 255}, 150, 150, 350, 350);
    swapped = layered;
    std::swap(swapped.items()[swapped.size() - 1], swapped.items()[swapped.size() - 2]);
    r.SetDrawOnlyChanges(true);
    const nlohmann::json first = drawn(scene), again = drawn(scene), afterMove = drawn(moved);
    const auto movedPixels = r.ReadPixels();
    const int64_t movedDiffers = differing(movedPixels, whole(moved));
    drawn(layered);
    const nlohmann::json afterSwap = drawn(swapped);
    const int64_t swappedDiffers = differing(r.ReadPixels(), whole(swapped));
    r.SetDrawOnlyChanges(false);
    w.Trace("web_render", {{"event", "changes"},
                           {"canvas_pixels", int64_t(r.canvasWidth()) * r.canvasHeight()},
                           {"first", first},
                           {"again", again},
                           {"moved", afterMove},
                           {"moved_differing", movedDiffers},
                           {"swapped", afterSwap},
                           {"swapped_differing", swappedDiffers}});
  }

  // The context taken away: nothing is drawn until it is back, then every
  // picture is uploaded again.
  if (!pondra_lose_context()) {
    w.Trace("web_render", {{"event", "lost"}, {"supported", false}});
    ShowScene(c, w);
    return true;
  }
  c.waits = 0;
  Later(&c, &Lost);
  return true;
}

}  // namespace

void StartRenderCheck(engine::World& world, engine::WebGlRenderer* renderer) {
  if (!renderer) {
    world.Trace("web_render", {{"event", "no_renderer"}});
    return;
  }
  static std::unique_ptr<Check> check;
  check.reset(new Check{world, *renderer, {}, 0, 0});
  Later(check.get(), &Run);
}

}  // namespace web_check
