// The two time texts of the protocol: ISO 8601 date-times in records, and the game clock's
// "M/d/yyyy h:mm:ss tt" (invariant culture, UTC).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/utc_instant.h"

namespace pursuit {

// The initial value of a date-time field: 1 January of the year 1, 00:00:00 UTC.
inline constexpr UtcInstant kEarliestDateTime{std::chrono::microseconds(-62'135'596'800'000'000)};
// The last representable instant: 31 December 9999, 23:59:59.999999 UTC.
inline constexpr UtcInstant kLatestDateTime{std::chrono::microseconds(253'402'300'799'999'999)};

// "yyyy-MM-ddTHH:mm:ss" with an optional fraction of up to 9 digits (kept to the microsecond)
// and an optional "Z" or "+HH:MM"/"-HH:MM". No offset means UTC; an offset is taken off.
std::optional<UtcInstant> ParseIsoDateTime(std::string_view text);
// UTC with "Z"; the fraction only when there is one.
std::string FormatIsoDateTime(UtcInstant instant);

// Exactly "M/d/yyyy h:mm:ss tt": no blanks around it; month, day and hour may have one or two
// digits, the hour 1 to 12, then "AM" or "PM".
std::optional<UtcInstant> ParseGameClock(std::string_view text);
// Whole seconds, as the backend writes it: 12/18/2026 8:35:23 PM.
std::string FormatGameClock(UtcInstant instant);

}  // namespace pursuit
