// Text pictures: the Japanese-capable default font, wrapping, caching.
#include "engine/render/TextCache.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {
using engine::TextCache;
using engine::TextStyle;

int OpaquePixels(const engine::Texture& t) {
  int n = 0;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) n += t.GetPixel(x, y).a > 128;
  return n;
}

TEST(Font, DefaultFontHasJapaneseGlyphs) {
  auto font = engine::Font::Default();
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->HasGlyph(U'日'));
  EXPECT_TRUE(font->HasGlyph(U'ア'));
  EXPECT_TRUE(font->HasGlyph(U'A'));
}

TEST(Font, AvailableOnlyForFontFilesThatExist) {
  EXPECT_TRUE(engine::Font::Available(engine::Font::Default()->file()));
  EXPECT_FALSE(engine::Font::Available("/usr/share/fonts/no-such-font.ttf"));
  EXPECT_FALSE(engine::Font::Available(engine::Font::Default()->file().parent_path()));  // a folder
}

TEST(TextCache, RendersUtf8TextInWhite) {
  TextCache cache;
  auto tex = cache.Render("日本語 ABC", {nullptr, 32, 0, engine::TextAlign::Left});
  ASSERT_TRUE(tex);
  EXPECT_GT(tex->width(), 4 * 32);
  EXPECT_GE(tex->height(), 32);
  EXPECT_GT(OpaquePixels(*tex), 200);
  bool white = false;
  for (int x = 0; x < tex->width() && !white; ++x)
    for (int y = 0; y < tex->height() && !white; ++y) {
      auto p = tex->GetPixel(x, y);
      white = p.a == 255 && p.r == 255 && p.g == 255 && p.b == 255;
    }
  EXPECT_TRUE(white);
  EXPECT_FALSE(cache.Render("", {nullptr, 32, 0, engine::TextAlign::Left}));
}

TEST(TextCache, WrapsAtTheWidthAndAtLineBreaks) {
  TextCache cache;
  TextStyle one{nullptr, 24, 0, engine::TextAlign::Left};
  auto line = cache.Render("word word word word word word", one);
  TextStyle wrapped = one;
  wrapped.wrapWidth = 120;
  auto box = cache.Render("word word word word word word", wrapped);
  auto broken = cache.Render("word\nword", one);
  ASSERT_TRUE(line && box && broken);
  EXPECT_GT(line->width(), 120);
  EXPECT_LE(box->width(), 120);
  EXPECT_GE(box->height(), 3 * line->height());
  EXPECT_GE(broken->height(), 2 * line->height() - 2);
}

// The browser's text cache copies this rule: a text given a wrap width is as
// wide as it when centred, right-aligned or of more than one line; a
// left-aligned line that fits keeps its own width.
TEST(TextCache, WrappedTextIsAsWideAsTheWrapWidthUnlessOneLeftAlignedLine) {
  TextCache cache;
  auto width = [&](const char* text, int wrap, engine::TextAlign align) {
    auto t = cache.Render(text, {nullptr, 24, wrap, align});
    return t ? t->width() : -1;
  };
  const int own = width("Hi", 0, engine::TextAlign::Left);
  ASSERT_GT(own, 0);
  EXPECT_EQ(width("Hi", 400, engine::TextAlign::Left), own);
  EXPECT_EQ(width("Hi", 400, engine::TextAlign::Center), 400);
  EXPECT_EQ(width("Hi", 400, engine::TextAlign::Right), 400);
  EXPECT_EQ(width("Hi\nthere", 400, engine::TextAlign::Left), 400);
  EXPECT_LT(width("Hi\nthere", 0, engine::TextAlign::Center), 400);
}

TEST(TextCache, SameRequestReusesThePictureUntilUnused) {
  TextCache cache;
  TextStyle style{nullptr, 20, 0, engine::TextAlign::Center};
  auto a = cache.Render("Start", style);
  auto b = cache.Render("Start", style);
  EXPECT_EQ(a.get(), b.get());
  style.pixelSize = 21;
  EXPECT_NE(cache.Render("Start", style).get(), a.get());
  EXPECT_EQ(cache.size(), 2u);
  for (long i = 0; i < TextCache::kKeepFrames + 61; ++i) cache.EndFrame();
  EXPECT_EQ(cache.size(), 0u);
}

TEST(TextCache, ALabelWhoseSizeIsAnimatedKeepsTheCacheWithinItsBudget) {
  // A label growing in: a new picture every frame, each of some hundreds of
  // kilobytes; the cache keeps the latest and drops the oldest past the budget.
  TextCache cache;
  TextStyle style{nullptr, 120, 0, engine::TextAlign::Center};
  size_t made = 0;
  std::shared_ptr<engine::Texture> latest;
  for (int frame = 0; frame < 40; ++frame, ++style.pixelSize) {
    latest = cache.Render("Drag each vehicle", style);
    ASSERT_TRUE(latest);
    made += size_t(latest->width()) * size_t(latest->height()) * 4;
    cache.EndFrame();
    EXPECT_LE(cache.bytes(), TextCache::kBudgetBytes) << "frame " << frame;
  }
  EXPECT_GT(made, 2 * TextCache::kBudgetBytes) << "the frames made more than the budget holds";
  --style.pixelSize;  // the size of the last frame
  EXPECT_EQ(cache.Render("Drag each vehicle", style).get(), latest.get()) << "the newest picture stays";
}

