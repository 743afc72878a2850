// The picture cache on disk: pixels read back are the pixels made, and any
// file that is not whole and ours is refused and written again.
#include "engine/render/PictureCache.h"
#include "engine/render/PictureBoxes.h"
#include "engine/render/TextureCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every test program of this folder keeps its prefetched pictures in a
// folder of its own, never in the user's cache (set before any test runs).
const fs::path kSharedFolder = [] {
  // The process id keeps test programs that run at the same time out of each other's folders.
  fs::path folder = fs::temp_directory_path() / ("pondra-picture-cache-" + std::to_string(::getpid()));
  ::setenv("PONDRA_CACHE_DIR", folder.c_str(), 1);
  return folder;
}();

class SharedFolderRemover : public ::testing::Environment {
public:
  void TearDown() override {
    // Pending writes must be finished first, or one could put a file back after the folder is
    // removed.
    if (auto* cache = engine::PictureCache::Shared()) cache->Flush();
    std::error_code ec;
    fs::remove_all(kSharedFolder, ec);
  }
};
// GoogleTest takes ownership of the object, so nothing here deletes it. The variable exists to
// make the call during start-up, before the tests run.
const auto* const kRemover = ::testing::AddGlobalTestEnvironment(new SharedFolderRemover);

// Repeatable pixels, with the seed changing red and blue: pixel 0 with seed 1 is {1, 0, 13, 255}.
// Alpha runs from 255 down to 192 and never reaches 0.
engine::Bitmap Pattern(int w, int h, unsigned seed) {
  engine::Bitmap b(w, h);
  for (size_t i = 0; i < b.pixels.size(); ++i)
    b.pixels[i] = {uint8_t(i * 7 + seed), uint8_t(i >> 3), uint8_t(seed * 13), uint8_t(255 - (i & 63))};
  return b;
}

