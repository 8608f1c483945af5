/*
 * Creates the settings window on the first request and brings the same one back on later requests.
 * The window has no parent widget, so this object owns it, and the container inside works on the
 * context stored here.
 */
#include "gui/settings/SettingsWindowController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "gui/settings/SettingsContainerView.h"

namespace kestrine {

SettingsWindowController::SettingsWindowController(SettingsContext context) : context_(std::move(context)) {}

SettingsWindowController::~SettingsWindowController() {
    // Runs before the members are destroyed, so the container goes while the context_ it refers to
    // still exists. If the window is already gone, the QPointer is null and the delete does
    // nothing.
    delete window_;
}

void SettingsWindowController::showSettings() {
    if (!window_) {
        // Kept above ordinary windows, like the panel it is opened from; closing only hides it.
        window_ = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                           Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
        window_->setObjectName("settingsWindow");
        window_->setWindowTitle("Kestrine Settings");
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_->setFixedSize(kWidth, kHeight);
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        container_ = new SettingsContainerView(context_);
        layout->addWidget(container_);
        // Done just once, at creation, so later calls leave the window where the user moved it. In
        // an available area of 1920 by 1040 at the origin, the 600 by 640 window gets its top left
        // corner at 660, 200.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), window_->size());
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
    }
    window_->show();
    // Brings the window back if it was minimised, which show() alone would not do.
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

}  // namespace kestrine
