#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/Clock.h"

namespace kestrine {

// The timestamps of transcript records: ISO 8601 date and time with fractional seconds and a zone,
// as in "2025-09-03T00:47:19.293Z" or "2025-09-03T02:47:19.293+02:00".
class IsoTimestamp {
public:
    // The moment, or nothing unless the text has exactly that shape: dashes in the date, "T", colons
    // in the time and the zone, at least one digit of fractional seconds (up to nine are kept), and
    // "Z" or a "+hh:mm"/"-hh:mm" offset. Impossible dates and times give nothing.
    static std::optional<TimePoint> parse(std::string_view text);

    // The moment in UTC with milliseconds, in the same shape.
    static std::string format(TimePoint time);
};

}  // namespace kestrine
