#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/shell/StatusItemModel.h"

namespace kestrine {

class BodyStyleSettings;
class ContentView;
class NotificationService;
class PanelActions;
class PanelKeyFilter;
class PanelWindow;
class RequestStore;
class TrayItem;
class UpdateSource;

// The application's shell: the tray item, the panel window and the keys that belong to the whole app
// (Escape closes the panel, Ctrl+, opens the settings). Every way of opening or closing the panel
// (tray click, shortcut, Escape, the panel's close button, the store's dismiss) goes through
// togglePanel or closePanel.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    struct Services {
        RequestStore* store = nullptr;
        PanelActions* actions = nullptr;
        BodyStyleSettings* bodyStyle = nullptr;
        UpdateSource* updates = nullptr;
        std::function<std::string()> shortcutDescription;
        std::function<void()> openSettings;
        // Where the quit note goes as a banner; may be null.
        NotificationService* banners = nullptr;
        // The service manager's socket started this copy and will start the next.
        bool startedOnHook = false;
    };

    // Long enough for the quit note's banner to leave over D-Bus before the process ends.
    static constexpr int kQuitDelayMs = 300;

    // Within this many milliseconds of the panel hiding itself on a click outside it, a tray click is
    // the same click arriving late and must not reopen it.
    static constexpr int kReopenGuardMs = 400;

    AppDelegate(Services services, ContentView* content, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Installs the keys, the store's dismiss and, a second later, the tray's menu.
    void start();

    // `anchor`: where the tray was clicked; absent for the shortcut, which uses the tray's last known
    // place or the pointer.
    void togglePanel(std::optional<QRect> anchor = std::nullopt, bool fromTray = false);
    void closePanel();
    bool isPanelOpen() const;
    // Brings an open panel back to the front (after a typed answer moved the focus away).
    void activatePanel();

    PanelWindow* window() const { return window_; }
    TrayItem* tray() const { return tray_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPanel(std::optional<QRect> anchor);
    void menuAction(StatusItemModel::Action action);
    void showAlert(const QString& title, const QString& text);
    void quit();

    Services services_;
    PanelWindow* window_;
    std::unique_ptr<TrayItem> tray_;
    std::unique_ptr<PanelKeyFilter> panelKeys_;
    std::optional<QRect> lastTrayAnchor_;
};

}  // namespace kestrine
