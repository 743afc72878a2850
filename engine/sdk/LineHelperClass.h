// The maker's Java share helper, com.kavuri.helper.LinePlatformUtility, as
// the Android profile's bridge answers it. Each method takes the current
// activity as its one argument:
//   isLineReady(activity)         int, the setting "share.line_ready" (1: ready)
//   kickLineSend(activity)        opens the messenger's send page with "share.message"
//   kickCopySentence(activity)    puts "share.message" on the clipboard
//   kickLineAddFriend(activity)   opens "share.line_add_friend_url"
//   kickTwitterFollow(activity)   opens "share.twitter_url"
//   kickFaceBookFollow(activity)  opens "share.facebook_url"
//   kickInstagramFollow(activity) opens "share.instagram_url"
// Pages open through World::OpenURL. A call without an activity raises.
#pragma once
#include "engine/sdk/JavaBridge.h"

#include <string>
#include <string_view>

namespace engine {

inline constexpr const char* kLineHelperClass = "com.kavuri.helper.LinePlatformUtility";

// Adds the class (with its constructor without arguments) to the bridge.
void RegisterLineHelperClass(JavaBridge& bridge, World& world);

// `text` with every byte outside RFC 3986's unreserved set as %XX.
std::string PercentEncode(std::string_view text);

}  // namespace engine
