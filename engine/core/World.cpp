// The World: object lifecycle, scenes, templates, frame tasks and the frame.
#include "engine/core/World.h"

#include "engine/base/UrlOpener.h"

#include "engine/base/Log.h"
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {
// The world each thread runs (World::Current) and the world a background
// thread logs for: per thread, so that worlds side by side never meet.
thread_local World* tCurrent = nullptr;
// Takes precedence over tCurrent when a log line's origin or the log switch is chosen. Change
// either one through SetThreadWorlds, which keeps tLogOwner in step.
thread_local World* tBound = nullptr;
thread_local World* tLogOwner = nullptr;  // the world whose log switch this thread uses

// Hands over the built-in defaults together with the permitted ranges: 16 to 10,000,000 keys, and
// 4096 bytes to 1 GiB for the file.
PrefLimits PrefLimitsOf(const Settings& s) {
  PrefLimits limits;
  limits.maxKeys = size_t(s.GetIntInRange("prefs.max_keys", (long long)limits.maxKeys, 16, 10'000'000));
  limits.maxFileBytes =
      std::uintmax_t(s.GetIntInRange("prefs.max_file_bytes", (long long)limits.maxFileBytes, 4096, 1LL << 30));
  return limits;
}
}  // namespace

// One record per StartTask call, shared with all sub-tasks through the promise's state pointer.
// Records are held by unique_ptr, so that pointer stays valid when tasks_ grows.
struct World::TaskRecord {
  World* world = nullptr;
  // Used to match tasks in StopTasks; ownerLife tells whether the component is still alive.
  Component* owner = nullptr;
  LifeToken ownerLife;
  // Owns the root coroutine frame. Erasing the record destroys that frame, and with it the
  // sub-tasks held inside it.
  Task task;
  // The coroutine that is actually waiting. It differs from the root handle while a sub-task
  // waits, so resuming continues at the innermost level.
  std::coroutine_handle<> resume;
  detail::WaitKind kind = detail::WaitKind::None;
  // A deadline on the game clock or the real clock, depending on kind.
  double until = 0;
  long long frame = 0;
  // Set when the wait began inside the end-of-frame pass, so that it cannot be satisfied again in
  // that same frame.
  bool registeredAtEndOfFrame = false;
  std::function<bool()> predicate;
  std::shared_ptr<AsyncOperation> operation;
  // Finished and cancelled records are only marked; they are erased once no task is on the call
  // stack.
  bool finished = false;
  bool cancelled = false;
};

}  // namespace engine

namespace engine {

// ---------------------------------------------------------------- AsyncOperation

void AsyncOperation::OnCompleted(std::function<void()> callback) {
  if (done_) callback();
  else callbacks_.push_back(std::move(callback));
}

void AsyncOperation::MarkDone() {
  // A second call does nothing, so the callbacks run once.
  if (done_) return;
  done_ = true;
  // The flag is set and the list moved out before the calls. A callback that registers another one
  // gets it run at once, instead of growing the vector being walked.
  auto callbacks = std::move(callbacks_);
  for (auto& c : callbacks) c();
}

// ---------------------------------------------------------------- World

World::World(WorldConfig config)
    : device_(std::move(config.device)),
      settings_(std::move(config.settings)),
      // Loaded once, here: a second load would repeat every warning.
      prefs_(config.dataDir.empty() ? PrefStore() : PrefStore(config.dataDir / "prefs.json", PrefLimitsOf(settings_))),
      dataDir_(std::move(config.dataDir)),
      assets_(std::move(config.assets)),
      configDir_(std::move(config.configDir)),
      headless_(config.headless),
      seeded_(config.seeded),
      random_(config.seed),
      identifierRandom_(config.seed ^ 0x9e3779b97f4a7c15ULL),
      tweens_(std::make_unique<TweenManager>()),
      persistent_(std::make_unique<Scene>()) {
  tweens_->UseFrameClock();
  // Headless, asynchronous operations end on frames fixed by the real clock
  // of the simulation (see MainThreadContext).
  mainThread_.SetClock([this] { return time_.unscaledTime; }, headless_);
  // This scene is kept apart from scenes_, so it can never be the active scene or be found by
  // GetSceneByName. It counts as loaded, which lets Find see its objects.
  persistent_->name_ = "DontDestroyOnLoad";
  persistent_->loaded_ = true;
  persistent_->handle_ = -1;
  // The first world on a thread becomes its current one; later worlds must use MakeCurrent or a
  // Scope.
  if (!tCurrent) SetThreadWorlds(this, tBound);
  logListener_ = Log::AddListener([this](LogLevel level, std::string_view text, bool shown) {
    bool onMainThread = std::this_thread::get_id() == mainThreadId_;
    // The line's world: the one its thread is bound to, else the one that
    // thread runs. A background thread of no world reaches every world.
    World* origin = tBound ? tBound : tCurrent;
    // With a known origin only that world goes on. Without one, a main-thread line is dropped,
    // while a line from another thread is accepted.
    if (origin ? origin != this : onMainThread) return;
    // The text is copied because the fields may be traced in a later frame, when the view could be
    // gone.
    nlohmann::json fields = {{"level", ToString(level)}, {"text", std::string(text)}, {"shown", shown}};
    if (!onMainThread) {
      // A foreign thread's line is traced by the main loop, in its next frame.
      mainThread_.Post([this, fields = std::move(fields)]() mutable { Trace("log", std::move(fields)); });
      return;
    }
    if (!traceSink) return;
    Trace("log", std::move(fields));
  });
}

World::~World() {
  // The listener captures this, so it goes before anything it uses is torn down.
  Log::RemoveListener(logListener_);
  // End tasks first: their frames may hold references into objects.
  tasks_.clear();
  // Only roots are passed on, since DestroyNow takes the whole subtree. Hooks run here while
  // tweens and services still exist.
  for (auto& o : objects_)
    if (!o->destroyed() && !o->transform().parent()) DestroyNow(o.get());
  objects_.clear();
  tweens_.reset();
  // Services go in reverse order of creation.
  services_.clear();
  while (!serviceOrder_.empty()) serviceOrder_.pop_back();
  // Clears only the pointers that refer to this world; another world on the thread stays in place.
  if (tCurrent == this || tBound == this)
    SetThreadWorlds(tCurrent == this ? nullptr : tCurrent, tBound == this ? nullptr : tBound);
}

// The single place that changes the thread's worlds. The bound world, or else the current one,
// decides which log switch is in use.
void World::SetThreadWorlds(World* current, World* bound) {
  tCurrent = current;
  tBound = bound;
  // Hooks nest scopes of one world: the switch changes only with its owner.
  World* owner = bound ? bound : current;
  if (owner == tLogOwner) return;
  tLogOwner = owner;
  Log::UseSwitch(owner ? owner->logSwitch_ : nullptr);
}

World* World::Current() { return tCurrent; }
void World::MakeCurrent() { SetThreadWorlds(this, tBound); }
// Remembers the previous world, so scopes can nest; the thread's binding is left as it is.
World::Scope::Scope(World& world) : previous_(tCurrent) { SetThreadWorlds(&world, tBound); }
World::Scope::~Scope() { SetThreadWorlds(previous_, tBound); }
// Passing null removes the binding, and the log owner falls back to the current world.
void World::BindThisThread(World* world) { SetThreadWorlds(tCurrent, world); }

// Draws from the upper-exclusive range [min, max) and needs min <= max. It shares random_ with
// RandomRangeInt, so the order of calls decides the values.
float World::RandomRange(float min, float max) {
  std::uniform_real_distribution<float> d(min, max);
  return d(random_);
}

int World::RandomRangeInt(int minInclusive, int maxExclusive) {
  // An empty or reversed range yields the minimum without using up a random number. The
  // distribution below requires its bounds in order, which this test ensures. A range of 0 to 3
  // gives 0, 1 or 2.
  if (maxExclusive <= minInclusive) return minInclusive;
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(random_);
}

// Seeded worlds use a generator of their own for identifiers, so asking for one does not shift the
// sequence behind RandomRange.
std::uint64_t World::RandomIdentifierBits() {
  if (seeded_) return identifierRandom_();
  std::random_device device;
  // Two draws make one value: the first fills the upper 32 bits, the second the lower.
  return (std::uint64_t(device()) << 32) ^ std::uint64_t(device());
}

void World::OpenURL(const std::string& url) {
  if (const std::string refusal = UrlRefusal(url); !refusal.empty()) {
    // Quoted as JSON, so that whatever the text holds stays on one log line.
    Log::Warning("OpenURL refused: " + nlohmann::json(url).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                 " (" + refusal + ")");
    return;
  }
  Log::Info("OpenURL: " + url);
  // Traced before any attempt to open, so headless runs record the request as well.
  Trace("url", {{"url", url}});
  std::string error;
  // A headless world opens nothing. A failed open is only warned about and not reported to the
  // caller.
  if (!headless_ && urlOpener_ && !urlOpener_->Open(url, &error)) Log::Warning("OpenURL: " + error);
}

// The lock covers both the test of the sink and the call to it, so lines from several threads do
// not interleave.
void World::Trace(std::string_view kind, nlohmann::json fields) {
  std::lock_guard lock(traceMutex_);
  if (!traceSink) return;
  nlohmann::json line = {{"f", time_.frameCount}, {"t", time_.time}, {"rt", time_.unscaledTime}, {"ev", kind}};
  // Copied last, so a field named "f", "t", "rt" or "ev" would replace the standard value.
  for (auto& [k, v] : fields.items()) line[k] = v;
  traceSink(line);
}

// Systems are not owned and run in the order they were added within a phase.
void World::AddSystem(FramePhase phase, System* system) { systems_.emplace_back(phase, system); }
void World::RemoveSystem(System* system) {
  std::erase_if(systems_, [system](auto& p) { return p.second == system; });
}
void World::RunSystems(FramePhase phase) {
  // Walked by index, so a system may add another from its Run; the new one still gets its turn in
  // this pass if the phase matches.
  for (size_t i = 0; i < systems_.size(); ++i)
    if (systems_[i].first == phase) systems_[i].second->Run(*this, phase);
}

// ---------------------------------------------------------------- objects

GameObject* World::CreateObject(std::string name, Transform* parent) {
  auto obj = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = obj.get();
  raw->id_ = nextObjectId_++;
  // New objects go to the end, which makes creation order the order of Start and Update.
  objects_.push_back(std::move(obj));
  if (parent) {
    // A child takes its parent's scene but is not listed among that scene's roots; it is reached
    // through the parent.
    raw->scene_ = parent->gameObject()->scene_;
    raw->transform_.parent_ = parent;
    parent->children_.push_back(&raw->transform_);
  } else {
    // While a scene is being built it is not yet loaded and so cannot be active;
    // constructionScene_ sends its objects there. With no scene at all, they go to the persistent
    // one.
    Scene* scene = constructionScene_ ? constructionScene_ : activeScene();
    AttachToScene(raw, scene ? scene : persistent_.get());
  }
  return raw;
}

void World::AttachToScene(GameObject* object, Scene* scene) {
  object->scene_ = scene;
  if (scene) scene->roots_.push_back(object);
}

// Only the root list changes; scene_ keeps its old value until the caller sets a new one.
void World::DetachFromScene(GameObject* object) {
  if (object->scene_) std::erase(object->scene_->roots_, object);
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (!object || object->destroyed()) return;
  // The whole tree moves, even when a child was passed, because a tree shares one scene.
  GameObject* root = object->transform().root()->gameObject();
  if (root->scene_ == persistent_.get()) return;
  DetachFromScene(root);
  std::vector<Transform*> stack{&root->transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject()->scene_ = persistent_.get();
    for (auto* c : t->children()) stack.push_back(c);
  }
  persistent_->roots_.push_back(root);
}

// Returns the first match in creation order. Objects of a scene still under construction are not
// found, as it is not marked loaded yet.
GameObject* World::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (!o->destroyed() && o->scene() && o->scene()->isLoaded() && o->name() == name && o->activeInHierarchy())
      return o.get();
  return nullptr;
}

