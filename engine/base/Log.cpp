// Engine log implementation: a switch, an optional stderr echo and listeners.
#include "engine/base/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
struct LogState {
  std::mutex mutex;
  bool enabled = true;
  bool echo = true;
  int nextId = 1;
  std::vector<std::pair<int, Log::Listener>> listeners;
};
LogState& State() {
  static LogState state;
  return state;
}
}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = State();
  std::vector<std::pair<int, Listener>> listeners;
  bool shown;
  {
    std::lock_guard lock(s.mutex);
    shown = s.enabled;
    if (shown && s.echo) {
      std::fprintf(stderr, "[%s] %.*s\n", ToString(level), int(text.size()), text.data());
    }
    listeners = s.listeners;
  }
  for (auto& [id, l] : listeners) l(level, text, shown);
}

void Log::SetEnabled(bool enabled) {
  std::lock_guard lock(State().mutex);
  State().enabled = enabled;
}
bool Log::Enabled() {
  std::lock_guard lock(State().mutex);
  return State().enabled;
}
void Log::SetEcho(bool echo) {
  std::lock_guard lock(State().mutex);
  State().echo = echo;
}
int Log::AddListener(Listener listener) {
  std::lock_guard lock(State().mutex);
  int id = State().nextId++;
  State().listeners.emplace_back(id, std::move(listener));
  return id;
}
void Log::RemoveListener(int id) {
  std::lock_guard lock(State().mutex);
  auto& ls = State().listeners;
  std::erase_if(ls, [id](auto& p) { return p.first == id; });
}

}  // namespace engine
