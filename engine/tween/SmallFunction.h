// SmallFunction: a move-only callable wrapper that keeps small callables
// (a lambda capturing a pointer or two) inside the object, so the tween pool
// can store setters without a heap block each. Larger callables fall back to
// one heap allocation when they are stored. Calling is one indirect call.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature, std::size_t kCapacityBytes = 32>
class SmallFunction;

// Stores any callable with the signature R(Args...); empty when default-made.
template <class R, class... Args, std::size_t kCapacityBytes>
class SmallFunction<R(Args...), kCapacityBytes> {
public:
  SmallFunction() = default;
  SmallFunction(std::nullptr_t) {}

  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SmallFunction> &&
                                              std::is_invocable_r_v<R, std::decay_t<F>&, Args...>>>
  SmallFunction(F&& f) {
    Assign(std::forward<F>(f));
  }

  SmallFunction(SmallFunction&& other) noexcept { MoveFrom(other); }
  SmallFunction& operator=(SmallFunction&& other) noexcept {
    if (this != &other) {
      Reset();
      MoveFrom(other);
    }
    return *this;
  }
  SmallFunction(const SmallFunction&) = delete;
  SmallFunction& operator=(const SmallFunction&) = delete;
  ~SmallFunction() { Reset(); }

  explicit operator bool() const { return invoke_ != nullptr; }

  R operator()(Args... args) const { return invoke_(storage_, std::forward<Args>(args)...); }

  void Reset() {
    if (manage_) manage_(Op::Destroy, storage_, nullptr);
    invoke_ = nullptr;
    manage_ = nullptr;
  }

  // Whether a callable of type F is kept inside the object (no heap block).
  template <class F>
  static constexpr bool kStoredInline = sizeof(F) <= kCapacityBytes &&
                                        alignof(F) <= alignof(std::max_align_t) &&
                                        std::is_nothrow_move_constructible_v<F>;

private:
  enum class Op { Move, Destroy };
  using Invoker = R (*)(void* storage, Args&&... args);
  using Manager = void (*)(Op op, void* self, void* other);

  template <class F>
  void Assign(F&& f) {
    using Fn = std::decay_t<F>;
    if constexpr (std::is_pointer_v<Fn> || std::is_member_pointer_v<Fn>) {
      if (f == nullptr) return;
    }
    if constexpr (kStoredInline<Fn>) {
      ::new (static_cast<void*>(storage_)) Fn(std::forward<F>(f));
      invoke_ = [](void* s, Args&&... args) -> R {
        return (*std::launder(reinterpret_cast<Fn*>(s)))(std::forward<Args>(args)...);
      };
      if constexpr (!std::is_trivially_destructible_v<Fn> || !std::is_trivially_copyable_v<Fn>) {
        manage_ = [](Op op, void* self, void* other) {
          Fn* mine = std::launder(reinterpret_cast<Fn*>(self));
          if (op == Op::Move) {
            ::new (other) Fn(std::move(*mine));
          }
          mine->~Fn();
        };
      }
    } else {
      Fn* heap = new Fn(std::forward<F>(f));
      ::new (static_cast<void*>(storage_)) Fn*(heap);
      invoke_ = [](void* s, Args&&... args) -> R {
        return (**reinterpret_cast<Fn**>(s))(std::forward<Args>(args)...);
      };
      manage_ = [](Op op, void* self, void* other) {
        Fn* p = *reinterpret_cast<Fn**>(self);
        if (op == Op::Move) {
          ::new (other) Fn*(p);
        } else {
          delete p;
        }
      };
    }
  }

  void MoveFrom(SmallFunction& other) {
    if (!other.invoke_) return;
    if (other.manage_) {
      // Moves the callable into our storage and ends the one left behind.
      other.manage_(Op::Move, other.storage_, storage_);
    } else {
      // Trivially copyable and trivially destructible: a byte copy is a move.
      for (std::size_t i = 0; i < kCapacityBytes; ++i) storage_[i] = other.storage_[i];
    }
    invoke_ = other.invoke_;
    manage_ = other.manage_;
    other.invoke_ = nullptr;
    other.manage_ = nullptr;
  }

  alignas(std::max_align_t) mutable unsigned char storage_[kCapacityBytes];
  Invoker invoke_ = nullptr;
  Manager manage_ = nullptr;
};

}  // namespace engine
