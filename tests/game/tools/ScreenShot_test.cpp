// The developer screenshot tool: Left Shift + G captures, Left Shift + C
// steps through the preview templates.
#include "engine/backends/Backend.h"
#include "engine/input/Keyboard.h"
#include "engine/render/Texture.h"
#include "engine/world2d/Camera.h"
#include "game/tools/ScreenShot.h"
#include "tests/support/TestWorld.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace engine;

namespace {

// Drives the capture tool through simulated keys and judges it by the PNG files it leaves and the
// template object it shows. The constructor sets up a camera, the tool, a fixed clock and two
// empty templates; Press then feeds in a key combination and Pngs reads the output folder back.
// The last test leaves the tool out and checks how the keyboard reports a press that falls between
// frames.
class ScreenShotTest : public ::testing::Test {
protected:
  ScreenShotTest() {
    InstallEngineServices(world);
    auto* cam = world.CreateObject("Camera")->AddComponent<Camera>();
    cam->backgroundColor = {0.2f, 0.6f, 1.0f, 0.5f};  // half transparent
    tool = world.CreateObject("ScreenShot")->AddComponent<ScreenShot>();
    tool->localTime = [this] { return now; };
    // std::tm counts years from 1900 and months from 0, so tm_mon 11 is December. The single-digit
    // hour, minute and second make the zero padding of the file name visible: 09-05-07.
    now.tm_year = 2026 - 1900, now.tm_mon = 11, now.tm_mday = 24, now.tm_hour = 9, now.tm_min = 5, now.tm_sec = 7;
    world.RegisterTemplate("Preview1", [](World&, GameObject&) {});
    world.RegisterTemplate("Preview2", [](World&, GameObject&) {});
  }
  // Keys held down for one frame, then released.
  void Press(std::initializer_list<Key> keys) {
    auto& kb = Keyboard::Of(world);
    for (Key k : keys) kb.KeyDown(k);
    // All keys go down before the frame, so the tool meets the whole combination at once. The
    // second frame, after the release, lets the next Press count as a new press and not as a key
    // still held.
    world.StepFrames(1);
    for (Key k : keys) kb.KeyUp(k);
    world.StepFrames(1);
  }
  std::vector<std::filesystem::path> Pngs() {
    std::vector<std::filesystem::path> out;
    for (auto& e : std::filesystem::directory_iterator(tool->OutputFolder()))
      if (e.path().extension() == ".png") out.push_back(e.path());
    return out;
  }

  testing_support::TestWorld tw;
  World& world = tw.world();
  ScreenShot* tool = nullptr;
  std::tm now{};
};

TEST_F(ScreenShotTest, ShiftGWritesThePngNamedByTheLocalTimeWithItsAlpha) {
  EXPECT_EQ(tool->OutputFolder(), world.dataDir()) << "no writable assets folder beside the test program";
  Press({Key::LeftShift, Key::G});
  auto files = Pngs();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "2026-12-24_09-05-07.png");
  auto png = Texture::FromSurface(IMG_Load(files[0].c_str()));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width(), world.device().width);
  // The background alpha 0.5 is 127.5 of 255, hence 128 give or take 2; an opaque capture would
  // read 255.
  EXPECT_NEAR(png->GetPixel(10, 10).a, 128, 2) << "the rendered alpha is kept";
}

TEST_F(ScreenShotTest, TwoCapturesInOneSecondShareTheNameAndTheLaterWins) {
  Press({Key::LeftShift, Key::G});
  auto first = std::filesystem::last_write_time(Pngs().at(0));
  // An opaque red camera makes the two captures differ: red is 0.2 * 255 = 51 in the first and 255
  // in the second. The pixel decides, as the file times may be equal.
  world.CreateObject("Cover")->AddComponent<Camera>()->backgroundColor = {1, 0, 0, 1};
  Press({Key::LeftShift, Key::G});
  auto files = Pngs();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_GE(std::filesystem::last_write_time(files[0]), first);
  auto png = Texture::FromSurface(IMG_Load(files[0].c_str()));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->GetPixel(10, 10).r, 255) << "the second capture overwrote the first";
}

TEST_F(ScreenShotTest, KeysWithoutLeftShiftDoNothingAndBothWithShiftCaptureAndStep) {
  tool->templates = {"Preview1", "Preview2"};
  Press({Key::G});
  Press({Key::C});
  Press({Key::RightShift, Key::G});
  EXPECT_TRUE(Pngs().empty());
  EXPECT_EQ(tool->shown(), nullptr);
  Press({Key::LeftShift, Key::G, Key::C});
  EXPECT_EQ(Pngs().size(), 1u);
  ASSERT_NE(tool->shown(), nullptr);
  EXPECT_EQ(tool->shown()->transform().position(), ScreenShot::kPosePosition);
  EXPECT_NEAR(tool->shown()->transform().eulerAngles().y, 340, 1e-3f);
}

TEST_F(ScreenShotTest, TheTemplatesAreWalkedOnceAndAnEmptyListShowsNothing) {
  Press({Key::LeftShift, Key::C});
  EXPECT_EQ(tool->shown(), nullptr);
  tool->templates = {"Preview1", "Preview2"};
  Press({Key::LeftShift, Key::C});
  GameObject* first = tool->shown();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name(), "Preview1");
  Press({Key::LeftShift, Key::C});
  EXPECT_EQ(tool->shown()->name(), "Preview2");
  Press({Key::LeftShift, Key::C});
  EXPECT_EQ(tool->shown(), nullptr) << "after the last the shortcut only clears";
  EXPECT_EQ(world.Find("Preview2"), nullptr);
  Press({Key::LeftShift, Key::C});
  // Two steps show the templates, the third clears, and the fourth changes nothing: the index
  // rests at 2, the list's size, and does not wrap to 0.
  EXPECT_EQ(tool->templateIndex(), 2);
}

TEST(Keyboard, AKeyPressedAndReleasedBetweenFramesStillCountsAsDownInTheNext) {
  testing_support::TestWorld tw{{.useDataDir = false}};
  auto& kb = Keyboard::Of(tw.world());
  kb.KeyDown(Key::G);
  kb.KeyUp(Key::G);
  tw.world().StepFrames(1);
  // The press is kept until a frame has seen it, though the key is already up, and is gone one
  // frame later.
  EXPECT_TRUE(kb.GetKeyDown(Key::G));
  tw.world().StepFrames(1);
  EXPECT_FALSE(kb.GetKeyDown(Key::G));
  EXPECT_FALSE(kb.GetKey(Key::G));
  EXPECT_EQ(KeyFromName("leftshift"), Key::LeftShift);
  EXPECT_EQ(KeyFromName("g"), Key::G);
  EXPECT_FALSE(KeyFromName("F13").has_value());
}

}  // namespace
