#pragma once

#include <QObject>
#include <QRect>
#include <QSystemTrayIcon>
#include <functional>
#include <optional>

#include "core/shell/StatusItemModel.h"

class QMenu;

namespace kestrine {

class RequestStore;

// The icon in the system tray: its symbol follows the store (muted, something pending, quiet), a left
// click asks for the panel, and the context menu offers the app's commands.
class TrayItem : public QObject {
    Q_OBJECT

public:
    // `activated` receives where the click happened: the icon's rectangle when the tray tells it,
    // else the pointer's position.
    TrayItem(RequestStore& store, std::function<void(std::optional<QRect> anchor)> activated,
             std::function<void(StatusItemModel::Action)> menuAction, QObject* parent = nullptr);
    ~TrayItem() override;

    QSystemTrayIcon& icon() { return icon_; }
    const std::string& symbol() const { return symbol_; }
    // Builds the context menu; the app does this a second after launch.
    void installMenu();
    QMenu* menu() const { return menu_; }

private:
    void refresh();
    void rebuildMenu();

    RequestStore& store_;
    std::function<void(StatusItemModel::Action)> menuAction_;
    QSystemTrayIcon icon_;
    std::string symbol_;
    QMenu* menu_ = nullptr;
    bool menuShowsMuted_ = false;
    bool menuShowsPortAlarm_ = false;
    int subscription_;
};

}  // namespace kestrine
