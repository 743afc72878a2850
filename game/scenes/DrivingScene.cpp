// The "Driving" scene: a grassy play mat with two roads (a figure of eight
// with a bridge where it crosses itself, and a loop that touches it), houses,
// trees and a pond; the overview camera looking down on it all, the chase
// camera with its virtual camera; the game canvas with the back, camera and
// horn buttons and the three car markers; the confirm dialog; the
// DrivingController; the car templates of all 22 vehicles, each the child's
// figure made into a solid body riding its track, and their previews for the
// developer's tool.
#include "engine/base/Log.h"
#include "engine/render/Font.h"
#include "engine/render/PictureBoxes.h"
#include "engine/core/TransformTweens.h"
#include "engine/render/Sprite.h"
#include "engine/ui/BackControl.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/world2d/Camera.h"
#include "engine/world3d/Billboard3D.h"
#include "engine/world3d/CameraBrain.h"
#include "engine/world3d/CameraShakeEmitter.h"
#include "engine/world3d/Collider3D.h"
#include "engine/world3d/ExtrudedPicture3D.h"
#include "engine/world3d/Mesh3D.h"
#include "engine/world3d/MeshRenderer3D.h"
#include "engine/world3d/SoftShadow.h"
#include "engine/world3d/Spline.h"
#include "engine/world3d/SplineFollower.h"
#include "engine/world3d/VirtualCamera.h"
#include "game/core/GameManager.h"
#include "game/core/Vehicles.h"
#include "game/driving/Car.h"
#include "game/driving/CircleAnime.h"
#include "game/driving/DrivingController.h"
#include "game/scenes/DrivingTracks.h"
#include "game/scenes/Game.h"
#include "game/scenes/SceneKit.h"
#include "game/tools/ScreenShot.h"
#include "game/ui/UguiCanvas.h"
#include "game/ui/UguiCanvasConfirm.h"
#include "game/ui/UguiFitRectTransform.h"
#include "game/ui/UguiTextAdjuster.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

