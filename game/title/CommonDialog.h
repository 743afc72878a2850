// The remotely configured announcement box of the title screen: a caption
// and one or two buttons, each of which closes the dialog, closes it and
// opens a link, only opens a link, or quits the game.
#pragma once
#include "engine/core/Object.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {
class Text;
}

namespace Kavuri::Pondra {
class ParentalGate;
}

namespace Kavuri::Helper::CommonDialog {

class CommonDialog : public engine::Component {
public:
  // The dialog's record, as the remote configuration's JSON text gives it.
  struct CommonDialogSettings {
    bool isDisplay = false;
    std::string caption;
    std::string button1Text;
    std::string button2Text;  // empty: a dialog with one button
    int button1Type = 0;
    int button2Type = 0;
    std::string button1Url;
    std::string button2Url;

    // Members by their exact names; a missing member keeps its starting
    // value and an unknown one is ignored. Throws std::exception on a text
    // that is not one JSON object or a member of the wrong type. Texts past
    // the limits below are cut, and a link past its limit dropped, each
    // with a warning.
    static CommonDialogSettings FromJson(std::string_view text);

    // The caption box holds eight lines of about fifteen full-width
    // characters at its type size: more would run over the buttons, and a
    // reply of line breaks would cost a picture row for each.
    static constexpr size_t kMaxCaptionLines = 8;
    static constexpr size_t kMaxCaptionCharacters = 400;
    // A button's label is a word or two, on one or two lines.
    static constexpr size_t kMaxButtonTextLines = 2;
    static constexpr size_t kMaxButtonTextCharacters = 40;
    // Longer links than browsers and stores take are not links.
    static constexpr size_t kMaxUrlBytes = 2048;
  };

  // What a button does.
  static constexpr int kTypeClose = 0;
  static constexpr int kTypeCloseAndOpen = 1;
  static constexpr int kTypeQuit = 3;  // any other value: open the link, stay open

  // Scene-set: when set, link buttons ask it first (parental gate).
  engine::Ref<Kavuri::Pondra::ParentalGate> parentalGate;

  // Stores the record and the close callback and fills the labels and rows;
  // the caller activates the dialog afterwards.
  void SetUpDialog(const CommonDialogSettings& _settings, std::function<void()> closeCallBack);
  void ShowDialog();
  void ActionButton1();
  void ActionButton2();

  const CommonDialogSettings& currentSettings() const { return settings; }

private:
  void Press(int type, const std::string& url);
  void SetLabel(const char* path, const std::string& text);
  void MarkBackControl(const char* path, bool isBack);

  std::function<void()> OnClosed;
  CommonDialogSettings settings;
};

}  // namespace Kavuri::Helper::CommonDialog
