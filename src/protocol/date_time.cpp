#include "protocol/date_time.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace pursuit {
namespace {

using std::int64_t;

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February belong to the year that began the previous March.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted first to round down: -1 lands in
  // era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 is the number of days before it: 0 for March, 31
  // for April, 61 for May.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, which
  // therefore comes out as 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same eras and March-based years.
CivilDate CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Leap days are taken out before dividing by 365. Day 1460 of an era, a 29 February, gives 1459
  // / 365 = 3 and so stays in year 3 instead of opening year 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}

bool IsLeap(int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be 1 to 12, since it indexes the table.
int DaysInMonth(int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kSecondsPerDay = 86'400;

// Reads digits at pos: at least minDigits, at most maxDigits.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}
  // On failure the digits read stay consumed and value holds a partial number, so callers must
  // abandon the parse. The callers' limit of four digits keeps value far from overflow.
  bool Number(int minDigits, int maxDigits, int& value) {
    int n = 0;
    value = 0;
    while (n < maxDigits && pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
      value = value * 10 + (s_[pos_] - '0');
      ++pos_;
      ++n;
    }
    return n >= minDigits;
  }
  bool Literal(std::string_view word) {
    // A mismatch leaves pos_ in place, which lets a caller try another word next. substr throws if
    // pos_ is past the end, so pos_ must never exceed the size.
    if (s_.substr(pos_, word.size()) != word)
      return false;
    pos_ += word.size();
    return true;
  }
  bool AtEnd() const { return pos_ == s_.size(); }
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  // Checks no bound: call it after Peek has shown a character.
  void Skip() { ++pos_; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

std::optional<UtcInstant> MakeInstant(int year, int month, int day, int hour, int minute,
                                      int second, int64_t micros) {
  // The month is tested before DaysInMonth uses it. Negative fields need no test, because Scanner
  // reads no sign.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  const int64_t seconds =
      DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return UtcInstant(std::chrono::microseconds(seconds * kMicrosPerSecond + micros));
}

struct Split {
  CivilDate date;
  int hour, minute, second;
  int64_t micros;
};

Split SplitInstant(UtcInstant instant) {
  const int64_t total = instant.time_since_epoch().count();
  int64_t seconds = total / kMicrosPerSecond;
  int64_t micros = total % kMicrosPerSecond;
  // Remainders of instants before 1970 are negative, so one unit is borrowed here and again for
  // the days. An instant of -1 microsecond becomes second -1 with 999999 micros, then day -1 at
  // 23:59:59.
  if (micros < 0) {
    micros += kMicrosPerSecond;
    --seconds;
  }
  int64_t days = seconds / kSecondsPerDay;
  int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  return {CivilFromDays(days), static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60), micros};
}

// The decimal digits of a value, zero-padded to at least `width` as printf's "%0*lld" does (a
// sign counts in the width): the formats below are written digit by digit, as the answers carry
// many of them and printf is slow.
void AppendDigits(std::string& out, int64_t value, int width) {
  if (value < 0) {  // only a year before 1 (never formatted in practice)
    out += '-';
    value = -value;
    --width;
  }
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = n; i < width; ++i)
    out += '0';
  while (n > 0)
    out += digits[--n];
}

}  // namespace

std::optional<UtcInstant> ParseIsoDateTime(std::string_view text) {
  Scanner in(text);
  int year, month, day, hour, minute, second;
  if (!in.Number(4, 4, year) || !in.Literal("-") || !in.Number(2, 2, month) || !in.Literal("-") ||
      !in.Number(2, 2, day) || !in.Literal("T") || !in.Number(2, 2, hour) || !in.Literal(":") ||
      !in.Number(2, 2, minute) || !in.Literal(":") || !in.Number(2, 2, second))
    return std::nullopt;
  int64_t micros = 0;
  if (in.Literal(".")) {
    int digits = 0;
    while (in.Peek() >= '0' && in.Peek() <= '9') {
      // Digits after the sixth are counted but dropped, so the fraction is cut, not rounded.
      if (digits < 6)
        micros = micros * 10 + (in.Peek() - '0');
      ++digits;
      in.Skip();
    }
    if (digits == 0 || digits > 9)
      return std::nullopt;
    // Scales a short fraction to microseconds: ".5" was read as 5 and becomes 500000.
    for (int d = digits; d < 6; ++d)
      micros *= 10;
  }
  int offsetMinutes = 0;
  // The test itself consumes the "Z"; the offset stays 0.
  if (in.Literal("Z")) {
  } else if (in.Peek() == '+' || in.Peek() == '-') {
    const int sign = in.Peek() == '-' ? -1 : 1;
    in.Skip();
    int oh, om;
    if (!in.Number(2, 2, oh) || !in.Literal(":") || !in.Number(2, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offsetMinutes = sign * (oh * 60 + om);
  }
  if (!in.AtEnd())
    return std::nullopt;
  auto local = MakeInstant(year, month, day, hour, minute, second, micros);
  if (!local)
    return std::nullopt;
  // Local time is ahead of UTC for a positive offset: 12:00 at "+02:00" is 10:00 UTC.
  const UtcInstant utc = *local - std::chrono::minutes(offsetMinutes);
  // The offset may not carry the instant out of the years 1 to 9999.
  if (utc < kEarliestDateTime || utc > kLatestDateTime)
    return std::nullopt;
  return utc;
}

std::string FormatIsoDateTime(UtcInstant instant) {
  const Split t = SplitInstant(instant);
  std::string out;
  out.reserve(27);
  AppendDigits(out, t.date.year, 4);
  out += '-';
  AppendDigits(out, t.date.month, 2);
  out += '-';
  AppendDigits(out, t.date.day, 2);
  out += 'T';
  AppendDigits(out, t.hour, 2);
  out += ':';
  AppendDigits(out, t.minute, 2);
  out += ':';
  AppendDigits(out, t.second, 2);
  if (t.micros != 0) {
    out += '.';
    AppendDigits(out, t.micros, 6);
  }
  out += 'Z';
  return out;
}

std::optional<UtcInstant> ParseGameClock(std::string_view text) {
  Scanner in(text);
  int month, day, year, hour, minute, second;
  if (!in.Number(1, 2, month) || !in.Literal("/") || !in.Number(1, 2, day) || !in.Literal("/") ||
      !in.Number(4, 4, year) || !in.Literal(" ") || !in.Number(1, 2, hour) || !in.Literal(":") ||
      !in.Number(2, 2, minute) || !in.Literal(":") || !in.Number(2, 2, second) || !in.Literal(" "))
    return std::nullopt;
  const bool pm = in.Literal("PM");
  if (!pm && !in.Literal("AM"))
    return std::nullopt;
  if (!in.AtEnd() || hour < 1 || hour > 12)
    return std::nullopt;
  // Hour 12 wraps to 0 before the afternoon is added: 12 AM is 0, 12 PM is 12 and 8 PM is 20.
  return MakeInstant(year, month, day, hour % 12 + (pm ? 12 : 0), minute, second, 0);
}

std::string FormatGameClock(UtcInstant instant) {
  const Split t = SplitInstant(instant);
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  std::string out;
  out.reserve(22);
  AppendDigits(out, t.date.month, 1);
  out += '/';
  AppendDigits(out, t.date.day, 1);
  out += '/';
  AppendDigits(out, t.date.year, 4);
  out += ' ';
  AppendDigits(out, hour12, 1);
  out += ':';
  AppendDigits(out, t.minute, 2);
  out += ':';
  AppendDigits(out, t.second, 2);
  out += t.hour < 12 ? " AM" : " PM";
  return out;
}

}  // namespace pursuit
