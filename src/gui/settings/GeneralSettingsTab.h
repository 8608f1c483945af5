/*
 * Declares the general settings tab, which keeps its hook state and widget pointers here so that
 * the section builders, the button handlers and the recorder's callback can share them. The
 * widgets are made by the constructor, most of them through the section builders.
 */
#pragma once

#include <QString>

#include "core/util/Status.h"
#include "gui/settings/SettingsContext.h"
#include "gui/settings/SettingsTab.h"

class QPushButton;
class QSpinBox;

namespace kestrine {

class RoundedBox;
class ShortcutRecorder;
class StatusRow;
class StyledLabel;

// Claude Code's hooks and auto mode, the global shortcut and starting at login.
class GeneralSettingsTab : public SettingsTab {
    Q_OBJECT

public:
    static constexpr int kSuccessSeconds = 3;

    explicit GeneralSettingsTab(SettingsContext& context, QWidget* parent = nullptr);

    ShortcutRecorder* recorder() const { return recorder_; }

private:
    QWidget* hooksSection();
    QWidget* shortcutSection();
    void pressHookButton();
    void portChanged(int port);
    void hookOutcome(const Status& result, bool installedAfter);
    void showHookState();
    void setRecording(bool recording);
    void recorded(int keyCode, std::uint64_t modifiers);

    // Held by reference, so the context must outlive the tab.
    SettingsContext& context_;
    // Changed only by a hook action that succeeded.
    bool installed_;
    // True while the success text is on show; further successes then start no second timer.
    bool showSuccess_ = false;
    int successGeneration_ = 0;
    bool isRecording_ = false;

    StatusRow* hookStatus_ = nullptr;
    QPushButton* removeHooks_ = nullptr;
    QPushButton* installHooks_ = nullptr;
    StyledLabel* hookError_ = nullptr;
    StyledLabel* hookSuccess_ = nullptr;
    QSpinBox* port_ = nullptr;

    RoundedBox* shortcutBox_ = nullptr;
    StyledLabel* shortcutLabel_ = nullptr;
    QPushButton* change_ = nullptr;
    StyledLabel* recordingHint_ = nullptr;
    StyledLabel* shortcutError_ = nullptr;
    // Null while the sections are being built; setRecording() checks for that.
    ShortcutRecorder* recorder_ = nullptr;
};

}  // namespace kestrine
