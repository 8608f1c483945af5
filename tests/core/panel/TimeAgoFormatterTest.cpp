/*
 * Checks the short age texts, first against a fixed moment so that the results do not depend on
 * the clock, then once against the real one.
 */
#include "core/panel/TimeAgoFormatter.h"

#include <gtest/gtest.h>

namespace kestrine {
namespace {

using std::chrono::duration;
using std::chrono::duration_cast;

TEST(TimeAgoFormatterTest, TruncatesSecondsIntoTheLargestUnit) {
    const TimePoint now = std::chrono::system_clock::from_time_t(1'800'000'000);
    // Fractions are cut, so 59.9 stays "59s ago". Anything under 5 s, future moments included, is
    // "now". Hours are the largest unit: 90000 / 3600 gives "25h ago".
    const std::pair<double, const char*> cases[] = {
        {0, "now"},        {4.9, "now"},       {-1, "now"},         {-86400, "now"},    {5, "5s ago"},
        {59.9, "59s ago"}, {60, "1m ago"},     {119.99, "1m ago"},  {3599, "59m ago"},  {3600, "1h ago"},
        {7199, "1h ago"},  {90000, "25h ago"}, {180000, "50h ago"}, {1e7, "2777h ago"},
    };
    for (const auto& [secondsAgo, text] : cases) {
        const auto moment = now - duration_cast<TimePoint::duration>(duration<double>(secondsAgo));
        EXPECT_EQ(TimeAgoFormatter::format(moment, now), text) << secondsAgo << " s";
    }
}

TEST(TimeAgoFormatterTest, MeasuresAgainstTheSystemClock) {
    // The extra half second keeps the age clear of the 10 minute edge, and leaves 59.5 s for a
    // slow run before the text would change.
    const TimePoint tenMinutesAgo =
        std::chrono::system_clock::now() - std::chrono::seconds(600) - std::chrono::milliseconds(500);
    EXPECT_EQ(TimeAgoFormatter::format(tenMinutesAgo), "10m ago");
}

}  // namespace
}  // namespace kestrine
