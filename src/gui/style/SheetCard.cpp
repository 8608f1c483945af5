#include "gui/style/SheetCard.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QPalette>

namespace kestrine {

SheetCard::SheetCard(QWidget* parent) : RoundedBox(12, parent) {
    // Opaque rather than translucent: it reads the same over any panel content and on any desktop.
    setFill([] { return QGuiApplication::palette().color(QPalette::Window); });
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, static_cast<int>(0.3 * 255)));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 10);
    setGraphicsEffect(shadow);
}

}  // namespace kestrine
