/*
 * Validates, repairs, decodes and counts UTF-8 held in plain byte strings. Validation, repair and
 * decoding share one helper that measures the well-formed sequence at an index and returns 0 for a
 * bad one, so the three agree on what is valid. Counting and cutting skip that check and look only
 * for continuation bytes.
 */
#include "core/util/Utf8.h"

#include <cstdint>

namespace kestrine {
namespace {

// Length of the well-formed UTF-8 sequence starting at bytes[i], or 0 when it is not well formed.
std::size_t sequenceLength(std::string_view bytes, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    // The range allowed for the second byte. Some leads narrow it to shut out overlong forms,
    // surrogates and values above U+10FFFF: E0 80 80 would otherwise spell U+0000 in three bytes.
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, and this test keeps the reads below
    // in bounds.
    if (i + length > bytes.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    return length;
}

}  // namespace

bool Utf8::isValid(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string Utf8::sanitized(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // One byte is skipped, not a whole sequence, so a good character after a bad lead
            // survives: E2 41 gives U+FFFD and then "A".
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

char32_t Utf8::decodeAt(std::string_view text, std::size_t& position) {
    // `position` must lie inside the text, as the lead byte is read unchecked.
    const std::size_t length = sequenceLength(text, position);
    if (length == 0) {
        ++position;
        return 0xFFFD;
    }
    const auto lead = static_cast<std::uint8_t>(text[position]);
    // The lead gives its low bits and later bytes six more apiece: E2 82 AC goes 0x2, 0x82,
    // 0x20AC.
    char32_t c = length == 1   ? lead
                 : length == 2 ? (lead & 0x1F)
                 : length == 3 ? (lead & 0x0F)
                               : (lead & 0x07);
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<std::uint8_t>(text[position + k]) & 0x3F);
    position += length;
    return c;
}

namespace {
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

std::size_t Utf8::codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        count += isContinuationByte(c) ? 0 : 1;
    return count;
}

std::string_view Utf8::firstCodePoints(std::string_view text, std::size_t count) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(text[i]))
            continue;
        // The cut falls on the lead byte of the first character not wanted, so the last kept one
        // stays whole.
        if (count-- == 0)
            return text.substr(0, i);
    }
    return text;
}

}  // namespace kestrine
