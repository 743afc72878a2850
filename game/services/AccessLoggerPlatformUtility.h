// The device fields of the access log, asked of the maker's Java helper and
// of the Android package manager through the Java bridge. A call whose Java
// side is missing raises engine::JavaException.
#pragma once
#include <string>

namespace Kavuri::Helper::KavuriAccessLogger {

// Static bridge to the Java side for the access log.
class AccessLoggerPlatformUtility {
public:
  static std::string AccesslogIdv2();
  static std::string AccesslogCtry();
  // The app's Android version code in decimal.
  static std::string AccesslogApp();
  static std::string AccesslogDevice() { return std::string(); }
  static std::string AccesslogSystem() { return std::string(); }
};

}  // namespace Kavuri::Helper::KavuriAccessLogger
