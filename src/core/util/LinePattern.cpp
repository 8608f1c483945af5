/*
 * Rewrites Perl-like patterns into RE2 syntax and strips white space or line breaks from both ends
 * of UTF-8 text. A pattern passes once, left to right, through translate, which swaps the escapes
 * and metacharacters that RE2 reads more narrowly for explicit character classes; compile then
 * hands the result to RE2. The two trim functions share one template that works on views, so
 * nothing is copied and the result lives only as long as the caller's text.
 */
#include "core/util/LinePattern.h"

#include <array>
#include <string>

namespace kestrine {
namespace {

// The members of the classes, in RE2 syntax, ready to stand inside [...].
constexpr std::string_view spaceMembers =
    "\\t-\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}";
constexpr std::string_view lineBreakMembers = "\\n-\\r\\x{85}\\x{2028}\\x{2029}";
// Leaves out the line feed because (?m) already makes ^ and $ match around it; the anchors need
// help only with the other breaks.
constexpr std::string_view otherLineBreakMembers = "\\x0B-\\r\\x{85}\\x{2028}\\x{2029}";

// UTF-8 spellings of the characters trimmed at the ends of a line.
constexpr std::array<std::string_view, 18> horizontalSpaces = {
    "\t",           " ",
    "\xC2\xA0",     "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87",
    "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A", "\xE2\x80\xAF",
    "\xE2\x81\x9F", "\xE3\x80\x80",
};
constexpr std::array<std::string_view, 7> lineBreaks = {
    "\n", "\v", "\f", "\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9",
};

template <std::size_t N>
std::string_view trimmed(std::string_view text, const std::array<std::string_view, N>& members) {
    // Removing one member can uncover another that was already tried, so passes repeat until one
    // removes nothing. With horizontalSpaces, a space followed by a tab loses the space in the
    // first pass and the tab in the second.
    for (bool changed = true; changed && !text.empty();) {
        changed = false;
        for (std::string_view member : members) {
            if (text.starts_with(member)) {
                text.remove_prefix(member.size());
                changed = true;
            }
            if (text.ends_with(member)) {
                text.remove_suffix(member.size());
                changed = true;
            }
        }
    }
    return text;
}

// The RE2 syntax for a pattern written with the meanings described in the header.
std::string translate(std::string_view pattern) {
    std::string out = "(?m)";
    bool inClass = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A backslash takes the next character with it, so an escaped bracket, dot or anchor never
        // reaches the branches below. A lone backslash at the end is copied as it is, and RE2
        // rejects the pattern.
        if (c == '\\' && i + 1 < pattern.size()) {
            const char escaped = pattern[++i];
            if (escaped == 's') {
                // Inside a class the members go in bare, since a nested bracket would not open a
                // second class.
                out += inClass ? std::string(spaceMembers) : "[" + std::string(spaceMembers) + "]";
            } else if (escaped == 'd') {
                out += "\\p{Nd}";
            } else {
                out += c;
                out += escaped;
            }
        } else if (inClass) {
            out += c;
            if (c == ']')
                inClass = false;
        } else if (c == '[') {
            out += c;
            inClass = true;
            // A ']' right after the opening (or after '^') is a member, not the end.
            if (i + 1 < pattern.size() && pattern[i + 1] == '^')
                out += pattern[++i];
            if (i + 1 < pattern.size() && pattern[i + 1] == ']')
                out += pattern[++i];
        } else if (c == '.') {
            out += "[^" + std::string(lineBreakMembers) + "]";
        } else if (c == '^') {
            // RE2 has no lookbehind, so a break other than a line feed can only be matched as a
            // character of its own.
            out += "(?:^|[" + std::string(otherLineBreakMembers) + "])";
        } else if (c == '$') {
            out += "(?:$|[" + std::string(otherLineBreakMembers) + "])";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::unique_ptr<RE2> LinePattern::compile(std::string_view pattern) {
    RE2::Options options;
    // A pattern that does not compile shows only in the null result, not in RE2's log.
    options.set_log_errors(false);
    auto compiled = std::make_unique<RE2>(translate(pattern), options);
    if (!compiled->ok())
        return nullptr;
    return compiled;
}

std::string_view LinePattern::trimHorizontalWhitespace(std::string_view text) {
    return trimmed(text, horizontalSpaces);
}

std::string_view LinePattern::trimLineBreaks(std::string_view text) {
    return trimmed(text, lineBreaks);
}

}  // namespace kestrine