void World::Destroy(GameObject* object) {
  if (!object || object->destroyed_ || object->destroyQueued_) return;
  // Keeps the object from being queued twice, and already takes it out of Start and Update for the
  // rest of the frame.
  object->destroyQueued_ = true;
  destroyQueue_.push_back(object);
}

void World::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  // There is no queued flag for components, so one can be listed twice; DestroyComponentNow
  // ignores the second entry.
  componentDestroyQueue_.push_back(component);
}

// Runs the hooks immediately, but the memory stays until FlushDestroyed sweeps it, so pointers
// held further up the stack remain usable.
void World::DestroyImmediate(GameObject* object) {
  if (object) DestroyNow(object);
}

// Works in passes over the whole subtree: first every OnDisable, then every OnDestroy, then the
// objects are marked. A hook can thus still reach other objects of the tree before they count as
// destroyed.
void World::DestroyNow(GameObject* object) {
  Scope scope(*this);  // hooks see their own world as current
  if (object->destroyed_) return;
  // Collect the subtree, parents before children.
  std::vector<GameObject*> tree;
  std::vector<Transform*> stack{&object->transform_};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    if (t->owner_->destroyed_) continue;
    tree.push_back(t->owner_);
    // Pushed in reverse, so that siblings come off the stack in their normal order.
    for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it) stack.push_back(*it);
  }
  // Set before any hook runs: WakeAndEnable then no longer enables components here, and further
  // Destroy calls for these objects are ignored.
  for (auto* o : tree) o->destroyQueued_ = true;
  for (auto* o : tree)
    for (auto& c : o->components_)
      if (c->onEnableCalled_ && !c->destroyed_) {
        // Cleared before the hook, so that a nested disable does not call OnDisable twice.
        c->onEnableCalled_ = false;
        c->OnDisable();
      }
  for (auto* o : tree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyed_) continue;
      // Only a component that had Awake gets OnDestroy.
      if (c->awoken_) c->OnDestroy();
      c->destroyed_ = true;
      // Expires the tokens handed out for this component, which is also how ResumeTasks notices a
      // lost owner.
      c->life_.reset();
      StopTasks(c);
    }
  for (auto* o : tree) {
    o->destroyed_ = true;
    o->life_.reset();
  }
  destroyedPending_ = true;
  // Detach the subtree's root from its parent or scene.
  if (object->transform_.parent_) std::erase(object->transform_.parent_->children_, &object->transform_);
  else DetachFromScene(object);
  object->transform_.parent_ = nullptr;
}

