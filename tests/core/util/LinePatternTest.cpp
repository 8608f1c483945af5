/*
 * Checks a pattern compiler whose results are run by RE2, and the trimming helpers beside it,
 * mainly on white space and line ends outside ASCII. Inputs are UTF-8 written out as bytes.
 */
#include <gtest/gtest.h>

#include "core/util/LinePattern.h"

namespace kestrine {
namespace {

TEST(LinePattern, UnicodeClassesAndLineBoundaries) {
    struct Case {
        const char* pattern;
        std::string text;
        std::optional<std::string> group;  // group 1 of the first match, or no match
    };
    // Some literals are split after an escape because a hexadecimal escape takes in every
    // hexadecimal digit that follows: \xA0 directly before b would be read as the single escape
    // \xA0b.
    const Case cases[] = {
        {"^a\\s+(b)$",
         "a\xC2\xA0"
         "b",
         "b"},  // no-break space
        {"^a\\s+(b)$",
         "a\xE3\x80\x80"
         "b",
         "b"},  // ideographic space
        {"^a\\s+(b)$",
         "a\xE2\x80\xA8"
         "b",
         "b"},  // line separator
        {"^a\\s+(b)$",
         "a\xE2\x80\x8B"
         "b",
         std::nullopt},                                        // zero-width space is not white space
        {"^(\\d+)$", "\xD9\xA3\xD9\xA4", "\xD9\xA3\xD9\xA4"},  // Arabic-Indic digits
        {"^(x.+)$", "first\nxyz\nlast", "xyz"},
        {"^(x.+)$", "first\rxyz\rlast", "xyz"},  // a carriage return ends a line
        {"^(x.+)$", "first\xE2\x80\xA8xyz\xE2\x80\xA9last", "xyz"},
        {"^(x.+)$", "x\xC2\x85y", std::nullopt},  // '.' does not match U+0085
        {"(a[.^$]b)", "a.b", "a.b"},              // class members stay literal
        {"(\\$\\.)", "$.", "$."},
    };
    for (const Case& c : cases) {
        const auto re = LinePattern::compile(c.pattern);
        // Ends the test here, since a pattern that does not compile gives null and the match below
        // dereferences it.
        ASSERT_NE(re, nullptr) << c.pattern;
        std::string group;
        // The search may start anywhere in the text, so it is ^ and $ in the pattern that must
        // confine a match to one line.
        const bool matched = RE2::PartialMatch(c.text, *re, &group);
        EXPECT_EQ(matched, c.group.has_value()) << c.pattern << " on " << c.text;
        if (matched && c.group) {
            EXPECT_EQ(group, *c.group) << c.pattern << " on " << c.text;
        }
    }
    EXPECT_EQ(LinePattern::compile("(unclosed"), nullptr);
}

TEST(LinePattern, Trimming) {
    EXPECT_EQ(LinePattern::trimHorizontalWhitespace("\t \xC2\xA0\xE3\x80\x80 a b\xE2\x80\x83\xE2\x80\xAF\t"),
              "a b");
    // Trimming stops at the first line break from either end, so the outer spaces go and the
    // breaks stay.
    EXPECT_EQ(LinePattern::trimHorizontalWhitespace(" \na\n "), "\na\n");
    EXPECT_EQ(LinePattern::trimHorizontalWhitespace("\xE2\x80\x8B"
                                                    "a"),
              "\xE2\x80\x8B"
              "a");
    EXPECT_EQ(LinePattern::trimHorizontalWhitespace(" \t "), "");
    // The opposite rule: breaks go, U+2028 included, but the two spaces that indent the code stay.
    // In the next case the outer spaces shield the breaks, and nothing is removed.
    EXPECT_EQ(LinePattern::trimLineBreaks("\n\r\n  code\n\xE2\x80\xA8\n"), "  code");
    EXPECT_EQ(LinePattern::trimLineBreaks(" \ncode\n "), " \ncode\n ");
}

}  // namespace
}  // namespace kestrine
