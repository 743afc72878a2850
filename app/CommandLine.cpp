#include "app/CommandLine.h"

#include "engine/base/Device.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <sstream>

namespace pondra_app {
namespace {

// A finite number of seconds from 0 to kMaxRunSeconds ("nan" and "inf" are
// numbers to the parser, not to us).
CLI::Validator GameSeconds() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double v = 0;
        if (!CLI::detail::lexical_cast(text, v) || !std::isfinite(v) || v < 0 || v > kMaxRunSeconds)
          return "must be a number of seconds from 0 to " + std::to_string(long(kMaxRunSeconds)) + ", not '" + text + "'";
        return {};
      },
      "SECONDS");
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  Options o;
  CLI::App app{"Pondra: a vehicle puzzle and driving game for small children"};
  app.add_flag("--headless", o.headless, "No window, no audio device; deterministic 60 fps");
  app.add_option("--seconds", o.seconds, "Stop after S seconds of game time")->check(GameSeconds());
  app.add_flag("--autoplay", o.autoplay, "A built-in player plays through pointer input");
  app.add_option("--script", o.script, "Scripted input (wait, tap, drag, tap-object, pause, screenshot, quit)");
  std::string seedText;
  app.add_option("--seed", seedText, "Random seed for every random choice (0 to 18446744073709551615)");
  app.add_option("--device", o.device, "Device profile")->check(CLI::IsMember(engine::DeviceProfile::Names()));
  app.add_option("--lang", o.lang, "System language (Japanese, English, ...)");
  auto* dataDir = app.add_option("--data-dir", o.dataDir, "Preference store, caches, analytics, screenshots");
  app.add_option("--set", o.sets, "Override one build setting: KEY=VALUE");
  app.add_flag("--test-mode", o.testMode, "Engine log on");
  app.add_option("--trace", o.trace, "JSON Lines of observable events");
  auto* screenshot = app.add_option("--screenshot", o.screenshot, "Render the frame at --at S to a PNG");
  auto* at = app.add_option("--at", o.screenshotAt, "Game time of --screenshot")->check(GameSeconds());
  app.add_option("--record-audio", o.recordAudio, "Write everything heard to a WAV file");
  app.add_option("--start-scene", o.startScene, "Launch with a play scene already loaded")
      ->check(CLI::IsMember({"Title", "Matching", "Driving"}));

  ParsedCommandLine result;
  auto fail = [&](const std::string& message) {
    result.exitCode = 2;
    result.output = "pondra: " + message + "\n";
    return result;
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    // --help ends well; every other stop is a usage error, status 2.
    result.exitCode = app.exit(e, out, err) == 0 ? 0 : 2;
    result.output = out.str() + (err.str().empty() ? "" : "pondra: " + err.str());
    return result;
  }
  o.seedGiven = app.count("--seed") > 0;
  if (o.seedGiven) {
    // Digits only: the parser would wrap "-1" round to the largest seed.
    auto [end, err] = std::from_chars(seedText.data(), seedText.data() + seedText.size(), o.seed);
    if (seedText.empty() || err != std::errc() || end != seedText.data() + seedText.size())
      return fail("--seed wants a whole number from 0 to 18446744073709551615, not '" + seedText + "'");
  }
  if (dataDir->count() && o.dataDir.empty()) return fail("--data-dir needs a folder, not an empty name");
  if (screenshot->count() && !at->count())
    return fail("--screenshot FILE needs --at S, the game time of the frame to save");
  if (at->count() && !screenshot->count()) return fail("--at S needs --screenshot FILE, the PNG to write");
  if (screenshot->count() && o.screenshot.empty()) return fail("--screenshot needs a file name");
  if (screenshot->count() && o.seconds > 0 && o.screenshotAt > o.seconds)
    return fail("--at " + at->as<std::string>() + " comes after the end of the run (--seconds " +
                std::to_string(o.seconds) + "): no frame to save");
  for (auto& s : o.sets)
    if (s.find('=') == std::string::npos || s.front() == '=') return fail("--set wants KEY=VALUE, got '" + s + "'");
  result.options = std::move(o);
  return result;
}

}  // namespace pondra_app
