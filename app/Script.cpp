#include "app/Script.h"

#include "engine/input/Keyboard.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace pondra_app {

namespace {

bool Seconds(double s) { return std::isfinite(s) && s >= 0 && s <= kMaxScriptSeconds; }
bool Coordinate(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxScriptCoordinate; }

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// A word as an error shows it: cut short past a few dozen bytes.
std::string Shown(std::string_view word) {
  constexpr size_t kShown = 40;
  std::string shown = "'";
  shown.append(word.substr(0, kShown));
  shown.append(word.size() > kShown ? "...'" : "'");
  return shown;
}

// One line's words, read from the left; what is left after the last word a
// command takes must be blank.
class Words {
public:
  explicit Words(std::string_view line) : rest_(line) {}

  // The next word; empty at the end of the line.
  std::string_view Next() {
    rest_ = Trimmed(rest_);
    size_t end = 0;
    while (end < rest_.size() && !Blank(rest_[end])) ++end;
    std::string_view word = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return word;
  }
  // Everything left on the line, without the blanks around it.
  std::string_view Rest() {
    std::string_view rest = Trimmed(rest_);
    rest_ = {};
    return rest;
  }
  bool AtEnd() const { return Trimmed(rest_).empty(); }

private:
  std::string_view rest_;
};

// A decimal number that is the whole word ("1abc", "0x10", "" are not).
template <class T>
bool Number(std::string_view word, T& out) {
  if (word.size() > 1 && word.front() == '+' && word[1] != '-') word.remove_prefix(1);
  const char* end = word.data() + word.size();
  auto [stop, ec] = std::from_chars(word.data(), end, out, std::chars_format::general);
  return ec == std::errc() && stop == end;
}

}  // namespace

std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& text, std::string* error) {
  std::vector<ScriptCommand> out;
  int number = 0;
  auto fail = [&](const std::string& why) -> std::optional<std::vector<ScriptCommand>> {
    if (error) *error = "script line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  std::string_view all(text);
  for (size_t start = 0; start < all.size();) {
    size_t newline = all.find('\n', start);
    if (newline == std::string_view::npos) newline = all.size();
    const std::string_view line = all.substr(start, newline - start);
    start = newline + 1;
    ++number;
    // A NUL would end the line for any reader that takes it as a C string.
    if (line.find('\0') != std::string_view::npos) return fail("a NUL character");
    Words words(line);
    const std::string_view word = words.Next();
    if (word.empty() || word.front() == '#') continue;
    const std::string name(word);
    ScriptCommand c{};
    c.line = number;
    std::string why;  // set when an argument is malformed
    auto seconds = [&](double& v) {
      const std::string_view w = words.Next();
      if (!Number(w, v)) why = w.empty() ? "" : Shown(w) + " is not a number";
      return why.empty() && !w.empty() && Seconds(v);
    };
    auto coordinate = [&](float& v) {
      const std::string_view w = words.Next();
      if (!Number(w, v)) why = w.empty() ? "" : Shown(w) + " is not a number";
      return why.empty() && !w.empty() && Coordinate(v);
    };
    bool ok = true;
    if (name == "wait") {
      c.kind = ScriptCommand::Kind::Wait;
      ok = seconds(c.seconds);
    } else if (name == "tap") {
      c.kind = ScriptCommand::Kind::Tap;
      ok = coordinate(c.x1) && coordinate(c.y1);
    } else if (name == "drag") {
      c.kind = ScriptCommand::Kind::Drag;
      ok = coordinate(c.x1) && coordinate(c.y1) && coordinate(c.x2) && coordinate(c.y2) && seconds(c.seconds);
    } else if (name == "tap-object") {
      c.kind = ScriptCommand::Kind::TapObject;
      c.text = words.Rest();  // object names may hold spaces
      ok = !c.text.empty();
    } else if (name == "pause") {
      c.kind = ScriptCommand::Kind::Pause;
      ok = seconds(c.seconds);
    } else if (name == "screenshot") {
      c.kind = ScriptCommand::Kind::Screenshot;
      c.text = words.Rest();  // so may file names
      ok = !c.text.empty();
    } else if (name == "key") {
      c.kind = ScriptCommand::Kind::Key;
      c.text = words.Next();
      ok = !c.text.empty();
      for (size_t from = 0; ok && from <= c.text.size();) {
        size_t plus = c.text.find('+', from);
        if (plus == std::string::npos) plus = c.text.size();
        ok = engine::KeyFromName(std::string_view(c.text).substr(from, plus - from)).has_value();
        from = plus + 1;
      }
    } else if (name == "quit") {
      c.kind = ScriptCommand::Kind::Quit;
    } else {
      return fail("unknown command " + Shown(name));
    }
    if (!ok) return fail("bad arguments for '" + name + (why.empty() ? "'" : "': " + why));
    if (!words.AtEnd())
      return fail("bad arguments for '" + name + "': " + Shown(words.Rest()) + " after its arguments");
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace pondra_app
