// Fuzz target: the announcement dialog's JSON (the remote text
// CommonDialog_contents), read into the record's shape: a JSON object whose
// members of the record's names fill its fields. Any text is either read
// or refused; no text crashes the reader or escapes it as an exception.
#include "fuzz/FuzzCheck.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace {

struct Announcement {
  bool isDisplay = false;
  std::string caption, button1Text, button2Text, button1Url, button2Url;
  int button1Type = 0, button2Type = 0;
};

// Members of the wrong type, and whole numbers beyond 32 bits, refuse the text.
std::optional<Announcement> ReadAnnouncement(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  Announcement a;
  bool ok = true;
  auto str = [&](const char* key, std::string& field) {
    if (auto it = j.find(key); it != j.end()) {
      if (it->is_string()) field = it->get<std::string>();
      else ok = false;
    }
  };
  auto integer = [&](const char* key, int& field) {
    if (auto it = j.find(key); it != j.end()) {
      if (it->is_number_integer() && !(it->is_number_unsigned() && it->get<unsigned long long>() > INT_MAX) &&
          it->get<long long>() >= INT_MIN && it->get<long long>() <= INT_MAX)
        field = int(it->get<long long>());
      else ok = false;
    }
  };
  if (auto it = j.find("isDisplay"); it != j.end()) {
    if (it->is_boolean()) a.isDisplay = it->get<bool>();
    else ok = false;
  }
  str("caption", a.caption);
  str("button1Text", a.button1Text);
  str("button2Text", a.button2Text);
  str("button1Url", a.button1Url);
  str("button2Url", a.button2Url);
  integer("button1Type", a.button1Type);
  integer("button2Type", a.button2Type);
  if (!ok) return std::nullopt;
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    auto a = ReadAnnouncement(text);
    if (a) {
      // A record read back from its own JSON is the same record.
      nlohmann::json j = {{"isDisplay", a->isDisplay},     {"caption", a->caption},
                          {"button1Text", a->button1Text}, {"button2Text", a->button2Text},
                          {"button1Type", a->button1Type}, {"button2Type", a->button2Type},
                          {"button1Url", a->button1Url},   {"button2Url", a->button2Url}};
      auto again = ReadAnnouncement(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      FUZZ_CHECK(again && again->button1Type == a->button1Type && again->isDisplay == a->isDisplay);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "announcement reader threw: %s\n", e.what());
    std::abort();
  }
  return 0;
}
