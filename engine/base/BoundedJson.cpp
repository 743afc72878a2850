/*
 * Parses JSON only after a scan of the raw text has shown its nesting to be within the limit, so a
 * deeper value is never built.
 */
#include "engine/base/BoundedJson.h"

namespace engine {

int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      // An escape covers just the next character, so in "a\"[" the bracket still lies inside the
      // string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        // With limit 2, "[[[" returns 3 at the third bracket.
        if (++depth > deepest && (deepest = depth) > limit) return deepest;
        break;
      case ']':
      case '}':
        // Stray closers leave the depth at zero, so "]][" measures 1.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

std::optional<nlohmann::json> ParseBoundedJson(std::string_view text, std::string* problem, int maxDepth) {
  auto fail = [&](std::string why) -> std::optional<nlohmann::json> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    return fail("a NUL byte at offset " + std::to_string(nul));
  if (JsonNestingDepth(text, maxDepth) > maxDepth)
    return fail("nested deeper than the limit of " + std::to_string(maxDepth) + " levels");
  // The false turns exceptions off; bad input comes back as a discarded value.
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
    return fail(blank ? "empty" : "not valid JSON");
  }
  return value;
}

}  // namespace engine
