#pragma once

#include <QProxyStyle>

class QScrollBar;

namespace kestrine {

// Scroll bars as thin indicators: a rounded handle over nothing, no arrows, the handle kept clear
// of both ends of the bar so that it never covers the rounded corners of the box the bar sits in.
class ThinScrollBarStyle : public QProxyStyle {
    Q_OBJECT

public:
    ThinScrollBarStyle();

    // Gives `bar` this look; the style lives as long as the bar.
    static void apply(QScrollBar* bar);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // The breadth of the bar, and of the handle drawn along its outer edge.
    static constexpr int kBarBreadth = 10;
    static constexpr int kHandleBreadth = 6;
    // Room left free at each end of the bar: more than the curve of a continuous corner of radius 8.
    static constexpr int kEndInset = 11;
    static constexpr int kMinimumHandleLength = 24;
};

}  // namespace kestrine
