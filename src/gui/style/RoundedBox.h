#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace kestrine {

// A container drawn as a rounded rectangle with continuous corners: the curvature eases into the
// straight edges instead of meeting them abruptly as a circular arc does. Colours are functions so
// that they are resolved on every paint and follow the appearance.
class RoundedBox : public QWidget {
    Q_OBJECT

public:
    using ColorFunction = std::function<QColor()>;

    explicit RoundedBox(qreal radius, QWidget* parent = nullptr);

    void setFill(ColorFunction fill);
    // A line of `width` along the same outline.
    void setOutline(ColorFunction outline, qreal width = 1.0);
    // Tints the band behind one child (a table's header row), clipped to the rounded outline.
    void setTintedChild(QWidget* child, ColorFunction tint);

    qreal radius() const { return radius_; }

    static QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    ColorFunction fill_;
    ColorFunction outline_;
    qreal outlineWidth_ = 1.0;
    QPointer<QWidget> tintedChild_;
    ColorFunction tint_;
};

}  // namespace kestrine
