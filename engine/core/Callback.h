// Callback lists: multicast events whose handlers run in the order added. A
// handler bound to a component is skipped once that component is destroyed.
// Handlers may be added or removed while the list is being raised; a handler
// added during a raise runs from the next raise on.
#pragma once
#include "engine/core/Object.h"

#include <functional>
#include <vector>

namespace engine {

template <class... Args>
class CallbackList {
public:
  using Handler = std::function<void(Args...)>;

  // A handler owned by a component (skipped once it is destroyed).
  int Add(const Component* owner, Handler handler) {
    entries_.push_back({nextId_, owner ? owner->lifeToken() : LifeToken{}, owner != nullptr, std::move(handler)});
    return nextId_++;
  }
  // A handler with no owner: always called.
  int Add(Handler handler) { return Add(nullptr, std::move(handler)); }
  void Remove(int id) {
    for (auto& e : entries_)
      if (e.id == id) e.removed = true;
    if (depth_ == 0) Compact();
  }
  void Clear() {
    for (auto& e : entries_) e.removed = true;
    if (depth_ == 0) Compact();
  }
  int Count() const {
    int n = 0;
    for (auto& e : entries_) n += !e.removed && (!e.owned || !e.owner.expired());
    return n;
  }

  void Invoke(Args... args) {
    ++depth_;
    size_t n = entries_.size();  // handlers added during the raise wait
    for (size_t i = 0; i < n; ++i) {
      // Copy: the vector may grow (reallocate) inside the handler.
      if (entries_[i].removed || (entries_[i].owned && entries_[i].owner.expired())) continue;
      Handler h = entries_[i].handler;
      h(args...);
    }
    if (--depth_ == 0) Compact();
  }

private:
  struct Entry {
    int id;
    LifeToken owner;
    bool owned;
    Handler handler;
    bool removed = false;
  };
  void Compact() {
    std::erase_if(entries_, [](const Entry& e) { return e.removed || (e.owned && e.owner.expired()); });
  }
  std::vector<Entry> entries_;
  int nextId_ = 1;
  int depth_ = 0;
};

}  // namespace engine
