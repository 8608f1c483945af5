/*
 * Wraps one content widget in a scroll area whose preferred height follows the content until it
 * meets a cap. The size methods ask the content for its height at a width and pass the answer on
 * to the layout around the area.
 */
#include "gui/content/CappedScrollArea.h"

#include <QScrollBar>

#include "gui/style/ThinScrollBarStyle.h"

namespace kestrine {

CappedScrollArea::CappedScrollArea(QWidget* content, int maxHeight, QWidget* parent)
    : QScrollArea(parent), maxHeight_(maxHeight) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ThinScrollBarStyle::apply(verticalScrollBar());
    setWidgetResizable(true);
    setWidget(content);
    // The box behind belongs to the container.
    viewport()->setAutoFillBackground(false);
    // setWidget switches background filling on for the content, so this has to come after it.
    content->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CappedScrollArea::heightForWidth(int width) const {
    const QWidget* content = widget();
    const int contentHeight =
        content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    // With a cap of 200, content 150 high gives 150 and content 900 high gives 200.
    return std::min(contentHeight, maxHeight_);
}

QSize CappedScrollArea::sizeHint() const {
    const int width = widget()->sizeHint().width() + verticalScrollBar()->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize CappedScrollArea::minimumSizeHint() const {
    // The zero height lets a tight layout squeeze the area below its content, which then scrolls.
    return {40, 0};
}

}  // namespace kestrine
