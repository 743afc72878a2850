// The preference store: three typed maps kept in one JSON file. Saving goes
// through a temporary file that is synced and renamed over the old one, so a
// crash at any moment leaves either the old or the new file, never a torn one.
// A file that cannot be trusted is renamed aside and the store starts empty.
#include "engine/base/Prefs.h"

#include "engine/base/BoundedJson.h"
#include "engine/base/Log.h"
#include "engine/base/Portability.h"
#include "engine/base/RegularFile.h"
#include "engine/base/Storage.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace engine {
namespace fs = std::filesystem;

namespace {

// Non-finite floats have no JSON number; they are written as these strings.
constexpr const char* kNaN = "NaN";
constexpr const char* kInfinity = "Infinity";
constexpr const char* kMinusInfinity = "-Infinity";

std::string ErrnoText(int err) { return std::strerror(err); }

// The shortest decimal that reads back as the same float, as the double a
// JSON reader will produce from it; the exact double of the float when the
// short form would not survive the trip through double.
nlohmann::ordered_json FloatToJson(float v) {
  if (std::isnan(v)) return kNaN;
  if (std::isinf(v)) return v > 0 ? kInfinity : kMinusInfinity;
  char buf[32];
  auto res = port::FloatToChars(buf, buf + sizeof buf, v);
  double shortForm = 0;
  port::DoubleFromChars(buf, res.ptr, shortForm);
  if (float(shortForm) == v && std::signbit(shortForm) == std::signbit(v)) return shortForm;
  return double(v);
}

std::optional<float> FloatFromJson(const nlohmann::json& j) {
  if (j.is_number()) return float(j.get<double>());
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == kNaN) return std::numeric_limits<float>::quiet_NaN();
    if (s == kInfinity) return std::numeric_limits<float>::infinity();
    if (s == kMinusInfinity) return -std::numeric_limits<float>::infinity();
  }
  return std::nullopt;
}

std::optional<int> IntFromJson(const nlohmann::json& j) {
  bool fits = j.is_number_unsigned() ? j.get<unsigned long long>() <= unsigned(INT_MAX)
              : j.is_number_integer() && j.get<long long>() >= INT_MIN && j.get<long long>() <= INT_MAX;
  return fits ? std::optional<int>(int(j.get<long long>())) : std::nullopt;
}

std::optional<std::string> StringFromJson(const nlohmann::json& j) {
  return j.is_string() ? std::optional<std::string>(j.get<std::string>()) : std::nullopt;
}

// Reads the section `name` of the file's object into `into`, each value
// through `convert`; a missing section is empty. The problem, if any: the
// section is no object, or an entry has a value of another type or a key that
// an earlier section holds.
template <class Map, class Convert>
std::optional<std::string> ReadSection(const nlohmann::json& root, const char* name, const PrefSections& sections,
                                       Map& into, Convert convert) {
  auto it = root.find(name);
  if (it == root.end()) return std::nullopt;
  if (!it->is_object()) return std::string("\"") + name + "\" is not an object";
  for (auto& [key, v] : it->items()) {
    auto value = convert(v);
    bool taken = sections.ints.count(key) || sections.floats.count(key) || sections.strings.count(key);
    if (!value || taken) return std::string("\"") + name + "\" entry \"" + key + "\" has the wrong type";
    into.emplace(key, std::move(*value));
  }
  return std::nullopt;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// "prefs.json.corrupt-20250101T120000Z", with "-2", "-3"... when taken.
fs::path CorruptName(const fs::path& file) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  fs::path base = file;
  base += ".corrupt-";
  base += stamp;
  fs::path candidate = base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    candidate = base;
    candidate += "-" + std::to_string(n);
  }
  return candidate;
}

// Saves killed part-way leave "prefs.json.tmp-<pid>" (or, from a writer
// thread, "prefs.json.tmp<pid>") behind; remove those of processes that no
// longer run (a live one may be saving right now).
void RemoveStaleTemporaries(const fs::path& file) {
  std::string prefix = file.filename().string() + ".tmp";
  std::error_code ec;
  fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    size_t digits = prefix.size() + (name.size() > prefix.size() && name[prefix.size()] == '-' ? 1 : 0);
    long pid = 0;
    auto [end, err] = std::from_chars(name.data() + digits, name.data() + name.size(), pid);
    if (err != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
  }
}

}  // namespace

PrefParse ParsePrefText(std::string_view text, std::size_t maxKeys) {
  auto refuse = [](std::string problem) { return PrefParse{std::nullopt, std::move(problem)}; };
  // The JSON reader takes a NUL byte for the end of its input and would drop
  // whatever follows it without a word.
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    return refuse("a NUL byte at offset " + std::to_string(nul) + " (bytes after the end of the JSON object)");
  std::string why;
  std::optional<nlohmann::json> parsed = ParseBoundedJson(text, &why);
  if (!parsed) return refuse(std::move(why));
  const nlohmann::json& root = *parsed;
  if (!root.is_object()) return refuse("not a JSON object");

  PrefSections out;
  if (auto problem = ReadSection(root, "ints", out, out.ints, IntFromJson)) return refuse(*problem);
  if (auto problem = ReadSection(root, "floats", out, out.floats, FloatFromJson)) return refuse(*problem);
  if (auto problem = ReadSection(root, "strings", out, out.strings, StringFromJson)) return refuse(*problem);
  if (out.keyCount() > maxKeys)
    return refuse("more keys than the limit of " + std::to_string(maxKeys) + " (" + std::to_string(out.keyCount()) + ")");
  return {std::move(out), {}};
}

PrefStore::PrefStore(fs::path file, PrefLimits limits) : file_(std::move(file)), limits_(limits) { Load(); }

bool PrefStore::Load() {
  ints_.clear();
  floats_.clear();
  strings_.clear();
  if (file_.empty()) return false;
  RemoveStaleTemporaries(file_);

  FileContents read = ReadRegularFile(file_, limits_.maxFileBytes);
  if (read.status == FileStatus::Missing) return false;  // first run: nothing stored yet
  std::string text = std::move(read.bytes);
  std::string problem = read.status == FileStatus::Unreadable ? "unreadable (" + read.problem + ")" : read.problem;

  if (problem.empty()) {
    PrefParse parsed = ParsePrefText(text, limits_.maxKeys);
    if (parsed.sections) {
      ints_ = std::move(parsed.sections->ints);
      floats_ = std::move(parsed.sections->floats);
      strings_ = std::move(parsed.sections->strings);
      return true;
    }
    problem = std::move(parsed.problem);
  }

  // The store stays empty; the file goes aside, for whoever wants to look.
  fs::path aside = CorruptName(file_);
  int moved = ::rename(file_.c_str(), aside.c_str());
  int err = errno;
  if (moved == 0) {
    Log::Warning("Prefs: " + file_.string() + " cannot be used (" + problem + "); moved aside to " + aside.filename().string() +
                 ", starting with empty preferences");
  } else {
    Log::Warning("Prefs: " + file_.string() + " cannot be used (" + problem + ") nor moved aside (" +
                 ErrnoText(err) + "); starting with empty preferences");
  }
  return false;
}

// The file's text, in the layout of nlohmann's dump(2) with the sections in
// their documented order. Written out by hand: an ordered JSON object looks
// keys up linearly, which made a save cost the square of the key count.
std::string PrefStore::Serialize() const {
  bool replaced = false;
  auto quote = [&](const std::string& s) {
    try {
      return nlohmann::json(s).dump();
    } catch (const nlohmann::json::exception&) {
      replaced = true;  // not UTF-8: U+FFFD in place of the invalid bytes
      return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  };
  std::string text = "{\n";
  auto section = [&](const char* name, const auto& map, auto&& value, bool last) {
    text += "  \"";
    text += name;
    text += "\": {";
    bool first = true;
    for (auto& [k, v] : map) {
      text += first ? "\n    " : ",\n    ";
      first = false;
      text += quote(k);
      text += ": ";
      text += value(v);
    }
    text += first ? "}" : "\n  }";
    text += last ? "\n" : ",\n";
  };
  section("ints", ints_, [](int v) { return std::to_string(v); }, false);
  section("floats", floats_, [](float v) { return FloatToJson(v).dump(); }, false);
  section("strings", strings_, quote, true);
  text += "}\n";
  if (replaced)
    Log::Warning("Prefs: a key or string is not valid UTF-8; invalid bytes are replaced in " + file_.string());
  return text;
}

bool PrefStore::Save() {
  if (file_.empty()) return true;
  std::string text = Serialize();
  if (text.size() > limits_.maxFileBytes) {
    Log::Warning("Prefs: could not save " + file_.string() + ": " + std::to_string(text.size()) +
                 " bytes, more than the limit of " + std::to_string(limits_.maxFileBytes) + "; the file keeps its last state");
    return false;
  }
  if (writer_) {
    writer_(file_, std::move(text));
    return true;
  }

  fs::path tmp = file_;
  tmp += ".tmp-" + std::to_string(::getpid());
  auto fail = [&](const std::string& what, int err) {
    ::unlink(tmp.c_str());
    Log::Warning("Prefs: could not save " + file_.string() + ": " + what + " (" + ErrnoText(err) + ")");
    return false;
  };

  // Our own temporary name: whatever stands there is removed, never
  // followed or waited on.
  ::unlink(tmp.c_str());
  std::string refused;
  int fd = OpenRegularFileForWriting(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, &refused);
  if (fd < 0) {
    Log::Warning("Prefs: could not save " + file_.string() + ": cannot create " + tmp.filename().string() + " (" +
                 refused + ")");
    return false;
  }
  // Unbuffered writes: fsync is the flush that matters here.
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return fail("cannot write " + tmp.filename().string(), err);
  }
  if (::close(fd) != 0) {
    int err = errno;
    return fail("cannot close " + tmp.filename().string(), err);
  }
  if (::rename(tmp.c_str(), file_.c_str()) != 0) {
    int err = errno;
    return fail("cannot rename over it", err);
  }
  std::string error;
  if (!storage_->KeepReplaced(file_, &error)) {
    Log::Warning("Prefs: saved " + file_.string() + " but " + error);
    return false;
  }
  return true;
}

bool PrefStore::HasKey(std::string_view key) const {
  return ints_.find(key) != ints_.end() || floats_.find(key) != floats_.end() || strings_.find(key) != strings_.end();
}

int PrefStore::GetInt(std::string_view key, int fallback) const {
  auto it = ints_.find(key);
  return it != ints_.end() ? it->second : fallback;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
  auto it = floats_.find(key);
  return it != floats_.end() ? it->second : fallback;
}

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
  auto it = strings_.find(key);
  return it != strings_.end() ? it->second : std::string(fallback);
}

bool PrefStore::MayAdd(std::string_view key) {
  if (keyCount() < limits_.maxKeys || HasKey(key)) return true;
  if (!warnedFull_) {
    warnedFull_ = true;
    Log::Warning("Prefs: " + std::to_string(limits_.maxKeys) + " keys, the limit: new keys are not stored (first: " +
                 std::string(key) + ")");
  }
  return false;
}

void PrefStore::SetInt(std::string_view key, int value) {
  if (!MayAdd(key)) return;
  DeleteKey(key);
  ints_.emplace(std::string(key), value);
}

void PrefStore::SetFloat(std::string_view key, float value) {
  if (!MayAdd(key)) return;
  DeleteKey(key);
  floats_.emplace(std::string(key), value);
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
  if (!MayAdd(key)) return;
  DeleteKey(key);
  strings_.emplace(std::string(key), std::string(value));
}

void PrefStore::DeleteKey(std::string_view key) {
  if (auto it = ints_.find(key); it != ints_.end()) ints_.erase(it);
  if (auto it = floats_.find(key); it != floats_.end()) floats_.erase(it);
  if (auto it = strings_.find(key); it != strings_.end()) strings_.erase(it);
}

void PrefStore::DeleteAll() {
  ints_.clear();
  floats_.clear();
  strings_.clear();
}

}  // namespace engine
