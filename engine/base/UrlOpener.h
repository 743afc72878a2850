// Opening web, store and mail addresses outside the game. Only http, https,
// market and mailto addresses are handed on; anything else (an empty text,
// file:, javascript:, a bare word) is refused. On the desktop the address goes
// to the desktop's opener (xdg-open) as its one argument, started directly,
// never through a shell, so no character of it is interpreted.
#pragma once
#include <string>
#include <string_view>

namespace engine {

// The schemes the game may open.
bool IsOpenableUrl(std::string_view url);

// The address the desktop should open for `url`: a store link
// ("market://details?id=...") becomes the store's web page, since a desktop
// has no store app; anything else is unchanged.
std::string DesktopUrlFor(std::string_view url);

// Starts `opener` (found on PATH) with `url` as its only argument and reaps
// it in the background. False, with *error set, when it cannot be started.
bool SpawnUrlOpener(const std::string& url, std::string* error = nullptr, const char* opener = "xdg-open");

}  // namespace engine
