// WebGlRenderer: WebGL 1 through Emscripten's GLES2 bindings. A frame's
// quads are gathered into one vertex array with a list of commands (a run
// of quads on one texture, or a clear), uploaded once and then run in order.
// Drawing only changes, each item is known by a hash of everything it draws
// with (texture id and version, tint, corners, clear rectangle) and its box
// on the canvas; the items of the last frame and this one are matched by
// hash, and the boxes of those without a match are drawn again, each
// rectangle with the items over it, scissored to it, and so are the boxes of
// matched items that changed places (those between the longest common start
// and end of both orders): every pixel outside the boxes is then covered by
// the same items in the same order as before.
#include "engine/render/web/WebGlRenderer.h"

#include "engine/base/Log.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstddef>
#include <cstring>

namespace engine {
namespace {

// Quads a vertex array holds before it is drawn and refilled: the most
// 16-bit indices can reach.
constexpr uint32_t kMaxQuads = 65536 / 4;

const char* kVertexShader = R"(
attribute vec2 aPosition;
attribute vec2 aUv;
attribute vec4 aColor;
uniform vec2 uToClip;
varying vec2 vUv;
varying vec4 vColor;
void main() {
  gl_Position = vec4(aPosition * uToClip - 1.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vColor;
void main() {
  gl_FragColor = texture2D(uTexture, vUv) * vColor;
}
)";

// Compiling and linking run in the browser's GPU process meanwhile: their
// outcome is asked for (which waits for them) only when the program is
// first drawn with (WebGlRenderer::ProgramReady).
GLuint Compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

// The shader's compiler errors logged; false when it did not compile.
bool Compiled(GLuint shader, const char* kind) {
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return true;
  char text[512] = {};
  glGetShaderInfoLog(shader, sizeof text, nullptr, text);
  Log::Error(std::string("webgl: the ") + kind + " shader does not compile: " + text);
  return false;
}

// An area average of the picture at width x height, each pixel's colour
// weighted by its alpha so that transparent pixels lend no colour to edges.
Bitmap Shrink(const Bitmap& image, int width, int height) {
  Bitmap out(width, height);
  for (int y = 0; y < height; ++y) {
    const int y0 = int(int64_t(y) * image.height / height);
    const int y1 = std::max(y0 + 1, int(int64_t(y + 1) * image.height / height));
    for (int x = 0; x < width; ++x) {
      const int x0 = int(int64_t(x) * image.width / width);
      const int x1 = std::max(x0 + 1, int(int64_t(x + 1) * image.width / width));
      uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const Rgba8* row = image.Row(sy);
        for (int sx = x0; sx < x1; ++sx) {
          const Rgba8 p = row[sx];
          r += uint64_t(p.r) * p.a;
          g += uint64_t(p.g) * p.a;
          b += uint64_t(p.b) * p.a;
          a += p.a;
          ++n;
        }
      }
      Rgba8& o = out.Row(y)[x];
      if (a > 0) o = {uint8_t((r + a / 2) / a), uint8_t((g + a / 2) / a), uint8_t((b + a / 2) / a), uint8_t((a + n / 2) / n)};
    }
  }
  return out;
}

EM_BOOL OnLost(int, const void*, void* renderer) {
  static_cast<WebGlRenderer*>(renderer)->OnContextLost();
  return EM_TRUE;  // the page asks for the context back
}

EM_BOOL OnRestored(int, const void*, void* renderer) {
  static_cast<WebGlRenderer*>(renderer)->OnContextRestored();
  return EM_TRUE;
}

}  // namespace

std::unique_ptr<Renderer> CreateOffscreenRenderer(int width, int height) {
  Log::Warning("render: no off-screen " + std::to_string(width) + "x" + std::to_string(height) +
               " renderer in the browser");
  return nullptr;
}

std::unique_ptr<WebGlRenderer> WebGlRenderer::Create(const std::string& canvasSelector, int width, int height) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.premultipliedAlpha = EM_FALSE;
  attributes.preserveDrawingBuffer = EM_TRUE;  // a frame may draw only what changed
  attributes.majorVersion = 1;
  attributes.minorVersion = 0;
  attributes.failIfMajorPerformanceCaveat = EM_FALSE;  // a software rasteriser draws too
  // WebGL 1 alone does (16-bit indices, RGBA textures): asking the browser
  // for each of its extensions took a good part of the start.
  attributes.enableExtensionsByDefault = EM_FALSE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvasSelector.c_str(), &attributes);
  if (context <= 0) {
    Log::Error("webgl: the canvas " + canvasSelector + " gives no WebGL context (" + std::to_string(context) + ")");
    return nullptr;
  }
  std::unique_ptr<WebGlRenderer> r(
      new WebGlRenderer(canvasSelector, intptr_t(context), std::max(1, width), std::max(1, height)));
  if (!r->MakeResources()) return nullptr;
  int cw = 0, ch = 0;
  emscripten_get_canvas_element_size(canvasSelector.c_str(), &cw, &ch);
  r->SetOutputSize(cw > 0 ? cw : r->width_, ch > 0 ? ch : r->height_);
  const char* c = r->canvas_.c_str();
  emscripten_set_webglcontextlost_callback(c, r.get(), EM_FALSE, &OnLost);
  emscripten_set_webglcontextrestored_callback(c, r.get(), EM_FALSE, &OnRestored);
  return r;
}