// Gives each test a folder named after the process and the test. The fixture does not create it:
// the cache makes it when it stores.
class PictureCacheFolder : public ::testing::Test {
protected:
  fs::path dir = fs::temp_directory_path() / ("pondra-pictures-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // A minimum of 1 byte lets the small test pictures in: 40 x 30 pixels are only 4800 bytes. The
  // maximum is 1 MiB.
  static engine::PictureCache::Limits SmallLimits() {
    engine::PictureCache::Limits limits;
    limits.minPictureBytes = 1;
    limits.maxPictureBytes = 1 << 20;
    return limits;
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PictureCacheFolder, StoredPixelsReadBackWholeAndOnlyUnderTheirKeyAndSize) {
  engine::PictureCache cache(dir, SmallLimits());
  const std::string key = engine::PictureCache::KeyOf("<svg/>", 40, 0, "rasteriser 1");
  const engine::Bitmap pixels = Pattern(40, 30, 1);
  EXPECT_TRUE(cache.Read(key, 40, 30).empty()) << "nothing stored yet";
  // Store may leave the writing to be done later, so each test calls Flush before it looks at the
  // folder or reads back.
  cache.Store(key, pixels);
  cache.Flush();
  EXPECT_EQ(cache.filesWritten(), 1);
  EXPECT_EQ(cache.Read(key, 40, 30).pixels, pixels.pixels);
  // 30 x 40 needs as many bytes as 40 x 30, so a check of the length alone would let it through.
  EXPECT_TRUE(cache.Read(key, 30, 40).empty()) << "another size";
  // Each key differs from the stored one in one part only: the source text, the width or the
  // rasteriser.
  for (const std::string& other : {engine::PictureCache::KeyOf("<svg />", 40, 0, "rasteriser 1"),
                                   engine::PictureCache::KeyOf("<svg/>", 41, 0, "rasteriser 1"),
                                   engine::PictureCache::KeyOf("<svg/>", 40, 0, "rasteriser 2")})
    EXPECT_TRUE(cache.Read(other, 40, 30).empty()) << other;
  const struct stat st = [&] {
    struct stat s {};
    ::stat(cache.FileOf(key).c_str(), &s);
    return s;
  }();
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the player's own";
}

TEST_F(PictureCacheFolder, ABrokenOrForeignFileIsRefusedAndWrittenAgain) {
  const std::string key = engine::PictureCache::KeyOf("<svg/>", 40, 30, "r");
  const engine::Bitmap pixels = Pattern(40, 30, 2);
  // One way to spoil a stored file. When rewritable is false, a later Store cannot put a good file
  // in its place.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    bool rewritable;
  };
  // Reads the whole file, changes its bytes in memory and writes them back over it. The input is
  // closed before the same file is opened for writing.
  const auto edit = [](const fs::path& file, const std::function<void(std::string&)>& change) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    change(bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  // The offsets follow the file's layout: 32 bytes of header, the key, then the pixels. So b[0] is
  // in the header, b[33] is the second byte of the key, and b[size - 5] is the last byte of the
  // last pixel but one.
  const std::vector<Case> cases = {
      {"short", [&](const fs::path& f) { edit(f, [](std::string& b) { b.resize(b.size() - 1); }); }, true},
      {"empty", [&](const fs::path& f) { edit(f, [](std::string& b) { b.clear(); }); }, true},
      {"longer", [&](const fs::path& f) { edit(f, [](std::string& b) { b += "x"; }); }, true},
      {"a pixel changed", [&](const fs::path& f) { edit(f, [](std::string& b) { b[b.size() - 5] ^= 1; }); }, true},
      {"another header", [&](const fs::path& f) { edit(f, [](std::string& b) { b[0] = 'Q'; }); }, true},
      {"another key of the same length", [&](const fs::path& f) { edit(f, [](std::string& b) { b[33] ^= 1; }); }, true},
      {"a FIFO", [](const fs::path& f) { fs::remove(f); ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, true},
      {"a link to a good file",
       [&](const fs::path& f) {
         // The link leads to a file that is whole and right, so only its being a link can get it
         // refused.
         fs::rename(f, f.string() + ".real");
         fs::create_symlink(f.string() + ".real", f);
       },
       true},
      {"a folder", [](const fs::path& f) { fs::remove(f); fs::create_directory(f); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, so nothing spoiled by the one before is left.
    fs::remove_all(dir);
    engine::PictureCache cache(dir, SmallLimits());
    cache.Store(key, pixels);
    cache.Flush();
    // Shows that the file was good before it is spoiled, so that the refusal below can only come
    // from the change.
    ASSERT_FALSE(cache.Read(key, 40, 30).empty());
    c.spoil(cache.FileOf(key));
    // Opening a FIFO for reading normally blocks until a writer comes, and here none does, so a
    // plain open would hang the test.
    EXPECT_TRUE(cache.Read(key, 40, 30).empty()) << "refused (and a FIFO not waited on)";
    cache.Store(key, pixels);
    cache.Flush();
    // Storing again must replace even the FIFO and the link. A folder in the file's place stays,
    // and reading goes on giving nothing.
    if (c.rewritable) EXPECT_EQ(cache.Read(key, 40, 30).pixels, pixels.pixels) << "written again";
    else EXPECT_TRUE(cache.Read(key, 40, 30).empty()) << "left alone, and still refused";
  }
}

TEST_F(PictureCacheFolder, PicturesOutsideTheLimitsAreNeitherStoredNorRead) {
  engine::PictureCache::Limits limits;
  // Limits are in bytes at 4 a pixel, so 100 to 1000 pixels are kept, both ends included: 10 x 10
  // and 40 x 25 just fit, 10 x 9 and 40 x 26 do not.
  limits.minPictureBytes = 100 * 4;
  limits.maxPictureBytes = 1000 * 4;
  engine::PictureCache cache(dir, limits);
  EXPECT_FALSE(cache.Keeps(10, 9));
  EXPECT_TRUE(cache.Keeps(10, 10));
  EXPECT_TRUE(cache.Keeps(40, 25));
  EXPECT_FALSE(cache.Keeps(40, 26));
  EXPECT_FALSE(cache.Keeps(-40, -26));
  EXPECT_FALSE(cache.Keeps(1 << 30, 1 << 30)) << "no overflow into a small size";
  // 90 pixels are below the minimum and 41 x 25 = 1025 above the maximum, so Store drops both
  // without writing a file.
  cache.Store("small", Pattern(9, 10, 3));
  cache.Store("large", Pattern(41, 25, 3));
  cache.Flush();
  EXPECT_EQ(cache.filesWritten(), 0);
  EXPECT_FALSE(fs::exists(cache.FileOf("small")));
  // A file larger than the limit is not read even when whole and ours.
  engine::PictureCache roomy(dir, SmallLimits());
  // Same folder and key, but wider limits, so the file the first cache would not write now exists
  // for it to find.
  roomy.Store("large", Pattern(41, 25, 3));
  roomy.Flush();
  ASSERT_FALSE(roomy.Read("large", 41, 25).empty());
  EXPECT_TRUE(cache.Read("large", 41, 25).empty());
}

TEST_F(PictureCacheFolder, TheFolderKeepsTheMostRecentlyUsedWithinItsLimitsAndLeavesOtherFilesAlone) {
  engine::PictureCache::Limits limits = SmallLimits();
  // The count is the limit that bites first: the byte limit below still has room for a fourth
  // file.
  limits.maxFiles = 3;
  limits.maxTotalBytes = 4 * (32 + 8 + 20 * 20 * 4);  // four files of 20 x 20 pixels and keys of 8 bytes
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "the player's";
  engine::PictureCache cache(dir, limits);
  const auto store = [&](const std::string& key) {
    // The key's last character is the seed, so each picture has pixels of its own.
    cache.Store(key, Pattern(20, 20, unsigned(key.back())));
    cache.Flush();
  };
  store("picture1");
  store("picture2");
  store("picture3");
  // Used again: the last to go. File times have a coarse grain on some
  // file systems, so the order is set plainly.
  const auto then = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // All times set here lie about an hour back, so picture4, written now, is the newest. From old
  // to new the others are picture2, picture3, picture1.
  fs::last_write_time(cache.FileOf("picture2"), then);
  fs::last_write_time(cache.FileOf("picture3"), then + std::chrono::minutes(1));
  // Reading counts as use, which is what makes picture1 younger than its place in the storing
  // order.
  ASSERT_FALSE(cache.Read("picture1", 20, 20).empty());
  fs::last_write_time(cache.FileOf("picture1"), then + std::chrono::minutes(2));
  // The fourth file exceeds maxFiles, so one has to go.
  store("picture4");
  EXPECT_TRUE(cache.Read("picture2", 20, 20).empty()) << "the least recently used went";
  for (const char* kept : {"picture1", "picture3", "picture4"}) EXPECT_FALSE(cache.Read(kept, 20, 20).empty()) << kept;
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));

  // Now the bytes decide: a file takes 32 + 8 + 1600 = 1640 bytes and the limit is 3280, so of the
  // four files there after the next store only two may stay.
  limits.maxFiles = 10;
  limits.maxTotalBytes = 2 * (32 + 8 + 20 * 20 * 4);
  engine::PictureCache smaller(dir, limits);
  smaller.Store("picture5", Pattern(20, 20, 5));
  smaller.Flush();
  int pictures = 0;
  // Each comparison adds 1 or 0. Only .px files are counted, which leaves out notes.txt.
  for (const auto& entry : fs::directory_iterator(dir)) pictures += entry.path().extension() == ".px";
  EXPECT_EQ(pictures, 2) << "within the bytes too";
  // The picture just written must not be among those removed.
  EXPECT_FALSE(smaller.Read("picture5", 20, 20).empty());
}

TEST(PictureCacheFolderName, FollowsTheEnvironment) {
  // The variables as they were, put back at the end.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"PONDRA_CACHE_DIR", "XDG_CACHE_HOME", "HOME"}) {
    const char* v = std::getenv(name);
    // An unset variable is kept apart from one set to an empty text, so that each can be put back
    // as it was.
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  ::setenv("PONDRA_CACHE_DIR", "off", 1);
  // The word "off" gives an empty path, which means no folder, even while the other variables
  // could name one.
  EXPECT_TRUE(engine::PictureCache::DefaultFolder().empty());
  ::unsetenv("PONDRA_CACHE_DIR");
  ::setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
  EXPECT_EQ(engine::PictureCache::DefaultFolder(), fs::path("/somewhere/cache/pondra/pictures"));
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  ::setenv("HOME", "/home/player", 1);
  EXPECT_EQ(engine::PictureCache::DefaultFolder(), fs::path("/home/player/.cache/pondra/pictures"))
      << "a relative XDG_CACHE_HOME is ignored";
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("HOME");
  EXPECT_TRUE(engine::PictureCache::DefaultFolder().empty()) << "no folder to name";
  // The checks above are EXPECTs, which go on after a failure, so this is still reached. Tests
  // that run later in the same process need the shared folder's variable back.
  for (const auto& [name, value] : saved) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
}

// The window's loader: a prefetched picture is kept, and read back when
// asked for again; the pixels are the rasterised ones either way.
TEST(PrefetchedPictures, AreKeptInTheSharedCacheAndReadBackFromIt) {
  // Keeps what the loader prints out of the test's output; the text is fetched at the end and
  // dropped.
  testing::internal::CaptureStderr();
  const fs::path svgDir = kSharedFolder.parent_path() / ("pondra-cache-svg-" + std::to_string(::getpid()));
  fs::create_directories(svgDir);
  const fs::path svg = svgDir / "sky.svg";
  // The line with the gradient's url needs the longer raw string delimiter, as it holds a bracket
  // followed by a quote, which would end a plain one.
  std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="200">)"
                        R"(<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">)"
                        R"(<stop offset="0" stop-color="#3388ee"/><stop offset="1" stop-color="#ffeecc"/>)"
                        R"svg(</linearGradient></defs><rect width="100" height="200" fill="url(#g)"/>)svg"
                        R"(<circle cx="70" cy="40" r="25" fill="#ffdd33" opacity="0.8"/></svg>)";
  engine::PictureCache* cache = engine::PictureCache::Shared();
  ASSERT_NE(cache, nullptr);
  // Fails if the shared cache did not take its folder from the variable set at start-up; the test
  // would then be working in another folder.
  ASSERT_EQ(cache->folder(), kSharedFolder);
  // A height of 0 lets the height follow from the picture's shape: 100 x 200 at width 300 gives
  // 600.
  auto rasterised = engine::LoadTexture(svg, 300, 0);
  ASSERT_TRUE(rasterised);
  ASSERT_EQ(rasterised->height(), 600);

  // The key is made from the file's bytes, so they are read back from disk and the height is
  // passed as 0, just as in the loads below. Otherwise the test would watch a file that is never
  // written.
  std::ifstream in(svg, std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string key = engine::PictureCache::KeyOf(source, 300, 0, engine::PictureRasteriser());
  const fs::path file = cache->FileOf(key);
  // The prefetching thread's work shows in the folder; the pixels are read
  // only once it is done, so that they are the ones it made.
  const auto waitFor = [](const std::function<bool()>& done) {
    // Looks about every millisecond, 300000 times at most, so it gives up after some five minutes.
    for (int i = 0; i < 300000 && !done(); ++i) ::usleep(1000);
    return done();
  };
  std::error_code ec;
  // An hour back, so that a new time set by the other thread is plainly later, even where file
  // times are coarse.
  const auto then = fs::file_time_type::clock::now() - std::chrono::hours(1);

  auto first = engine::LoadTextureDeferred(svg, 300, 0, nullptr, true);
  ASSERT_TRUE(first);
  ASSERT_TRUE(waitFor([&] { return fs::exists(file, ec); })) << "stored";
  cache->Flush();
  EXPECT_TRUE(first->bitmap().pixels == rasterised->bitmap().pixels);
  ASSERT_TRUE(cache->Read(key, 300, 600).pixels == rasterised->bitmap().pixels) << "pixels from cache equal pixels made";

  // Read back indeed: other pixels stored under the key are what shows (a
  // read marks the file used).
  const engine::Bitmap marked = Pattern(300, 600, 9);
  cache->Store(key, marked);
  cache->Flush();
  // Set after Flush, since the write itself would give the file a new time and end the wait below
  // too early.
  fs::last_write_time(file, then);
  auto second = engine::LoadTextureDeferred(svg, 300, 0, nullptr, true);
  ASSERT_TRUE(waitFor([&] { return fs::last_write_time(file, ec) > then; })) << "read";
  EXPECT_TRUE(second->bitmap().pixels == marked.pixels);

  // A damaged file: made again and stored over.
  {
    // Opened for both reading and writing, the file is not cut to nothing, so only its last byte
    // changes. The last pixel of the pattern has alpha 255 - 31 = 224, so 0x7f is a real change.
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(-1, std::ios::end);
    f.put('\x7f');
  }
  // The damage itself gave the file a new time, so it is set back again before the wait.
  fs::last_write_time(file, then);
  auto third = engine::LoadTextureDeferred(svg, 300, 0, nullptr, true);
  ASSERT_TRUE(waitFor([&] { return fs::last_write_time(file, ec) > then; })) << "written again";
  cache->Flush();
  // Neither the damaged pixels nor the planted pattern may show: the picture is rasterised anew,
  // and the file under the same key holds the true pixels again.
  EXPECT_TRUE(third->bitmap().pixels == rasterised->bitmap().pixels);
  EXPECT_TRUE(cache->Read(key, 300, 600).pixels == rasterised->bitmap().pixels);
  fs::remove_all(svgDir);
  testing::internal::GetCapturedStderr();
}

}  // namespace
