// What the HTTP transports share.
#include "engine/net/HttpTransport.h"

#include "engine/base/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

namespace engine::http_transport {
namespace {

constexpr double kTransferSlackSeconds = 1.0;

// The path of a file:// address of this machine ("file:///tmp/a%20b.json",
// "file://localhost/tmp/x"), percent-decoded; nothing for any other
// address, another host's or one that decodes to a NUL.
std::optional<std::string> PathOfFileUrl(std::string_view url) {
  auto startsWith = [](std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower((unsigned char)text[i]) != prefix[i]) return false;
    return true;
  };
  if (!startsWith(url, "file://")) return std::nullopt;
  url.remove_prefix(7);
  if (startsWith(url, "localhost/")) url.remove_prefix(9);
  if (url.empty() || url.front() != '/') return std::nullopt;
  // Cut before decoding, so an escaped "%3F" stays in the path as a question mark instead of
  // starting a query.
  url = url.substr(0, url.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < url.size(); ++i) {
    // An escape counts only with two hex digits after it: "%20" becomes a space, while "%4" at the
    // end or "%zz" is kept letter by letter.
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit((unsigned char)url[i + 1]) &&
        std::isxdigit((unsigned char)url[i + 2])) {
      path += char(std::stoi(std::string(url.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  // A NUL would end the path early wherever it is passed on as a C string.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

}  // namespace

long TransferLimitMs(double timeoutSeconds) {
  // A time-out of 2.5 seconds gives 3500 milliseconds.
  return timeoutSeconds > 0 ? std::max(1L, long(std::lround((timeoutSeconds + kTransferSlackSeconds) * 1000))) : 0L;
}

std::string TooLargeText(std::size_t cap) { return "reply larger than " + std::to_string(cap) + " bytes"; }

// Looks at the scheme alone, so "file:/tmp/x" passes here and is then turned down by FileAnswer,
// which needs the two slashes.
bool IsFileUrl(const std::string& url) {
  if (url.size() < 5) return false;
  std::string scheme = url.substr(0, 5);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "file:";
}

HttpResponse FileAnswer(const std::string& url, std::size_t cap) {
  HttpResponse r;
  // The answer starts as an error, and only a completed read clears it.
  r.networkError = true;
  std::optional<std::string> path = PathOfFileUrl(url);
  if (!path) {
    r.error = "not a file of this machine: " + url;
    return r;
  }
  FileContents read = ReadRegularFile(*path, cap);
  switch (read.status) {
    case FileStatus::Read:
      r.networkError = false;
      r.status = 200;
      r.body = std::move(read.bytes);
      break;
    case FileStatus::Missing: r.error = "cannot read " + *path + ": no such file"; break;
    case FileStatus::TooLarge: r.error = TooLargeText(cap) + ": " + *path; break;
    case FileStatus::Unreadable: r.error = "cannot read " + *path + " (" + read.problem + ")"; break;
  }
  return r;
}

}  // namespace engine::http_transport
