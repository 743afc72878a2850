// Text pictures: the Japanese-capable default font, wrapping, caching.
#include "engine/render/TextCache.h"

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

}  // namespace
