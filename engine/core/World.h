// The World: one running game. It owns the object tree, the scenes, the object
// templates, the frame tasks, the clocks, the tweens, the preference store,
// the settings, the device profile and the main-thread context, and steps
// everything in the fixed frame order:
//   1 drain main-thread work  2 input  3 first-frame hooks  4 per-frame hooks
//   (physics systems)  5 tasks  6 tweens  7 late work  8 render  9 end-of-frame tasks
// then deferred destruction. Higher engine modules (UI, audio, HTTP, render)
// plug in as services and systems, so this layer depends on none of them.
#pragma once
#include "engine/base/Assets.h"
#include "engine/base/Device.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Prefs.h"
#include "engine/base/Settings.h"
#include "engine/base/UrlOpener.h"
#include "engine/core/Callback.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <memory>
#include <random>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class TweenManager;
template <class T>
class WorldLocal;

class Scene {
public:
  const std::string& name() const { return name_; }
  const std::vector<GameObject*>& rootObjects() const { return roots_; }
  bool isLoaded() const { return loaded_; }
  int handle() const { return handle_; }

private:
  friend class World;
  friend class GameObject;
  friend class Transform;
  std::string name_;
  std::vector<GameObject*> roots_;
  bool loaded_ = false;
  int handle_ = 0;
};

class SceneOperation : public AsyncOperation {
public:
  const std::string& sceneName() const { return sceneName_; }
  bool allowSceneActivation = true;

private:
  friend class World;
  std::string sceneName_;
  bool unload_ = false;
};

// Phases at which a module's system is called each frame.
enum class FramePhase { Input, Physics, Late, Render };

class System {
public:
  virtual ~System() = default;
  virtual void Run(World& world, FramePhase phase) = 0;
};

struct WorldConfig {
  DeviceProfile device = DeviceProfile::Default();
  std::filesystem::path dataDir;  // empty: in-memory preferences, nothing written
  Settings settings;
  Assets assets;                    // where pictures and sounds are found
  std::filesystem::path configDir;  // config/ of the program; relative service URLs are found beside it
  unsigned long long seed = 1;
  // The seed was chosen (--seed): identifiers made on a first launch (user
  // and session ids) draw from it too. Otherwise they stay truly random.
  bool seeded = false;
  bool headless = true;
};

class World {
public:
  using SceneBuilder = std::function<void(World&, Scene&)>;
  using TemplateBuilder = std::function<void(World&, GameObject& root)>;

  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world that this thread runs now, for the game's static accessors
  // (WorldLocal) and the log's switch: the world inside its Step, scene
  // loads, instantiation, component hooks, pause and quit, else the one last
  // made current on this thread (a new world makes itself current on a thread
  // that has none). Each thread has its own, so worlds on two threads never
  // meet; a world that ends stops being current.
  static World* Current();
  void MakeCurrent();
  // Makes a world current for a stretch of code and restores the previous.
  class Scope {
  public:
    explicit Scope(World& world);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    World* previous_;
  };
  // Log lines of a background thread go to the worlds that have none bound
  // to it; a thread that works for one world binds itself to it (its lines
  // then also show by that world's log switch).
  static void BindThisThread(World* world);

  // ---- clocks and the frame ----
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  // Runs one frame that took realDelta seconds of real time.
  void Step(double realDelta);
  // Steps frames of 1/60 s until `seconds` of real time have passed.
  void StepSeconds(double seconds, double frameDelta = 1.0 / 60.0);
  void StepFrames(int frames, double frameDelta = 1.0 / 60.0);
  // Application going to the background and coming back. While paused the
  // game clock stands still; AdvanceRealTime moves the real clock alone.
  void SetApplicationPaused(bool paused);
  bool applicationPaused() const { return paused_; }
  void AdvanceRealTime(double seconds);
  void Quit();  // OnApplicationQuit to every component, then quitRequested
  bool quitRequested() const { return quitRequested_; }

  // ---- objects ----
  // A new root object in the scene being built, else in the active scene.
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  void Destroy(GameObject* object);           // at the end of the frame
  void Destroy(Component* component);
  void DestroyImmediate(GameObject* object);
  void DontDestroyOnLoad(GameObject* object);
  // First active object with this name in any loaded scene.
  GameObject* Find(std::string_view name) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  // Every live object, in creation order.
  template <class F>
  void ForEachObject(F&& f) const {
    for (auto& o : objects_)
      if (!o->destroyed()) f(*o);
  }

