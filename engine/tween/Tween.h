// The tweening engine: tweens of float, Vec2, Vec3 and Color values through a
// getter and a setter, sequences of tweens, intervals and callbacks, loops,
// delays and eases, all advanced by one TweenManager once per frame.
//
//   auto t = tweens.To(getter, setter, 1.0f, 0.3f).SetEase(Ease::OutQuad).SetDelay(0.1f)
//                .SetLoops(-1, LoopType::Yoyo).SetLink(token).OnComplete(cb);
//   auto s = tweens.Sequence();
//   s.Append(t1).Join(t2).AppendInterval(0.4f).AppendCallback(cb).Play();
//
// Timing is exact to the frame: a tween or sequence made (or first played,
// or restarted) during a frame is not advanced by that frame's Update; from
// the next frame on it advances by each frame's delta, so a 0.3 s tween made
// at game time t ends, with its setter given exactly the end value and its
// completion callback run once, on the first frame whose time is at or after
// t + 0.3. A tween reads its start value when it starts (after its delay).
// Time not used by a finished step carries into the next step and loop.
//
// Handles (Tween, Sequence) are small ids with a generation counter: a handle
// to a tween that has been killed is harmless and reports IsActive() false.
// They point at their manager, so they must not be used after it is gone.
// Callbacks may kill and create tweens while the manager updates.
//
// Depends on engine/base only.
#pragma once
#include "engine/base/Math.h"
#include "engine/tween/Ease.h"
#include "engine/tween/SmallFunction.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine {

// Same alias as in engine/core/Object.h: a weak pointer to an object's life.
using LifeToken = std::weak_ptr<const void>;

enum class LoopType {
  Restart,      // each loop starts again from the start value
  Yoyo,         // every other loop plays backwards
  Incremental,  // each loop goes on from where the last ended (tweens; sequences restart)
};

// Which new tweens play by themselves; the others wait for Play().
enum class AutoPlay { None, TweenersOnly, SequencesOnly, All };

using TweenCallback = std::function<void()>;

class TweenManager;
class Tween;
class Sequence;

// Lanes of a tweened value: float, Vec2, Vec3 and Color are tweened as up to
// four floats.
template <class T>
struct TweenValueTraits;
template <>
struct TweenValueTraits<float> {
  static void Pack(float v, float* out) { out[0] = v; }
  static float Unpack(const float* in) { return in[0]; }
};
template <>
struct TweenValueTraits<Vec2> {
  static void Pack(Vec2 v, float* out) { out[0] = v.x, out[1] = v.y; }
  static Vec2 Unpack(const float* in) { return {in[0], in[1]}; }
};
template <>
struct TweenValueTraits<Vec3> {
  static void Pack(Vec3 v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
  static Vec3 Unpack(const float* in) { return {in[0], in[1], in[2]}; }
};
template <>
struct TweenValueTraits<Color> {
  static void Pack(Color v, float* out) { out[0] = v.r, out[1] = v.g, out[2] = v.b, out[3] = v.a; }
  static Color Unpack(const float* in) { return {in[0], in[1], in[2], in[3]}; }
};

// The value type a getter returns.
template <class Getter>
using TweenValueOf = std::decay_t<std::invoke_result_t<Getter&>>;

// The identity shared by Tween and Sequence handles.
class TweenHandle {
public:
  TweenHandle() = default;
  // Still alive (not killed, not auto-killed after completing).
  bool IsActive() const;
  explicit operator bool() const { return IsActive(); }
  bool operator==(const TweenHandle& o) const {
    return manager_ == o.manager_ && index_ == o.index_ && generation_ == o.generation_;
  }
  TweenManager* manager() const { return manager_; }

protected:
  friend class TweenManager;
  TweenManager* manager_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// Settings and controls common to tweens and sequences. Setters return the
// handle so they chain; on a stale handle every call does nothing. A tween
// inside a sequence is driven by it: its own timing and controls are ignored.
template <class Self>
class TweenControls : public TweenHandle {
public:
  // Seconds to wait before starting (and before each Restart); set before it starts.
  Self& SetDelay(float seconds);
  // Number of loops; -1 loops forever.
  Self& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Killed by itself once complete (the manager's default, true unless changed).
  Self& SetAutoKill(bool autoKill = true);
  // True: advance by the unscaled (real) frame delta, unaffected by time scale.
  Self& SetUpdate(bool unscaledTime);
  // Dies quietly (no setter call, no callback) once the token has expired.
  Self& SetLink(LifeToken link);
  // An identity to kill by: TweenManager::Kill(target).
  Self& SetTarget(const void* target);

  // Runs once, when it first starts (after its delay), before it reads its start value.
  Self& OnStart(TweenCallback callback);
  // Runs after every frame that moved it.
  Self& OnUpdate(TweenCallback callback);
  // Runs at the end of each loop (the last one too, before OnComplete).
  Self& OnStepComplete(TweenCallback callback);
  // Runs when the last loop has ended; never after Kill().
  Self& OnComplete(TweenCallback callback);
  // Runs when it is killed (by Kill or by auto-kill), not when its link expires.
  Self& OnKill(TweenCallback callback);

  Self& Play();
  Self& Pause();
  // Back to the start values and playing from the beginning, delay included.
  Self& Restart();
  // Stops it for good. With complete = true it first jumps to its end.
  void Kill(bool complete = false);
  // Jumps to the end (end values, OnStepComplete and OnComplete); no effect on endless loops.
  void Complete();

  bool IsPlaying() const;
  bool IsComplete() const;
  // Seconds of one loop, or of all loops (infinity when endless); delay excluded.
  float Duration(bool includeLoops = true) const;
  int CompletedLoops() const;
  // Inside a sequence (controlled by it, not by its own controls).
  bool IsNested() const;

protected:
  Self& self() { return static_cast<Self&>(*this); }
};

// Handle of a single tween (a "tweener"), or of any tween or sequence when
// stored generically.
class Tween : public TweenControls<Tween> {
public:
  Tween() = default;
  Tween(const TweenHandle& any) { static_cast<TweenHandle&>(*this) = any; }

