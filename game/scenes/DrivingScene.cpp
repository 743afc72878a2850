// The "Driving" scene: a grassy play mat with two roads (a figure of eight
// with a bridge where it crosses itself, and a loop that touches it), houses,
// trees and a pond; the overview camera looking down on it all, the chase
// camera with its virtual camera; the game canvas with the back, camera and
// horn buttons and the three car markers; the confirm dialog; the
// DrivingController; and the car templates of all 22 vehicles, each the
// child's figure as a cut-out riding its track.
#include "engine/base/Log.h"
#include "engine/render/Font.h"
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
#include "engine/world3d/Mesh3D.h"
#include "engine/world3d/MeshRenderer3D.h"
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

#include <cmath>
#include <filesystem>
#include <mutex>
#include <unordered_map>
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
constexpr int kHorizonLayer = 1;  // camera layer of what only the chase view draws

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
// The opaque box is found once per picture; pixels made only to find it are
// dropped again (a window makes them at the size it draws them).
engine::SpritePtr CutOut(engine::World& world, const std::string& asset, float unitsWide) {
  engine::SpritePtr picture = LoadPicture(world, asset, unitsWide);
  if (!picture) return nullptr;
  const auto& tex = picture->texture();
  static std::mutex mutex;  // worlds may run side by side
  static std::unordered_map<uint64_t, engine::Rect> opaqueBoxes;  // by texture id; empty: fully transparent
  std::lock_guard lock(mutex);
  auto known = opaqueBoxes.find(tex->id());
  if (known == opaqueBoxes.end()) {
    const bool wasResident = tex->resident();
    int x0 = tex->width(), y0 = tex->height(), x1 = -1, y1 = -1;
    for (int y = 0; y < tex->height(); ++y) {
      const engine::Rgba8* row = std::as_const(*tex).Row(y);
      for (int x = 0; x < tex->width(); ++x)
        if (row[x].a > 24) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    engine::Rect box{};
    if (x1 >= x0) box = {float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1)};
    if (!wasResident) tex->Purge();
    known = opaqueBoxes.emplace(tex->id(), box).first;
  }
  if (known->second.width <= 0) return picture;
  return engine::Sprite::Create(tex, known->second, picture->pixelsPerUnit(), {0.5f, 0});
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
  for (const auto& s : spots) patches->AddDisc(s.c, s.rx, s.rz, 18, s.color);
  AddMesh(world, "Meadows", patches, engine::DrawLayer3D::Ground)->shaded = false;

  auto pond = std::make_shared<engine::Mesh3D>();
  pond->AddDisc({-3.1f, 0.01f, 4.0f}, 1.25f, 1.5f, 22, {0.98f, 0.93f, 0.72f});
  pond->AddDisc({-3.1f, 0.02f, 4.0f}, 1.05f, 1.3f, 22, {0.36f, 0.70f, 0.96f});
  pond->AddDisc({-3.35f, 0.03f, 4.35f}, 0.35f, 0.22f, 12, {0.72f, 0.9f, 1.0f});
  auto* pondRenderer = AddMesh(world, "Pond", pond, engine::DrawLayer3D::Road);
  pondRenderer->shaded = false;
}