namespace Kavuri::Pondra {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

const Color kInk{0.23f, 0.18f, 0.16f};
const Color kGrass{0.56f, 0.82f, 0.42f};
const Color kSky{0.62f, 0.86f, 1.0f};
constexpr int kGameOrder = 5;
constexpr int kConfirmOrder = 30;
constexpr int kHorizonLayer = 1;
constexpr uint8_t kCutOutAlpha = 24;  // alpha above this counts as drawn  // camera layer of what only the chase view draws

engine::Camera* UiCamera() {
  auto* gm = GameManager::Instance();
  return gm ? gm->uiCamera.get() : nullptr;
}

engine::MeshRenderer3D* AddMesh(engine::World& world, const std::string& name, std::shared_ptr<engine::Mesh3D> mesh,
                                engine::DrawLayer3D layer, engine::Transform* parent = nullptr) {
  engine::GameObject* obj = world.CreateObject(name, parent);
  auto* r = obj->AddComponent<engine::MeshRenderer3D>();
  r->mesh = std::move(mesh);
  r->layer = layer;
  return r;
}

// The picture cropped to its opaque pixels, its foot at the bottom centre.
// The opaque box comes from the pixels when they are made already, else from
// the table of boxes or a rasterising of its own (a window makes the pixels
// at the size it draws them).
engine::SpritePtr CutOut(engine::World& world, const std::string& asset, float unitsWide) {
  engine::SpritePtr picture = LoadPicture(world, asset, unitsWide);
  if (!picture) return nullptr;
  const auto& tex = picture->texture();
  std::optional<engine::PixelBox> box;
  if (tex->resident()) box = engine::ScanOpaqueBox(tex->bitmap(), kCutOutAlpha);
  else box = engine::OpaqueBoxOf(world.assets(), world.assets().Find(asset), PicturePixels(world, unitsWide), 0,
                                 kCutOutAlpha);
  // A box from a file that has changed since it loaded, or of another size, is none.
  if (!box || box->empty() || box->x1 >= tex->width() || box->y1 >= tex->height()) return picture;
  const engine::Rect rect{float(box->x0), float(box->y0), float(box->x1 - box->x0 + 1), float(box->y1 - box->y0 + 1)};
  return engine::Sprite::Create(tex, rect, picture->pixelsPerUnit(), {0.5f, 0});
}

// ---------------------------------------------------------------- the ground

void BuildGround(engine::World& world) {
  auto ground = std::make_shared<engine::Mesh3D>();
  ground->AddQuad({-60, 0, -60}, {60, 0, -60}, {60, 0, 60}, {-60, 0, 60}, kGrass);
  auto* base = AddMesh(world, "Ground", ground, engine::DrawLayer3D::Ground);
  base->depthBias = 1000;  // under every patch
  base->shaded = false;
  // The overview clears to the same green, so only the chase view, which
  // sees the sky, draws this big plane.
  base->cameraLayer = kHorizonLayer;

  // Meadow patches, a pond and flower beds lying on the grass.
  auto patches = std::make_shared<engine::Mesh3D>();
  const struct { Vec3 c; float rx, rz; Color color; } spots[] = {
      {{-3.1f, 0, 4.0f}, 1.6f, 1.9f, {0.47f, 0.76f, 0.36f}},  {{2.8f, 0, -3.1f}, 1.3f, 1.5f, {0.47f, 0.76f, 0.36f}},
      {{3.6f, 0, 9.5f}, 2.6f, 1.6f, {0.5f, 0.78f, 0.38f}},   {{-4.2f, 0, -10.6f}, 2.2f, 1.4f, {0.5f, 0.78f, 0.38f}},
      {{-2.8f, 0, -5.5f}, 1.3f, 1.2f, {0.62f, 0.86f, 0.45f}}, {{4.3f, 0, 2.6f}, 1.0f, 0.8f, {0.62f, 0.86f, 0.45f}},
  };
  for (const auto& s : spots) patches->AddDisc(s.c, s.rx, s.rz, 48, s.color);
  AddMesh(world, "Meadows", patches, engine::DrawLayer3D::Ground)->shaded = false;

  auto pond = std::make_shared<engine::Mesh3D>();
  pond->AddDisc({-3.1f, 0.01f, 4.0f}, 1.25f, 1.5f, 48, {0.98f, 0.93f, 0.72f});
  pond->AddDisc({-3.1f, 0.02f, 4.0f}, 1.05f, 1.3f, 48, {0.36f, 0.70f, 0.96f});
  pond->AddDisc({-3.35f, 0.03f, 4.35f}, 0.35f, 0.22f, 12, {0.72f, 0.9f, 1.0f});
  auto* pondRenderer = AddMesh(world, "Pond", pond, engine::DrawLayer3D::Road);
  pondRenderer->shaded = false;
}

// A window or a door: a frame with the glass (or the door's wood) set in it,
// lying just off the wall at `centre`, whose plane `right` and `up` span.
void AddOpening(engine::Mesh3D& m, Vec3 centre, Vec3 right, Vec3 up, Vec3 outward, float w, float h, Color fill) {
  const Color frame{0.98f, 0.97f, 0.93f};
  auto quad = [&](float halfW, float halfH, float off, Color c) {
    const Vec3 o = centre + outward * off;
    m.AddQuadFacing(o - right * halfW - up * halfH, o + right * halfW - up * halfH, o + right * halfW + up * halfH,
                    o - right * halfW + up * halfH, outward, c);
  };
  quad(w * 0.5f + 0.035f, h * 0.5f + 0.035f, 0.008f, frame);
  quad(w * 0.5f, h * 0.5f, 0.014f, fill);
}

// A house standing on its origin with its door towards -z: walls with
// windows all round under a gabled roof whose eaves overhang. Faces are in
// drawing order for a convex unit: walls, what lies on them, gables, roof.
std::shared_ptr<engine::Mesh3D> HouseMesh(Vec3 size, Color wall, Color roof) {
  auto m = std::make_shared<engine::Mesh3D>();
  const float hx = size.x * 0.5f, hz = size.z * 0.5f, top = size.y, peak = top + size.y * 0.6f;
  const Color glass{0.7f, 0.9f, 1.0f}, door{0.62f, 0.4f, 0.26f};
  const Vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
  auto wallQuad = [&](Vec3 a, Vec3 b, Vec3 outward) { m->AddQuadFacing(a, b, b + Y * top, a + Y * top, outward, wall); };
  wallQuad({-hx, 0, -hz}, {hx, 0, -hz}, -Z);
  wallQuad({hx, 0, hz}, {-hx, 0, hz}, Z);
  wallQuad({-hx, 0, hz}, {-hx, 0, -hz}, -X);
  wallQuad({hx, 0, -hz}, {hx, 0, hz}, X);
  const float winW = std::min(size.x, size.z) * 0.24f, winH = top * 0.3f, winY = top * 0.6f;
  AddOpening(*m, {0, top * 0.3f, -hz}, X, Y, -Z, size.x * 0.2f, top * 0.56f, door);
  for (float side : {-1.0f, 1.0f}) {
    AddOpening(*m, {side * hx * 0.58f, winY, -hz}, X, Y, -Z, winW, winH, glass);
    AddOpening(*m, {side * hx * 0.5f, winY, hz}, -X, Y, Z, winW, winH, glass);
    AddOpening(*m, {side * hx, winY, 0}, Z * -side, Y, X * side, winW, winH, glass);
  }
  for (float side : {-1.0f, 1.0f})
    m->AddTriangleFacing({side * hx, top, -hz}, {side * hx, top, hz}, {side * hx, peak, 0}, X * side, wall);
  const float eave = 0.14f, drop = eave * (peak - top) / hz;
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 lowL{-hx - eave, top - drop, side * (hz + eave)}, lowR{hx + eave, top - drop, side * (hz + eave)};
    m->AddQuadFacing(lowL, lowR, {hx + eave, peak, 0}, {-hx - eave, peak, 0}, Vec3{0, 1, side}, roof);
  }
  return m;
}

void BuildScenery(engine::World& world) {
  const struct { Vec3 at; Vec3 size; Color wall, roof; } houses[] = {
      {{2.2f, 0, 3.4f}, {1.5f, 1.1f, 1.2f}, {1.0f, 0.95f, 0.85f}, {0.93f, 0.36f, 0.32f}},
      {{4.3f, 0, 5.6f}, {1.3f, 1.0f, 1.1f}, {1.0f, 0.9f, 0.6f}, {0.33f, 0.55f, 0.9f}},
      {{1.8f, 0, 6.9f}, {1.2f, 0.9f, 1.0f}, {0.92f, 1.0f, 0.9f}, {0.98f, 0.62f, 0.2f}},
      {{-3.6f, 0, 10.2f}, {1.8f, 1.2f, 1.3f}, {1.0f, 0.88f, 0.9f}, {0.6f, 0.4f, 0.8f}},
      {{2.6f, 0, -9.8f}, {1.6f, 1.1f, 1.2f}, {1.0f, 0.95f, 0.85f}, {0.2f, 0.7f, 0.6f}},
  };
  engine::GameObject* village = world.CreateObject("Houses");
  auto shadows = std::make_shared<engine::Mesh3D>();
  shadows->texture = engine::SoftShadowTexture(world);
  int n = 0;
  for (const auto& h : houses) {
    engine::GameObject* house = world.CreateObject("House" + std::to_string(++n), &village->transform());
    house->transform().localPosition = h.at;
    auto* r = house->AddComponent<engine::MeshRenderer3D>();
    r->mesh = HouseMesh(h.size, h.wall, h.roof);
    r->drawAsOne = true;
    r->cullBackFaces = true;
    r->fadeWhenInWay = true;
    const float sx = h.size.x * 0.5f + 0.35f, sz = h.size.z * 0.5f + 0.35f;
    shadows->AddQuad({h.at.x - sx, 0.015f, h.at.z - sz}, {h.at.x + sx, 0.015f, h.at.z - sz},
                     {h.at.x + sx, 0.015f, h.at.z + sz}, {h.at.x - sx, 0.015f, h.at.z + sz}, Color::White());
    // The rounded box's part of the shadow picture.
    const engine::Rect box = engine::SoftShadowRegion(engine::ShadowShape::Box);
    engine::MeshFace& f = shadows->faces.back();
    for (engine::Vec2& uv : f.uv) uv.x = box.x + uv.x * box.width;
  }
  auto* shade = AddMesh(world, "HouseShadows", shadows, engine::DrawLayer3D::Shadow);
  shade->shaded = false;

  engine::SpritePtr tree = CutOut(world, "driving/tree.svg", 120);
  engine::SpritePtr pine = CutOut(world, "driving/pine.svg", 100);
  engine::SpritePtr flowers = CutOut(world, "driving/flowers.svg", 110);
  const struct { Vec3 at; int kind; float height; } items[] = {
      {{2.4f, 0, -3.0f}, 0, 1.6f},  {{3.3f, 0, -3.8f}, 1, 1.5f},   {{2.9f, 0, -2.3f}, 2, 0.5f},
      {{-3.0f, 0, -5.6f}, 0, 1.5f}, {{-2.3f, 0, -6.2f}, 2, 0.5f},  {{-3.6f, 0, -4.9f}, 2, 0.45f},
      {{-4.6f, 0, 3.0f}, 1, 1.4f},  {{-1.7f, 0, 5.0f}, 2, 0.45f},  {{-2.2f, 0, 2.6f}, 0, 1.3f},
      {{4.8f, 0, 1.2f}, 2, 0.5f},   {{3.6f, 0, 7.6f}, 0, 1.5f},    {{5.4f, 0, 7.0f}, 1, 1.6f},
      {{0.6f, 0, 9.2f}, 1, 1.7f},   {{-1.2f, 0, 9.8f}, 0, 1.6f},   {{-5.8f, 0, 9.0f}, 1, 1.8f},
      {{5.6f, 0, -7.8f}, 0, 1.7f},  {{0.4f, 0, -10.4f}, 1, 1.6f},  {{-1.6f, 0, -10.9f}, 0, 1.5f},
      {{-6.2f, 0, -8.8f}, 1, 1.7f}, {{-6.4f, 0, 0.4f}, 0, 1.6f},   {{6.2f, 0, -1.0f}, 1, 1.6f},
      {{3.9f, 0, -7.4f}, 2, 0.5f},  {{-5.4f, 0, 5.8f}, 2, 0.5f},   {{5.0f, 0, 11.0f}, 0, 1.7f},
      {{-4.6f, 0, 12.0f}, 0, 1.8f}, {{1.2f, 0, 12.4f}, 1, 1.8f},   {{-2.4f, 0, -13.2f}, 1, 1.8f},
      {{3.4f, 0, -12.8f}, 0, 1.7f},
  };
  engine::GameObject* root = world.CreateObject("Scenery");
  n = 0;
  for (const auto& it : items) {
    engine::GameObject* obj = world.CreateObject("Tree" + std::to_string(++n), &root->transform());
    obj->transform().localPosition = it.at;
    auto* b = obj->AddComponent<engine::Billboard3D>();
    b->sprite = it.kind == 0 ? tree : it.kind == 1 ? pine : flowers;
    b->height = it.height;
    b->followHeading = false;
    b->raycastTarget = false;
    b->fadeWhenInWay = true;
    b->shadowSize = it.kind == 2 ? Vec2{0.4f, 0.25f} : Vec2{0.55f, 0.38f};
  }
}

