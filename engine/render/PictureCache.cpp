/*
 * Stores rasterised pixels on disk under a hash of a text key, and hands them back only when the
 * file matches what was asked for. Store copies a picture into a queue; the cache's one thread, in
 * Run, takes the jobs in order, writes each to a temporary file, renames it into place and then
 * trims the folder. Read works on the caller's thread without the lock: it uses only the folder
 * and the limits, fixed after construction, and the rename shows it whole files. The mutex guards
 * the queue, its byte count, the flags and the counters.
 */
#include "engine/render/PictureCache.h"

#include "engine/base/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {
namespace fs = std::filesystem;

namespace {
// The file: this header, the key's bytes, then width x height RGBA pixels,
// row by row. Fields in the machine's byte order (the cache never leaves it).
constexpr char kMagic[8] = {'P', 'N', 'D', 'R', 'P', 'X', '0', '1'};
// The fields add up to 32 bytes without padding (8 + 4 x 4 + 8), so the struct is written and read
// as raw bytes. The key starts at offset 32, the pixels right after it.
struct Header {
  char magic[8];
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t keyLength;
  std::uint32_t reserved;
  std::uint64_t checksum;
};
static_assert(sizeof(Header) == 32);
constexpr std::size_t kMaxKeyLength = 512;
constexpr const char* kSuffix = ".px";
constexpr const char* kTemporary = ".tmp-";

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  return h ^ (h >> 31);
}

std::string Hex(std::uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[size_t(i)] = digits[v & 15];
  return s;
}

// Reads exactly size bytes at offset; false on an error or a short file.
bool ReadAt(int fd, void* out, std::size_t size, off_t offset) {
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t n = ::pread(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
    offset += n;
  }
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

// A side of zero or less gives 0, which Keeps refuses; a negative one cast as it is would become a
// huge size.
std::size_t PixelBytes(int width, int height) {
  return width > 0 && height > 0 ? std::size_t(width) * std::size_t(height) * sizeof(Rgba8) : 0;
}
}  // namespace

PictureCache::PictureCache(fs::path folder, Limits limits) : folder_(std::move(folder)), limits_(limits) {
  thread_ = std::thread([this] { Run(); });
}

PictureCache::~PictureCache() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so that the thread cannot test its wait condition, miss the change and
    // then sleep through the notify.
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

fs::path PictureCache::DefaultFolder() {
  if (const char* own = std::getenv("PONDRA_CACHE_DIR"); own && *own)
    return std::string_view(own) == "off" ? fs::path() : fs::path(own);
  fs::path base;
  // Relative XDG paths are to be ignored, as the base directory rules say.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home == '/') base = fs::path(home) / ".cache";
  return base.empty() ? fs::path() : base / "pondra" / "pictures";
}

PictureCache* PictureCache::Shared() {
  // Never destroyed: rasterising threads may still store while the process
  // ends. A write cut short leaves a temporary file, swept by a later trim.
  static PictureCache* shared = [] {
    fs::path folder = DefaultFolder();
    return folder.empty() ? nullptr : new PictureCache(folder);
  }();
  return shared;
}

std::uint64_t PictureCache::Hash(const void* data, std::size_t size, std::uint64_t seed) {
  // Four lanes of 8 bytes side by side, each mixed by a multiply.
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t lane[4] = {seed ^ 0x9e3779b97f4a7c15ull, seed ^ 0xc2b2ae3d27d4eb4full, seed ^ 0x165667b19e3779f9ull,
                           seed ^ 0x27d4eb2f165667c5ull};
  const std::size_t whole = size / 32 * 32;
  for (std::size_t i = 0; i < whole; i += 32) {
    for (int k = 0; k < 4; ++k) {
      std::uint64_t w;
      std::memcpy(&w, p + i + size_t(k) * 8, 8);
      lane[k] = (lane[k] ^ w) * 0x9fb21c651e98df25ull;
      lane[k] ^= lane[k] >> 29;
    }
  }
  // The added 1, 2 and 3 keep lanes of equal value from cancelling out in the xor. The size goes
  // in so that length counts as well as content.
  std::uint64_t h = Mix(lane[0]) ^ Mix(lane[1] + 1) ^ Mix(lane[2] + 2) ^ Mix(lane[3] + 3) ^ Mix(size);
  for (std::size_t i = whole; i < size; ++i) h = Mix(h ^ p[i]);
  return Mix(h);
}

std::string PictureCache::KeyOf(std::string_view source, int width, int height, std::string_view rasteriser) {
  return Hex(Hash(source.data(), source.size())) + " " + std::to_string(source.size()) + " " + std::to_string(width) +
         "x" + std::to_string(height) + " " + std::string(rasteriser.substr(0, 128));
}

// Two keys could hash to the same name, which is why the file also holds the key in full and Read
// compares it.
fs::path PictureCache::FileOf(const std::string& key) const {
  return folder_ / (Hex(Hash(key.data(), key.size(), 1)) + kSuffix);
}

bool PictureCache::Keeps(int width, int height) const {
  // With the default limits, 512 x 128 pixels of 4 bytes make 262144 bytes, exactly the minimum,
  // and are kept; 512 x 127 are not.
  const std::size_t bytes = PixelBytes(width, height);
  return bytes > 0 && bytes >= limits_.minPictureBytes && bytes <= limits_.maxPictureBytes;
}

