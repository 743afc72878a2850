// JavaBridge: a registry of classes; the Android profile's classes answer
// from the World's settings, device profile and data directory.
#include "engine/sdk/JavaBridge.h"

#include "engine/base/Log.h"
#include "engine/base/RegularFile.h"
#include "engine/core/World.h"
#include "engine/net/DataFile.h"
#include "engine/net/DurableWriter.h"
#include "engine/sdk/LineHelperClass.h"

#include <cctype>
#include <limits>

namespace engine {
namespace {

// A random (version 4) UUID in its usual text form, from the World's
// identifier bits (seeded runs make the same id).
std::string MakeUuid(World& world) {
  std::uint64_t bits[2] = {world.RandomIdentifierBits(), world.RandomIdentifierBits()};
  std::string id;
  // Each hex digit is four bits, lowest first: digit 18 takes bits 8 to 11 of the second word. The
  // dashes give the groups 8-4-4-4-12, 36 characters in all, which IsUsableId accepts when the id
  // is read back.
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    int digit = int((bits[i / 16] >> (4 * (i % 16))) & 15);
    if (i == 12) digit = 4;
    // Digit 12 holds the version and digit 16 the variant, whose top two bits must be 10. A random
    // 14 becomes 8 | 2 = 10, written "a"; the result is one of 8, 9, a and b.
    if (i == 16) digit = 8 | (digit & 3);
    id += "0123456789abcdef"[digit];
  }
  return id;
}

// An id is at most 64 characters and a newline: anything much longer is not one.
constexpr std::uintmax_t kMaxUserIdFileBytes = 4096;

// Looser than the UUID form: letters, digits and dashes in any arrangement pass, up to 64 of them.
// The characters are taken as unsigned because std::isalnum is undefined for negative values.
bool IsUsableId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (unsigned char c : id)
    if (!std::isalnum(c) && c != '-') return false;
  return true;
}

// Cuts only the end, where UserId writes a newline. A leading space stays and makes IsUsableId
// refuse the text.
std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

}  // namespace

JavaObjectPtr JavaClass::New(const JavaArgs& args) const {
  if (!definition_.constructor) throw JavaException("java.lang.NoSuchMethodError: no constructor of " + name_);
  return definition_.constructor(args);
}

// The built-in classes exist only on an Android device profile. On other platforms FindClass
// throws for them unless someone registers them, while UserId still works when called directly.
JavaBridge::JavaBridge(World& world)
    : world_(world), javaRuntime_(world.device().platform == Platform::Android) {
  if (javaRuntime_) RegisterAndroidClasses();
}

JavaBridge& JavaBridge::Of(World& world) {
  if (auto* bridge = world.Get<JavaBridge>()) return *bridge;
  return world.Emplace<JavaBridge>(world);
}

void JavaBridge::RegisterClass(std::string name, JavaClassDefinition definition) {
  // Has to come before the next line, which moves the name away. It also ensures that a registered
  // class has a statics object, if only an empty one.
  if (!definition.statics) definition.statics = std::make_shared<JavaObject>(name);
  classes_[std::move(name)] = std::move(definition);
}

void JavaBridge::RemoveClass(std::string_view name) {
  if (auto it = classes_.find(name); it != classes_.end()) classes_.erase(it);
}

bool JavaBridge::HasClass(std::string_view name) const { return classes_.find(name) != classes_.end(); }

// Throws for an unknown name, as Java does; HasClass asks the same question without an exception.
JavaClass JavaBridge::FindClass(std::string_view name) const {
  auto it = classes_.find(name);
  if (it == classes_.end()) throw JavaException("java.lang.ClassNotFoundException: " + std::string(name));
  return JavaClass(it->first, it->second);
}

