#include "gui/style/SymbolLabel.h"

#include <cmath>

#include "gui/style/SymbolIcons.h"
#include "gui/style/Theme.h"

namespace kestrine {

// The icon font's glyphs fill less of the em square than letters do; a little larger keeps a symbol
// as tall as the capitals of the text beside it.
SymbolLabel::SymbolLabel(std::string symbolName, TextStyle style, std::optional<NamedColor> color,
                         QWidget* parent)
    : SymbolLabel(std::move(symbolName), static_cast<int>(std::lround(Theme::pixelSize(style) * 1.2)), color,
                  parent) {}

SymbolLabel::SymbolLabel(std::string symbolName, int pixelSize, std::optional<NamedColor> color,
                         QWidget* parent)
    : StyledLabel(SymbolIcons::glyph(symbolName), TextStyle::body, QFont::Normal, color, parent),
      symbolName_(std::move(symbolName)) {
    setFont(SymbolIcons::font(pixelSize));
    setAlignment(Qt::AlignCenter);
}

}  // namespace kestrine
