// The 3D world: tracks and followers, box contacts, ray hits, the camera
// rig with its shake, and the render pass's order and clipping.
#include "engine/backends/Backend.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/RenderSystem.h"
#include "engine/world2d/Camera.h"
#include "engine/world3d/Billboard3D.h"
#include "engine/world3d/CameraBrain.h"
#include "engine/world3d/CameraRig.h"
#include "engine/world3d/CameraShakeEmitter.h"
#include "engine/world3d/Collider3D.h"
#include "engine/world3d/ExtrudedPicture3D.h"
#include "engine/world3d/MeshRenderer3D.h"
#include "engine/render/Renderer.h"
#include "engine/world3d/Physics3D.h"
#include "engine/world3d/Spline.h"
#include "engine/world3d/SplineFollower.h"
#include "engine/world3d/VirtualCamera.h"
#include "engine/world3d/World3DPass.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace engine {
// Colours print as numbers in failure messages.
inline void PrintTo(const Rgba8& c, std::ostream* os) {
  *os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace engine

using namespace engine;

namespace {

// Each test gets a fresh world with the engine services installed and builds its own objects.
// World3DPictureTest below adds a camera and a renderer for the tests that read pixels.
class World3DTest : public ::testing::Test {
protected:
  World3DTest() { InstallEngineServices(world); }

  // Rebuild comes last because it has to see both the points and the closed flag; the length and
  // positions read afterwards depend on it.
  Spline* MakeSpline(std::vector<Vec3> points, bool closed) {
    auto* s = world.CreateObject("Track")->AddComponent<Spline>();
    s->points = std::move(points);
    s->closed = closed;
    s->Rebuild();
    return s;
  }
  // Spaces n points evenly by angle in the XZ plane, from +x towards +z. With n = 16 the step is
  // 22.5 degrees, so point 4 is (0, 0, r). The first point is not repeated at the end, so only a
  // closed spline covers the last gap.
  std::vector<Vec3> Circle(float r, int n) {
    std::vector<Vec3> p;
    for (int i = 0; i < n; ++i) {
      float a = float(i) / float(n) * 2 * kPi;
      p.push_back({std::cos(a) * r, 0, std::sin(a) * r});
    }
    return p;
  }

  // Must stay above the reference below: members are initialised in declaration order, and world
  // binds to what tw holds. The constructor body runs after both.
  testing_support::TestWorld tw{{.useDataDir = false}};
  World& world = tw.world();
};

// Records what its object's colliders report.
class CollisionLog : public Component, public ICollisionHandler3D {
public:
  // Keeps a copy of each report, so a test can check both how often a contact started and where it
  // was.
  std::vector<Collision3D> enters;
  int exits = 0;
  void OnCollisionEnter(const Collision3D& c) override { enters.push_back(c); }
  void OnCollisionExit(const Collision3D&) override { ++exits; }
};

TEST_F(World3DTest, ASplineIsMeasuredInWorldUnitsAndAClosedOneWraps) {
  // The uneven gaps of 4 and 6 tell distance from point index. Distance 7 is halfway through the
  // second gap, at z = 7, while 70 % of the way by index would give 4 + 0.4 * 6 = 6.4.
  Spline* line = MakeSpline({{0, 0, 0}, {0, 0, 4}, {0, 0, 10}}, false);
  EXPECT_NEAR(line->length(), 10, 1e-3f);
  EXPECT_NEAR(line->PointAt(7).z, 7, 0.02f);
  EXPECT_NEAR(line->PointAt(25).z, 10, 1e-3f) << "an open track clamps";
  Spline* ring = MakeSpline(Circle(5, 16), true);
  // Tight enough to tell a curve from straight chords: the circle measures 31.42, but a polygon
  // through the same 16 points only about 31.21, which is outside the tolerance of 0.05.
  EXPECT_NEAR(ring->length(), 2 * kPi * 5, 0.05f);
  // The wrap period is the spline's own measured length, not the ideal circumference, so the two
  // laps compared below meet within 1e-3.
  const float L = ring->length();
  EXPECT_LT((ring->PointAt(3) - ring->PointAt(3 + L)).Length(), 1e-3f);
  EXPECT_LT((ring->PointAt(-1) - ring->PointAt(L - 1)).Length(), 1e-3f);
  // NearestDistance undoes PointAt. 12.5 lies within the first lap, so the answer needs no
  // unwrapping before it is compared.
  const float d = ring->NearestDistance(ring->PointAt(12.5f));
  EXPECT_NEAR(d, 12.5f, 0.1f);
}

TEST_F(World3DTest, TheFollowerPlacesAndTurnsItsObjectAndWrapsAtTheEnd) {
  Spline* ring = MakeSpline(Circle(5, 16), true);
  auto* o = world.CreateObject("Car");
  auto* f = o->AddComponent<SplineFollower>();
  // Set before there is a track on purpose: SetSpline must then apply the kept position at once,
  // with no frame stepped.
  f->SetPosition(3);
  EXPECT_EQ(o->transform().position(), Vec3{}) << "without a track the position is only kept";
  f->SetSpline(ring);
  EXPECT_LT((o->transform().position() - ring->PointAt(3)).Length(), 1e-4f);
  EXPECT_GT(Vec3::Dot(o->transform().forward(), ring->TangentAt(3)), 0.999f);
  // Two units past the end of a closed track come back as position 2, not as length + 2.
  f->SetAbsolutePosition(ring->length() + 2);
  EXPECT_NEAR(f->position(), 2, 1e-3f);
  // In Relative mode position() reads as a share of the length, while SetAbsolutePosition still
  // takes world units: half the length in gives 0.5 out.
  f->positionMode = SplineFollower::PositionMode::Relative;
  f->SetAbsolutePosition(ring->length() * 0.5f);
  EXPECT_NEAR(f->position(), 0.5f, 1e-4f);
  EXPECT_LT((o->transform().position() - ring->PointAt(ring->length() * 0.5f)).Length(), 1e-3f);
}

TEST_F(World3DTest, OverlappingBoxesTellBothObjectsOnceWithAContactBetweenThem) {
  // Builds a box 2 long on z, so it reaches 1 ahead of and behind its object, with a log on the
  // same object to receive the reports.
  auto make = [&](const char* name, Vec3 at, float yaw) {
    GameObject* o = world.CreateObject(name);
    o->transform().SetPosition(at);
    o->transform().SetEulerAngles({0, yaw, 0});
    o->AddComponent<Collider3D>()->size = {1, 1, 2};
    return o->AddComponent<CollisionLog>();
  };
  CollisionLog* a = make("A", {0, 0, 0}, 0);
  // A covers z from -1 to 1 and B from 0.8 to 2.8. The half turn leaves B's extent as it is but
  // points its local +z at A, so the contact has to lie ahead of both objects.
  CollisionLog* b = make("B", {0, 0, 1.8f}, 180);  // head-on: fronts overlap by 0.2
  world.StepFrames(1);
  ASSERT_EQ(a->enters.size(), 1u);
  ASSERT_EQ(b->enters.size(), 1u);
  EXPECT_EQ(a->enters[0].gameObject, b->gameObject());
  EXPECT_EQ(b->enters[0].gameObject, a->gameObject());
  // The contact point is in world space; InverseTransformPoint brings it into each object's own
  // frame, where a positive z means ahead, whichever way the object is turned.
  const Vec3 p = a->enters[0].GetContact(0).point;
  EXPECT_GT(a->transform().InverseTransformPoint(p).z, 0) << "ahead of A";
  EXPECT_GT(b->transform().InverseTransformPoint(b->enters[0].GetContact(0).point).z, 0) << "ahead of B";
  world.StepFrames(10);
  EXPECT_EQ(a->enters.size(), 1u) << "a lasting overlap starts once";
  // B now starts at z = 4, well clear of A's end at 1. The frame stepped while they are apart is
  // what ends the contact and lets the next overlap count as a new one.
  b->transform().SetPosition({0, 0, 5});
  world.StepFrames(1);
  EXPECT_EQ(a->exits, 1);
  b->transform().SetPosition({0, 0, 1.8f});
  world.StepFrames(1);
  EXPECT_EQ(a->enters.size(), 2u) << "touching again is a new crash";
}

TEST_F(World3DTest, CollidersOfOneBodyNeverCollideAndADeckOverheadIsClear) {
  GameObject* car = world.CreateObject("Car");
  car->AddComponent<Collider3D>();
  auto* log = car->AddComponent<CollisionLog>();
  // The child sits at its parent's origin, so the two boxes overlap completely. Only their
  // belonging to one body keeps the log empty.
  GameObject* part = car->CreateChild("Part");
  part->AddComponent<Collider3D>();
  GameObject* bridge = world.CreateObject("Deck");
  // The deck is 0.6 thick, so its underside is at 1.333 - 0.3 = 1.033. That leaves a gap of about
  // 0.53 above the car's box.
  bridge->transform().SetPosition({0, 1.333f, 0});
  bridge->AddComponent<Collider3D>()->size = {1, 0.6f, 1};
  world.StepFrames(2);
  EXPECT_TRUE(log->enters.empty()) << "its own part and a deck 1.333 above (box tops at 0.5 and 1.033) touch nothing";
}

TEST_F(World3DTest, ARayHitsTheNearestBoxItEnters) {
  GameObject* near = world.CreateObject("Near");
  near->transform().SetPosition({0, 0, 5});
  near->AddComponent<Collider3D>();
  GameObject* far = world.CreateObject("Far");
  far->transform().SetPosition({0, 0, 9});
  far->AddComponent<Collider3D>();
  RaycastHit3D hit;
  ASSERT_TRUE(Physics3D::Of(world).Raycast(world, {0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject(), near);
  // The distance runs to the face the ray enters, not to the box's centre: the centre is at 5 and
  // the half size is 0.5, which gives 4.5.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  // At x = 3 the ray passes both boxes, which reach only to x = 0.5.
  EXPECT_FALSE(Physics3D::Of(world).Raycast(world, {3, 0, 0}, {0, 0, 1}, hit));
  // The limit of 4 falls short of the near face at 4.5, so the same ray that hit above now reports
  // nothing.
  EXPECT_FALSE(Physics3D::Of(world).Raycast(world, {0, 0, 0}, {0, 0, 1}, hit, 4)) << "beyond the distance asked";
}

TEST_F(World3DTest, APressOnABoxThroughAPerspectiveCameraReachesItsHandlers) {
  struct Presses : Component, IPointerDownHandler {
    int downs = 0;
    void OnPointerDown(PointerEventData&) override { ++downs; }
  };
  GameObject* camObject = world.CreateObject("Camera");
  camObject->transform().SetPosition({0, 0, -10});
  auto* cam = camObject->AddComponent<Camera>();
  cam->orthographic = false;
  cam->isMain = true;
  GameObject* box = world.CreateObject("Box");
  box->AddComponent<Collider3D>();
  auto* presses = box->AddComponent<Presses>();
  // The box's centre is projected to pixels, so the press lands on it whatever the size of the
  // test device's screen.
  Vec3 screen = cam->WorldToScreenPoint({0, 0, 0});
  auto& input = InputSystem::Of(world);
  input.PointerDown(screen.x, screen.y);
  input.PointerUp(screen.x, screen.y);
  world.StepFrames(1);
  EXPECT_EQ(presses->downs, 1);
  // The count is cumulative, so staying at 1 proves that this second press, 300 pixels to the
  // right, reached no handler.
  input.PointerDown(screen.x + 300, screen.y);
  input.PointerUp(screen.x + 300, screen.y);
  world.StepFrames(1);
  EXPECT_EQ(presses->downs, 1) << "beside the box";
}

TEST_F(World3DTest, TheVirtualCameraTakesItsFirstTargetAtOnceThenEasesAfterIt) {
  GameObject* target = world.CreateObject("Target");
  GameObject* camObject = world.CreateObject("Camera");
  camObject->AddComponent<Camera>()->orthographic = false;
  // Shake is off so that the positions compared below come from the follow alone.
  camObject->AddComponent<CameraBrain>()->receiveShake = false;
  auto* vcam = world.CreateObject("VCam")->AddComponent<VirtualCamera>();
  vcam->followOffset = {0, 2, -4};
  vcam->Follow(target);
  vcam->LookAt(target);
  world.StepFrames(1);
  EXPECT_LT((camObject->transform().position() - Vec3{0, 2, -4}).Length(), 1e-4f);
  // The goal jumps to x = 10. One frame later the camera must have left 0 without reaching 10,
  // which rules out both a frozen camera and one that snaps to its target.
  target->transform().SetPosition({10, 0, 0});
  world.StepFrames(1);
  const float x1 = camObject->transform().position().x;
  EXPECT_GT(x1, 0);
  EXPECT_LT(x1, 10) << "damped";
  world.StepSeconds(4);
  EXPECT_NEAR(camObject->transform().position().x, 10, 0.01f);
  // The aim point includes lookAtOffset, so the expected direction must add it too. A dot product
  // above 0.999 keeps the view within about 2.6 degrees of it.
  Vec3 toTarget = (target->transform().position() + vcam->lookAtOffset - camObject->transform().position()).Normalized();
  EXPECT_GT(Vec3::Dot(camObject->transform().forward(), toTarget), 0.999f);
}

TEST_F(World3DTest, AnEnabledShakeEmitterShakesTheViewOnACollisionAndADisabledOneDoesNot) {
  GameObject* camObject = world.CreateObject("Camera");
  camObject->AddComponent<Camera>();
  camObject->AddComponent<CameraBrain>();
  world.CreateObject("VCam")->AddComponent<VirtualCamera>();
  GameObject* car = world.CreateObject("Car");
  car->AddComponent<Collider3D>();
  auto* emitter = car->AddComponent<CameraShakeEmitter>();
  emitter->SetEnabled(false);
  GameObject* other = world.CreateObject("Other");
  other->transform().SetPosition({0, 0, 5});
  other->AddComponent<Collider3D>();
  // This frame runs with the boxes apart and lets the camera settle, so rest is the unshaken
  // position that the later comparisons use.
  world.StepFrames(1);
  const Vec3 rest = camObject->transform().position();
  // The boxes now overlap by half a unit. This is a real collision, so the unmoved camera is down
  // to the disabled emitter.
  other->transform().SetPosition({0, 0, 0.5f});
  world.StepFrames(3);
  EXPECT_EQ(emitter->emitted(), 0);
  EXPECT_EQ(camObject->transform().position(), rest);
  // A lasting overlap starts only once, so the boxes must part for a frame before they can collide
  // again. The emitter is enabled while they are apart and so gets a whole new collision.
  other->transform().SetPosition({0, 0, 5});
  world.StepFrames(1);
  emitter->SetEnabled(true);
  other->transform().SetPosition({0, 0, 0.5f});
  world.StepFrames(3);
  EXPECT_EQ(emitter->emitted(), 1);
  EXPECT_GT((camObject->transform().position() - rest).Length(), 0.01f);
  world.StepSeconds(1);
  EXPECT_LT((camObject->transform().position() - rest).Length(), 1e-5f) << "the shake dies out";
}

TEST_F(World3DTest, FacesDrawFarToNearAndWhatIsBehindTheCameraIsCut) {
  GameObject* camObject = world.CreateObject("Camera");
  auto* cam = camObject->AddComponent<Camera>();
  cam->orthographic = false;
  cam->isMain = true;
  auto quad = [&](float z, Color c) {
    auto m = std::make_shared<Mesh3D>();
    m->AddQuad({-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}, c);
    auto* r = world.CreateObject("Quad")->AddComponent<MeshRenderer3D>();
    r->mesh = m;
    // Shading is off so that the mesh colours reach the draw list unchanged and can be compared
    // exactly.
    r->shaded = false;
  };
  // Made before the far quad, so drawing in order of creation would put red first and fail; only
  // sorting by depth gives blue and then red.
  quad(5, {1, 0, 0, 1});  // near, red, made first
  quad(9, {0, 0, 1, 1});  // far, blue
  quad(-3, {0, 1, 0, 1}); // behind the camera
  // A big floor reaching behind the camera is cut at the near plane.
  auto floor = std::make_shared<Mesh3D>();
  floor->AddQuad({-50, -2, -50}, {50, -2, -50}, {50, -2, 50}, {-50, -2, 50}, {1, 1, 1, 1});
  auto* fr = world.CreateObject("Floor")->AddComponent<MeshRenderer3D>();
  fr->mesh = floor;
  fr->layer = DrawLayer3D::Ground;
  fr->shaded = false;
  // Build yields the draw list without drawing it, so the order and the clipped corners can be
  // checked without reading pixels.
  const DrawList& list = RenderSystem::Of(world).Build();
  std::vector<Rgba8> order;
  for (const DrawItem& item : list.items())
    if (item.kind == DrawItem::Kind::Quad) order.push_back(item.color);
  // Only a lower bound, because a face may take more than one item. The checks therefore look at
  // the two ends of the list, and the assert keeps the size() - 2 index in range.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order.front(), (Rgba8{255, 255, 255, 255})) << "the ground layer first";
  EXPECT_EQ(order[order.size() - 2], (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(order.back(), (Rgba8{255, 0, 0, 255}));
  for (auto& c : order) EXPECT_NE(c, (Rgba8{0, 255, 0, 255})) << "nothing from behind the camera";
  const float w = float(world.device().width);
  // Projection divides by depth, so a floor corner close to the camera's plane would land
  // enormously far off screen if it were not cut. Four screen widths leaves room for ordinary
  // overhang.
  for (const DrawItem& item : list.items())
    for (const DrawVertex& v : item.v) EXPECT_LT(std::fabs(v.x), 4 * w) << "clipped floor corners stay near the screen";
}

TEST_F(World3DTest, ACutOutStandsOnItsFootFacesTheCameraAndMirrorsToItsHeading) {
  GameObject* camObject = world.CreateObject("Camera");
  camObject->transform().SetPosition({0, 1, -10});
  auto* cam = camObject->AddComponent<Camera>();
  cam->orthographic = false;
  cam->isMain = true;
  auto texture = Texture::Create(40, 20, "figure");
  GameObject* car = world.CreateObject("Car");
  auto* b = car->AddComponent<Billboard3D>();
  // 40 x 20 pixels at 10 per unit make 4 x 2 units, and the height of 1 set below scales that to 2
  // x 1. The pivot at the middle of the bottom edge is the foot.
  b->sprite = Sprite::Create(texture, 10, {0.5f, 0});
  b->height = 1;
  Vec3 corners[4];
  // Starts as true so that the first check fails if WorldCorners leaves it unwritten.
  bool mirrored = true;
  car->transform().SetEulerAngles({0, 90, 0});  // heading +x: right on the screen
  ASSERT_TRUE(b->WorldCorners(cam->View(), corners, mirrored));
  EXPECT_FALSE(mirrored);
  EXPECT_NEAR((corners[1] - corners[0]).Length(), 2, 1e-4f) << "full width seen from the side";
  EXPECT_NEAR(corners[3].y - corners[0].y, 1, 1e-4f);
  EXPECT_NEAR((corners[0] + corners[1]).x * 0.5f, 0, 1e-5f) << "foot at the object";
  car->transform().SetEulerAngles({0, -90, 0});
  b->WorldCorners(cam->View(), corners, mirrored);
  EXPECT_TRUE(mirrored);
  car->transform().SetEulerAngles({0, 0, 0});  // driving away from the camera
  b->WorldCorners(cam->View(), corners, mirrored);
  // Seen from behind, the picture does not shrink to a line: its width of 2 stops at the share
  // minTurnWidth.
  EXPECT_NEAR((corners[1] - corners[0]).Length(), 2 * b->minTurnWidth, 0.01f);
}

// A toy's side view, 100 x 50 pixels: a red body over the top 70 %, two
// dark wheels under it at the corners, nothing between them.
SpritePtr ToyPicture() {
  auto texture = Texture::Create(100, 50, "toy");
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      // Row 0 is the top. At 50 pixels per unit, 35 rows of body leave its underside 0.3 above the
      // ground, and wheels 20 rows high reach up to 0.4.
      const bool body = y < 35;
      const bool wheel = y >= 30 && ((x >= 10 && x < 30) || (x >= 70 && x < 90));
      // The wheel is tested first because rows 30 to 34 belong to both; there the wheel's dark
      // colour wins over the red.
      if (wheel) texture->SetPixel(x, y, {60, 50, 45, 255});
      else if (body) texture->SetPixel(x, y, {230, 40, 40, 255});
    }
  return Sprite::Create(texture, 50, {0.5f, 0});
}

class World3DPictureTest : public World3DTest {
protected:
  World3DPictureTest() {
    auto* camObject = world.CreateObject("Camera");
    camera = camObject->AddComponent<Camera>();
    camera->orthographic = false;
    camera->isMain = true;
    // The same blue as kBlue, so a pixel that nothing was drawn on can be recognised exactly.
    camera->backgroundColor = {0, 0, 1, 1};
    // The image has the device's size, so the pixels from WorldToScreenPoint index it directly.
    renderer = CreateOffscreenRenderer(world.device().width, world.device().height);
  }
  void LookFrom(Vec3 eye, Vec3 at) {
    camera->transform().SetPosition(eye);
    // Aims from where the camera stands, so the position has to be set first.
    camera->transform().LookAt(at);
  }
  // The drawn colour of a world point.
  Rgba8 At(Vec3 p) {
    // Renders anew on each call, so the pixel shows the present transforms. Fades are also updated
    // by this render, and some tests call At for that alone. The colour read is that of whatever
    // is drawn foremost at the pixel, not necessarily the thing at p.
    RenderSystem::Of(world).Render(*renderer);
    const Vec3 s = camera->WorldToScreenPoint(p);
    return renderer->ReadPixel(int(s.x), int(s.y));
  }
  ExtrudedPicture3D* Toy(Vec3 at) {
    GameObject* o = world.CreateObject("Toy");
    o->transform().SetPosition(at);
    auto* body = o->AddComponent<ExtrudedPicture3D>();
    body->sprite = ToyPicture();
    body->height = 1;  // 2 long
    body->width = 1;
    body->rimDepth = 0.2f;
    return body;
  }

  Camera* camera = nullptr;
  std::unique_ptr<Renderer> renderer;
};

// Ratios instead of an exact colour let shaded walls pass: the body's (230, 40, 40) at half
// brightness is (115, 20, 20) and still counts.
bool Reddish(Rgba8 c) { return c.r > 100 && c.r > 2 * c.g && c.r > 2 * c.b; }
// The wheels' (60, 50, 45) pass with room to spare, while the blue background fails on its blue
// channel.
bool Dark(Rgba8 c) { return c.r < 90 && c.g < 90 && c.b < 90; }
const Rgba8 kBlue{0, 0, 255, 255};

TEST_F(World3DPictureTest, AnExtrudedPictureIsWalledInItsOwnColoursAndItsWheelsStandApart) {
  ExtrudedPicture3D* toy = Toy({});
  EXPECT_NEAR(toy->length(), 2, 1e-5f);
  // From behind: the back of the body in its red, the rear wheels at the
  // two sides only, the background between them.
  LookFrom({0, 0.6f, -5}, {0, 0.5f, 0});
  EXPECT_PRED1(Reddish, At({0, 0.7f, -1}));
  // The toy's tail is at z = -1 and the rear wheel starts at pixel column 10, or 0.2 further on,
  // so z = -0.8 is the wheel's back. x = 0.42 lies within the rim's 0.2 of the side at 0.5.
  EXPECT_PRED1(Dark, At({0.42f, 0.1f, -0.8f}));
  EXPECT_PRED1(Dark, At({-0.42f, 0.1f, -0.8f}));
  EXPECT_EQ(At({0, 0.1f, -0.8f}), kBlue) << "seen under the body, between the wheels";
  // From the side: the picture itself, its nose (right edge) ahead.
  LookFrom({5, 0.5f, 0}, {0, 0.5f, 0});
  EXPECT_EQ(At({0.5f, 0.8f, 0}), (Rgba8{230, 40, 40, 255}));
  // z = 0.6 is 1.6 from the tail, so pixel column 80, inside the front wheel's 70 to 89. The probe
  // at z = 0 below falls on column 50, between the wheels.
  EXPECT_PRED1(Dark, At({0.5f, 0.12f, 0.6f})) << "the front wheel, where the picture has it";
  EXPECT_EQ(At({0.5f, 0.12f, 0}), kBlue);
}

TEST_F(World3DPictureTest, SceneryCoveringABodyKeptInSightFadesAtOnceAndComesBack) {
  ExtrudedPicture3D* toy = Toy({});
  toy->keepInSight = true;
  auto tree = [&](const char* name, Vec3 at) {
    GameObject* o = world.CreateObject(name);
    o->transform().SetPosition(at);
    auto* b = o->AddComponent<Billboard3D>();
    auto green = Texture::Create(8, 8, "leaves");
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) green->SetPixel(x, y, {0, 255, 0, 255});
    b->sprite = Sprite::Create(green, 8, {0.5f, 0});
    // The square picture becomes 1.2 wide as well, so each tree covers 0.6 to either side of its
    // foot. Front stands across the view of the toy, and Aside, from x = 0.7 outwards, leaves it
    // open.
    b->height = 1.2f;
    b->followHeading = false;
    b->fadeWhenInWay = true;
    return b;
  };
  Billboard3D* front = tree("Front", {0, 0, -2.5f});
  Billboard3D* aside = tree("Aside", {1.3f, 0, -2.5f});
  LookFrom({0, 1, -6}, {0, 0.5f, 0});
  // Must come before the fades are read, since this render is what sets them.
  const Rgba8 seen = At({0, 0.6f, 0});
  EXPECT_FLOAT_EQ(front->fade(), World3DPass::kInWayAlpha);
  EXPECT_FLOAT_EQ(aside->fade(), 1);
  EXPECT_GT(seen.r, 120) << "the red body shows through the faded tree";
  front->transform().SetPosition({-1.3f, 0, -2.5f});
  // Half the time back leaves the fade part way. The full period stepped further down makes one
  // and a half in all, enough to reach 1.
  world.StepSeconds(World3DPass::kFadeBackSeconds / 2);
  At({});
  EXPECT_GT(front->fade(), World3DPass::kInWayAlpha);
  EXPECT_LT(front->fade(), 1);
  world.StepSeconds(World3DPass::kFadeBackSeconds);
  At({});
  EXPECT_FLOAT_EQ(front->fade(), 1);

  // A camera of the rig keeps in sight only the body it follows.
  front->transform().SetPosition({0, 0, -2.5f});
  camera->gameObject()->AddComponent<CameraBrain>()->receiveShake = false;
  auto* vcam = world.CreateObject("VCam")->AddComponent<VirtualCamera>();
  vcam->followOffset = {0, 1, -6};
  vcam->lookAtOffset = {0, 0.5f, 0};
  GameObject* other = world.CreateObject("Other");
  other->transform().SetPosition({0, 0, 30});
  vcam->Follow(other);
  vcam->LookAt(toy->gameObject());
  world.StepFrames(1);
  At({});
  EXPECT_FLOAT_EQ(front->fade(), 1) << "the toy is not the followed one";
  vcam->Follow(toy->gameObject());
  // Following the toy with these offsets gives the view LookFrom set up earlier, from (0, 1, -6)
  // towards (0, 0.5, 0). The cut brings the camera there within the single frame stepped, instead
  // of easing over.
  vcam->Cut();
  world.StepFrames(1);
  At({});
  EXPECT_FLOAT_EQ(front->fade(), World3DPass::kInWayAlpha);
}

}  // namespace