WebGlRenderer::WebGlRenderer(std::string canvas, intptr_t context, int width, int height)
    : canvas_(std::move(canvas)), context_(context), width_(width), height_(height) {}

WebGlRenderer::~WebGlRenderer() {
  const char* c = canvas_.c_str();
  emscripten_set_webglcontextlost_callback(c, nullptr, EM_FALSE, nullptr);
  emscripten_set_webglcontextrestored_callback(c, nullptr, EM_FALSE, nullptr);
  emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
  if (!lost_) ReleaseResources();
  emscripten_webgl_make_context_current(0);
  emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
}

bool WebGlRenderer::MakeResources() {
  if (emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_)) != EMSCRIPTEN_RESULT_SUCCESS) {
    Log::Error("webgl: cannot make the context current");
    return false;
  }
  vertexShader_ = Compile(GL_VERTEX_SHADER, kVertexShader);
  fragmentShader_ = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  program_ = glCreateProgram();
  glAttachShader(program_, vertexShader_);
  glAttachShader(program_, fragmentShader_);
  glLinkProgram(program_);
  glFlush();  // the GPU process begins on them now, not when this task ends
  programChecked_ = false;

  // Quad k is the triangles (4k, 4k+1, 4k+2) and (4k, 4k+2, 4k+3).
  std::vector<uint16_t> indices(size_t(kMaxQuads) * 6);
  for (uint32_t q = 0; q < kMaxQuads; ++q) {
    const uint16_t b = uint16_t(q * 4);
    const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
    std::copy(quad, quad + 6, indices.begin() + ptrdiff_t(q) * 6);
  }
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &vertexBuffer_);

  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  maxTextureSize_ = std::max(1, int(maxSize));

  glGenTextures(1, &white_);
  Bitmap white(1, 1);
  white.pixels[0] = {255, 255, 255, 255};
  Upload(white_, white);
  return true;
}

bool WebGlRenderer::ProgramReady() {
  if (programChecked_) return program_ != 0;
  programChecked_ = true;
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    const bool compiled = Compiled(vertexShader_, "vertex") && Compiled(fragmentShader_, "fragment");
    if (compiled) {
      char text[512] = {};
      glGetProgramInfoLog(program_, sizeof text, nullptr, text);
      Log::Error(std::string("webgl: shaders do not link: ") + text);
    }
    glDeleteProgram(program_);
    program_ = 0;
  } else {
    positionAt_ = glGetAttribLocation(program_, "aPosition");
    uvAt_ = glGetAttribLocation(program_, "aUv");
    colorAt_ = glGetAttribLocation(program_, "aColor");
    toClipAt_ = glGetUniformLocation(program_, "uToClip");
    samplerAt_ = glGetUniformLocation(program_, "uTexture");
  }
  glDeleteShader(vertexShader_);
  glDeleteShader(fragmentShader_);
  vertexShader_ = fragmentShader_ = 0;
  return program_ != 0;
}

