// BrowserStorage: Emscripten's IDBFS below the data directory, synced with
// FS.syncfs; the page's script sees the progress in Module.pondraStorage.
// A failure to load or save is logged, as the desktop logs a failed write.
#include "engine/base/web/BrowserStorage.h"

#include "engine/base/Log.h"
#include "engine/base/Storage.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

namespace {
std::function<void()>& ReadyCallback() {
  static std::function<void()> ready;
  return ready;
}
}  // namespace

// From the page: loading (saving = 0) or saving the data directory failed
// with `text` (allocated by the page, freed here).
extern "C" EMSCRIPTEN_KEEPALIVE void pondra_storage_failed(int saving, char* text) {
  std::string why = text ? text : "unknown error";
  std::free(text);
  engine::Log::Warning(saving ? "BrowserStorage: cannot save the data folder to the browser's storage (" + why +
                                    "); the changes live until the page closes"
                              : "BrowserStorage: cannot load the data folder from the browser's storage (" + why +
                                    "); starting with what the page holds");
}

extern "C" EMSCRIPTEN_KEEPALIVE void pondra_storage_loaded() {
  auto ready = std::move(ReadyCallback());
  ReadyCallback() = nullptr;
  if (ready) ready();
}

// clang-format off
EM_JS(void, pondra_storage_mount, (const char* directory), {
  var dir = UTF8ToString(directory);
  var state = Module.pondraStorage = {dir: dir, busy: false, again: false, saves: 0, error: "", errors: 0};
  state.fail = function(saving, err) {
    var text = String(err && err.message ? err.message : err);
    state.error = text;
    state.errors++;
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    stringToUTF8(text, p, size);
    _pondra_storage_failed(saving, p);
  };
  try {
    FS.mkdirTree(dir);
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    state.fail(0, e);
    state.unmounted = true;  // saves would fail the same way: said once
    _pondra_storage_loaded();
    return;
  }
  FS.syncfs(true, function(err) {
    if (err) state.fail(0, err);
    _pondra_storage_loaded();
  });
});

EM_JS(void, pondra_storage_save, (), {
  var state = Module.pondraStorage;
  if (!state || state.unmounted) return;
  if (state.busy) { state.again = true; return; }
  state.busy = true;
  var run = function() {
    FS.syncfs(false, function(err) {
      if (err) state.fail(1, err);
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