// ---------------------------------------------------------------- the roads

constexpr float kRoadHalfWidth = 0.72f, kKerbWidth = 0.14f, kRoadStep = 0.3f;
// Higher than this a stretch of road is bridge, not road on the ground.
constexpr float kRaisedAbove = 0.05f;

// Points of the roads that lie on the ground, to keep piers and markings clear of them.
std::vector<Vec3> GroundPoints(const engine::Spline& track) {
  std::vector<Vec3> out;
  for (float d = 0; d < track.length(); d += 0.1f)
    if (Vec3 p = track.PointAt(d); p.y < kRaisedAbove) out.push_back(p);
  return out;
}

// Distance on the ground plane from p to the nearest of `points`.
float GroundDistance(const std::vector<Vec3>& points, Vec3 p) {
  float best = 1e30f;
  for (const Vec3& q : points) best = std::min(best, (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z));
  return std::sqrt(best);
}

// A box standing on the ground along `along` (a pier), its four sides only.
void AddPier(engine::Mesh3D& m, Vec3 foot, Vec3 along, Vec3 across, float half, float height, Color color) {
  const Vec3 up{0, height, 0};
  const Vec3 c[4] = {foot - along * half - across * half, foot + along * half - across * half,
                     foot + along * half + across * half, foot - along * half + across * half};
  for (int i = 0; i < 4; ++i) {
    const Vec3 a = c[i], b = c[(i + 1) % 4];
    const Vec3 mid = (a + b) * 0.5f;
    m.AddQuadFacing(a, b, b + up, a + up, mid - foot, color);
  }
}

