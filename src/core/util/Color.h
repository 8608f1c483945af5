#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

// A colour in the sRGB space, each component 0 to 1. Its hexadecimal text is the stored form of
// the appearance colours: RRGGBB when opaque, RRGGBBAA otherwise, upper case, no "#".
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Accepts 6 or 8 hexadecimal digits (RRGGBB or RRGGBBAA) with any "#" around them, read the way
    // a text scanner reads a hexadecimal number: leading white space skipped, an optional 0x, then
    // digits up to the first character that is not one. Absent when the length is wrong or no digit
    // is read.
    static std::optional<Color> fromHex(std::string_view text);

    // Each component times 255, truncated toward zero. Absent when a component lies outside 0...1
    // (a colour with no 8-bit sRGB form).
    std::optional<std::string> toHex() const;

    bool operator==(const Color&) const = default;
};

}  // namespace kestrine
