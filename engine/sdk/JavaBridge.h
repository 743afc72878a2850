// The bridge to the phone's Java runtime, as a stand-in: classes found by
// name, with static methods and fields and constructors. On the Android
// platform profile it holds the engine's player class (its current activity,
// the application context and the package manager, answered from the build
// settings) and the maker's access-log helper; on other platforms there is
// no Java runtime and every class is missing, but for the browser page,
// where the player class and the access-log helper answer from the page's
// storage, locale and build settings. Main thread only.
//
// com.kavuri.util.KavuriAccessLogUtility:
//   getUserId()  the installation's id, made once and kept in the data directory
//   getCountry() the country of the device profile's locale
// com.kavuri.helper.LinePlatformUtility: the share helper (LineHelperClass.h)
#pragma once
#include "engine/sdk/JavaObject.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class World;

// What the bridge knows of one class.
struct JavaClassDefinition {
  // Static methods and fields.
  JavaObjectPtr statics;
  // Empty: the class has no public constructor.
  std::function<JavaObjectPtr(const JavaArgs&)> constructor;
};

// A class found through the bridge.
class JavaClass {
public:
  JavaClass(std::string name, JavaClassDefinition definition)
      : name_(std::move(name)), definition_(std::move(definition)) {}

  const std::string& name() const { return name_; }
  JavaValue CallStatic(std::string_view method, const JavaArgs& args = {}) const {
    return definition_.statics->Call(method, args);
  }
  template <class R, class... A>
  R CallStatic(std::string_view method, A&&... args) const {
    return definition_.statics->Call<R>(method, std::forward<A>(args)...);
  }
  template <class R>
  R GetStatic(std::string_view field) const {
    return definition_.statics->Get<R>(field);
  }
  // A new instance, made with the constructor.
  JavaObjectPtr New(const JavaArgs& args = {}) const;

private:
  std::string name_;
  JavaClassDefinition definition_;
};

// The World's Java bridge (a service: JavaBridge::Of(world)).
class JavaBridge {
public:
  // The engine's Java player class: static field "currentActivity".
  static constexpr const char* kPlayerClass = "engine.player.GamePlayer";
  static constexpr const char* kAccessLogUtilityClass = "com.kavuri.util.KavuriAccessLogUtility";
  // The file in the data directory that keeps the installation's id.
  static constexpr const char* kUserIdFile = "access_log_user_id";

  explicit JavaBridge(World& world);
  static JavaBridge& Of(World& world);

  // Whether the platform profile has a Java runtime (Android).
  bool hasJavaRuntime() const { return javaRuntime_; }

  // The player class (its package's version code) and the access-log
  // helper, for a platform without Java whose page answers them (the
  // browser's backend adds them); the Android profile has them from the start.
  void RegisterPlayerAndAccessLogClasses();
  // Adds or replaces a class (platform code, plug-ins, tests).
  void RegisterClass(std::string name, JavaClassDefinition definition);
  void RemoveClass(std::string_view name);
  bool HasClass(std::string_view name) const;
  // Raises JavaException (java.lang.ClassNotFoundException) when missing.
  JavaClass FindClass(std::string_view name) const;

  // The installation's id: read from the data directory, or made and kept
  // there on first use (in memory when the World has no data directory).
  std::string UserId();

  // The phone's clipboard as the Java helpers write it: kept here, and handed
  // to clipboardWriter (the desktop backend's system clipboard) when set.
  void SetClipboardText(const std::string& text);
  const std::string& clipboardText() const { return clipboardText_; }
  std::function<void(const std::string&)> clipboardWriter;

private:
  void RegisterAndroidClasses();

  World& world_;
  bool javaRuntime_;
  std::map<std::string, JavaClassDefinition, std::less<>> classes_;
  std::optional<std::string> userId_;
  std::string clipboardText_;
};

}  // namespace engine
