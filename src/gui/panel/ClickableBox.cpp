#include "gui/panel/ClickableBox.h"

#include <QMouseEvent>

namespace kestrine {

ClickableBox::ClickableBox(qreal radius, std::function<void()> onClick, QWidget* parent)
    : RoundedBox(radius, parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
}

void ClickableBox::click() {
    // The click may rebuild the view that holds this box; the copy outlives it.
    if (auto onClick = onClick_)
        onClick();
}

void ClickableBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        click();
        return;
    }
    RoundedBox::mouseReleaseEvent(event);
}

}  // namespace kestrine
