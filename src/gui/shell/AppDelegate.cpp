/*
 * Ties the tray item, the panel window and the application's services together. Tray clicks and
 * other toggles go through togglePanel(), which either dismisses the panel or has openPanel()
 * size, place and show it, while menu choices arrive in menuAction(). Construction creates the
 * window and the tray item; start() must follow to connect the key filters and the store's dismiss
 * callback, and the destructor undoes those connections.
 */
#include "gui/shell/AppDelegate.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "core/prefs/BodyStyleSettings.h"
#include "core/prefs/HookPort.h"
#include "core/shell/NotificationService.h"
#include "core/shell/PanelPlacement.h"
#include "core/store/RequestStore.h"
#include "core/update/UpdateSource.h"
#include "core/util/Log.h"
#include "gui/panel/ContentView.h"
#include "gui/panel/PanelKeyFilter.h"
#include "gui/shell/PanelWindow.h"
#include "gui/shell/TrayItem.h"

namespace kestrine {
namespace {

// Passes on width and height rather than the right and bottom edges, because QRect::right() is one
// less than x + width: for x 10 and width 20 it is 29.
PanelPlacement::Rect toRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

}  // namespace

AppDelegate::AppDelegate(Services services, ContentView* content, QObject* parent)
    : QObject(parent), services_(std::move(services)), window_(new PanelWindow(content)) {
    tray_ = std::make_unique<TrayItem>(
        *services_.store, [this](std::optional<QRect> anchor) { togglePanel(anchor, true); },
        [this](StatusItemModel::Action action) { menuAction(action); });
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        Log::line("No system tray found: open the panel with the shortcut or `kestrine toggle`");
    }
}

// The filters and the store's callback point into this object, so they are taken away before the
// window is deleted and the members go.
AppDelegate::~AppDelegate() {
    qApp->removeEventFilter(this);
    if (panelKeys_)
        qApp->removeEventFilter(panelKeys_.get());
    services_.store->onDismissPanel = nullptr;
    delete window_;
}

void AppDelegate::start() {
    panelKeys_ = std::make_unique<PanelKeyFilter>(window_->content());
    qApp->installEventFilter(panelKeys_.get());
    // Qt asks the filter installed last first, so this object sees a key before panelKeys_ does,
    // and a key it consumes does not get there.
    qApp->installEventFilter(this);
    services_.store->onDismissPanel = [this] {
        if (isPanelOpen())
            closePanel();
    };
    // Tied to this object, so the timer is dropped if the delegate is destroyed within that
    // second.
    QTimer::singleShot(1000, this, [this] { tray_->installMenu(); });
}

bool AppDelegate::isPanelOpen() const {
    return window_->isVisible();
}

void AppDelegate::togglePanel(std::optional<QRect> anchor, bool fromTray) {
    if (isPanelOpen()) {
        closePanel();
        return;
    }
    if (fromTray) {
        // A click on the tray icon can take the focus from the panel and hide it before the click
        // is reported here. Without this check that click would find the panel closed and open it
        // again. A negative time does not block the opening.
        const qint64 sinceHide = window_->msSinceAutoHide();
        if (sinceHide >= 0 && sinceHide < kReopenGuardMs)
            return;
        // Remembered so that a later toggle without an anchor, such as one from the menu, opens
        // the panel at the same place. A tray click that brings no rectangle clears it.
        lastTrayAnchor_ = anchor;
    }
    openPanel(anchor ? anchor : lastTrayAnchor_);
}

void AppDelegate::closePanel() {
    window_->dismiss();
}

void AppDelegate::openPanel(std::optional<QRect> anchor) {
    // With neither a given nor a remembered anchor the panel opens at the mouse pointer, treated
    // as an empty rectangle.
    if (!anchor)
        anchor = QRect(QCursor::pos(), QSize(0, 0));
    QScreen* screen = QGuiApplication::screenAt(anchor->center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QSize size = window_->content()->panelSize();
    QPoint topLeft(0, 0);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Cuts the panel to the free area before placing it, so the position is worked out for the
        // size really used. A 400 by 900 panel in an area of 1366 by 728 becomes 400 by 728.
        const QSize fitted = size.boundedTo(area.size());
        const auto place = PanelPlacement::place(services_.bodyStyle->panelPosition(), fitted.width(),
                                                 fitted.height(), toRect(area), toRect(*anchor));
        topLeft = QPoint(place.x, place.y);
        window_->resize(fitted);
    } else {
        // With no screen to measure, the panel keeps its full size and goes to 0, 0.
        window_->resize(size);
    }
    window_->move(topLeft);
    window_->show();
    window_->content()->contentShown();
    // Has to come after show(), since activatePanel() does nothing while the panel is hidden.
    activatePanel();
}

