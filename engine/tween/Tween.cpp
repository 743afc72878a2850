// TweenManager: a pool of tween nodes (tweens, sequences, callbacks) in
// fixed chunks, so references stay valid while callbacks create tweens, and
// the frame-exact, position-based advance of each node. A node is rendered at
// an absolute position (seconds since it started): loops, yoyo and the steps
// of a sequence all follow from that position, so no time is lost between
// steps and loops never drift. Killed nodes are freed after the frame's walk.
#include "engine/tween/Tween.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {
namespace {

// Slack when comparing positions with step and loop ends, so that 18 frames
// of 1/60 s reach 0.3 s.
constexpr double kTimeEpsilonSeconds = 1e-6;
constexpr double kNotReached = -1.0;  // position of a node that has not started
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kChunkShift = 8;  // 256 nodes per chunk
constexpr uint32_t kChunkSize = 1u << kChunkShift;

enum class Kind : uint8_t { Tweener, Sequence, Call };
enum class State : uint8_t { Free, Alive, Dead };

// Bits of Node::callbacks: which callbacks are set, so the hot path never
// touches the cold data of a node without callbacks.
constexpr uint8_t kOnStart = 1, kOnUpdate = 2, kOnStep = 4, kOnComplete = 8, kOnKill = 16;

bool IsEmptyToken(const LifeToken& t) {
  LifeToken empty;
  return !t.owner_before(empty) && !empty.owner_before(t);
}

}  // namespace

// One tween, sequence or callback. The first two cache lines hold all that a
// running tween without callbacks reads each frame; the rest is for the
// full path, so 10,000 tweens stream through the cache in 1.3 MB.
struct alignas(64) TweenManager::Node {
  // ---- line 1: timing and state ----
  double clock = 0;            // root: seconds since it started, negative in its delay
  double pos = kNotReached;    // last rendered position, seconds after the delay
  double loopStart = 0;        // simple path: position where the current loop began
  double loopEnd = 0;          // simple path: where it ends, less the slack (0: look it up)
  EaseFunction ease = Ease::OutQuad;
  float inverseDuration = 0;   // 1 / duration, 0 for no duration
  uint32_t readyAt = 0;        // first Update (index) that may advance it
  float backward = 0;          // simple path: 1 in a backward yoyo loop, else 0
  State state = State::Free;
  bool playing = false;
  bool nested = false;         // inside a sequence
  bool unscaled = false;
  bool advanced = false;       // moved by an Update since it was made or restarted
  bool hasLink = false;
  bool simple = false;         // started tweener without callbacks: see IsSimple
  // ---- line 2: the value and where it goes ----
  alignas(16) float start[4] = {0, 0, 0, 0};
  alignas(16) float end[4] = {0, 0, 0, 0};
  SetterFn setter;
  // ---- the rest ----
  double duration = 0;         // seconds of one loop
  double delay = 0;            // seconds (absorbed into the start time when nested)
  int32_t loops = 1;           // -1: endless
  uint32_t generation = 1;
  uint32_t parent = kNone;     // sequence holding it
  Kind kind = Kind::Tweener;
  LoopType loopType = LoopType::Restart;
  uint8_t callbacks = 0;
  bool started = false;        // OnStart ran and the start value was read
  bool completeFired = false;  // at its end (OnComplete ran)
  bool autoKill = true;
  bool relative = false;
  bool from = false;
  bool fixedStart = false;     // start given at creation (FromTo)
  bool busy = false;           // being rendered by Update
  bool restartPending = false;
  bool completePending = false;
  LifeToken link;
};

struct TweenManager::SeqItem {
  double start;  // seconds into one loop of the sequence
  double end;    // start + the child's full duration
  uint32_t node;
};

struct TweenManager::Cold {
  GetterFn getter;
  TweenCallback onStart, onUpdate, onStepComplete, onComplete, onKill;
  const void* target = nullptr;
  std::vector<SeqItem> items;  // sequences: sorted by start, stable
  double lastInsert = 0;       // sequences: where Join places the next step
};

struct TweenManager::LoopPoint {
  int64_t loop;  // loop index
  double u;      // seconds into that loop
  bool done;     // past the end of the last loop
};

enum class TweenManager::Placement { Append, Join, Insert, Prepend };

