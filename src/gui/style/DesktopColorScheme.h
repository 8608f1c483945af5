#pragma once

#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

class QDBusVariant;

namespace kestrine {

// The desktop's light/dark preference as the freedesktop settings portal announces it
// (org.freedesktop.appearance color-scheme), read once at start and followed while we run. Where no
// portal answers, nothing is reported and the caller keeps its own judgement.
class DesktopColorScheme : public QObject {
    Q_OBJECT

public:
    // `onChange` receives true for a dark preference, false for a light one, and nothing when the
    // desktop states no preference.
    explicit DesktopColorScheme(std::function<void(std::optional<bool> prefersDark)> onChange,
                                QObject* parent = nullptr);

    // The portal's value, plain or wrapped in one or more variants (older portals wrap it twice):
    // 1 prefers dark, 2 prefers light, anything else no preference.
    static std::optional<bool> prefersDark(const QVariant& value);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    std::function<void(std::optional<bool>)> onChange_;
};

}  // namespace kestrine