// Same order as for a whole object: OnDisable, OnDestroy, mark, expire the token, stop tasks. The
// sweep in FlushDestroyed frees it later.
void World::DestroyComponentNow(Component* c) {
  Scope scope(*this);  // hooks see their own world as current
  if (c->destroyed_) return;
  if (c->onEnableCalled_) {
    c->onEnableCalled_ = false;
    c->OnDisable();
  }
  if (c->awoken_) c->OnDestroy();
  c->destroyed_ = true;
  destroyedPending_ = true;
  c->life_.reset();
  StopTasks(c);
}

void World::FlushDestroyed() {
  // Destroying may queue more (OnDestroy hooks); loop until quiet.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    // Moved out first, so hooks that destroy more add to a fresh list and are handled by the next
    // round.
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto* c : comps) DestroyComponentNow(c);
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto* o : objs) DestroyNow(o);
  }
  // Nothing is freed while a task is on the stack, since its owner may be among the destroyed.
  // destroyedPending_ stays set, so a later call does the sweep. Both queues are empty by here, so
  // no queued pointer can dangle.
  if (resumingTasks_ || currentTask_ || !destroyedPending_) return;
  destroyedPending_ = false;
  bool any = false;
  for (auto& o : objects_) {
    if (o->destroyed_) {
      any = true;
      break;
    }
    bool compGone = false;
    for (auto& c : o->components_) compGone |= c->destroyed_;
    if (compGone) std::erase_if(o->components_, [](auto& c) { return c->destroyed_; });
  }
  if (any) std::erase_if(objects_, [](auto& o) { return o->destroyed_; });
}

// ---------------------------------------------------------------- lifecycle

void World::RunConstruction(const std::function<void()>& build) {
  // Counts nested builds. A template instantiated inside a scene builder raises the depth to 2,
  // and only the return to 0 wakes the components of both.
  ++constructionDepth_;
  build();
  if (--constructionDepth_ > 0) return;
  // Moved out, because a hook may start another construction with its own pending list.
  auto pending = std::move(pendingAwake_);
  pendingAwake_.clear();
  for (auto* c : pending) {
    // Components on inactive objects are passed over; OnActivationChanged wakes them later.
    if (c->destroyed_ || !c->object_->activeInHierarchy() || c->object_->destroyQueued_) continue;
    WakeAndEnable(c);
  }
}

// Awake runs once, even for a disabled component; OnEnable needs the component enabled and its
// object active. Callers check the activation before they come here.
void World::WakeAndEnable(Component* c) {
  Scope scope(*this);  // hooks see their own world as current
  startsPending_ = true;
  if (!c->awoken_) {
    // Set before the call, so that a re-entrant wake from inside the hook does not run Awake
    // again.
    c->awoken_ = true;
    c->Awake();
  }
  // The creation hook may have destroyed or disabled it (a duplicate singleton).
  if (!c->destroyed_ && c->enabled_ && !c->onEnableCalled_ && c->object_->activeInHierarchy() &&
      !c->object_->destroyQueued_) {
    c->onEnableCalled_ = true;
    c->OnEnable();
  }
}

void World::AwakeComponent(Component* c) {
  if (constructionDepth_ > 0) {
    // Held back so that Awake sees the finished tree, whatever order the builder attached things
    // in.
    pendingAwake_.push_back(c);
    return;
  }
  if (!c->object_->activeInHierarchy()) return;  // on first activation
  WakeAndEnable(c);
}

void World::EnableComponent(Component* c) {
  startsPending_ = true;
  // The component is still waiting for its Awake; the wake-up reads enabled_ then.
  if (constructionDepth_ > 0 && !c->awoken_) return;
  if (!c->object_->activeInHierarchy() || c->onEnableCalled_) return;
  WakeAndEnable(c);
}

void World::DisableComponent(Component* c) {
  Scope scope(*this);  // hooks see their own world as current
  // OnDisable is paired with an earlier OnEnable and is skipped without one.
  if (!c->onEnableCalled_) return;
  c->onEnableCalled_ = false;
  c->OnDisable();
}