// The roads along both tracks. On the ground each lies flat in three
// layers for both roads together (kerbs, then asphalt, then the dashed
// centre line), so where the roads meet one's asphalt covers the other's
// kerbs and no dash crosses the other road. A raised stretch is a bridge: a
// thin deck with low parapets on slender piers that stand clear of the road
// passing under it, in short pieces that fade on their own while they hide
// a car.
void BuildRoads(engine::World& world, const std::vector<engine::Spline*>& tracks) {
  const Color asphalt{0.44f, 0.45f, 0.5f}, line{1, 1, 1}, red{0.95f, 0.33f, 0.3f};
  const Color fascia{0.86f, 0.82f, 0.76f}, under{0.62f, 0.6f, 0.6f}, parapet{0.97f, 0.95f, 0.9f},
      pierColor{0.8f, 0.76f, 0.7f};
  constexpr float kDeck = 0.12f, kParapetHeight = 0.14f, kParapetWidth = 0.08f;
  constexpr float kPierEvery = 1.5f, kPierLowest = 0.45f, kPierHalf = 0.14f, kPierClearance = 0.45f;
  constexpr int kStepsPerPiece = 8;
  auto edges = std::make_shared<engine::Mesh3D>();
  auto surface = std::make_shared<engine::Mesh3D>();
  auto marks = std::make_shared<engine::Mesh3D>();
  std::vector<std::vector<Vec3>> ground;
  for (engine::Spline* t : tracks) ground.push_back(GroundPoints(*t));
  auto onOtherRoad = [&](size_t self, Vec3 p) {
    for (size_t k = 0; k < tracks.size(); ++k)
      if (k != self && GroundDistance(ground[k], p) < kRoadHalfWidth + kKerbWidth) return true;
    return false;
  };
  auto clearOfRoads = [&](Vec3 p) {
    for (const auto& g : ground)
      if (GroundDistance(g, p) < kRoadHalfWidth + kKerbWidth + kPierClearance) return false;
    return true;
  };

  for (size_t k = 0; k < tracks.size(); ++k) {
    const engine::Spline& track = *tracks[k];
    const float length = track.length();
    const int steps = std::max(8, int(std::ceil(length / kRoadStep)));
    auto at = [&](float d, float offset, float lift) {
      const Vec3 p = track.PointAt(d), t = track.TangentAt(d);
      const Vec3 across = Vec3::Cross(Vec3::Up(), t).Normalized();
      return p + across * offset + Vec3{0, lift, 0};
    };
    auto acrossAt = [&](float d) { return Vec3::Cross(Vec3::Up(), track.TangentAt(d)).Normalized(); };
    std::shared_ptr<engine::Mesh3D> piece;
    int pieceSteps = 0, pieces = 0;
    float nextPier = 0;
    auto closePiece = [&] {
      if (!piece) return;
      auto* r = AddMesh(world, "Track" + std::to_string(k + 1) + "Bridge" + std::to_string(++pieces), piece,
                        engine::DrawLayer3D::Solid);
      r->cullBackFaces = true;
      r->fadeWhenInWay = true;
      piece.reset();
      pieceSteps = 0;
    };
    for (int i = 0; i < steps; ++i) {
      const float d0 = length * float(i) / float(steps), d1 = length * float(i + 1) / float(steps);
      const float y = std::max(track.PointAt(d0).y, track.PointAt(d1).y);
      const Color kerb = (i / 2) % 2 ? red : Color::White();
      const bool dash = i % 3 == 0;
      if (y <= kRaisedAbove) {
        closePiece();
        surface->AddQuad(at(d0, -kRoadHalfWidth, 0.01f), at(d1, -kRoadHalfWidth, 0.01f), at(d1, kRoadHalfWidth, 0.01f),
                         at(d0, kRoadHalfWidth, 0.01f), asphalt);
        for (float s : {-1.0f, 1.0f})
          edges->AddQuad(at(d0, s * kRoadHalfWidth, 0.01f), at(d1, s * kRoadHalfWidth, 0.01f),
                         at(d1, s * (kRoadHalfWidth + kKerbWidth), 0.01f),
                         at(d0, s * (kRoadHalfWidth + kKerbWidth), 0.01f), kerb);
        if (dash && !onOtherRoad(k, at((d0 + d1) * 0.5f, 0, 0)))
          marks->AddQuad(at(d0, -0.05f, 0.015f), at(d1, -0.05f, 0.015f), at(d1, 0.05f, 0.015f), at(d0, 0.05f, 0.015f),
                         line);
        continue;
      }
      // The deck: its road on top, kerbs, parapets, the fascia and the underside.
      if (!piece) piece = std::make_shared<engine::Mesh3D>();
      engine::Mesh3D& m = *piece;
      const Vec3 up = Vec3::Up();
      m.AddQuadFacing(at(d0, -kRoadHalfWidth, 0.01f), at(d1, -kRoadHalfWidth, 0.01f), at(d1, kRoadHalfWidth, 0.01f),
                      at(d0, kRoadHalfWidth, 0.01f), up, asphalt);
      if (dash)
        m.AddQuadFacing(at(d0, -0.05f, 0.015f), at(d1, -0.05f, 0.015f), at(d1, 0.05f, 0.015f), at(d0, 0.05f, 0.015f), up,
                        line);
      const float outer = kRoadHalfWidth + kKerbWidth + kParapetWidth;
      for (float s : {-1.0f, 1.0f}) {
        const Vec3 out = acrossAt((d0 + d1) * 0.5f) * s;
        m.AddQuadFacing(at(d0, s * kRoadHalfWidth, 0.012f), at(d1, s * kRoadHalfWidth, 0.012f),
                        at(d1, s * (kRoadHalfWidth + kKerbWidth), 0.012f),
                        at(d0, s * (kRoadHalfWidth + kKerbWidth), 0.012f), up, kerb);
        const float in = kRoadHalfWidth + kKerbWidth;
        m.AddQuadFacing(at(d0, s * in, 0.01f), at(d1, s * in, 0.01f), at(d1, s * in, kParapetHeight),
                        at(d0, s * in, kParapetHeight), -out, parapet);
        m.AddQuadFacing(at(d0, s * in, kParapetHeight), at(d1, s * in, kParapetHeight),
                        at(d1, s * outer, kParapetHeight), at(d0, s * outer, kParapetHeight), up, parapet);
        m.AddQuadFacing(at(d0, s * outer, -kDeck), at(d1, s * outer, -kDeck), at(d1, s * outer, kParapetHeight),
                        at(d0, s * outer, kParapetHeight), out, fascia);
      }
      m.AddQuadFacing(at(d0, -outer, -kDeck), at(d1, -outer, -kDeck), at(d1, outer, -kDeck), at(d0, outer, -kDeck), -up,
                      under);
      if (d0 >= nextPier) {
        const Vec3 top = track.PointAt(d0);
        const Vec3 foot{top.x, 0, top.z};
        if (top.y > kPierLowest && clearOfRoads(foot)) {
          const Vec3 t = track.TangentAt(d0);
          const Vec3 along = Vec3{t.x, 0, t.z}.Normalized();
          AddPier(m, foot, along, acrossAt(d0), kPierHalf, top.y - kDeck, pierColor);
          nextPier = d0 + kPierEvery;
        }
      }
      if (++pieceSteps == kStepsPerPiece) closePiece();
    }
    closePiece();
  }
  AddMesh(world, "RoadEdges", edges, engine::DrawLayer3D::RoadEdge)->shaded = false;
  AddMesh(world, "Roads", surface, engine::DrawLayer3D::Road)->shaded = false;
  AddMesh(world, "RoadMarkings", marks, engine::DrawLayer3D::RoadMarking)->shaded = false;
}