Bitmap PictureCache::Read(const std::string& key, int width, int height) const {
  if (!Keeps(width, height) || key.size() > kMaxKeyLength) return {};
  const std::size_t pixelBytes = PixelBytes(width, height);
  const std::size_t expected = sizeof(Header) + key.size() + pixelBytes;
  // Not following a link, not waiting on a FIFO's writer.
  const int fd = ::open(FileOf(key).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  Bitmap bitmap;
  struct stat st {};
  Header h{};
  std::string storedKey(key.size(), '\0');
  // The tests stop at the first mismatch, so memory for the pixels is taken only once the file's
  // size, header and key all agree.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) == expected &&
      ReadAt(fd, &h, sizeof h, 0) && std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 &&
      h.width == std::uint32_t(width) && h.height == std::uint32_t(height) && h.keyLength == key.size() &&
      ReadAt(fd, storedKey.data(), storedKey.size(), sizeof h) && storedKey == key) {
    bitmap = Bitmap(width, height);
    if (!ReadAt(fd, bitmap.pixels.data(), pixelBytes, off_t(sizeof h + key.size())) ||
        Hash(bitmap.pixels.data(), pixelBytes) != h.checksum)
      bitmap = Bitmap();
    else
      ::futimens(fd, nullptr);  // used now: the last to go when the folder is trimmed
  }
  ::close(fd);
  return bitmap;
}

void PictureCache::Store(const std::string& key, const Bitmap& pixels) {
  if (pixels.empty() || !Keeps(pixels.width, pixels.height) || key.size() > kMaxKeyLength) return;
  const std::size_t bytes = PixelBytes(pixels.width, pixels.height);
  std::lock_guard lock(mutex_);
  // queuedBytes_ covers the waiting pictures and the one being written. At the default 50331648
  // bytes, six pictures of 1920 x 1080 (8294400 bytes each) fit; a seventh is dropped unless one
  // has been finished.
  if (queuedBytes_ + bytes > limits_.maxQueuedBytes) {
    ++dropped_;
    return;
  }
  queuedBytes_ += bytes;
  queue_.push_back({key, pixels});
  wake_.notify_one();
}

void PictureCache::Flush() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: Run takes the last job out before writing it, and busy_ covers
  // that gap.
  idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

long long PictureCache::filesWritten() const {
  std::lock_guard lock(mutex_);
  return written_;
}

long long PictureCache::picturesDropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void PictureCache::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, everything written
    Job job = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    const unsigned long long temporary = ++temporaries_;
    // The disk work runs unlocked, so that Store and the counters need not wait for it; the job
    // and its number are already taken out.
    lock.unlock();
    const bool ok = Write(job, temporary);
    if (ok) Trim();
    lock.lock();
    // Given back only now, whether written or not, by the same sum that Store added. A failed
    // write counts in neither written_ nor dropped_.
    queuedBytes_ -= PixelBytes(job.pixels.width, job.pixels.height);
    if (ok) ++written_;
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

bool PictureCache::Write(const Job& job, unsigned long long temporaryNumber) {
  std::error_code ec;
  // Only a folder made just now has its permissions set; one that was already there keeps its own.
  if (fs::create_directories(folder_, ec)) fs::permissions(folder_, fs::perms::owner_all, ec);  // the player's own
  const fs::path file = FileOf(job.key);
  // Beside the final file, so the rename stays within one folder. The process id and the job's
  // number keep the names of different processes and jobs apart.
  const fs::path temporary =
      file.string() + kTemporary + std::to_string(::getpid()) + "-" + std::to_string(temporaryNumber);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    Log::Warning("render: cannot write the picture cache's " + temporary.string() + ": " + std::strerror(errno));
    return false;
  }
  const std::size_t pixelBytes = PixelBytes(job.pixels.width, job.pixels.height);
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.width = std::uint32_t(job.pixels.width);
  h.height = std::uint32_t(job.pixels.height);
  h.keyLength = std::uint32_t(job.key.size());
  h.checksum = Hash(job.pixels.pixels.data(), pixelBytes);
  bool ok = WriteAll(fd, &h, sizeof h) && WriteAll(fd, job.key.data(), job.key.size()) &&
            WriteAll(fd, job.pixels.pixels.data(), pixelBytes);
  // The close stands first in the test so that the descriptor is closed even after a failed write;
  // an error it reports fails the file too.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

void PictureCache::Trim() {
  struct Entry {
    fs::path path;
    std::size_t bytes;
    fs::file_time_type used;
  };
  std::vector<Entry> files;
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  // A bounded look at the folder: the cache's own names only, nothing followed.
  int looked = 0;
  // Every entry counts towards the bound, the cache's own or not: 256 entries with the default 64
  // files.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end && looked < 4 * limits_.maxFiles;
       it.increment(ec), ++looked) {
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    // Hex always gives 16 digits, so a finished name has 19 characters with its suffix, and a
    // temporary one goes on with kTemporary at position 19.
    const bool ours = name.size() == 16 + std::strlen(kSuffix) && name.compare(16, std::string::npos, kSuffix) == 0;
    const bool temporary = name.size() > 16 && name.find(kTemporary) == 16 + std::strlen(kSuffix);
    if (!ours && !temporary) continue;
    std::error_code e;
    const fs::file_status status = it->symlink_status(e);
    if (e || !fs::is_regular_file(status)) continue;
    const auto used = it->last_write_time(e);
    if (e) continue;
    if (temporary) {
      // Left by a run that ended mid-write (a write takes well under a minute).
      if (now - used > std::chrono::minutes(10)) fs::remove(path, e);
      continue;
    }
    const auto bytes = it->file_size(e);
    if (!e) files.push_back({path, std::size_t(bytes), used});
  }
  std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.used > b.used; });
  std::size_t total = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Removed files stay in the total, so once it passes the limit all older files go too. At 64
    // MiB, files of 30, 30, 10 and 1 MiB, latest first, add up to 30, 60, 70 and 71: the last two
    // are removed.
    total += files[i].bytes;
    if (total > limits_.maxTotalBytes || int(i) >= limits_.maxFiles) {
      std::error_code e;
      fs::remove(files[i].path, e);
    }
  }
}

}  // namespace engine
