// Picture loading through SDL2_image (PNG, SVG rasterised at a given size);
// the cache and the SVG size rule are in TextureCacheShared.cpp.
#include "engine/render/TextureCache.h"

#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/base/RegularFile.h"
#include "engine/render/PictureBoxes.h"
#include "engine/render/PictureCache.h"
#include "engine/render/SdlImage.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#if defined(__linux__)
#include <sched.h>
#endif
#include <utility>

namespace engine {

namespace {
// Rasterises prefetched pictures on a few threads, in the order they were
// asked for: the pictures of what shows first (a scene's own layer is built
// before its hidden pages) are made first, and the rest follow without
// taking the cores from them. A picture wanted before its turn is made by
// whoever wants it, and left out here.
class Prefetcher {
public:
  struct Job {
    std::function<std::shared_ptr<void>()> make;
    enum class State { Queued, Running, Done, Taken } state = State::Queued;
    std::shared_ptr<void> made;
  };

  static Prefetcher& Instance() {
    static Prefetcher prefetcher;
    return prefetcher;
  }

  std::shared_ptr<Job> Queue(std::function<std::shared_ptr<void>()> make) {
    auto job = std::make_shared<Job>();
    job->make = std::move(make);
    std::lock_guard lock(mutex_);
    queue_.push_back(job);
    if (threads_.size() < limit_ && threads_.size() < queue_.size() + busy_) threads_.emplace_back([this] { Work(); });
    wake_.notify_one();
    return job;
  }

  // The job's pixels once it ran (waiting while it runs); null when it had
  // not begun (it never will now) or they were taken already.
  static std::shared_ptr<void> Claim(Job& job) {
    Prefetcher& p = Instance();
    std::unique_lock lock(p.mutex_);
    if (job.state == Job::State::Queued) job.state = Job::State::Taken;
    p.done_.wait(lock, [&] { return job.state != Job::State::Running; });
    if (job.state != Job::State::Done) return nullptr;
    job.state = Job::State::Taken;
    return std::exchange(job.made, nullptr);
  }

  // Whether the job's pixels were claimed (or it was left out for that).
  static bool Taken(const Job& job) {
    std::lock_guard lock(Instance().mutex_);
    return job.state == Job::State::Taken;
  }

  ~Prefetcher() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

private:
  Prefetcher() {
    // The cores this process may run on, less the main thread's.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = unsigned(std::max(1, CPU_COUNT(&set)));
#endif
    limit_ = std::clamp(cores - 1, 1u, 4u);
  }

  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      auto job = std::move(queue_.front());
      queue_.pop_front();
      // Made elsewhere already, or its picture is gone.
      if (job->state != Job::State::Queued || job.use_count() == 1) continue;
      job->state = Job::State::Running;
      ++busy_;
      lock.unlock();
      auto made = job->make();
      lock.lock();
      --busy_;
      job->made = std::move(made);
      job->make = nullptr;
      job->state = Job::State::Done;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::vector<std::thread> threads_;
  size_t limit_ = 1;
  size_t busy_ = 0;
  bool stop_ = false;
};

SDL_Surface* LoadSurface(const std::filesystem::path& file, int width, int height, std::string* error) {
  SDL_Surface* surface = nullptr;
  if (IsSvgFile(file) && (width > 0 || height > 0)) {
    SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
    if (rw) {
      surface = IMG_LoadSizedSVG_RW(rw, std::max(width, 0), std::max(height, 0));
      SDL_RWclose(rw);
    }
  } else {
    surface = IMG_Load(file.string().c_str());
  }
  if (!surface && error) *error = file.string() + ": " + SDL_GetError();
  return surface;
}

// An SVG picture's source larger than this is not kept in the picture cache
// (the game's are a few KiB).
constexpr std::uintmax_t kMaxCachedSourceBytes = 1 << 20;

// The SVG file's bytes rasterised at the size asked for.
SDL_Surface* RasteriseSvg(const std::string& source, int width, int height, std::string* error) {
  SDL_RWops* rw = SDL_RWFromConstMem(source.data(), int(source.size()));
  SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, std::max(width, 0), std::max(height, 0)) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!surface && error) *error = SDL_GetError();
  return surface;
}
}  // namespace

bool PicturesDecoded() { return true; }

std::string PictureRasteriser() {
  const SDL_version* v = IMG_Linked_Version();
  return "SDL2_image " + std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch);
}

