#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

// The program names its icons by symbol names ("bell.badge.fill", "lock.shield", ...). This table
// stands a glyph of the Material Design icon font behind each of those names.
class SymbolIcons {
public:
    // Loads the icon font from the system's font folder; call once at start-up. False when the font
    // is not installed (icons then draw nothing).
    static bool loadFont();
    static QString fontFamily();
    // The icon font at a pixel size.
    static QFont font(int pixelSize);

    // Symbol name -> code point of the glyph.
    static const std::map<std::string, char32_t, std::less<>>& table();
    static std::optional<char32_t> codepoint(std::string_view symbolName);
    // The glyph as text for a label drawn in font().
    static QString glyph(std::string_view symbolName);

    // The symbol drawn in `color`, for tray icons and buttons.
    static QPixmap pixmap(std::string_view symbolName, const QColor& color, int pixelSize,
                          qreal devicePixelRatio = 1.0);
    static QIcon icon(std::string_view symbolName, const QColor& color, int pixelSize);
    // The symbol filled with `fill` inside a thin `outline`: it stays readable on a background of any
    // colour, such as a desktop panel that may be light or dark whatever the app's own appearance.
    static QPixmap outlinedPixmap(std::string_view symbolName, const QColor& fill, const QColor& outline,
                                  int pixelSize);
};

}  // namespace kestrine