namespace {

// out = a + (b - a) * t on four lanes at once (16-byte aligned arrays).
[[gnu::always_inline]] inline void Lerp4(const float* a, const float* b, float t, float* out) {
  using Lanes = float __attribute__((vector_size(16)));
  Lanes va, vb;
  std::memcpy(&va, a, sizeof va);
  std::memcpy(&vb, b, sizeof vb);
  const Lanes r = va + (vb - va) * t;
  std::memcpy(out, &r, sizeof r);
}

// A started tween with no callbacks: the frame's advance needs no more than
// its value, unless it reaches its end (IsSimple and AdvanceSimple).
template <class Node>
[[gnu::always_inline]] inline bool IsSimple(const Node& n) {
  return n.simple;
}

// Moves a simple tween forward to `position` (>= 0) and hands the setter its
// value. Returns false, having done nothing, when the position reaches the
// end of the last loop: the full path handles completion.
template <class Node>
[[gnu::always_inline]] inline bool AdvanceSimple(Node& n, double position) {
  double u = position - n.loopStart;
  if (position >= n.loopEnd || u < 0) {
    // Into another loop (or the first frame): find it from the position alone,
    // so no rounding builds up across loops.
    const double d = n.duration;
    if (n.loops >= 0 && position >= d * n.loops - kTimeEpsilonSeconds) return false;
    const int64_t loop = int64_t((position + kTimeEpsilonSeconds) / d);
    n.loopStart = double(loop) * d;
    n.loopEnd = n.loopStart + d - kTimeEpsilonSeconds;
    n.backward = n.loopType == LoopType::Yoyo && (loop & 1) ? 1.0f : 0.0f;
    u = std::max(0.0, position - n.loopStart);
  }
  float t = float(u) * n.inverseDuration;
  t += n.backward * (1 - 2 * t);  // 1 - t in a backward loop, without a branch
  const float e = t <= 0 ? 0.0f : (t >= 1 ? 1.0f : n.ease(t));
  alignas(16) float out[4];
  Lerp4(n.start, n.end, e, out);
  n.pos = position;
  n.setter(out);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the pool

TweenManager::TweenManager() {
  static_assert(sizeof(Node) <= 192, "a node should stay within three cache lines");
}
TweenManager::~TweenManager() {
  // Callables may hold objects whose destructors reach back here: let them
  // find an empty manager rather than one half destroyed.
  auto nodes = std::move(nodeChunks_);
  auto colds = std::move(coldChunks_);
  nodeCount_ = 0;
  roots_.clear();
  freeList_.clear();
  pendingFree_.clear();
}

TweenManager::Node& TweenManager::N(uint32_t index) const {
  return nodeChunks_[index >> kChunkShift][index & (kChunkSize - 1)];
}

TweenManager::Cold& TweenManager::C(uint32_t index) const {
  return coldChunks_[index >> kChunkShift][index & (kChunkSize - 1)];
}

TweenManager::Node* TweenManager::Resolve(uint32_t index, uint32_t generation) const {
  if (index >= nodeCount_) return nullptr;
  Node& n = N(index);
  return n.generation == generation && n.state == State::Alive ? &n : nullptr;
}

uint32_t TweenManager::Allocate() {
  uint32_t i;
  if (!freeList_.empty()) {
    i = freeList_.back();
    freeList_.pop_back();
  } else {
    if ((nodeCount_ & (kChunkSize - 1)) == 0) {
      nodeChunks_.push_back(std::make_unique<Node[]>(kChunkSize));
      coldChunks_.push_back(std::make_unique<Cold[]>(kChunkSize));
    }
    i = nodeCount_++;
  }
  Node& n = N(i);
  const uint32_t generation = n.generation;
  n = Node{};
  n.generation = generation;
  n.state = State::Alive;
  n.ease = defaultEase_;
  n.autoKill = defaultAutoKill_;
  C(i) = Cold{};
  return i;
}

void TweenManager::FreeNode(uint32_t index) {
  Node& n = N(index);
  n.state = State::Free;
  n.setter.Reset();
  n.link.reset();
  C(index) = Cold{};
  freeList_.push_back(index);
}

void TweenManager::Sweep() {
  // Roots are compacted before their slots are freed, so a slot is never in
  // roots_ twice; freeing may run destructors that kill more, hence the loop.
  while (rootsDirty_ || !pendingFree_.empty()) {
    if (rootsDirty_) {
      std::erase_if(roots_, [this](uint32_t i) {
        const Node& n = N(i);
        return n.state != State::Alive || n.parent != kNone;
      });
      rootsDirty_ = false;
    }
    freeing_.swap(pendingFree_);
    for (uint32_t i : freeing_) FreeNode(i);
    freeing_.clear();
  }
}

uint32_t TweenManager::NextReadyAt() const {
  // Made during Update k: advance from Update k + 1. Made between frames,
  // before Update k + 1: that frame's Update skips it too.
  if (updating_) return updateIndex_ + 1;
  // With a frame clock (BeginFrame), a tween made between frames is first
  // advanced by the next Update: its time runs from the previous frame's time.
  if (frameAware_ && !frameBegun_) return updateIndex_ + 1;
  return updateIndex_ + 2;
}

template <class H>
H TweenManager::MakeHandle(uint32_t index) const {
  H h;
  h.manager_ = const_cast<TweenManager*>(this);
  h.index_ = index;
  h.generation_ = N(index).generation;
  return h;
}

// ---------------------------------------------------------------- creation

Tween TweenManager::CreateTweener(GetterFn getter, SetterFn setter, const float* from,
                                  const float* end, float duration) {
  const uint32_t i = Allocate();
  Node& n = N(i);
  n.kind = Kind::Tweener;
  SetDuration(n, std::max(0.0f, duration));
  std::copy(end, end + 4, n.end);
  if (from) {
    std::copy(from, from + 4, n.start);
    n.fixedStart = true;
  }
  n.setter = std::move(setter);
  C(i).getter = std::move(getter);
  roots_.push_back(i);
  if (autoPlay_ == AutoPlay::All || autoPlay_ == AutoPlay::TweenersOnly) PlayNode(i);
  return MakeHandle<Tween>(i);
}

Sequence TweenManager::Sequence() {
  const uint32_t i = Allocate();
  N(i).kind = Kind::Sequence;
  roots_.push_back(i);
  if (autoPlay_ == AutoPlay::All || autoPlay_ == AutoPlay::SequencesOnly) PlayNode(i);
  return MakeHandle<engine::Sequence>(i);
}

Tween TweenManager::DelayedCall(float delay, TweenCallback callback, bool unscaledTime) {
  const uint32_t i = Allocate();
  Node& n = N(i);
  n.kind = Kind::Call;
  n.delay = std::max(0.0f, delay);
  n.clock = -n.delay;
  n.unscaled = unscaledTime;
  if (callback) {
    C(i).onComplete = std::move(callback);
    n.callbacks |= kOnComplete;
  }
  roots_.push_back(i);
  PlayNode(i);
  return MakeHandle<Tween>(i);
}

// ---------------------------------------------------------------- the frame

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
  assert(!updating_ && "TweenManager::Update called from inside a tween callback");
  if (updating_) return;
  updating_ = true;
  ++updateIndex_;
  frameBegun_ = false;
  const double scaled = std::max(0.0f, deltaTime);
  const double unscaled = std::max(0.0f, unscaledDeltaTime);
  // Nodes made during this walk are appended to roots_ and wait for the next frame.
  const size_t count = roots_.size();
  for (size_t r = 0; r < count; ++r) {
    const uint32_t i = roots_[r];
    Node& n = N(i);
    if (n.state != State::Alive || !n.playing || n.nested || n.readyAt > updateIndex_) continue;
    const double dt = n.unscaled ? unscaled : scaled;
    if (dt == 0 && n.advanced) continue;
    if (n.hasLink && n.link.expired()) {
      KillNode(i, false);
      continue;
    }
    n.advanced = true;
    n.clock += dt;
    const double position = n.clock;
    if (position < -kTimeEpsilonSeconds) continue;
    if (IsSimple(n) && AdvanceSimple(n, position)) continue;
    const uint32_t generation = n.generation;
    n.busy = true;
    Render(i, position, true);
    n.busy = false;
    if (n.generation != generation) continue;
    if ((n.callbacks & kOnUpdate) && !Call(i, &Cold::onUpdate)) continue;
    if (n.restartPending) {
      n.restartPending = n.completePending = false;
      RestartNode(i);
    } else if (n.completePending) {
      n.completePending = false;
      CompleteNode(i);
    } else if (n.completeFired) {
      FinishRoot(i);
    }
  }
  updating_ = false;
  Sweep();
}

TweenManager::LoopPoint TweenManager::Split(const Node& n, double position) const {
  const double d = n.duration;
  if (n.loops >= 0 || d <= kTimeEpsilonSeconds) {
    const int32_t loops = std::max(1, n.loops);
    if (d <= kTimeEpsilonSeconds || position >= d * loops - kTimeEpsilonSeconds)
      return {loops - 1, d, true};
    if (loops == 1) return {0, std::max(0.0, position), false};
  }
  // position is never negative here, so truncation is floor.
  const int64_t k = int64_t((position + kTimeEpsilonSeconds) / d);
  const double u = std::clamp(position - double(k) * d, 0.0, d);
  return {k, u, false};
}

void TweenManager::UpdateSimple(Node& n) {
  n.simple = n.kind == Kind::Tweener && n.started && n.callbacks == 0 &&
             n.loopType != LoopType::Incremental;
}

void TweenManager::SetDuration(Node& n, double seconds) {
  n.duration = seconds;
  n.inverseDuration = seconds > 0 ? float(1.0 / seconds) : 0.0f;
  n.loopEnd = 0;
}

double TweenManager::FullDuration(const Node& n) const {
  if (n.loops < 0) return std::numeric_limits<double>::infinity();
  return n.duration * n.loops;
}

bool TweenManager::Call(uint32_t index, TweenCallback Cold::*which) {
  Node& n = N(index);
  const uint32_t generation = n.generation;
  // Held outside its slot while it runs, so it may replace itself.
  TweenCallback callback = std::move(C(index).*which);
  if (callback) callback();
  const bool alive = n.generation == generation && n.state == State::Alive;
  if (alive && !(C(index).*which)) C(index).*which = std::move(callback);
  return alive;
}

void TweenManager::Render(uint32_t index, double position, bool fire) {
  if (N(index).kind == Kind::Sequence)
    RenderSequence(index, position, fire);
  else
    RenderTweener(index, position, fire);
}

void TweenManager::Capture(Node& n, Cold& c) {
  if (n.kind != Kind::Tweener) return;
  if (n.fixedStart) {
    if (n.relative)
      for (int j = 0; j < 4; ++j) n.end[j] += n.start[j];
    return;
  }
  float current[4] = {0, 0, 0, 0};
  if (c.getter) c.getter(current);
  c.getter.Reset();
  for (int j = 0; j < 4; ++j) {
    const float given = n.end[j];
    if (n.from) {
      n.start[j] = n.relative ? current[j] + given : given;
      n.end[j] = current[j];
    } else {
      n.start[j] = current[j];
      n.end[j] = n.relative ? current[j] + given : given;
    }
  }
}

void TweenManager::RenderTweener(uint32_t index, double position, bool fire) {
  Node& n = N(index);
  if (position < -kTimeEpsilonSeconds) {
    // Rewound to before its start (a sequence restarting or playing backwards).
    if (n.pos >= 0) {
      n.pos = kNotReached;
      n.completeFired = false;
      if (n.started && n.setter && !(n.hasLink && n.link.expired())) n.setter(n.start);
    }
    return;
  }
  position = std::max(0.0, position);
  if (n.hasLink && n.link.expired()) return;
  if (!n.started) {
    n.started = true;
    if (fire && (n.callbacks & kOnStart) && !Call(index, &Cold::onStart)) return;
    Capture(n, C(index));
    UpdateSimple(n);
  }

  const LoopPoint lp = Split(n, position);
  if (n.setter) {
    float t = lp.u < n.duration ? float(lp.u / n.duration) : 1.0f;
    if (n.loopType == LoopType::Yoyo && (lp.loop & 1)) t = 1 - t;
    alignas(16) float out[4];
    constexpr int lanes = 4;  // all four: cheaper than a loop bound, unused lanes are 0
    if (n.loopType == LoopType::Incremental && lp.loop > 0) {
      const float e = t >= 1 ? 1.0f : (t <= 0 ? 0.0f : n.ease(t));
      const float k = float(lp.loop);
      for (int j = 0; j < lanes; ++j) out[j] = n.start[j] + (n.end[j] - n.start[j]) * (k + e);
    } else if (t >= 1) {
      for (int j = 0; j < lanes; ++j) out[j] = n.end[j];
    } else if (t <= 0) {
      for (int j = 0; j < lanes; ++j) out[j] = n.start[j];
    } else {
      Lerp4(n.start, n.end, n.ease(t), out);
    }
    const uint32_t generation = n.generation;
    n.setter(out);
    if (n.generation != generation) return;
  }

  const double previous = n.pos;
  n.pos = position;
  if (!fire) {
    n.completeFired = lp.done;
    return;
  }
  if (position < previous) {
    if (!lp.done) n.completeFired = false;
    return;
  }
  if (n.callbacks & kOnStep) {
    int64_t before = 0;
    if (previous >= 0) {
      const LoopPoint was = Split(n, previous);
      before = was.done ? std::max(1, n.loops) : was.loop;
    }
    const int64_t after = lp.done ? std::max(1, n.loops) : lp.loop;
    for (int64_t s = before; s < after; ++s)
      if (!Call(index, &Cold::onStepComplete)) return;
  }
  if (lp.done && !n.completeFired) {
    n.completeFired = true;
    if (n.callbacks & kOnComplete) Call(index, &Cold::onComplete);
  }
}

void TweenManager::RenderSequence(uint32_t index, double position, bool fire) {
  Node& n = N(index);
  const uint32_t generation = n.generation;
  auto alive = [&] { return n.generation == generation && n.state == State::Alive; };
  if (position < -kTimeEpsilonSeconds) {
    if (n.pos >= 0) {
      n.pos = kNotReached;
      n.completeFired = false;
      RewindChildren(index);
    }
    return;
  }
  position = std::max(0.0, position);
  if (n.hasLink && n.link.expired()) return;
  if (!n.started) {
    n.started = true;
    if (n.loops < 0 && n.duration <= kTimeEpsilonSeconds) {
      // An endless loop that takes no time would spin forever within one frame.
      Log::Warning("TweenManager: an endless sequence of zero duration plays once");
      n.loops = 1;
    }
    if (fire && (n.callbacks & kOnStart) && !Call(index, &Cold::onStart)) return;
  }
  if (n.pos >= 0 && position < n.pos) {
    // Moved backwards by a parent playing backwards: replay quietly from the start.
    RewindChildren(index);
    if (!alive()) return;
    n.pos = kNotReached;
    fire = false;
  }
  const LoopPoint from = n.pos < 0 ? LoopPoint{0, 0, false} : Split(n, n.pos);
  const LoopPoint to = Split(n, position);
  n.pos = position;

  int64_t loop = from.loop;
  while (loop < to.loop) {
    if (!PlayInLoop(index, loop, n.duration, fire)) return;
    if (fire && (n.callbacks & kOnStep) && !Call(index, &Cold::onStepComplete)) return;
    ++loop;
    if (n.loopType == LoopType::Yoyo) {
      if ((loop & 1) == 0)  // a forward loop begins: its callbacks fire again
        for (const SeqItem& item : C(index).items)
          if (N(item.node).kind == Kind::Call) {
            N(item.node).pos = kNotReached;
            N(item.node).completeFired = false;
          }
    } else {
      RewindChildren(index);
      if (!alive()) return;
    }
  }
  if (!PlayInLoop(index, loop, to.u, fire)) return;
  if (!fire) {
    n.completeFired = to.done;
    return;
  }
  if (to.done && !n.completeFired) {
    n.completeFired = true;
    if ((n.callbacks & kOnStep) && !Call(index, &Cold::onStepComplete)) return;
    if (n.callbacks & kOnComplete) Call(index, &Cold::onComplete);
  }
}

bool TweenManager::PlayInLoop(uint32_t index, int64_t loop, double toU, bool fire) {
  Node& n = N(index);
  const uint32_t generation = n.generation;
  const std::vector<SeqItem>& items = C(index).items;
  const bool backward = n.loopType == LoopType::Yoyo && (loop & 1);
  if (!backward) {
    for (size_t k = 0; k < items.size(); ++k) {
      RenderChild(items[k], toU, fire);
      if (n.generation != generation) return false;
    }
  } else {
    const double timeline = n.duration - toU;
    for (size_t k = items.size(); k-- > 0;) {
      RenderChild(items[k], timeline, false);
      if (n.generation != generation) return false;
    }
  }
  return true;
}

void TweenManager::RenderChild(const SeqItem& item, double timeline, bool fire) {
  double position = timeline - item.start;
  if (position < -kTimeEpsilonSeconds)
    position = kNotReached;
  else
    position = std::clamp(position, 0.0, item.end - item.start);
  Node& child = N(item.node);
  if (position == child.pos) return;
  if (position > child.pos && IsSimple(child) && !(child.hasLink && child.link.expired()) &&
      AdvanceSimple(child, position))
    return;
  if (child.kind == Kind::Call && position < 0) {
    child.pos = kNotReached;
    child.completeFired = false;
    return;
  }
  Render(item.node, position, fire);
}

void TweenManager::RewindChildren(uint32_t index) {
  Node& n = N(index);
  const uint32_t generation = n.generation;
  const std::vector<SeqItem>& items = C(index).items;
  for (size_t k = items.size(); k-- > 0;) {
    if (N(items[k].node).pos < 0) continue;
    Render(items[k].node, kNotReached, false);
    if (n.generation != generation) return;
  }
}

// ---------------------------------------------------------------- control

void TweenManager::PlayNode(uint32_t index) {
  Node& n = N(index);
  if (n.parent != kNone || n.playing || n.completeFired) return;
  n.playing = true;
  if (!n.advanced) n.readyAt = NextReadyAt();
}

void TweenManager::PauseNode(uint32_t index) {
  Node& n = N(index);
  if (n.parent == kNone) n.playing = false;
}

void TweenManager::RestartNode(uint32_t index) {
  Node& n = N(index);
  if (n.parent != kNone) return;
  if (n.busy) {
    n.restartPending = true;
    return;
  }
  const uint32_t generation = n.generation;
  if (n.started) Render(index, kNotReached, false);
  if (n.generation != generation) return;
  n.clock = -n.delay;
  n.pos = kNotReached;
  n.completeFired = false;
  n.advanced = false;
  n.playing = true;
  n.readyAt = NextReadyAt();
}

void TweenManager::CompleteNode(uint32_t index) {
  Node& n = N(index);
  if (n.parent != kNone || n.loops < 0) return;
  if (n.busy) {
    n.completePending = true;
    return;
  }
  const uint32_t generation = n.generation;
  const double full = FullDuration(n);
  n.clock = full;
  n.busy = true;
  Render(index, full, true);
  n.busy = false;
  if (n.generation == generation && n.completeFired) FinishRoot(index);
}

void TweenManager::FinishRoot(uint32_t index) {
  Node& n = N(index);
  n.playing = false;
  if (n.autoKill) KillNode(index, true);
}

void TweenManager::KillNode(uint32_t index, bool fireOnKill) {
  Node& n = N(index);
  if (n.state != State::Alive) return;
  // Mark the node and everything nested in it dead first, so callbacks that
  // run from here on see the whole tree gone.
  std::vector<uint32_t>& stack = killStack_;
  stack.clear();
  stack.push_back(index);
  while (!stack.empty()) {
    const uint32_t i = stack.back();
    stack.pop_back();
    Node& m = N(i);
    m.state = State::Dead;
    if (++m.generation == 0) m.generation = 1;
    pendingFree_.push_back(i);
    if (m.kind == Kind::Sequence)
      for (const SeqItem& item : C(i).items) stack.push_back(item.node);
  }
  if (n.parent == kNone) rootsDirty_ = true;
  if (fireOnKill && (n.callbacks & kOnKill)) C(index).onKill();
}

template <class Pred>
int TweenManager::KillWhere(Pred pred, bool complete) {
  int killed = 0;
  const size_t count = roots_.size();  // tweens made by callbacks meanwhile stay
  for (size_t r = 0; r < count; ++r) {
    const uint32_t i = roots_[r];
    Node& n = N(i);
    if (n.state != State::Alive || n.parent != kNone || !pred(i)) continue;
    ++killed;
    const uint32_t generation = n.generation;
    if (complete) CompleteNode(i);
    if (n.generation == generation) KillNode(i, true);
  }
  return killed;
}

int TweenManager::KillAll(bool complete) {
  return KillWhere([](uint32_t) { return true; }, complete);
}

int TweenManager::Kill(const void* target, bool complete) {
  if (!target) return 0;
  return KillWhere([&](uint32_t i) { return C(i).target == target; }, complete);
}

int TweenManager::KillLinked(const LifeToken& link, bool complete) {
  if (IsEmptyToken(link)) return 0;
  return KillWhere(
      [&](uint32_t i) {
        const Node& n = N(i);
        return n.hasLink && !n.link.owner_before(link) && !link.owner_before(n.link);
      },
      complete);
}

bool TweenManager::IsTweening(const void* target) const {
  if (!target) return false;
  for (uint32_t i : roots_) {
    const Node& n = N(i);
    if (n.state == State::Alive && n.parent == kNone && n.playing && C(i).target == target)
      return true;
  }
  return false;
}

int TweenManager::ActiveCount() const {
  int count = 0;
  for (uint32_t i : roots_) count += N(i).state == State::Alive && N(i).parent == kNone;
  return count;
}

int TweenManager::PlayingCount() const {
  int count = 0;
  for (uint32_t i : roots_) {
    const Node& n = N(i);
    count += n.state == State::Alive && n.parent == kNone && n.playing && !n.completeFired;
  }
  return count;
}

// ---------------------------------------------------------------- sequences

void TweenManager::InsertItem(uint32_t seq, uint32_t child, double start) {
  std::vector<SeqItem>& items = C(seq).items;
  const double end = start + FullDuration(N(child));
  auto at = std::upper_bound(items.begin(), items.end(), start,
                             [](double s, const SeqItem& item) { return s < item.start; });
  items.insert(at, SeqItem{start, end, child});
  Node& s = N(seq);
  SetDuration(s, std::max(s.duration, end));
}

void TweenManager::ShiftItems(uint32_t seq, double seconds) {
  for (SeqItem& item : C(seq).items) {
    item.start += seconds;
    item.end += seconds;
  }
  C(seq).lastInsert += seconds;
  SetDuration(N(seq), N(seq).duration + seconds);
}

bool TweenManager::AddToSequence(uint32_t seq, Placement where, double atSeconds,
                                 const TweenHandle& t) {
  Node& s = N(seq);
  Node* child = t.manager_ == this ? Resolve(t.index_, t.generation_) : nullptr;
  const bool valid = s.kind == Kind::Sequence && !s.started && s.parent == kNone && child &&
                     t.index_ != seq && child->parent == kNone && !child->advanced &&
                     !child->started;
  assert(valid && "a sequence takes only new tweens, before it starts");
  if (!valid) return false;
  const uint32_t c = t.index_;
  if (child->loops < 0) {
    Log::Warning("TweenManager: endless loops inside a sequence play once");
    child->loops = 1;
  }
  child->parent = seq;
  child->nested = true;
  child->playing = false;
  rootsDirty_ = true;
  const double delay = child->delay;
  child->delay = 0;
  double start = 0;
  switch (where) {
    case Placement::Append: start = s.duration + delay; break;
    case Placement::Join: start = C(seq).lastInsert + delay; break;
    case Placement::Insert: start = std::max(0.0, atSeconds) + delay; break;
    case Placement::Prepend:
      ShiftItems(seq, delay + FullDuration(*child));
      start = delay;
      break;
  }
  InsertItem(seq, c, start);
  C(seq).lastInsert = start;
  return true;
}

void TweenManager::AddCallbackToSequence(uint32_t seq, Placement where, double atSeconds,
                                         TweenCallback callback) {
  const bool valid = N(seq).kind == Kind::Sequence && !N(seq).started && N(seq).parent == kNone;
  assert(valid && "steps are added to a sequence before it starts");
  if (!valid) return;
  const uint32_t c = Allocate();  // chunks are stable: N(seq) stays valid
  Node& call = N(c);
  call.kind = Kind::Call;
  call.parent = seq;
  call.nested = true;
  if (callback) {
    C(c).onComplete = std::move(callback);
    call.callbacks |= kOnComplete;
  }
  double start = 0;
  switch (where) {
    case Placement::Append: start = N(seq).duration; break;
    case Placement::Insert: start = std::max(0.0, atSeconds); break;
    case Placement::Join: start = C(seq).lastInsert; break;
    case Placement::Prepend: start = 0; break;
  }
  InsertItem(seq, c, start);
}

void TweenManager::AddIntervalToSequence(uint32_t seq, bool prepend, double seconds) {
  Node& s = N(seq);
  const bool valid = s.kind == Kind::Sequence && !s.started && s.parent == kNone;
  assert(valid && "steps are added to a sequence before it starts");
  if (!valid) return;
  seconds = std::max(0.0, seconds);
  if (prepend)
    ShiftItems(seq, seconds);
  else
    SetDuration(s, s.duration + seconds);
}

// ---------------------------------------------------------------- handles

bool TweenHandle::IsActive() const {
  return manager_ && manager_->Resolve(index_, generation_) != nullptr;
}

#define TWEEN_NODE(n)                                                           \
  TweenManager::Node* n = manager_ ? manager_->Resolve(index_, generation_) : nullptr

template <class Self>
Self& TweenControls<Self>::SetDelay(float seconds) {
  TWEEN_NODE(n);
  assert(!(n && n->parent != kNone) && "a nested tween's timing is set before it is added");
  if (n && n->parent == kNone && !n->started) {
    const double delay = std::max(0.0f, seconds);
    n->clock -= delay - n->delay;
    n->delay = delay;
  }
  return self();
}

template <class Self>
Self& TweenControls<Self>::SetLoops(int loops, LoopType type) {
  TWEEN_NODE(n);
  assert(!(n && n->parent != kNone) && "a nested tween's timing is set before it is added");
  if (n && n->parent == kNone) {
    n->loops = loops == 0 ? 1 : std::max(-1, loops);
    n->loopType = type;
    n->loopEnd = 0;
    TweenManager::UpdateSimple(*n);
    if (n->loops < 0 && n->kind != Kind::Sequence && n->duration <= kTimeEpsilonSeconds) {
      // An endless loop that takes no time would spin forever within one frame.
      Log::Warning("TweenManager: an endless tween of zero duration plays once");
      n->loops = 1;
    }
  }
  return self();
}

template <class Self>
Self& TweenControls<Self>::SetAutoKill(bool autoKill) {
  TWEEN_NODE(n);
  if (n) n->autoKill = autoKill;
  return self();
}

template <class Self>
Self& TweenControls<Self>::SetUpdate(bool unscaledTime) {
  TWEEN_NODE(n);
  if (n) n->unscaled = unscaledTime;
  return self();
}

template <class Self>
Self& TweenControls<Self>::SetLink(LifeToken link) {
  TWEEN_NODE(n);
  if (n) {
    n->hasLink = !IsEmptyToken(link);
    n->link = std::move(link);
  }
  return self();
}

template <class Self>
Self& TweenControls<Self>::SetTarget(const void* target) {
  TWEEN_NODE(n);
  if (n) manager_->C(index_).target = target;
  return self();
}

namespace {
template <class Node, class Cold>
void SetCallback(Node* n, Cold& cold, TweenCallback Cold::*which, uint8_t bit, TweenCallback cb) {
  if (cb)
    n->callbacks |= bit;
  else
    n->callbacks &= uint8_t(~bit);
  cold.*which = std::move(cb);
}
}  // namespace

template <class Self>
Self& TweenControls<Self>::OnStart(TweenCallback callback) {
  TWEEN_NODE(n);
  if (n) {
    SetCallback(n, manager_->C(index_), &TweenManager::Cold::onStart, kOnStart, std::move(callback));
    TweenManager::UpdateSimple(*n);
  }
  return self();
}

template <class Self>
Self& TweenControls<Self>::OnUpdate(TweenCallback callback) {
  TWEEN_NODE(n);
  if (n) {
    SetCallback(n, manager_->C(index_), &TweenManager::Cold::onUpdate, kOnUpdate, std::move(callback));
    TweenManager::UpdateSimple(*n);
  }
  return self();
}

template <class Self>
Self& TweenControls<Self>::OnStepComplete(TweenCallback callback) {
  TWEEN_NODE(n);
  if (n) {
    SetCallback(n, manager_->C(index_), &TweenManager::Cold::onStepComplete, kOnStep, std::move(callback));
    TweenManager::UpdateSimple(*n);
  }
  return self();
}

template <class Self>
Self& TweenControls<Self>::OnComplete(TweenCallback callback) {
  TWEEN_NODE(n);
  if (n) {
    SetCallback(n, manager_->C(index_), &TweenManager::Cold::onComplete, kOnComplete, std::move(callback));
    TweenManager::UpdateSimple(*n);
  }
  return self();
}

template <class Self>
Self& TweenControls<Self>::OnKill(TweenCallback callback) {
  TWEEN_NODE(n);
  if (n) {
    SetCallback(n, manager_->C(index_), &TweenManager::Cold::onKill, kOnKill, std::move(callback));
    TweenManager::UpdateSimple(*n);
  }
  return self();
}

template <class Self>
Self& TweenControls<Self>::Play() {
  if (TWEEN_NODE(n); n) manager_->PlayNode(index_);
  return self();
}

template <class Self>
Self& TweenControls<Self>::Pause() {
  if (TWEEN_NODE(n); n) manager_->PauseNode(index_);
  return self();
}

template <class Self>
Self& TweenControls<Self>::Restart() {
  if (TWEEN_NODE(n); n) manager_->RestartNode(index_);
  return self();
}

template <class Self>
void TweenControls<Self>::Kill(bool complete) {
  TWEEN_NODE(n);
  if (!n || n->parent != kNone) return;
  if (complete) manager_->CompleteNode(index_);
  if (manager_->Resolve(index_, generation_)) manager_->KillNode(index_, true);
}

template <class Self>
void TweenControls<Self>::Complete() {
  if (TWEEN_NODE(n); n) manager_->CompleteNode(index_);
}

template <class Self>
bool TweenControls<Self>::IsPlaying() const {
  TWEEN_NODE(n);
  while (n && n->parent != kNone) n = &manager_->N(n->parent);
  return n && n->playing && !n->completeFired;
}

template <class Self>
bool TweenControls<Self>::IsComplete() const {
  TWEEN_NODE(n);
  return n && n->completeFired;
}

template <class Self>
float TweenControls<Self>::Duration(bool includeLoops) const {
  TWEEN_NODE(n);
  if (!n) return 0;
  return float(includeLoops ? manager_->FullDuration(*n) : n->duration);
}

template <class Self>
int TweenControls<Self>::CompletedLoops() const {
  TWEEN_NODE(n);
  if (!n || n->pos < 0) return 0;
  const TweenManager::LoopPoint lp = manager_->Split(*n, n->pos);
  return int(lp.done ? std::max(1, n->loops) : lp.loop);
}

template <class Self>
bool TweenControls<Self>::IsNested() const {
  TWEEN_NODE(n);
  return n && n->parent != kNone;
}

template class TweenControls<Tween>;
template class TweenControls<Sequence>;

Tween& Tween::SetEase(EaseFunction ease) {
  TWEEN_NODE(n);
  if (n) n->ease = ease ? ease : manager_->defaultEase_;
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  TWEEN_NODE(n);
  if (n && !n->started) n->relative = relative;
  return *this;
}

Tween& Tween::From() {
  TWEEN_NODE(n);
  if (n && !n->started) n->from = true;
  return *this;
}

Sequence& Sequence::Append(const TweenHandle& t) {
  if (TWEEN_NODE(n); n) manager_->AddToSequence(index_, TweenManager::Placement::Append, 0, t);
  return *this;
}

Sequence& Sequence::Join(const TweenHandle& t) {
  if (TWEEN_NODE(n); n) manager_->AddToSequence(index_, TweenManager::Placement::Join, 0, t);
  return *this;
}

Sequence& Sequence::Insert(float atSeconds, const TweenHandle& t) {
  if (TWEEN_NODE(n); n) manager_->AddToSequence(index_, TweenManager::Placement::Insert, atSeconds, t);
  return *this;
}

Sequence& Sequence::Prepend(const TweenHandle& t) {
  if (TWEEN_NODE(n); n) manager_->AddToSequence(index_, TweenManager::Placement::Prepend, 0, t);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (TWEEN_NODE(n); n) manager_->AddIntervalToSequence(index_, false, seconds);
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  if (TWEEN_NODE(n); n) manager_->AddIntervalToSequence(index_, true, seconds);
  return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback) {
  if (TWEEN_NODE(n); n)
    manager_->AddCallbackToSequence(index_, TweenManager::Placement::Append, 0, std::move(callback));
  return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, TweenCallback callback) {
  if (TWEEN_NODE(n); n)
    manager_->AddCallbackToSequence(index_, TweenManager::Placement::Insert, atSeconds,
                                    std::move(callback));
  return *this;
}

Sequence& Sequence::PrependCallback(TweenCallback callback) {
  if (TWEEN_NODE(n); n)
    manager_->AddCallbackToSequence(index_, TweenManager::Placement::Prepend, 0, std::move(callback));
  return *this;
}

#undef TWEEN_NODE

}  // namespace engine