void AppDelegate::activatePanel() {
    if (!isPanelOpen())
        return;
    window_->raise();
    window_->activateWindow();
}

// Installed on the application, so it sees the events of all its objects; everything but key
// presses sent to widgets is passed on. Returning true ends the delivery of the key.
bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tests for Ctrl among the modifiers, so further ones may be held too. The key is consumed
    // even if no openSettings callback is set.
    if (key->key() == Qt::Key_Comma && (key->modifiers() & Qt::ControlModifier)) {
        if (services_.openSettings)
            services_.openSettings();
        return true;
    }
    // Escape in a text field belongs to the field (it leaves renaming); anywhere else it closes.
    if (key->key() == Qt::Key_Escape && !PanelKeyFilter::focusIsInEditableText() && isPanelOpen()) {
        closePanel();
        return true;
    }
    return false;
}

void AppDelegate::menuAction(StatusItemModel::Action action) {
    using Action = StatusItemModel::Action;
    switch (action) {
        // togglePanel() would close a panel that is already open and take the card away with it,
        // hence the check.
        case Action::showPortProblem:
            // The card at the top of the panel says what to do.
            if (!isPanelOpen())
                togglePanel();
            break;
        case Action::toggleMute:
            services_.store->setMuted(!services_.store->isMuted());
            break;
        case Action::openSettings:
            if (services_.openSettings)
                services_.openSettings();
            break;
        case Action::showWhatsNew:
            togglePanel();
            services_.store->setShowWhatsNewFromMenu(true);
            break;
        case Action::checkForUpdates:
            services_.updates->checkForUpdate([this](std::optional<UpdateSource::UpdateInfo> update) {
                if (update) {
                    // The panel opens on the banner that offers it.
                    services_.store->setAvailableUpdate(*update);
                    togglePanel();
                    return;
                }
                showAlert(StatusItemModel::noUpdatesTitle,
                          QString::fromStdString(StatusItemModel::noUpdatesText()));
            });
            break;
        case Action::showAbout:
            showAlert(StatusItemModel::title,
                      QString::fromStdString(StatusItemModel::aboutText(
                          services_.shortcutDescription ? services_.shortcutDescription() : std::string(),
                          HookPort::current())));
            break;
        case Action::quit:
            quit();
            break;
        // A separator is an entry without an effect, listed so that the switch names it.
        case Action::separator:
            break;
    }
}

void AppDelegate::quit() {
    // Quitting is what the user asked for, so nothing asks again; they are told what the hooks meet
    // meanwhile, in the log and, where the desktop shows banners, in one.
    const std::string note = StatusItemModel::quitNote(services_.startedOnHook);
    Log::line(std::string(StatusItemModel::quitTitle) + ": " + note);
    // With banners, the exit waits for kQuitDelayMs so that the message can go out before the
    // process ends. The timer hangs on qApp, not on this object, and fires even if the delegate is
    // gone by then.
    if (services_.banners) {
        services_.banners->post(DesktopNotification{StatusItemModel::quitTitle, note, {}, false});
        QTimer::singleShot(kQuitDelayMs, qApp, &QApplication::quit);
        return;
    }
    QApplication::quit();
}

void AppDelegate::showAlert(const QString& title, const QString& text) {
    // The title is given twice, as the window's title and as the main line, so it can be read
    // where the desktop shows no title on dialogs.
    QMessageBox box(QMessageBox::Information, title, title, QMessageBox::Ok);
    box.setInformativeText(text);
    box.setTextFormat(Qt::PlainText);
    // Blocks the caller until the box is closed, while a nested event loop keeps the rest of the
    // application running.
    box.exec();
}

}  // namespace kestrine
