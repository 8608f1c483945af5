#pragma once

#include <string>

#include "gui/style/StyledLabel.h"

namespace kestrine {

// A symbol drawn as a glyph of the icon font, sized to sit beside text of a given style.
class SymbolLabel : public StyledLabel {
    Q_OBJECT

public:
    SymbolLabel(std::string symbolName, TextStyle style, std::optional<NamedColor> color,
                QWidget* parent = nullptr);
    // An explicit glyph size, for symbols that stand alone (40 points in an empty state, ...).
    SymbolLabel(std::string symbolName, int pixelSize, std::optional<NamedColor> color,
                QWidget* parent = nullptr);

    const std::string& symbolName() const { return symbolName_; }

private:
    std::string symbolName_;
};

}  // namespace kestrine
