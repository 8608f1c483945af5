/*
 * Cuts the distance between two moments to whole seconds and divides it down, so 59 gives "59s
 * ago", 60 "1m ago" and 3600 "1h ago".
 */
#include "core/panel/TimeAgoFormatter.h"

#include <cmath>
#include <cstdint>

namespace kestrine {

std::string TimeAgoFormatter::format(TimePoint moment) {
    return format(moment, std::chrono::system_clock::now());
}

std::string TimeAgoFormatter::format(TimePoint moment, TimePoint now) {
    const double seconds = std::trunc(std::chrono::duration<double>(now - moment).count());
    // 4.9 was cut to 4 and still reads "now".
    if (!(seconds >= 5))
        return "now";
    const auto n = static_cast<std::int64_t>(seconds);
    if (n <= 59)
        return std::to_string(n) + "s ago";
    if (n <= 3599)
        return std::to_string(n / 60) + "m ago";
    return std::to_string(n / 3600) + "h ago";
}

}  // namespace kestrine
