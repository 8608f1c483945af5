/*
 * Draws a rule one pixel thick that stretches along its orientation, which is turned into size
 * limits once, at construction. The colour is fetched at each paint, so it follows the appearance.
 */
#include "gui/style/DividerLine.h"

#include <QPainter>

#include "gui/style/Theme.h"

namespace kestrine {

DividerLine::DividerLine(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void DividerLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::separatorColor());
}

}  // namespace kestrine
