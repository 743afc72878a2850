// The preference store: typed round trips through prefs.json, corrupt files
// set aside, and saves that survive being killed at any moment.
#include "engine/base/Prefs.h"

#include "engine/base/Log.h"
#include "tests/engine/base/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

namespace engine {
namespace {
// "prefix<n>" (built in two steps: GCC 12 warns falsely on "x" + to_string).
std::string Key(const char* prefix, long long n) {
  std::string key = prefix;
  key += std::to_string(n);
  return key;
}

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  // Binary mode keeps the bytes as they are on disk, which the byte-for-byte comparisons below
  // depend on.
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteText(const fs::path& file, const std::string& text) {
  // The stream closes at the end of the function, so the text has been handed to the system before
  // a store opens the file.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<fs::path> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> found;
  // rfind with position 0 can match only at the start of the name, which makes it a prefix test.
  // The directory order is unspecified, so callers must not rely on which match comes first.
  for (auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  return found;
}

// Gives a test its own directory and collects the warnings logged while it runs. googletest builds
// a new fixture object for each test, so files and warnings do not carry over from one test to the
// next; loops over cases inside one test must clear warnings_ themselves.
class PrefsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Log::SetEcho(false);
    // The lambda captures this, so the listener has to be removed before the fixture is destroyed.
    listener_ = Log::AddListener([this](LogLevel level, std::string_view text, bool) {
      // Other log levels are dropped, so the exact counts the tests expect of warnings_ are not
      // disturbed by them.
      if (level == LogLevel::Warning) warnings_.emplace_back(text);
    });
  }
  void TearDown() override {
    Log::RemoveListener(listener_);
    Log::SetEcho(true);
  }

  fs::path File() const { return dir_ / "prefs.json"; }