  // ---- templates ----
  void RegisterTemplate(std::string name, TemplateBuilder builder);
  bool HasTemplate(std::string_view name) const;
  // Builds the template's tree at the origin with no rotation; creation hooks
  // run before this returns. The root is named after the template's root
  // (the builder may rename it). Null for an unknown template.
  GameObject* Instantiate(std::string_view templateName, Transform* parent = nullptr);
  // A copy of a live object and its children with their components' state.
  GameObject* Clone(const GameObject& original, Transform* parent = nullptr);

  // ---- scenes ----
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Loads at once (the boot scene); creation hooks run before it returns.
  Scene* LoadScene(std::string_view name);
  // Additive load and unload that finish in a later frame.
  std::shared_ptr<SceneOperation> LoadSceneAsync(std::string_view name);
  std::shared_ptr<SceneOperation> UnloadSceneAsync(std::string_view name);
  // Loaded scenes in load order (not the survivors' scene).
  std::vector<Scene*> loadedScenes() const;
  Scene* GetSceneByName(std::string_view name) const;
  Scene* activeScene() const;
  Scene* persistentScene() const { return persistent_.get(); }
  // Scene events: (scene, loaded=true / unloaded=false).
  CallbackList<Scene*, bool> sceneEvents;

  // ---- frame tasks ----
  void StartTask(Component* owner, Task task);
  void StopTasks(const Component* owner);
  int runningTaskCount() const;

  // ---- shared facilities ----
  TweenManager& tweens() { return *tweens_; }
  PrefStore& prefs() { return prefs_; }
  const Settings& settings() const { return settings_; }
  Settings& settings() { return settings_; }
  const DeviceProfile& device() const { return device_; }
  DeviceProfile& device() { return device_; }
  MainThreadContext& mainThread() { return mainThread_; }
  std::mt19937_64& random() { return random_; }
  // Uniform in [min, max) / [min, max].
  float RandomRange(float min, float max);
  int RandomRangeInt(int minInclusive, int maxExclusive);
  // 64 random bits for an identifier: from a stream of the seed when it was
  // given (kept apart from random(), so that making an id does not change the
  // game's draws), else from the system's random device.
  std::uint64_t RandomIdentifierBits();
  const std::filesystem::path& dataDir() const { return dataDir_; }
  const Assets& assets() const { return assets_; }
  const std::filesystem::path& configDir() const { return configDir_; }
  bool headless() const { return headless_; }

  // Opens a web, store or mail address (http, https, market, mailto; anything
  // else, and an empty text, is refused with a warning): logged and traced as
  // "url"; outside headless runs handed to the URL opener, which the backend
  // showing the world sets (one it cannot hand on is a warning).
  void OpenURL(const std::string& url);
  void SetUrlOpener(std::unique_ptr<UrlOpener> opener) { urlOpener_ = std::move(opener); }

  // Trace of observable events: Trace adds f, t and rt and hands the line to
  // the sink, if any.
  void Trace(std::string_view kind, nlohmann::json fields = nlohmann::json::object());
  std::function<void(const nlohmann::json&)> traceSink;

  // ---- modules ----
  template <class T>
  T* Get() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <class T, class... Args>
  T& Emplace(Args&&... args) {
    auto holder = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *holder;
    services_[std::type_index(typeid(T))] = holder;
    serviceOrder_.push_back(holder);
    return ref;
  }
  void AddSystem(FramePhase phase, System* system);
  void RemoveSystem(System* system);

  // Application settings the game makes; backends honour them.
  bool screenNeverSleeps = false;
  bool multiTouchEnabled = true;

  // Hook for the screen: called with the render phase. Backends set it.
  std::function<void(World&)> onRender;

  struct TaskRecord;  // the scheduler's record of one root task (internal)

private:
  friend class Component;
  friend class GameObject;
  friend class Transform;
  friend struct Task::promise_type::WaitAwaiter;
  template <class T>
  friend class WorldLocal;

  // Sets this thread's current and bound worlds and puts the log switch of
  // the one its lines belong to in place.
  static void SetThreadWorlds(World* current, World* bound);
  // This world's value of a WorldLocal (the key), made from `initial` on first use.
  template <class T>
  T& Local(const void* key, const T& initial) {
    auto& slot = locals_[key];
    if (!slot) slot = std::make_shared<T>(initial);
    return *static_cast<T*>(slot.get());
  }

