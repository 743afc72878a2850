// Rasterised pictures kept on disk between runs, so that a window's large
// pictures (the title's sky fills the screen and takes longer to rasterise
// than everything else before the first title frame) are read back instead
// of made again. One file a picture, named by its key: what the pixels are
// made from (the source file's bytes), their size and the rasteriser.
//
// Every file is checked before its pixels are used: a regular file (a FIFO
// or a device is never waited on), of exactly the size its header and the
// size asked for give, with the right header and key, and the checksum of
// its pixels; anything else is ignored and made again (and stored over).
// Files are written on a thread of the cache's own, through a temporary
// file and a rename (a killed run leaves the old file or the new one), and
// the folder is kept within a number of files and bytes, the least recently
// used going first. Nothing here is synced: a file torn by a crash fails its
// checksum and is made again.
#pragma once
#include "engine/render/Texture.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace engine {

class PictureCache {
public:
  struct Limits {
    // Pictures of fewer bytes of pixels are made about as fast as read.
    std::size_t minPictureBytes = 256 << 10;
    // Nor larger ones: a file bigger than this is never read.
    std::size_t maxPictureBytes = 32 << 20;
    // The folder's files beyond these go, least recently used first.
    std::size_t maxTotalBytes = 64 << 20;
    int maxFiles = 64;
    // Pixels waiting to be written beyond this are not stored.
    std::size_t maxQueuedBytes = 48 << 20;
  };

  PictureCache(std::filesystem::path folder, Limits limits);
  explicit PictureCache(std::filesystem::path folder) : PictureCache(std::move(folder), Limits{}) {}
  // Finishes the writes still queued.
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The process's cache: in $PONDRA_CACHE_DIR when set ("off": none), else
  // in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache) under
  // pondra/pictures. Null when there is none. Lives until the process ends.
  static PictureCache* Shared();
  static std::filesystem::path DefaultFolder();

  // The key of the pixels that `rasteriser` makes of the source bytes at
  // width x height (the size asked for, as the loader takes it).
  static std::string KeyOf(std::string_view source, int width, int height, std::string_view rasteriser);
  // 64 bits of hash of the bytes (not cryptographic; the checksum of a file).
  static std::uint64_t Hash(const void* data, std::size_t size, std::uint64_t seed = 0);

  // Whether a picture of this pixel size is kept here at all.
  bool Keeps(int width, int height) const;
  // The pixels stored under the key, when a whole file of width x height
  // pixels holds them; an empty bitmap otherwise.
  Bitmap Read(const std::string& key, int width, int height) const;
  // Stores a copy of the pixels under the key, on the cache's thread (at
  // once back); left out when the picture is not kept or too much waits.
  void Store(const std::string& key, const Bitmap& pixels);
  // Waits until every picture given to Store is written or left out.
  void Flush();

  const std::filesystem::path& folder() const { return folder_; }
  // The file that holds the key's pixels.
  std::filesystem::path FileOf(const std::string& key) const;
  // Files written, and pictures left out for want of room in the queue.
  long long filesWritten() const;
  long long picturesDropped() const;

private:
  struct Job {
    std::string key;
    Bitmap pixels;
  };
  void Run();
  bool Write(const Job& job, unsigned long long temporaryNumber);
  void Trim();

  std::filesystem::path folder_;
  Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> queue_;
  std::size_t queuedBytes_ = 0;
  bool busy_ = false;
  bool stop_ = false;
  long long written_ = 0;
  long long dropped_ = 0;
  unsigned long long temporaries_ = 0;
  std::thread thread_;
};

}  // namespace engine
