/*
 * Converts a 32-bit count of seconds into calendar fields: SecondsToCalendar steps through whole
 * years and months from its day zero, while utcFromUnixSeconds derives the civil date directly
 * through 400-year eras.
 */
#include "writers/calendar.h"

namespace xelo {

void SecondsToCalendar(CalendarRecord* calendar, std::uint32_t seconds) {
    static constexpr std::uint32_t kMonthLength[12] = {31, 28, 31, 30, 31, 30,
                                                       31, 31, 30, 31, 30, 31};
    // The time of day uses only the remainder; whole days go to the date.
    const std::uint32_t s = seconds % 86400u;
    calendar->second = static_cast<std::uint8_t>(s % 60u);
    calendar->minute = static_cast<std::uint8_t>((s / 60u) % 60u);
    calendar->hour = static_cast<std::uint8_t>(s / 3600u);

    std::uint32_t days = seconds / 86400u;
    std::uint32_t y = 0;
    auto yearLength = [](std::uint32_t year) {
        // Offset 0 counts as a leap year despite the century rule; later century years are common.
        return (year == 0 || (year % 4 == 0 && year % 100 != 0)) ? 366u : 365u;
    };
    while (days >= yearLength(y)) {
        days -= yearLength(y);
        ++y;
    }
    const bool leap = yearLength(y) == 366u;
    std::uint32_t m = 0;
    // In a leap year, day 59 leaves 28 after January, which is less than February's 29, giving
    // February 29.
    while (m < 11 && days >= kMonthLength[m] + (m == 1 && leap ? 1u : 0u)) {
        days -= kMonthLength[m] + (m == 1 && leap ? 1u : 0u);
        ++m;
    }
    calendar->yearOffset = static_cast<std::uint8_t>(y);
    calendar->month = static_cast<std::uint8_t>(m + 1);
    calendar->day = static_cast<std::uint8_t>(days + 1);
}

UtcTime utcFromUnixSeconds(std::uint32_t seconds) {
    // Days to the civil date by eras of 400 years counted from 0000-03-01
    // (H. Hinnant, "chrono-Compatible Low-Level Date Algorithms",
    // civil_from_days), in unsigned arithmetic: every day here is after
    // the epoch.
    const std::uint32_t s = seconds % 86400u;
    // 719468 days separate 0000-03-01 from 1970-01-01, so z counts days from a calendar whose
    // years begin in March.
    const std::uint32_t z = seconds / 86400u + 719468u;
    const std::uint32_t era = z / 146097u;
    const std::uint32_t dayOfEra = z - era * 146097u;
    const std::uint32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460u + dayOfEra / 36524u - dayOfEra / 146096u) / 365u;
    const std::uint32_t dayOfYear =
        dayOfEra - (365u * yearOfEra + yearOfEra / 4u - yearOfEra / 100u);
    // Example: dayOfYear 306 gives shiftedMonth 10, hence January 1, and the year below rises by
    // one because January and February end a March-start year.
    const std::uint32_t shiftedMonth = (5u * dayOfYear + 2u) / 153u; // 0: March
    const std::uint32_t day = dayOfYear - (153u * shiftedMonth + 2u) / 5u + 1u;
    const std::uint32_t month = shiftedMonth < 10u ? shiftedMonth + 3u : shiftedMonth - 9u;
    UtcTime time{};
    time.year = yearOfEra + era * 400u + (month <= 2u ? 1u : 0u);
    time.month = static_cast<std::uint8_t>(month);
    time.day = static_cast<std::uint8_t>(day);
    time.hour = static_cast<std::uint8_t>(s / 3600u);
    time.minute = static_cast<std::uint8_t>((s / 60u) % 60u);
    time.second = static_cast<std::uint8_t>(s % 60u);
    return time;
}

} // namespace xelo
