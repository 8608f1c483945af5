/*
 * Draws a tab button by hand: a symbol with the caption below, both centred. The size hint and the
 * painting use the same three constants, so a change to the vertical arrangement must be made in
 * both. The selected state comes from outside through setSelected(); a click does not change it
 * here.
 */
#include "gui/settings/SettingsTabButton.h"

#include <QPainter>

#include "gui/style/RoundedBox.h"
#include "gui/style/SymbolIcons.h"
#include "gui/style/Theme.h"

namespace kestrine {
namespace {

constexpr int kSymbolSize = 16;
constexpr int kGap = 3;
constexpr int kPadding = 6;

}  // namespace

SettingsTabButton::SettingsTabButton(const QString& title, const std::string& symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setObjectName("tab");
    setText(title);
    setAccessibleName(title);
    setFont(Theme::font(TextStyle::caption));
    // Takes a share of any spare width in the bar but keeps the height of the size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SettingsTabButton::setSelected(bool selected) {
    selected_ = selected;
    update();
}

// A caption 60 wide and 14 high gives 60 + 2 * 6 = 72 by 6 + 16 + 3 + 14 + 6 = 45.
QSize SettingsTabButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * kPadding,
            kPadding + kSymbolSize + kGap + metrics.height() + kPadding};
}

void SettingsTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_)
        painter.fillPath(RoundedBox::continuousRoundedRect(rect(), 6),
                         Theme::color(NamedColor::accent, 0.15));
    const QColor ink = selected_ ? Theme::textColor() : Theme::color(NamedColor::secondary);
    painter.setPen(ink);
    // The symbol is a character of an icon font, so that font is set for it and the caption's own
    // font is put back before the text is drawn.
    painter.setFont(SymbolIcons::font(kSymbolSize));
    painter.drawText(QRect(0, kPadding, width(), kSymbolSize), Qt::AlignCenter, SymbolIcons::glyph(symbol_));
    painter.setFont(font());
    const int textTop = kPadding + kSymbolSize + kGap;
    painter.drawText(QRect(0, textTop, width(), height() - textTop - kPadding),
                     Qt::AlignHCenter | Qt::AlignTop, text());
}

}  // namespace kestrine
