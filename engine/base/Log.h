// Engine log: info, warning and error lines behind one switch. Every call is
// also handed to the listeners (the trace file, test capture) with whether the
// switch let it show, so tools can see lines the player never would.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* ToString(LogLevel level);

class Log {
public:
  using Listener = std::function<void(LogLevel, std::string_view text, bool shown)>;

  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, std::string_view text);

  // The one switch ("logger enabled"); on by default.
  static void SetEnabled(bool enabled);
  static bool Enabled();

  // Whether shown lines are printed to stderr (on by default; tests turn it off).
  static void SetEcho(bool echo);

  // Returns an id for RemoveListener.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
};

}  // namespace engine