std::shared_ptr<Texture> LoadTexture(const std::filesystem::path& file, int width, int height, std::string* error) {
  SDL_Surface* surface = LoadSurface(file, width, height, error);
  if (!surface) return nullptr;
  auto texture = Texture::FromSurface(surface, file.filename().string());
  if (!texture && error) *error = file.string() + ": cannot convert to RGBA";
  return texture;
}

std::shared_ptr<Texture> LoadTextureDeferred(const std::filesystem::path& file, int width, int height,
                                             std::string* error, bool prefetch, float prefetchScale) {
  int w = 0, h = 0;
  if (!IsSvgFile(file) || (width <= 0 && height <= 0) || !SvgPixelSize(file, width, height, &w, &h))
    return LoadTexture(file, width, height, error);
  // The rasterised pixels until the texture takes them.
  struct Made {
    Bitmap image;
    std::string error;
  };
  auto load = [file](int width, int height) {
    auto m = std::make_shared<Made>();
    m->image = BitmapFromSurface(LoadSurface(file, width, height, &m->error));
    if (m->image.empty() && m->error.empty()) m->error = file.string() + ": cannot convert to RGBA";
    return m;
  };
  // What a prefetching thread makes (never the main thread, which does not
  // wait on the disk): the pixels an earlier run kept in the picture cache,
  // else rasterised from the bytes that name them there, and kept.
  auto made = [file, load](int width, int height) {
    PictureCache* cache = PictureCache::Shared();
    int w = 0, h = 0;
    if (!cache || !SvgPixelSize(file, width, height, &w, &h) || !cache->Keeps(w, h)) return load(width, height);
    FileContents source = ReadRegularFile(file, kMaxCachedSourceBytes);
    if (!source.ok()) return load(width, height);
    const std::string key = PictureCache::KeyOf(source.bytes, width, height, PictureRasteriser());
    auto m = std::make_shared<Made>();
    m->image = cache->Read(key, w, h);
    if (!m->image.empty()) return m;
    m->image = BitmapFromSurface(RasteriseSvg(source.bytes, width, height, &m->error));
    if (m->image.empty()) {
      if (m->error.empty()) m->error = "cannot convert to RGBA";
      m->error = file.string() + ": " + m->error;
    } else if (m->image.width == w && m->image.height == h) {
      cache->Store(key, m->image);
    }
    return m;
  };
  auto take = [](const std::shared_ptr<Made>& m) -> Bitmap {
    if (m->image.empty()) Log::Warning("render: cannot load picture " + m->error);
    return std::exchange(m->image, Bitmap());
  };
  Texture::PixelSource source = [load, take, width, height] { return take(load(width, height)); };
  Texture::ScaledSource scaled = [load, take](int sw, int sh) { return take(load(sw, sh)); };
  Texture::Prefetcher prefetcher;
  if (prefetch) {
    // The picture cache's folder comes from the environment: read here, on
    // the thread that sets it (SDL does), not on the rasterising threads.
    PictureCache::Shared();
    // The size it will be asked for first: all of it, or the renderer's share.
    const int pw = prefetchScale < 1 ? std::max(1, int(std::lround(w * prefetchScale))) : width;
    const int ph = prefetchScale < 1 ? std::max(1, int(std::lround(h * prefetchScale))) : height;
    auto queue = [made, pw, ph] {
      return Prefetcher::Instance().Queue([made, pw, ph] { return std::static_pointer_cast<void>(made(pw, ph)); });
    };
    auto job = std::make_shared<std::shared_ptr<Prefetcher::Job>>(queue());
    // Again when a scene asks for the picture once more after the renderer
    // let its copy go (the pixels made before were taken).
    prefetcher = [job, queue] {
      if (Prefetcher::Taken(**job)) *job = queue();
    };
    auto claim = [job]() -> std::shared_ptr<Made> {  // the prefetched pixels, once; none if not begun
      return std::static_pointer_cast<Made>(Prefetcher::Claim(**job));
    };
    if (prefetchScale < 1) {
      scaled = [load, take, claim, pw, ph](int sw, int sh) {
        if (sw == pw && sh == ph)
          if (auto m = claim()) return take(m);
        return take(load(sw, sh));
      };
    } else {
      source = [load, take, claim, width, height] {
        if (auto m = claim()) return take(m);
        return take(load(width, height));
      };
    }
  }
  auto texture = Texture::CreateDeferred(w, h, std::move(source), file.filename().string(), std::move(scaled));
  if (texture) texture->SetPrefetcher(std::move(prefetcher));
  return texture;
}

}  // namespace engine
