/*
 * Shows one icon-font glyph as a tool button cut to the glyph's size. The constructor sets text
 * and font before it measures them, and the colour goes through the palette, renewed when the
 * application's palette changes.
 */
#include "gui/style/SymbolButton.h"

#include <QEvent>
#include <cmath>

#include "gui/style/SymbolIcons.h"
#include "gui/style/Theme.h"

namespace kestrine {

SymbolButton::SymbolButton(std::string symbolName, TextStyle size, NamedColor color, QWidget* parent)
    : QToolButton(parent), symbolName_(std::move(symbolName)), color_(color) {
    // Reads the member, since the parameter has already been moved from.
    setText(SymbolIcons::glyph(symbolName_));
    setFont(SymbolIcons::font(static_cast<int>(std::lround(Theme::pixelSize(size) * 1.2))));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet("QToolButton { border: none; padding: 0px; background: transparent; }");
    // As wide as the glyph and a little margin, not a tool button's usual square.
    const QFontMetrics metrics(font());
    setFixedSize(metrics.horizontalAdvance(text()) + 6, metrics.height() + 2);
    applyColor();
}

bool SymbolButton::event(QEvent* event) {
    const bool handled = QToolButton::event(event);
    // Only the application-wide change is handled: the PaletteChange that setPalette() sends to
    // this widget would lead back into applyColor().
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColor();
    return handled;
}

void SymbolButton::applyColor() {
    QPalette own = palette();
    own.setColor(QPalette::ButtonText, Theme::color(color_));
    setPalette(own);
}

}  // namespace kestrine
