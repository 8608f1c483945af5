/*
 * Converts between transcript timestamps and the clock's time points. Parsing reads the date and
 * time from fixed columns, then moves a position through the fraction and the zone, which must end
 * exactly where the text ends. Formatting cuts to milliseconds, so a parsed time with finer digits
 * does not come back unchanged.
 */
#include "core/transcript/IsoTimestamp.h"

#include <chrono>
#include <cstdio>

namespace kestrine {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number written with `count` digits at `position`, or -1 when one of them is not a digit.
int digitsAt(std::string_view text, std::size_t position, std::size_t count) {
    // Text that is too short fails here like a wrong character does, so callers need no length
    // check of their own.
    if (position + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = position; i < position + count; ++i) {
        if (!isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool charAt(std::string_view text, std::size_t position, char expected) {
    return position < text.size() && text[position] == expected;
}

}  // namespace

std::optional<TimePoint> IsoTimestamp::parse(std::string_view text) {
    using namespace std::chrono;
    // yyyy-mm-ddThh:mm:ss.f...
    const int yearValue = digitsAt(text, 0, 4), monthValue = digitsAt(text, 5, 2),
              dayValue = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (yearValue < 0 || monthValue < 0 || dayValue < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    if (!charAt(text, 4, '-') || !charAt(text, 7, '-') || !charAt(text, 10, 'T') || !charAt(text, 13, ':') ||
        !charAt(text, 16, ':') || !charAt(text, 19, '.')) {
        return std::nullopt;
    }
    const year_month_day date{year{yearValue}, month{static_cast<unsigned>(monthValue)},
                              day{static_cast<unsigned>(dayValue)}};
    // date.ok() knows month lengths and leap years, so 2025-02-30 is refused. A leap second
    // written as 60 is refused as well.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    std::size_t position = 20;
    nanoseconds fraction{0};
    // The first digit is worth 100 ms: "293" adds 200, 90 and 3 million nanoseconds. After nine
    // digits the scale is 0, so further digits are read but add nothing.
    long long scale = 100'000'000;
    for (; position < text.size() && isDigit(text[position]); ++position) {
        fraction += nanoseconds{(text[position] - '0') * scale};
        scale /= 10;
    }
    if (position == 20)
        return std::nullopt;

    minutes offset{0};
    if (charAt(text, position, 'Z')) {
        ++position;
    } else if (charAt(text, position, '+') || charAt(text, position, '-')) {
        const int offsetHours = digitsAt(text, position + 1, 2),
                  offsetMinutes = digitsAt(text, position + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || !charAt(text, position + 3, ':') || offsetHours > 23 ||
            offsetMinutes > 59) {
            return std::nullopt;
        }
        // Local time is ahead of UTC by this much, so it is subtracted below: 02:47:19 at +02:00
        // becomes 00:47:19.
        offset = hours{offsetHours} + minutes{offsetMinutes};
        if (text[position] == '-')
            offset = -offset;
        position += 6;
    } else {
        return std::nullopt;
    }
    if (position != text.size())
        return std::nullopt;

    // In whole seconds first: the clock counts nanoseconds, which reach only from 1677 to 2262, and a
    // later or earlier year would overflow them. Such a time is no time to us.
    const sys_seconds whole = sys_days{date} + hours{hour} + minutes{minute} + seconds{second} - offset;
    // Both bounds are rounded inwards to whole seconds. The latest one is itself excluded, since a
    // fraction of up to 0.999999999 s is still to be added and could pass the clock's maximum.
    constexpr seconds earliest = ceil<seconds>(TimePoint::min().time_since_epoch());
    constexpr seconds latest = floor<seconds>(TimePoint::max().time_since_epoch());
    if (whole.time_since_epoch() < earliest || whole.time_since_epoch() >= latest)
        return std::nullopt;
    return time_point_cast<TimePoint::duration>(whole) + fraction;
}

std::string IsoTimestamp::format(TimePoint time) {
    using namespace std::chrono;
    // Floor rounds towards the past also before 1970, which keeps the time of day from going
    // negative: 1 ms before the epoch prints as 1969-12-31T23:59:59.999Z.
    const auto millis = floor<milliseconds>(time);
    const auto days = floor<std::chrono::days>(millis);
    const year_month_day date{days};
    const hh_mm_ss clock{millis - days};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

}  // namespace kestrine
