#include "gui/style/RoundedBox.h"

#include <QPainter>
#include <algorithm>

namespace kestrine {

RoundedBox::RoundedBox(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

void RoundedBox::setFill(ColorFunction fill) {
    fill_ = std::move(fill);
    update();
}

void RoundedBox::setOutline(ColorFunction outline, qreal width) {
    outline_ = std::move(outline);
    outlineWidth_ = width;
    update();
}

void RoundedBox::setTintedChild(QWidget* child, ColorFunction tint) {
    tintedChild_ = child;
    tint_ = std::move(tint);
    update();
}

QPainterPath RoundedBox::continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const qreal r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each corner starts further along the edge than a circular arc would (1.28 r instead of r) and
    // bends through one cubic whose handles sit close to the corner, which keeps the curvature
    // continuous where it meets the edge. Shrinks to fit when the rectangle is small.
    const qreal extent = std::min(r * 1.28, std::min(rect.width(), rect.height()) / 2);
    const qreal handle = extent * 0.36;
    const qreal left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    path.moveTo(left + extent, top);
    path.lineTo(right - extent, top);
    path.cubicTo(right - handle, top, right, top + handle, right, top + extent);
    path.lineTo(right, bottom - extent);
    path.cubicTo(right, bottom - handle, right - handle, bottom, right - extent, bottom);
    path.lineTo(left + extent, bottom);
    path.cubicTo(left + handle, bottom, left, bottom - handle, left, bottom - extent);
    path.lineTo(left, top + extent);
    path.cubicTo(left, top + handle, left + handle, top, left + extent, top);
    path.closeSubpath();
    return path;
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = outline_ ? outlineWidth_ / 2 : 0;
    const QPainterPath path =
        continuousRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_);
    if (fill_)
        painter.fillPath(path, fill_());
    if (tintedChild_ && tint_ && tintedChild_->isVisible()) {
        painter.save();
        painter.setClipPath(path);
        painter.fillRect(QRectF(0, tintedChild_->y(), width(), tintedChild_->height()), tint_());
        painter.restore();
    }
    if (outline_) {
        painter.setPen(QPen(outline_(), outlineWidth_));
        painter.drawPath(path);
    }
}

}  // namespace kestrine