void WebGlRenderer::ReleaseResources() {
  for (auto& [id, entry] : gpu_)
    if (entry.texture) glDeleteTextures(1, &entry.texture);
  gpu_.clear();
  if (white_) glDeleteTextures(1, &white_);
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
  if (program_) glDeleteProgram(program_);
  if (vertexShader_) glDeleteShader(vertexShader_);
  if (fragmentShader_) glDeleteShader(fragmentShader_);
  white_ = vertexBuffer_ = indexBuffer_ = program_ = vertexShader_ = fragmentShader_ = 0;
}

void WebGlRenderer::OnContextLost() {
  lost_ = true;
  // Every GL object went with the context; the names mean nothing now.
  gpu_.clear();
  white_ = vertexBuffer_ = indexBuffer_ = program_ = vertexShader_ = fragmentShader_ = 0;
  Log::Warning("webgl: the browser took the drawing context away");
}

void WebGlRenderer::OnContextRestored() {
  if (!lost_) return;
  lost_ = false;
  ++restores_;
  if (!MakeResources()) {
    lost_ = true;
    Log::Error("webgl: the drawing context came back but cannot be set up");
    return;
  }
  redrawAll_ = true;
  Log::Info("webgl: the drawing context is back; textures are uploaded again as they are drawn");
}

void WebGlRenderer::SetPlacement(int canvasWidth, int canvasHeight, float scale, float offsetX, float offsetY) {
  canvasWidth_ = std::max(1, canvasWidth);
  canvasHeight_ = std::max(1, canvasHeight);
  scale_ = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
  offsetX_ = offsetX;
  offsetY_ = offsetY;
  areaX_ = int(std::lround(offsetX));
  areaW_ = std::max(1, int(std::lround(scale_ * float(width_))));
  areaH_ = std::max(1, int(std::lround(scale_ * float(height_))));
  areaY_ = canvasHeight_ - int(std::lround(offsetY)) - areaH_;  // GL rows run up from the bottom
  redrawAll_ = true;
}

void WebGlRenderer::SetDrawOnlyChanges(bool on) {
  onlyChanges_ = on;
  redrawAll_ = true;
  previous_.clear();
}

void WebGlRenderer::SetOutputSize(int canvasWidth, int canvasHeight) {
  canvasWidth = std::max(1, canvasWidth);
  canvasHeight = std::max(1, canvasHeight);
  const float scale = std::min(float(canvasWidth) / float(width_), float(canvasHeight) / float(height_));
  SetPlacement(canvasWidth, canvasHeight, scale, std::floor(0.5f * (float(canvasWidth) - scale * float(width_))),
               std::floor(0.5f * (float(canvasHeight) - scale * float(height_))));
}

void WebGlRenderer::BindState() {
  emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
  glViewport(areaX_, areaY_, areaW_, areaH_);
  glUseProgram(program_);
  glUniform2f(toClipAt_, 2.0f / float(width_), 2.0f / float(height_));
  glUniform1i(samplerAt_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glEnableVertexAttribArray(GLuint(positionAt_));
  glEnableVertexAttribArray(GLuint(uvAt_));
  glEnableVertexAttribArray(GLuint(colorAt_));
  glVertexAttribPointer(GLuint(positionAt_), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, x)));
  glVertexAttribPointer(GLuint(uvAt_), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, u)));
  glVertexAttribPointer(GLuint(colorAt_), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, color)));
  // SDL's "blend": colour over by source alpha, alpha added over what is there.
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(areaX_, areaY_, areaW_, areaH_);
}

