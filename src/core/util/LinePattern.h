#pragma once

#include <memory>
#include <string_view>

#include <re2/re2.h>

namespace kestrine {

// Line-oriented regular expressions and trimming for text the agent writes, on RE2 (linear time, safe
// on lines of tens of thousands of characters).
//
// Patterns are written in the usual Perl-like syntax and keep the meaning they have in Unicode-aware
// engines, which RE2 alone does not give them:
//   \s  any Unicode white space, line breaks included (tab to carriage return, space, U+0085, no-break
//       space, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000); RE2's own \s is ASCII.
//   \d  any Unicode decimal digit (\p{Nd}); callers decide what to do with digits outside 0-9.
//   .   any character but a line break (line feed, vertical tab, form feed, carriage return, U+0085,
//       U+2028, U+2029).
//   ^ $ at the start and end of the text and of every line, whichever of those line breaks ends it.
//       A ^ or $ at a break other than a line feed consumes that break, so a match may start or end
//       one break wider than the lines it covers; callers that need exact positions use their groups.
class LinePattern {
public:
    // The compiled pattern, or null when it does not compile (callers treat that as never matching).
    static std::unique_ptr<RE2> compile(std::string_view pattern);

    // Without horizontal white space (tab and the Unicode space separators) at either end; line breaks
    // stay.
    static std::string_view trimHorizontalWhitespace(std::string_view text);

    // Without line breaks (line feed to carriage return, U+0085, U+2028, U+2029) at either end; spaces
    // stay.
    static std::string_view trimLineBreaks(std::string_view text);
};

}  // namespace kestrine
