/*
 * Catches a key combination for the shortcut setting. setRecording() takes the focus through the
 * main queue, event() steers key presses past Qt's own handling, and keyPressEvent() translates
 * them and asks ShortcutRecording whether they count. An accepted one goes to onRecord_ at once,
 * while the end of recording follows through the queue. Both queued tasks hold a QPointer, as the
 * widget may be destroyed before they run.
 */
#include "gui/settings/ShortcutRecorder.h"

#include <QKeyEvent>
#include <QPointer>
#include <array>
#include <utility>

#include "core/shortcut/GlobalShortcut.h"
#include "core/shortcut/ShortcutRecording.h"
#include "core/util/MainQueue.h"

namespace kestrine {

ShortcutRecorder::ShortcutRecorder(MainQueue& mainQueue, RecordAction onRecord, QWidget* parent)
    : QWidget(parent), mainQueue_(mainQueue), onRecord_(std::move(onRecord)) {
    setObjectName("shortcutRecorder");
    setFocusPolicy(Qt::ClickFocus);
    setFixedSize(0, 0);
}

void ShortcutRecorder::setRecording(bool recording) {
    recording_ = recording;
    if (!recording)
        return;
    QPointer<ShortcutRecorder> self(this);
    mainQueue_.post([self] {
        // Recording may have been switched off again before this runs, and then the focus must
        // stay where it is.
        if (self && self->recording_ && self->window())
            self->setFocus(Qt::OtherFocusReason);
    });
}

bool ShortcutRecorder::event(QEvent* event) {
    // Tab and Backtab would move the focus away before a key press reaches us.
    if (recording_ && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    // While recording, Ctrl+letter must reach us, not a shortcut of the window.
    if (recording_ && event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt send the combination on as an ordinary key press instead
        // of triggering the shortcut bound to it.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    if (!recording_) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted before the combination is judged, so a refused key does not travel on to the parent
    // widgets. After a refusal recording stays on and waits for the next key.
    event->accept();
    const auto recorded = ShortcutRecording::accept(keysym(*event), macModifiers(event->modifiers()));
    if (!recorded)
        return;
    if (onRecord_)
        onRecord_(recorded->keyCode, recorded->modifiers);
    QPointer<ShortcutRecorder> self(this);
    // The listener hears of the end after this key event has been dealt with, not in the middle of
    // it.
    mainQueue_.post([self] {
        if (!self)
            return;
        self->recording_ = false;
        if (self->onRecordingChanged)
            self->onRecordingChanged(false);
    });
}

// Tries the native value first, then the ranges that can be computed, then the table. The result 0
// means that no symbol is known for the key.
std::uint32_t ShortcutRecorder::keysym(const QKeyEvent& event) {
    if (event.nativeVirtualKey() != 0)
        return event.nativeVirtualKey();
    const int key = event.key();
    if (key >= 0x20 && key <= 0xff)
        return static_cast<std::uint32_t>(key);
    // Both numberings run without gaps over the function keys, so the distance from F1 carries
    // over: F5 gives 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + static_cast<std::uint32_t>(key - Qt::Key_F1);
    static constexpr std::array<std::pair<int, std::uint32_t>, 16> special = {{
        {Qt::Key_Return, 0xff0d},
        {Qt::Key_Enter, 0xff8d},
        {Qt::Key_Tab, 0xff09},
        {Qt::Key_Backtab, 0xfe20},
        {Qt::Key_Backspace, 0xff08},
        {Qt::Key_Escape, 0xff1b},
        {Qt::Key_Insert, 0xff63},
        {Qt::Key_Delete, 0xffff},
        {Qt::Key_Home, 0xff50},
        {Qt::Key_End, 0xff57},
        {Qt::Key_PageUp, 0xff55},
        {Qt::Key_PageDown, 0xff56},
        {Qt::Key_Left, 0xff51},
        {Qt::Key_Up, 0xff52},
        {Qt::Key_Right, 0xff53},
        {Qt::Key_Down, 0xff54},
    }};
    for (const auto& [qtKey, symbol] : special)
        if (qtKey == key)
            return symbol;
    return 0;
}

// Builds the flags one by one, so Ctrl+Shift gives command | shift. Other Qt modifiers, such as
// the keypad one, are dropped.
std::uint64_t ShortcutRecorder::macModifiers(Qt::KeyboardModifiers modifiers) {
    using Flag = GlobalShortcut::ModifierFlag;
    std::uint64_t flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= Flag::command;
    if (modifiers & Qt::MetaModifier)
        flags |= Flag::control;
    if (modifiers & Qt::AltModifier)
        flags |= Flag::option;
    if (modifiers & Qt::ShiftModifier)
        flags |= Flag::shift;
    return flags;
}

}  // namespace kestrine
