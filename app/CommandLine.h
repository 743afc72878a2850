// The pondra program's command line: every option with its range checked on
// entry, so that the rest of the program sees only usable values.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pondra_app {

struct Options {
  bool headless = false;
  double seconds = 0;  // 0: no limit
  bool autoplay = false;
  std::string script;
  unsigned long long seed = 0;
  bool seedGiven = false;
  std::string device = "android-phone";
  std::string lang;
  std::string dataDir;  // empty: the default folder
  std::vector<std::string> sets;
  bool testMode = false;
  std::string trace;
  std::string screenshot;
  double screenshotAt = -1;
  std::string recordAudio;
  std::string startScene;
};

// Longest game time --seconds and --at accept: a year.
inline constexpr double kMaxRunSeconds = 365.0 * 24 * 3600;

struct ParsedCommandLine {
  std::optional<Options> options;  // empty: end with exitCode
  int exitCode = 0;                // 0 after --help, 2 on an error
  std::string output;              // what to print (help text or the error)
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace pondra_app
