/*
 * Chooses between the light and the dark palette from two inputs, the appearance setting and the
 * desktop's preference. A change of either ends in apply(), which sets the palette for the whole
 * application.
 */
#include "gui/style/AppearanceController.h"

#include <QApplication>
#include <QStyleFactory>

#include "gui/style/DesktopColorScheme.h"
#include "gui/style/Theme.h"

namespace kestrine {

// The platform's palette is read before the style and palette are replaced. Lightness runs from 0
// to 255, so 128 splits it in the middle.
AppearanceController::AppearanceController()
    : platformPaletteIsDark_(QGuiApplication::palette().color(QPalette::Window).lightness() < 128),
      desktopPrefersDark_(platformPaletteIsDark_) {
    // Native styles draw some controls from the desktop theme and ignore our palette; Fusion
    // draws everything from the palette.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

AppearanceController::~AppearanceController() = default;

void AppearanceController::followDesktop() {
    desktop_ = std::make_unique<DesktopColorScheme>([this](std::optional<bool> prefersDark) {
        // With no stated preference, the start-up palette decides.
        setDesktopPrefersDark(prefersDark.value_or(platformPaletteIsDark_));
    });
}

void AppearanceController::install(BodyStyleSettings& settings) {
    settings.setAppearanceApplier([this](BodyStyleSettings::Appearance appearance) { apply(appearance); });
}

void AppearanceController::apply(BodyStyleSettings::Appearance appearance) {
    current_ = appearance;
    bool dark = desktopPrefersDark_;
    if (appearance == BodyStyleSettings::Appearance::light)
        dark = false;
    if (appearance == BodyStyleSettings::Appearance::dark)
        dark = true;
    QApplication::setPalette(dark ? Theme::darkPalette() : Theme::lightPalette());
}

void AppearanceController::setDesktopPrefersDark(bool dark) {
    desktopPrefersDark_ = dark;
    // An explicit light or dark stays; the new preference is stored for a later return to system.
    if (current_ == BodyStyleSettings::Appearance::system)
        apply(current_);
}

}  // namespace kestrine
