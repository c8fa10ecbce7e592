// Calendar dates of the timestamp prefix.
#pragma once

#include <cstdint>

namespace xelo {

// second, minute, hour, day of month, month, years since 2000.
struct CalendarRecord {
    std::uint8_t second, minute, hour, day, month, yearOffset;
};

// Seconds since 2000-01-01 00:00:00 to the calendar; Gregorian from 2000 to 2106.
void SecondsToCalendar(CalendarRecord* calendar, std::uint32_t seconds);

// The UTC date and time of a count of seconds since 1970-01-01 00:00:00, in
// the proleptic Gregorian calendar (1970 to 2106 for 32 bits): the true
// date, as the analysis formats (tidy, NetCDF, Python) give it. The
// classic report's timestamp prefix wraps below 2000 instead, as its format
// defines (SecondsToCalendar).
struct UtcTime {
    std::uint32_t year;
    std::uint8_t month, day, hour, minute, second;
};
UtcTime utcFromUnixSeconds(std::uint32_t seconds);

// Seconds from 1970-01-01 to 2000-01-01.
inline constexpr std::uint32_t kSeconds1970To2000 = 946684800u;

} // namespace xelo
