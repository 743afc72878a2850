// The language adjusters of images and text labels, in Japanese, English and
// French, on Android and elsewhere, the loading caption's language, and the
// invisible touch detector.
#include "engine/backends/Backend.h"
#include "engine/render/Font.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RenderSystem.h"
#include "engine/ui/Text.h"
#include "game/scenes/SceneKit.h"
#include "game/ui/UguiImageAdjuster.h"
#include "game/ui/UguiTextAdjuster.h"
#include "game/ui/UguiTouchDetector.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace Kavuri::Pondra;
using testing_support::GameWorld;
using testing_support::GameWorldOptions;

namespace {

// The whole game, so that the language comes from GameManager.
GameWorldOptions Launch(const char* language, const char* device) {
  // Language and device are fixed in the options before the game is built, since the adjusters'
  // choice of text and font depends on both.
  GameWorldOptions o;
  o.world.language = language;
  o.world.device = device;
  o.world.useDataDir = false;
  return o;
}

// Builds one canvas in the running game and runs the adjusters' first frame.
template <class Build>
void BuildAndRun(GameWorld& game, Build build) {
  // The template is made and instantiated within this call because the lambda holds build by
  // reference; instantiating Adjusted later would use a builder that is gone. Whatever build sets
  // on an adjuster is in place before the frames below run.
  game->RegisterTemplate("Adjusted", [&](World& w, GameObject& root) {
    build(kit::Canvas(w, "Adjusted", 50, nullptr, &root.transform()));
  });
  game->Instantiate("Adjusted");
  game.StepFrames(2);
}

// One row of the label table. The three flags tell which optional texts the adjuster is given;
// expected is the text on the label afterwards, and englishFont whether the label ends up with the
// adjuster's font.
struct TextCase {
  const char* name;
  const char* language;
  const char* device;
  bool englishText, androidJapanese, androidEnglish;
  const char* expected;
  bool englishFont;
};
// Test names and failure messages show the case by its name.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Each row gets a game of its own, as language and device are chosen at launch.
class UguiTextAdjusterTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(UguiTextAdjusterTest, TheLabelShowsTheTextForItsLanguageAndPlatform) {
  const TextCase& c = GetParam();
  GameWorld game(Launch(c.language, c.device));
  // This font is compared by pointer, so it has to be one the label does not hold from the start;
  // the Japanese rows expect the label to stay without it.
  auto english = Font::Default();
  Text* label = nullptr;
  BuildAndRun(game, [&](GameObject* canvas) {
    label = kit::Label(canvas, "Label", "scene", 40, Color::Black(), {0, 0}, {400, 100});
    auto* adjuster = label->gameObject()->AddComponent<UguiTextAdjuster>();
    adjuster->englishFont = english;
    // A text left unset counts as not given. Outside Japanese, the adjuster on Android tries the
    // Android English text, then the English one, then keeps the scene's.
    if (c.englishText) adjuster->englishText = "english";
    if (c.androidJapanese) adjuster->androidJapaneseText = "android-ja";
    if (c.androidEnglish) adjuster->androidEnglishText = "android-en";
  });
  EXPECT_EQ(label->text, c.expected);
  EXPECT_EQ(label->font == english, c.englishFont);
}

// Text and font are decided apart: the English row with no texts keeps "scene" but still changes
// the font. The Japanese rows offer English texts too, to show that they are not used as a
// fallback.
INSTANTIATE_TEST_SUITE_P(
    Cases, UguiTextAdjusterTest,
    ::testing::Values(
        TextCase{"JapaneseAndroidTakesItsOwnText", "Japanese", "android-phone", true, true, true, "android-ja", false},
        TextCase{"JapaneseAndroidWithoutOneKeepsTheScenesText", "Japanese", "android-phone", true, false, true,
                 "scene", false},
        TextCase{"JapaneseElsewhereKeepsTheScenesText", "Japanese", "iphone", true, true, true, "scene", false},
        TextCase{"EnglishAndroidTextWinsOverEnglishText", "English", "android-phone", true, true, true, "android-en",
                 true},
        TextCase{"EnglishAndroidFallsBackToEnglishText", "English", "android-phone", true, true, false, "english",
                 true},
        TextCase{"EnglishAndroidWithNoTextsKeepsTheScenesText", "English", "android-phone", false, false, false,
                 "scene", true},
        TextCase{"FrenchElsewhereTakesEnglishText", "French", "iphone", true, true, true, "english", true},
        TextCase{"FrenchAndroidIsLikeEnglish", "French", "android-phone", true, false, true, "android-en", true}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the image table. startEnabled is the state stored in the scene, which the adjuster
// may override; expectMove is measured from the starting position, not from zero.
struct ImageCase {
  const char* name;
  const char* language;
  bool showOnlyJa, showOnlyEn, startEnabled;
  Vec2 offset;
  bool expectEnabled;
  Vec2 expectMove;
};
// Test names and failure messages show the case by its name.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class UguiImageAdjusterTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(UguiImageAdjusterTest, ImagesAreShownHiddenAndShiftedOnceOutsideJapanese) {
  const ImageCase& c = GetParam();
  GameWorld game(Launch(c.language, "android-phone"));
  Image* image = nullptr;
  BuildAndRun(game, [&](GameObject* canvas) {
    // A start away from zero tells adding the offset from assigning it: with {10, -4} the image
    // must end at (30, 26).
    image = kit::Image(canvas, "Picture", nullptr, {20, 30}, {100, 80});
    image->SetEnabled(c.startEnabled);
    auto* adjuster = image->gameObject()->AddComponent<UguiImageAdjuster>();
    adjuster->showOnlyJa = c.showOnlyJa;
    adjuster->showOnlyEn = c.showOnlyEn;
    adjuster->engOffset = c.offset;
  });
  // BuildAndRun has run 2 frames, so these make 7. An offset added in every frame would have moved
  // the image by 70 instead of 10.
  game.StepFrames(5);
  EXPECT_EQ(image->enabled(), c.expectEnabled);
  Vec2 moved = image->rectTransform()->anchoredPosition() - Vec2{20, 30};
  EXPECT_FLOAT_EQ(moved.x, c.expectMove.x);
  EXPECT_FLOAT_EQ(moved.y, c.expectMove.y);
}

// Outside Japanese, showOnlyJa disables an enabled image and showOnlyEn enables a disabled one. In
// the last row the image is hidden because it started hidden, not because the adjuster hid it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UguiImageAdjusterTest,
    ::testing::Values(ImageCase{"EnglishMovesByTheOffsetOnce", "English", false, false, true, {10, -4}, true, {10, -4}},
                      ImageCase{"EnglishZeroOffsetStays", "English", false, false, true, {0, 0}, true, {0, 0}},
                      ImageCase{"EnglishHidesJapaneseOnly", "English", true, false, true, {}, false, {}},
                      ImageCase{"FrenchShowsEnglishOnly", "French", false, true, false, {}, true, {}},
                      ImageCase{"JapaneseAppliesNoOffset", "Japanese", false, false, true, {10, -4}, true, {}},
                      ImageCase{"JapaneseLeavesAnEnglishOnlyImageAsStored", "Japanese", false, true, false, {},
                                false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UguiImageAdjusterPictureTest, TheEnglishPictureKeepsTheRectangleOnlyWhenToldTo) {
  for (bool dontChangeSize : {true, false}) {
    GameWorld game(Launch("English", "android-phone"));
    // 64 by 32 differs from the rectangle's 100 by 80 in both directions, so the final size tells
    // which of the two won.
    auto picture = Sprite::Create(Texture::Create(64, 32), 100);
    Image* image = nullptr;
    BuildAndRun(game, [&](GameObject* canvas) {
      image = kit::Image(canvas, "Picture", nullptr, {0, 0}, {100, 80});
      auto* adjuster = image->gameObject()->AddComponent<UguiImageAdjuster>();
      adjuster->spriteForEnglish = picture;
      adjuster->dontChangeSize = dontChangeSize;
    });
    EXPECT_EQ(image->sprite, picture);
    Vec2 size = image->rectTransform()->size();
    if (dontChangeSize) EXPECT_EQ(size, Vec2(100, 80));
    else EXPECT_EQ(size, Vec2(64, 32)) << "the picture's own size";
  }
}

// The code points of a UTF-8 text (well formed).
std::u32string CodePoints(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length, and 0x7f >> length masks off its length bits. For
    // よ, bytes E3 82 88: length 3, mask 0x0f, start value 3; taking in 6 bits from each following
    // byte gives 0xC2 and then 0x3088, which is U+3088.
    const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3f);
    out.push_back(c);
    i += size_t(length);
  }
  return out;
}

TEST(LoadingCaptionTest, TheCaptionFollowsTheLanguageInAFontThatHasEveryCharacter) {
  struct Case {
    const char* language;
    const char* caption;
  };
  for (Case c : {Case{"Japanese", "よみこみちゅう…"}, Case{"English", "Loading…"}, Case{"French", "Loading…"}}) {
    GameWorld game(Launch(c.language, "android-phone"));
    game.StepFrames(2);
    GameObject* object = game->Find("TransitionCanvas")->Find("Loading/FitArea/Caption");
    ASSERT_NE(object, nullptr);
    auto* label = object->GetComponent<Text>();
    EXPECT_EQ(label->text, c.caption) << c.language;
    // A null label font stands for the default one, so the glyph check falls back to it.
    std::shared_ptr<Font> font = label->font ? label->font : Font::Default();
    ASSERT_NE(font, nullptr);
    for (char32_t code : CodePoints(label->text)) {
      EXPECT_TRUE(font->HasGlyph(code)) << c.language << ": U+" << std::hex << uint32_t(code) << " in "
                                        << font->file();
    }
    if (std::string(c.language) != "Japanese") {
      EXPECT_EQ(label->font, kit::EnglishFont()) << c.language;
    }
  }
}

TEST(UguiTouchDetectorTest, ItDrawsNothingButCatchesAndBlocksTouchesInItsRectangle) {
  testing_support::TestWorld tw{{.useDataDir = false}};
  World& world = tw.world();
  InstallEngineServices(world);
  int clicks = 0;
  world.RegisterTemplate("Catcher", [&](World& w, GameObject& root) {
    GameObject* canvas = kit::Canvas(w, "Catcher", 0, nullptr, &root.transform());
    GameObject* area = canvas->CreateChild("Area");
    // Centred anchors with a size of 300 by 300 put the area around the middle of the screen,
    // where the tap goes. The drawn image at (300, 500) lies beyond the area's 150 units to each
    // side, so it cannot catch the tap instead.
    kit::Rect(area, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 300});
    area->AddComponent<UguiTouchDetector>();
    // The button is given no picture; the detector on the same object is what gives it an area to
    // hit.
    area->AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    kit::Image(canvas, "Drawn", nullptr, {300, 500}, {50, 50});  // one quad, for comparison
  });
  world.Instantiate("Catcher");
  world.StepFrames(1);
  RenderSystem::Of(world).Build();
  EXPECT_EQ(RenderSystem::Of(world).stats().quads, 1) << "only the image draws";

  auto& input = InputSystem::Of(world);
  Vec2 centre{world.device().width / 2.0f, world.device().height / 2.0f};
  PointerHit hit = input.Raycast(centre);
  ASSERT_NE(hit.object, nullptr);
  EXPECT_EQ(hit.object->name(), "Area");
  EXPECT_EQ(input.Raycast({10, 10}).object, nullptr) << "only its own rectangle";
  input.PointerDown(centre.x, centre.y);
  input.PointerUp(centre.x, centre.y);
  // Down and up both come before the frame and still make one click.
  world.StepFrames(1);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
