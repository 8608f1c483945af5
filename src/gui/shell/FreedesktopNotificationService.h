#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/shell/NotificationService.h"

namespace kestrine {

// Banners through the desktop's notification server (org.freedesktop.Notifications on the session
// bus). Every call is asynchronous, so a slow or missing server never holds up the main thread. Main
// thread only.
class FreedesktopNotificationService final : public QObject, public NotificationService {
    Q_OBJECT

public:
    explicit FreedesktopNotificationService(QDBusConnection bus = QDBusConnection::sessionBus(),
                                            QObject* parent = nullptr);

    Handle post(const DesktopNotification& notification) override;
    void withdraw(Handle handle) override;

private slots:
    // Broadcast to every client of the server: only the ids of our own banners are acted on.
    void actionInvoked(uint id, const QString& key);
    void notificationClosed(uint id, uint reason);

private:
    void capabilitiesArrived(QStringList capabilities);
    void send(Handle handle, const DesktopNotification& notification);
    void unavailable(const QString& why);

    QDBusConnection bus_;
    Handle lastHandle_ = 0;
    // Banners posted before the server said what it can show (markup, buttons) wait for the answer.
    std::optional<QStringList> capabilities_;
    std::vector<std::pair<Handle, DesktopNotification>> waiting_;
    // Sent, the server's id not back yet; and those withdrawn meanwhile.
    std::set<Handle> sending_;
    std::set<Handle> withdrawnWhileSending_;
    std::map<Handle, uint> shown_;
    bool reportedUnavailable_ = false;
};

}  // namespace kestrine
