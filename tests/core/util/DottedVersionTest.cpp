/*
 * Table-driven checks of a version parser and of an ordering over the lists of numbers it yields.
 * A text gives either its whole list or nothing, and lists are compared number by number, the
 * shorter one as if padded with zeros.
 */
#include <gtest/gtest.h>

#include "core/util/DottedVersion.h"

namespace kestrine {
namespace {

using Parts = std::vector<std::uint32_t>;

TEST(DottedVersion, ParsesNumbersAndIgnoresOnlyAKnownKindOfSuffix) {
    struct Case {
        const char* text;
        // Empty where the text must be rejected as a whole: "2.1." gives nothing, not the 2 and 1
        // already seen.
        std::optional<Parts> parts;
    };
    const Case cases[] = {
        {"2.1.347", Parts{2, 1, 347}},
        {"2", Parts{2}},
        {"0.2.9", Parts{0, 2, 9}},
        {"2.1.347 (Claude Code)", Parts{2, 1, 347}},
        {"2.1.0-beta.3", Parts{2, 1, 0}},
        {"1.0.0+build", Parts{1, 0, 0}},
        {"007.1", Parts{7, 1}},
        {"999999999.1", Parts{999999999, 1}},
        {"1234567890.1", std::nullopt},  // too many digits for one part
        {"", std::nullopt},
        {"v2.1.3", std::nullopt},
        {"2..1", std::nullopt},
        {"2.1.", std::nullopt},
        {".2", std::nullopt},
        {"2.x", std::nullopt},
        {"2.1.3a", std::nullopt},
        {"latest", std::nullopt},
        {"-1.2", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DottedVersion::parse(c.text), c.parts) << c.text;
}

TEST(DottedVersion, ComparesPartByPartAsNumbers) {
    struct Case {
        Parts a, b;
        int sign;
    };
    const Case cases[] = {
        {{2, 1, 100}, {2, 1, 99}, 1},                               // not as text
        {{2, 1, 9}, {2, 1, 10}, -1},       {{2, 1}, {2, 1, 0}, 0},  // missing parts are zero
        {{2, 1}, {2, 1, 1}, -1},           {{3}, {2, 99, 99}, 1},
        {{2, 0, 77}, {2, 1, 0}, -1},       {{1, 2, 3}, {1, 2, 3}, 0},
        {{4294967295u}, {4294967294u}, 1},
    };
    for (const Case& c : cases) {
        const int result = DottedVersion::compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so compare is free to return any magnitude: 5 becomes
        // 1 - 0 = 1, and -5 becomes 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
        // Swapping the arguments must flip the sign, and equal lists must stay at 0 both ways.
        const int reversed = DottedVersion::compare(c.b, c.a);
        EXPECT_EQ((reversed > 0) - (reversed < 0), -c.sign);
    }
}

}  // namespace
}  // namespace kestrine
