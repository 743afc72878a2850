// JSON from outside the program (replies, files, the command line) read
// with a bound on its nesting. nlohmann's parser keeps its own stack, but
// dump, copy and compare recurse once a level: about 140 bytes of stack a
// level in a release build, so a reply of 240 KB nested 120,000 deep
// overflowed the 8 MiB stack of the thread that turned it into text.
#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The deepest nesting of arrays and objects accepted. The game's own files
// nest four levels at most; 64 leaves room for any hand-written file, and
// every recursive walk of such a value stays within a few tens of
// kilobytes of stack, even in a sanitizer build.
inline constexpr int kMaxJsonDepth = 64;

// The nesting depth of `text`: brackets counted outside strings, in one pass
// that stops once past `limit` (it then answers limit + 1). Only valid JSON
// is measured right; anything else fails to parse anyway.
int JsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

// One JSON value, or nothing with the reason in *problem: "empty", "not
// valid JSON", "a NUL byte at offset 12" (the parser would stop there and
// drop what follows unseen), "nested deeper than the limit of 64 levels".
std::optional<nlohmann::json> ParseBoundedJson(std::string_view text, std::string* problem = nullptr,
                                               int maxDepth = kMaxJsonDepth);

}  // namespace engine
