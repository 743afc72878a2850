// The lasting storage below the data directory. The desktop's files are on
// disk: a file replaced by a rename lasts once its directory is synced too
// (DiskStorage.cpp). The browser's files live in the page's memory and are
// mirrored whole into IndexedDB after a change (web/BrowserStorage.cpp).
// Reading and writing the files themselves is the same on both.
#pragma once
#include <filesystem>
#include <string>

namespace engine {

// Makes what was written below the data directory last.
class Storage {
public:
  virtual ~Storage() = default;
  // After `file` was replaced (written to a temporary file, synced and
  // renamed over it): makes the replacement last. False, with the reason in
  // *error, when it cannot be made sure of.
  virtual bool KeepReplaced(const std::filesystem::path& file, std::string* error) = 0;
};

// The platform's storage: the machine's disk, the page's IndexedDB.
Storage& PlatformStorage();

}  // namespace engine