void World::OnActivationChanged(GameObject* object, bool wasActive) {
  bool nowActive = object->activeInHierarchy();
  // wasActive is the state before the change. Switching an object under an inactive ancestor
  // alters nothing in effect, so no hooks run.
  if (nowActive == wasActive) return;
  std::vector<GameObject*> tree;
  std::vector<Transform*> stack{&object->transform_};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    // A child that is inactive itself does not change.
    if (t->owner_ != object && !t->owner_->activeSelf_) continue;
    // The affected objects are gathered before any hook runs, so hooks may rearrange the hierarchy
    // without upsetting the walk.
    tree.push_back(t->owner_);
    for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it) stack.push_back(*it);
  }
  if (constructionDepth_ > 0) return;  // hooks run when construction ends
  for (auto* o : tree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyed_) continue;
      if (nowActive) {
        // Also gives the first Awake to components that were created while inactive.
        WakeAndEnable(c);
      } else if (c->onEnableCalled_) {
        c->onEnableCalled_ = false;
        c->OnDisable();
      }
    }
  }
}

void World::RunStarts() {
  // Skips the walk when nothing was woken or enabled and the hierarchy epoch has not moved since
  // the last pass.
  if (!startsPending_ && startsEpoch_ == hierarchyEpoch_) return;
  // What changes from here on is seen next frame, as a pass every frame would.
  startsPending_ = false;
  startsEpoch_ = hierarchyEpoch_;
  // The count is fixed here, so objects created by a Start hook wait for the next frame.
  size_t n = objects_.size();
  for (size_t i = 0; i < n; ++i) {
    GameObject* o = objects_[i].get();
    if (o->destroyed_ || o->destroyQueued_ || !o->activeInHierarchy()) continue;
    size_t m = o->components_.size();
    for (size_t j = 0; j < m; ++j) {
      Component* c = o->components_[j].get();
      // A disabled component keeps started_ false and gets its Start after being enabled, which
      // sets startsPending_ again.
      if (c->started_ || !c->awoken_ || !c->enabled_ || c->destroyed_) continue;
      c->started_ = true;
      c->Start();
      if (o->destroyed_ || !o->activeInHierarchy()) break;
    }
  }
}

void World::RunUpdates(bool late) {
  // Hooks known to be the base's do nothing and are not called; an object
  // whose components all have none is passed by.
  size_t n = objects_.size();
  for (size_t i = 0; i < n; ++i) {
    GameObject* o = objects_[i].get();
    // Remembered separately for Update and LateUpdate, as an object may need only one of them.
    bool& quiet = late ? o->quietLateUpdate_ : o->quietUpdate_;
    if (quiet || o->destroyed_ || o->destroyQueued_ || !o->activeInHierarchy()) continue;
    bool allQuiet = true;
    size_t m = o->components_.size();
    size_t j = 0;
    for (; j < m; ++j) {
      Component* c = o->components_[j].get();
      // A reference, not a copy: the flag is read again after the call, so a change made during
      // the call counts.
      const bool& none = late ? c->noLateUpdate_ : c->noUpdate_;
      if (none || c->destroyed_) continue;
      // It may need the call later, so the object cannot be marked quiet yet.
      if (!c->started_ || !c->enabled_) {
        allQuiet = false;
        continue;
      }
      if (late) c->LateUpdate();
      else c->Update();
      allQuiet &= none;
      if (o->destroyed_ || !o->activeInHierarchy()) {
        allQuiet = false;
        break;
      }
    }
    // Marked only after a full pass with no component added meanwhile; otherwise a new component
    // could be skipped from then on.
    if (allQuiet && j == m && o->components_.size() == m) quiet = true;
  }
}

// Objects created by f are not visited, but components added to an object being walked are,
// because its size is read anew each time.
void World::ForEachComponent(const std::function<void(Component*)>& f) {
  size_t n = objects_.size();
  for (size_t i = 0; i < n; ++i) {
    GameObject* o = objects_[i].get();
    if (o->destroyed_) continue;
    for (size_t j = 0; j < o->components_.size(); ++j)
      if (!o->components_[j]->destroyed_) f(o->components_[j].get());
  }
}

void World::SetApplicationPaused(bool paused) {
  if (paused_ == paused) return;
  Scope scope(*this);
  paused_ = paused;
  ForEachComponent([&](Component* c) {
    // Components that have not had Awake, or sit on inactive objects, are not told.
    if (c->awoken_ && c->gameObject()->activeInHierarchy()) c->OnApplicationPause(paused);
  });
}

// Moves the real clock without running a frame; game time and the frame count stay. The sum must
// match the one in Step.
void World::AdvanceRealTime(double seconds) {
  realExtra_ += seconds;
  time_.unscaledTime = double(realTicks_) / 60.0 + realExtra_;
}

void World::Quit() {
  if (quitRequested_) return;
  Scope scope(*this);
  ForEachComponent([&](Component* c) {
    if (c->awoken_ && c->gameObject()->activeInHierarchy()) c->OnApplicationQuit();
  });
  // StepFrames and StepSeconds test this between frames, so a frame already under way still runs
  // to its end.
  quitRequested_ = true;
  Trace("quit");
}

