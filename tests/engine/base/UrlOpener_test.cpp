// Opening addresses outside the game: which schemes may open, the desktop's
// form of a store link, the opener started with the address as its one
// argument, and the World's refusal and trace.
#include "engine/base/UrlOpener.h"

#include "engine/base/DesktopUrlOpener.h"
#include "engine/core/World.h"
#include "tests/engine/base/TempDir.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace engine;

namespace {

// UrlRefusal answers with an empty string for an address that may open and with the reason
// otherwise. There are two kinds of reason: a scheme that is refused by name, and an address whose
// form is wrong. Schemes are matched without regard to case.
TEST(UrlOpener, EveryWellFormedAddressOpensButThoseThatReachFilesOrRunScript) {
  // The accepted forms include percent escapes, raw UTF-8 text, a port, a fragment, and schemes
  // such as tel: and mailto: that have no slashes after the colon.
  for (const char* ok : {"http://example.invalid/", "https://www.kavuri.invalid/?utm_source=app&x=%E3%81%82",
                         "HTTPS://A.invalid", "https://a.invalid:8080/path#top",
                         "market://details?id=com.kavuri.android.pondra", "mailto:support@kavuri.invalid",
                         "line://msg/text/%E3%81%93%E3%82%93%E3%81%AB%E3%81%A1%E3%81%AF", "line://ti/p/@kavuri",
                         "line://msg/text/こんにちは", "intent://scan/#Intent;scheme=zxing;package=com.x;end",
                         "tel:+81-3-1234-5678", "sms:+81312345678", "twitter://user?screen_name=kavuri",
                         "fb://page/123", "itms-apps://itunes.apple.com/app/id1"})
    EXPECT_EQ(UrlRefusal(ok), "") << ok;
  struct Refused {
    const char* url;
    const char* why;
  };
  const std::string malformed = "not a well-formed address";
  // The reason names the scheme in lower case however it was written, so FILE: is reported as
  // file:. The outermost scheme decides: blob: is refused although an https address follows it.
  for (Refused r : {Refused{"file:///etc/passwd", "file: can reach local files or run script"},
                    Refused{"FILE:///etc/passwd", "file: can reach local files or run script"},
                    Refused{"content://com.android.contacts/contacts", "content: can reach local files or run script"},
                    Refused{"javascript:alert(1)", "javascript: can reach local files or run script"},
                    Refused{"JavaScript:alert(document.cookie)", "javascript: can reach local files or run script"},
                    Refused{"vbscript:msgbox(1)", "vbscript: can reach local files or run script"},
                    Refused{"data:text/html;base64,PHNjcmlwdD4=", "data: can reach local files or run script"},
                    Refused{"about:blank", "about: can reach local files or run script"},
                    Refused{"blob:https://a.invalid/1", "blob: can reach local files or run script"}})
    EXPECT_EQ(UrlRefusal(r.url), r.why) << r.url;
  // These fail for their form: no scheme, a scheme that starts with a digit, nothing after the
  // scheme, an empty host, spaces and control characters, broken escapes such as %zz and %4, a
  // second #, and quotes or angle brackets. The byte ff never occurs in UTF-8, and ed a0 80
  // encodes a surrogate, which UTF-8 forbids.
  for (const char* bad : {"", " ", "www.kavuri.invalid", "1http://a.invalid", ":https://a.invalid", "http:",
                          "https://", "https:///path", "mailto:", "market:", "tel:", "line://",
                          "https://a.invalid/\nsecond line", "https://a.invalid/a b", "https://a.invalid/%zz",
                          "https://a.invalid/%4", "https://a.invalid/<script>", "https://a.invalid/\"q\"",
                          "intent://x#a#b", "line://msg/text/\xff", "line://msg/text/\xed\xa0\x80",
                          "https://a.invalid/\x7f", "https://a.invalid/`id`"})
    EXPECT_EQ(UrlRefusal(bad), malformed) << bad;
  EXPECT_TRUE(IsOpenableUrl("tel:110"));
  EXPECT_FALSE(IsOpenableUrl("file:///"));
}

// A market: address keeps what follows its slashes, so details?id=X is appended to the store's web
// prefix. Addresses with other schemes, here https: and mailto:, come back unchanged.
TEST(UrlOpener, AStoreLinkOpensTheStoresWebPageOnTheDesktop) {
  EXPECT_EQ(DesktopUrlFor("market://details?id=com.kavuri.android.pondra"),
            "https://play.google.com/store/apps/details?id=com.kavuri.android.pondra");
  EXPECT_EQ(DesktopUrlFor("https://www.kavuri.invalid/"), "https://www.kavuri.invalid/");
  EXPECT_EQ(DesktopUrlFor("mailto:a@b.invalid"), "mailto:a@b.invalid");
}

// A small shell script stands in for the desktop's opener and writes down how many arguments it
// got and what the first one was. Comparing that file with the address shows that nothing split or
// expanded it on the way.
TEST(UrlOpener, TheOpenerGetsTheAddressAsItsOneArgumentUntouchedByAnyShell) {
  test::TempDir dir;
  const auto out = dir / "args.txt";
  const auto opener = dir / "opener";
  {
    // The inner scope closes the stream before the script is started. Until then its text may
    // still sit in the buffer, and Linux refuses to execute a file that is open for writing.
    std::ofstream script(opener);
    // The output is written under a temporary name and then renamed, so args.txt appears complete.
    // The loop below tests just for existence and could otherwise read a half-written file.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".tmp'\nmv '" << out.string()
           << ".tmp' '" << out.string() << "'\n";
  }
  ::chmod(opener.c_str(), 0755);
  // A shell would act on nearly every part of this: command substitution in both forms, a
  // semicolon, spaces and both kinds of quote. UrlRefusal turns down spaces and quotes, so the
  // address goes straight to SpawnUrlOpener.
  const std::string url = "https://a.invalid/?q=$(touch pwned)&x=`id`;rm -rf / 'quoted' \"double\"";
  std::string error;
  ASSERT_TRUE(SpawnUrlOpener(url, &error, opener.c_str())) << error;
  // The script runs as a process of its own, so its output may come after the call has returned.
  // The wait ends as soon as the file exists and gives up after 500 rounds of 10 ms, about 5
  // seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // The leading 1 is the script's argument count; an address split at its spaces would give a
  // larger number.
  EXPECT_EQ(text.str(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

// A program that can't be started has to show in the return value, with its path in the error
// text, so that the caller can tell what was missing.
TEST(UrlOpener, AMissingOpenerIsAnError) {
  std::string error;
  EXPECT_FALSE(SpawnUrlOpener("https://a.invalid/", &error, "/nonexistent/pondra-opener"));
  EXPECT_NE(error.find("pondra-opener"), std::string::npos);
}

// An accepted address leaves a trace entry; a refused one leaves a log line with the reason and no
// trace. In a headless run the accepted address is traced as well, yet it is not passed to the
// opener.
TEST(UrlOpener, TheWorldTracesWhatItOpensRefusesTheRestAndOpensNothingHeadless) {
  testing_support::TestWorld tw;
  // The world takes ownership of the opener, so the record is kept in a vector that belongs to the
  // test and is reached through a pointer.
  struct Recording final : UrlOpener {
    std::vector<std::string>* handed;
    explicit Recording(std::vector<std::string>* to) : handed(to) {}
    bool Open(const std::string& url, std::string*) override {
      handed->push_back(url);
      return true;
    }
  };
  std::vector<std::string> handed;
  tw->SetUrlOpener(std::make_unique<Recording>(&handed));
  tw->OpenURL("https://www.kavuri.invalid/");
  tw->OpenURL("");
  tw->OpenURL("file:///etc/passwd");
  auto urls = tw.TraceOf("url");
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0]["url"], "https://www.kavuri.invalid/");
  EXPECT_TRUE(handed.empty()) << "a headless run opens nothing";
  EXPECT_EQ(tw.log().Count("OpenURL refused: \"\" (not a well-formed address)"), 1);
  EXPECT_TRUE(tw.log().Contains("OpenURL refused: \"file:///etc/passwd\" (file: can reach local files or run script)"));
}

}  // namespace
