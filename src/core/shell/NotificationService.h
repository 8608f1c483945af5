#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestrine {

// One banner for the desktop's notification service.
struct DesktopNotification {
    std::string summary;
    std::string body;  // plain text; the backend escapes it where the service reads markup
    // Action keys and their button labels, in order. "default" is the click on the banner itself.
    std::vector<std::pair<std::string, std::string>> actions;
    // Stays until withdrawn: a banner that stands for a waiting request must not time out before it.
    bool persistent = false;
};

// The desktop's notification service. Posting never blocks and never fails loudly: without a service
// nothing is shown and nothing else changes.
class NotificationService {
public:
    using Handle = std::uint64_t;

    virtual ~NotificationService() = default;

    // A handle of our own for the banner, valid at once (the service's id may arrive later).
    virtual Handle post(const DesktopNotification& notification) = 0;
    // Takes the banner down; an unknown or closed handle is ignored.
    virtual void withdraw(Handle handle) = 0;

    // The user invoked one of the actions of a banner we posted. Never called for another program's
    // banners.
    std::function<void(Handle handle, const std::string& actionKey)> onAction;
    // The banner is gone (closed by the user, expired or withdrawn); its handle is no longer used.
    std::function<void(Handle handle)> onClosed;
};

}  // namespace kestrine
