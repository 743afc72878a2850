// The game's pictures decoded by the browser: SVG (and PNG) files read from
// the page's file system (where the page mounts the game's data, /assets),
// decoded once by the browser's own image decoder, then drawn into a canvas
// at the pixel size asked for and read back as straight-alpha RGBA. Browsers
// decode images asynchronously, so the page preloads the pictures its first
// screen draws before the game starts and the others while it plays; drawing
// a decoded picture is synchronous, which is what a deferred texture needs
// when its pixels are first asked for. Browser build only.
#pragma once
#include "engine/render/Texture.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// The page's decoded pictures, shared by every world of the page.
class BrowserPictures {
public:
  // Starts decoding the files (paths in the page's file system); a file
  // preloaded before is not read again. `done` runs once nothing is left to
  // decode (at once when nothing was), with the number of files that could
  // not be read or decoded so far (each one also a warning in the log).
  static void Preload(const std::vector<std::filesystem::path>& files, std::function<void(int failed)> done = {});
  // The same, the files begun a few at a time between the page's frames
  // (beginning an SVG picture's decoding holds the page's thread for a
  // millisecond or more): for pictures the screen shown does not draw yet.
  static void PreloadBetweenFrames(const std::vector<std::filesystem::path>& files,
                                   std::function<void(int failed)> done = {});
  // Whether the file is one the page draws pictures from (.svg, .png).
  static bool IsPictureFile(const std::filesystem::path& file);
  // Every .svg and .png file under the folders, sorted; missing folders are
  // skipped.
  static std::vector<std::filesystem::path> PictureFilesUnder(const std::vector<std::filesystem::path>& roots);
  // Whether no preload is still decoding.
  static bool Ready();
  // Whether the file was preloaded and decoded.
  static bool Decoded(const std::filesystem::path& file);
  // Whether the file is queued or still decoding.
  static bool Decoding(const std::filesystem::path& file);
  // Runs `done` once the file's decoding ends (decoded or not); false, and
  // `done` dropped, when the file is not decoding. The page's script sees
  // which pictures were waited for (Module.pondraPictures.standIns).
  static bool WhenDecoded(const std::filesystem::path& file, std::function<void()> done);

  // The picture at the size LoadTexture gives it (SVG: width x height with
  // the aspect kept, as SvgPixelSize; 0 x 0 or PNG: its own size). Empty,
  // with the reason in *error, when the file was not decoded.
  static Bitmap Rasterise(const std::filesystem::path& file, int width, int height, std::string* error = nullptr);
};

}  // namespace engine
