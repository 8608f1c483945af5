#include "gui/shell/PanelWindow.h"

#include <QEvent>
#include <QVBoxLayout>

#include "gui/panel/ContentView.h"

namespace kestrine {

PanelWindow::PanelWindow(ContentView* content, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), content_(content) {
    setWindowTitle("Kestrine");
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content_);
}

void PanelWindow::dismiss() {
    // Hiding the active window deactivates it on the way; that is not a click elsewhere.
    dismissing_ = true;
    hide();
    dismissing_ = false;
}

bool PanelWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isVisible() && !dismissing_) {
        // A click outside the panel (on another window, or on the tray icon itself) closes it.
        hide();
        autoHidden_.start();
    }
    return QWidget::event(event);
}

}  // namespace kestrine