// ---------------------------------------------------------------- templates

void World::RegisterTemplate(std::string name, TemplateBuilder builder) { templates_[std::move(name)] = std::move(builder); }

bool World::HasTemplate(std::string_view name) const { return templates_.find(name) != templates_.end(); }

GameObject* World::Instantiate(std::string_view templateName, Transform* parent) {
  auto it = templates_.find(templateName);
  if (it == templates_.end()) {
    Log::Error("Instantiate: no template named " + std::string(templateName));
    return nullptr;
  }
  Scope scope(*this);
  GameObject* root = nullptr;
  auto builder = it->second;  // the builder may register templates
  // Object and builder share one construction, so no Awake runs before the builder has finished.
  RunConstruction([&] {
    root = CreateObject(std::string(templateName), parent);
    builder(*this, *root);
  });
  return root;
}

GameObject* World::CloneTree(const GameObject& original, Transform* parent) {
  GameObject* copy = CreateObject(original.name(), parent);
  // Set before the components are attached, so the copy already has the original's activation when
  // it wakes.
  copy->activeSelf_ = original.activeSelf_;
  // Only local values are copied; under a different parent the copy can end up elsewhere in the
  // world.
  copy->transform_.localPosition = original.transform_.localPosition;
  copy->transform_.localRotation = original.transform_.localRotation;
  copy->transform_.localScale = original.transform_.localScale;
  for (auto& c : original.components_) {
    if (c->destroyed_) continue;
    if (!c->cloner_) {
      Log::Warning("Clone: " + c->TypeName() + " cannot be copied");
      continue;
    }
    auto dup = c->cloner_(*c);
    dup->enabled_ = c->enabled_;
    // The cloner goes along with the copy, so the copy can be cloned in turn.
    copy->AttachComponent(std::move(dup), c->cloner_);
  }
  for (auto* child : original.transform_.children_)
    if (!child->owner_->destroyed_) CloneTree(*child->owner_, &copy->transform_);
  return copy;
}

GameObject* World::Clone(const GameObject& original, Transform* parent) {
  GameObject* copy = nullptr;
  // One construction around the recursion: hooks wait until the whole tree is copied.
  RunConstruction([&] { copy = CloneTree(original, parent); });
  return copy;
}

// ---------------------------------------------------------------- scenes

void World::RegisterScene(std::string name, SceneBuilder builder) { sceneBuilders_[std::move(name)] = std::move(builder); }

bool World::HasScene(std::string_view name) const { return sceneBuilders_.find(name) != sceneBuilders_.end(); }

// Loads in addition to the scenes already there; nothing is unloaded.
Scene* World::LoadScene(std::string_view name) {
  auto it = sceneBuilders_.find(name);
  if (it == sceneBuilders_.end()) {
    Log::Error("LoadScene: no scene named " + std::string(name));
    return nullptr;
  }
  Scope scope(*this);
  auto scene = std::make_unique<Scene>();
  scene->name_ = std::string(name);
  scene->handle_ = nextSceneHandle_++;
  Scene* raw = scene.get();
  scenes_.push_back(std::move(scene));
  auto builder = it->second;
  // Saved because a builder may load another scene: the inner objects go to the inner scene, and
  // the outer one then takes over again.
  Scene* previous = constructionScene_;
  RunConstruction([&] {
    constructionScene_ = raw;
    builder(*this, *raw);
    constructionScene_ = previous;
    raw->loaded_ = true;  // creation hooks already see the scene as loaded
  });
  Trace("scene", {{"op", "loaded"}, {"name", raw->name_}});
  sceneEvents.Invoke(raw, true);
  return raw;
}

// Only queues the load for ProcessSceneOperations. An unknown name gives null, and a task that
// awaits a null operation carries on at once.
std::shared_ptr<SceneOperation> World::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<SceneOperation>();
  op->sceneName_ = std::string(name);
  if (!HasScene(name)) {
    Log::Error("LoadSceneAsync: no scene named " + std::string(name));
    return nullptr;
  }
  pendingSceneOps_.push_back(op);
  return op;
}

std::shared_ptr<SceneOperation> World::UnloadSceneAsync(std::string_view name) {
  // Checked again when the operation is processed, since the scene may have gone by then.
  if (!GetSceneByName(name)) {
    Log::Error("UnloadSceneAsync: scene not loaded: " + std::string(name));
    return nullptr;
  }
  auto op = std::make_shared<SceneOperation>();
  op->sceneName_ = std::string(name);
  op->unload_ = true;
  pendingSceneOps_.push_back(op);
  return op;
}

void World::ProcessSceneOperations() {
  if (pendingSceneOps_.empty()) return;
  // Moved out, so operations requested by hooks or callbacks during this pass wait for the next
  // frame.
  auto ops = std::move(pendingSceneOps_);
  pendingSceneOps_.clear();
  std::vector<std::shared_ptr<SceneOperation>> later;
  for (auto& op : ops) {
    if (op->unload_) {
      auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s->name_ == op->sceneName_; });
      if (it != scenes_.end()) {
        Scene* scene = it->get();
        // A copy, because DestroyNow removes each root from the scene's own list.
        auto roots = scene->roots_;
        for (auto* r : roots) DestroyNow(r);
        scene->loaded_ = false;
        // Kept instead of freed: the event below and objects not yet swept still point to it.
        unloadedScenes_.push_back(std::move(*it));
        scenes_.erase(it);
        Trace("scene", {{"op", "unloaded"}, {"name", op->sceneName_}});
        sceneEvents.Invoke(scene, false);
      }
      // Completed even when the scene was already gone, so that waiting tasks are not left
      // hanging.
      op->MarkDone();
    } else if (!op->allowSceneActivation) {
      // Held at 0.9 and queued again each frame until allowSceneActivation is set.
      op->progress_ = 0.9f;
      later.push_back(op);
    } else {
      LoadScene(op->sceneName_);
      op->MarkDone();
    }
  }
  for (auto& op : later) pendingSceneOps_.push_back(op);
}

std::vector<Scene*> World::loadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_)
    if (s->loaded_) out.push_back(s.get());
  return out;
}

Scene* World::GetSceneByName(std::string_view name) const {
  for (auto& s : scenes_)
    if (s->loaded_ && s->name_ == name) return s.get();
  return nullptr;
}

// The earliest loaded scene still present. When it is unloaded the next one takes its place; with
// none, the result is null.
Scene* World::activeScene() const {
  for (auto& s : scenes_)
    if (s->loaded_) return s.get();
  return nullptr;
}

// ---------------------------------------------------------------- tasks

// Marks a task whose coroutine has run to its end; an exception that escaped
// it is logged, not thrown across the frame.
void World::NoteIfFinished(TaskRecord* r) {
  if (!r->task.handle_.done()) return;
  r->finished = true;
  // Only the root's error is looked at. A sub-task's exception is rethrown in its parent first and
  // arrives here if nothing catches it.
  if (auto err = r->task.handle_.promise().error) {
    try {
      std::rethrow_exception(err);
    } catch (const std::exception& e) {
      Log::Error(std::string("Task failed: ") + e.what());
    } catch (...) {
      Log::Error("Task failed");
    }
  }
}

void World::StartTask(Component* owner, Task task) {
  if (!task.handle_) return;
  auto record = std::make_unique<TaskRecord>();
  record->world = this;
  record->owner = owner;
  // A task without an owner has an empty token; ResumeTasks tests the token only when an owner is
  // set.
  record->ownerLife = owner ? owner->lifeToken() : LifeToken{};
  record->task = std::move(task);
  TaskRecord* raw = record.get();
  // Must come before the first resume, as the first wait finds its record through this pointer.
  raw->task.handle_.promise().state = raw;
  raw->resume = raw->task.handle_;
  tasks_.push_back(std::move(record));
  // A running task may start another, so the outer one is put back afterwards.
  TaskRecord* previous = currentTask_;
  currentTask_ = raw;
  raw->resume.resume();
  currentTask_ = previous;
  NoteIfFinished(raw);
  // Erasing destroys coroutine frames, so it must not happen while one of them is on the stack.
  if (!resumingTasks_ && !currentTask_)
    std::erase_if(tasks_, [](auto& r) { return r->finished || r->cancelled; });
}

// A task that stops its own owner's tasks is only marked: it runs on to its next wait and is not
// resumed after that.
void World::StopTasks(const Component* owner) {
  for (auto& r : tasks_)
    if (r->owner == owner) r->cancelled = true;
  if (!resumingTasks_ && !currentTask_)
    std::erase_if(tasks_, [](auto& r) { return r->finished || r->cancelled; });
}

int World::runningTaskCount() const {
  int n = 0;
  for (auto& r : tasks_) n += !r->finished && !r->cancelled;
  return n;
}

void Task::promise_type::WaitAwaiter::await_suspend(std::coroutine_handle<promise_type> h) {
  auto* r = static_cast<World::TaskRecord*>(promise->state);
  assert(r && "a frame task must be started with StartTask");
  World& w = *r->world;
  // h may belong to a sub-task, while the record is always the root's.
  r->resume = h;
  r->kind = kind;
  r->frame = w.time_.frameCount;
  r->registeredAtEndOfFrame = w.inEndOfFrame_;
  r->predicate = std::move(predicate);
  r->operation = std::move(operation);
  switch (kind) {
    // At game time 2.0, a wait of 0.5 sets the deadline to 2.5.
    case detail::WaitKind::GameTime: r->until = w.time_.time + seconds; break;
    case detail::WaitKind::RealTime: r->until = w.time_.unscaledTime + seconds; break;
    default: break;
  }
}

