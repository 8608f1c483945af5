/*
 * Checks both directions between colours and hex text: which texts parse and to what, how
 * components are cut to 8 bits when written, and that the two directions agree for each possible
 * component value.
 */
#include "core/util/Color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrine {
namespace {

struct HexCase {
    const char* text;
    std::optional<std::array<int, 4>> components;  // 8-bit red, green, blue, alpha
};

TEST(ColorTest, ParsesHexTextLikeATextScanner) {
    // Marks at both ends are dropped, then the length must be 6 or 8, and only then are digits
    // read as one number. "FFGG00" has length 6 but reads as FF, so only blue is set. "12345z78"
    // has length 8 and reads as 0x12345, giving 00, 01, 23 and an alpha of 45.
    const HexCase cases[] = {
        {"#FF8800", {{255, 136, 0, 255}}},
        {"ff8800", {{255, 136, 0, 255}}},
        {"FF880080", {{255, 136, 0, 128}}},
        {"#1E1E1E", {{30, 30, 30, 255}}},
        {"1E1E1E80", {{30, 30, 30, 128}}},
        {"##00ff00##", {{0, 255, 0, 255}}},
        {"#00000000", {{0, 0, 0, 0}}},
        // The scanner takes an 0x prefix and skips leading blanks; the length counts them.
        {"0x1234", {{0, 0x12, 0x34, 255}}},
        {" ABCDE", {{0x0A, 0xBC, 0xDE, 255}}},
        // Digits are read up to the first character that is not one.
        {"FFGG00", {{0, 0, 0xFF, 255}}},
        {"12345z78", {{0, 0x01, 0x23, 0x45}}},
        {"F#0000", {{0, 0, 0x0F, 255}}},
        // Wrong length or no digit at all.
        {"", std::nullopt},
        {"#", std::nullopt},
        {"FF880", std::nullopt},
        {"FF88000", std::nullopt},
        {"FF88008000", std::nullopt},
        {"GGGGGG", std::nullopt},
        {"0x    ", std::nullopt},
        {"      ", std::nullopt},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto color = Color::fromHex(c.text);
        // Stopping on a mismatch keeps the code below from dereferencing an empty expected value.
        ASSERT_EQ(color.has_value(), c.components.has_value()) << '"' << c.text << '"';
        if (!color)
            continue;
        const auto& [r, g, b, a] = *c.components;
        EXPECT_EQ(*color, (Color{r / 255.0, g / 255.0, b / 255.0, a / 255.0})) << '"' << c.text << '"';
    }
}

TEST(ColorTest, FormatsTruncatedComponentsWithAlphaOnlyWhenTranslucent) {
    // Each component is multiplied by 255 and cut: 0.3 gives 76.5, so 4C; 0.0039 gives 0.99, so
    // 00; 0.004 gives 1.02, so 01. An alpha of 254.9 / 255 becomes FE and is therefore written.
    const std::pair<Color, std::optional<std::string>> cases[] = {
        {{1, 0, 0, 1}, "FF0000"},
        {{1, 0, 0, 0.5}, "FF00007F"},  // 127.5 truncates to 127
        {{0.5, 0.5, 0.5, 0.3}, "7F7F7F4C"},
        {{0, 0, 0, 0}, "00000000"},
        {{1, 1, 1, 254.9 / 255}, "FFFFFFFE"},
        {{0.999, 0.0039, 0.004, 1}, "FE0001"},
        // No 8-bit sRGB form: nothing to store.
        {{1.2, 0, 0, 1}, std::nullopt},
        {{0, -0.1, 0, 1}, std::nullopt},
        {{0, 0, std::nan(""), 1}, std::nullopt},
    };
    for (const auto& [color, hex] : cases) {
        EXPECT_EQ(color.toHex(), hex)
            << color.red << ' ' << color.green << ' ' << color.blue << ' ' << color.alpha;
    }
}

TEST(ColorTest, EveryEightBitComponentSurvivesARoundTrip) {
    // Dividing by 255 and then cutting could lose a step to floating-point error, so all 256
    // values are tried. The channels mostly differ from each other, which also exposes a swapped
    // pair.
    for (int v = 0; v <= 255; ++v) {
        char text[9];
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X", v, 255 - v, v / 2, v);
        const auto color = Color::fromHex(text);
        ASSERT_TRUE(color);
        // At 255 the alpha is FF and is left out of the written form, so only the first six digits
        // are expected.
        const std::string expected = v == 255 ? std::string(text, 6) : std::string(text);
        EXPECT_EQ(color->toHex(), expected) << text;
    }
}

}  // namespace
}  // namespace kestrine