// ---------------------------------------------------------------- the cars

struct Vehicle {
  Car::SIZE size;
  float length;  // world units, nose to tail
  float speed;   // cruising, world units per second
};

// Sizes and speeds of the 22 vehicles, by car id.
const Vehicle kVehicles[kVehicleCount] = {
    {Car::SIZE::S, 1.5f, 2.2f}, {Car::SIZE::S, 1.5f, 2.3f}, {Car::SIZE::S, 1.6f, 2.5f}, {Car::SIZE::M, 1.8f, 2.3f},
    {Car::SIZE::L, 2.3f, 2.0f}, {Car::SIZE::L, 2.5f, 1.8f}, {Car::SIZE::M, 2.0f, 1.9f}, {Car::SIZE::L, 2.3f, 1.7f},
    {Car::SIZE::L, 2.1f, 1.8f}, {Car::SIZE::L, 2.4f, 1.7f}, {Car::SIZE::L, 2.2f, 1.7f}, {Car::SIZE::L, 1.9f, 1.4f},
    {Car::SIZE::L, 1.9f, 1.4f}, {Car::SIZE::L, 2.4f, 1.6f}, {Car::SIZE::M, 1.6f, 1.5f}, {Car::SIZE::L, 2.4f, 1.9f},
    {Car::SIZE::L, 2.6f, 2.8f}, {Car::SIZE::M, 2.0f, 1.8f}, {Car::SIZE::M, 1.9f, 2.0f}, {Car::SIZE::M, 1.8f, 2.1f},
    {Car::SIZE::S, 1.6f, 2.9f}, {Car::SIZE::M, 2.0f, 1.9f},
};

// The vehicle's body: its figure made solid, no taller than the room under the bridge.
engine::ExtrudedPicture3D* AddBody(engine::World& world, engine::GameObject& root, int id) {
  const Vehicle& v = kVehicles[id - 1];
  auto* body = root.AddComponent<engine::ExtrudedPicture3D>();
  body->sprite = CutOut(world, "figures/" + std::to_string(id) + ".svg", 300);
  float height = v.length * 0.5f;
  if (body->sprite) {
    const Vec2 size = body->sprite->worldSize();
    height = std::min(v.length * size.y / size.x, driving_tracks::kTallestVehicle);
  }
  body->height = height;
  body->width = std::clamp(body->length() * 0.4f, 0.62f, 0.84f);
  body->rimDepth = 0.2f;
  return body;
}

void BuildCar(engine::World& world, engine::GameObject& root, int id) {
  const Vehicle& v = kVehicles[id - 1];
  root.SetName("Car" + std::to_string(id));
  root.AddComponent<engine::SplineFollower>();
  auto* car = root.AddComponent<Car>();
  car->SetTemplate({.type = id, .commonSpeed = v.speed, .speed = v.speed, .size = v.size});
  engine::ExtrudedPicture3D* body = AddBody(world, root, id);
  body->shadowSize = {body->width * 0.5f + 0.14f, body->length() * 0.5f + 0.12f};
  body->keepInSight = true;
  auto* box = root.AddComponent<engine::Collider3D>();
  box->size = {body->width, body->height, body->length() * 0.9f};
  box->center = {0, body->height * 0.5f, 0};
  root.AddComponent<engine::CameraShakeEmitter>();
}