  test::TempDir dir_;
  std::vector<std::string> warnings_;
  int listener_ = 0;
};

// The writing store goes out of scope before a second one is built on the same path, so the values
// compared below can have come from the file alone.
TEST_F(PrefsTest, AllThreeTypesReadBackExactlyFromTheFile) {
  const float floats[] = {0.1f,
                          1.0f / 3,
                          -0.0f,
                          2.5f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(),
                          -123456.789f,
                          16777217.0f,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
  // The string with a NUL is built with its explicit length of 10, since the plain literal would
  // be cut after "nul".
  const std::string strings[] = {"", "plain", "日本語のテキスト", "quote \" backslash \\ newline \n tab \t",
                                 std::string("nul\0inside", 10), "2024-05-01T10:00:00Z"};
  {
    PrefStore store(File());
    store.SetInt("zero", 0);
    store.SetInt("min", INT_MIN);
    store.SetInt("max", INT_MAX);
    store.SetInt("HOWMANYGAMES", 12);
    for (size_t i = 0; i < std::size(floats); ++i) store.SetFloat(Key("f", i), floats[i]);
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    for (size_t i = 0; i < std::size(strings); ++i) store.SetString(Key("s", i), strings[i]);
    store.SetString("キー", "value");
    ASSERT_TRUE(store.Save());
  }
  PrefStore loaded(File());
  EXPECT_TRUE(loaded.Load());
  // The fallback of -1 tells a stored 0 apart from a missing key.
  EXPECT_EQ(loaded.GetInt("zero", -1), 0);
  EXPECT_EQ(loaded.GetInt("min"), INT_MIN);
  EXPECT_EQ(loaded.GetInt("max"), INT_MAX);
  EXPECT_EQ(loaded.GetInt("HOWMANYGAMES"), 12);
  // Comparing bits catches what == would let through: -0.0f equals 0.0f, yet the two differ in the
  // sign bit.
  for (size_t i = 0; i < std::size(floats); ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(loaded.GetFloat(Key("f", i))), std::bit_cast<uint32_t>(floats[i]))
        << "float " << floats[i];
  EXPECT_TRUE(std::isnan(loaded.GetFloat("nan")));
  for (size_t i = 0; i < std::size(strings); ++i) EXPECT_EQ(loaded.GetString(Key("s", i)), strings[i]);
  EXPECT_EQ(loaded.GetString("キー"), "value");
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(PrefsTest, FileHoldsTheThreeSectionsAndShortFloats) {
  PrefStore store(File());
  store.SetInt("prefKeyMusicOn", 1);
  store.SetFloat("prefKeyPlayTimeSeconds", 0.1f);
  store.SetString("LASTCALLREVIEWDATE", "2024/05/01");
  ASSERT_TRUE(store.Save());
  std::string text = ReadText(File());
  auto root = nlohmann::json::parse(text);
  // The expected 0.1 is parsed as a double. A float widened before printing would appear as
  // 0.10000000149011612 and fail here, so this pins the short form.
  EXPECT_EQ(root, nlohmann::json::parse(R"({"ints": {"prefKeyMusicOn": 1}, "floats": {"prefKeyPlayTimeSeconds": 0.1},
                                            "strings": {"LASTCALLREVIEWDATE": "2024/05/01"}})"));
  // nlohmann::json sorts object keys and so loses the order in the file; the order of the sections
  // has to be checked on the raw text.
  EXPECT_LT(text.find("\"ints\""), text.find("\"floats\""));
  EXPECT_LT(text.find("\"floats\""), text.find("\"strings\""));
  EXPECT_THAT(FilesStartingWith(dir_.path(), "prefs.json.tmp"), testing::IsEmpty());
}

// The writer builds the text itself (in time linear in its size); it must
// read exactly as the JSON library's own pretty print, escapes included.
TEST_F(PrefsTest, TheFileIsTheJsonLibrarysPrettyPrint) {
  PrefStore store(File());
  store.SetInt("b", -3);
  store.SetInt("a\"quoted\\", INT_MAX);
  store.SetFloat("f", 0.1f);
  store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  store.SetString("日本語", "line\nbreak\ttab\x01");
  ASSERT_TRUE(store.Save());
  // ordered_json keeps insertion order, so the layout is spelled out here: ints, floats, strings,
  // with keys sorted inside a section. The quoted key was set after "b" but is expected before it.
  // NaN is expected as a string because JSON has no such number.
  nlohmann::ordered_json expected = {
      {"ints", {{"a\"quoted\\", INT_MAX}, {"b", -3}}},
      {"floats", {{"f", 0.1}, {"nan", "NaN"}}},
      {"strings", {{"日本語", "line\nbreak\ttab\x01"}}},
  };
  EXPECT_EQ(ReadText(File()), expected.dump(2) + "\n");

  // With no keys at all the three sections are still written, as empty objects.
  PrefStore empty(dir_ / "empty.json");
  ASSERT_TRUE(empty.Save());
  nlohmann::ordered_json none = {{"ints", nlohmann::ordered_json::object()},
                                 {"floats", nlohmann::ordered_json::object()},
                                 {"strings", nlohmann::ordered_json::object()}};
  EXPECT_EQ(ReadText(dir_ / "empty.json"), none.dump(2) + "\n");
}

TEST_F(PrefsTest, AHandWrittenFileInTheSameFormatLoads) {
  // The float section mixes a whole number, an exponent form and a named infinity; a JSON integer
  // such as 2 must be accepted as a float.
  WriteText(File(), R"({"ints": {"a": -5}, "floats": {"b": 2, "c": 1.5e-3, "d": "Infinity"}, "strings": {}})");
  PrefStore store(File());
  EXPECT_TRUE(store.Load());
  EXPECT_EQ(store.GetInt("a"), -5);
  EXPECT_EQ(store.GetFloat("b"), 2.0f);
  EXPECT_EQ(store.GetFloat("c"), 1.5e-3f);
  EXPECT_EQ(store.GetFloat("d"), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(PrefsTest, AKeyHoldsOneTypeAtATime) {
  // Built without a path, this store is used purely in memory; nothing here loads or saves.
  PrefStore store;
  store.SetInt("k", 3);
  store.SetString("k", "three");
  // The string took over the key, so the int getter must fall back to -1 and not return the old 3.
  EXPECT_EQ(store.GetInt("k", -1), -1);
  EXPECT_EQ(store.GetString("k"), "three");
  store.SetFloat("k", 3.5f);
  EXPECT_EQ(store.GetString("k", "none"), "none");
  EXPECT_EQ(store.GetFloat("k"), 3.5f);
  EXPECT_TRUE(store.HasKey("k"));
  store.DeleteKey("k");
  EXPECT_FALSE(store.HasKey("k"));
  EXPECT_EQ(store.GetFloat("k", 9.0f), 9.0f);
  store.SetInt("a", 1);
  store.SetString("b", "x");
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_FALSE(store.HasKey("b"));
}

TEST_F(PrefsTest, LoadReplacesWhatIsInMemory) {
  PrefStore store(File());
  store.SetInt("kept", 1);
  ASSERT_TRUE(store.Save());
  // One unsaved addition and one unsaved deletion: Load has to undo both, which merging the file
  // into memory would not do.
  store.SetInt("unsaved", 2);
  store.DeleteKey("kept");
  EXPECT_TRUE(store.Load());
  EXPECT_EQ(store.GetInt("kept"), 1);
  EXPECT_FALSE(store.HasKey("unsaved"));
}

TEST(PrefParseTest, TextBecomesTheThreeSectionsOrSaysWhyItCannotBeUsed) {
  // The unknown section "other" is skipped without making the text unusable, and the named values
  // "NaN" and "-Infinity" become real floats.
  PrefParse good = ParsePrefText(
      R"({"ints": {"i": -3}, "floats": {"f": 1.5, "n": "NaN", "m": "-Infinity"}, "strings": {"s": "x"}, "other": 1})", 10);
  ASSERT_TRUE(good.sections) << good.problem;
  EXPECT_EQ(good.sections->ints, (decltype(good.sections->ints){{"i", -3}}));
  EXPECT_EQ(good.sections->floats.at("f"), 1.5f);
  EXPECT_TRUE(std::isnan(good.sections->floats.at("n")));
  EXPECT_EQ(good.sections->floats.at("m"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(good.sections->strings, (decltype(good.sections->strings){{"s", "x"}}));
  EXPECT_EQ(ParsePrefText("{}", 10).sections->keyCount(), 0u) << "every section may be missing";

  struct Case {
    std::string text;
    size_t maxKeys;
    const char* problem;
  };
  // The limits are tested just past their edge or well beyond it: the nested text opens 100 arrays
  // against 64 allowed levels, and the key limit of 1 meets 2 keys counted across sections. A key
  // that repeats in a second section is reported as a wrong type in the later one. The last text
  // is five bytes long, with its NUL right after the two braces, hence offset 2.
  const Case cases[] = {
      {"", 10, "empty"},
      {"{\"ints\": ", 10, "not valid JSON"},
      {"[1]", 10, "not a JSON object"},
      {R"({"strings": )" + std::string(100, '[') + std::string(100, ']') + "}", 10,
       "nested deeper than the limit of 64 levels"},
      {R"({"floats": []})", 10, "\"floats\" is not an object"},
      {R"({"ints": {"k": 1.5}})", 10, "\"ints\" entry \"k\" has the wrong type"},
      {R"({"ints": {"k": 1}, "strings": {"k": "1"}})", 10, "\"strings\" entry \"k\" has the wrong type"},
      {R"({"ints": {"a": 1}, "floats": {"b": 2}})", 1, "more keys than the limit of 1 (2)"},
      {std::string("{}\0{}", 5), 10, "a NUL byte at offset 2 (bytes after the end of the JSON object)"},
  };
  for (const auto& c : cases) {
    PrefParse parsed = ParsePrefText(c.text, c.maxKeys);
    // On failure there must be no sections at all, so a caller cannot pick up entries read before
    // the error.
    EXPECT_FALSE(parsed.sections) << c.text;
    EXPECT_EQ(parsed.problem, c.problem) << c.text;
  }
}

TEST_F(PrefsTest, AMissingFileIsAnEmptyStoreWithoutWarning) {
  PrefStore store(File());
  // A first run looks like this: Load returns false, but that is not an error, so nothing is
  // logged and no file is created until a save.
  EXPECT_FALSE(store.Load());
  EXPECT_FALSE(store.HasKey("anything"));
  EXPECT_TRUE(warnings_.empty());
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(PrefsTest, CorruptFilesAreSetAsideWithAWarning) {
  struct Case {
    const char* what;
    std::string text;
    PrefLimits limits = {};
    // Where this stays empty, HasSubstr matches any text and the reason is not checked.
    const char* why = "";  // part of the warning
  };
  const PrefLimits twoKeys{.maxKeys = 2};
  const PrefLimits small{.maxFileBytes = 100};
  // Many texts hold a perfectly good "probe" entry beside the damage. It must not show up in the
  // store, because one bad part rejects the whole file. Texts containing a NUL are built with an
  // explicit length, or they would end at it. In the last case the object takes 22 bytes and the
  // padding 200, which gives the 222 in the message.
  const Case cases[] = {
      {"empty", ""},
      {"blank", "  \n"},
      {"truncated", R"({"ints": {"probe": 1}, "floa)"},
      {"truncated after a value", R"({"ints": {"probe": 1})"},
      {"binary", std::string("\x00\xff\x13probe", 8)},
      {"an array", R"([{"ints": {"probe": 1}}])"},
      {"a string", R"("probe")"},
      {"a number", "42"},
      {"null", "null"},
      {"ints not an object", R"({"ints": [1, 2], "strings": {"probe": "x"}})"},
      {"floats not an object", R"({"ints": {"probe": 1}, "floats": "1.5"})"},
      {"strings not an object", R"({"ints": {"probe": 1}, "strings": null})"},
      {"int holding a string", R"({"ints": {"probe": 1, "bad": "one"}})"},
      {"int holding a fraction", R"({"ints": {"probe": 1, "bad": 1.5}})"},
      {"int out of range", R"({"ints": {"probe": 1, "bad": 3000000000}})"},
      {"int far out of range", R"({"ints": {"probe": 1, "bad": 18446744073709551615}})"},
      {"float holding a bool", R"({"ints": {"probe": 1}, "floats": {"bad": true}})"},
      {"float holding a word", R"({"ints": {"probe": 1}, "floats": {"bad": "fast"}})"},
      {"string holding a number", R"({"ints": {"probe": 1}, "strings": {"bad": 3}})"},
      {"one key in two sections", R"({"ints": {"probe": 1}, "strings": {"probe": "1"}})"},
      {"a NUL and more after the object", std::string(R"({"ints": {"probe": 1}})" "\0garbage", 30), {},
       "bytes after the end of the JSON object"},
      {"a NUL inside the object", std::string(R"({"ints": {"pro)" "\0" R"(be": 1}})", 24), {}, "NUL byte at offset 14"},
      {"text after the object", R"({"ints": {"probe": 1}} {"ints": {}})"},
      {"more keys than the limit", R"({"ints": {"probe": 1, "b": 2}, "strings": {"c": "3"}})", twoKeys,
       "more keys than the limit of 2 (3)"},
      {"larger than the limit", R"({"ints": {"probe": 1}})" + std::string(200, ' '), small,
       "larger than the limit of 100 bytes (222 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A directory per case keeps the count of set-aside files at one.
    test::TempDir dir;
    fs::path file = dir / "prefs.json";
    WriteText(file, c.text);
    // The fixture's list spans the whole loop, so it is emptied before the store is built and
    // starts to log.
    warnings_.clear();

    PrefStore store(file, c.limits);
    EXPECT_FALSE(store.Load());  // the constructor already set it aside: now it is missing
    EXPECT_FALSE(store.HasKey("probe"));
    EXPECT_FALSE(store.HasKey("bad"));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_THAT(warnings_[0], testing::HasSubstr(file.string()));
    EXPECT_THAT(warnings_[0], testing::HasSubstr(c.why));
    EXPECT_FALSE(fs::exists(file));
    auto aside = FilesStartingWith(dir.path(), "prefs.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    // Setting aside must keep the damaged bytes exactly, so that the player's data can still be
    // recovered by hand.
    EXPECT_EQ(ReadText(aside[0]), c.text);

    // The store goes on working and replaces the bad file on the next save.
    store.SetInt("after", 7);
    ASSERT_TRUE(store.Save());
    EXPECT_TRUE(store.Load());
    EXPECT_EQ(store.GetInt("after"), 7);
  }
}

TEST_F(PrefsTest, ADirectoryInPlaceOfTheFileIsUnreadableAndSetAside) {
  // The directory has to be moved out of the way, not just skipped: a rename cannot put a regular
  // file over a directory, and the Save below must succeed.
  fs::create_directory(File());
  PrefStore store(File());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_THAT(warnings_[0], testing::HasSubstr("unreadable"));
  EXPECT_EQ(FilesStartingWith(dir_.path(), "prefs.json.corrupt-").size(), 1u);
  store.SetString("s", "ok");
  EXPECT_TRUE(store.Save());
}

// A FIFO would block the read for ever and a device would never end: both
// are refused at once, without being opened, and set aside.
TEST_F(PrefsTest, AFifoOrADeviceInPlaceOfTheFileIsRefusedAtOnce) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* kind;
  };
  // The ASSERT inside the first lambda returns from that lambda alone, not from the test. The link
  // covers a path that is harmless by itself but leads to a device, so the kind has to be judged
  // on the target.
  const Case cases[] = {
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "a FIFO"},
      {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "a character device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    fs::path file = dir / "prefs.json";
    c.make(file);
    warnings_.clear();
    PrefStore store(file);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_THAT(warnings_[0], testing::HasSubstr(std::string(c.kind) + ", not a regular file"));
    EXPECT_EQ(FilesStartingWith(dir.path(), "prefs.json.corrupt-").size(), 1u);
    store.SetInt("after", 1);
    EXPECT_TRUE(store.Save());
    // symlink_status looks at the entry itself and does not follow it, so this holds only if the
    // save put a real file where the FIFO or link was.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  }
}

TEST_F(PrefsTest, NewKeysBeyondTheLimitAreRefusedWithOneWarning) {
  // a, b and c fill the limit of 3. Both d and e are then refused, and the two refusals together
  // must log a single warning.
  PrefStore store(File(), {.maxKeys = 3});
  store.SetInt("a", 1);
  store.SetFloat("b", 2);
  store.SetString("c", "3");
  store.SetInt("d", 4);
  store.SetString("e", "5");
  EXPECT_FALSE(store.HasKey("d"));
  EXPECT_FALSE(store.HasKey("e"));
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_THAT(warnings_[0], testing::HasSubstr("3 keys, the limit"));
  store.SetString("a", "replaced");  // a key already held may change, even its type
  EXPECT_EQ(store.GetString("a"), "replaced");
  // Deleting b frees a place, so d now fits and the store holds a, c and d.
  store.DeleteKey("b");
  store.SetInt("d", 4);
  EXPECT_EQ(store.GetInt("d"), 4);
  EXPECT_EQ(store.keyCount(), 3u);
}

TEST_F(PrefsTest, ASaveLargerThanTheLimitFailsAndKeepsTheLastFile) {
  // With "short" the pretty-printed file comes to 70 bytes and fits in 100; the 200-character
  // string alone is over the limit, so the second save must fail.
  PrefStore store(File(), {.maxFileBytes = 100});
  store.SetString("s", "short");
  ASSERT_TRUE(store.Save());
  std::string before = ReadText(File());
  store.SetString("s", std::string(200, 'x'));
  EXPECT_FALSE(store.Save());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_THAT(warnings_[0], testing::HasSubstr("more than the limit of 100"));
  // The refused save must leave the earlier file untouched, so the player loses the latest change
  // but not the whole store.
  EXPECT_EQ(ReadText(File()), before);
  EXPECT_THAT(FilesStartingWith(dir_.path(), "prefs.json.tmp"), testing::IsEmpty());
}

TEST_F(PrefsTest, TwoCorruptFilesInOneSecondKeepBothCopies) {
  WriteText(File(), "first");
  // Building the store is enough to set the file aside, which frees the path for the second text.
  PrefStore first(File());
  WriteText(File(), "second");
  PrefStore second(File());
  auto aside = FilesStartingWith(dir_.path(), "prefs.json.corrupt-");
  // Both happen in quick succession, so the second copy needs a name of its own; reusing the first
  // name would overwrite the earlier one.
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> texts = {ReadText(aside[0]), ReadText(aside[1])};
  EXPECT_THAT(texts, testing::UnorderedElementsAre("first", "second"));
}

TEST_F(PrefsTest, SaveFailureIsReportedAndLeavesNoTemporaryFile) {
  // The parent directory does not exist. Building the store on such a path must stay silent, as
  // the single warning counted below belongs to Save.
  PrefStore missingDir(dir_ / "no-such-dir" / "prefs.json");
  missingDir.SetInt("a", 1);
  EXPECT_FALSE(missingDir.Save());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_THAT(warnings_[0], testing::HasSubstr("could not save"));

  // A non-empty directory appears where the file should be: the rename over it fails.
  PrefStore store(File());
  // This has to come after the store is built, because the constructor would otherwise move the
  // directory aside and the save would succeed. The child makes it non-empty.
  fs::create_directories(File() / "child");
  warnings_.clear();
  store.SetInt("a", 1);
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(warnings_.size(), 1u);
  EXPECT_TRUE(fs::is_directory(File() / "child"));
  EXPECT_THAT(FilesStartingWith(dir_.path(), "prefs.json.tmp"), testing::IsEmpty());
}

TEST_F(PrefsTest, LoadRemovesTemporariesOfDeadProcessesOnly) {
  // Produces a process id that is known to have been in use and is now free. _exit ends the child
  // without running the test program's exit handlers or flushing its copied buffers.
  pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  // Until it is reaped, an ended child stays as a zombie whose id still exists, so the wait must
  // come before the store checks it.
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  fs::path deadTmp = dir_ / ("prefs.json.tmp-" + std::to_string(dead));
  // The parent of the test process serves as a live process other than this one; its temporary
  // might belong to a save in progress and must stay.
  fs::path liveTmp = dir_ / ("prefs.json.tmp-" + std::to_string(::getppid()));
  // The suffix is not a process id, so the file is not taken for a leftover even though the prefix
  // matches.
  fs::path otherFile = dir_ / "prefs.json.tmp-notes";
  for (auto& f : {deadTmp, liveTmp, otherFile}) WriteText(f, "{");
  PrefStore store(File());
  EXPECT_FALSE(fs::exists(deadTmp));
  EXPECT_TRUE(fs::exists(liveTmp));
  EXPECT_TRUE(fs::exists(otherFile));
}

TEST_F(PrefsTest, TextThatIsNotUtf8IsSavedWithReplacementCharacters) {
  PrefStore store(File());
  // The byte 0xff cannot occur in UTF-8. It should come back as U+FFFD, the bytes EF BF BD, while
  // the save still succeeds and other keys are unaffected.
  store.SetString("name", "ok\xff");
  store.SetInt("kept", 5);
  ASSERT_TRUE(store.Save());
  ASSERT_EQ(warnings_.size(), 1u);
  // Load replaces the values in memory, so the check below sees the text from the file and not the
  // original string.
  EXPECT_TRUE(store.Load());
  EXPECT_EQ(store.GetString("name"), "ok\xEF\xBF\xBD");
  EXPECT_EQ(store.GetInt("kept"), 5);
}

// The state after save number k of the writer below: k entries of each type,
// strings growing in length so that later files are larger.
void ApplyState(PrefStore& store, int k) {
  // This one key is overwritten by each state, while the keys set below are new for each k and
  // stay in the store.
  store.SetInt("count", k);
  store.SetInt(Key("i", k), k * 7);
  store.SetFloat(Key("f", k), 1.0f / float(k));
  // The length is k modulo 200 and the letter k modulo 26: state 27 adds 27 times 'b', and state
  // 200 adds an empty string.
  store.SetString(Key("s", k), std::string(size_t(k % 200), char('a' + k % 26)));
}

// True when the store is exactly the state after save number k.
::testing::AssertionResult IsState(const PrefStore& store, const nlohmann::json& file, int k) {
  for (const char* section : {"ints", "floats", "strings"}) {
    // The ints section holds "count" besides i1 to ik, so it has one entry more than the others.
    // For k = 3 that is 4 ints, 3 floats and 3 strings.
    size_t expected = std::string(section) == "ints" ? size_t(k) + 1 : size_t(k);
    if (file[section].size() != expected)
      return ::testing::AssertionFailure() << section << " has " << file[section].size() << " entries, not " << expected;
  }
  for (int i = 1; i <= k; ++i) {
    auto n = std::to_string(i);
    // The fallbacks -1 and "?" cannot equal an expected value, so a missing entry counts as a
    // difference. The size check above finds extra entries, this loop finds missing or altered
    // ones.
    if (store.GetInt("i" + n, -1) != i * 7 ||
        std::bit_cast<uint32_t>(store.GetFloat("f" + n, -1)) != std::bit_cast<uint32_t>(1.0f / float(i)) ||
        store.GetString("s" + n, "?") != std::string(size_t(i % 200), char('a' + i % 26)))
      return ::testing::AssertionFailure() << "entry " << i << " of state " << k << " differs";
  }
  return ::testing::AssertionSuccess();
}

// In each round a forked writer saves without pause until it is killed after a random delay of up
// to 3 ms. The parent then checks that the file is one complete state, not older than the last one
// seen. Rounds share the directory, so a writer also starts among whatever the previous one left
// behind.
TEST_F(PrefsTest, SavesKilledAtRandomMomentsNeverLeaveATornFile) {
  constexpr int kRounds = 200;
  constexpr int kMaxDelayMicros = 3000;
  // The fixed seed repeats the delays, though where in a save the kill lands still depends on
  // scheduling.
  std::mt19937 rng(20240501);
  std::uniform_int_distribution<int> delay(0, kMaxDelayMicros);
  int lastCount = 0;
  int roundsWithFile = 0;
  for (int round = 0; round < kRounds; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The writer: continue from what is on disk and save ever-growing states.
      PrefStore store(File());
      // The constructor has already read the file, so the writer goes on from the stored count and
      // the states keep growing across rounds.
      int k = store.GetInt("count");
      for (;;) {
        ApplyState(store, ++k);
        // The child must not return into the test framework. Status 3 marks a failed save, which
        // the parent tells apart from being killed.
        if (!store.Save()) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // Waiting ensures the writer is gone before the file is examined, and that its id no longer
    // counts as alive when leftovers are cleaned up.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // kill also succeeds on a child that has exited but is not yet reaped, so the status must
    // confirm that the signal ended it.
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited by itself with " << WEXITSTATUS(status);

    if (!fs::exists(File())) {
      // No file is acceptable until the first completed save; once a count has been seen, a save
      // may replace the file but not remove it.
      ASSERT_EQ(lastCount, 0) << "the file vanished in round " << round;
      continue;  // killed before its first save ever finished
    }
    ++roundsWithFile;
    SCOPED_TRACE(testing::Message() << "round " << round);
    // The raw text is parsed before a store is built, because the store would move a damaged file
    // away. With exceptions turned off, a torn file yields a discarded value, which is not an
    // object.
    auto file = nlohmann::json::parse(ReadText(File()), nullptr, false);
    ASSERT_TRUE(file.is_object()) << "torn file";
    PrefStore reader(File());
    ASSERT_TRUE(reader.Load()) << "the file was set aside";
    int count = reader.GetInt("count");
    // Equal is allowed: the writer may have been killed before it finished any save of its own.
    ASSERT_GE(count, lastCount);
    ASSERT_TRUE(IsState(reader, file, count));
    lastCount = count;
  }
  EXPECT_TRUE(FilesStartingWith(dir_.path(), "prefs.json.corrupt-").empty());
  EXPECT_TRUE(FilesStartingWith(dir_.path(), "prefs.json.tmp").empty());  // the killed writers' leftovers
  EXPECT_TRUE(warnings_.empty());
  // Without these two checks the test would also pass if no writer ever got as far as a complete
  // save.
  EXPECT_GT(roundsWithFile, 0);
  EXPECT_GT(lastCount, 0);  // the writers got saves done between kills
  RecordProperty("saves_completed", lastCount);
}

}  // namespace
}  // namespace engine
