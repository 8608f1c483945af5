#include "gui/style/ThemedView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

namespace kestrine {

ThemedView::ThemedView(QWidget* parent) : QWidget(parent), builtFor_(QGuiApplication::palette()) {}

bool ThemedView::event(QEvent* event) {
    // One palette switch reaches a widget as several events, and may reach it after the view was
    // rebuilt for the same switch through its settings; they become one rebuild, run from the event
    // loop once the change has reached every child, and none when the view already shows the
    // palette in use.
    const bool paletteChanged =
        event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange;
    if (paletteChanged && !rebuildPending_ && QGuiApplication::palette() != builtFor_) {
        rebuildPending_ = true;
        QTimer::singleShot(0, this, [this] {
            if (rebuildPending_ && QGuiApplication::palette() != builtFor_)
                rebuildNow();
            rebuildPending_ = false;
        });
    }
    return QWidget::event(event);
}

void ThemedView::rebuildNow() {
    rebuildPending_ = false;
    builtFor_ = QGuiApplication::palette();
    rebuild();
}

}  // namespace kestrine
