/*
 * Keeps the lists behind the panel and tells observers about each edit in two steps. An edit
 * alters its list and records the affected item through note(); changed() then delivers the
 * recorded items one by one, followed by one general call. The private removal helpers only
 * record, so their callers have to reach changed() themselves, and both add methods do so through
 * trackSession(). Work put off to the main queue holds a weak handle and an id, and looks the item
 * up again when it runs.
 */
#include "core/store/RequestStore.h"

#include <algorithm>
#include <utility>

#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "core/store/SoundPlayer.h"
#include "core/util/Log.h"

namespace kestrine {
namespace {

// Narrows a window from both ends and copies what is left, so " \tapi " gives "api". Text of
// blanks alone makes `begin` meet `end` and gives an empty string, which renameSession() takes as
// no name. Only spaces and tabs count as blank.
std::string trimmedName(const std::string& text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace

// The mute flag is read from the preferences once, here; from then on setMuted() keeps the member
// and the preference in step.
RequestStore::RequestStore(MainQueue& mainQueue, const Clock& clock, AppDefaults& defaults,
                           SoundPlayer& sounds)
    : mainQueue_(mainQueue),
      clock_(clock),
      defaults_(defaults),
      sounds_(sounds),
      isMuted_(defaults.get(prefs::isMuted)),
      self_(std::make_shared<RequestStore*>(this)) {}

// Releases `self_`, the one lasting strong handle, so that lock() in a task still queued gives
// null.
RequestStore::~RequestStore() = default;

void RequestStore::setMuted(bool muted) {
    isMuted_ = muted;
    defaults_.set(prefs::isMuted, muted);
    note(StoreChange::Kind::updated, StoreChange::Of::flags, {});
    changed();
}

void RequestStore::setShowWhatsNewFromMenu(bool show) {
    showWhatsNewFromMenu_ = show;
    note(StoreChange::Kind::updated, StoreChange::Of::flags, {});
    changed();
}

void RequestStore::setAvailableUpdate(std::optional<UpdateSource::UpdateInfo> update) {
    availableUpdate_ = std::move(update);
    note(StoreChange::Kind::updated, StoreChange::Of::flags, {});
    changed();
}

void RequestStore::setForeignPortHolder(std::optional<PortHolder> holder) {
    foreignPortHolder_ = std::move(holder);
    note(StoreChange::Kind::updated, StoreChange::Of::flags, {});
    changed();
}

// Leaves a session with one open request at most. The older ones are denied before the new one
// joins the list, since denyStaleRequests() goes by session and would otherwise deny the new one
// too. `request` must not be null.
void RequestStore::addRequest(std::shared_ptr<PendingRequest> request) {
    denyStaleRequests(request->sessionId);
    // Only recorded here; trackSession() below reports these removals together with the added
    // request.
    removeNotificationsWhere([&](const NotificationEntry& e) { return e.sessionId == request->sessionId; });
    pendingRequests_.push_back(request);
    note(StoreChange::Kind::added, StoreChange::Of::request, request->id);
    // Announces the request with the session.
    trackSession(request->sessionId, request->cwd, std::nullopt);
    playRequestSound();
    startTimeout(request->id);
    // Comes last, so the callback finds the request listed, its observers told and its timeout
    // running.
    if (onNewRequest)
        onNewRequest();
}

// The requests leave the list before any is answered, so code that runs on an answer no longer
// finds them pending. With nothing stale, observers are not called.
void RequestStore::denyStaleRequests(const std::string& sessionId) {
    const auto stale = takeRequestsOf(sessionId);
    if (stale.empty())
        return;
    for (const auto& request : stale) {
        Log::line("[RequestStore] Auto-denying stale request for session " + sessionId +
                  ", tool: " + request->toolName);
        request->respond(PermissionBehavior::deny);
    }
    changed();
}

std::vector<std::shared_ptr<PendingRequest>> RequestStore::takeRequestsOf(const std::string& sessionId) {
    std::vector<std::shared_ptr<PendingRequest>> taken;
    // Moves the requests to keep to the front, both groups holding their order: for sessions A, B,
    // A and `sessionId` A the list becomes B, A, A and `kept` points at the first A. The tail is
    // copied out before it is erased, which keeps those requests alive for the caller to answer.
    const auto kept = std::stable_partition(pendingRequests_.begin(), pendingRequests_.end(),
                                            [&](const auto& r) { return r->sessionId != sessionId; });
    taken.assign(kept, pendingRequests_.end());
    pendingRequests_.erase(kept, pendingRequests_.end());
    for (const auto& request : taken)
        note(StoreChange::Kind::removed, StoreChange::Of::request, request->id);
    return taken;
}

// `drop` must not edit the list or refer to text inside its entries, because the partition moves
// them about while it asks. The entries that stay keep their order.
bool RequestStore::removeNotificationsWhere(const std::function<bool(const NotificationEntry&)>& drop) {
    const auto kept = std::stable_partition(notifications_.begin(), notifications_.end(),
                                            [&](const NotificationEntry& e) { return !drop(e); });
    if (kept == notifications_.end())
        return false;
    // The ids live in the entries, so they are recorded before the erase destroys them.
    for (auto it = kept; it != notifications_.end(); ++it)
        note(StoreChange::Kind::removed, StoreChange::Of::notification, it->id);
    notifications_.erase(kept, notifications_.end());
    return true;
}

// Denies the request if it is still listed after 300 seconds. The task is not cancelled when an
// answer comes earlier: it then finds no request with this id and does nothing. Holding the id
// rather than the request lets an answered one be freed before the time is up.
void RequestStore::startTimeout(const std::string& requestId) {
    std::weak_ptr<RequestStore*> weak = self_;
    mainQueue_.postAfter(requestTimeout, [weak, requestId] {
        const auto self = weak.lock();
        if (!self)
            return;
        RequestStore& store = **self;
        const auto it = std::find_if(store.pendingRequests_.begin(), store.pendingRequests_.end(),
                                     [&](const auto& r) { return r->id == requestId; });
        if (it == store.pendingRequests_.end())
            return;
        // A copy of the pointer, not the iterator, so the request stays usable even if answering
        // it alters the list. removeRequest() searches by id again for the same reason.
        const auto request = *it;
        request->respond(PermissionBehavior::deny);
        store.removeRequest(requestId);
    });
}

void RequestStore::playRequestSound() {
    if (isMuted_)
        return;
    sounds_.play(defaults_.get(prefs::notificationSound));
}

// Both close an empty panel even when the id is not there: a request answered from the panel may
// have timed out meanwhile, and the panel must not stay open over empty lists.
void RequestStore::removeRequest(const std::string& id) {
    // Takes the request off the list without answering it; the timeout task, for one, calls
    // respond() first.
    const auto found = std::find_if(pendingRequests_.begin(), pendingRequests_.end(),
                                    [&](const auto& r) { return r->id == id; });
    if (found != pendingRequests_.end()) {
        pendingRequests_.erase(found);
        note(StoreChange::Kind::removed, StoreChange::Of::request, id);
        changed();
    }
    dismissPanelIfEmpty();
}

void RequestStore::removeNotification(const std::string& id) {
    if (removeNotificationsWhere([&](const NotificationEntry& e) { return e.id == id; }))
        changed();
    dismissPanelIfEmpty();
}

void RequestStore::dismissPanelIfEmpty() {
    if (!pendingRequests_.empty() || !notifications_.empty())
        return;
    // Deferred, so that the panel closes after the views have seen the list change.
    std::weak_ptr<RequestStore*> weak = self_;
    // The callback is looked up when the task runs, so one set or cleared after posting still
    // counts.
    mainQueue_.post([weak] {
        if (const auto self = weak.lock(); self && (*self)->onDismissPanel)
            (*self)->onDismissPanel();
    });
}

// Decides first whether the entry is shown, then which older ones it replaces. Both early returns
// come before any removal, so a dropped entry leaves the list as it was and calls no observer.
void RequestStore::addNotification(NotificationEntry entry) {
    const NotificationMeta& meta = entry.meta();
    if (entry.notificationType == "tool_error" && !defaults_.get(prefs::toolErrorNotificationsEnabled))
        return;
    // A session with an open request already has the user's attention, so a further entry that
    // waits for the user is dropped.
    if (!meta.isPassive) {
        const bool sessionWaits = std::any_of(pendingRequests_.begin(), pendingRequests_.end(),
                                              [&](const auto& r) { return r->sessionId == entry.sessionId; });
        if (sessionWaits)
            return;
    }
    // A passive entry replaces everything the session showed, of whatever type. Its sound is
    // fixed, unlike the one chosen for requests.
    if (meta.isPassive) {
        removeNotificationsWhere([&](const NotificationEntry& e) { return e.sessionId == entry.sessionId; });
        if (!isMuted_)
            sounds_.play("Glass");
    }
    // Matters for entries that are not passive: only an older one of the same type goes, while the
    // session's other types stay.
    if (meta.deduplicate) {
        removeNotificationsWhere([&](const NotificationEntry& e) {
            return e.sessionId == entry.sessionId && e.notificationType == entry.notificationType;
        });
    }
    // Copied because `entry` is moved into the list before trackSession() needs them.
    const std::string sessionId = entry.sessionId;
    const std::string cwd = entry.cwd;
    note(StoreChange::Kind::added, StoreChange::Of::notification, entry.id);
    notifications_.push_back(std::move(entry));
    // Announces the entry with the session.
    trackSession(sessionId, cwd, std::nullopt);
}

// Creates the session or refreshes `lastSeen`, then reports everything recorded so far, including
// what the add methods noted. A missing prompt leaves the stored one alone, and a known session
// keeps the folder it was first seen with.
void RequestStore::trackSession(const std::string& id, const std::string& cwd,
                                std::optional<std::string> lastPrompt) {
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        sessions_.emplace(id, SessionInfo{id, cwd, clock_.now(), std::nullopt, std::move(lastPrompt)});
        note(StoreChange::Kind::added, StoreChange::Of::session, id);
    } else {
        it->second.lastSeen = clock_.now();
        if (lastPrompt)
            it->second.lastPrompt = std::move(lastPrompt);
        note(StoreChange::Kind::updated, StoreChange::Of::session, id);
    }
    changed();
}

// Forgets sessions idle for more than 1800 seconds unless an entry or request of theirs is on
// show. With the clock at 10000 the cutoff is 8200: a session last seen at 8199 goes, one seen at
// 8200 stays.
void RequestStore::cleanupStaleSessions() {
    const TimePoint cutoff = clock_.now() - sessionIdleLimit;
    bool removed = false;
    auto onShow = [&](const std::string& id) {
        return std::any_of(notifications_.begin(), notifications_.end(),
                           [&](const auto& e) { return e.sessionId == id; }) ||
               std::any_of(pendingRequests_.begin(), pendingRequests_.end(),
                           [&](const auto& r) { return r->sessionId == id; });
    };
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.lastSeen < cutoff && !onShow(it->first)) {
            note(StoreChange::Kind::removed, StoreChange::Of::session, it->first);
            it = sessions_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // Runs after the sessions, so an agent whose session was dropped just above can go in the same
    // pass. Agents are not observed, so nothing is recorded for them.
    for (auto it = agents_.begin(); it != agents_.end();) {
        if (it->second.seen < cutoff && !sessions_.count(it->first) && !onShow(it->first))
            it = agents_.erase(it);
        else
            ++it;
    }
    if (removed)
        changed();
}

// Unlike removeNotification(), this does not ask the panel to close when the lists end up empty.
void RequestStore::removeNotifications(const std::string& sessionId) {
    if (removeNotificationsWhere([&](const NotificationEntry& e) { return e.sessionId == sessionId; }))
        changed();
}

void RequestStore::removeNonPassiveNotifications(const std::string& sessionId) {
    if (removeNotificationsWhere(
            [&](const NotificationEntry& e) { return e.sessionId == sessionId && !e.meta().isPassive; }))
        changed();
}

void RequestStore::removeSession(const std::string& sessionId) {
    // Erased even when the session is unknown, because noteAgent() may have stored an agent
    // without one.
    agents_.erase(sessionId);
    if (sessions_.erase(sessionId) > 0) {
        note(StoreChange::Kind::removed, StoreChange::Of::session, sessionId);
        changed();
    }
}

void RequestStore::noteAgent(const std::string& sessionId, const AgentIdentity& agent) {
    // Replaces the earlier identity and renews `seen`, the time cleanupStaleSessions() goes by.
    agents_[sessionId] = KnownAgent{agent, clock_.now()};
}

std::optional<AgentIdentity> RequestStore::agentOf(const std::string& sessionId) const {
    const auto it = agents_.find(sessionId);
    if (it == agents_.end())
        return std::nullopt;
    return it->second.identity;
}

void RequestStore::renameSession(const std::string& sessionId, const std::string& typedName) {
    const auto it = sessions_.find(sessionId);
    if (it == sessions_.end())
        return;
    const std::string name = trimmedName(typedName);
    // A blank name clears the custom one, and projectName() falls back to the folder.
    it->second.customName = name.empty() ? std::nullopt : std::optional<std::string>(name);
    note(StoreChange::Kind::updated, StoreChange::Of::session, sessionId);
    changed();
}

bool RequestStore::needsPrompt(const std::string& sessionId) const {
    const auto it = sessions_.find(sessionId);
    // An empty stored prompt still counts as known; only an absent one is asked for.
    return it == sessions_.end() || !it->second.lastPrompt;
}

std::string RequestStore::projectName(const std::string& sessionId, const std::string& fallbackCwd) const {
    const auto it = sessions_.find(sessionId);
    if (it == sessions_.end())
        return lastPathComponent(fallbackCwd);
    if (it->second.customName)
        return *it->second.customName;
    return lastPathComponent(it->second.cwd);
}

int RequestStore::subscribe(std::function<void()> observer) {
    return observers_.add(std::move(observer));
}

void RequestStore::unsubscribe(int token) {
    observers_.remove(token);
}

// These observers have a list of their own, so a token from here belongs to unsubscribeChanges()
// and not to unsubscribe().
int RequestStore::subscribeChanges(std::function<void(const StoreChange&)> observer) {
    return changeObservers_.add(std::move(observer));
}

void RequestStore::unsubscribeChanges(int token) {
    changeObservers_.remove(token);
}

// Reaches no observer until changed() is called.
void RequestStore::note(StoreChange::Kind kind, StoreChange::Of of, std::string id) {
    unreported_.push_back({kind, of, std::move(id)});
}

void RequestStore::changed() {
    // Taken first: an observer may change the store again, which reports its own changes.
    const std::vector<StoreChange> changes = std::exchange(unreported_, {});
    // If an observer edits the store here, the nested changed() reports that edit in full, general
    // observers included, before this loop goes on to its next item.
    for (const StoreChange& change : changes)
        changeObservers_.notify(change);
    observers_.notify();
}

}  // namespace kestrine
