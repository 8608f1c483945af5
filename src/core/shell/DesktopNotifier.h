#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/shell/NotificationService.h"

namespace kestrine {

class AppDefaults;
struct NotificationEntry;
class PanelActions;
class PendingRequest;
class RequestStore;

// Desktop banners for what the store receives, while prefs::macOSNotificationsEnabled is on: a new
// permission request with Allow and Deny buttons that answer it as the panel's buttons do, and the
// passive notifications (task completed, tool error, session ended). A banner is taken down as soon
// as its request or notification leaves the store, however that happened. Questions and plans need
// the panel's form, so their banners only open the panel.
class DesktopNotifier {
public:
    static constexpr std::size_t kArgumentLimit = 200;

    DesktopNotifier(RequestStore& store, PanelActions& actions, AppDefaults& defaults,
                    NotificationService& service);
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // A click on the banner itself: bring the panel up.
    std::function<void()> onShowPanel;

    // What a banner says; public for the tests of its wording.
    static DesktopNotification bannerFor(const PendingRequest& request, const RequestStore& store);
    static DesktopNotification bannerFor(const NotificationEntry& entry, const RequestStore& store);

private:
    void storeChanged();
    void actionInvoked(NotificationService::Handle handle, const std::string& key);
    void forget(NotificationService::Handle handle);
    bool enabled() const;

    RequestStore& store_;
    PanelActions& actions_;
    AppDefaults& defaults_;
    NotificationService& service_;
    int subscription_ = 0;

    // The ids in the store at the last change: anything not among them is new.
    std::set<std::string> knownRequests_;
    std::set<std::string> knownNotifications_;
    // Store item id → its banner, for the banners still up.
    std::map<std::string, NotificationService::Handle> requestBanners_;
    std::map<std::string, NotificationService::Handle> notificationBanners_;
};

}  // namespace kestrine
