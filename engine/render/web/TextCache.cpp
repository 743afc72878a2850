// Text rendering in the browser build: the page's Canvas 2D draws the text in
// the font's bundled family (BrowserText), white on transparent, wrapped and
// aligned as on the desktop, where a text given a wrap width is as wide as
// it (the lines aligned in it) when centred, right-aligned or of more than
// one line.
#include "engine/render/TextCache.h"

#include "engine/base/Log.h"
#include "engine/render/web/BrowserFont.h"
#include "engine/render/web/BrowserText.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace engine {
namespace {

// The height of one line of the family at the size, measured once.
int LineHeight(const BrowserTextStyle& style) {
  static std::map<std::pair<std::string, int>, int> heights;
  auto key = std::make_pair(style.family, style.pixelSize);
  if (auto it = heights.find(key); it != heights.end()) return it->second;
  BrowserTextStyle one = style;
  one.wrapWidth = 0;
  const int height = BrowserText::Render("H", one).height;
  if (height > 0) heights[key] = height;
  return height;
}

}  // namespace

std::shared_ptr<Texture> TextCache::Rasterise(std::string_view utf8, const TextStyle& style, Font& font) {
  BrowserTextStyle browser;
  browser.pixelSize = std::max(1, style.pixelSize);
  browser.wrapWidth = std::max(0, style.wrapWidth);
  browser.align = style.align == TextAlign::Center  ? BrowserTextStyle::Align::Center
                  : style.align == TextAlign::Right ? BrowserTextStyle::Align::Right
                                                    : BrowserTextStyle::Align::Left;
  browser.family = font.face().family;
  BrowserText::Picture picture = BrowserText::Render(utf8, browser);
  if (picture.width <= 0 || picture.height <= 0) {
    Log::Warning("render: cannot render text: the page drew nothing for \"" + std::string(utf8) + "\"");
    return nullptr;
  }
  Bitmap image;
  image.width = picture.width;
  image.height = picture.height;
  // Past the height asked for, whole lines are left out.
  if (style.maxHeight > 0 && picture.height > style.maxHeight) {
    const int line = LineHeight(browser);
    if (line > 0 && style.maxHeight >= line) picture.height = style.maxHeight / line * line;
    image.height = picture.height;
  }
  if (browser.wrapWidth > 0 && picture.width < browser.wrapWidth) {
    const bool aligned = browser.align != BrowserTextStyle::Align::Left;
    const int line = aligned ? 0 : LineHeight(browser);
    if (aligned || (line > 0 && picture.height >= 2 * line)) image.width = browser.wrapWidth;
  }
  if (image.width == picture.width && image.height == picture.height) {
    // The page's picture as it is: taken whole, not cleared pixel by pixel first.
    const Rgba8* from = reinterpret_cast<const Rgba8*>(picture.rgba.data());
    image.pixels.assign(from, from + size_t(image.width) * size_t(image.height));
    return Texture::FromBitmap(std::move(image), "text");
  }
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  const int left = browser.align == BrowserTextStyle::Align::Center  ? (image.width - picture.width) / 2
                   : browser.align == BrowserTextStyle::Align::Right ? image.width - picture.width
                                                                     : 0;
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(&image.pixels[size_t(y) * size_t(image.width) + size_t(left)],
                &picture.rgba[size_t(y) * size_t(picture.width) * 4], size_t(picture.width) * sizeof(Rgba8));
  return Texture::FromBitmap(std::move(image), "text");
}

}  // namespace engine
