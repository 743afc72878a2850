// Scripted input for the pondra program: one command a line,
//   wait S | tap X Y | drag X1 Y1 X2 Y2 S | tap-object NAME | pause S |
//   screenshot FILE | key NAME[+NAME...] | quit
// with coordinates in screen pixels of the device profile (origin top-left,
// as a person reads a screenshot). Blank lines and lines starting with '#'
// are skipped.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pondra_app {

struct ScriptCommand {
  enum class Kind { Wait, Tap, Drag, TapObject, Pause, Screenshot, Key, Quit };
  Kind kind;
  double seconds = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string text;  // object name, file, or keys ("LeftShift+G": held together for one frame)
  int line = 0;
};

// Bounds of a script's numbers: a day of seconds, coordinates far past any screen.
inline constexpr double kMaxScriptSeconds = 24.0 * 3600;
inline constexpr float kMaxScriptCoordinate = 1e6f;

// Parses the whole script; on a malformed line returns nullopt and sets *error.
std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& text, std::string* error);

}  // namespace pondra_app
