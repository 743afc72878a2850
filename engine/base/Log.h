// Engine log: info, warning and error lines behind one switch. Every call is
// also handed to the listeners (the trace file, test capture) with whether the
// switch let it show, so tools can see lines the player never would.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* ToString(LogLevel level);

// A number as a log line shows it: at most six significant digits, as
// printf's %g and a C++ stream write it ("1.5", "750", "1e+07").
std::string NumberText(double v);

class Log {
public:
  using Listener = std::function<void(LogLevel, std::string_view text, bool shown)>;

  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, std::string_view text);

  // The switch ("logger enabled"), on by default. Each world has one of its
  // own (World puts it in place for the code it runs, see UseSwitch): these
  // reach the switch of this thread's world, else the process's, which
  // covers threads of no world.
  static void SetEnabled(bool enabled);
  static bool Enabled();

  // One switch of the log; a line shows when its thread's switch is on.
  struct Switch {
    std::atomic<bool> enabled{true};
  };
  // Makes `s` this thread's switch (null: the process's).
  static void UseSwitch(std::shared_ptr<Switch> s);

  // Whether shown lines are printed to stderr (on by default; tests turn it off).
  static void SetEcho(bool echo);

  // Returns an id for RemoveListener.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
};

}  // namespace engine
