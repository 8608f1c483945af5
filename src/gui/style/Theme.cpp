/*
 * Decides the colours, font sizes and palettes of the interface. There is no stored light or dark
 * flag: isDark() judges the application's current palette, and color(), separatorColor() and
 * textBackgroundColor() choose their shade by it. Installing lightPalette() or darkPalette() on
 * the application is thus what switches them, and a colour fetched earlier stays as it was until
 * its holder asks again. The body methods put the user's settings first and fall back to the
 * theme's own values.
 */
#include "gui/style/Theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <array>
#include <utility>

#include "core/prefs/BodyFontChoice.h"

namespace kestrine {
namespace {

// QRgb carries alpha as well, which the dimmed text shades need; they must be read with
// fromRgba(), as fromRgb() would make them opaque.
struct Shades {
    QRgb light;
    QRgb dark;
};

// The standard system colours, in their light and dark variants.
Shades shades(NamedColor name) {
    switch (name) {
        case NamedColor::blue:
        case NamedColor::accent:
            return {qRgb(0x00, 0x7A, 0xFF), qRgb(0x0A, 0x84, 0xFF)};
        case NamedColor::green:
            return {qRgb(0x28, 0xCD, 0x41), qRgb(0x32, 0xD7, 0x4B)};
        case NamedColor::orange:
            return {qRgb(0xFF, 0x95, 0x00), qRgb(0xFF, 0x9F, 0x0A)};
        case NamedColor::red:
            return {qRgb(0xFF, 0x3B, 0x30), qRgb(0xFF, 0x45, 0x3A)};
        case NamedColor::purple:
            return {qRgb(0xAF, 0x52, 0xDE), qRgb(0xBF, 0x5A, 0xF2)};
        case NamedColor::yellow:
            return {qRgb(0xFF, 0xCC, 0x00), qRgb(0xFF, 0xD6, 0x0A)};
        case NamedColor::mint:
            return {qRgb(0x00, 0xC7, 0xBE), qRgb(0x63, 0xE6, 0xE2)};
        case NamedColor::cyan:
            return {qRgb(0x32, 0xAD, 0xE6), qRgb(0x64, 0xD2, 0xFF)};
        case NamedColor::teal:
            return {qRgb(0x30, 0xB0, 0xC7), qRgb(0x40, 0xC8, 0xE0)};
        case NamedColor::indigo:
            return {qRgb(0x58, 0x56, 0xD6), qRgb(0x5E, 0x5C, 0xE6)};
        case NamedColor::pink:
            return {qRgb(0xFF, 0x2D, 0x55), qRgb(0xFF, 0x37, 0x5F)};
        case NamedColor::gray:
            return {qRgb(0x8E, 0x8E, 0x93), qRgb(0x98, 0x98, 0x9D)};
        case NamedColor::secondary:
            // Black or white at partial alpha rather than a fixed grey, so dimmed text blends with
            // whatever lies behind it.
            return {qRgba(0, 0, 0, 128), qRgba(255, 255, 255, 140)};
        case NamedColor::tertiary:
            return {qRgba(0, 0, 0, 66), qRgba(255, 255, 255, 64)};
    }
    // Reached only by a value outside the enum, as each enumerator returns above.
    return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
}

// The spellings namedColor() accepts, compared exactly and with case. A new NamedColor needs an
// entry here, a higher array size and a case in shades(); without the entry its name is simply not
// found.
constexpr std::array<std::pair<std::string_view, NamedColor>, 15> kNames{{
    {"blue", NamedColor::blue},
    {"green", NamedColor::green},
    {"orange", NamedColor::orange},
    {"red", NamedColor::red},
    {"purple", NamedColor::purple},
    {"yellow", NamedColor::yellow},
    {"mint", NamedColor::mint},
    {"cyan", NamedColor::cyan},
    {"teal", NamedColor::teal},
    {"indigo", NamedColor::indigo},
    {"pink", NamedColor::pink},
    {"gray", NamedColor::gray},
    {"secondary", NamedColor::secondary},
    {"tertiary", NamedColor::tertiary},
    {"accent", NamedColor::accent},
}};

struct PaletteColors {
    QColor window, text, base, alternateBase, button, highlight, disabledText, placeholder;
};

// Fills the three colour groups alike, except that the disabled group takes the dimmer colour for
// its window, field and button text. Tooltip text keeps the normal colour in all groups.
QPalette makePalette(const PaletteColors& c, bool dark) {
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = group == QPalette::Disabled ? c.disabledText : c.text;
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, c.base);
        palette.setColor(group, QPalette::AlternateBase, c.alternateBase);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, c.button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, QColor(dark ? Qt::black : Qt::white));
        palette.setColor(group, QPalette::ToolTipBase, c.base);
        palette.setColor(group, QPalette::ToolTipText, c.text);
        palette.setColor(group, QPalette::PlaceholderText, c.placeholder);
        palette.setColor(group, QPalette::Highlight, c.highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, c.highlight);
        // The bevel shades are derived from the button colour, so they need no entries of their
        // own in PaletteColors.
        palette.setColor(group, QPalette::Light, c.button.lighter(125));
        palette.setColor(group, QPalette::Midlight, c.button.lighter(110));
        palette.setColor(group, QPalette::Mid, c.button.darker(130));
        palette.setColor(group, QPalette::Dark, c.button.darker(160));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    return palette;
}

}  // namespace