// The developer's preview of a vehicle: its body alone, nothing that drives or collides.
void BuildCarPreview(engine::World& world, engine::GameObject& root, int id) {
  root.SetName("CarPreview" + std::to_string(id));
  AddBody(world, root, id);
}

// ---------------------------------------------------------------- the UI

engine::Button* RoundButton(engine::GameObject* parent, const std::string& name, const std::string& picture,
                            Vec2 position, Vec2 anchor, float size) {
  return kit::Button(parent, name, LoadPicture(parent->world(), picture, size), position, {size, size}, anchor);
}

UguiCanvasConfirm* BuildConfirm(engine::World& world, engine::Camera* uiCamera) {
  engine::GameObject* canvasObject = kit::Canvas(world, "CanvasConfirm", kConfirmOrder, uiCamera);
  kit::FullScreenImage(canvasObject, "Backdrop", nullptr, {0.1f, 0.08f, 0.2f, 0.35f});
  engine::GameObject* dialog = kit::Stretched(canvasObject, "Dialog");
  engine::GameObject* fit = kit::Stretched(dialog, "FitArea");
  fit->AddComponent<UguiFitRectTransform>();
  engine::Image* frame = kit::Image(fit, "Frame", LoadPicture(world, "ui/panel.svg", 240), {0, UguiCanvasConfirm::kFrameInY},
                                    {620, 460});
  frame->type = engine::Image::Type::Sliced;
  frame->preserveAspect = false;
  frame->gameObject()->AddComponent<engine::CanvasGroup>();
  engine::Text* message = kit::Label(frame->gameObject(), "Message", "タイトルに もどる？", 56, kInk, {0, 90}, {560, 120});
  auto* english = message->gameObject()->AddComponent<UguiTextAdjuster>();
  english->englishText = "Back to the title?";
  english->englishFont = kit::EnglishFont();
  auto* yes = kit::Button(frame->gameObject(), "YesButton", LoadPicture(world, "ui/button_yes.svg", 240), {-140, -90},
                          {240, 120});
  auto* no = kit::Button(frame->gameObject(), "NoButton", LoadPicture(world, "ui/button_no.svg", 240), {140, -90},
                         {240, 120});
  auto* confirm = canvasObject->AddComponent<UguiCanvasConfirm>();
  confirm->hideOnAwake = true;
  confirm->OnYes = std::make_shared<engine::CallbackList<>>();
  confirm->OnNo = std::make_shared<engine::CallbackList<>>();
  yes->onClick.Add(confirm, [confirm] { confirm->ActionYes(); });
  no->onClick.Add(confirm, [confirm] { confirm->ActionNo(); });
  no->gameObject()->AddComponent<engine::BackControl>();
  return confirm;
}

}  // namespace

void RegisterCarTemplates(engine::World& world) {
  for (int id = 1; id <= kVehicleCount; ++id) {
    world.RegisterTemplate("Car" + std::to_string(id), [id](engine::World& w, engine::GameObject& root) { BuildCar(w, root, id); });
    world.RegisterTemplate("CarPreview" + std::to_string(id),
                           [id](engine::World& w, engine::GameObject& root) { BuildCarPreview(w, root, id); });
  }
}

