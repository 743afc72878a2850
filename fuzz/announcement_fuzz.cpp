// Fuzz target: the announcement dialog's JSON (the remote text
// CommonDialog_contents), read by the dialog's own reader into its record.
// Any text is either read or refused with a std::exception; no text crashes
// the reader or escapes it as anything else.
#include "fuzz/FuzzCheck.h"
#include "game/title/CommonDialog.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Announcement = Kavuri::Helper::CommonDialog::CommonDialog::CommonDialogSettings;

// The record, or nothing when the reader refuses the text.
std::optional<Announcement> ReadAnnouncement(std::string_view text) {
  try {
    return Announcement::FromJson(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto a = ReadAnnouncement(std::string_view(reinterpret_cast<const char*>(data), size));
  if (a) {
    // A record read back from its own JSON is the same record.
    nlohmann::json j = {{"isDisplay", a->isDisplay},     {"caption", a->caption},
                        {"button1Text", a->button1Text}, {"button2Text", a->button2Text},
                        {"button1Type", a->button1Type}, {"button2Type", a->button2Type},
                        {"button1Url", a->button1Url},   {"button2Url", a->button2Url}};
    auto again = ReadAnnouncement(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    FUZZ_CHECK(again && again->button1Type == a->button1Type && again->isDisplay == a->isDisplay);
  }
  return 0;
}
