#include <gtest/gtest.h>

#include <chrono>

#include "core/transcript/IsoTimestamp.h"

namespace kestrine {
namespace {

using namespace std::chrono;

// 2025-09-03T00:47:19Z
const TimePoint base = sys_days{year{2025} / 9 / 3} + hours{0} + minutes{47} + seconds{19};

TEST(IsoTimestamp, ParsesOnlyTheShapeWithFractionalSecondsAndZone) {
    struct Case {
        const char* text;
        std::optional<TimePoint> expected;
    };
    const Case cases[] = {
        {"2025-09-03T00:47:19.293Z", base + milliseconds{293}},
        {"2025-09-03T00:47:19.2Z", base + milliseconds{200}},
        {"2025-09-03T00:47:19.123456789Z", base + nanoseconds{123456789}},
        {"2025-09-03T02:47:19.293+02:00", base + milliseconds{293}},
        {"2025-09-02T23:17:19.293-01:30", base + milliseconds{293}},
        {"2024-02-29T00:00:00.000Z", TimePoint{sys_days{year{2024} / 2 / 29}}},
        {"2025-09-03T00:47:19Z", std::nullopt},      // no fractional seconds
        {"2025-09-03T00:47:19.Z", std::nullopt},     // a full stop without digits
        {"2025-09-03T00:47:19.293", std::nullopt},   // no zone
        {"2025-09-03 00:47:19.293Z", std::nullopt},  // no T
        {"2025-09-03t00:47:19.293z", std::nullopt},
        {"20250903T004719.293Z", std::nullopt},  // basic format, no dashes or colons
        {"2025-9-03T00:47:19.293Z", std::nullopt},
        {"2025-09-03T00:47:19.293+0200", std::nullopt},
        {"2025-02-29T00:47:19.293Z", std::nullopt},  // not a leap year
        {"2025-13-03T00:47:19.293Z", std::nullopt},
        {"2025-09-03T24:00:00.000Z", std::nullopt},
        {"2025-09-03T00:60:19.293Z", std::nullopt},
        {"2025-09-03T00:47:19.293Z ", std::nullopt},  // trailing text
        // The clock holds 1677 to 2262 in nanoseconds; later and earlier times are not times to us
        // (they used to overflow into some other time).
        {"2262-04-11T23:47:15.999Z", TimePoint{sys_days{year{2262} / 4 / 11} + 23h + 47min + 15s + 999ms}},
        {"2262-04-12T00:00:00.000Z", std::nullopt},
        {"2262-04-11T23:00:00.000-01:00", std::nullopt},  // in range only before the offset
        {"9999-12-31T23:59:59.999Z", std::nullopt},
        {"1677-09-21T00:12:44.000Z", TimePoint{sys_days{year{1677} / 9 / 21} + 12min + 44s}},
        {"1677-09-21T00:12:42.000Z", std::nullopt},
        {"0000-01-01T00:00:00.000Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsoTimestamp::parse(c.text), c.expected) << c.text;
}

TEST(IsoTimestamp, FormatsInUtcWithMilliseconds) {
    EXPECT_EQ(IsoTimestamp::format(base + microseconds{293999}), "2025-09-03T00:47:19.293Z");
    EXPECT_EQ(IsoTimestamp::parse(IsoTimestamp::format(base + milliseconds{7})), base + milliseconds{7});
}

}  // namespace
}  // namespace kestrine
