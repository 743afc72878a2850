// The desktop's URL opener: the address goes to the desktop's opener
// (xdg-open) as its one argument, started directly, never through a shell,
// so no character of it is interpreted; a store link opens the store's web
// page (DesktopUrlFor).
#pragma once
#include "engine/base/UrlOpener.h"

#include <string>

namespace engine {

class DesktopUrlOpener final : public UrlOpener {
public:
  bool Open(const std::string& url, std::string* error) override;
};

// Starts `opener` (found on PATH) with `url` as its only argument and reaps
// it in the background. False, with *error set, when it cannot be started.
bool SpawnUrlOpener(const std::string& url, std::string* error = nullptr, const char* opener = "xdg-open");

}  // namespace engine
