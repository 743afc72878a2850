/*
 * Turns a JSON announcement into a dialog with one or two buttons and carries out what the buttons
 * ask for. The text is parsed, checked and cut to size first, which either gives complete settings
 * or throws. Setting up the dialog stores those settings with the close callback and fills the
 * labels, and each press later acts on the stored copy, so set-up has to come before showing.
 */
#include "game/title/CommonDialog.h"

#include "engine/base/BoundedJson.h"
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/render/TextCache.h"
#include "engine/ui/BackControl.h"
#include "engine/ui/Text.h"
#include "game/title/ParentalGate.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace Kavuri::Helper::CommonDialog {

namespace {

using nlohmann::json;

// The overloads share one rule: a missing key leaves the field at its default, while a key with
// the wrong type, null included, throws.
void Read(const json& object, const char* name, bool& field) {
  if (auto it = object.find(name); it != object.end()) {
    if (!it->is_boolean()) throw std::invalid_argument(std::string(name) + " is not a boolean");
    field = it->get<bool>();
  }
}

void Read(const json& object, const char* name, std::string& field) {
  if (auto it = object.find(name); it != object.end()) {
    if (!it->is_string()) throw std::invalid_argument(std::string(name) + " is not a string");
    field = it->get<std::string>();
  }
}

void Read(const json& object, const char* name, int& field) {
  if (auto it = object.find(name); it != object.end()) {
    if (!it->is_number_integer()) throw std::invalid_argument(std::string(name) + " is not an integer");
    // A large unsigned number is replaced by the greatest long long before the range test, because
    // 18446744073709551615 converted directly would become -1 and pass as valid.
    const long long value = it->is_number_unsigned() && it->get<unsigned long long>() > 0x7fffffffULL
                                ? std::numeric_limits<long long>::max()
                                : it->get<long long>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
      throw std::out_of_range(std::string(name) + " does not fit 32 bits");
    field = int(value);
  }
}

// Keeps the beginning of a text within its lines and characters.
void Bound(std::string& text, const char* name, size_t lines, size_t characters) {
  const size_t kept = engine::BoundedTextLength(text, lines, characters);
  // The kept length counts bytes, so it can be compared with size() and given to resize.
  if (kept == text.size()) return;
  engine::Log::Warning("CommonDialog: " + std::string(name) + " cut to " + std::to_string(lines) + " lines and " +
                       std::to_string(characters) + " characters (" + std::to_string(kept) + " of its " +
                       std::to_string(text.size()) + " bytes)");
  text.resize(kept);
}

// Too long a URL is emptied, not shortened, because a cut address would lead somewhere else.
void BoundUrl(std::string& url, const char* name, size_t bytes) {
  if (url.size() <= bytes) return;
  engine::Log::Warning("CommonDialog: " + std::string(name) + " of " + std::to_string(url.size()) +
                       " bytes is longer than " + std::to_string(bytes) + " and not opened");
  url.clear();
}

}  // namespace

// Throws on text that is not JSON, on a root that is not an object and on a field of the wrong
// type or range. The exceptions come from both the JSON library and the standard library, so a
// caller has to catch std::exception to cover them all. Button types are not checked against the
// known ones.
CommonDialog::CommonDialogSettings CommonDialog::CommonDialogSettings::FromJson(std::string_view text) {
  // Nested too deep to be walked safely: refused with a line, unlike the
  // plain malformed texts, which the title swallows without a word.
  if (engine::JsonNestingDepth(text) > engine::kMaxJsonDepth) {
    engine::Log::Warning("CommonDialog: the announcement is refused: nested deeper than the limit of " +
                         std::to_string(engine::kMaxJsonDepth) + " levels");
    throw std::invalid_argument("the announcement is nested too deep");
  }
  const json object = json::parse(text);  // throws json::parse_error
  if (!object.is_object()) throw std::invalid_argument("not a JSON object");
  CommonDialogSettings s;
  Read(object, "isDisplay", s.isDisplay);
  Read(object, "caption", s.caption);
  Read(object, "button1Text", s.button1Text);
  Read(object, "button2Text", s.button2Text);
  Read(object, "button1Type", s.button1Type);
  Read(object, "button2Type", s.button2Type);
  Read(object, "button1Url", s.button1Url);
  Read(object, "button2Url", s.button2Url);
  Bound(s.caption, "caption", kMaxCaptionLines, kMaxCaptionCharacters);
  Bound(s.button1Text, "button1Text", kMaxButtonTextLines, kMaxButtonTextCharacters);
  Bound(s.button2Text, "button2Text", kMaxButtonTextLines, kMaxButtonTextCharacters);
  BoundUrl(s.button1Url, "button1Url", kMaxUrlBytes);
  BoundUrl(s.button2Url, "button2Url", kMaxUrlBytes);
  return s;
}

