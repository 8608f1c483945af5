/*
 * Converts colours to and from their hexadecimal text. Reading strips the "#" signs, checks the
 * length in characters, scans one number and cuts it into bytes by shifting. Writing checks the
 * range first, then scales each component and leaves out the alpha of an opaque colour.
 */
#include "core/util/Color.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/util/Text.h"

namespace kestrine {
namespace {

std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so skipping them counts characters, not
        // bytes.
        if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::uint64_t> scanHex(std::string_view text) {
    const std::string trimmed = Text::trimWhitespaceAndNewlines(text);
    std::string_view rest = trimmed;
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        rest.remove_prefix(2);
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (const char c : rest) {
        const int digit = hexDigit(c);
        if (digit < 0)
            break;
        // Cannot overflow from fromHex, whose limit of 8 characters means at most 32 bits.
        value = value * 16 + static_cast<std::uint64_t>(digit);
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

int eightBit(double component) {
    return static_cast<int>(component * 255);
}

}  // namespace

std::optional<Color> Color::fromHex(std::string_view text) {
    while (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '#')
        text.remove_suffix(1);
    const std::size_t length = codePointCount(text);
    if (length != 6 && length != 8)
        return std::nullopt;
    const auto value = scanHex(text);
    if (!value)
        return std::nullopt;
    // For FF8000 the shifts 16, 8 and 0 give 255, 128 and 0, so red is 1.0, green about 0.502 and
    // blue 0.
    const auto byte = [&](int shift) { return static_cast<double>((*value >> shift) & 0xFF) / 255.0; };
    if (length == 6)
        return Color{byte(16), byte(8), byte(0), 1.0};
    return Color{byte(24), byte(16), byte(8), byte(0)};
}

std::optional<std::string> Color::toHex() const {
    for (const double component : {red, green, blue, alpha}) {
        // Written as a negation because each comparison with NaN is false. The check also keeps
        // eightBit within 0 to 255, two digits each, so 8 digits and the terminator fit the
        // buffer.
        if (!(component >= 0 && component <= 1))
            return std::nullopt;  // NaN fails too
    }
    char buffer[9];
    const int a = eightBit(alpha);
    // Truncation gives 255 only for an alpha of 1: 0.999 gives 254 and is written with eight
    // digits, ending in FE.
    if (a > 254) {
        std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", eightBit(red), eightBit(green), eightBit(blue));
    } else {
        std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X", eightBit(red), eightBit(green),
                      eightBit(blue), a);
    }
    return std::string(buffer);
}

}  // namespace kestrine
