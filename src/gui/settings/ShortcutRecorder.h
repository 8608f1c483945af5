#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class QKeyEvent;

namespace kestrine {

class MainQueue;

// An invisible, focusable view behind the General tab that catches the next key combination while
// recording is on. Only a combination with Ctrl or Super (the Command and Control flags) counts;
// every other key is swallowed while recording, and passed on untouched when not. Delivers the macOS
// key code and flags the preferences store.
class ShortcutRecorder : public QWidget {
    Q_OBJECT

public:
    using RecordAction = std::function<void(int keyCode, std::uint64_t modifiers)>;

    ShortcutRecorder(MainQueue& mainQueue, RecordAction onRecord, QWidget* parent = nullptr);

    bool isRecording() const { return recording_; }
    // Turning recording on takes the keyboard focus, from the event loop.
    void setRecording(bool recording);
    // Told when recording ends by itself after a delivery.
    std::function<void(bool recording)> onRecordingChanged;

    // The X keysym of the key pressed: X11 hands it over as it is; elsewhere Qt's key code is the
    // same number for Latin-1 keys, and the special keys are looked up.
    static std::uint32_t keysym(const QKeyEvent& event);
    // Ctrl is Command, Super is Control, Alt is Option.
    static std::uint64_t macModifiers(Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    MainQueue& mainQueue_;
    RecordAction onRecord_;
    bool recording_ = false;
};

}  // namespace kestrine
