#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/AgentIdentity.h"
#include "core/models/NotificationEntry.h"
#include "core/models/PendingRequest.h"
#include "core/models/SessionInfo.h"
#include "core/store/StoreChange.h"
#include "core/update/UpdateSource.h"
#include "core/util/Clock.h"
#include "core/util/MainQueue.h"
#include "core/util/ObserverList.h"
#include "core/util/PortHolder.h"

namespace kestrine {

class AppDefaults;
class SoundPlayer;

// The one shared state the panel shows: permission requests waiting for a decision, notifications,
// and the known agent sessions. Every operation runs on the main thread and never fails; an id that
// is not found is ignored.
class RequestStore {
public:
    static constexpr std::chrono::seconds requestTimeout{300};
    static constexpr std::chrono::seconds sessionIdleLimit{1800};

    RequestStore(MainQueue& mainQueue, const Clock& clock, AppDefaults& defaults, SoundPlayer& sounds);
    ~RequestStore();
    RequestStore(const RequestStore&) = delete;
    RequestStore& operator=(const RequestStore&) = delete;

    const std::vector<std::shared_ptr<PendingRequest>>& pendingRequests() const { return pendingRequests_; }
    const std::vector<NotificationEntry>& notifications() const { return notifications_; }
    const std::map<std::string, SessionInfo>& sessions() const { return sessions_; }
    std::size_t badgeCount() const { return pendingRequests_.size() + notifications_.size(); }

    // The preferences suite the store reads its sound and notification choices from.
    AppDefaults& defaults() const { return defaults_; }

    bool isMuted() const { return isMuted_; }
    void setMuted(bool muted);
    bool showWhatsNewFromMenu() const { return showWhatsNewFromMenu_; }
    void setShowWhatsNewFromMenu(bool show);
    // The newer release the update check found, shown as a banner in the panel until it is dismissed.
    const std::optional<UpdateSource::UpdateInfo>& availableUpdate() const { return availableUpdate_; }
    void setAvailableUpdate(std::optional<UpdateSource::UpdateInfo> update);
    // Another user's program listening on the hook port, found at start-up: the tray and the panel
    // say so for as long as this copy runs.
    const std::optional<PortHolder>& foreignPortHolder() const { return foreignPortHolder_; }
    void setForeignPortHolder(std::optional<PortHolder> holder);

    std::function<void()> onNewRequest;
    std::function<void()> onDismissPanel;
    // Opens the panel when it is closed and closes it when it is open; asked for by `kestrine toggle`,
    // which desktops without global key grabs bind to a shortcut of their own.
    std::function<void()> onTogglePanel;
    // Opens the panel, or brings it to the front; asked for by a copy of Kestrine started while this
    // one runs, which then exits.
    std::function<void()> onShowPanel;

    void addRequest(std::shared_ptr<PendingRequest> request);
    void removeRequest(const std::string& id);
    void addNotification(NotificationEntry entry);
    void removeNotification(const std::string& id);
    void denyStaleRequests(const std::string& sessionId);
    void trackSession(const std::string& id, const std::string& cwd, std::optional<std::string> lastPrompt);
    void cleanupStaleSessions();

    // Direct edits the hook routes and the panel make.
    void removeNotifications(const std::string& sessionId);
    void removeNonPassiveNotifications(const std::string& sessionId);
    void removeSession(const std::string& sessionId);
    void renameSession(const std::string& sessionId, const std::string& typedName);

    // Where the session's agent runs, as its latest hook connection told; kept apart from the sessions
    // because any hook may tell it, even one that does not make a session known. Nothing to draw, so
    // observers are not called.
    void noteAgent(const std::string& sessionId, const AgentIdentity& agent);
    std::optional<AgentIdentity> agentOf(const std::string& sessionId) const;

    // Whether the session has no record yet, or a record without a last prompt.
    bool needsPrompt(const std::string& sessionId) const;

    // The custom name of the session, else the last folder of its working directory; `fallbackCwd`
    // when the session is no longer known.
    std::string projectName(const std::string& sessionId, const std::string& fallbackCwd) const;

    // Called after every change of the lists, the sessions or the flags; an observer may unsubscribe any
    // observer meanwhile.
    int subscribe(std::function<void()> observer);
    void unsubscribe(int token);
    // Called with each item added, updated or removed, before the observers above hear of the
    // operation that made the changes: a view of one row per item updates only the rows named.
    int subscribeChanges(std::function<void(const StoreChange&)> observer);
    void unsubscribeChanges(int token);

private:
    void startTimeout(const std::string& requestId);
    void playRequestSound();
    void dismissPanelIfEmpty();
    // Records one change; changed() tells the observers of every change recorded since the last call.
    void note(StoreChange::Kind kind, StoreChange::Of of, std::string id);
    void changed();
    // Takes every request of `sessionId` off the list, recording each; gives those taken.
    std::vector<std::shared_ptr<PendingRequest>> takeRequestsOf(const std::string& sessionId);
    // Takes the entries `drop` picks off the list, recording each; gives whether there were any.
    bool removeNotificationsWhere(const std::function<bool(const NotificationEntry&)>& drop);

    MainQueue& mainQueue_;
    const Clock& clock_;
    AppDefaults& defaults_;
    SoundPlayer& sounds_;

    std::vector<std::shared_ptr<PendingRequest>> pendingRequests_;
    std::vector<NotificationEntry> notifications_;
    std::map<std::string, SessionInfo> sessions_;
    struct KnownAgent {
        AgentIdentity identity;
        TimePoint seen;
    };
    std::map<std::string, KnownAgent> agents_;
    bool isMuted_ = false;
    std::optional<UpdateSource::UpdateInfo> availableUpdate_;
    std::optional<PortHolder> foreignPortHolder_;
    bool showWhatsNewFromMenu_ = false;

    ObserverList<> observers_;
    ObserverList<const StoreChange&> changeObservers_;
    std::vector<StoreChange> unreported_;
    // Delayed tasks hold only this weak handle, so a task that outlives the store does nothing.
    std::shared_ptr<RequestStore*> self_;
};

}  // namespace kestrine
