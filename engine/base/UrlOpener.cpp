// UrlOpener: the scheme check and the desktop's form of an address.
#include "engine/base/UrlOpener.h"

#include <cctype>

namespace engine {
namespace {

// Schemes whose addresses reach the device's files or data, or run script in
// whatever opens them.
constexpr std::string_view kRefusedSchemes[] = {"file", "content", "filesystem", "blob",
                                                "javascript", "vbscript", "data", "about"};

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

// A character an address may hold as it is (RFC 3986: unreserved, reserved).
bool IsUriCharacter(unsigned char c) {
  return std::isalnum(c) || std::string_view("-._~:/?#[]@!$&'()*+,;=").find(char(c)) != std::string_view::npos;
}

// The length of the UTF-8 sequence at `text` (shortest forms, no surrogates,
// at most U+10FFFF), or 0 when it is not one.
size_t Utf8Length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || lead > 0xf4 || lead == 0xc0 || lead == 0xc1 || text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((byte(i) & 0xc0) != 0x80) return 0;
  if (length == 3 && ((lead == 0xe0 && byte(1) < 0xa0) || (lead == 0xed && byte(1) >= 0xa0))) return 0;
  if (length == 4 && ((lead == 0xf0 && byte(1) < 0x90) || (lead == 0xf4 && byte(1) >= 0x90))) return 0;
  return length;
}

// Every character allowed, every '%' followed by two hex digits, at most one
// '#' (the fragment's start).
bool HasWellFormedCharacters(std::string_view url) {
  bool fragment = false;
  for (size_t i = 0; i < url.size();) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c >= 0x80) {
      const size_t n = Utf8Length(url.substr(i));
      if (n == 0) return false;
      i += n;
      continue;
    }
    if (c == '%') {
      if (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(url[i + 2])))
        return false;
      i += 3;
      continue;
    }
    if (!IsUriCharacter(c)) return false;
    if (c == '#') {
      if (fragment) return false;
      fragment = true;
    }
    ++i;
  }
  return true;
}

}  // namespace

std::string UrlRefusal(std::string_view url) {
  constexpr const char* kMalformed = "not a well-formed address";
  const std::string scheme = SchemeOf(url);
  if (scheme.empty() || !HasWellFormedCharacters(url)) return kMalformed;
  for (std::string_view refused : kRefusedSchemes)
    if (scheme == refused) return scheme + ": can reach local files or run script";
  const std::string_view rest = url.substr(scheme.size() + 1);
  // Web addresses name a host; every other scheme needs something after its
  // name and, with "//", after that too.
  if (scheme == "http" || scheme == "https") {
    if (rest.substr(0, 2) != "//" || rest.size() == 2 || std::string_view("/?#").find(rest[2]) != std::string_view::npos)
      return kMalformed;
  } else if (rest.empty() || rest == "//") {
    return kMalformed;
  }
  return {};
}

bool IsOpenableUrl(std::string_view url) { return UrlRefusal(url).empty(); }

std::string DesktopUrlFor(std::string_view url) {
  constexpr std::string_view kStoreLink = "market://details?";
  if (url.substr(0, kStoreLink.size()) == kStoreLink)
    return "https://play.google.com/store/apps/details?" + std::string(url.substr(kStoreLink.size()));
  return std::string(url);
}

}  // namespace engine
