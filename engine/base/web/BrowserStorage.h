// The browser's lasting storage for the data directory (the preference
// store, caches, the analytics lines): the page's files live in memory and
// are mirrored into IndexedDB, read back once before the game starts and
// written whole after every change (the same files, the same JSON as on the
// desktop). The platform's Storage in the browser.
#pragma once
#include <functional>
#include <string>

namespace engine {

// The data directory kept in IndexedDB.
class BrowserStorage {
public:
  // Mounts the lasting storage at `directory`, loads what it holds and then
  // calls `ready` (later, from the browser's event loop).
  static void Mount(const std::string& directory, std::function<void()> ready);
  // Files below the directory changed: they are saved to the browser's
  // storage soon (one save at a time; changes during a save start another).
  static void FilesChanged();
  // Saves finished so far (tests read it from the page too).
  static int savesDone();
};

}  // namespace engine
