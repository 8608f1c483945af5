/*
 * Paints a small rounded square in a fixed colour and runs the given action when clicked. An empty
 * action is allowed and makes the click do nothing.
 */
#include "gui/settings/SwatchButton.h"

#include <QPainter>

#include "gui/style/RoundedBox.h"
#include "gui/style/Theme.h"

namespace kestrine {

SwatchButton::SwatchButton(QColor color, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
    setObjectName("swatch");
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    // An opaque colour is named with six digits, such as #FF8000; a translucent one gets its alpha
    // in front, such as #80FF8000.
    setToolTip(color.alpha() == 255 ? color.name(QColor::HexRgb).toUpper()
                                    : color.name(QColor::HexArgb).toUpper());
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize SwatchButton::sizeHint() const {
    return {16, 16};
}

void SwatchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half the width of the 0.5 outline, which is drawn centred on the path, so its
    // outer edge meets the widget's edge and is not clipped.
    const QPainterPath path =
        RoundedBox::continuousRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 3);
    painter.fillPath(path, color_);
    painter.setPen(QPen(Theme::color(NamedColor::secondary, 0.3), 0.5));
    painter.drawPath(path);
}

}  // namespace kestrine