void CommonDialog::SetLabel(const char* path, const std::string& text) {
  if (auto* object = gameObject()->Find(path))
    if (auto* label = object->GetComponent<engine::Text>()) label->text = text;
}

// Fills the one-button and the two-button row alike and then shows just one of them. It can be
// called again: labels, rows and back-key marks are all set anew.
void CommonDialog::SetUpDialog(const CommonDialogSettings& _settings, std::function<void()> closeCallBack) {
  OnClosed = std::move(closeCallBack);
  settings = _settings;
  SetLabel("CommonDialog/Frame/Caption", settings.caption);
  SetLabel("CommonDialog/Frame/1Button/Button/Text", settings.button1Text);
  SetLabel("CommonDialog/Frame/2Button/Button1/Text", settings.button1Text);
  SetLabel("CommonDialog/Frame/2Button/Button2/Text", settings.button2Text);
  // An empty second text is what selects the single button; the type and URL of button 2 play no
  // part in it.
  const bool oneButton = settings.button2Text.empty();
  if (auto* row = gameObject()->Find("CommonDialog/Frame/1Button")) row->SetActive(oneButton);
  if (auto* row = gameObject()->Find("CommonDialog/Frame/2Button")) row->SetActive(!oneButton);
  // The back key presses the button that only closes the dialog (the first
  // such); a dialog without one stays up.
  const bool firstCloses = settings.button1Type == kTypeClose;
  MarkBackControl("CommonDialog/Frame/1Button/Button", firstCloses);
  MarkBackControl("CommonDialog/Frame/2Button/Button1", firstCloses);
  // If both buttons close, only the first gets the back key; if button 1 opens a link and button 2
  // closes, button 2 gets it.
  MarkBackControl("CommonDialog/Frame/2Button/Button2", !firstCloses && settings.button2Type == kTypeClose);
}

void CommonDialog::MarkBackControl(const char* path, bool isBack) {
  auto* button = gameObject()->Find(path);
  if (!button) return;
  auto* control = button->GetComponent<engine::BackControl>();
  // Added only where it is needed, and later switched off instead of removed, so a mark from an
  // earlier set-up does not linger.
  if (!control && isBack) control = button->AddComponent<engine::BackControl>();
  if (control) control->SetEnabled(isBack);
}

void CommonDialog::ShowDialog() { gameObject()->SetActive(true); }

void CommonDialog::ActionButton1() { Press(settings.button1Type, settings.button1Url); }
void CommonDialog::ActionButton2() { Press(settings.button2Type, settings.button2Url); }

// Quitting does not run OnClosed. A type that is neither quit nor close is treated as a link, and
// only kTypeCloseAndOpen also closes the dialog.
void CommonDialog::Press(int type, const std::string& url) {
  if (type == kTypeQuit) {
    world().Quit();
    return;
  }
  if (type == kTypeClose) {
    gameObject()->SetActive(false);
    if (OnClosed) OnClosed();
    return;
  }
  // A link: behind the parental gate when the scene gives one.
  engine::Ref<CommonDialog> self(this);
  // The gate may answer after the dialog is gone, so the callback holds a reference it can test
  // instead of a bare this. The URL is captured as a copy, because the parameter refers to the
  // settings, which a new set-up would overwrite.
  Kavuri::Pondra::ParentalGate::Guard(parentalGate, [self, type, url] {
    auto* dialog = self.get();
    if (!dialog) return;
    // Fetched before OnClosed runs, so opening the link no longer needs the dialog if that
    // callback destroys it.
    engine::World& world = dialog->world();
    if (type == kTypeCloseAndOpen) {
      dialog->gameObject()->SetActive(false);
      if (dialog->OnClosed) dialog->OnClosed();
    }
    world.OpenURL(url);
  });
}

}  // namespace Kavuri::Helper::CommonDialog
