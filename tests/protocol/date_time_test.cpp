// The game clock's "M/d/yyyy h:mm:ss tt" and ISO 8601 date-times.
#include "protocol/date_time.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

// Each text is paired with the ISO form of the instant it must give, so one table covers both
// accepted and rejected input.
TEST(DateTimeTest, ParsesTheGameClockExactly) {
  struct Case {
    const char* text;
    const char* iso;  // nullptr: does not parse
  };
  // On the 12-hour clock 12 AM is hour 0 and 12 PM is hour 12, while 8 PM becomes 20. Month, day
  // and hour may have one or two digits, but minutes need two and the year four. Spaces at either
  // end, a lower-case "am" and 29 February in a common year are refused.
  const Case cases[] = {
      {"12/18/2026 8:35:23 PM", "2026-12-18T20:35:23Z"},
      {"1/2/2027 12:05:09 AM", "2027-01-02T00:05:09Z"},
      {"1/2/2027 12:05:09 PM", "2027-01-02T12:05:09Z"},
      {"01/02/2027 01:05:09 AM", "2027-01-02T01:05:09Z"},
      {"2/29/2028 11:59:59 PM", "2028-02-29T23:59:59Z"},
      {"1/2/2027 12:05:09", nullptr},
      {"1/2/2027 13:05:09 PM", nullptr},
      {"1/2/2027 0:05:09 AM", nullptr},
      {"1/2/2027 12:5:09 AM", nullptr},
      {" 1/2/2027 12:05:09 AM", nullptr},
      {"1/2/2027 12:05:09 AM ", nullptr},
      {"1/2/2027 12:05:09 am", nullptr},
      {"2/29/2027 1:00:00 AM", nullptr},
      {"13/1/2027 1:00:00 AM", nullptr},
      {"1/2/27 1:00:00 AM", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = ParseGameClock(c.text);
    // Stops the test on a mismatch, so the comparison below never meets a null iso.
    ASSERT_EQ(t.has_value(), c.iso != nullptr);
    if (t) {
      EXPECT_EQ(FormatIsoDateTime(*t), c.iso);
    }
  }
}

// These texts have no leading zeros in month, day or hour. Padded ones such as "01/02/2027" parse
// too but would not come back unchanged, so they don't belong in this list.
TEST(DateTimeTest, FormatsTheGameClockAsTheBackendWritesIt) {
  for (const char* text : {"12/18/2026 8:35:23 PM", "1/2/2027 12:05:09 AM", "1/2/2027 12:05:09 PM",
                           "3/7/2024 4:05:09 PM"}) {
    EXPECT_EQ(FormatGameClock(*ParseGameClock(text)), text);
  }
}

TEST(DateTimeTest, ParsesIsoDateTimesAsUtc) {
  struct Case {
    const char* text;
    const char* iso;
  };
  // A text without a zone counts as UTC, and an offset is subtracted: 01:05:23+04:30 is 20:35:23
  // the day before. The seventh decimal is cut off, not rounded, so .1234567 gives .123456, and .5
  // prints as .500000. An offset can also push a time out of range: 23:30 at -01:00 on the last
  // day of 9999 would fall in the year 10000.
  const Case cases[] = {
      {"2026-12-18T20:35:23Z", "2026-12-18T20:35:23Z"},
      {"2026-12-18T20:35:23", "2026-12-18T20:35:23Z"},
      {"2026-12-18T20:35:23.1234567Z", "2026-12-18T20:35:23.123456Z"},
      {"2026-12-18T20:35:23.5", "2026-12-18T20:35:23.500000Z"},
      {"2026-12-19T01:05:23+04:30", "2026-12-18T20:35:23Z"},
      {"2026-12-18T18:35:23-02:00", "2026-12-18T20:35:23Z"},
      {"0001-01-01T00:00:00", "0001-01-01T00:00:00Z"},
      {"2026-12-18", nullptr},
      {"2026-12-18 20:35:23", nullptr},
      {"2026-12-18T24:00:00", nullptr},
      {"2026-02-30T00:00:00", nullptr},
      {"2026-12-18T20:35:23.Z", nullptr},
      {"2026-12-18T20:35:23+0100", nullptr},
      {"0001-01-01T00:00:00+01:00", nullptr},  // before the earliest instant
      {"9999-12-31T23:59:59.999999Z", "9999-12-31T23:59:59.999999Z"},
      {"9999-12-31T23:30:00-01:00", nullptr},  // after the latest
      {"12/18/2026 8:35:23 PM", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = ParseIsoDateTime(c.text);
    ASSERT_EQ(t.has_value(), c.iso != nullptr);
    if (t) {
      EXPECT_EQ(FormatIsoDateTime(*t), c.iso);
    }
  }
  // Ties the constant to the first instant that parses; an hour earlier is refused in the table
  // above.
  EXPECT_EQ(ParseIsoDateTime("0001-01-01T00:00:00Z"), kEarliestDateTime);
}

}  // namespace
}  // namespace pursuit