void BuildDrivingScene(engine::World& world, engine::Scene&) {
  // The overview: an orthographic camera looking down on the play mat.
  engine::GameObject* orthoObject = world.CreateObject("OrthoCamera");
  orthoObject->transform().SetEulerAngles({driving_tracks::kOverviewPitch, 0, 0});
  orthoObject->transform().SetPosition(driving_tracks::kOverviewCentre - orthoObject->transform().forward() * 40);
  auto* ortho = orthoObject->AddComponent<engine::Camera>();
  ortho->orthographic = true;
  ortho->orthographicSize = driving_tracks::kOverviewOrthographicSize;
  ortho->backgroundColor = kGrass;
  ortho->cullingMask = ~(1u << kHorizonLayer);
  ortho->isMain = true;

  // The chase view: a perspective camera placed by the virtual camera.
  engine::GameObject* chaseObject = world.CreateObject("CarCamera");
  auto* chase = chaseObject->AddComponent<engine::Camera>();
  chase->orthographic = false;
  chase->fieldOfView = 55;
  chase->nearClipPlane = 0.3f;
  chase->farClipPlane = 200;
  chase->backgroundColor = kSky;
  chase->isMain = true;
  chaseObject->AddComponent<engine::CameraBrain>();
  chaseObject->SetActive(false);
  engine::GameObject* vcamObject = world.CreateObject("CM vcam1");
  auto* vcam = vcamObject->AddComponent<engine::VirtualCamera>();
  // Behind the car and off to its right, so the child sees the side they
  // matched as well as where the car is heading.
  vcam->followOffset = driving_tracks::kChaseOffset;
  vcam->lookAtOffset = {0, 0.5f, 0};

  BuildGround(world);
  std::vector<engine::Ref<engine::Spline>> splines;
  std::vector<engine::Spline*> tracks;
  for (int i = 0; i < 2; ++i) {
    engine::GameObject* trackObject = world.CreateObject("Track" + std::to_string(i + 1));
    auto* spline = trackObject->AddComponent<engine::Spline>();
    spline->closed = true;
    spline->points = driving_tracks::TrackPoints(i);
    spline->Rebuild();
    splines.emplace_back(spline);
    tracks.push_back(spline);
  }
  BuildRoads(world, tracks);
  BuildScenery(world);
  engine::GameObject* cars = world.CreateObject("Cars");

  // The game canvas: buttons in the fit area, markers over the whole screen.
  engine::Camera* uiCamera = UiCamera();
  engine::GameObject* canvasObject = kit::Canvas(world, "CanvasGame", kGameOrder, uiCamera);
  engine::GameObject* markers = kit::Stretched(canvasObject, "Markers");
  std::vector<engine::Ref<CircleAnime>> circles;
  // The ring is as wide as a car is long on the overview, on any screen.
  const auto& device = world.device();
  const float cameraFit = std::max(1.0f, (float(device.height) / 16) * (9 / float(device.width)));
  const float ringUnits = driving_tracks::kMarkerWorldUnits * float(device.height) /
                          (2 * driving_tracks::kOverviewOrthographicSize * cameraFit) * kit::kCanvasWidth / float(device.width);
  for (int i = 0; i < 3; ++i) {
    engine::Image* ring = kit::Image(markers, "Circle" + std::to_string(i + 1),
                                     LoadPicture(world, "ui/marker_circle.svg", ringUnits), {0, 0}, {ringUnits, ringUnits});
    ring->raycastTarget = false;
    engine::TweenScale(world.tweens(), ring->transform(), 1.15f, 0.45f)
        .SetEase(engine::Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::Yoyo)
        .SetLink(ring->gameObject()->lifeToken());
    circles.emplace_back(ring->gameObject()->AddComponent<CircleAnime>());
    ring->gameObject()->SetActive(false);
  }
  engine::GameObject* fit = kit::Stretched(canvasObject, "FitArea");
  fit->AddComponent<UguiFitRectTransform>();
  engine::Button* back = RoundButton(fit, "BackButton", "ui/button_back.svg", {110, -110}, {0, 1}, 150);
  engine::Button* camera = RoundButton(fit, "CameraButton", "ui/button_camera.svg", {-120, 150}, {1, 0}, 180);
  engine::Button* horn = RoundButton(fit, "HornButton", "ui/button_horn.svg", {120, 150}, {0, 0}, 180);
  auto* gameCanvas = canvasObject->AddComponent<UguiCanvasGame>();
  (void)gameCanvas;

  UguiCanvasConfirm* confirm = BuildConfirm(world, uiCamera);

  engine::GameObject* controllerObject = world.CreateObject("DrivingController");
  auto* controller = controllerObject->AddComponent<DrivingController>();
  for (int id = 1; id <= kVehicleCount; ++id) controller->carTemplates.push_back({std::to_string(id), "Car" + std::to_string(id)});
  controller->canvas = canvasObject->GetComponent<engine::Canvas>();
  controller->canvasConfirm = confirm;
  controller->orthoCameraGO = orthoObject;
  controller->carCameraGO = chaseObject;
  controller->vCamera = vcam;
  controller->hornBottonGO = horn->gameObject();
  controller->splines = splines;
  controller->carsT = cars;
  controller->circleAnimes = circles;

  back->onClick.Add(controller, [controller] { controller->ActionBack(); });
  back->gameObject()->AddComponent<engine::BackControl>();
  camera->onClick.Add(controller, [controller] { controller->ActionChangeCamera(); });
  horn->onClick.Add(controller, [controller] { controller->ActionHorn(); });

  // The developer's screenshot and vehicle preview keys.
  auto* tool = world.CreateObject("ScreenShot")->AddComponent<ScreenShot>();
  for (int id = 1; id <= kVehicleCount; ++id) tool->templates.push_back("CarPreview" + std::to_string(id));
}

}  // namespace Kavuri::Pondra