// A house: walls, a pitched roof and a door, facing -z (towards the overview camera).
void AddHouse(engine::Mesh3D& m, Vec3 at, Vec3 size, Color wall, Color roof) {
  const Vec3 c = at + Vec3{0, size.y * 0.5f, 0};
  m.AddBox(c, size, wall, wall);
  const float hx = size.x * 0.5f + 0.12f, hz = size.z * 0.5f + 0.12f, top = at.y + size.y, peak = top + size.y * 0.7f;
  const Vec3 a{at.x - hx, top, at.z - hz}, b{at.x + hx, top, at.z - hz}, c2{at.x + hx, top, at.z + hz},
      d{at.x - hx, top, at.z + hz}, p0{at.x - hx, peak, at.z}, p1{at.x + hx, peak, at.z};
  m.AddQuad(a, b, p1, p0, roof);
  m.AddQuad(d, c2, p1, p0, roof);
  m.AddTriangle(a, d, p0, wall);
  m.AddTriangle(b, c2, p1, wall);
  const float door = size.x * 0.22f;
  m.AddQuad({at.x - door * 0.5f, at.y, at.z - size.z * 0.5f - 0.01f}, {at.x + door * 0.5f, at.y, at.z - size.z * 0.5f - 0.01f},
            {at.x + door * 0.5f, at.y + size.y * 0.6f, at.z - size.z * 0.5f - 0.01f},
            {at.x - door * 0.5f, at.y + size.y * 0.6f, at.z - size.z * 0.5f - 0.01f}, {0.55f, 0.35f, 0.22f});
  const float win = size.x * 0.16f;
  for (float side : {-1.0f, 1.0f}) {
    const float wx = at.x + side * size.x * 0.3f;
    m.AddQuad({wx - win * 0.5f, at.y + size.y * 0.45f, at.z - size.z * 0.5f - 0.01f},
              {wx + win * 0.5f, at.y + size.y * 0.45f, at.z - size.z * 0.5f - 0.01f},
              {wx + win * 0.5f, at.y + size.y * 0.8f, at.z - size.z * 0.5f - 0.01f},
              {wx - win * 0.5f, at.y + size.y * 0.8f, at.z - size.z * 0.5f - 0.01f}, {0.7f, 0.9f, 1.0f});
  }
}

void BuildScenery(engine::World& world) {
  auto houses = std::make_shared<engine::Mesh3D>();
  AddHouse(*houses, {2.2f, 0, 3.4f}, {1.5f, 1.1f, 1.2f}, {1.0f, 0.95f, 0.85f}, {0.93f, 0.36f, 0.32f});
  AddHouse(*houses, {4.3f, 0, 5.6f}, {1.3f, 1.0f, 1.1f}, {1.0f, 0.9f, 0.6f}, {0.33f, 0.55f, 0.9f});
  AddHouse(*houses, {1.8f, 0, 6.9f}, {1.2f, 0.9f, 1.0f}, {0.92f, 1.0f, 0.9f}, {0.98f, 0.62f, 0.2f});
  AddHouse(*houses, {-3.6f, 0, 10.2f}, {1.8f, 1.2f, 1.3f}, {1.0f, 0.88f, 0.9f}, {0.6f, 0.4f, 0.8f});
  AddHouse(*houses, {2.6f, 0, -9.8f}, {1.6f, 1.1f, 1.2f}, {1.0f, 0.95f, 0.85f}, {0.2f, 0.7f, 0.6f});
  AddMesh(world, "Houses", houses, engine::DrawLayer3D::Solid);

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
  int n = 0;
  for (const auto& it : items) {
    engine::GameObject* obj = world.CreateObject("Tree" + std::to_string(++n), &root->transform());
    obj->transform().localPosition = it.at;
    auto* b = obj->AddComponent<engine::Billboard3D>();
    b->sprite = it.kind == 0 ? tree : it.kind == 1 ? pine : flowers;
    b->height = it.height;
    b->followHeading = false;
    b->raycastTarget = false;
    b->shadowSize = it.kind == 2 ? Vec2{0.35f, 0.2f} : Vec2{0.45f, 0.3f};
  }
}

// ---------------------------------------------------------------- the roads

