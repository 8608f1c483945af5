/*
 * Watches key presses before widgets get them and turns a plain Return or arrow into a PanelKey
 * for the ContentView. eventFilter() first rules out presses that belong elsewhere (hidden panel,
 * editable focus, another window), then translates the key and lets the content decide whether it
 * is used up.
 */
#include "gui/panel/PanelKeyFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "gui/panel/ContentView.h"

namespace kestrine {

PanelKeyFilter::PanelKeyFilter(ContentView* content, QObject* parent) : QObject(parent), content_(content) {}

std::optional<PanelKey> PanelKeyFilter::panelKey(const QKeyEvent& event) {
    // Shift and the keypad flag are not tested: Shift+Return still gives returnKey, while
    // Ctrl+Return gives nothing.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return PanelKey::returnKey;
        case Qt::Key_Left:
            return PanelKey::left;
        case Qt::Key_Right:
            return PanelKey::right;
        case Qt::Key_Up:
            return PanelKey::up;
        case Qt::Key_Down:
            return PanelKey::down;
        default:
            return std::nullopt;
    }
}

bool PanelKeyFilter::focusIsInEditableText() {
    QWidget* focus = QApplication::focusWidget();
    // Without a focus widget each cast yields null and the result is false. Read-only text takes
    // no typing, so the panel keeps its keys there.
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    return false;
}

bool PanelKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // A key reaches the filter once for every object it passes on its way up; only its first stop,
    // a widget, counts.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The QPointer turns null by itself once the content is deleted.
    if (!content_ || !content_->isVisible() || focusIsInEditableText())
        return false;
    // Keys typed into another of our windows (the settings) are not the panel's.
    if (static_cast<QWidget*>(watched)->window() != content_->window())
        return false;
    const std::optional<PanelKey> panelKey = PanelKeyFilter::panelKey(*key);
    if (!panelKey)
        return false;
    // True stops the press here; false lets it go on to the focused widget.
    return content_->handleKey(*panelKey);
}

}  // namespace kestrine
