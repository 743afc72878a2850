// BrowserStorage: Emscripten's IDBFS below the data directory, synced with
// FS.syncfs; the page's script sees the progress in Module.pondraStorage.
#include "engine/base/web/BrowserStorage.h"

#include "engine/base/Storage.h"

#include <emscripten.h>

namespace {
std::function<void()>& ReadyCallback() {
  static std::function<void()> ready;
  return ready;
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void pondra_storage_loaded() {
  auto ready = std::move(ReadyCallback());
  ReadyCallback() = nullptr;
  if (ready) ready();
}

// clang-format off
EM_JS(void, pondra_storage_mount, (const char* directory), {
  var dir = UTF8ToString(directory);
  var state = Module.pondraStorage = {dir: dir, busy: false, again: false, saves: 0, error: ""};
  FS.mkdirTree(dir);
  FS.mount(IDBFS, {}, dir);
  FS.syncfs(true, function(err) {
    if (err) state.error = String(err);
    _pondra_storage_loaded();
  });
});

EM_JS(void, pondra_storage_save, (), {
  var state = Module.pondraStorage;
  if (!state) return;
  if (state.busy) { state.again = true; return; }
  state.busy = true;
  var run = function() {
    FS.syncfs(false, function(err) {
      if (err) state.error = String(err);
      state.saves++;
      if (state.again) { state.again = false; run(); } else { state.busy = false; }
    });
  };
  run();
});

EM_JS(int, pondra_storage_saves, (), {
  return Module.pondraStorage ? Module.pondraStorage.saves : 0;
});
// clang-format on

namespace engine {

void BrowserStorage::Mount(const std::string& directory, std::function<void()> ready) {
  ReadyCallback() = std::move(ready);
  pondra_storage_mount(directory.c_str());
}

void BrowserStorage::FilesChanged() { pondra_storage_save(); }

int BrowserStorage::savesDone() { return pondra_storage_saves(); }

namespace {

// The page's files are in memory: a replacement lasts once the browser's
// storage has it.
class PageStorage final : public Storage {
public:
  bool KeepReplaced(const std::filesystem::path&, std::string*) override {
    BrowserStorage::FilesChanged();
    return true;
  }
};

}  // namespace

Storage& PlatformStorage() {
  static PageStorage page;
  return page;
}

}  // namespace engine
