// LineHelperClass: the share helper's methods, answered from the settings.
#include "engine/sdk/LineHelperClass.h"

#include "engine/base/Log.h"
#include "engine/core/World.h"

#include <cctype>

namespace engine {
namespace {

// Java would fail on a call without the activity; so does the stand-in.
void RequireActivity(const JavaArgs& args, std::string_view method) {
  // The order matters: the size test guards args[0], and the type test guards std::get, which
  // would raise a C++ variant error instead of a JavaException. An empty object pointer is refused
  // too.
  if (args.size() != 1 || !std::holds_alternative<JavaObjectPtr>(args[0]) || !std::get<JavaObjectPtr>(args[0]))
    throw JavaException("java.lang.NoSuchMethodError: " + std::string(method) + " takes the current activity");
}

}  // namespace

// Works byte by byte, so a UTF-8 character becomes several escapes. A space (0x20) gives "%20";
// byte 0xE3 splits into 14 and 3 and gives "%E3".
std::string PercentEncode(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void RegisterLineHelperClass(JavaBridge& bridge, World& world) {
  // The lambdas keep these plain pointers, so world and bridge must outlive the class and its
  // helper objects.
  World* w = &world;
  JavaBridge* b = &bridge;
  auto opens = [w](const char* method, std::string settingKey, std::string prefix = {}) {
    // The setting is read at each call, so a later change to it takes effect.
    return [w, method, settingKey, prefix](const JavaArgs& args) -> JavaValue {
      RequireActivity(args, method);
      std::string value = w->settings().GetString(settingKey);
      // Without a prefix the setting is a whole URL and goes out as it is; encoding it would break
      // its "://".
      w->OpenURL(prefix.empty() ? value : prefix + PercentEncode(value));
      return {};
    };
  };
  JavaClassDefinition definition;
  definition.constructor = [w, b, opens](const JavaArgs&) -> JavaObjectPtr {
    auto helper = std::make_shared<JavaObject>(kLineHelperClass);
    helper->DefineMethod("isLineReady", [w](const JavaArgs& args) -> JavaValue {
      RequireActivity(args, "isLineReady");
      // The cast matters: JavaAs<int> accepts only a value stored as int.
      return int(w->settings().GetInt("share.line_ready", 1));
    });
    helper->DefineMethod("kickLineSend", opens("kickLineSend", "share.message", "https://line.me/R/msg/text/?"));
    helper->DefineMethod("kickCopySentence", [b, w](const JavaArgs& args) -> JavaValue {
      RequireActivity(args, "kickCopySentence");
      b->SetClipboardText(w->settings().GetString("share.message"));
      return {};
    });
    helper->DefineMethod("kickLineAddFriend", opens("kickLineAddFriend", "share.line_add_friend_url"));
    helper->DefineMethod("kickTwitterFollow", opens("kickTwitterFollow", "share.twitter_url"));
    helper->DefineMethod("kickFaceBookFollow", opens("kickFaceBookFollow", "share.facebook_url"));
    helper->DefineMethod("kickInstagramFollow", opens("kickInstagramFollow", "share.instagram_url"));
    return helper;
  };
  bridge.RegisterClass(kLineHelperClass, std::move(definition));
}

}  // namespace engine
