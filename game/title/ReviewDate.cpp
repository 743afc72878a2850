/*
 * Turns a UTC time point into fourteen digits and back, and measures the minutes between a stored
 * moment and a clock reading. What FormatReviewDate writes for the years 1 to 9999,
 * ParseReviewDate reads back to the same second, so the two must change together.
 */
#include "game/title/ReviewDate.h"

#include <cctype>
#include <cstdio>

namespace Kavuri::Pondra {

namespace {
int Digits(std::string_view text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}
}  // namespace

std::string FormatReviewDate(std::chrono::system_clock::time_point utc) {
  using namespace std::chrono;
  const auto day = floor<days>(utc);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> clock{floor<seconds>(utc - day)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d%02d", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), int(clock.hours().count()), int(clock.minutes().count()),
                int(clock.seconds().count()));
  return text;
}

std::optional<std::chrono::sys_seconds> ParseReviewDate(std::string_view text) {
  using namespace std::chrono;
  // Length and digits are checked first, because Digits reads by position and makes no checks of
  // its own.
  if (text.size() != 14) return std::nullopt;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  const year_month_day ymd{year(Digits(text, 0, 4)), month(unsigned(Digits(text, 4, 2))),
                           day(unsigned(Digits(text, 6, 2)))};
  const int h = Digits(text, 8, 2), m = Digits(text, 10, 2), s = Digits(text, 12, 2);
  // ok() turns down dates such as 30 February but accepts the year 0, hence the separate test. A
  // second of 60 is refused too.
  if (!ymd.ok() || int(ymd.year()) < 1 || h > 23 || m > 59 || s > 59) return std::nullopt;
  return sys_seconds(sys_days(ymd)) + hours(h) + minutes(m) + seconds(s);
}

double MinutesBetween(std::chrono::sys_seconds from, std::chrono::system_clock::time_point to) {
  using namespace std::chrono;
  // Fractions of a second are kept: 90 seconds give 1.5 minutes, and 90.6 give 1.51.
  const double toSeconds = duration<double>(to.time_since_epoch()).count();
  const double fromSeconds = double(from.time_since_epoch().count());
  return (toSeconds - fromSeconds) / 60.0;
}

}  // namespace Kavuri::Pondra
