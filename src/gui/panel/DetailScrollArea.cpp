/*
 * Sets up a frameless, vertically scrolling area around one content widget, which it takes over as
 * its child.
 */
#include "gui/panel/DetailScrollArea.h"

#include <QScrollBar>

#include "gui/style/ThinScrollBarStyle.h"

namespace kestrine {

DetailScrollArea::DetailScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is why no horizontal bar is needed.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ThinScrollBarStyle::apply(verticalScrollBar());
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
}

}  // namespace kestrine