void World::ResumeTasks(bool endOfFrame) {
  resumingTasks_ = true;
  inEndOfFrame_ = endOfFrame;
  // Tasks started during the pass lie beyond n and are not resumed until a later pass.
  size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    TaskRecord* r = tasks_[i].get();
    if (r->finished || r->cancelled) continue;
    if (r->owner && r->ownerLife.expired()) {
      r->cancelled = true;
      continue;
    }
    bool ready = false;
    switch (r->kind) {
      case detail::WaitKind::None: break;
      // A wait begun in frame 10's update is passed over by frame 10's own task step and resumes
      // in frame 11.
      case detail::WaitKind::NextFrame: ready = !endOfFrame && time_.frameCount > r->frame; break;
      case detail::WaitKind::EndOfFrame:
        // Begun during frame 10's update, the wait ends with frame 10; begun in frame 10's
        // end-of-frame pass, it ends with frame 11.
        ready = endOfFrame && (time_.frameCount > r->frame || !r->registeredAtEndOfFrame);
        break;
      case detail::WaitKind::GameTime:
        // There is no frame test here, so a zero wait begun during an update resumes in the same
        // frame's task step.
        ready = !endOfFrame && time_.time + Time::kEpsilon >= r->until;
        break;
      case detail::WaitKind::RealTime:
        ready = !endOfFrame && time_.unscaledTime + Time::kEpsilon >= r->until;
        break;
      // Evaluated once per frame until true; an empty predicate counts as true.
      case detail::WaitKind::Until: ready = !endOfFrame && (!r->predicate || r->predicate()); break;
      case detail::WaitKind::Operation: ready = !endOfFrame && (!r->operation || r->operation->isDone()); break;
    }
    if (!ready) continue;
    // Cleared before resuming, because the coroutine may register its next wait in this same
    // record. Clearing afterwards would wipe that out.
    r->kind = detail::WaitKind::None;
    r->predicate = nullptr;
    r->operation.reset();
    currentTask_ = r;
    r->resume.resume();
    currentTask_ = nullptr;
    NoteIfFinished(r);
  }
  inEndOfFrame_ = false;
  resumingTasks_ = false;
  std::erase_if(tasks_, [](auto& r) { return r->finished || r->cancelled; });
}

// ---------------------------------------------------------------- the frame

void World::Step(double realDelta) {
  Scope scope(*this);
  time_.frameCount++;
  constexpr double kFixedStep = 1.0 / 60.0;
  time_.unscaledDeltaTime = realDelta;
  // Exact 1/60 steps are counted as whole ticks, so rounding errors do not pile up: 60 of them
  // give 60 / 60, exactly one second. Other lengths are summed in realExtra_.
  if (realDelta == kFixedStep) ++realTicks_;
  else realExtra_ += realDelta;
  time_.unscaledTime = double(realTicks_) / 60.0 + realExtra_;
  // Pausing or a different timeScale sends game time through gameExtra_, unless the product
  // happens to be exactly one tick.
  time_.deltaTime = paused_ ? 0.0 : realDelta * time_.timeScale;
  if (time_.deltaTime == kFixedStep) ++gameTicks_;
  else gameExtra_ += time_.deltaTime;
  time_.time = double(gameTicks_) / 60.0 + gameExtra_;

  tweens_->BeginFrame();
  mainThread_.Drain();                                   // 1
  // Scenes loaded here get Start and their first Update within this frame, and tasks waiting on
  // the operation resume in step 5.
  ProcessSceneOperations();
  RunSystems(FramePhase::Input);                         // 2
  RunStarts();                                           // 3
  RunUpdates(false);                                     // 4
  RunSystems(FramePhase::Physics);
  ResumeTasks(false);                                    // 5
  tweens_->Update(float(time_.deltaTime), float(time_.unscaledDeltaTime));  // 6
  RunSystems(FramePhase::Late);                          // 7
  RunUpdates(true);
  RunSystems(FramePhase::Render);                        // 8
  if (onRender) onRender(*this);
  ResumeTasks(true);                                     // 9
  // Comes last, once no task is running, so the sweep may free memory.
  FlushDestroyed();
}

void World::StepFrames(int frames, double frameDelta) {
  for (int i = 0; i < frames && !quitRequested_; ++i) Step(frameDelta);
}

void World::StepSeconds(double seconds, double frameDelta) {
  // The slack keeps rounding from adding a frame: one second at 1/60 takes 60 steps, not 61.
  // Measured on the real clock, so pausing does not prolong it; frameDelta must be positive for
  // the loop to advance.
  double end = time_.unscaledTime + seconds - Time::kEpsilon;
  while (time_.unscaledTime < end && !quitRequested_) Step(frameDelta);
}

}  // namespace engine