// A device rectangle (origin bottom-left) as the scissor box, inside the clip.
void WebGlRenderer::ScissorDevice(const Rect& r, const Box& clip) {
  const float sx = float(areaW_) / float(width_), sy = float(areaH_) / float(height_);
  int x0 = areaX_ + int(std::lround(r.x * sx)), y0 = areaY_ + int(std::lround(r.y * sy));
  int x1 = areaX_ + int(std::lround((r.x + r.width) * sx)), y1 = areaY_ + int(std::lround((r.y + r.height) * sy));
  x0 = std::clamp(x0, clip.x0, clip.x1);
  x1 = std::clamp(x1, clip.x0, clip.x1);
  y0 = std::clamp(y0, clip.y0, clip.y1);
  y1 = std::clamp(y1, clip.y0, clip.y1);
  glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void WebGlRenderer::Clear(Color color) {
  if (onlyChanges_) {
    const Rgba8 c = ToRgba8(color);
    if (!(c == clearColor_)) redrawAll_ = true;
    clearColor_ = c;
    return;
  }
  if (lost_) return;
  emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const Rgba8 c = ToRgba8(color);
  if (c.r == 0 && c.g == 0 && c.b == 0) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(areaX_, areaY_, areaW_, areaH_);
  glClearColor(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void WebGlRenderer::Upload(unsigned name, const Bitmap& image) {
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
}

// The texture's GL name, uploaded now when it is new or changed; 0 when it
// cannot be uploaded.
unsigned WebGlRenderer::GpuTexture(const Texture* texture) {
  GpuEntry& e = gpu_[texture->id()];
  e.lastUsed = frame_;
  // A canvas smaller than the drawing area gets its pictures at the size
  // they are drawn; one larger than the context takes is made to fit.
  float scale = scale_ < 0.999f ? scale_ : 1.0f;
  const int side = std::max(texture->width(), texture->height());
  const bool tooLarge = float(side) * scale > float(maxTextureSize_);
  if (tooLarge) scale = float(maxTextureSize_) / float(side);
  if (e.version == texture->version() && e.scale == scale && (e.texture || e.refused)) return e.texture;

  const int sw = std::clamp(int(std::floor(float(texture->width()) * scale + 0.5f)), 1, maxTextureSize_);
  const int sh = std::clamp(int(std::floor(float(texture->height()) * scale + 0.5f)), 1, maxTextureSize_);
  e.version = texture->version();
  e.scale = scale;
  e.refused = false;
  e.purged.reset();
  if (tooLarge)
    Log::Warning("webgl: " + texture->name() + " (" + std::to_string(texture->width()) + "x" +
                 std::to_string(texture->height()) + ") is larger than the " + std::to_string(maxTextureSize_) +
                 " pixels a texture may have here; drawn at " + std::to_string(sw) + "x" + std::to_string(sh));
  // A picture nobody has read yet is made at the drawn size directly.
  Bitmap scaled;
  if (scale < 1 && !texture->resident()) scaled = texture->MakeScaled(sw, sh);
  const bool madeForUs = !scaled.empty();
  if (!madeForUs && scale < 1) {
    const Bitmap& full = texture->bitmap();
    if (!full.empty()) scaled = Shrink(full, sw, sh);
  }
  const Bitmap& image = scale < 1 ? scaled : texture->bitmap();
  if (image.empty() || image.width > maxTextureSize_ || image.height > maxTextureSize_) {
    Log::Warning("webgl: cannot upload " + texture->name() + " (" + std::to_string(image.width) + "x" +
                 std::to_string(image.height) + ")");
    if (e.texture) glDeleteTextures(1, &e.texture);
    e.texture = 0;
    e.refused = true;
    return 0;
  }
  if (!e.texture) glGenTextures(1, &e.texture);
  Upload(e.texture, image);
  // The GPU keeps the smaller copy; the full-size pixels of a picture that
  // can be made again are not needed meanwhile.
  if (madeForUs || (scale < 1 && texture->Purge())) e.purged = texture->weak_from_this();
  return e.texture;
}

namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h *= 0xff51afd7ed558ccdull;
  return h ^ (h >> 33);
}

uint64_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Everything an item draws with.
uint64_t HashOf(const DrawItem& item) {
  uint64_t h = Mix(uint64_t(item.kind), uint64_t(item.color.r) | uint64_t(item.color.g) << 8 |
                                            uint64_t(item.color.b) << 16 | uint64_t(item.color.a) << 24);
  if (item.kind == DrawItem::Kind::Clear) {
    for (float f : {item.viewport.x, item.viewport.y, item.viewport.width, item.viewport.height}) h = Mix(h, Bits(f));
    return h;
  }
  h = Mix(h, item.texture ? item.texture->id() : 0);
  h = Mix(h, item.texture ? item.texture->version() : 0);
  for (const DrawVertex& v : item.v) h = Mix(Mix(h, Bits(v.x) << 32 | Bits(v.y)), Bits(v.u) << 32 | Bits(v.v));
  return h;
}

}  // namespace

void WebGlRenderer::Draw(const DrawList& list) {
  lastDrawCalls_ = 0;
  if (lost_ || !program_ || !ProgramReady()) return;
  if (!onlyChanges_) {
    BindState();
    DrawItems(list, AreaBox(), true);
    return;
  }
  if (!FindChanges(list)) {
    ++skippedFrames_;
    return;
  }
  BindState();
  lastDrawnPixels_ = 0;
  for (const Box& b : damage_) {
    const bool whole = b.x0 == 0 && b.y0 == 0 && b.x1 == canvasWidth_ && b.y1 == canvasHeight_;
    glScissor(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    if (whole) {  // the bars too
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    const Box clip{std::max(b.x0, areaX_), std::max(b.y0, areaY_), std::min(b.x1, areaX_ + areaW_),
                   std::min(b.y1, areaY_ + areaH_)};
    if (clip.empty()) continue;
    glScissor(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
    const Rgba8 c = clearColor_;
    glClearColor(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawItems(list, clip, whole);
    lastDrawnPixels_ += b.area();
  }
  lastFrameDrawCalls_ = lastDrawCalls_;
}

// Works out this frame's boxes to draw again (damage_, the whole canvas
// when all is to be drawn); false when nothing changed.
bool WebGlRenderer::FindChanges(const DrawList& list) {
  const auto& items = list.items();
  const float sx = float(areaW_) / float(width_), sy = float(areaH_) / float(height_);
  current_.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& item = items[i];
    Seen& seen = current_[i];
    seen.hash = HashOf(item);
    float x0, y0, x1, y1;
    if (item.kind == DrawItem::Kind::Clear) {
      x0 = item.viewport.x, y0 = item.viewport.y;
      x1 = item.viewport.x + item.viewport.width, y1 = item.viewport.y + item.viewport.height;
    } else {
      x0 = x1 = item.v[0].x, y0 = y1 = item.v[0].y;
      for (const DrawVertex& v : item.v) x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
      // Still shown, though not drawn again: its GPU copy stays.
      if (item.texture)
        if (auto it = gpu_.find(item.texture->id()); it != gpu_.end()) it->second.lastUsed = frame_;
    }
    // A pixel's margin about what the quad may touch.
    auto at = [](float v, float scale, int origin, int lo, int hi, bool up) {
      const float p = float(origin) + v * scale;
      const float r = up ? std::ceil(p) + 1 : std::floor(p) - 1;
      return int(std::clamp(r, float(lo), float(hi)));
    };
    seen.box = {at(x0, sx, areaX_, areaX_, areaX_ + areaW_, false), at(y0, sy, areaY_, areaY_, areaY_ + areaH_, false),
                at(x1, sx, areaX_, areaX_, areaX_ + areaW_, true), at(y1, sy, areaY_, areaY_, areaY_ + areaH_, true)};
  }

  damage_.clear();
  bool all = redrawAll_;
  if (!all) {
    // Matched by hash, as many of each as both frames have.
    auto match = [&](const std::vector<Seen>& from, const std::vector<Seen>& in, std::vector<const Seen*>& matched) {
      counts_.clear();
      for (const Seen& s : in) ++counts_[s.hash];
      matched.clear();
      for (const Seen& s : from) {
        auto it = counts_.find(s.hash);
        if (it != counts_.end() && it->second > 0) {
          --it->second;
          matched.push_back(&s);
        } else if (!s.box.empty()) {
          damage_.push_back(s.box);
        }
      }
    };
    match(previous_, current_, matchedBefore_);
    match(current_, previous_, matchedNow_);
    // Matched items in another order (a figure picked up comes last): those
    // between the longest common start and end are drawn again too.
    const size_t n = matchedBefore_.size();
    size_t head = 0, tail = 0;
    while (head < n && matchedBefore_[head]->hash == matchedNow_[head]->hash) ++head;
    while (tail < n - head && matchedBefore_[n - 1 - tail]->hash == matchedNow_[n - 1 - tail]->hash) ++tail;
    for (size_t i = head; i < n - tail; ++i)
      for (const Seen* s : {matchedBefore_[i], matchedNow_[i]})
        if (!s->box.empty()) damage_.push_back(s->box);
  }
  previous_.swap(current_);
  redrawAll_ = false;
  if (all) {
    damage_.assign(1, Box{0, 0, canvasWidth_, canvasHeight_});
    return true;
  }
  if (damage_.empty()) return false;

  // The boxes on a grid of tiles, the tiles they touch gathered into
  // rectangles (runs of a row, grown down while the next row has the same
  // run); coarser tiles while there are too many; most of the area drawn
  // is the area drawn whole.
  const Box area = AreaBox();
  const int64_t areaPixels = area.area();
  for (int tile = kTilePixels;; tile *= 2) {
    const int cols = (area.x1 - area.x0 + tile - 1) / tile, rows = (area.y1 - area.y0 + tile - 1) / tile;
    tiles_.assign(size_t(cols) * size_t(rows), 0);
    for (const Box& b : damage_) {
      const int c0 = std::max(0, (b.x0 - area.x0) / tile), c1 = std::min(cols - 1, (b.x1 - 1 - area.x0) / tile);
      const int r0 = std::max(0, (b.y0 - area.y0) / tile), r1 = std::min(rows - 1, (b.y1 - 1 - area.y0) / tile);
      for (int r = r0; r <= r1; ++r) std::fill_n(tiles_.begin() + ptrdiff_t(r) * cols + c0, std::max(0, c1 - c0 + 1), 1);
    }
    rects_.clear();
    active_.clear();  // rects that reach the row above, left to right
    for (int r = 0; r < rows; ++r) {
      next_.clear();
      size_t a = 0;
      for (int c = 0; c < cols;) {
        if (!tiles_[size_t(r) * cols + c]) {
          ++c;
          continue;
        }
        int end = c;
        while (end < cols && tiles_[size_t(r) * cols + end]) ++end;
        const int x0 = area.x0 + c * tile, x1 = std::min(area.x1, area.x0 + end * tile);
        const int y1 = std::min(area.y1, area.y0 + (r + 1) * tile);
        while (a < active_.size() && rects_[active_[a]].x1 <= x0) ++a;
        if (a < active_.size() && rects_[active_[a]].x0 == x0 && rects_[active_[a]].x1 == x1) {
          rects_[active_[a]].y1 = y1;
          next_.push_back(active_[a]);
        } else {
          next_.push_back(rects_.size());
          rects_.push_back({x0, area.y0 + r * tile, x1, y1});
        }
        c = end;
      }
      active_.swap(next_);
    }
    if (rects_.size() <= kMaxRects || tile >= std::max(area.x1 - area.x0, area.y1 - area.y0)) break;
  }
  int64_t drawn = 0;
  for (const Box& b : rects_) drawn += b.area();
  if (drawn * 10 > areaPixels * 7) damage_.assign(1, area);
  else damage_.swap(rects_);
  return true;
}

// Gathers the list's items (all, or those over the clip) into commands and
// runs them scissored to the clip.
void WebGlRenderer::DrawItems(const DrawList& list, const Box& clip, bool all) {
  vertices_.clear();
  commands_.clear();
  const Texture* last = nullptr;
  unsigned lastName = white_;
  const auto& items = list.items();
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& item = items[i];
    if (!all) {
      const Box& b = previous_[i].box;  // this frame's, after FindChanges
      if (b.x1 <= clip.x0 || b.x0 >= clip.x1 || b.y1 <= clip.y0 || b.y0 >= clip.y1) continue;
    }
    if (item.kind == DrawItem::Kind::Clear) {
      Command& c = commands_.emplace_back();
      c.kind = Command::Kind::Clear;
      c.color = item.color;
      c.viewport = item.viewport;
      continue;
    }
    if (item.texture != last) {
      last = item.texture;
      lastName = last ? GpuTexture(last) : white_;
    }
    const unsigned name = lastName;
    if (!name) continue;  // not uploaded: its quads are skipped
    const uint32_t quad = uint32_t(vertices_.size() / 4);
    if (commands_.empty() || commands_.back().kind != Command::Kind::Quads || commands_.back().texture != name) {
      Command& c = commands_.emplace_back();
      c.texture = name;
      c.firstQuad = quad;
    }
    ++commands_.back().quads;
    for (const DrawVertex& v : item.v) vertices_.push_back({v.x, v.y, v.u, v.v, item.color});
    if (quad + 1 == kMaxQuads) Execute(clip);
  }
  Execute(clip);
}

// Uploads the gathered vertices and runs the commands in order.
void WebGlRenderer::Execute(const Box& clip) {
  glScissor(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
  if (!vertices_.empty())
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
  for (const Command& c : commands_) {
    if (c.kind == Command::Kind::Clear) {
      ScissorDevice(c.viewport, clip);
      glClearColor(float(c.color.r) / 255.0f, float(c.color.g) / 255.0f, float(c.color.b) / 255.0f,
                   float(c.color.a) / 255.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glScissor(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
    } else {
      glBindTexture(GL_TEXTURE_2D, c.texture);
      glDrawElements(GL_TRIANGLES, GLsizei(c.quads * 6), GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void*>(uintptr_t(c.firstQuad) * 6 * sizeof(uint16_t)));
    }
    ++lastDrawCalls_;
  }
  vertices_.clear();
  commands_.clear();
}

void WebGlRenderer::EndFrame() {
  ++frame_;
  if (frame_ % 60 != 0) return;
  std::erase_if(gpu_, [&](auto& kv) {
    if (frame_ - kv.second.lastUsed <= Renderer::kKeepFrames) return false;
    if (!kv.second.purged.expired()) return false;  // the only copy of a live picture
    if (kv.second.texture && !lost_) glDeleteTextures(1, &kv.second.texture);
    return true;
  });
}

Rgba8 WebGlRenderer::ReadPixel(int x, int y) const {
  if (lost_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
  const float sx = float(areaW_) / float(width_), sy = float(areaH_) / float(height_);
  const int px = std::min(areaX_ + areaW_ - 1, areaX_ + int((float(x) + 0.5f) * sx));
  const int py = std::min(areaY_ + areaH_ - 1, areaY_ + int((float(y) + 0.5f) * sy));
  Rgba8 out;
  glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &out);
  return out;
}

Rgba8 WebGlRenderer::ReadCanvasPixel(int x, int y) const {
  if (lost_ || x < 0 || y < 0 || x >= canvasWidth_ || y >= canvasHeight_) return {};
  emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
  Rgba8 out;
  glReadPixels(x, canvasHeight_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &out);
  return out;
}

std::shared_ptr<Texture> WebGlRenderer::ReadPixels() const {
  if (lost_) return nullptr;
  emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
  Bitmap out(areaW_, areaH_);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(areaX_, areaY_, areaW_, areaH_, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
  // GL's rows run up from the bottom; ours from the top.
  for (int y = 0; y < areaH_ / 2; ++y) std::swap_ranges(out.Row(y), out.Row(y) + areaW_, out.Row(areaH_ - 1 - y));
  return Texture::FromBitmap(std::move(out), "screen");
}

}  // namespace engine
