// What the HTTP transports share.
#include "engine/net/HttpTransport.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine::http_transport {
namespace {

constexpr double kTransferSlackSeconds = 1.0;

}  // namespace

long TransferLimitMs(double timeoutSeconds) {
  return timeoutSeconds > 0 ? std::max(1L, long(std::lround((timeoutSeconds + kTransferSlackSeconds) * 1000))) : 0L;
}

std::string TooLargeText(std::size_t cap) { return "reply larger than " + std::to_string(cap) + " bytes"; }

bool IsFileUrl(const std::string& url) {
  if (url.size() < 5) return false;
  std::string scheme = url.substr(0, 5);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "file:";
}

}  // namespace engine::http_transport