// Settled once and then answered from memory: the stored id if it is usable, otherwise a new one
// that replaces the file. Without a data directory the new id lives only as long as this bridge.
std::string JavaBridge::UserId() {
  if (userId_) return *userId_;
  std::filesystem::path file = world_.dataDir().empty() ? std::filesystem::path() : world_.dataDir() / kUserIdFile;
  if (!file.empty()) RemoveLeftoverTemporaryFiles(file);
  if (!file.empty()) {
    FileContents read = ReadRegularFile(file, kMaxUserIdFileBytes);
    // The check works on a trimmed copy, so the bytes are moved out only once the id is accepted.
    if (read.ok() && IsUsableId(Trimmed(read.bytes))) return *(userId_ = Trimmed(std::move(read.bytes)));
    // A missing file is the normal first run and gives no warning.
    if (read.status == FileStatus::Unreadable || read.status == FileStatus::TooLarge)
      Log::Warning("JavaBridge: " + file.string() + " cannot be used (" + read.problem + "); a new user id replaces it");
  }
  userId_ = MakeUuid(world_);
  // The id is already in userId_, so callers get it without depending on this write.
  if (!file.empty()) DurableWriter::Of(world_).Replace(file, *userId_ + "\n");
  return *userId_;
}

void JavaBridge::RegisterAndroidClasses() {
  RegisterPlayerAndAccessLogClasses();
  RegisterLineHelperClass(*this, world_);
}

void JavaBridge::RegisterPlayerAndAccessLogClasses() {
  // The lambdas below outlive this call, so they capture the pointer by value. They read settings
  // and device when called, not when registered.
  World* world = &world_;
  auto packageName = [world] { return world->settings().GetString("app.package_name"); };

  // android.content.pm.PackageManager of the own package only.
  auto packageManager = std::make_shared<JavaObject>("android.content.pm.PackageManager");
  // Looks at the first argument only. A call without arguments asks for the empty name, which is
  // refused unless the package name setting is empty too.
  packageManager->DefineMethod("getPackageInfo", [world, packageName](const JavaArgs& args) -> JavaValue {
    std::string name = args.empty() ? "" : JavaAs<std::string>(args[0], "getPackageInfo");
    if (name != packageName())
      throw JavaException("android.content.pm.PackageManager$NameNotFoundException: " + name);
    auto info = std::make_shared<JavaObject>("android.content.pm.PackageInfo");
    info->SetField("packageName", name);
    info->SetField("versionCode",
                   int(world->settings().GetIntInRange("app.version_code", 0, 0, std::numeric_limits<int>::max())));
    info->SetField("versionName", world->settings().GetString("app.version"));
    return info;
  });

  auto context = std::make_shared<JavaObject>("android.app.Application");
  auto activity = std::make_shared<JavaObject>("android.app.Activity");
  for (auto& object : {context, activity}) {
    object->DefineMethod("getPackageName", [packageName](const JavaArgs&) -> JavaValue { return packageName(); });
    object->DefineMethod("getPackageManager", [packageManager](const JavaArgs&) -> JavaValue { return packageManager; });
  }
  // Held weakly because the method is stored in the context itself: a shared pointer would form a
  // cycle and the object would never be freed. The activity may hold the context strongly, and
  // that keeps it alive after this function returns.
  context->DefineMethod("getApplicationContext", [c = std::weak_ptr<JavaObject>(context)](const JavaArgs&) -> JavaValue {
    return c.lock();
  });
  activity->DefineMethod("getApplicationContext", [context](const JavaArgs&) -> JavaValue { return context; });

  JavaClassDefinition player;
  player.statics = std::make_shared<JavaObject>(kPlayerClass);
  player.statics->SetField("currentActivity", activity);
  RegisterClass(kPlayerClass, std::move(player));

  JavaClassDefinition accessLog;
  accessLog.statics = std::make_shared<JavaObject>(kAccessLogUtilityClass);
  // Goes through UserId, so the id is read or made at the first request, not at registration.
  accessLog.statics->DefineMethod("getUserId", [this](const JavaArgs&) -> JavaValue { return UserId(); });
  accessLog.statics->DefineMethod("getCountry", [world](const JavaArgs&) -> JavaValue { return world->device().country; });
  RegisterClass(kAccessLogUtilityClass, std::move(accessLog));
}

void JavaBridge::SetClipboardText(const std::string& text) {
  // Stored before the writer runs, so a writer that looks at the bridge already finds the new
  // text. The writer is optional.
  clipboardText_ = text;
  Log::Info("Clipboard: " + text);
  if (clipboardWriter) clipboardWriter(text);
}

}  // namespace engine