// The road along a track: asphalt, kerbs in red and white, a dashed centre
// line. Stretches on the ground lie flat under everything; the raised
// stretches of the bridge are solid, with side walls and pillars.
void BuildRoad(engine::World& world, engine::Spline& track, const std::string& name) {
  constexpr float kHalfWidth = 0.72f, kKerb = 0.14f, kStep = 0.3f;
  const Color asphalt{0.44f, 0.45f, 0.5f}, line{1, 1, 1}, red{0.95f, 0.33f, 0.3f}, side{0.62f, 0.58f, 0.55f};
  auto flat = std::make_shared<engine::Mesh3D>();
  auto raised = std::make_shared<engine::Mesh3D>();
  const float length = track.length();
  const int steps = std::max(8, int(std::ceil(length / kStep)));
  auto edge = [&](float d, float offset, float lift) {
    Vec3 p = track.PointAt(d), t = track.TangentAt(d);
    Vec3 across = Vec3::Cross(Vec3::Up(), t).Normalized();
    return p + across * offset + Vec3{0, lift, 0};
  };
  for (int i = 0; i < steps; ++i) {
    const float d0 = length * float(i) / float(steps), d1 = length * float(i + 1) / float(steps);
    const float y = std::max(track.PointAt(d0).y, track.PointAt(d1).y);
    engine::Mesh3D& m = y > 0.05f ? *raised : *flat;
    const float lift = 0.01f;
    m.AddQuad(edge(d0, -kHalfWidth, lift), edge(d1, -kHalfWidth, lift), edge(d1, kHalfWidth, lift),
              edge(d0, kHalfWidth, lift), asphalt);
    const Color kerb = (i / 2) % 2 ? red : Color::White();
    for (float s : {-1.0f, 1.0f}) {
      m.AddQuad(edge(d0, s * kHalfWidth, lift + 0.005f), edge(d1, s * kHalfWidth, lift + 0.005f),
                edge(d1, s * (kHalfWidth + kKerb), lift + 0.005f), edge(d0, s * (kHalfWidth + kKerb), lift + 0.005f),
                kerb);
    }
    if (i % 3 == 0)
      m.AddQuad(edge(d0, -0.05f, lift + 0.01f), edge(d1, -0.05f, lift + 0.01f), edge(d1, 0.05f, lift + 0.01f),
                edge(d0, 0.05f, lift + 0.01f), line);
    if (y > 0.05f) {
      for (float s : {-1.0f, 1.0f}) {
        const Vec3 a = edge(d0, s * (kHalfWidth + kKerb), lift), b = edge(d1, s * (kHalfWidth + kKerb), lift);
        m.AddQuad(a, b, {b.x, 0, b.z}, {a.x, 0, a.z}, side);
      }
      if (i % 5 == 0 && y > 0.5f) {
        const Vec3 c = track.PointAt(d0);
        m.AddBox({c.x, c.y * 0.45f, c.z}, {0.3f, c.y * 0.9f, 0.3f}, side, {0.55f, 0.5f, 0.48f});
      }
    }
  }
  AddMesh(world, name + "Road", flat, engine::DrawLayer3D::Road)->shaded = false;
  auto* bridge = AddMesh(world, name + "Bridge", raised, engine::DrawLayer3D::Solid);
  bridge->depthBias = 0.6f;  // a car on the deck draws over the deck under it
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

void BuildCar(engine::World& world, engine::GameObject& root, int id) {
  const Vehicle& v = kVehicles[id - 1];
  root.SetName("Car" + std::to_string(id));
  root.AddComponent<engine::SplineFollower>();
  auto* car = root.AddComponent<Car>();
  car->SetTemplate(id, v.speed, v.speed, v.size);
  auto* box = root.AddComponent<engine::Collider3D>();
  box->size = {0.8f, 0.7f, v.length * 0.9f};
  box->center = {0, 0.35f, 0};
  root.AddComponent<engine::CameraShakeEmitter>();
  auto* figure = root.AddComponent<engine::Billboard3D>();
  figure->sprite = CutOut(world, "figures/" + std::to_string(id) + ".svg", 300);
  if (figure->sprite) {
    const Vec2 size = figure->sprite->worldSize();
    figure->height = v.length * size.y / size.x;
  }
  figure->shadowSize = {0.5f, v.length * 0.5f};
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
  for (int id = 1; id <= kVehicleCount; ++id)
    world.RegisterTemplate("Car" + std::to_string(id), [id](engine::World& w, engine::GameObject& root) { BuildCar(w, root, id); });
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
  vcam->followOffset = {0, 2.3f, -4.4f};
  vcam->lookAtOffset = {0, 0.7f, 0};

  BuildGround(world);
  std::vector<engine::Ref<engine::Spline>> splines;
  for (int i = 0; i < 2; ++i) {
    engine::GameObject* trackObject = world.CreateObject("Track" + std::to_string(i + 1));
    auto* spline = trackObject->AddComponent<engine::Spline>();
    spline->closed = true;
    spline->points = driving_tracks::TrackPoints(i);
    spline->Rebuild();
    BuildRoad(world, *spline, trackObject->name());
    splines.emplace_back(spline);
  }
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
  for (int id = 1; id <= kVehicleCount; ++id) tool->templates.push_back("Car" + std::to_string(id));
}

}  // namespace Kavuri::Pondra
