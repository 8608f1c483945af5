#include "gui/style/ThemedView.h"

#include <QEvent>
#include <QTimer>

namespace kestrine {

bool ThemedView::event(QEvent* event) {
    // One palette switch reaches a widget as several events; they become one rebuild, run from the
    // event loop once the change has reached every child.
    const bool paletteChanged =
        event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange;
    if (paletteChanged && !rebuildPending_) {
        rebuildPending_ = true;
        QTimer::singleShot(0, this, [this] {
            rebuildPending_ = false;
            rebuild();
        });
    }
    return QWidget::event(event);
}

}  // namespace kestrine