  Tween& SetEase(EaseFunction ease);
  // The given end is an offset from the start value read when it starts.
  Tween& SetRelative(bool relative = true);
  // Plays from the given value to the value it finds when it starts.
  Tween& From();

};

// Handle of a sequence: a timeline of tweens, nested sequences, intervals and
// callbacks. A tween or sequence added to a sequence must be new (not yet
// started and in no other sequence); it is then controlled by the sequence.
// Steps can be added until the sequence starts.
class Sequence : public TweenControls<Sequence> {
public:
  Sequence() = default;

  // After everything added so far.
  Sequence& Append(const TweenHandle& t);
  // At the same time as the last appended, joined or inserted step.
  Sequence& Join(const TweenHandle& t);
  // At the given second of the sequence.
  Sequence& Insert(float atSeconds, const TweenHandle& t);
  // Before everything; the rest moves later by its duration.
  Sequence& Prepend(const TweenHandle& t);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(TweenCallback callback);
  Sequence& InsertCallback(float atSeconds, TweenCallback callback);
  Sequence& PrependCallback(TweenCallback callback);
};

// Owns and advances every tween of one world.
class TweenManager {
public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // Advances every playing tween by the frame's delta (unscaled tweens by the
  // unscaled delta). Called once per frame by the World.
  void Update(float deltaTime, float unscaledDeltaTime);
  // Called by the World when a frame begins (its clocks have moved on):
  // tweens made from here to this frame's Update wait for the next one, while
  // tweens made between frames are advanced by this frame's Update.
  void BeginFrame() {
    frameAware_ = true;
    frameBegun_ = true;
  }
  // Declares that BeginFrame will be called (the World does, from its creation).
  void UseFrameClock() { frameAware_ = true; }

  // Tween from the getter's value (read when the tween starts) to `end` over
  // `duration` seconds. The value type is the getter's return type: float,
  // Vec2, Vec3 or Color. The setter takes that type.
  template <class Getter, class Setter>
  Tween To(Getter&& getter, Setter&& setter, TweenValueOf<Getter> end, float duration);

  // Tween from `from` to `to` with no getter.
  template <class T, class Setter>
  Tween FromTo(Setter&& setter, T from, std::type_identity_t<T> to, float duration);

  // A new, empty sequence.
  engine::Sequence Sequence();

  // Calls `callback` once after `delay` seconds (game time, or real time when
  // unscaled). Always plays by itself, whatever the auto-play setting.
  Tween DelayedCall(float delay, TweenCallback callback, bool unscaledTime = false);

  // Kills every tween and sequence; returns how many.
  int KillAll(bool complete = false);
  // Kills the tweens and sequences set to this target; returns how many.
  int Kill(const void* target, bool complete = false);
  // Kills the tweens and sequences linked to this token; returns how many.
  int KillLinked(const LifeToken& link, bool complete = false);
  bool IsTweening(const void* target) const;

  // Tweens and sequences alive (not nested in a sequence) and how many of them play.
  int ActiveCount() const;
  int PlayingCount() const;

  // ---- settings for tweens made from now on ----
  void SetDefaultEase(EaseFunction ease) { defaultEase_ = ease ? ease : Ease::OutQuad; }
  EaseFunction defaultEase() const { return defaultEase_; }
  void SetAutoPlay(AutoPlay mode) { autoPlay_ = mode; }
  AutoPlay autoPlay() const { return autoPlay_; }
  void SetDefaultAutoKill(bool autoKill) { defaultAutoKill_ = autoKill; }
  bool defaultAutoKill() const { return defaultAutoKill_; }

