/*
 * Draws scroll bars as a single rounded handle and leaves every other control to the Fusion style
 * underneath. The two metrics fix the bar's breadth and the shortest handle, and subControlRect
 * turns the bar's range, page and position into rectangles. drawComplexControl takes the slider
 * rectangle from there and narrows it across the bar before painting, so the painted handle and
 * the area that answers the mouse agree along the bar.
 */
#include "gui/style/ThinScrollBarStyle.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include "gui/style/Theme.h"

namespace kestrine {
namespace {

constexpr double kHandleOpacity = 0.45;
constexpr double kActiveHandleOpacity = 0.7;
// Between the handle and the outer edge of the bar.
constexpr int kEdgeGap = 2;

}  // namespace

ThinScrollBarStyle::ThinScrollBarStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

void ThinScrollBarStyle::apply(QScrollBar* bar) {
    // QWidget::setStyle does not take ownership, so the bar is made the style's parent and deletes
    // it. Each bar gets a style of its own.
    auto* style = new ThinScrollBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
}

int ThinScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                    const QWidget* widget) const {
    switch (metric) {
        case PM_ScrollBarExtent:
            return kBarBreadth;
        case PM_ScrollBarSliderMin:
            return kMinimumHandleLength;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect ThinScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                         SubControl sub, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const bool vertical = bar->orientation == Qt::Vertical;
    // Positions along the bar, from its start; `along` turns a stretch of them into a rectangle.
    const int length = vertical ? bar->rect.height() : bar->rect.width();
    const auto along = [&](int from, int to) {
        return vertical ? QRect(bar->rect.left(), bar->rect.top() + from, bar->rect.width(),
                                std::max(to - from, 0))
                        : QRect(bar->rect.left() + from, bar->rect.top(), std::max(to - from, 0),
                                bar->rect.height());
    };
    // A bar too short for both insets gets an empty track, not a negative one: at length 15 the
    // start is min(11, 7) = 7 and the end is max(4, 7) = 7.
    const int trackStart = std::min(kEndInset, length / 2);
    const int trackEnd = std::max(length - kEndInset, trackStart);
    const int track = trackEnd - trackStart;
    const int range = bar->maximum - bar->minimum;
    // The handle takes the page's share of the content. On a track of 200 with range 300 and page
    // 100 it is 200 * 100 / 400 = 50; with range 3900 it would be 5 and is raised to 24. The inner
    // min keeps clamp's lower bound from exceeding its upper one on a short track, and the product
    // is 64-bit because long content could overflow an int.
    const int handle = range > 0 ? std::clamp(static_cast<int>(static_cast<qint64>(track) * bar->pageStep /
                                                               (range + bar->pageStep)),
                                              std::min(kMinimumHandleLength, track), track)
                                 : track;
    // The handle travels over what it leaves free of the track. With the handle of 50 above,
    // position 150 of 0 to 300 lies 75 into the free 150, so the handle starts at 11 + 75 = 86.
    const int handleStart =
        trackStart + sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, track - handle,
                                             bar->upsideDown);
    QRect area;
    switch (sub) {
        case SC_ScrollBarGroove:
            area = along(trackStart, trackEnd);
            break;
        case SC_ScrollBarSlider:
            area = along(handleStart, handleStart + handle);
            break;
        case SC_ScrollBarSubPage:
            area = along(trackStart, handleStart);
            break;
        case SC_ScrollBarAddPage:
            area = along(handleStart + handle, trackEnd);
            break;
        default:  // no arrows, no jumps to either end
            break;
    }
    // Mirrors a horizontal bar in right-to-left layouts; a vertical bar's areas span its full
    // width and stay put.
    return visualRect(bar->direction, bar->rect, area);
}

void ThinScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum == bar->minimum)
        return;
    // The handle runs along the outer edge, away from the content.
    QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 and - 1. A bar 10 wide
    // at 0 gets a handle over pixels 2 to 7.
    if (bar->orientation == Qt::Vertical) {
        const int right = bar->direction == Qt::RightToLeft ? bar->rect.left() + kEdgeGap + kHandleBreadth
                                                            : bar->rect.right() + 1 - kEdgeGap;
        handle.setLeft(right - kHandleBreadth);
        handle.setRight(right - 1);
    } else {
        const int bottom = bar->rect.bottom() + 1 - kEdgeGap;
        handle.setTop(bottom - kHandleBreadth);
        handle.setBottom(bottom - 1);
    }
    const bool active = (bar->state & State_MouseOver) || (bar->activeSubControls & SC_ScrollBarSlider);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::color(NamedColor::secondary, active ? kActiveHandleOpacity : kHandleOpacity));
    painter->drawRoundedRect(QRectF(handle), kHandleBreadth / 2.0, kHandleBreadth / 2.0);
    painter->restore();
}

}  // namespace kestrine
