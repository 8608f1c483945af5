/*
 * Trims Unicode white space from both ends of UTF-8 text and lowercases ASCII letters. Trimming
 * decodes one code point at a time, first forwards from the front, then backwards from the end,
 * and stops on each side at the first that is not white space. Both decoders need at least one
 * byte to read, which the loop conditions ensure, and they move by at least one byte even on
 * malformed text, so the loops end.
 */
#include "core/util/Text.h"

#include <cstdint>

namespace kestrine {
namespace {

// Decodes the code point that ends just before `end`, returning its first byte's offset.
std::size_t previousCodePoint(std::string_view text, std::size_t end, char32_t* out) {
    std::size_t start = end - 1;
    // Steps back over continuation bytes (10xxxxxx), three at most. For U+3000, stored as E3 80
    // 80, it stops at E3, whose length of 3 then matches.
    while (start > 0 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80 && end - start < 4)
        --start;
    const auto lead = static_cast<std::uint8_t>(text[start]);
    char32_t c;
    std::size_t length;
    if (lead < 0x80) {
        c = lead, length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
        c = lead & 0x1F, length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        c = lead & 0x0F, length = 3;
    } else {
        c = lead & 0x07, length = 4;
    }
    if (start + length != end) {  // not a well-formed sequence: treat the last byte as itself
        *out = static_cast<std::uint8_t>(text[end - 1]);
        return end - 1;
    }
    for (std::size_t i = start + 1; i < end; ++i)
        c = (c << 6) | (static_cast<std::uint8_t>(text[i]) & 0x3F);
    *out = c;
    return start;
}

std::size_t nextCodePoint(std::string_view text, std::size_t start, char32_t* out) {
    const auto lead = static_cast<std::uint8_t>(text[start]);
    std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    // A sequence cut off by the end of the text counts as one byte, which keeps the loop below in
    // bounds.
    if (start + length > text.size())
        length = 1;
    char32_t c = length == 1   ? lead
                 : length == 2 ? (lead & 0x1F)
                 : length == 3 ? (lead & 0x0F)
                               : (lead & 0x07);
    for (std::size_t i = start + 1; i < start + length; ++i)
        c = (c << 6) | (static_cast<std::uint8_t>(text[i]) & 0x3F);
    *out = c;
    return start + length;
}

}  // namespace

bool Text::isUnicodeWhitespaceOrNewline(char32_t c) {
    // These are code points, not bytes: U+00A0 is stored as C2 A0, so callers must decode first.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string Text::trimWhitespaceAndNewlines(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t c;
        const std::size_t next = nextCodePoint(text, begin, &c);
        if (!isUnicodeWhitespaceOrNewline(c))
            break;
        begin = next;
    }
    std::size_t end = text.size();
    // When everything was white space, begin is already at the end and the result is empty.
    while (end > begin) {
        char32_t c;
        const std::size_t start = previousCodePoint(text, end, &c);
        if (!isUnicodeWhitespaceOrNewline(c))
            break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string Text::asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte UTF-8 characters are 0x80 or above, so they pass unchanged.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace kestrine
