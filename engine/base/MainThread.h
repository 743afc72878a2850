// Main-thread context: foreign threads (ad network events, HTTP completions,
// remote-configuration fetches) post work here; the main loop drains it once
// per frame, before input.
#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadContext {
public:
  void Post(std::function<void()> work);
  // Runs everything posted before the call; work posted meanwhile waits for
  // the next drain. Returns how many items ran.
  int Drain();
  bool Empty() const;

private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace engine
