/*
 * Shows banners through a D-Bus notification server and keeps the link between the caller's
 * handles and the ids the server assigns. The constructor asks what the server can show; until the
 * answer comes, post() parks banners in waiting_, and capabilitiesArrived() sends them in posting
 * order. A handle sits in sending_ until the server's id returns, then in shown_ until it is
 * withdrawn or the server reports it closed. The first error reply sets reportedUnavailable_, and
 * from then on post() hands out handles without sending.
 */
#include "gui/shell/FreedesktopNotificationService.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "core/util/Log.h"

namespace kestrine {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

// A server that reads markup would otherwise draw "<b>" in a command as bold, or hide it.
QString escaped(const std::string& text, bool markup) {
    const QString plain = QString::fromStdString(text);
    return markup ? plain.toHtmlEscaped() : plain;
}

}  // namespace

FreedesktopNotificationService::FreedesktopNotificationService(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    // Naming the service makes the bus deliver these signals only from the server that owns the name,
    // never from another client that emits look-alikes.
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));

    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QStringList> reply = *finished;
        // Without an answer nothing would ever send the parked banners, so they are dropped.
        if (reply.isError()) {
            unavailable(reply.error().message());
            waiting_.clear();
            return;
        }
        capabilitiesArrived(reply.value());
    });
}

void FreedesktopNotificationService::capabilitiesArrived(QStringList capabilities) {
    // Set before the loop, because send() dereferences capabilities_. The parked list is moved out
    // so that the loop walks a list of its own.
    capabilities_ = std::move(capabilities);
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto& [handle, notification] : waiting)
        send(handle, notification);
}

// Logs only the first failure; the flag also turns later posts into no-ops.
void FreedesktopNotificationService::unavailable(const QString& why) {
    if (reportedUnavailable_)
        return;
    reportedUnavailable_ = true;
    Log::line("Desktop notifications are not available: " + why.toStdString());
}

// Returns a handle at once in every case, counting up from 1, so the caller can pass it to
// withdraw() without knowing whether the banner was parked, sent or dropped.
NotificationService::Handle FreedesktopNotificationService::post(const DesktopNotification& notification) {
    const Handle handle = ++lastHandle_;
    if (reportedUnavailable_)
        return handle;
    if (capabilities_)
        send(handle, notification);
    else
        waiting_.emplace_back(handle, notification);
    return handle;
}

// Must run only once capabilities_ holds a value.
void FreedesktopNotificationService::send(Handle handle, const DesktopNotification& notification) {
    const bool markup = capabilities_->contains(QStringLiteral("body-markup"));
    QStringList actions;
    if (capabilities_->contains(QStringLiteral("actions"))) {
        // The protocol takes buttons as one flat list of key, label, key, label: two actions make
        // four strings.
        for (const auto& [key, label] : notification.actions)
            actions << QString::fromStdString(key) << QString::fromStdString(label);
    }
    QVariantMap hints;
    // uchar travels as a D-Bus byte, the type the protocol gives urgency; a plain int would go out
    // as a 32-bit integer.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue<uchar>(1));  // normal: never past do-not-disturb
    // The app plays its own sound for the same event, respecting mute.
    hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage message = call(QStringLiteral("Notify"));
    // The order and types of these arguments are fixed by the protocol. The 0 after the name asks
    // for a new banner instead of replacing one. The last argument is the timeout: 0 never
    // expires, -1 leaves it to the server. Only the body may hold markup, so the summary is not
    // escaped.
    message << QStringLiteral("Kestrine") << uint(0) << QString()
            << QString::fromStdString(notification.summary) << escaped(notification.body, markup) << actions
            << hints << int(notification.persistent ? 0 : -1);
    sending_.insert(handle);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, handle](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                sending_.erase(handle);
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    unavailable(reply.error().message());
                    withdrawnWhileSending_.erase(handle);
                    return;
                }
                // erase() returns 1 when withdraw() came before this reply. The id needed to close
                // the banner is known only now, so it is closed here and never enters shown_.
                if (withdrawnWhileSending_.erase(handle)) {
                    QDBusMessage close = call(QStringLiteral("CloseNotification"));
                    close << reply.value();
                    bus_.asyncCall(close);
                    return;
                }
                shown_[handle] = reply.value();
            });
}

// A handle is looked for in each state it can be in: parked, it is simply removed; on its way, it
// is marked for the reply to close; shown, it is closed by the server's id. An unknown handle does
// nothing.
void FreedesktopNotificationService::withdraw(Handle handle) {
    std::erase_if(waiting_, [handle](const auto& entry) { return entry.first == handle; });
    if (sending_.count(handle)) {
        withdrawnWhileSending_.insert(handle);
        return;
    }
    const auto it = shown_.find(handle);
    if (it == shown_.end())
        return;
    QDBusMessage close = call(QStringLiteral("CloseNotification"));
    close << it->second;
    // Forgotten before the server confirms, so the NotificationClosed that follows matches nothing
    // and onClosed does not run for our own withdrawals.
    shown_.erase(it);
    bus_.asyncCall(close);
}

void FreedesktopNotificationService::actionInvoked(uint id, const QString& key) {
    for (const auto& [handle, shownId] : shown_) {
        if (shownId != id)
            continue;
        // Copies: the handler may withdraw this very banner.
        const Handle ours = handle;
        if (onAction)
            onAction(ours, key.toStdString());
        // The handler may have changed shown_, so the loop must not go on.
        return;
    }
}

// The reason is ignored: expiry and dismissal by the user are reported alike.
void FreedesktopNotificationService::notificationClosed(uint id, uint) {
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        if (it->second != id)
            continue;
        // Copied and erased first, so that onClosed finds the banner already gone and may post or
        // withdraw freely.
        const Handle handle = it->first;
        shown_.erase(it);
        if (onClosed)
            onClosed(handle);
        return;
    }
}

}  // namespace kestrine
