#include "gui/shell/TrayItem.h"

#include <QCursor>
#include <QMenu>

#include "core/store/RequestStore.h"
#include "gui/style/SymbolIcons.h"

namespace kestrine {

TrayItem::TrayItem(RequestStore& store, std::function<void(std::optional<QRect>)> activated,
                   std::function<void(StatusItemModel::Action)> menuAction, QObject* parent)
    : QObject(parent), store_(store), menuAction_(std::move(menuAction)) {
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [activated = std::move(activated), this](QSystemTrayIcon::ActivationReason reason) {
                // A second click soon after the first is reported as a double click; it is still a
                // click that toggles the panel.
                const bool click =
                    reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick;
                if (!click || !activated)
                    return;
                const QRect geometry = icon_.geometry();
                // Trays over D-Bus do not say where the icon is; the pointer is on it.
                activated(geometry.isValid() && !geometry.isEmpty() ? geometry
                                                                    : QRect(QCursor::pos(), QSize(0, 0)));
            });
    subscription_ = store_.subscribe([this] { refresh(); });
    refresh();
    icon_.show();
}

TrayItem::~TrayItem() {
    store_.unsubscribe(subscription_);
    delete menu_;
}

void TrayItem::refresh() {
    const std::string wanted = StatusItemModel::iconSymbol(store_.isMuted(), store_.badgeCount());
    if (wanted != symbol_) {
        symbol_ = wanted;
        QIcon icon;
        // Drawn at the sizes trays ask for. Desktop panels are light or dark whatever our own
        // appearance, so the bell is light inside a dark outline, readable on either.
        for (const int size : {16, 22, 24, 32, 48, 64})
            icon.addPixmap(SymbolIcons::outlinedPixmap(symbol_, QColor(0xf2, 0xf2, 0xf2),
                                                       QColor(0x1c, 0x1c, 0x1c, 220), size));
        icon_.setIcon(icon);
    }
    const bool portAlarm = store_.foreignPortHolder().has_value();
    const QString tip = QString::fromStdString(StatusItemModel::toolTip(store_.foreignPortHolder()));
    if (icon_.toolTip() != tip)
        icon_.setToolTip(tip);
    // Only the mute entry's title and the port alarm depend on the store; the menu is not rebuilt
    // while it may be open.
    if (menu_ && (menuShowsMuted_ != store_.isMuted() || menuShowsPortAlarm_ != portAlarm))
        rebuildMenu();
}

void TrayItem::installMenu() {
    if (!menu_)
        menu_ = new QMenu;
    rebuildMenu();
    icon_.setContextMenu(menu_);
}

void TrayItem::rebuildMenu() {
    menu_->clear();
    menuShowsMuted_ = store_.isMuted();
    menuShowsPortAlarm_ = store_.foreignPortHolder().has_value();
    for (const auto& entry : StatusItemModel::menu(store_.isMuted(), store_.foreignPortHolder())) {
        if (entry.action == StatusItemModel::Action::separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QString::fromStdString(entry.title));
        if (!entry.shortcut.empty())
            action->setShortcut(QKeySequence(QString::fromStdString(entry.shortcut)));
        const StatusItemModel::Action which = entry.action;
        connect(action, &QAction::triggered, this, [this, which] {
            if (menuAction_)
                menuAction_(which);
        });
    }
}

}  // namespace kestrine