  using GetterFn = SmallFunction<void(float* out)>;
  // 16 bytes inline: a setter capturing two pointers needs no heap block.
  using SetterFn = SmallFunction<void(const float* in), 16>;

private:
  template <class>
  friend class TweenControls;
  friend class TweenHandle;
  friend class engine::Tween;
  friend class engine::Sequence;
  struct Node;
  struct Cold;
  struct SeqItem;
  struct LoopPoint;
  enum class Placement;

  Node* Resolve(uint32_t index, uint32_t generation) const;
  Node& N(uint32_t index) const;
  Cold& C(uint32_t index) const;
  uint32_t Allocate();
  uint32_t NextReadyAt() const;
  engine::Tween CreateTweener(GetterFn getter, SetterFn setter, const float* from, const float* end,
                              float duration);
  static void SetDuration(Node& n, double seconds);
  static void UpdateSimple(Node& n);
  template <class H>
  H MakeHandle(uint32_t index) const;

  void Render(uint32_t index, double position, bool fire);
  void RenderTweener(uint32_t index, double position, bool fire);
  void RenderSequence(uint32_t index, double position, bool fire);
  bool PlayInLoop(uint32_t index, int64_t loop, double toU, bool fire);
  void RenderChild(const SeqItem& item, double timeline, bool fire);
  void RewindChildren(uint32_t index);
  void Capture(Node& n, Cold& c);
  LoopPoint Split(const Node& n, double position) const;
  bool Call(uint32_t index, TweenCallback Cold::*which);

  void PlayNode(uint32_t index);
  void PauseNode(uint32_t index);
  void RestartNode(uint32_t index);
  void CompleteNode(uint32_t index);
  void KillNode(uint32_t index, bool fireOnKill);
  void FinishRoot(uint32_t index);
  bool AddToSequence(uint32_t seq, Placement where, double atSeconds, const TweenHandle& t);
  void AddCallbackToSequence(uint32_t seq, Placement where, double atSeconds, TweenCallback cb);
  void AddIntervalToSequence(uint32_t seq, bool prepend, double seconds);
  void InsertItem(uint32_t seq, uint32_t child, double start);
  void ShiftItems(uint32_t seq, double seconds);
  double FullDuration(const Node& n) const;
  void FreeNode(uint32_t index);
  void Sweep();
  template <class Pred>
  int KillWhere(Pred pred, bool complete);

  std::vector<std::unique_ptr<Node[]>> nodeChunks_;
  std::vector<std::unique_ptr<Cold[]>> coldChunks_;
  uint32_t nodeCount_ = 0;
  std::vector<uint32_t> freeList_;
  std::vector<uint32_t> pendingFree_;  // killed this frame, freed after the walk
  std::vector<uint32_t> freeing_;
  std::vector<uint32_t> killStack_;
  std::vector<uint32_t> roots_;  // top-level nodes in creation order
  bool rootsDirty_ = false;
  bool updating_ = false;
  uint32_t updateIndex_ = 0;  // Update calls begun so far
  bool frameAware_ = false;   // BeginFrame has been called
  bool frameBegun_ = false;   // between BeginFrame and Update

  EaseFunction defaultEase_ = Ease::OutQuad;
  AutoPlay autoPlay_ = AutoPlay::All;
  bool defaultAutoKill_ = true;
};

// Defined once, in Tween.cpp.
extern template class TweenControls<Tween>;
extern template class TweenControls<Sequence>;

// ---- template definitions ----

template <class Getter, class Setter>
Tween TweenManager::To(Getter&& getter, Setter&& setter, TweenValueOf<Getter> end, float duration) {
  using T = TweenValueOf<Getter>;
  using Traits = TweenValueTraits<T>;
  static_assert(std::is_invocable_v<Setter&, T>, "the setter must take the getter's value type");
  float lanes[4] = {0, 0, 0, 0};
  Traits::Pack(end, lanes);
  return CreateTweener(
      GetterFn([g = std::forward<Getter>(getter)](float* out) mutable { Traits::Pack(g(), out); }),
      SetterFn([s = std::forward<Setter>(setter)](const float* in) mutable { s(Traits::Unpack(in)); }),
      nullptr, lanes, duration);
}

template <class T, class Setter>
Tween TweenManager::FromTo(Setter&& setter, T from, std::type_identity_t<T> to, float duration) {
  using Traits = TweenValueTraits<T>;
  static_assert(std::is_invocable_v<Setter&, T>, "the setter must take the tweened value type");
  float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
  Traits::Pack(from, a);
  Traits::Pack(to, b);
  return CreateTweener(
      GetterFn(),
      SetterFn([s = std::forward<Setter>(setter)](const float* in) mutable { s(Traits::Unpack(in)); }),
      a, b, duration);
}

}  // namespace engine
