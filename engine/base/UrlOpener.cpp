// UrlOpener: the scheme check and the desktop's form of an address.
#include "engine/base/UrlOpener.h"

#include <cctype>

namespace engine {
namespace {

// The scheme in lower case, or empty when the text has none (RFC 3986:
// a letter, then letters, digits, '+', '-' or '.', then ':').
std::string SchemeOf(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
    scheme += char(std::tolower(c));
  }
  return scheme;
}

bool HasControlCharacters(std::string_view url) {
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
  if (url.empty() || HasControlCharacters(url)) return false;
  const std::string scheme = SchemeOf(url);
  if (scheme == "http" || scheme == "https") return url.size() > scheme.size() + 3 && url.substr(scheme.size(), 3) == "://";
  if (scheme == "market" || scheme == "mailto") return url.size() > scheme.size() + 1;
  return false;
}

std::string DesktopUrlFor(std::string_view url) {
  constexpr std::string_view kStoreLink = "market://details?";
  if (url.substr(0, kStoreLink.size()) == kStoreLink)
    return "https://play.google.com/store/apps/details?" + std::string(url.substr(kStoreLink.size()));
  return std::string(url);
}

}  // namespace engine
