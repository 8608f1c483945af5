#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <optional>
#include <string>
#include <string_view>

#include "core/prefs/BodyStyleSettings.h"
#include "core/prefs/TextStyle.h"
#include "core/util/Color.h"
#include "gui/style/NamedColor.h"

namespace kestrine {

// The visual language of every view: text styles, named colours in light and dark, the two palettes
// and the body text settings turned into fonts and colours. Views take every size and colour from
// here. Colours resolve against the application's current palette, so a view that rebuilds on a
// palette change follows the appearance.
class Theme {
public:
    // The system font at a style's size, in the style's own weight (headline is semibold).
    static QFont font(TextStyle style);
    static QFont font(TextStyle style, QFont::Weight weight);
    // The system's fixed-pitch font at a style's size.
    static QFont monospacedFont(TextStyle style, QFont::Weight weight = QFont::Normal);
    static int pixelSize(TextStyle style);

    static QColor color(NamedColor name);
    static QColor color(NamedColor name, double opacity);
    // "blue", "secondary", ...: the names records such as NotificationMeta carry.
    static std::optional<NamedColor> namedColor(std::string_view name);

    static QColor textColor();
    // Behind code and other text areas.
    static QColor textBackgroundColor();
    // Thin rules: dividers and table separators.
    static QColor separatorColor();

    static bool isDark();
    static QPalette lightPalette();
    static QPalette darkPalette();

    // The body text as the user chose it.
    static QFont bodyFont(const BodyStyleSettings& settings, TextStyle style);
    // The body font a stored font name gives (none: the system font).
    static QFont bodyFont(const std::optional<std::string>& fontName, TextStyle style);
    static QColor bodyBackgroundColor(const BodyStyleSettings& settings);
    static std::optional<QColor> bodyFontColor(const BodyStyleSettings& settings);

    static QColor toQColor(const Color& color);
    // Absent for an invalid colour.
    static std::optional<Color> toColor(const QColor& color);
};

}  // namespace kestrine
