/*
 * Converts between calendar dates and seconds since 1970 with day-number arithmetic on a year that
 * starts in March, and writes times as YYYY/MM/DD HH:MM:SS. TimeFormatter keeps the text up to the
 * minute, with the start of that minute in minute_. Lines within the same minute then write only
 * their two second digits. AppendTime rounds to milliseconds before AppendSeconds uses either the
 * cached text or the C library.
 */
#include "tdr/utc_time.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace morvane::tdr {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Rounds towards minus infinity: -7 / 2 gives q = -3 with a remainder, and the signs differ, so
  // the result is -4.
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date with month 1-12.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months 11 and 12 of the year before, so a leap day falls at the
  // end of the shifted year. 1970-01-01 gives era 4, yoe 369, doy 306 and doe 135080, and 4 x
  // 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const std::int64_t era = FloorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

void Put2(char* p, unsigned v) {
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
}

// No real stream gets near this; it keeps conversions to integers defined.
constexpr double kTimeLimit = 1e15;

}  // namespace

std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::int64_t month0 = month - 1;
  // Months outside 1-12 carry into the year: month 13 becomes January of the next year, and month
  // 0 becomes December of the year before. Days past the month's end simply add on.
  std::int64_t y = year + FloorDiv(month0, 12);
  unsigned m = static_cast<unsigned>(month0 - FloorDiv(month0, 12) * 12) + 1;
  std::int64_t days = DaysFromCivil(y, m, 1) + (day - 1);
  return days * 86400 + static_cast<std::int64_t>(hour) * 3600 +
         static_cast<std::int64_t>(minute) * 60 + second;
}

void TimeFormatter::MakePrefix(std::int64_t seconds) {
  const std::int64_t day = FloorDiv(seconds, 86400);
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(day, y, m, d);
  const unsigned sod = static_cast<unsigned>(seconds - day * 86400);
  char* p = prefix_;
  Put2(p, static_cast<unsigned>(y / 100));
  Put2(p + 2, static_cast<unsigned>(y % 100));
  p[4] = '/';
  Put2(p + 5, m);
  p[7] = '/';
  Put2(p + 8, d);
  p[10] = ' ';
  Put2(p + 11, sod / 3600);
  p[13] = ':';
  Put2(p + 14, sod / 60 % 60);
  p[16] = ':';
  // minute_ is the first second of the minute, and AppendSeconds reuses the prefix while seconds
  // stays within the 60 seconds after it.
  minute_ = seconds - sod % 60;
  cached_ = true;
}

void TimeFormatter::AppendSeconds(LineBuffer& out, std::int64_t seconds) {
  constexpr std::size_t kTextLength = 19;
  if (out.room() < kTextLength) return;
  if (!cached_ || seconds < minute_ || seconds - minute_ >= 60) {
    // Years outside 1000-9999: the C library decides how they look.
    constexpr std::int64_t kYear1000 = -30610224000, kYear10000 = 253402300800;
    if (seconds < kYear1000 || seconds >= kYear10000) {
      std::time_t t = static_cast<std::time_t>(seconds);
      std::tm tm{};
      char text[64];
      if (gmtime_r(&t, &tm) && std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &tm) > 0) {
        out += text;
      }
      return;
    }
    MakePrefix(seconds);
  }
  // The minute's text is written once a minute and read often; the seconds go
  // straight to the line.
  char* p = out.end();
  std::memcpy(p, prefix_, sizeof prefix_);
  Put2(p + sizeof prefix_, static_cast<unsigned>(seconds - minute_));
  out.advance(kTextLength);
}

void TimeFormatter::AppendTime(LineBuffer& out, double time, bool with_milliseconds) {
  if (!(time > -kTimeLimit && time < kTimeLimit)) time = 0;
  std::int64_t whole = static_cast<std::int64_t>(time);  // towards zero, like a C cast
  double fraction = time - static_cast<double>(whole);
  // 12.9996 rounds to 1000 milliseconds and carries into the whole second, giving 13.000. A
  // negative time leaves a negative fraction, which the snprintf branch writes.
  int milliseconds = static_cast<int>(fraction * 1000 + 0.5);
  if (milliseconds == 1000) {
    ++whole;
    milliseconds = 0;
  }
  AppendSeconds(out, whole);
  if (!with_milliseconds) return;
  if (milliseconds >= 0 && out.room() >= 4) {
    char* p = out.end();
    p[0] = '.';
    p[1] = static_cast<char>('0' + milliseconds / 100);
    Put2(p + 2, static_cast<unsigned>(milliseconds % 100));
    out.advance(4);
  } else {
    char text[16];
    int n = std::snprintf(text, sizeof text, ".%03d", milliseconds);
    out.append(text, static_cast<std::size_t>(n));
  }
}

std::string TimeText(double time, bool with_milliseconds) {
  OwnedLine text(128);
  TimeFormatter().AppendTime(text, time, with_milliseconds);
  return text.str();
}

}  // namespace morvane::tdr