  void AttachToScene(GameObject* object, Scene* scene);
  void DetachFromScene(GameObject* object);
  void RunConstruction(const std::function<void()>& build);
  void AwakeTree(GameObject* object);
  void AwakeComponent(Component* c);
  // Creation hook if not yet run, then the enable hook if it is live and active.
  void WakeAndEnable(Component* c);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void OnActivationChanged(GameObject* object, bool wasActive);
  void DestroyNow(GameObject* object);
  void DestroyComponentNow(Component* c);
  void FlushDestroyed();
  void ProcessSceneOperations();
  void RunStarts();
  void RunUpdates(bool late);
  void ResumeTasks(bool endOfFrame);
  void NoteIfFinished(TaskRecord* record);
  void RunSystems(FramePhase phase);
  void ForEachComponent(const std::function<void(Component*)>& f);
  GameObject* CloneTree(const GameObject& original, Transform* parent);

  Time time_;
  DeviceProfile device_;
  Settings settings_;
  PrefStore prefs_;
  std::filesystem::path dataDir_;
  Assets assets_;
  std::filesystem::path configDir_;
  bool headless_;
  bool seeded_;
  std::unique_ptr<UrlOpener> urlOpener_;
  MainThreadContext mainThread_;
  std::mt19937_64 random_;
  std::mt19937_64 identifierRandom_;
  std::unique_ptr<TweenManager> tweens_;

  std::vector<std::unique_ptr<GameObject>> objects_;
  int nextObjectId_ = 1;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;

  std::map<std::string, SceneBuilder, std::less<>> sceneBuilders_;
  std::map<std::string, TemplateBuilder, std::less<>> templates_;
  std::vector<std::unique_ptr<Scene>> scenes_;  // loaded, in load order
  std::unique_ptr<Scene> persistent_;
  std::vector<std::shared_ptr<SceneOperation>> pendingSceneOps_;
  int nextSceneHandle_ = 1;

  int constructionDepth_ = 0;
  Scene* constructionScene_ = nullptr;
  std::vector<Component*> pendingAwake_;

  std::vector<std::unique_ptr<TaskRecord>> tasks_;
  bool resumingTasks_ = false;

  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::shared_ptr<void>> serviceOrder_;
  std::vector<std::pair<FramePhase, System*>> systems_;

  bool paused_ = false;
  bool quitRequested_ = false;
  std::mutex traceMutex_;
  int logListener_ = 0;
  std::shared_ptr<Log::Switch> logSwitch_ = std::make_shared<Log::Switch>();
  std::unordered_map<const void*, std::shared_ptr<void>> locals_;  // WorldLocal values, main thread only
  std::uint64_t hierarchyEpoch_ = 1;  // see GameObject::HierarchyChanged
  // A component may have become ready to start (woken, enabled, or the
  // hierarchy changed since startsEpoch_); else the start pass has nothing to do.
  bool startsPending_ = true;
  std::uint64_t startsEpoch_ = 0;
  bool destroyedPending_ = false;  // destroyed objects or components wait to be removed
  TaskRecord* currentTask_ = nullptr;
  std::thread::id mainThreadId_ = std::this_thread::get_id();
  // Clocks kept as whole 1/60 s frames plus the rest, so that fixed steps
  // add up exactly (300 frames are 5 s, not 4.999999999999988).
  long long realTicks_ = 0, gameTicks_ = 0;
  double realExtra_ = 0, gameExtra_ = 0;
  bool inEndOfFrame_ = false;
  std::vector<std::unique_ptr<Scene>> unloadedScenes_;
};

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
  for (auto& o : objects_) {
    if (o->destroyed() || !o->scene() || !o->scene()->isLoaded()) continue;
    if (!includeInactive && !o->activeInHierarchy()) continue;
    if (auto* c = o->GetComponent<T>())
      if (includeInactive || c->enabled()) return c;
  }
  return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (auto& o : objects_) {
    if (o->destroyed() || !o->scene() || !o->scene()->isLoaded()) continue;
    if (!includeInactive && !o->activeInHierarchy()) continue;
    for (auto* c : o->GetComponents<T>())
      if (includeInactive || c->enabled()) out.push_back(c);
  }
  return out;
}

}  // namespace engine
