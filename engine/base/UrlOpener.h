// Opening web, store and mail addresses outside the game. Only http, https,
// market and mailto addresses are handed on; anything else (an empty text,
// file:, javascript:, a bare word) is refused. Where they go is the
// platform's UrlOpener: on the desktop the desktop's opener program
// (DesktopUrlOpener.h), in the browser a new tab of the page.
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

// Hands addresses that passed IsOpenableUrl to the system.
class UrlOpener {
public:
  virtual ~UrlOpener() = default;
  // False, with *error set, when the address cannot be handed on.
  virtual bool Open(const std::string& url, std::string* error) = 0;
};

}  // namespace engine
