// Fuzz target: the announcement's labels as the title screen lays them out.
// The bytes are the remote text CommonDialog_contents; one that the dialog's
// reader refuses is taken as the caption instead, so that any bytes reach
// the text layout. The dialog of a loaded title scene
// (android-phone profile) is set up with them and the frame's draw list
// built, which renders every label. No label's picture is larger than
// TextLimits, and the caption the dialog shows is within its own limits.
#include "engine/backends/Backend.h"
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/render/TextCache.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RenderSystem.h"
#include "engine/ui/Text.h"
#include "fuzz/FuzzCheck.h"
#include "game/scenes/Game.h"
#include "game/title/CommonDialog.h"
#include "game/title/TitleController.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using Dialog = Kavuri::Helper::CommonDialog::CommonDialog;
using Record = Dialog::CommonDialogSettings;

constexpr const char* kLabels[] = {"CommonDialog/Frame/Caption", "CommonDialog/Frame/1Button/Button/Text",
                                   "CommonDialog/Frame/2Button/Button1/Text", "CommonDialog/Frame/2Button/Button2/Text"};

// A launched game with the title loaded; made once, for every input, and
// never destroyed: the engine's per-thread caches go before static objects
// at exit, and a world that outlived them would use them.
struct Fixture {
  engine::World* world = nullptr;
  Dialog* dialog = nullptr;

  Fixture() {
    engine::Log::SetEcho(false);
    const std::filesystem::path root = PONDRA_SOURCE_DIR;
    engine::WorldConfig config;
    config.device = engine::DeviceProfile::Default();  // android-phone
    config.assets = engine::Assets({root / "assets"});
    config.configDir = root / "config";
    if (auto s = engine::Settings::Load(root / "config" / "settings.json")) config.settings = *s;
    config.settings.Set("remote_config.url", "");  // no fetch: the dialog is set up here
    world = new engine::World(config);
    engine::InstallEngineServices(*world);
    Kavuri::Pondra::RegisterGame(*world);
    Kavuri::Pondra::LaunchGame(*world, {"Title"});
    for (int frame = 0; frame < 600 && !dialog; ++frame) {
      world->Step(1.0 / 60);
      if (auto* title = world->FindObjectOfType<Kavuri::Pondra::TitleController>())
        if (auto* canvas = title->canvasCommonDialog.get()) dialog = canvas->gameObject()->GetComponent<Dialog>();
    }
    FUZZ_CHECK(dialog);
  }
};

Fixture& Get() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

Record ReadOrTake(std::string_view text) {
  try {
    return Record::FromJson(text);
  } catch (const std::exception&) {
    Record r;
    r.caption = std::string(text);
    r.button1Text = "OK";
    return r;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = Get();
  const Record record = ReadOrTake(std::string_view(reinterpret_cast<const char*>(data), size));
  f.dialog->SetUpDialog(record, {});
  engine::GameObject* canvas = f.dialog->gameObject();
  canvas->SetActive(true);
  auto& render = engine::RenderSystem::Of(*f.world);
  render.Build();
  for (const char* path : kLabels) {
    engine::GameObject* object = canvas->Find(path);
    FUZZ_CHECK(object);
    auto* label = object->GetComponent<engine::Text>();
    FUZZ_CHECK(label);
    if (const auto& picture = label->renderedTexture()) {
      FUZZ_CHECK(picture->width() <= engine::TextLimits::kMaxSide);
      FUZZ_CHECK(picture->height() <= engine::TextLimits::kMaxSide);
      FUZZ_CHECK((long long)picture->width() * picture->height() <= engine::TextLimits::kMaxPixels);
    }
  }
  const std::string& caption = f.dialog->currentSettings().caption;
  FUZZ_CHECK(engine::BoundedTextLength(caption, Record::kMaxCaptionLines, Record::kMaxCaptionCharacters) ==
                 caption.size() ||
             caption == std::string_view(reinterpret_cast<const char*>(data), size));
  canvas->SetActive(false);
  // The cache keeps a picture for kKeepFrames frames: let this input's go
  // now, so that the pictures of many inputs never pile up.
  for (long frame = 0; frame <= engine::TextCache::kKeepFrames + 60; ++frame) render.texts().EndFrame();
  return 0;
}
