/*
 * Reads the desktop's colour scheme from the settings portal once and then listens for changes,
 * passing each result to onChange_. Both paths go through prefersDark(), which yields dark, light
 * or no preference.
 */
#include "gui/style/DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace kestrine {
namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kGroup = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

}  // namespace

DesktopColorScheme::DesktopColorScheme(std::function<void(std::optional<bool>)> onChange, QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus, onChange_ is never called.
    if (!bus.isConnected())
        return;
    // Subscribed before reading, so a change made while the read is under way is not missed.
    bus.connect(kService, kPath, kInterface, "SettingChanged", this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    // Asynchronous, so that a missing or slow portal never holds up start-up.
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
    read << QString(kGroup) << QString(kKey);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusMessage reply = call->reply();
        // An error reply leaves onChange_ uncalled, so the listener keeps what it had.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            onChange_(prefersDark(reply.arguments().first()));
        }
        call->deleteLater();
    });
}

std::optional<bool> DesktopColorScheme::prefersDark(const QVariant& value) {
    QVariant inner = value;
    // Read can wrap the value in a variant within a variant, while the signal's wrapping is
    // already taken off once; the loop strips any depth. A doubly wrapped 1 comes out as 1 and
    // gives true.
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>()) {
        inner = inner.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    // 0 is the portal's "no preference"; unknown numbers are treated the same.
    return std::nullopt;
}

void DesktopColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The signal arrives for every portal setting, so others are filtered out here.
    if (group == kGroup && key == kKey)
        onChange_(prefersDark(value.variant()));
}

}  // namespace kestrine