TEST(TextCache, ATextsDroppedPixelsAreRenderedAgainTheSame) {
  // A window renderer keeps its own smaller copy and drops the text's pixels.
  TextCache cache;
  auto text = cache.Render("Vehicle Puzzle\nのりもの", {nullptr, 40, 300, engine::TextAlign::Center, 70});
  ASSERT_TRUE(text);
  const engine::Bitmap before = text->bitmap();
  ASSERT_TRUE(text->Purge());
  EXPECT_FALSE(text->resident());
  const engine::Bitmap& after = text->bitmap();
  ASSERT_EQ(after.width, before.width);
  ASSERT_EQ(after.height, before.height);
  EXPECT_TRUE(after.pixels == before.pixels);
}

TEST(TextCache, LinesPastTheHeightAskedForAreLeftOutWholeAndQuietly) {
  TextCache cache;
  const TextStyle free{nullptr, 24, 120, engine::TextAlign::Left};
  auto line = cache.Render("word", free);
  auto all = cache.Render("word word word word word word", free);
  ASSERT_TRUE(line && all);
  TextStyle boxed = free;
  boxed.maxHeight = line->height() * 5 / 2;
  testing_support::LogCapture log;
  auto two = cache.Render("word word word word word word", boxed);
  ASSERT_TRUE(two);
  EXPECT_GE(all->height(), 3 * line->height());
  EXPECT_LE(two->height(), boxed.maxHeight);
  EXPECT_GE(two->height(), 2 * line->height() - 2) << "two whole lines";
  EXPECT_TRUE(log.lines().empty()) << "a height asked for is no warning";
}

TEST(TextCache, ABoundedTextKeepsItsBeginningAndWholeCharacters) {
  struct Case {
    std::string text;
    size_t lines, characters, kept;
  };
  const Case cases[] = {
      {"a\nb\nc", 2, 100, 3},         // the second break is left out
      {"a\nb\nc", 3, 100, 5},
      {"\n\n\n", 2, 100, 1},
      {"あいう", 10, 2, 6},            // three bytes a character
      {"あいう", 10, 3, 9},
      {"\xff\xfe\xfd", 10, 2, 2},      // bytes that are no UTF-8 count one each
      {"\xcc\x81" "b", 10, 1, 2},      // a continuation byte stays with its character
      {"", 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(engine::BoundedTextLength(c.text, c.lines, c.characters), c.kept);
  }
}

// Each of these once made a picture of its whole text: 330 KB a line for
// a caption of many line breaks. Now none is larger than TextLimits, and
// its first line is still drawn.
TEST(TextCache, AHostileTextCostsNoMoreThanALabelMay) {
  using engine::TextLimits;
  struct Case {
    const char* name;
    std::string text;
    TextStyle style;
  };
  std::string manyLines;
  for (int i = 0; i < 2000; ++i) manyLines += "おしらせ " + std::to_string(i) + "\n";
  std::string wideWords;
  for (int i = 0; i < 3000; ++i) wideWords += "あいうえお ";
  std::string tallLines;
  for (int i = 0; i < 60; ++i) tallLines += "MM\n";
  const Case cases[] = {
      {"2000 lines, wrapped", manyLines, {nullptr, 54, 840, engine::TextAlign::Center}},
      {"2000 lines, unwrapped", manyLines, {nullptr, 54, 0, engine::TextAlign::Left}},
      {"one line of 50000 characters", std::string(50000, 'W'), {nullptr, 54, 0, engine::TextAlign::Left}},
      {"15000 characters wrapping at 840", wideWords, {nullptr, 54, 840, engine::TextAlign::Left}},
      {"a wrap wider than any texture", wideWords, {nullptr, 54, 100000, engine::TextAlign::Left}},
      {"60 lines of large type", tallLines, {nullptr, 400, 0, engine::TextAlign::Left}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::LogCapture log;
    TextCache cache;
    auto tex = cache.Render(c.text, c.style);
    ASSERT_TRUE(tex);
    EXPECT_LE(tex->width(), TextLimits::kMaxSide);
    EXPECT_LE(tex->height(), TextLimits::kMaxSide);
    EXPECT_LE((long long)tex->width() * tex->height(), TextLimits::kMaxPixels);
    int firstLine = 0;
    for (int y = 0; y < std::min(tex->height(), c.style.pixelSize); ++y)
      for (int x = 0; x < std::min(tex->width(), 400); ++x) firstLine += tex->GetPixel(x, y).a > 128;
    EXPECT_GT(firstLine, 50) << "the beginning is drawn";
    bool warned = false;
    for (auto& line : log.lines()) warned |= line.level == engine::LogLevel::Warning && line.text.find("render: ") == 0;
    EXPECT_TRUE(warned);
  }
}

}  // namespace
