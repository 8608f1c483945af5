#pragma once

#include <QPointer>
#include <QWidget>

#include "gui/settings/SettingsContext.h"

namespace kestrine {

class SettingsContainerView;

// The one settings window: made the first time it is asked for and kept, closed only by hiding, so
// that it opens again on the tab it showed.
class SettingsWindowController {
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 640;

    explicit SettingsWindowController(SettingsContext context);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // Shows the window (making it the first time) in front of every other window, with the keyboard.
    void showSettings();

    QWidget* window() const { return window_; }
    SettingsContainerView* container() const { return container_; }

private:
    SettingsContext context_;
    QPointer<QWidget> window_;
    SettingsContainerView* container_ = nullptr;
};

}  // namespace kestrine
