// Engine log implementation: a switch per thread's world, an optional stderr
// echo and listeners.
#include "engine/base/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
struct LogState {
  std::mutex mutex;
  Log::Switch processSwitch;
  bool echo = true;
  int nextId = 1;
  std::vector<std::pair<int, Log::Listener>> listeners;
};
LogState& State() {
  static LogState state;
  return state;
}
// Shared with the world that owns it: a thread still bound to a world that
// has gone reads a switch that is still there.
thread_local std::shared_ptr<Log::Switch> tSwitch;
Log::Switch& ThisThreadsSwitch() { return tSwitch ? *tSwitch : State().processSwitch; }
}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

std::string NumberText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = State();
  std::vector<std::pair<int, Listener>> listeners;
  const bool shown = ThisThreadsSwitch().enabled;
  {
    std::lock_guard lock(s.mutex);
    if (shown && s.echo) {
      std::fprintf(stderr, "[%s] %.*s\n", ToString(level), int(text.size()), text.data());
    }
    listeners = s.listeners;
  }
  for (auto& [id, l] : listeners) l(level, text, shown);
}

void Log::SetEnabled(bool enabled) { ThisThreadsSwitch().enabled = enabled; }
bool Log::Enabled() { return ThisThreadsSwitch().enabled; }
void Log::UseSwitch(std::shared_ptr<Switch> s) { tSwitch = std::move(s); }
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