// Sizes are fixed pixels, independent of the desktop's font size; only the family comes from the
// system. Some styles share a size: headline and body are both 14 and differ in the weight font()
// picks.
int Theme::pixelSize(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle:
            return 28;
        case TextStyle::title:
            return 24;
        case TextStyle::title2:
            return 19;
        case TextStyle::title3:
            return 16;
        case TextStyle::headline:
        case TextStyle::body:
            return 14;
        case TextStyle::subheadline:
        case TextStyle::callout:
            return 13;
        case TextStyle::footnote:
        case TextStyle::caption:
            return 12;
        case TextStyle::caption2:
            return 11;
    }
    return 14;
}

QFont Theme::font(TextStyle style) {
    return font(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont Theme::font(TextStyle style, QFont::Weight weight) {
    QFont result = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    result.setPixelSize(pixelSize(style));
    result.setWeight(weight);
    return result;
}

QFont Theme::monospacedFont(TextStyle style, QFont::Weight weight) {
    QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The hint matters when the system's fixed font cannot be matched: Qt then looks for another
    // monospaced family.
    result.setStyleHint(QFont::Monospace);
    result.setFixedPitch(true);
    result.setPixelSize(pixelSize(style));
    result.setWeight(weight);
    return result;
}

QColor Theme::color(NamedColor name) {
    const Shades s = shades(name);
    return QColor::fromRgba(isDark() ? s.dark : s.light);
}

// Multiplies the shade's own alpha instead of replacing it. An opaque blue at 0.5 ends at 0.5, but
// light secondary, already at 128 of 255, ends near 0.25.
QColor Theme::color(NamedColor name, double opacity) {
    QColor result = color(name);
    result.setAlphaF(result.alphaF() * opacity);
    return result;
}

std::optional<NamedColor> Theme::namedColor(std::string_view name) {
    for (const auto& [text, value] : kNames) {
        if (text == name)
            return value;
    }
    return std::nullopt;
}

QColor Theme::textColor() {
    return QGuiApplication::palette().color(QPalette::Text);
}

// The same values as the base colour in the two palettes below; change them together.
QColor Theme::textBackgroundColor() {
    return isDark() ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white);
}

QColor Theme::separatorColor() {
    return isDark() ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 30);
}

// Lightness runs from 0 to 255. The light palette's window (0xEC) gives 236 and the dark one's
// (0x2A, 0x2A, 0x2C) gives 43, so both fall well clear of the threshold. A palette not made here
// is judged the same way.
bool Theme::isDark() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// The accent is read from shades() directly: color() would choose by the palette now in force,
// which may be the opposite of the one being built.
QPalette Theme::lightPalette() {
    return makePalette({.window = QColor(0xEC, 0xEC, 0xEC),
                        .text = QColor(0x1D, 0x1D, 0x1F),
                        .base = QColor(Qt::white),
                        .alternateBase = QColor(0xF5, 0xF5, 0xF5),
                        .button = QColor(0xF6, 0xF6, 0xF6),
                        .highlight = QColor::fromRgba(shades(NamedColor::accent).light),
                        .disabledText = QColor(0, 0, 0, 64),
                        .placeholder = QColor(0, 0, 0, 64)},
                       false);
}

QPalette Theme::darkPalette() {
    return makePalette({.window = QColor(0x2A, 0x2A, 0x2C),
                        .text = QColor(0xEB, 0xEB, 0xF0),
                        .base = QColor(0x1C, 0x1C, 0x1E),
                        .alternateBase = QColor(0x32, 0x32, 0x34),
                        .button = QColor(0x3A, 0x3A, 0x3C),
                        .highlight = QColor::fromRgba(shades(NamedColor::accent).dark),
                        .disabledText = QColor(255, 255, 255, 64),
                        .placeholder = QColor(255, 255, 255, 64)},
                       true);
}

QFont Theme::bodyFont(const BodyStyleSettings& settings, TextStyle style) {
    return bodyFont(settings.fontName(), style);
}

// Without a chosen name this is the theme's system font, with its heavier headline. A chosen
// family keeps QFont's default weight, and its size is looked up through customFontSizeStyle()
// rather than from the style itself.
QFont Theme::bodyFont(const std::optional<std::string>& fontName, TextStyle style) {
    if (!fontName)
        return font(style);
    QFont result(QString::fromStdString(*fontName));
    // A fixed-pitch choice this machine lacks falls back to a fixed-pitch font, not the default sans.
    if (BodyFontChoice::isFixedPitch(*fontName))
        result.setStyleHint(QFont::Monospace);
    result.setPixelSize(pixelSize(BodyStyleSettings::customFontSizeStyle(style)));
    return result;
}

QColor Theme::bodyBackgroundColor(const BodyStyleSettings& settings) {
    if (const auto custom = settings.customBackgroundIfChosen())
        return toQColor(*custom);
    // The opacity scales the secondary shade's own alpha, so the result is fainter than the
    // constant alone suggests.
    return color(NamedColor::secondary, BodyStyleSettings::kDefaultBackgroundOpacity);
}

// Nothing means the user chose no colour, which leaves the decision to the caller.
std::optional<QColor> Theme::bodyFontColor(const BodyStyleSettings& settings) {
    if (const auto custom = settings.fontColor())
        return toQColor(*custom);
    return std::nullopt;
}

QColor Theme::toQColor(const Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

// An invalid QColor has no components worth storing and gives nothing. Others are converted to RGB
// first, so a colour specified as HSV, for example, is stored by its red, green and blue parts.
std::optional<Color> Theme::toColor(const QColor& color) {
    if (!color.isValid())
        return std::nullopt;
    const QColor rgb = color.toRgb();
    return Color{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

}  // namespace kestrine
