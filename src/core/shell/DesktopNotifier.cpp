/*
 * Mirrors the request store as desktop banners. On every store change the current ids are compared
 * with those of the previous pass: new ones may get a banner, and banners whose id has gone are
 * withdrawn. Two maps lead from an id to the handle of its banner, and a button press is traced
 * back through them to the pending request, which PanelActions then answers. The constructor hooks
 * into both the store and the notification service, and the destructor undoes both.
 */
#include "core/shell/DesktopNotifier.h"

#include <vector>

#include "core/models/NotificationEntry.h"
#include "core/models/PendingRequest.h"
#include "core/panel/PanelActions.h"
#include "core/panel/RequestDetailState.h"
#include "core/panel/RevealedText.h"
#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "core/store/RequestStore.h"
#include "core/util/Utf8.h"

namespace kestrine {

namespace {

// The input key that says what a tool call will do, for the tools that have one.
std::string mainArgument(const PendingRequest& request) {
    // The order is the priority: an input with both `command` and `description` gives the command.
    // A key whose value is not a string is passed over and the search goes on.
    static const char* const keys[] = {"command", "file_path", "notebook_path", "url",
                                       "query",   "pattern",   "description"};
    for (const char* key : keys) {
        const auto it = request.toolInput.find(key);
        if (it != request.toolInput.end() && it->second.value().is_string())
            return it->second.value().get<std::string>();
    }
    return {};
}

// The limit counts code points, not bytes, so a multi-byte character is not cut in two. The dots
// come on top: with a limit of 5, "abcdefg" becomes "abcde...", while "abcde" stays as it is.
std::string shortened(const std::string& text, std::size_t limit) {
    if (Utf8::codePointCount(text) <= limit)
        return text;
    return std::string(Utf8::firstCodePoints(text, limit)) + "...";
}

}  // namespace

DesktopNotifier::DesktopNotifier(RequestStore& store, PanelActions& actions, AppDefaults& defaults,
                                 NotificationService& service)
    : store_(store), actions_(actions), defaults_(defaults), service_(service) {
    // What is already in the store when we start was announced (or not) before.
    for (const auto& request : store_.pendingRequests())
        knownRequests_.insert(request->id);
    for (const auto& entry : store_.notifications())
        knownNotifications_.insert(entry.id);
    service_.onAction = [this](NotificationService::Handle handle, const std::string& key) {
        actionInvoked(handle, key);
    };
    service_.onClosed = [this](NotificationService::Handle handle) { forget(handle); };
    // Subscribing comes last, so that storeChanged finds both sets of known ids already filled.
    subscription_ = store_.subscribe([this] { storeChanged(); });
}

// The subscription and both callbacks capture `this`, while the store and the service are only
// references and may live on; left in place, they would call into a destroyed object.
DesktopNotifier::~DesktopNotifier() {
    store_.unsubscribe(subscription_);
    service_.onAction = nullptr;
    service_.onClosed = nullptr;
}

// Asked anew at each use, so a changed preference counts from the next new entry on.
bool DesktopNotifier::enabled() const {
    return defaults_.get(prefs::macOSNotificationsEnabled);
}

DesktopNotification DesktopNotifier::bannerFor(const PendingRequest& request, const RequestStore& store) {
    DesktopNotification banner;
    banner.summary = store.projectName(request.sessionId, request.cwd);
    banner.persistent = true;
    if (RequestDetailState::isQuestion(request.toolName)) {
        banner.body = "Has a question for you";
    } else if (RequestDetailState::isPlan(request.toolName)) {
        banner.body = "Has a plan for you to review";
    } else {
        banner.body = RequestDetailState::permissionDescription(request.toolName);
        // What will run must read as it will run, here as in the panel.
        const std::string argument = mainArgument(request);
        // Shortening comes before revealing, so the limit applies to the argument itself and the
        // cut cannot fall inside something reveal() has written.
        if (!argument.empty())
            banner.body += "\n" + RevealedText::reveal(shortened(argument, kArgumentLimit));
        // actionInvoked compares against these same keys, so the two places have to change
        // together. Questions and plans get neither button and can only be opened.
        banner.actions = {{"allow", "Allow"}, {"deny", "Deny"}};
    }
    banner.actions.insert(banner.actions.begin(), {"default", "Open"});
    return banner;
}

// The only action is "default", so a press on such a banner opens the panel and goes no further.
DesktopNotification DesktopNotifier::bannerFor(const NotificationEntry& entry, const RequestStore& store) {
    DesktopNotification banner;
    banner.summary = store.projectName(entry.sessionId, entry.cwd);
    banner.body = entry.meta().nativeBody;
    banner.actions = {{"default", "Open"}};
    return banner;
}

void DesktopNotifier::storeChanged() {
    std::set<std::string> requests;
    for (const auto& request : store_.pendingRequests()) {
        // The id is recorded before the preference is checked. Requests that arrive while banners
        // are off therefore count as known and are not announced late when banners are switched
        // on.
        requests.insert(request->id);
        if (knownRequests_.count(request->id) || !enabled())
            continue;
        requestBanners_[request->id] = service_.post(bannerFor(*request, store_));
    }
    std::set<std::string> notifications;
    for (const auto& entry : store_.notifications()) {
        notifications.insert(entry.id);
        if (knownNotifications_.count(entry.id) || !entry.meta().isPassive || !enabled())
            continue;
        notificationBanners_[entry.id] = service_.post(bannerFor(entry, store_));
    }
    // Replacing the sets drops the ids that have left the store. With a and b known and b and c
    // now pending, c has been posted above, and a's banner is withdrawn below.
    knownRequests_ = std::move(requests);
    knownNotifications_ = std::move(notifications);

    // Answered in the panel or by a banner, superseded, timed out, dismissed: the banner goes too.
    for (auto* banners : {&requestBanners_, &notificationBanners_}) {
        const auto& known = banners == &requestBanners_ ? knownRequests_ : knownNotifications_;
        // Handles are collected first and withdrawn after the loop: should a withdrawal report the
        // banner closed at once, forget() would search the same map, and erasing there during the
        // loop could invalidate `it`.
        std::vector<NotificationService::Handle> gone;
        for (auto it = banners->begin(); it != banners->end();) {
            if (known.count(it->first)) {
                ++it;
                continue;
            }
            gone.push_back(it->second);
            it = banners->erase(it);
        }
        for (const auto handle : gone)
            service_.withdraw(handle);
    }
}

void DesktopNotifier::actionInvoked(NotificationService::Handle handle, const std::string& key) {
    if (key == "default") {
        // Calling an empty std::function throws, so an unset callback is skipped.
        if (onShowPanel)
            onShowPanel();
        return;
    }
    const DetailCommand command = key == "allow"  ? DetailCommand::answerAllow
                                  : key == "deny" ? DetailCommand::answerDeny
                                                  : DetailCommand::none;
    if (command == DetailCommand::none)
        return;
    // Only request banners are searched, and a handle that is not among them, such as one already
    // forgotten, does nothing.
    for (const auto& [requestId, banner] : requestBanners_) {
        if (banner != handle)
            continue;
        for (const auto& request : store_.pendingRequests()) {
            if (request->id != requestId)
                continue;
            // The copy keeps the request alive while answering takes it off the list.
            const std::shared_ptr<PendingRequest> keep = request;
            // Only the tools that show Allow and Deny may be answered from a banner.
            if (RequestDetailState::showsDecisionBar(keep->toolName))
                actions_.perform(keep, command);
            // Leaving at once matters: answering can change the store and so run storeChanged,
            // which erases from requestBanners_ while both loops still hold iterators.
            return;
        }
        return;
    }
}

// Only the handle is dropped. The id stays known, so a banner the user closes is not posted again
// while its request is still pending.
void DesktopNotifier::forget(NotificationService::Handle handle) {
    for (auto* banners : {&requestBanners_, &notificationBanners_}) {
        for (auto it = banners->begin(); it != banners->end(); ++it) {
            if (it->second != handle)
                continue;
            // The erase invalidates `it`, so the search ends here.
            banners->erase(it);
            return;
        }
    }
}

}  // namespace kestrine
