#pragma once

#include <QPalette>
#include <memory>

#include "core/prefs/BodyStyleSettings.h"

namespace kestrine {

class DesktopColorScheme;

// Switches the whole application between light and dark at once. Qt 6.4 has no call to force a
// colour scheme, so the application runs the Fusion style with a light or a dark palette of our own;
// "system" picks the one that matches the desktop: its stated preference when the desktop announces
// one, else the lightness of the palette the platform gave us at start-up. Every widget receives the
// palette change and redraws.
class AppearanceController {
public:
    // Call once the QApplication exists, before the first palette change.
    AppearanceController();
    ~AppearanceController();

    // Makes `settings` apply its appearance through this controller, now and on every change. The
    // controller lives as long as the application.
    void install(BodyStyleSettings& settings);

    void apply(BodyStyleSettings::Appearance appearance);

    // Starts following the desktop's announced preference (the settings portal on Linux desktops).
    void followDesktop();

    bool desktopPrefersDark() const { return desktopPrefersDark_; }
    // For a desktop that announces a change of its colour scheme while we run.
    void setDesktopPrefersDark(bool dark);

private:
    bool platformPaletteIsDark_ = false;
    bool desktopPrefersDark_ = false;
    std::unique_ptr<DesktopColorScheme> desktop_;
    BodyStyleSettings::Appearance current_ = BodyStyleSettings::Appearance::system;
};

}  // namespace kestrine
