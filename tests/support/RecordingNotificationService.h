#pragma once

#include <map>
#include <vector>

#include "core/shell/NotificationService.h"

namespace kestrine::test {

// Keeps every banner posted and every withdrawal, and lets a test press a banner's buttons.
class RecordingNotificationService final : public NotificationService {
public:
    Handle post(const DesktopNotification& notification) override {
        posted.push_back(notification);
        const Handle handle = ++lastHandle;
        open[handle] = notification;
        return handle;
    }
    void withdraw(Handle handle) override {
        withdrawn.push_back(handle);
        open.erase(handle);
    }

    void invoke(Handle handle, const std::string& key) {
        if (onAction)
            onAction(handle, key);
    }

    std::vector<DesktopNotification> posted;
    std::vector<Handle> withdrawn;
    std::map<Handle, DesktopNotification> open;
    Handle lastHandle = 0;
};

}  // namespace kestrine::test
