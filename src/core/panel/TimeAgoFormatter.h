#pragma once

#include <string>

#include "core/util/Clock.h"

namespace kestrine {

// A moment as a short age: "now" under five seconds (and for every future moment), then whole
// seconds, minutes or hours followed by "s ago", "m ago" or "h ago". Hours never roll into days.
class TimeAgoFormatter {
public:
    static std::string format(TimePoint moment);
    static std::string format(TimePoint moment, TimePoint now);
};

}  // namespace kestrine
