#include "gui/panel/PanelOverlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrine {

PanelOverlay::PanelOverlay(QWidget* card, QWidget* panel) : QWidget(panel), card_(card) {
    setObjectName("panelOverlay");
    // Centred with stretches rather than an alignment flag: an aligned item is laid out at its size
    // hint and would cut off wrapped lines.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    setGeometry(panel->rect());
    panel->installEventFilter(this);
    raise();
}

void PanelOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(kDimOpacity * 255)));
}

bool PanelOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrine
