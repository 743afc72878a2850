// Opening addresses outside the game: web pages, the store, mail, and any
// app registered for its scheme (line://, intent://, tel:, ...). Refused are
// addresses that are not well formed (RFC 3986, with UTF-8 allowed as in
// RFC 3987) and the schemes that reach local files or run script: file:,
// content:, filesystem:, blob:, javascript:, vbscript:, data: and about:.
// Where they go is the platform's UrlOpener: on the desktop the desktop's
// opener program (DesktopUrlOpener.h), in the browser a new tab of the page.
#pragma once
#include <string>
#include <string_view>

namespace engine {

// Why `url` must not be opened ("not a well-formed address", "file: can reach
// local files or run script"); empty when it may be.
std::string UrlRefusal(std::string_view url);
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
