#include "app/Script.h"

#include "engine/input/Keyboard.h"

#include <cmath>
#include <sstream>

namespace pondra_app {

namespace {
bool Seconds(double s) { return std::isfinite(s) && s >= 0 && s <= kMaxScriptSeconds; }
bool Coordinate(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxScriptCoordinate; }
}  // namespace

std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& text, std::string* error) {
  std::vector<ScriptCommand> out;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) -> std::optional<std::vector<ScriptCommand>> {
    if (error) *error = "script line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    ScriptCommand c{};
    c.line = number;
    bool ok = true;
    if (word == "wait") {
      c.kind = ScriptCommand::Kind::Wait;
      ok = bool(in >> c.seconds) && Seconds(c.seconds);
    } else if (word == "tap") {
      c.kind = ScriptCommand::Kind::Tap;
      ok = bool(in >> c.x1 >> c.y1) && Coordinate(c.x1) && Coordinate(c.y1);
    } else if (word == "drag") {
      c.kind = ScriptCommand::Kind::Drag;
      ok = bool(in >> c.x1 >> c.y1 >> c.x2 >> c.y2 >> c.seconds) && Coordinate(c.x1) && Coordinate(c.y1) &&
           Coordinate(c.x2) && Coordinate(c.y2) && Seconds(c.seconds);
    } else if (word == "tap-object") {
      c.kind = ScriptCommand::Kind::TapObject;
      std::getline(in >> std::ws, c.text);
      ok = !c.text.empty();
    } else if (word == "pause") {
      c.kind = ScriptCommand::Kind::Pause;
      ok = bool(in >> c.seconds) && Seconds(c.seconds);
    } else if (word == "screenshot") {
      c.kind = ScriptCommand::Kind::Screenshot;
      std::getline(in >> std::ws, c.text);
      ok = !c.text.empty();
    } else if (word == "key") {
      c.kind = ScriptCommand::Kind::Key;
      ok = bool(in >> c.text);
      for (size_t start = 0; ok && start <= c.text.size();) {
        size_t plus = c.text.find('+', start);
        if (plus == std::string::npos) plus = c.text.size();
        ok = engine::KeyFromName(std::string_view(c.text).substr(start, plus - start)).has_value();
        start = plus + 1;
      }
    } else if (word == "quit") {
      c.kind = ScriptCommand::Kind::Quit;
    } else {
      return fail("unknown command '" + word + "'");
    }
    if (!ok) return fail("bad arguments for '" + word + "'");
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace pondra_app
